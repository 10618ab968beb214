/*
 * Builds the texts and decisions the main window needs around cleaning, out of plain values and
 * without widgets. A confirmation card's title and message come from confirmationTitle and
 * confirmationMessage; for Clean All Safe, safeCleanToTrash first works out which categories would
 * send items to the trash and how many bytes. stillListed narrows a card to the items the store
 * still lists. startUp chooses what happens when the window opens, and uninstallCategory finds the
 * applications category for the Uninstall button.
 */
#include "mainwindow/main_actions.h"

#include <unordered_set>

#include "appearance/icons.h"
#include "appearance/skin.h"
#include "base/text.h"
#include "engine/settings_keys.h"
#include "sheets/sheet_rules.h"
#include "store/to_qstring.h"

namespace bramwick {

namespace MainActions {

std::string confirmationTitle(const Confirmation& c) {
    if (c.kind == Confirmation::Kind::allSafe) return "Clean all safe categories?";
    return "Clean " + c.category.name + "?";
}

std::string confirmationMessage(const Confirmation& c, std::int64_t safeTotal,
                                const std::vector<std::string>& yours,
                                const StoreText::TrashContents& trash,
                                const StoreText::ToTrash& toTrash) {
    if (c.kind == Confirmation::Kind::allSafe)
        return StoreText::allSafeWarning(safeTotal, yours, trash, toTrash);
    // The size is the sum of the items the card was opened with: two items of 300 and 700 bytes
    // read "2 items, " followed by Text::byteCount(1000).
    std::int64_t size = 0;
    for (const ScanItem& item : c.items)
        size += item.size;
    // "items" also for one: the count is what the user reads.
    return std::to_string(c.items.size()) + " items, " + Text::byteCount(size) + ".\n\n" +
           SheetRules::actionSentence(c.category.action);
}

StoreText::ToTrash safeCleanToTrash(const std::vector<CleanupCategory>& categories,
                                    const std::map<std::string, Store::CategoryState>& states) {
    StoreText::ToTrash toTrash;
    for (const CleanupCategory& category : categories) {
        // Only categories that trash their items and that Clean All Safe would clean are counted.
        if (category.action.kind != CleanAction::Kind::trash ||
            !Store::cleanedByCleanAllSafe(category))
            continue;
        const auto state = states.find(category.id);
        // A category without a state has never been scanned, so it adds nothing.
        if (state == states.end()) continue;
        std::int64_t size = 0;
        bool any = false;
        // Items that carry a command are left out. `any` still names a category whose trashable
        // items total 0 bytes, but drops one that has only command items.
        for (const ScanItem& item : state->second.items)
            if (!item.command) {
                // Both the per-category sum and the running total go through StoreText::add.
                size = StoreText::add(size, item.size);
                any = true;
            }
        if (!any) continue;
        toTrash.names.push_back(category.name);
        toTrash.size = StoreText::add(toTrash.size, size);
    }
    return toTrash;
}

bool confirmationDangerous(const Confirmation& c) {
    // An all-safe confirmation is never dangerous; a single category's is dangerous only at danger
    // risk.
    return c.kind == Confirmation::Kind::category && c.category.risk == Risk::danger;
}

std::optional<Confirmation> stillListed(const Confirmation& c,
                                        const std::vector<ScanItem>& listed) {
    // Items are matched by id. The result keeps the order and current values of `listed`: if {a,
    // b} was asked and {b, c} is listed, only b remains. With none left it returns none.
    std::unordered_set<std::string> asked;
    for (const ScanItem& item : c.items)
        asked.insert(item.id);
    Confirmation now = c;
    now.items.clear();
    for (const ScanItem& item : listed)
        if (asked.contains(item.id)) now.items.push_back(item);
    if (now.items.empty()) return std::nullopt;
    return now;
}

// Access setup comes first unless it was skipped; a first scan follows only if no scan ever ran
// and none is running. No access but setup skipped, never scanned and not scanning gives scan.
StartUp startUp(bool access, bool skippedAccessSetup, bool scannedBefore, bool scanningAll) {
    if (!access && !skippedAccessSetup) return StartUp::showAccessSetup;
    if (!scannedBefore && !scanningAll) return StartUp::scan;
    return StartUp::nothing;
}

// The first category with an applications source, or none if the catalog has none.
std::optional<CleanupCategory> uninstallCategory(const std::vector<CleanupCategory>& categories) {
    for (const CleanupCategory& category : categories)
        if (category.source.kind == Source::Kind::applications) return category;
    return std::nullopt;
}

} // namespace MainActions

} // namespace bramwick
