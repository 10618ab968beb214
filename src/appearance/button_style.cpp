// SPDX-License-Identifier: GPL-3.0-or-later
#include "appearance/button_style.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPainter>

#include "appearance/focus_mark.h"
#include "appearance/paint_kit.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"

namespace bramwick {

// Large buttons take the callout font and wider insets (16 by 9 rather than 13 by 7). Nightfall
// fills mint to green, leading to trailing. Any other skin fills a lighter green to deep green,
// top to bottom. Pressing shrinks the capsule to 0.97, tightens the glow radius from 12 to 4 and
// lowers its opacity from 0.45 to 0.2. A disabled button is drawn at 0.4 opacity.
ButtonAppearance prominentLook(Skin skin, bool large, bool pressed, bool enabled) {
    ButtonAppearance a;
    a.font = textFont(large ? TextStyle::callout : TextStyle::caption, QFont::DemiBold);
    const bool night = skin == Skin::nightfall;
    a.text = night ? Nightfall::ink : QColor(Qt::white);
    a.horizontalInset = large ? 16 : 13;
    a.verticalInset = large ? 9 : 7;
    a.horizontalFill = night;
    a.fillStart = night ? Nightfall::mint : QColor::fromRgbF(0.247f, 0.627f, 0.333f);
    a.fillEnd = night ? Nightfall::green : Hibernia::deepGreen;
    a.border = withOpacity(Qt::white, 0.35);
    a.glow = withOpacity(night ? Nightfall::green : Hibernia::deepGreen, pressed ? 0.2 : 0.45);
    a.glowRadius = pressed ? 4 : 12;
    a.scale = pressed ? 0.97 : 1;
    a.opacity = enabled ? 1 : 0.4;
    return a;
}

ButtonAppearance pillLook(Skin skin, bool pressed, bool enabled) {
    ButtonAppearance a;
    a.font = textFont(TextStyle::caption, QFont::DemiBold);
    const bool night = skin == Skin::nightfall;
    a.text = night ? withOpacity(Qt::white, 0.9) : Hibernia::ink;
    a.horizontalInset = 13;
    a.verticalInset = 7;
    const double fill = night ? (pressed ? 0.16 : 0.08) : (pressed ? 1.0 : 0.75);
    a.fillStart = a.fillEnd = withOpacity(Qt::white, fill);
    a.border = night ? withOpacity(Qt::white, 0.14) : withOpacity(Hibernia::navy, 0.14);
    a.glow = Qt::transparent;
    a.opacity = enabled ? 1 : 0.4;
    return a;
}

// The prominent margin equals the unpressed glow radius in prominentLook (12), so the widest glow
// is not clipped. The pill, whose glow is transparent, keeps 1.
qreal glowMargin(ButtonLook look) {
    return look == ButtonLook::prominent ? 12 : 1;
}

// It shrinks by the same margin that paintButton uses for its frame, so the clickable shape
// matches the drawn capsule.
QPainterPath buttonHitArea(const QRectF& rect, ButtonLook look) {
    const qreal margin = glowMargin(look);
    return PaintKit::capsule(rect.adjusted(margin, margin, -margin, -margin));
}

// It starts from the active Highlight colour and leaves readableOn to settle it against the white
// label.
QColor accentFill(const QPalette& palette) {
    return readableOn(palette.color(QPalette::Active, QPalette::Highlight), Qt::white);
}

// Only the Active and Inactive groups change, so a disabled button keeps its base look. The tint
// property reads accent, where tintButton sets red or green.
void makeProminent(QAbstractButton* button) {
    QPalette palette = button->palette();
    const QColor fill = accentFill(palette);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, fill);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
    button->setProperty("tint", "accent");
}

// There is no skin parameter: these two fixed colours are the same everywhere.
QColor tintFill(bool dangerous) {
    return dangerous ? QColor::fromRgbF(0.78f, 0.2f, 0.18f) : QColor::fromRgbF(0.13f, 0.5f, 0.25f);
}

namespace {

// The pill takes no large flag, so `large` only matters for the prominent look.
ButtonAppearance lookFor(ButtonLook look, Skin skin, bool large, bool pressed, bool enabled) {
    return look == ButtonLook::prominent ? prominentLook(skin, large, pressed, enabled)
                                         : pillLook(skin, pressed, enabled);
}

QString plainText(QString text) {
    // A mnemonic marker is not drawn; a doubled one stands for itself.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // With "\x01" holding each doubled marker, "Save && &Quit" becomes "Save \x01 &Quit", then
    // "Save \x01 Quit", then "Save & Quit".
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

} // namespace

// Fonts and insets depend only on look and size, never on skin, press or state, so measuring with
// nightfall unpressed fits every skin. For example, a large prominent button with text 60 wide and
// 20 high gives 60+32+24 by 20+18+24, which grows to 117 by 63.
QSize buttonSize(ButtonLook look, bool large, const QString& text, bool hasIcon) {
    const ButtonAppearance a = lookFor(look, Skin::nightfall, large, false, true);
    const QFontMetricsF metrics(a.font);
    qreal width = metrics.horizontalAdvance(plainText(text));
    if (hasIcon) width += metrics.height() + (text.isEmpty() ? 0 : 5);
    const qreal margin = glowMargin(look);
    return QSizeF(width + 2 * a.horizontalInset + 2 * margin,
                  metrics.height() + 2 * a.verticalInset + 2 * margin)
        .toSize()
        .grownBy(QMargins(0, 0, 1, 1));
}

// Prominent pushes the outline out by 2 plus half the mark's width, so the stroke clears the
// capsule by 2. The pill pulls it in by half the width, so the stroke lies inside its edge.
QPainterPath focusMarkOutline(const QRectF& rect, ButtonLook look) {
    const qreal margin = glowMargin(look);
    const QRectF frame = rect.adjusted(margin, margin, -margin, -margin);
    // Clear of the prominent capsule, on the glow; the pill has no room outside its edge.
    const qreal out = look == ButtonLook::prominent ? 2 + focusMarkWidth / 2 : -focusMarkWidth / 2;
    return PaintKit::capsule(frame.adjusted(-out, -out, out, out));
}

void paintButton(QPainter& painter, const QRectF& rect, ButtonLook look, Skin skin, bool large,
                 bool pressed, bool enabled, const QString& text, const QIcon& icon,
                 const QColor& focusMark) {
    const ButtonAppearance a = lookFor(look, skin, large, pressed, enabled);
    const qreal margin = glowMargin(look);
    const QRectF frame = rect.adjusted(margin, margin, -margin, -margin);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The look's opacity multiplies whatever opacity the painter already carries, rather than
    // replacing it.
    painter.setOpacity(painter.opacity() * a.opacity);
    if (a.scale != 1) {
        // Scaling about the frame's centre makes a pressed capsule shrink in place instead of
        // toward the corner.
        painter.translate(frame.center());
        painter.scale(a.scale, a.scale);
        painter.translate(-frame.center());
    }
    // The capsule stays as it is while its window changes around it: kept, and blitted.
    const QString kept = QStringLiteral("button|%1|%2|%3|%4|%5|%6")
                             .arg(a.glow.rgba())
                             .arg(a.glowRadius)
                             .arg(a.fillStart.rgba())
                             .arg(a.fillEnd.rgba())
                             .arg(a.horizontalFill)
                             .arg(a.border.rgba());
    // The cached area covers the glow's spread around the frame as well as the whole rect.
    const QRectF reach = rect.united(frame.marginsAdded(PaintKit::shadowMargins(a.glowRadius)));
    // The key names every appearance value the closure reads. Scale and opacity are not in it;
    // they are set on the outer painter above.
    PaintKit::drawKept(painter, reach, kept, [&](QPainter& p) {
        const QPainterPath shape = PaintKit::capsule(frame);
        if (a.glow.alpha() > 0) PaintKit::drawShadow(p, shape, a.glow, a.glowRadius);
        // Equal ends, as the pill always has, take a flat fill with no gradient.
        if (a.fillStart == a.fillEnd) {
            p.fillPath(shape, a.fillStart);
        } else {
            QLinearGradient fill = a.horizontalFill
                                       ? QLinearGradient(frame.left(), 0, frame.right(), 0)
                                       : QLinearGradient(0, frame.top(), 0, frame.bottom());
            fill.setColorAt(0, a.fillStart);
            fill.setColorAt(1, a.fillEnd);
            p.fillPath(shape, fill);
        }
        p.setPen(QPen(a.border, 1));
        p.setBrush(Qt::NoBrush);
        // A half-pixel inset places the 1-pixel pen inside the capsule instead of straddling its
        // edge.
        p.drawPath(PaintKit::capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5)));
    });

    const QString label = plainText(text);
    const QFontMetricsF metrics(a.font);
    // The icon is a square as tall as the font's line, as buttonSize assumes.
    const qreal iconSide = icon.isNull() ? 0 : metrics.height();
    const qreal gap = icon.isNull() || label.isEmpty() ? 0 : 5;
    const qreal contentWidth = iconSide + gap + metrics.horizontalAdvance(label);
    // The icon, gap and label are centred as one block. For example, contentWidth 80 in a frame
    // centred at 100 starts at 60.
    qreal x = frame.center().x() - contentWidth / 2;
    if (!icon.isNull()) {
        const QRectF iconRect(x, frame.center().y() - iconSide / 2, iconSide, iconSide);
        QPixmap pixmap =
            icon.pixmap(iconRect.size().toSize(),
                        painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        if (look == ButtonLook::prominent) {
            // A symbol on the capsule reads as its label does: the label's colour, whatever
            // colour it was made in (white on nightfall's mint would not read).
            QPainter tint(&pixmap);
            // SourceIn keeps the icon's alpha and replaces its colour with the label's.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(pixmap.rect(), a.text);
        }
        painter.drawPixmap(iconRect.topLeft(), pixmap);
        x += iconSide + gap;
    }
    painter.setFont(a.font);
    painter.setPen(a.text);
    painter.drawText(QRectF(x, frame.top(), frame.right() - x, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    // Restoring first means the focus mark is drawn without the pressed scale or the disabled
    // fade.
    painter.restore();
    if (focusMark.isValid()) paintFocusMark(painter, focusMarkOutline(rect, look), focusMark);
}

void setButtonLook(QAbstractButton* button, ButtonLook look, bool large) {
    button->setProperty("bramwickButton", look == ButtonLook::prominent ? "prominent" : "pill");
    button->setProperty("bramwickLarge", large);
    button->setProperty("bramwickDirect", true);
    // The look changes the size buttonSize reports, so the layout must ask again.
    button->updateGeometry();
    button->update();
}

} // namespace bramwick
