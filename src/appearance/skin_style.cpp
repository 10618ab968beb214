#include "appearance/skin_style.h"

#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "appearance/button_style.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// The look a widget is drawn with, when it has one in its window's skin.
std::optional<ButtonLook> skinnedLook(const QWidget* widget) {
    if (!widget) return std::nullopt;
    const QVariant mark = widget->property("bramwickButton");
    if (!mark.isValid()) return std::nullopt;
    if (!widget->property("bramwickDirect").toBool() && skinOf(widget) == Skin::classic)
        return std::nullopt;
    return mark.toString() == QLatin1String("prominent") ? ButtonLook::prominent : ButtonLook::pill;
}

} // namespace

SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_PushButton) {
        if (auto look = skinnedLook(widget)) {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (button) {
                const bool pressed = button->state & (State_Sunken | State_On);
                const bool enabled = button->state & State_Enabled;
                paintButton(*painter, button->rect, *look, skinOf(widget),
                            widget->property("bramwickLarge").toBool(), pressed, enabled,
                            button->text, button->icon);
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    const QVariant tint = widget ? widget->property("tint") : QVariant();
    if (element == PE_PanelButtonCommand && tint.isValid() && (option->state & State_Enabled)) {
        // Fusion lightens and greys the button colour into a gradient, which leaves white text
        // unreadable on a green or red; the tint is drawn solid in Fusion's shape instead.
        const bool pressed = option->state & (State_Sunken | State_On);
        const bool focus =
            (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
        const QString name = tint.toString();
        QColor fill = name == QLatin1String("accent") ? accentFill(option->palette)
                                                      : tintFill(name == QLatin1String("red"));
        if (pressed) fill = fill.darker(115);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(
            QPen(focus ? option->palette.color(QPalette::Highlight) : fill.darker(130), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(shape, 3, 3);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize SkinStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_PushButton) {
        if (auto look = skinnedLook(widget)) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
                return buttonSize(*look, widget->property("bramwickLarge").toBool(), button->text,
                                  !button->icon.isNull());
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void SkinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget)) widget->installEventFilter(this);
}

void SkinStyle::unpolish(QWidget* widget) {
    if (qobject_cast<QAbstractButton*>(widget)) widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool SkinStyle::eventFilter(QObject* watched, QEvent* event) {
    // A press in the glow around the capsule, or beside its round ends, is no press of the
    // button.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (auto look = skinnedLook(button)) {
            const auto* press = static_cast<QMouseEvent*>(event);
            if (!buttonHitArea(QRectF(button->rect()), *look).contains(press->position()))
                return true;
        }
    }
    const bool lookChanged =
        event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName().startsWith("bramwick");
    const bool skinChanged =
        event->type() == skinChangeEvent() && watched->property("bramwickButton").isValid();
    if (lookChanged || skinChanged) {
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(watched, &styleChange);
    }
    return QProxyStyle::eventFilter(watched, event);
}

void installSkinStyle() {
    if (qobject_cast<SkinStyle*>(QApplication::style())) return;
    QApplication::setStyle(new SkinStyle);
}

} // namespace bramwick
