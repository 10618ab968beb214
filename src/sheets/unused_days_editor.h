// SPDX-License-Identifier: GPL-3.0-or-later
// The editor of the number of days after which an application counts as unused (a field, a
// stepper and presets), which its summary (unused_days_summary.h) opens in a popup.
#pragma once

#include <vector>

#include <QFrame>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace bramwick {

class Store;

class UnusedDaysEditor : public QFrame {
    Q_OBJECT
  public:
    explicit UnusedDaysEditor(Store& store, QWidget* parent = nullptr);

  private:
    void refresh();
    Store& store_;
    QLineEdit* field_;
    std::vector<QPushButton*> presets_;
};

} // namespace bramwick
