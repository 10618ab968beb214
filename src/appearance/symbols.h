// SPDX-License-Identifier: GPL-3.0-or-later
// The skins' symbols as pieces to build with: a pixmap of one for a label or an icon. A view that
// draws one is `SymbolView` (symbol_view.h), a button that is only its symbol `SymbolButton`
// (symbol_button.h).
#pragma once

#include <string>

#include <QColor>
#include <QPixmap>

namespace bramwick {

// A symbol of the skins' icon font in one colour, `size` points square, sharp at twice that.
QPixmap symbolPixmap(const std::string& name, const QColor& colour, int size);

} // namespace bramwick
