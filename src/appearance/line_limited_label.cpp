// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/line_limited_label.h"

#include <algorithm>

#include <QEvent>
#include <QResizeEvent>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace bramwick {

LineLimitedLabel::LineLimitedLabel(int lines, QWidget* parent) : QLabel(parent), lines_(lines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void LineLimitedLabel::setFullText(const QString& text) {
    if (text == full_ && !text.isEmpty()) return;
    full_ = text;
    forgetAnswers();
    // What shows may be cut to its lines; a screen reader has it all.
    setAccessibleName(text);
    fit();
    // Its height at other widths may have changed, even where the text shown now has not.
    hintHeight_ = -1;
    updateGeometry();
}

int LineLimitedLabel::heightForWidth(int width) const {
    for (const Answer& answer : answers_)
        if (answer.width == width && answer.contents == contentsMargins() &&
            answer.margin == margin())
            return answer.height;
    const QString lines = shown(width);
    const int height = lines.isEmpty()
                           ? margins()
                           : int(lines.count(QLatin1Char('\n'))) * fontMetrics().lineSpacing() +
                                 fontMetrics().height() + margins();
    answers_[nextAnswer_] = {width, contentsMargins(), margin(), height};
    nextAnswer_ = (nextAnswer_ + 1) % answers_.size();
    return height;
}

void LineLimitedLabel::forgetAnswers() {
    answers_.fill(Answer{});
}

QSize LineLimitedLabel::sizeHint() const {
    QSize hint = QLabel::sizeHint();
    hint.setHeight(heightForWidth(width() > 0 ? width() : hint.width()));
    return hint;
}

QSize LineLimitedLabel::minimumSizeHint() const {
    return {0, fontMetrics().height() + margins()};
}

void LineLimitedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    fit();
    // The size hint follows the width; the layout hears of it only when its height moved, or it
    // would lay the whole column out again for a row that kept its height.
    const int hinted = sizeHint().height();
    if (hinted == hintHeight_) return;
    hintHeight_ = hinted;
    updateGeometry();
}

void LineLimitedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) forgetAnswers();
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fit();
        hintHeight_ = -1;
        updateGeometry();
    }
}

int LineLimitedLabel::margins() const {
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

QString LineLimitedLabel::shown(int width) const {
    const QMargins m = contentsMargins();
    const qreal room = std::max(1, width - m.left() - m.right() - 2 * margin());
    QStringList lines;
    const QStringList paragraphs = full_.split(QLatin1Char('\n'));
    for (int p = 0; p < paragraphs.size() && lines.size() < lines_; ++p) {
        QTextLayout layout(paragraphs[p], font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            const QString rest = paragraphs[p].mid(line.textStart());
            if (lines.size() == lines_ - 1) {
                // The last line takes what is left of the whole text, cut to the room.
                QStringList after = paragraphs.mid(p + 1);
                after.prepend(rest);
                const QString tail = after.join(QLatin1Char(' '));
                lines << fontMetrics().elidedText(tail, Qt::ElideRight, int(room));
                break;
            }
            lines << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines.join(QLatin1Char('\n'));
}

void LineLimitedLabel::fit() {
    const QString wanted = shown(width());
    if (text() != wanted) setText(wanted);
    // Cut short, the whole text shows on hovering over it.
    const QChar ellipsis(0x2026);
    const QString tip = wanted.endsWith(ellipsis) && !full_.endsWith(ellipsis) ? full_ : QString();
    if (toolTip() != tip) setToolTip(tip);
}

} // namespace bramwick
