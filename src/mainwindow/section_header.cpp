// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/section_header.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include "appearance/icons.h"
#include "appearance/labels.h"
#include "appearance/symbol_button.h"
#include "appearance/symbol_view.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "base/text.h"
#include "mainwindow/drop_hover.h"
#include "store/to_qstring.h"

namespace bramwick {

// Builds one row, left to right: level symbol, title, caption, a stretch, the add-folder button
// and the total. show() later decides which of these are visible.
SectionHeader::SectionHeader(Store& store, DropHover& hover, QWidget* parent)
    : QWidget(parent), store_(store), hover_(hover) {
    auto* line = new QHBoxLayout(this);
    // The bottom margin is smaller than the top one, so a header sits nearer to its rows than to
    // the section above.
    line->setContentsMargins(8, 8, 8, 4);
    line->setSpacing(8);
    marker_ = new SymbolView(15, this);
    title_ = plainLabel(this, "title");
    title_->setFont(textFont(TextStyle::headline));
    caption_ = plainLabel(this, "caption");
    caption_->setFont(textFont(TextStyle::callout));
    addFolder_ = new SymbolButton("folder.badge.plus", 15, this);
    addFolder_->setObjectName("add-folder");
    total_ = plainLabel(this, "total");
    total_->setFont(textFont(TextStyle::callout, QFont::DemiBold));
    line->addWidget(marker_);
    line->addWidget(title_);
    line->addWidget(caption_);
    // The spare width goes to a spacer, not to the caption: group sections hide their caption
    // and still keep their total at the right edge.
    line->addStretch(1);
    line->addWidget(addFolder_);
    line->addWidget(total_);
    // A drag hovering any header changes DropHover, and every header repaints so that only the one
    // matching the hovered level draws its highlight.
    connect(&hover_, &DropHover::changed, this, qOverload<>(&QWidget::update));
    // The button is hidden without a drop level, but the click still checks for one before asking
    // the store to add folders to that level.
    connect(addFolder_, &QToolButton::clicked, this, [this] {
        if (!section_.dropLevel) return;
        // Finishes on its own once the user has chosen (or not) in the folder chooser.
        auto adding = store_.addFolders(*section_.dropLevel);
        Q_UNUSED(adding);
    });
}

// Returns early when key, title, total, drop level and skin all match what is shown. The first
// call always goes through, because shown_ starts false.
void SectionHeader::show(const ListValues::Section& section, Skin look) {
    if (shown_ && section.key == section_.key && section.title == section_.title &&
        section.total == section_.total && section.dropLevel == section_.dropLevel && look == look_)
        return;
    shown_ = true;
    section_ = section;
    look_ = look;
    setObjectName(toQString("section-" + section.key));
    setAccessibleName(toQString(section.title));
    // Whether the header takes drops is left to ListValues::acceptsDrop for the drop level, which
    // may be empty.
    setAcceptDrops(ListValues::acceptsDrop(section.dropLevel));
    // The symbol and caption belong only to level sections; a group section shows just its title
    // and total.
    marker_->setVisible(section.level.has_value());
    caption_->setVisible(section.level.has_value());
    if (section.level) {
        // The symbol and title of a level section both take the level's colour from the skin's
        // palette; the caption stays in the list's secondary text colour.
        const QColor color = Skins::palette(look).levelText(*section.level);
        marker_->setSymbol(toQString(std::string(ListValues::symbol(*section.level))), color);
        setTextColor(title_, color);
        caption_->setText(toQString(section.caption));
        setTextColor(caption_, Skins::palette(look).listSecondaryText);
    } else {
        setTextColor(title_, Skins::palette(look).listText);
    }
    title_->setText(toQString(section.title));
    // The button's tooltip is also its accessible name, so screen readers hear the same help text
    // as the tooltip.
    addFolder_->setVisible(section.dropLevel.has_value());
    addFolder_->setLook(look);
    if (section.dropLevel) {
        addFolder_->setToolTip(toQString(ListValues::addFolderHelp(*section.dropLevel)));
        addFolder_->setAccessibleName(addFolder_->toolTip());
    }
    // The total is always shown, formatted by Text::byteCount, in the list's main text colour.
    total_->setText(toQString(Text::byteCount(section.total)));
    setTextColor(total_, Skins::palette(look).listText);
    // A repaint is needed because a change in drop level or skin can change the highlight that
    // paintEvent draws.
    update();
}

// True only for a section with a drop level that equals the level DropHover reports now. A section
// without a drop level is never highlighted.
bool SectionHeader::highlighted() const {
    return section_.dropLevel && hover_.level() == section_.dropLevel;
}

bool SectionHeader::event(QEvent* event) {
    // Drag events go to handleDragEvent only when a drop level exists. When it reports them
    // handled they are consumed here and never reach QWidget.
    if (section_.dropLevel && handleDragEvent(event, section_.dropLevel, store_, hover_))
        return true;
    return QWidget::event(event);
}

void SectionHeader::paintEvent(QPaintEvent*) {
    // Nothing else is painted; the labels draw themselves. Only a highlighted header gets a
    // background.
    if (!highlighted()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dropHighlight(*section_.dropLevel));
    // The highlight is inset 2 px at the sides and 4 px at the top but not at the bottom, with 6
    // px corners, so it runs down into the section below.
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 4, -2, 0), 6, 6);
}

} // namespace bramwick
