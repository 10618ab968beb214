// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/typography.h"

#include <QFontMetricsF>
#include <QGuiApplication>

namespace bramwick {

// Starts from the application font, so its family and other attributes carry over and only the
// pixel size and weight are replaced. A style value the switch does not list keeps 13 pixels and
// normal weight. An explicit `weight` wins over the style's own weight, so `headline` can be made
// lighter.
QFont textFont(TextStyle style, std::optional<QFont::Weight> weight) {
    QFont font = QGuiApplication::font();
    int pixels = 13;
    QFont::Weight natural = QFont::Normal;
    switch (style) {
    case TextStyle::caption2:
        pixels = 10;
        break;
    case TextStyle::caption:
        pixels = 11;
        break;
    case TextStyle::footnote:
        pixels = 12;
        break;
    case TextStyle::callout:
        pixels = 13;
        break;
    case TextStyle::body:
        pixels = 14;
        break;
    case TextStyle::headline:
        pixels = 14;
        natural = QFont::Bold;
        break;
    case TextStyle::title3:
        pixels = 17;
        break;
    case TextStyle::title2:
        pixels = 19;
        break;
    case TextStyle::title:
        pixels = 24;
        break;
    }
    font.setPixelSize(pixels);
    font.setWeight(weight.value_or(natural));
    return font;
}

QFont fittedFont(QFont font, const QString& text, qreal room) {
    const int full = font.pixelSize();
    // Shrinks one pixel while the text is too wide and the next size stays at least four fifths of
    // the starting size. From 15 pixels: 14·5=70, 13·5=65 and 12·5=60 all reach 15·4=60, but
    // 11·5=55 does not, so 12 is the smallest size tried.
    while (QFontMetricsF(font).horizontalAdvance(text) > room &&
           (font.pixelSize() - 1) * 5 >= full * 4)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

} // namespace bramwick
