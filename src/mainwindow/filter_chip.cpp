// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/filter_chip.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "appearance/focus_mark.h"
#include "appearance/icons.h"
#include "appearance/paint_kit.h"
#include "appearance/typography.h"
#include "mainwindow/drop_hover.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace {

constexpr double countOpacity = 0.85; // of a selected chip's count

QFont titleFont() {
    return textFont(TextStyle::callout, QFont::DemiBold);
}

QFont countFont() {
    return textFont(TextStyle::callout);
}

} // namespace

// A change of the shared hover repaints the chip, because its drop outline depends on the hovered
// level.
FilterChip::FilterChip(Store& store, DropHover& hover, QWidget* parent)
    : QAbstractButton(parent), store_(store), hover_(hover) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // A screen reader hears the chosen chip as checked.
    setCheckable(true);
    connect(&hover_, &DropHover::changed, this, qOverload<>(&QWidget::update));
}

// Blocking signals keeps the restored checked state from emitting `toggled` again and re-entering
// the bar.
void FilterChip::showChosen() {
    const QSignalBlocker quiet(this);
    setChecked(chip_.selected);
}

// The checked state is reapplied before the equality check, because a click may have flipped it
// even when the chip itself is unchanged.
void FilterChip::show(const ListValues::Chip& chip, Skin look) {
    {
        const QSignalBlocker quiet(this);
        setChecked(chip.selected);
    }
    if (chip == chip_ && look == look_) return;
    // Only the fields that change the measured text widths, or the skin, ask the layout again; a
    // change of selection alone just repaints.
    const bool resized = chip.showsTotal != chip_.showsTotal || chip.total != chip_.total ||
                         chip.counted.size() != chip_.counted.size() || look != look_;
    chip_ = chip;
    look_ = look;
    setObjectName(toQString(chip.objectName));
    setToolTip(toQString(chip.help));
    setAccessibleName(toQString(chip.title + ", " + ListValues::chipCount(chip)));
    // Drops are enabled only when the chip's drop level takes them, so All and Protected chips
    // refuse drags.
    setAcceptDrops(ListValues::acceptsDrop(chip.dropLevel));
    if (resized) updateGeometry();
    update();
}

QColor FilterChip::color() const {
    const Skins::Palette colours = Skins::palette(look_);
    // Level chips take their level's colour; the All chip, which has no level, takes the selection
    // colour.
    return chip_.level ? colours.level(*chip_.level) : colours.selection;
}

QColor FilterChip::onColor() const {
    // On the classic skin, a selected warning chip draws its contents in black instead of the
    // computed contrasting colour.
    if (look_ == Skin::classic && chip_.level == Level::warning) return Qt::black;
    // The count is drawn fainter than the title: it has to read too.
    return wordsOn(color(), countOpacity);
}

QString FilterChip::countText(bool withTotal) const {
    ListValues::Chip shown = chip_;
    // The total shows only on level chips, never on All, even when it is asked for.
    shown.showsTotal = withTotal && chip_.level.has_value();
    return toQString(ListValues::chipCount(shown));
}

// The sum mirrors paintEvent's layout: 12 padding, a 14 marker, a 6 gap, the title, a 6 gap, the
// count and 12 padding. For example, a 40 px title and a 20 px count give 110.
int FilterChip::capsuleWidth(bool withTotal) const {
    const int marker = 14;
    return 12 + marker + 6 + QFontMetrics(titleFont()).horizontalAdvance(toQString(chip_.title)) +
           6 + QFontMetrics(countFont()).horizontalAdvance(countText(withTotal)) + 12;
}

QSize FilterChip::sizeHint() const {
    // The height is at least the 14 px marker plus 12 padding, and glow adds 8 on each side. So a
    // 16 px font height gives a 28 px capsule in a 44 px widget.
    const int height = std::max(QFontMetrics(titleFont()).height(), 14) + 12;
    return {capsuleWidth(chip_.showsTotal) + glow * 2, height + glow * 2};
}

// Outlined only while a drag in this chip's hover group hovers over the very level the chip drops
// into.
bool FilterChip::outlined() const {
    return chip_.dropLevel && hover_.level() == chip_.dropLevel;
}

// Clicks count only inside the capsule, not in the glow margin around it.
bool FilterChip::hitButton(const QPoint& pos) const {
    return PaintKit::capsule(QRectF(rect()).adjusted(glow, glow, -glow, -glow)).contains(pos);
}

bool FilterChip::event(QEvent* event) {
    // Only chips with a drop level route events through handleDragEvent; every other event, and
    // every event of other chips, goes to the button as usual.
    if (chip_.dropLevel && handleDragEvent(event, chip_.dropLevel, store_, hover_)) return true;
    return QAbstractButton::event(event);
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsuleRect = QRectF(rect()).adjusted(glow, glow, -glow, -glow);
    const QPainterPath shape = PaintKit::capsule(capsuleRect);
    const bool selected = chip_.selected;
    const QColor accent = color();

    QColor fill;
    // A selected chip fills with its accent; an unselected one gets a faint fill chosen per skin.
    if (selected)
        fill = accent;
    else if (look_ == Skin::classic)
        fill = withOpacity(Skins::palette(look_).listSecondaryText, 0.12 / 0.55);
    else if (look_ == Skin::nightfall)
        fill = withOpacity(Qt::white, 0.06);
    else
        fill = withOpacity(Qt::white, 0.7);
    // The outline colour stays invalid when the chip is not hovered, and the cache key then
    // carries 0 for it.
    const QColor outline = outlined() ? Skins::palette(look_).level(*chip_.dropLevel) : QColor();
    // The capsule stays as it is while the count beside it changes: kept, and blitted.
    PaintKit::drawKept(
        painter, QRectF(rect()),
        QStringLiteral("chip|%1|%2|%3|%4|%5")
            .arg(static_cast<int>(look_))
            .arg(selected)
            .arg(accent.rgba())
            .arg(fill.rgba())
            .arg(outline.isValid() ? outline.rgba() : 0),
        [&](QPainter& p) {
            // The coloured shadow is drawn only under selected chips and never on the classic
            // skin.
            if (selected && look_ != Skin::classic)
                PaintKit::drawShadow(
                    p, shape, withOpacity(accent, look_ == Skin::nightfall ? 0.45 : 0.3), 10);
            p.fillPath(shape, fill);
            if (look_ != Skin::classic) {
                // The 1 px border follows the state on non-classic skins: the accent when
                // selected, a faint white on nightfall, and a near-opaque white otherwise.
                QColor line = selected                   ? withOpacity(accent, 0.6)
                              : look_ == Skin::nightfall ? withOpacity(Qt::white, 0.12)
                                                         : withOpacity(Qt::white, 0.95);
                p.setPen(QPen(line, 1));
                // The half-pixel inset centres the 1 px pen on whole pixels so the line stays
                // sharp.
                p.drawPath(PaintKit::capsule(capsuleRect.adjusted(0.5, 0.5, -0.5, -0.5)));
            }
            if (outline.isValid()) {
                p.setPen(QPen(outline, 2));
                // The 1 px inset keeps the 2 px drop outline inside the capsule.
                p.drawPath(PaintKit::capsule(capsuleRect.adjusted(1, 1, -1, -1)));
            }
        });

    const QColor fore = selected ? onColor() : Skins::palette(look_).listText;
    // The x advances match capsuleWidth, so the count ends where the measured width expects.
    qreal x = capsuleRect.left() + 12;
    const qreal mid = capsuleRect.center().y();
    const QRectF markerBox(x, mid - 7, 14, 14);
    // The classic skin and the All chip show a symbol; other level chips show a 4 px dot, which
    // glows on nightfall.
    if (look_ == Skin::classic || !chip_.level) {
        Icons::paintSymbol(painter, markerBox, chip_.symbol, selected ? onColor() : accent, 13);
    } else {
        const QColor dot = Skins::palette(look_).levelDot(*chip_.level);
        const QColor dotFill =
            selected && look_ == Skin::hibernia ? withOpacity(Qt::white, 0.85) : dot;
        QPainterPath circle;
        circle.addEllipse(markerBox.center(), 4, 4);
        if (look_ == Skin::nightfall)
            PaintKit::drawShadow(painter, circle, withOpacity(dot, 0.9), 4);
        painter.fillPath(circle, dotFill);
    }
    x += 14 + 6;
    painter.setFont(titleFont());
    painter.setPen(fore);
    const QString title = toQString(chip_.title);
    const int titleWidth = QFontMetrics(titleFont()).horizontalAdvance(title);
    painter.drawText(QRectF(x, capsuleRect.top(), titleWidth + 1, capsuleRect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, title);
    x += titleWidth + 6;
    painter.setFont(countFont());
    // The count is drawn fainter than the title: 0.85 when selected, 0.6 otherwise. Opacity is
    // then reset before the focus mark.
    painter.setOpacity(selected ? countOpacity : 0.6);
    painter.drawText(QRectF(x, capsuleRect.top(), capsuleRect.right() - x, capsuleRect.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, countText(chip_.showsTotal));
    painter.setOpacity(1);
    // The focus mark sits 3 px outside the capsule, inside the 8 px glow margin.
    if (showsFocusMark(this))
        paintFocusMark(painter, PaintKit::capsule(capsuleRect.adjusted(-3, -3, 3, 3)),
                       Skins::palette(look_).focus);
}

} // namespace bramwick
