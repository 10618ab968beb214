// SPDX-License-Identifier: GPL-3.0-or-later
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

// Builds labels that show text as plain text, and prepares text so that a wrapping label can break
// long paths and names. `wrappableText` splits the text into characters as a reader counts them
// and puts zero-width breaks into long runs without a space; `withoutBreaks` takes them out again.
// `setWrappingText` puts the broken text on a label, gives the screen reader the text as written,
// and attaches one `PlainCopies` filter per label. That filter takes over the copy keys, the
// context menu and the selection clipboard, so copied text carries none of the breaks.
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
    // `text` is const, so the escaping works on a copy; "A&B" becomes "A&&B".
    return escaped.replace(u'&', QStringLiteral("&&"));
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

namespace {
// `wrappableText` inserts this character and `withoutBreaks` removes it, so the two must use the
// same one.
constexpr QChar breakOpportunity(0x200B);
} // namespace

QString wrappableText(const QString& text, int run) {
    // By characters as a reader counts them: a break never parts a letter from its accent.
    std::vector<QStringView> characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // `toNextBoundary` returns -1 past the end, so each segment [start, end) is one grapheme; an
    // empty text yields no characters.
    for (qsizetype start = 0, end = finder.toNextBoundary(); end != -1;
         start = end, end = finder.toNextBoundary())
        characters.push_back(QStringView(text).mid(start, end - start));
    QString out;
    // One break for every `run` characters at most, plus one; `std::max` keeps a zero or negative
    // run from dividing by zero.
    out.reserve(text.size() + text.size() / std::max(run, 1) + 1);
    std::size_t word = 0; // where the run without a space began
    // Copies characters [word, end) to `out` and breaks only runs longer than `run`, never after
    // their last character. Example with run 3: "abcdefg" becomes "abc", break, "def", break, "g".
    auto flush = [&](std::size_t end) {
        const bool long_ = int(end - word) > run;
        int since = 0;
        for (std::size_t i = word; i < end; ++i) {
            out += characters[i];
            if (!long_ || i + 1 == end) continue;
            // A "/" short-circuits the count and resets it, so the count restarts after each
            // slash.
            if (characters[i] == u"/" || ++since == run) {
                out += breakOpportunity;
                since = 0;
            }
        }
    };
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // Only the first code unit of the grapheme is tested. Each space ends the run before it
        // and is copied unchanged.
        if (!characters[i].front().isSpace()) continue;
        flush(i);
        out += characters[i];
        word = i + 1;
    }
    // Flushes the text after the last space, or the whole text when it has no space.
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
    // The filter is a child of the label, so it is deleted with the label.
    explicit PlainCopies(QLabel* label) : QObject(label), label_(label) {
        label->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A label that is not selectable keeps all of its own handling.
        if (!(label_->textInteractionFlags() & Qt::TextSelectableByMouse)) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            // Only the Copy key sequence is intercepted; other keys still reach the label.
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) return false;
            copy(QClipboard::Clipboard);
            return true;
        case QEvent::ContextMenu: {
            // The label's own menu is suppressed; this menu deletes itself when it closes.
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
        // Returning false lets the label set its selection first. The zero-delay timer then
        // overwrites the selection clipboard with the break-free text, but only where the platform
        // has a selection clipboard.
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
        // With nothing selected the clipboard is left untouched.
        if (label_->hasSelectedText())
            QGuiApplication::clipboard()->setText(withoutBreaks(label_->selectedText()), mode);
    }
    QLabel* label_;
};

} // namespace

void setWrappingText(QLabel* label, const QString& text) {
    label->setText(wrappableText(text));
    label->setAccessibleName(text);
    // The property marks a label that already has a filter; without it, each call would add
    // another filter and another menu.
    if (!label->property("bramwickPlainCopies").toBool()) {
        label->setProperty("bramwickPlainCopies", true);
        new PlainCopies(label);
    }
}

} // namespace bramwick
