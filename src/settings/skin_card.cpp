// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/skin_card.h"

#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "appearance/focus_mark.h"
#include "appearance/icons.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "settings/settings_pages.h"
#include "settings/settings_values.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

// Paints the miniature window of a skin card into `rect`.
void paintSkinThumbnail(QPainter& painter, const QRectF& rect, Skin skin) {
    // The save/restore pair keeps the clip, pens, brushes and antialiasing set here from leaking
    // into the rest of the card's painting.
    painter.save();
    QPainterPath clip;
    // The clip rounds the thumbnail's corners to a radius of 8, including the backdrop painted
    // next.
    clip.addRoundedRect(rect, 8, 8);
    painter.setClipPath(clip);
    QColor secondary(128, 128, 128);
    // Classic gets a flat light grey, to match the white palette used for its level dots below.
    // The other skins use their own backdrop.
    if (skin == Skin::classic)
        painter.fillRect(rect, QColor(236, 236, 236));
    else
        paintBackdrop(painter, rect, skin);
    QColor strip, header, ring;
    switch (skin) {
    case Skin::classic:
        strip = withOpacity(secondary, 0.35);
        header = withOpacity(secondary, 0.12);
        ring = QColor(10, 122, 255);
        break;
    case Skin::nightfall:
        strip = withOpacity(Qt::white, 0.18);
        header = withOpacity(Qt::white, 0.08);
        ring = Nightfall::cyan;
        break;
    case Skin::hibernia:
        strip = withOpacity(Hibernia::navy, 0.25);
        header = withOpacity(Qt::white, 0.8);
        ring = Hibernia::deepGreen;
        break;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The layout of the thumbnail: an 8 px inset, an 8 px strip at the top, then a 34 px header
    // starting 14 px down.
    QRectF inner = rect.adjusted(8, 8, -8, -8);
    painter.setBrush(strip);
    painter.drawRoundedRect(QRectF(inner.left(), inner.top(), inner.width(), 8), 3, 3);
    QRectF head(inner.left(), inner.top() + 14, inner.width(), 34);
    painter.setBrush(header);
    painter.drawRoundedRect(head, 6, 6);
    // The ring's box is offset by half the 3 px pen, 1.5, so the stroke's outer edge falls exactly
    // 6 px inside the header.
    QRectF circle(head.left() + 6 + 1.5, head.top() + 6 + 1.5, 19, 19);
    painter.setPen(QPen(ring, 3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // From the top, clockwise, seven tenths of the way round.
    painter.drawArc(circle, 90 * 16, -int(0.7 * 360 * 16));
    painter.setPen(Qt::NoPen);
    // The bars start past the header's 6 px padding, the ring's 22 px outer width (19 plus the
    // pen) and an 8 px gap.
    qreal barsLeft = head.left() + 6 + 22 + 8;
    painter.setBrush(strip);
    painter.drawRoundedRect(QRectF(barsLeft, head.top() + 11, 46, 5), 2, 2);
    painter.setBrush(withOpacity(strip, 0.6));
    painter.drawRoundedRect(QRectF(barsLeft, head.top() + 20, 30, 4), 2, 2);
    qreal x = inner.left();
    qreal y = head.bottom() + 6;
    // Classic as a light desktop shows it, like the thumbnail's page.
    const Skins::Palette colours = Skins::palette(skin, QPalette(Qt::white));
    // The four dots are 7 px wide and 11 px apart. On Nightfall, an 11 px halo at (x−2, y−2)
    // leaves a 2 px glow around each dot.
    for (Level level : {Level::safe, Level::warning, Level::redFlag, Level::protected_}) {
        QColor dot = colours.levelDot(level);
        if (skin == Skin::nightfall) {
            painter.setBrush(withOpacity(dot, 0.35));
            painter.drawEllipse(QRectF(x - 2, y - 2, 11, 11));
        }
        painter.setBrush(dot);
        painter.drawEllipse(QRectF(x, y, 7, 7));
        x += 11;
    }
    painter.restore();
}

} // namespace

SkinCard::SkinCard(Skin skin, QWidget* parent) : QAbstractButton(parent), skin_(skin) {
    // The object name joins "skinCard-" with the skin's raw value, giving one distinct name per
    // skin.
    setObjectName(QStringLiteral("skinCard-") + Skins::rawValue(skin));
    setToolTip(toQString(SettingsValues::skinDescription(skin)));
    setCursor(Qt::PointingHandCursor);
    // Read as the name it shows, and as checked while it is the chosen skin.
    setAccessibleName(toQString(SettingsValues::skinName(skin)));
    setCheckable(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a layout ask how tall the card must be at the width it gives, since
    // the description wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SkinCard::setSelected(bool selected) {
    {
        // Without the blocker, `setChecked` would emit `toggled`, and the pages' handler would
        // store the skin again and call `showChosenSkin` from inside it.
        const QSignalBlocker quiet(this);
        setChecked(selected);
    }
    // The checked state is set on every call, but a repaint happens only when `selected_`, which
    // drives the painting, actually changes.
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

QSize SkinCard::sizeHint() const {
    // The preferred width is 130, with its height measured for that width.
    return {130, heightForWidth(130)};
}

int SkinCard::heightForWidth(int width) const {
    QFontMetrics small(textFont(TextStyle::caption2));
    int text = small
                   .boundingRect(QRect(0, 0, width - 16, 1000), Qt::TextWordWrap,
                                 toQString(SettingsValues::skinDescription(skin_)))
                   .height();
    // The sum is an 8 px top margin, the 78 px thumbnail, an 8 px gap, one name line, an 8 px gap,
    // the wrapped description and an 8 px bottom margin.
    return 8 + 78 + 8 + QFontMetrics(textFont(TextStyle::callout)).height() + 8 + text + 8;
}

void SkinCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card sits 1 px inside the widget so the 2 px selected border drawn inside it stays
    // within the widget.
    QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(card, 12, 12);

    QRectF thumb(card.left() + 8, card.top() + 8, card.width() - 16, 78);
    paintSkinThumbnail(painter, thumb, skin_);

    // The name and its tick share the card's inner width: a name too long for it is set a
    // little smaller, and cut only when even that does not fit, so the tick stays on the card.
    const qreal tick = selected_ ? QFontMetrics(textFont(TextStyle::caption)).height() : 0;
    // While the card is selected, the name gives up the tick's width plus a 5 px gap.
    const int room = int(thumb.width() - (selected_ ? tick + 5 : 0));
    const QString fullName = toQString(SettingsValues::skinName(skin_));
    const QFont nameFont =
        fittedFont(textFont(TextStyle::callout, QFont::DemiBold), fullName, room);
    QFontMetrics nameMetrics(nameFont);
    qreal y = thumb.bottom() + 8;
    painter.setFont(nameFont);
    painter.setPen(palette().color(QPalette::Text));
    // `fittedFont` shrinks the font first; eliding cuts the name only if the smaller font still
    // exceeds `room`.
    QString name = nameMetrics.elidedText(fullName, Qt::ElideRight, room);
    painter.drawText(QPointF(thumb.left(), y + nameMetrics.ascent()), name);
    if (selected_) {
        // The tick follows the drawn, possibly elided name and is centred vertically on its line.
        QRectF mark(thumb.left() + nameMetrics.horizontalAdvance(name) + 5,
                    y + (nameMetrics.height() - tick) / 2, tick, tick);
        Icons::paintSymbol(painter, mark, "checkmark.circle.fill", Hibernia::deepGreen, tick);
    }
    y += nameMetrics.height() + 8;
    painter.setFont(textFont(TextStyle::caption2));
    // The secondary colour comes from the skin the window is dressed in, not from the skin this
    // card shows.
    painter.setPen(Skins::palette(skinOf(this), palette()).secondaryText);
    painter.drawText(QRectF(thumb.left(), y, thumb.width(), card.bottom() - y),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     toQString(SettingsValues::skinDescription(skin_)));

    painter.setBrush(Qt::NoBrush);
    if (selected_)
        painter.setPen(QPen(Hibernia::deepGreen, 2));
    else
        painter.setPen(QPen(withOpacity(QColor(128, 128, 128), 0.2), 1));
    // The inset is half the pen width, so both the 2 px and the 1 px stroke fall inside `card`.
    qreal inset = selected_ ? 1 : 0.5;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), 12, 12);
    // Inside the border, which shows which card is chosen: the keyboard's mark does not hide it.
    if (showsFocusMark(this)) {
        QPainterPath outline;
        // The focus mark sits 4 px in, with a radius of 9, so it keeps clear of the selection
        // border.
        outline.addRoundedRect(card.adjusted(4, 4, -4, -4), 9, 9);
        paintFocusMark(painter, outline, focusMarkColour(this));
    }
}

} // namespace bramwick
