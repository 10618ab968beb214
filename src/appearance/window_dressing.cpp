// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/window_dressing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>

#include "appearance/paint_kit.h"

namespace bramwick {

namespace {
// The root widget holds its skin under this property, as an int; `skinOf` treats any widget with
// the property set as dressed.
constexpr const char* skinProperty = "bramwickSkin";
// Set on a scroll area while its background is hidden, so dressing twice is a no-op and classic
// restores only areas this code changed.
constexpr const char* dressedProperty = "bramwickDressedScroll";
} // namespace

Skin skinOf(const QWidget* widget) {
    // Checks the widget itself first, then each parent in turn. A null widget, or a chain with no
    // property, ends the loop and gives the fallback skin.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(skinProperty);
        if (value.isValid()) return static_cast<Skin>(value.toInt());
    }
    return Skins::fallback;
}

void setSkin(QWidget* root, Skin skin) {
    if (!root) return;
    // Must be stored before the announcement, because `announceSkin` reads the skin back through
    // `skinOf(root)`.
    root->setProperty(skinProperty, static_cast<int>(skin));
    announceSkin(root);
}

void announceSkin(QWidget* root) {
    if (!root) return;
    const Skin skin = skinOf(root);
    // `findChildren` lists only descendants, so the root is checked separately in case it is
    // itself a scroll area.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(root)) dressScrollArea(area, skin);
    for (auto* area : root->findChildren<QAbstractScrollArea*>())
        dressScrollArea(area, skin);
    // `sendEvent` delivers synchronously, so every handler has run before `update` schedules the
    // repaint.
    QEvent event(skinChangeEvent());
    QCoreApplication::sendEvent(root, &event);
    root->update();
    // Descendants are reached recursively through `findChildren`, so nested widgets get the event
    // without announcing themselves.
    for (auto* child : root->findChildren<QWidget*>()) {
        QEvent childEvent(skinChangeEvent());
        QCoreApplication::sendEvent(child, &childEvent);
        child->update();
    }
}

void dressWindow(QWidget* window, Skin skin) {
    if (auto scheme = colorScheme(skin))
        window->setPalette(schemePalette(*scheme, QApplication::palette()));
    else
        window->setPalette(QPalette());
    setSkin(window, skin);
}

void dressPopup(QWidget* popup, const QWidget* over) {
    const Skin skin = skinOf(over);
    // A null `over` gets the fallback skin through `skinOf`.
    dressWindow(popup, skin);
    // A submenu is a window of its own too, which takes nothing of its menu's palette.
    for (QWidget* inner : popup->findChildren<QWidget*>())
        if (inner->isWindow()) dressWindow(inner, skin);
}

QEvent::Type skinChangeEvent() {
    // Registered on the first call only; the function-local static returns the same type on every
    // later call.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

std::optional<ColorScheme> colorScheme(Skin skin) {
    switch (skin) {
    case Skin::classic:
        return std::nullopt;
    case Skin::nightfall:
        return ColorScheme::dark;
    case Skin::hibernia:
        // Hibernia falls through to the light scheme, and so would any skin value the switch does
        // not name.
        break;
    }
    return ColorScheme::light;
}

QPalette schemePalette(ColorScheme scheme, const QPalette& base) {
    // Each role as the dark scheme (nightfall's) and the light one (hibernia's) colour it.
    auto pick = [scheme](const QColor& dark, const QColor& light) {
        return scheme == ColorScheme::dark ? dark : light;
    };
    const QColor text = pick(withOpacity(Qt::white, 0.92), Hibernia::ink);
    const std::pair<QPalette::ColorRole, QColor> roles[] = {
        {QPalette::Window, pick(Nightfall::deep, Hibernia::page)},
        {QPalette::WindowText, text},
        {QPalette::Base, pick(Nightfall::ink, Qt::white)},
        {QPalette::AlternateBase, pick(Nightfall::deep.lighter(115), Hibernia::page)},
        {QPalette::Text, text},
        {QPalette::Button, pick(Nightfall::deep.lighter(140), Qt::white)},
        {QPalette::ButtonText, text},
        {QPalette::BrightText, Qt::white},
        {QPalette::Highlight, pick(Nightfall::blue, Hibernia::deepGreen)},
        {QPalette::HighlightedText, Qt::white},
        {QPalette::PlaceholderText,
         pick(withOpacity(Qt::white, 0.45), withOpacity(Hibernia::ink, 0.45))},
        {QPalette::ToolTipBase, pick(Nightfall::deep, Qt::white)},
        {QPalette::ToolTipText, text},
        {QPalette::Link, pick(Nightfall::cyan, Hibernia::deepGreen)},
        {QPalette::LinkVisited, pick(Nightfall::violet, Hibernia::navy)},
        {QPalette::Light, pick(Nightfall::deep.lighter(180), Qt::white)},
        {QPalette::Midlight, pick(Nightfall::deep.lighter(150), Hibernia::page)},
        {QPalette::Mid, pick(Nightfall::deep.lighter(120), QColor(200, 205, 212))},
        {QPalette::Dark, pick(Nightfall::ink, QColor(150, 156, 166))},
        {QPalette::Shadow, pick(Qt::black, withOpacity(Hibernia::navy, 0.5))},
    };
    const QColor disabledText = pick(withOpacity(Qt::white, 0.38), withOpacity(Hibernia::ink, 0.4));
    const std::pair<QPalette::ColorRole, QColor> disabledRoles[] = {
        {QPalette::WindowText, disabledText},
        {QPalette::Text, disabledText},
        {QPalette::ButtonText, disabledText},
        {QPalette::Window, pick(Nightfall::deep, Hibernia::page)},
        {QPalette::Base, pick(Nightfall::ink, Qt::white)},
        {QPalette::Button, pick(Nightfall::deep.lighter(120), Qt::white)},
    };
    // Roles not listed here keep the colours from `base`. Active and Inactive get identical
    // colours, so a window looks the same with or without focus. Disabled receives only the six
    // roles below; every other disabled role keeps `base`'s colour.
    QPalette p = base;
    for (const auto& [role, color] : roles) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
    }
    for (const auto& [role, color] : disabledRoles)
        p.setColor(QPalette::Disabled, role, color);
    return p;
}

namespace {

// The widget a scroll area scrolls, which fills itself with the window colour unless told not to.
QWidget* scrolled(QAbstractScrollArea* area) {
    auto* scroll = qobject_cast<QScrollArea*>(area);
    // Only a `QScrollArea` has a scrolled widget; other scroll areas, such as item views, give
    // null here.
    return scroll ? scroll->widget() : nullptr;
}

} // namespace

void dressScrollArea(QAbstractScrollArea* area, Skin skin) {
    if (!area) return;
    QWidget* viewport = area->viewport();
    const bool dressed = area->property(dressedProperty).toBool();
    if (skin != Skin::classic) {
        if (dressed) return;
        area->setProperty(dressedProperty, true);
        // The original frame shape is saved before being replaced, so classic can restore it
        // later.
        area->setProperty("bramwickFrameShape", static_cast<int>(area->frameShape()));
        area->setFrameShape(QFrame::NoFrame);
        area->setAutoFillBackground(false);
        // Only the fills go: the palette stays, since the check boxes and fields in the list
        // draw their boxes from it.
        if (viewport) viewport->setAutoFillBackground(false);
        if (QWidget* content = scrolled(area)) content->setAutoFillBackground(false);
    } else if (dressed) {
        area->setProperty(dressedProperty, false);
        // The frame comes back from the saved value. The viewport and the scrolled widget are set
        // to fill again.
        area->setFrameShape(
            static_cast<QFrame::Shape>(area->property("bramwickFrameShape").toInt()));
        if (viewport) viewport->setAutoFillBackground(true);
        if (QWidget* content = scrolled(area)) content->setAutoFillBackground(true);
    }
}

QPainterPath contours(const QRectF& rect) {
    QPainterPath path;
    const qreal w = rect.width();
    // Three lines with baselines 120, 70 and 20 above the bottom. Each runs from 40 left of the
    // rect to 40 right of it, and ends 130 above its own baseline.
    const qreal ys[] = {rect.bottom() - 120, rect.bottom() - 70, rect.bottom() - 20};
    const qreal es[] = {0, -10, -20};
    for (int k = 0; k < 3; ++k) {
        const qreal y = ys[k], e = es[k];
        path.moveTo(rect.left() - 40, y);
        // `e` lowers the middle and the first hump more on each line: for the third, y is
        // bottom−20 and e is −20, so the midpoint lands at y−80, which is bottom−100.
        path.cubicTo(0.15 * w, y - 60, 0.3 * w, y - 200 + 2 * e, rect.center().x(), y - 60 + e);
        path.cubicTo(0.7 * w, y + 100, 0.85 * w, y - 80, rect.right() + 40, y - 130);
    }
    return path;
}

namespace {

void radialGlow(QPainter& painter, const QRectF& rect, QPointF unit, qreal radius, QColor color,
                qreal opacity) {
    // `unit` is a position in fractions of the rect. {0.12, 0.05} on an 1000×800 rect puts the
    // centre at (left+120, top+40).
    const QPointF centre(rect.left() + unit.x() * rect.width(),
                         rect.top() + unit.y() * rect.height());
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, withOpacity(color, opacity));
    gradient.setColorAt(1, withOpacity(color, 0));
    // Nothing of it lies beyond its radius.
    painter.fillRect(
        rect.intersected(QRectF(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius))),
        gradient);
}

} // namespace

void paintBackdrop(QPainter& painter, const QRectF& rect, Skin skin) {
    if (skin == Skin::classic) return;
    // Save and restore keep the antialiasing hint and the reduced opacity from reaching whatever
    // the caller paints next.
    painter.save();
    if (skin == Skin::nightfall) {
        QLinearGradient base(rect.topLeft(), rect.bottomLeft());
        base.setColorAt(0, Nightfall::deep);
        base.setColorAt(1, Nightfall::ink);
        painter.fillRect(rect, base);
        radialGlow(painter, rect, {0.12, 0.05}, 520, Nightfall::blue, 0.3);
        radialGlow(painter, rect, {0.98, 0.9}, 560, Nightfall::violet, 0.24);
    } else {
        painter.fillRect(rect, Hibernia::page);
        radialGlow(painter, rect, {0.12, 0}, 620, Hibernia::green, 0.38);
        radialGlow(painter, rect, {1, 1}, 560, Hibernia::deepGreen, 0.2);
        painter.setRenderHint(QPainter::Antialiasing);
        // Multiplying keeps any opacity the caller already set. The contours end up at 0.35·0.6
        // alpha relative to it.
        painter.setOpacity(painter.opacity() * 0.6);
        QPen pen(withOpacity(Hibernia::green, 0.35), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        painter.strokePath(contours(rect), pen);
    }
    painter.restore();
}

} // namespace bramwick
