// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/skin_style.h"

#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

#include "appearance/button_style.h"
#include "appearance/focus_mark.h"
#include "appearance/skin.h"
#include "appearance/window_dressing.h"

namespace bramwick {

namespace {

// Whether a control drawn with `option` shows the keyboard's mark: it has the focus, which came
// by a key.
bool keyboardFocus(const QStyleOption* option) {
    return (option->state & QStyle::State_HasFocus) &&
           (option->state & QStyle::State_KeyboardFocusChange);
}

// The look a widget is drawn with, when it has one in its window's skin.
std::optional<ButtonLook> skinnedLook(const QWidget* widget) {
    if (!widget) return std::nullopt;
    const QVariant mark = widget->property("bramwickButton");
    if (!mark.isValid()) return std::nullopt;
    if (!widget->property("bramwickDirect").toBool() && skinOf(widget) == Skin::classic)
        return std::nullopt;
    return mark.toString() == QLatin1String("prominent") ? ButtonLook::prominent : ButtonLook::pill;
}

// Room round the box of a switch without words of its own (its words are laid beside it): its
// mark goes round the box, clear of it, where Fusion would draw it on the box's own edge.
constexpr int bareSwitchRoom = 3;

bool bareSwitch(const QStyleOption* option) {
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    return button && button->text.isEmpty() && button->icon.isNull();
}

} // namespace

SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if ((element == CE_CheckBox || element == CE_RadioButton) && bareSwitch(option)) {
        const bool check = element == CE_CheckBox;
        QStyleOptionButton box = *qstyleoption_cast<const QStyleOptionButton*>(option);
        box.rect.setSize(
            {pixelMetric(check ? PM_IndicatorWidth : PM_ExclusiveIndicatorWidth, option, widget),
             pixelMetric(check ? PM_IndicatorHeight : PM_ExclusiveIndicatorHeight, option,
                         widget)});
        box.rect.moveCenter(option->rect.center());
        drawPrimitive(check ? PE_IndicatorCheckBox : PE_IndicatorRadioButton, &box, painter,
                      widget);
        if (keyboardFocus(option)) {
            QPainterPath outline;
            const QRectF around = QRectF(box.rect).adjusted(-2, -2, 2, 2);
            if (check)
                outline.addRoundedRect(around, 3, 3);
            else
                outline.addEllipse(around);
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            paintFocusMark(*painter, outline,
                           Skins::palette(skinOf(widget), option->palette).focus);
            painter->restore();
        }
        return;
    }
    if (element == CE_PushButton) {
        if (auto look = skinnedLook(widget)) {
            const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
            if (button) {
                const bool pressed = button->state & (State_Sunken | State_On);
                const bool enabled = button->state & State_Enabled;
                const Skin skin = skinOf(widget);
                const QColor mark =
                    keyboardFocus(option) ? Skins::palette(skin, option->palette).focus : QColor();
                paintButton(*painter, button->rect, *look, skin,
                            widget->property("bramwickLarge").toBool(), pressed, enabled,
                            button->text, button->icon, mark);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        // Fusion marks the keyboard's button by its outline alone, which the default button has
        // already: the mark goes round every one. A tinted button has its own (drawPrimitive).
        if (keyboardFocus(option) && !(widget && widget->property("tint").isValid())) {
            QPainterPath edge;
            edge.addRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
            paintFocusMark(*painter, edge, Skins::palette(skinOf(widget), option->palette).focus);
        }
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect) {
        // Fusion's is a faint wash of the highlight (round a switch's words, a table's current
        // row): the skin's mark in its place, once the keyboard moved.
        if (!(option->state & State_KeyboardFocusChange)) return;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(option->rect).adjusted(1, 1, -1, -1), 3, 3);
        paintFocusMark(*painter, outline, Skins::palette(skinOf(widget), option->palette).focus);
        return;
    }
    const QVariant tint = widget ? widget->property("tint") : QVariant();
    if (element == PE_PanelButtonCommand && tint.isValid() && (option->state & State_Enabled)) {
        // Fusion lightens and greys the button colour into a gradient, which leaves white text
        // unreadable on a green or red; the tint is drawn solid in Fusion's shape instead.
        const bool pressed = option->state & (State_Sunken | State_On);
        const bool focus = keyboardFocus(option);
        const QString name = tint.toString();
        QColor fill = name == QLatin1String("accent") ? accentFill(option->palette)
                                                      : tintFill(name == QLatin1String("red"));
        if (pressed) fill = fill.darker(115);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF shape = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        painter->setPen(QPen(fill.darker(130), 1));
        painter->setBrush(fill);
        painter->drawRoundedRect(shape, 3, 3);
        painter->restore();
        // On the fill, in the label's white: the fill is dark enough for it to read, where the
        // skin's focus colour may be the fill's own hue (the accent).
        if (focus) {
            QPainterPath inside;
            inside.addRoundedRect(shape.adjusted(2, 2, -2, -2), 2, 2);
            paintFocusMark(*painter, inside, Qt::white);
        }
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
    QSize made = QProxyStyle::sizeFromContents(type, option, size, widget);
    if ((type == CT_CheckBox || type == CT_RadioButton) && bareSwitch(option))
        return made + QSize(2 * bareSwitchRoom, 2 * bareSwitchRoom);
    // Room beside the words for the keyboard's mark drawn inside a tinted button's edge.
    if (type == CT_PushButton && widget && widget->property("tint").isValid()) made.rwidth() += 6;
    return made;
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
