// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/fading_label.h"

#include <utility>

#include "appearance/motion.h"

namespace bramwick {

FadingLabel::FadingLabel(const QString& objectName, TextStyle style,
                         std::optional<QFont::Weight> weight, ToneOf tone, int milliseconds,
                         QWidget* parent)
    : ToneLabel(objectName, style, weight, std::move(tone), parent) {
    Motion::prepareTransition(fade_, milliseconds);
    // Each animation step stores its eased value and repaints; paintEvent blends the two texts by
    // it.
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
    // On finishing, progress is pinned at exactly 1, so paintEvent falls back to the plain label
    // drawing.
    connect(&fade_, &QAbstractAnimation::finished, this, [this] {
        progress_ = 1;
        update();
    });
}

void FadingLabel::fadeTo(const QString& text) {
    if (text == this->text()) return;
    fade_.stop();
    // When the text swaps at once, from_ takes the new text, so a later fade starts from what was
    // last shown.
    if (!Motion::transitionsAllowed() || !isVisible()) {
        from_ = text;
        progress_ = 1;
        setText(text);
        return;
    }
    // A fade cut short goes on from whichever text showed more.
    if (progress_ >= 0.5) from_ = this->text();
    progress_ = 0;
    setText(text);
    fade_.start();
}

void FadingLabel::paintEvent(QPaintEvent* event) {
    if (progress_ >= 1) return ToneLabel::paintEvent(event);
    LabelText draw(this);
    // The old text fades as the new one rises. At progress 0.25, the old text draws at 0.75
    // opacity and the new one at 0.25.
    draw.painter.setOpacity(1 - progress_);
    draw.painter.drawText(draw.area, draw.alignment, from_);
    draw.painter.setOpacity(progress_);
    draw.painter.drawText(draw.area, draw.alignment, text());
}

} // namespace bramwick
