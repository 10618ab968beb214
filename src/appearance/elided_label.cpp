// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/elided_label.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QResizeEvent>

namespace bramwick {

ElidedLabel::ElidedLabel(QWidget* parent, const char* name) : QLabel(parent) {
    // Plain text, so markup in a name shows as typed and is never rendered.
    setTextFormat(Qt::PlainText);
    if (name) setObjectName(QString::fromLatin1(name));
}

QString ElidedLabel::oneLine(const QString& text) {
    // CR LF comes first in the alternation, so that pair becomes one mark and not two.
    static const QRegularExpression breaks(QStringLiteral(R"(\r\n|[\n\r\x{2028}\x{2029}])"));
    // Text without any break is returned as it is, with no copy to modify.
    if (!text.contains(breaks)) return text;
    QString line = text;
    return line.replace(breaks, QStringLiteral(" \u23CE "));
}

void ElidedLabel::setFullText(const QString& text) {
    // Setting the same non-empty text again does nothing; an empty text is always applied and
    // fitted again.
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    line_ = oneLine(text);
    setAccessibleName(text);
    // The size hint depends on line_, so the layout is told before fitting.
    updateGeometry();
    fit();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // To the next whole pixel: the text's width is not a whole number of them.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(line_)));
    return {text + m.left() + m.right() + 2 * margin(),
            fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A few letters and the ellipsis: enough to tell rows apart.
    const QSize whole = sizeHint();
    // For "Documents" this is "Doc…". The width is capped at the whole text's, so a two-letter
    // name asks for no more than itself.
    const QString least = line_.left(3) + QChar(0x2026);
    const QMargins m = contentsMargins();
    return {std::min(whole.width(),
                     fontMetrics().horizontalAdvance(least) + m.left() + m.right() + 2 * margin()),
            whole.height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        fit();
    }
}

void ElidedLabel::fit() {
    // When the margins exceed the width, room is negative; elidedText gets it clamped to 0.
    const int room = contentsRect().width() - 2 * margin();
    // Measured with the same fractional metrics as sizeHint, so a label given its size hint is
    // never cut because of rounding.
    const QString shown = QFontMetricsF(font()).horizontalAdvance(line_) <= room
                              ? line_
                              : fontMetrics().elidedText(line_, Qt::ElideRight, std::max(room, 0));
    if (text() != shown) setText(shown);
    // Cut or made one line, the whole text shows on hovering over it.
    const QString tip = shown == full_ ? QString() : full_;
    if (toolTip() != tip) setToolTip(tip);
}

} // namespace bramwick
