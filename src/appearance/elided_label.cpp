#include "appearance/elided_label.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QFontMetricsF>
#include <QResizeEvent>

namespace bramwick {

ElidedLabel::ElidedLabel(QWidget* parent, const char* name) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    if (name) setObjectName(QString::fromLatin1(name));
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    setAccessibleName(text);
    updateGeometry();
    fit();
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    // To the next whole pixel: the text's width is not a whole number of them.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(full_)));
    return {text + m.left() + m.right() + 2 * margin(),
            fontMetrics().height() + m.top() + m.bottom() + 2 * margin()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A few letters and the ellipsis: enough to tell rows apart.
    const QSize whole = sizeHint();
    const QString least = full_.left(3) + QChar(0x2026);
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
    const int room = contentsRect().width() - 2 * margin();
    const QString shown = QFontMetricsF(font()).horizontalAdvance(full_) <= room
                              ? full_
                              : fontMetrics().elidedText(full_, Qt::ElideRight, std::max(room, 0));
    if (text() != shown) setText(shown);
    // Cut, the whole text shows on hovering over it.
    const QString tip = shown == full_ ? QString() : full_;
    if (toolTip() != tip) setToolTip(tip);
}

} // namespace bramwick
