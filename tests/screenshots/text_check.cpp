// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_check.h"

#include <optional>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QToolButton>

#include "appearance/elided_label.h"
#include "appearance/labels.h"
#include "appearance/window_dressing.h"
#include "sheets/sheet_frame.h"

namespace bramwick::shots {

namespace {

// Checks a shot's window for text that does not fit and for laid-out widgets that overlap,
// returning each fault as a line starting with the widget's path. check() walks every visible
// child belonging to the window. It skips a widget when place() finds it scrolled out of a scroll
// area's viewport. For a widget with shown text, it asks cut() whether its size falls short of
// what the text needs and place() whether an ancestor cuts part of it off. It then compares each
// widget with its siblings in the parent's layout. Paths are built from object names, or class
// names where a widget has none, joined with '/' up to the window. offScreen() separately reports
// a popup whose frame does not lie inside its screen's available area.
std::string path(const QWidget* widget, const QWidget* window) {
    std::string made;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QString name = w->objectName().isEmpty()
                                 ? QString::fromLatin1(w->metaObject()->className())
                                 : w->objectName();
        made = name.toStdString() + (made.empty() ? "" : "/" + made);
        if (w == window || w->isWindow()) break;
    }
    return made;
}

// What a text widget shows as text (mnemonic marks and markup left out); empty for none.
QString shownText(const QWidget* widget) {
    // Rich text, whether declared or guessed from the text, is turned into plain text so markup
    // tags are not counted as shown text.
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QString text = label->text();
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    }
    // An icon-only tool button shows no text, so it gives none.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (const auto* tool = qobject_cast<const QToolButton*>(button);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        QString text = button->text();
        // The mnemonic marks go while doubled ampersands stay literal. "Save && &Quit" becomes
        // "Save \x01 &Quit", then "Save \x01 Quit", then "Save & Quit".
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    }
    return {};
}

// Looks through nested layouts as well. It finds only widgets that a layout holds directly, not
// widgets inside a child widget.
bool inLayout(const QLayout* layout, const QWidget* widget) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return true;
        if (inLayout(item->layout(), widget)) return true;
    }
    return false;
}

// The scroll area whose viewport `widget` is, or null.
const QAbstractScrollArea* viewportOf(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// `showing` starts true, and `clippedBy` holds the path of the first ancestor whose bounds do not
// hold the widget.
struct Placement {
    bool showing = true;
    std::optional<std::string> clippedBy;
};

// Whether any of `widget` is in view, and the first ancestor (below a scroll area's viewport,
// where scrolling cuts rows on purpose) that cuts part of it off.
Placement place(const QWidget* widget, const QWidget* window) {
    // The rectangle starts in the parent's coordinates and is shifted by each ancestor's position
    // as the walk goes up. Reaching a viewport ends the walk, so nothing above a scroll area is
    // checked.
    Placement placed;
    QRect rect = widget->geometry();
    const QWidget* child = widget;
    for (const QWidget* parent = widget->parentWidget(); parent && !child->isWindow();
         parent = parent->parentWidget()) {
        if (viewportOf(parent)) {
            placed.showing = rect.intersects(parent->rect());
            return placed;
        }
        if (!placed.clippedBy && !parent->rect().contains(rect))
            placed.clippedBy = path(parent, window);
        if (parent == window || parent->isWindow()) break;
        rect.translate(parent->pos());
        child = parent;
    }
    return placed;
}

// Drawn as a capsule of the skins (button_style.h), whose size hint is what its text needs.
bool skinned(const QWidget* button) {
    // Capsule buttons count as skinned when drawn directly or in any skin but the classic one.
    if (!button->property("bramwickButton").isValid()) return false;
    return button->property("bramwickDirect").toBool() || skinOf(button) != Skin::classic;
}

// A text cut on purpose is read whole all the same: a screen reader reads all of it, and it
// shows in a tool tip on hovering over it.
std::optional<std::string> elided(const QWidget* widget, const QString& full) {
    // Counts as fine only when the accessible name holds the full text and a tool tip is set.
    // Otherwise the cut is reported as "elided".
    if (widget->accessibleName() == full && !widget->toolTip().isEmpty()) return std::nullopt;
    return "elided";
}

// Every test allows one pixel of slack before it reports a shortfall.
std::optional<std::string> cut(const QWidget* widget) {
    const QSize has = widget->size();
    auto says = [](const char* what, int needs, int has) {
        return std::string(what) + " (needs " + std::to_string(needs) + " px, has " +
               std::to_string(has) + ")";
    };
    if (const auto* sheetText = qobject_cast<const SheetText*>(widget);
        sheetText && sheetText->fullText() != sheetText->text())
        return elided(widget, sheetText->fullText());
    if (const auto* label = dynamic_cast<const ElidedLabel*>(widget)) {
        if (label->fullText() == label->text()) return std::nullopt;
        // An elided label that is as wide as its own size hint asks for should not have cut its
        // text, so this is reported separately.
        if (label->width() >= label->sizeHint().width()) return "cut though it has the room";
        return elided(widget, label->fullText());
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        // A wrapping label is judged by the height it needs at its current width. Its minimum size
        // hint's width stands for its longest word.
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(has.width());
            if (needs > has.height() + 1) return says("cut at the bottom", needs, has.height());
            const int word = label->minimumSizeHint().width();
            if (word > has.width() + 1) return says("a word is cut", word, has.width());
            return std::nullopt;
        }
    }
    QSize needs = widget->sizeHint();
    // For a style-drawn push button, the needed width is recomputed from the text, the style's
    // margin and two frame widths. An icon adds its width plus 4.
    if (const auto* button = qobject_cast<const QPushButton*>(widget); button && !skinned(button)) {
        // The style's own buttons are never narrower than 80: what the text needs is less.
        const QStyle* style = button->style();
        int width = button->fontMetrics().horizontalAdvance(shownText(button)) +
                    style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                    2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        if (!button->icon().isNull()) width += button->iconSize().width() + 4;
        needs.setWidth(width);
    }
    if (needs.width() > has.width() + 1) return says("cut at the side", needs.width(), has.width());
    if (needs.height() > has.height() + 1)
        return says("cut at the bottom", needs.height(), has.height());
    return std::nullopt;
}

void check(const QWidget* window, std::vector<std::string>& faults) {
    const auto widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        // Hidden widgets and widgets belonging to other windows, such as popups, are left out.
        if (!widget->isVisible() || widget->window() != window) continue;
        const Placement placed = place(widget, window);
        if (!placed.showing) continue;
        const QString text = shownText(widget);
        const bool hasText = !text.trimmed().isEmpty();
        auto fault = [&](const std::string& what) {
            // Texts longer than 48 characters are shortened to 47 plus an ellipsis in the fault
            // line.
            const QString shown =
                (text.size() > 48 ? text.left(47) + QChar(0x2026) : text).simplified();
            faults.push_back(path(widget, window) +
                             (hasText ? " \"" + shown.toStdString() + "\"" : "") + ": " + what);
        };
        if (hasText) {
            if (auto why = cut(widget)) fault(*why);
            if (placed.clippedBy) fault("clipped by " + *placed.clippedBy);
        }
        // Widgets one layout places side by side never lie over each other.
        const QWidget* parent = widget->parentWidget();
        // Only widgets placed by their parent's layout are compared, since hand-placed children
        // may lie over each other.
        if (!parent || widget->isWindow() || !inLayout(parent->layout(), widget)) continue;
        for (const QWidget* sibling : widgets) {
            if (sibling == widget || sibling->parentWidget() != parent) continue;
            if (!sibling->isVisible() || !inLayout(parent->layout(), sibling)) continue;
            // Each pair once.
            if (widgets.indexOf(const_cast<QWidget*>(sibling)) <
                widgets.indexOf(const_cast<QWidget*>(widget)))
                continue;
            // Geometries are in the shared parent's coordinates, so any intersection is a true
            // overlap.
            if (widget->geometry().intersects(sibling->geometry()))
                fault("overlaps " + path(sibling, window));
        }
    }
}

} // namespace

std::vector<std::string> textFaults(QWidget* window) {
    std::vector<std::string> faults;
    check(window, faults);
    return faults;
}

// A popup with no screen passes.
std::optional<std::string> offScreen(const QWidget* popup) {
    const QScreen* screen = popup->screen();
    if (!screen || screen->availableGeometry().contains(popup->frameGeometry()))
        return std::nullopt;
    return path(popup, popup) + ": reaches off the screen";
}

} // namespace bramwick::shots
