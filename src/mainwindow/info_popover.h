// SPDX-License-Identifier: GPL-3.0-or-later
// The popover the "i" beside a category's name opens (info_button.h): what the category is, and
// what a clean of it does.
#pragma once

#include <QStringList>
#include <QWidget>

#include "appearance/popover.h"
#include "appearance/skin.h"
#include "mainwindow/list_values.h"

namespace bramwick {

// The popover of the info button: the name, the long description, the advice of a category
// that cannot be cleaned here, and what a clean does. A popover, 340 wide.
class InfoPopover : public Popover {
    Q_OBJECT

  public:
    static constexpr int fixedWidth = 340;
    // `anchor` is the info button it opens from.
    InfoPopover(const ListValues::InfoText& text, Skin look, QWidget* anchor);
    // The lines shown, top to bottom (for tests and screen readers).
    QStringList lines() const;

  private:
    QStringList lines_;
};

} // namespace bramwick
