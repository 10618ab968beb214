// SPDX-License-Identifier: GPL-3.0-or-later
// What every sheet is made of: a window-modal dialog on the skin's backdrop that follows the
// stored skin, text in the skins' styles (secondary text dimmed for the skin it is shown in),
// buttons that Return never presses unless a sheet asks for it, and the report banner.
//
// A sheet is a content widget (what the screenshots picture) placed by `presentSheet` in a
// dialog that is opened with `open()`, never with a nested event loop, and deleted on close.
#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "sheets/sheet_dialog.h"
#include "sheets/sheet_report_banner.h"
#include "sheets/sheet_symbol.h"
#include "sheets/sheet_text.h"
#include "sheets/working_overlay.h"

namespace bramwick {

// A push button that is never a default button (Return does not press it), and never narrower
// than its text.
QPushButton* sheetButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);

// A frameless scroll area dressed in `sheet`'s skin, whose rows go into the returned layout.
QScrollArea* sheetRowList(QWidget* sheet, const QString& objectName, QVBoxLayout** rows);

} // namespace bramwick
