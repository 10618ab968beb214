// SPDX-License-Identifier: GPL-3.0-or-later
// The busy box of the sheets.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

// A busy box with its text, centred over its parent while shown.
class WorkingOverlay : public QWidget {
    Q_OBJECT
  public:
    WorkingOverlay(const QString& text, QWidget* parent);
    void setShown(bool shown);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();
};

} // namespace bramwick
