// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/main_window_values.h"

#include <unordered_set>

#include "appearance/icons.h"
#include "appearance/skin.h"
#include "base/text.h"
#include "engine/settings_keys.h"
#include "store/messages.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace MainWindowValues {

// The all-safe kind needs no category name; every other kind names the confirmation's own
// category, for example "Clean Caches?".
std::string confirmationTitle(const Confirmation& c) {
    if (c.kind == Confirmation::Kind::allSafe) return "Clean all safe categories?";
    return "Clean " + c.category.name + "?";
}

std::string confirmationMessage(const Confirmation& c, const std::string& allSafeWarning) {
    if (c.kind == Confirmation::Kind::allSafe) return allSafeWarning;
    // Sizes are summed in 64 bits, so a total of many large items stays exact. The count and size
    // come from the items captured in the confirmation, not from a fresh listing.
    std::int64_t size = 0;
    for (const ScanItem& item : c.items)
        size += item.size;
    // "items" also for one: the count is what the user reads.
    return std::to_string(c.items.size()) + " items, " + Text::byteCount(size) + ".\n\n" +
           StoreText::actionSentence(c.category.action);
}

// Only a single-category clean of a danger-risk category is dangerous. An all-safe clean never is,
// whatever categories it covers.
bool confirmationDangerous(const Confirmation& c) {
    return c.kind == Confirmation::Kind::category && c.category.risk == Risk::danger;
}

std::optional<Confirmation> stillListed(const Confirmation& c,
                                        const std::vector<ScanItem>& listed) {
    // Items are matched by id alone, so an item the rescan measured again at another size still
    // counts as asked.
    std::unordered_set<std::string> asked;
    for (const ScanItem& item : c.items)
        asked.insert(item.id);
    // The copy keeps the kind and category. Only the items are rebuilt, in the order of `listed`,
    // not in the order they were asked.
    Confirmation now = c;
    now.items.clear();
    for (const ScanItem& item : listed)
        if (asked.contains(item.id)) now.items.push_back(item);
    if (now.items.empty()) return std::nullopt;
    return now;
}

// Access is checked first, so the setup card wins over any scan. For example, access false with
// setup skipped, not scanned before and no full scan running gives `scan`. Any case where a scan
// ran or is running gives `nothing`.
StartUp startUp(bool access, bool skippedAccessSetup, bool scannedBefore, bool scanningAll) {
    if (!access && !skippedAccessSetup) return StartUp::showAccessSetup;
    if (!scannedBefore && !scanningAll) return StartUp::scan;
    return StartUp::nothing;
}

// Categories are checked in vector order and the first applications category wins; any later one
// is ignored.
std::optional<CleanupCategory> uninstallCategory(const std::vector<CleanupCategory>& categories) {
    for (const CleanupCategory& category : categories)
        if (category.source.kind == Source::Kind::applications) return category;
    return std::nullopt;
}

} // namespace MainWindowValues

} // namespace bramwick
