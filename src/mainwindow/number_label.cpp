// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/number_label.h"

#include <algorithm>
#include <utility>

namespace bramwick {

NumberLabel::NumberLabel(const QString& objectName, TextStyle style,
                         std::optional<QFont::Weight> weight, ToneOf tone,
                         NumberTransitions::Kind kind, int milliseconds,
                         NumberMotion::Format format, QWidget* parent)
    : ToneLabel(objectName, style, weight, std::move(tone), parent), format_(format),
      transition_(new NumberTransition(kind, milliseconds, std::move(format), this)) {
    // When a move starts, the label is held as wide as the widest text the motion can show. That
    // width is the text width plus the left and right content margins plus the label margin on
    // both sides; for example 40 + 2 + 2 + 2×0 gives 44. Without it, the label would resize as
    // digits roll.
    connect(transition_, &NumberTransition::started, this, [this] {
        int widest = 0;
        for (const QString& text : transition_->motion().texts())
            widest = std::max(widest, fontMetrics().horizontalAdvance(text));
        const QMargins m = contentsMargins();
        setMinimumWidth(widest + m.left() + m.right() + 2 * margin());
    });
    // Once the move settles, the minimum is released so the layout can fit the final text again.
    connect(transition_, &NumberTransition::settled, this, [this] { setMinimumWidth(0); });
}

void NumberLabel::setValue(double value) {
    // `format_` gives the settled text of the new value, which is compared with what the label
    // already shows.
    const QString target = format_(value);
    // A change too small to show in the text has nothing to move.
    if (transition_->motion().hasValue() && !transition_->running() && target == text())
        transition_->settle(value);
    else
        transition_->setValue(value);
    // Whichever branch ran, `text()` ends as the new value's formatted text; it is set only when
    // it differs.
    if (text() != target) setText(target);
}

void NumberLabel::paintEvent(QPaintEvent* event) {
    // When nothing is moving, the label paints as plain text. While a move runs, the current frame
    // is drawn instead, in the label's own area and alignment.
    if (!transition_->motion().moving()) return ToneLabel::paintEvent(event);
    LabelText draw(this);
    NumberTransitions::paintRolling(draw.painter, draw.area, draw.alignment,
                                    transition_->motion().frame());
}

} // namespace bramwick
