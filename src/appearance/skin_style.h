// SPDX-License-Identifier: GPL-3.0-or-later
// The application style: Fusion, with the skins' two button looks (button_style.h) painted over
// it.
#pragma once

#include <QProxyStyle>

namespace bramwick {

class SkinStyle : public QProxyStyle {
    Q_OBJECT
  public:
    SkinStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Makes `SkinStyle` the application's style (once; later calls do nothing).
void installSkinStyle();

} // namespace bramwick
