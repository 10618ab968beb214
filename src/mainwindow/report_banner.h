// SPDX-License-Identifier: GPL-3.0-or-later
// The thin bar under the disk header that shows the store's last report (the outcome of a clean,
// a move, a stop, an uninstall or a maintenance task) until it is dismissed or replaced, green
// when all went well and orange with failures; it takes no space without one.
#pragma once

#include <QLabel>
#include <QToolButton>

#include "mainwindow/tinted_bar.h"
#include "mainwindow/tone_label.h"
#include "store/store.h"

namespace bramwick {

class ReportBanner : public TintedBar {
    Q_OBJECT

  public:
    explicit ReportBanner(Store& store, QWidget* parent = nullptr);
    void refresh();
    QToolButton* dismissButton() const { return dismiss_; }

  protected:
    bool event(QEvent* event) override;

  private:
    Store& store_;
    QLabel* symbol_;
    ToneLabel* title_;
    ToneLabel* message_;
    QToolButton* dismiss_;
};

} // namespace bramwick
