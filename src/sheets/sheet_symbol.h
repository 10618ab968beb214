// SPDX-License-Identifier: GPL-3.0-or-later
// A symbol of the icon font in a sheet.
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

// A symbol of the icon font, coloured for the widget it is shown in.
class SheetSymbol : public QWidget {
    Q_OBJECT
  public:
    SheetSymbol(std::string symbol, qreal size, std::function<QColor(const QWidget*)> color,
                QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    qreal size_;
    std::function<QColor(const QWidget*)> color_;
};

} // namespace bramwick
