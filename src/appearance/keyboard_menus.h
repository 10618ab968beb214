// SPDX-License-Identifier: GPL-3.0-or-later
// Shift+F10 opens the menu of what the keyboard is on, as the Menu key does: many laptops have no
// Menu key, and the desktop's window system turns only that key into a menu request.
#pragma once

namespace bramwick {

// Installs the filter on the application, once; later calls do nothing.
void installKeyboardMenus();

} // namespace bramwick
