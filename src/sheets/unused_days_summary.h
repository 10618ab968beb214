// SPDX-License-Identifier: GPL-3.0-or-later
// The number of days after which an application counts as unused: a one-line summary whose
// number is a button, and opens the editor (unused_days_editor.h) in a popup.
// Every change goes straight to the store, which saves it and filters the applications again.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "appearance/typography.h"

class QPushButton;

namespace bramwick {

class SheetText;
class Store;

class UnusedDaysSummary : public QWidget {
    Q_OBJECT
  public:
    UnusedDaysSummary(Store& store, TextStyle style, QWidget* parent = nullptr);
    ~UnusedDaysSummary() override;
    // The open editor, or null.
    QWidget* editor() const { return popup_; }
    void openEditor();

  private:
    void refresh();
    Store& store_;
    QPushButton* number_;
    SheetText* word_;
    QPointer<QFrame> popup_;
};

} // namespace bramwick
