// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window does rather than shows, decided in plain functions: the texts of its
// clean confirmation, what start-up does, which category the Uninstall button opens.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/models.h"
#include "mainwindow/list_values.h"

namespace bramwick {

namespace MainWindowValues {

// A clean waiting for the card: these items of this category (as they were when the user
// asked), or every safe category; the list's rows ask with the same value.
using Confirmation = ListValues::Confirmation;

std::string confirmationTitle(const Confirmation& confirmation);
// "3 items, 12 MB.\n\n" and what the action does; for every safe category the store's warning
// (Store::allSafeWarning).
std::string confirmationMessage(const Confirmation& confirmation,
                                const std::string& allSafeWarning);
bool confirmationDangerous(const Confirmation& confirmation);
// A category's clean as the store lists the category now: of the items asked, those still
// listed, as listed (a rescan may have measured them again); none when none is left. What the
// card then says and what confirming cleans are these.
std::optional<Confirmation> stillListed(const Confirmation& confirmation,
                                        const std::vector<ScanItem>& listed);
inline constexpr const char* confirmLabel = "Clean";

enum class StartUp { showAccessSetup, scan, nothing };
// After the access was probed again: the setup card when there is no access and the user never
// went on without; else a full scan unless one ran or runs.
StartUp startUp(bool access, bool skippedAccessSetup, bool scannedBefore, bool scanningAll);

// The first category listing applications: the Uninstall button opens its every-app details.
std::optional<CleanupCategory> uninstallCategory(const std::vector<CleanupCategory>& categories);

} // namespace MainWindowValues

} // namespace bramwick
