// SPDX-License-Identifier: GPL-3.0-or-later
// Text of the window's top blocks that takes its colour from the window's skin: the primary or
// secondary text colour, or a colour of the skin's own (mint in nightfall, deep green in
// hibernia). It recolours itself whenever the window is dressed in another skin.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QLabel>
#include <QPainter>
#include <QRectF>
#include <QStyle>

#include "appearance/skin.h"
#include "appearance/typography.h"

namespace bramwick {

using ToneOf = std::function<QColor(Skin skin, const QPalette& palette)>;

namespace Tones {
QColor primary(Skin skin, const QPalette& palette);
QColor secondary(Skin skin, const QPalette& palette);
// Mint in nightfall, deep green in hibernia, the desktop's green in classic.
QColor safeAccent(Skin skin, const QPalette& palette);
} // namespace Tones

// Shows or hides a block that follows the store; a block not yet placed in a window is never
// shown as a window of its own.
void showWhen(QWidget* widget, bool shown);

// A painter on `label` and the rectangle and alignment QLabel draws its plain text with, for a
// label that paints its text itself.
struct LabelText {
    explicit LabelText(QLabel* label)
        : painter(label),
          area(QRectF(label->contentsRect())
                   .adjusted(label->margin(), label->margin(), -label->margin(), -label->margin())),
          alignment(int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()))) {
        painter.setFont(label->font());
        painter.setPen(label->palette().color(label->foregroundRole()));
    }
    QPainter painter;
    QRectF area;
    int alignment;
};

class ToneLabel : public QLabel {
    Q_OBJECT

  public:
    ToneLabel(const QString& objectName, TextStyle style,
              std::optional<QFont::Weight> weight = std::nullopt, ToneOf tone = Tones::primary,
              QWidget* parent = nullptr);
    void setTone(ToneOf tone);
    void recolour();
    // A symbol before the text, in the text's colour (a label with an icon); empty for none.
    // Drawn by this class's painting: the moving labels (number_label.h, fading_label.h) take
    // none.
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    ToneOf tone_;
    std::string symbol_;
};

} // namespace bramwick
