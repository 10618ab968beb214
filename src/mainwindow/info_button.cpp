// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/info_button.h"

#include "mainwindow/list_values.h"
#include "store/to_qstring.h"

namespace bramwick {

InfoButton::InfoButton(QWidget* parent) : SymbolButton("info.circle", 14, parent) {
    setObjectName("info");
    // Each click runs toggle(), so the same button both opens and closes its popover.
    connect(this, &QToolButton::clicked, this, &InfoButton::toggle);
}

void InfoButton::setCategory(const CleanupCategory& category, Skin look) {
    category_ = category;
    look_ = look;
    setLook(look);
    setAccessibleName(toQString("About " + category.name));
}

void InfoButton::toggle() {
    // popover_ is a QPointer, so it reads null once the popover is deleted; a click while it is
    // still visible closes it instead of opening a second one.
    if (popover_ && popover_->isVisible()) {
        popover_->close();
        return;
    }
    // Each opening builds a new popover from the category and look set last, so a later
    // setCategory shows up on the next open.
    popover_ = new InfoPopover(ListValues::info(category_), look_, this);
    showPopover(popover_, this);
}

} // namespace bramwick
