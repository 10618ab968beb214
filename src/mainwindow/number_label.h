// SPDX-License-Identifier: GPL-3.0-or-later
// A toned label (tone_label.h) showing a number that moves to each new value.
#pragma once

#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

#include "appearance/number_transition.h"
#include "appearance/typography.h"
#include "mainwindow/tone_label.h"

namespace bramwick {

// A toned label showing a number that moves to each new value (number_transition.h). `text()`
// is always the settled text of the latest value; only the painting moves, and while it moves
// the label keeps room for every text the move can show.
class NumberLabel : public ToneLabel {
    Q_OBJECT

  public:
    NumberLabel(const QString& objectName, TextStyle style, std::optional<QFont::Weight> weight,
                ToneOf tone, NumberTransitions::Kind kind, int milliseconds,
                NumberMotion::Format format, QWidget* parent = nullptr);
    void setValue(double value);
    QString shownText() const { return transition_->motion().shownText(); }
    NumberTransition& transition() { return *transition_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    NumberMotion::Format format_;
    NumberTransition* transition_;
};

} // namespace bramwick
