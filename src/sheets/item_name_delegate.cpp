// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/item_name_delegate.h"

#include <QPainter>

#include "appearance/skin.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "sheets/item_table_model.h"

namespace bramwick {

// Paints the name cell in two passes: the style draws the cell's background and selection with its
// text taken away, then the name is drawn by hand, elided in the middle, alone and centred, or
// above a smaller note when the model gives one.
void ItemNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The table marks the keyboard's whole row (item_table.h).
    base.state &= ~QStyle::State_HasFocus;
    // The name is held back so the style paints no text under the hand-drawn, elided one.
    const QString name = base.text;
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    // Leaves 6 pixels at each side and 2 above and below.
    const QRect area = option.rect.adjusted(6, 2, -6, -2);
    const QVariant note = index.data(ItemTableModel::noteRole);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor text = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    QFont nameFont = option.font;
    painter->setFont(nameFont);
    painter->setPen(text);
    const QFontMetrics nameMetrics(nameFont);
    const QString shown = nameMetrics.elidedText(name, Qt::ElideMiddle, area.width());
    if (note.isNull()) {
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    } else {
        const QFont noteFont = textFont(TextStyle::caption);
        const QFontMetrics noteMetrics(noteFont);
        // Name, a 2-pixel gap and the note are centred as one block: in an area 40 high with a
        // total of 34, the name's line starts 3 below the area's top.
        const int total = nameMetrics.height() + 2 + noteMetrics.height();
        QRect line = area;
        line.setTop(area.top() + (area.height() - total) / 2);
        line.setHeight(nameMetrics.height());
        painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shown);
        QRect below = area;
        below.setTop(line.bottom() + 2);
        below.setHeight(noteMetrics.height());
        painter->setFont(noteFont);
        const Skin skin = widget ? skinOf(widget) : Skin::classic;
        // A note asking for attention stays orange even on a selected row; otherwise it takes the
        // selected text colour or the skin's secondary colour.
        QColor tone = index.data(ItemTableModel::attentionRole).toBool()
                          ? systemColor(SystemColor::orange, isDark(palette))
                          : (selected ? text : Skins::palette(skin, palette).secondaryText);
        painter->setPen(tone);
        painter->drawText(below, Qt::AlignLeft | Qt::AlignVCenter,
                          noteMetrics.elidedText(note.toString(), Qt::ElideRight, below.width()));
    }
    painter->restore();
}

} // namespace bramwick
