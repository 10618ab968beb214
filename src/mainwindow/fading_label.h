// SPDX-License-Identifier: GPL-3.0-or-later
// A toned label (tone_label.h) whose new text cross-fades over the old one.
#pragma once

#include <optional>

#include <QFont>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "appearance/typography.h"
#include "mainwindow/tone_label.h"

namespace bramwick {

// A toned label whose new text cross-fades over the old one, eased out over a fixed time, or
// simply replaces it while transitions are off or the label is not on screen.
class FadingLabel : public ToneLabel {
    Q_OBJECT

  public:
    FadingLabel(const QString& objectName, TextStyle style, std::optional<QFont::Weight> weight,
                ToneOf tone, int milliseconds, QWidget* parent = nullptr);
    void fadeTo(const QString& text);
    // The text fading out and how far the fade is (1: only `text()` shows).
    const QString& fadingFrom() const { return from_; }
    double progress() const { return progress_; }
    QVariantAnimation& transition() { return fade_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString from_;
    double progress_ = 1;
    QVariantAnimation fade_;
};

} // namespace bramwick
