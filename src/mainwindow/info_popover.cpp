// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/info_popover.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appearance/labels.h"
#include "appearance/popover.h"
#include "appearance/symbol_button.h"
#include "appearance/symbol_view.h"
#include "appearance/typography.h"
#include "appearance/window_dressing.h"
#include "store/to_qstring.h"

namespace bramwick {

InfoPopover::InfoPopover(const ListValues::InfoText& text, Skin look, QWidget* anchor)
    : Popover(anchor) {
    setObjectName("info-popover");
    dressWindow(this, look);
    setFixedWidth(fixedWidth);
    // Grows to fit its text, however long: never a height of its own.
    setAccessibleName(toQString(text.name));
    // A screen reader names the window as it opens, then reads what it says.
    setAccessibleDescription(toQString(text.info));

    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(12, 12, 12, 12);
    // Makes one wrapped label for a line, greys it when secondary, puts it in `into` if given or
    // else straight in the column, and appends the text to lines_ in the order of the calls, which
    // is why lines() reads top to bottom.
    auto add = [&](const std::string& line, const char* name, const QFont& font, bool secondary,
                   QLayout* into) {
        auto* label = plainLabel(this, name);
        label->setText(toQString(line));
        label->setWordWrap(true);
        label->setFont(font);
        // Secondary lines take the list's secondary text colour of the given skin; the others keep
        // the colour dressWindow gave them.
        if (secondary) setTextColor(label, Skins::palette(look).listSecondaryText);
        if (into)
            into->addWidget(label);
        else
            column->addWidget(label);
        lines_ << toQString(line);
        return label;
    };
    add(text.name, "info-name", textFont(TextStyle::headline), false, nullptr);
    add(text.info, "info-text", textFont(TextStyle::body), false, nullptr);
    // The advice row appears only when the text carries advice; ListValues::info sets it only for
    // review-only categories.
    if (text.advice) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* bulb = new SymbolView(16, this);
        bulb->setSymbol("lightbulb", Skins::palette(look).listText);
        // Top-aligned so the bulb stays beside the first line when the advice wraps over several.
        line->addWidget(bulb, 0, Qt::AlignTop);
        add(*text.advice, "info-advice", textFont(TextStyle::body), false, line);
        // The row joins the column after the description and before the closing sentence, so
        // lines_ keeps the same order as the screen.
        column->addLayout(line);
    }
    // The sentence of what a clean does always comes last, in the smaller caption font and the
    // secondary colour.
    add(text.sentence, "info-sentence", textFont(TextStyle::caption), true, nullptr);
}

QStringList InfoPopover::lines() const {
    return lines_;
}

} // namespace bramwick
