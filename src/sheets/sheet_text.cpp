// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheet_text.h"
#include "sheets/sheet_frame.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/skin.h"
#include "appearance/spinner.h"
#include "appearance/window_dressing.h"
#include "store/store.h"
#include "store/to_qstring.h"

namespace bramwick {

SheetText::SheetText(const QString& text, TextStyle style, Tone tone,
                     std::optional<QFont::Weight> weight, QWidget* parent)
    : QLabel(text, parent), tone_(tone) {
    setFont(textFont(style, weight));
    // Plain text, so a report or a path is never read as markup.
    setTextFormat(Qt::PlainText);
    // A label built before it has a window is coloured here without one; paintEvent corrects that
    // later.
    recolor();
}

void SheetText::setTint(std::optional<QColor> tint) {
    // A fixed colour becomes a function that ignores its widget; nullopt becomes an empty
    // function, so color() falls back to the tone.
    if (tint)
        setTint([colour = *tint](const QWidget*) { return colour; });
    else
        setTint(std::function<QColor(const QWidget*)>());
}

void SheetText::setTint(std::function<QColor(const QWidget*)> tint) {
    tint_ = std::move(tint);
    recolor();
}

bool SheetText::event(QEvent* event) {
    // A label moved under another window is recoloured from that window's palette.
    if (event->type() == skinChangeEvent() || event->type() == QEvent::ParentChange) recolor();
    return QLabel::event(event);
}

void SheetText::paintEvent(QPaintEvent* event) {
    // A row built (or rebuilt) before it reached its window was coloured for no skin.
    if (auto wanted = color(); wanted && *wanted != palette().color(QPalette::WindowText))
        recolor();
    QLabel::paintEvent(event);
}

void SheetText::setElidedText(const QString& text, Qt::TextElideMode mode) {
    full_ = text;
    mode_ = mode;
    setAccessibleName(text);
    // The ignored horizontal policy lets a layout squeeze the label down to 40 pixels and elide
    // the text, instead of the full text widening the sheet.
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

void SheetText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Labels never given setElidedText keep ElideNone and are not cut.
    if (mode_ != Qt::ElideNone) elide();
}

void SheetText::elide() {
    // The 40-pixel floor matches the minimum width set in setElidedText.
    setText(fontMetrics().elidedText(full_, mode_, std::max(width(), 40)));
}

std::optional<QColor> SheetText::color() const {
    // A tint wins over the tone.
    if (tint_) return tint_(this);
    if (tone_ == Tone::secondary)
        return Skins::palette(skinOf(this), window() ? window()->palette() : palette())
            .secondaryText;
    return std::nullopt;
}

void SheetText::recolor() {
    const auto colour = color();
    // Without a colour, an empty palette drops the label's own override.
    if (!colour) return setPalette(QPalette());
    // Starting from the window's palette keeps every other role matching the window.
    QPalette p = window() ? window()->palette() : palette();
    p.setColor(QPalette::WindowText, *colour);
    setPalette(p);
}

} // namespace bramwick
