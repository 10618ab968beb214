// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/tone_label.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QStyle>

#include "appearance/icons.h"
#include "appearance/motion.h"
#include "appearance/progress.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace Tones {

// Each tone is one colour picked from Skins::palette for the given skin and base palette.
QColor primary(Skin skin, const QPalette& palette) {
    return Skins::palette(skin, palette).text;
}

QColor secondary(Skin skin, const QPalette& palette) {
    return Skins::palette(skin, palette).secondaryText;
}

QColor safeAccent(Skin skin, const QPalette& palette) {
    return Skins::palette(skin, palette).safe;
}

} // namespace Tones

void showWhen(QWidget* widget, bool shown) {
    // Hiding always applies. A widget with a parent is shown. One without a parent only has its
    // explicit show/hide mark cleared, so it is not treated as hidden on purpose once it is
    // placed, and it never opens as a window of its own.
    if (!shown)
        widget->hide();
    else if (widget->parentWidget())
        widget->show();
    else
        widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
}

ToneLabel::ToneLabel(const QString& objectName, TextStyle style,
                     std::optional<QFont::Weight> weight, ToneOf tone, QWidget* parent)
    : QLabel(parent), tone_(std::move(tone)) {
    setObjectName(objectName);
    // Plain text means store-provided names are never read as rich text.
    setTextFormat(Qt::PlainText);
    setFont(textFont(style, weight));
}

void ToneLabel::setTone(ToneOf tone) {
    tone_ = std::move(tone);
    recolour();
}

void ToneLabel::recolour() {
    // The tone is worked out from the window's palette, not the label's own, so the label's
    // overridden colours never feed back into the next one.
    const QPalette base = window()->palette();
    const QColor colour = tone_(skinOf(this), base);
    QPalette p = palette();
    // Skips setPalette when the colour is already right. Both WindowText and Text are set, so
    // either role draws in the tone.
    if (p.color(QPalette::WindowText) == colour) return;
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

bool ToneLabel::event(QEvent* event) {
    // Recolouring on Show covers labels built before they were placed in a window, when window()
    // and the skin were not yet the final ones.
    if (event->type() == skinChangeEvent() || event->type() == QEvent::Show) recolour();
    return QLabel::event(event);
}

namespace {

// A symbol as tall as a line of the text, a small gap before the text.
qreal symbolSide(const QFont& font) {
    return QFontMetricsF(font).height();
}
constexpr qreal symbolGap = 4;

} // namespace

void ToneLabel::setSymbol(std::string symbol) {
    if (symbol == symbol_) return;
    symbol_ = std::move(symbol);
    // The text moves right by the symbol's room, which counts in the label's size.
    setIndent(symbol_.empty() ? -1 : int(std::ceil(symbolSide(font()) + symbolGap)));
    update();
}

void ToneLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (symbol_.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = symbolSide(font());
    const QRectF area = contentsRect();
    // The symbol is a square as tall as one line, at the left of the contents and centred
    // vertically, drawn at 90 % of that side in the text's colour.
    Icons::paintSymbol(painter, QRectF(area.left(), area.center().y() - side / 2, side, side),
                       symbol_, palette().color(QPalette::WindowText), side * 0.9);
}

} // namespace bramwick
