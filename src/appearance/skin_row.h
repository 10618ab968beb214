// SPDX-License-Identifier: GPL-3.0-or-later
// A list row: a soft rounded plate behind the row in nightfall and hibernia, the standard row
// with its separator line in classic (tiles.h draws both).
#pragma once

#include <QWidget>

namespace bramwick {

class SkinRow : public QWidget {
    Q_OBJECT
  public:
    explicit SkinRow(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace bramwick
