#include "appearance/labels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include "appearance/window_dressing.h"

namespace bramwick {

QLabel* plainLabel(QWidget* parent, const char* name, const QString& text) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setText(text);
    if (name) made->setObjectName(QString::fromLatin1(name));
    return made;
}

QLabel* wrappingLabel(QWidget* parent, const char* name) {
    auto* made = plainLabel(parent, name);
    made->setWordWrap(true);
    made->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return made;
}

QString literalButtonText(const QString& text) {
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

namespace {
constexpr QChar breakOpportunity(0x200B);
} // namespace

QString wrappableText(const QString& text, int run) {
    // By characters as a reader counts them: a break never parts a letter from its accent.
    std::vector<QStringView> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0, end = finder.toNextBoundary(); end != -1;
         start = end, end = finder.toNextBoundary())
        characters.push_back(QStringView(text).mid(start, end - start));
    QString out;
    out.reserve(text.size() + text.size() / std::max(run, 1) + 1);
    std::size_t word = 0; // where the run without a space began
    auto flush = [&](std::size_t end) {
        const bool long_ = int(end - word) > run;
        int since = 0;
        for (std::size_t i = word; i < end; ++i) {
            out += characters[i];
            if (!long_ || i + 1 == end) continue;
            if (characters[i] == u"/" || ++since == run) {
                out += breakOpportunity;
                since = 0;
            }
        }
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (!characters[i].front().isSpace()) continue;
        flush(i);
        out += characters[i];
        word = i + 1;
    }
    flush(characters.size());
    return out;
}

QString withoutBreaks(QString text) {
    return text.remove(breakOpportunity);
}

namespace {

// What a user copies from a label showing wrappable text is the text as written: a path pasted
// elsewhere must not carry the invisible breaks. The label's own copying (the copy keys, its
// menu, and the selection a middle click pastes) would take them along.
class PlainCopies : public QObject {
  public:
    explicit PlainCopies(QLabel* label) : QObject(label), label_(label) {
        label->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!(label_->textInteractionFlags() & Qt::TextSelectableByMouse)) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
            copy(QClipboard::Clipboard);
            return true;
        case QEvent::ContextMenu: {
            auto* menu = new QMenu(label_);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            dressPopup(menu, label_);
            QAction* copying = menu->addAction(QStringLiteral("Copy"));
            copying->setEnabled(label_->hasSelectedText());
            connect(copying, &QAction::triggered, this, [this] { copy(QClipboard::Clipboard); });
            connect(menu->addAction(QStringLiteral("Select All")), &QAction::triggered, this,
                    [this] { label_->setSelection(0, int(label_->text().size())); });
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Once the label has set the selection it takes as its own.
            if (QGuiApplication::clipboard()->supportsSelection())
                QTimer::singleShot(0, this, [this] { copy(QClipboard::Selection); });
            return false;
        default:
            return false;
        }
    }

  private:
    void copy(QClipboard::Mode mode) {
        if (label_->hasSelectedText())
            QGuiApplication::clipboard()->setText(withoutBreaks(label_->selectedText()), mode);
    }
    QLabel* label_;
};

} // namespace

void setWrappingText(QLabel* label, const QString& text) {
    label->setText(wrappableText(text));
    label->setAccessibleName(text);
    if (!label->property("bramwickPlainCopies").toBool()) {
        label->setProperty("bramwickPlainCopies", true);
        new PlainCopies(label);
    }
}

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
