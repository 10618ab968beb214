// SPDX-License-Identifier: GPL-3.0-or-later
// An icon of the skins (icons.h) as a widget of its own.
#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QSize>
#include <QString>
#include <QWidget>

namespace bramwick {

class SkinIcon : public QWidget {
    Q_OBJECT
  public:
    SkinIcon(const QString& name, std::optional<QColor> color, qreal size,
             QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string name_;
    std::optional<QColor> color_;
    qreal size_;
};

} // namespace bramwick
