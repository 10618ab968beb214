// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/list_values.h"

#include <algorithm>

#include "base/text.h"
#include "engine/custom_folders.h"
#include "engine/settings_keys.h"
#include "platform/settings.h"
#include "sheets/sheet_values.h"
#include "store/messages.h"
#include "store/store.h"

namespace bramwick::ListValues {

// These strings are what readSettings stores and reads back for the arrangement;
// arrangementFromRaw maps them back.
std::string_view rawValue(Arrangement arrangement) {
    switch (arrangement) {
    case Arrangement::level:
        return "level";
    case Arrangement::group:
        return "group";
    case Arrangement::size:
        return "size";
    }
    // Reached only for a value outside the three cases; it falls back to the level arrangement.
    return "level";
}

std::optional<Arrangement> arrangementFromRaw(std::string_view raw) {
    // A linear look over the three arrangements; any other string gives nullopt.
    for (Arrangement a : {Arrangement::level, Arrangement::group, Arrangement::size})
        if (rawValue(a) == raw) return a;
    return std::nullopt;
}

ListSettings readSettings(const Settings& settings) {
    ListSettings read;
    // With no stored key the default of ListSettings stays; a stored but unknown string becomes
    // the level arrangement.
    if (auto stored = settings.string(SettingsKeys::arrangement))
        read.arrangement = arrangementFromRaw(*stored).value_or(Arrangement::level);
    // An empty filter means All, the same value the All chip carries.
    read.levelFilter = settings.string(SettingsKeys::levelFilter).value_or("");
    read.hideEmpty = settings.boolean(SettingsKeys::hideEmpty).value_or(false);
    return read;
}

std::string_view caption(Level level) {
    switch (level) {
    case Level::safe:
        return "Regenerates on its own. Nothing of value is lost.";
    case Level::warning:
        return "Costs a rebuild, a re-download or an app restart \u2014 check before cleaning.";
    case Level::redFlag:
        return "Your data. Move it to another drive, or pick items one at a time.";
    case Level::protected_:
        return "Can't be deleted here. Take the action shown to free space instead.";
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string_view symbol(Level level) {
    switch (level) {
    case Level::safe:
        return "checkmark.circle.fill";
    case Level::warning:
        return "eye.fill";
    case Level::redFlag:
        return "externaldrive.fill";
    case Level::protected_:
        return "lock.shield.fill";
    }
    return {};
}

// These keys name sections and chips (for example chip-redFlag); filtering compares
// Levels::rawValue instead.
std::string_view levelKey(Level level) {
    switch (level) {
    case Level::safe:
        return "safe";
    case Level::warning:
        return "warning";
    case Level::redFlag:
        return "redFlag";
    case Level::protected_:
        return "protected";
    }
    return {};
}

std::string_view groupKey(CategoryGroup group) {
    switch (group) {
    case CategoryGroup::caches:
        return "caches";
    case CategoryGroup::logs:
        return "logs";
    case CategoryGroup::developer:
        return "developer";
    case CategoryGroup::xcode:
        return "xcode";
    case CategoryGroup::android:
        return "android";
    case CategoryGroup::ai:
        return "ai";
    case CategoryGroup::apps:
        return "apps";
    case CategoryGroup::personal:
        return "personal";
    case CategoryGroup::system:
        return "system";
    }
    return {};
}

std::string levelHelp(Level level) {
    return std::string(Levels::title(level)) + ": " + std::string(caption(level));
}

// An id with no state counts as zero, so unknown categories add nothing to sums or sorting.
std::int64_t total(const States& states, std::string_view id) {
    auto found = states.find(std::string(id));
    if (found == states.end()) return 0;
    return found->second.total;
}

// The level filter compares the raw value. Hide-empty never hides the applications category, nor a
// category not yet scanned, whose size is unknown; only a scanned one with a total of zero is
// hidden.
bool passes(const CleanupCategory& category, const States& states, const ListSettings& settings) {
    if (!settings.levelFilter.empty() && Levels::rawValue(category.level()) != settings.levelFilter)
        return false;
    if (!settings.hideEmpty || category.id == Store::applicationsId) return true;
    auto found = states.find(category.id);
    if (found == states.end() || !found->second.scanned) return true;
    return found->second.total > 0;
}

std::vector<std::string> visible(const std::vector<CleanupCategory>& categories,
                                 const States& states, const ListSettings& settings) {
    std::vector<std::string> ids;
    for (const auto& category : categories)
        if (passes(category, states, settings)) ids.push_back(category.id);
    return ids;
}

// Largest first; the stable sort keeps the given order among equal totals, so a, b, c with 5, 9, 5
// come out b, a, c. Ids are moved out of the by-value copy.
std::vector<std::string> sizeOrder(std::vector<std::string> ids, const States& states) {
    std::vector<std::pair<std::int64_t, std::string>> sized;
    sized.reserve(ids.size());
    for (auto& id : ids)
        sized.emplace_back(total(states, id), std::move(id));
    std::stable_sort(sized.begin(), sized.end(),
                     [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::string> ordered;
    ordered.reserve(sized.size());
    for (auto& entry : sized)
        ordered.push_back(std::move(entry.second));
    return ordered;
}

namespace {

// Adds up with StoreText::add rather than a plain plus.
std::int64_t sectionTotal(const std::vector<std::string>& ids, const States& states) {
    std::int64_t sum = 0;
    for (const auto& id : ids)
        sum = StoreText::add(sum, total(states, id));
    return sum;
}

} // namespace

Layout layout(const std::vector<CleanupCategory>& categories, const States& states,
              const ListSettings& settings) {
    Layout made;
    // Set only when no level filter is chosen.
    made.runningNow = settings.levelFilter.empty();
    const auto shown = visible(categories, states, settings);
    // The empty state comes from all visible ids, the same whatever the arrangement.
    made.emptyState = shown.empty();

    switch (settings.arrangement) {
    case Arrangement::level:
        // One section per level, in the order of Levels::allCases, keeping the categories' own
        // order inside it.
        for (Level level : Levels::allCases) {
            Section section;
            for (const auto& category : categories)
                if (category.level() == level && passes(category, states, settings))
                    section.ids.push_back(category.id);
            // An empty movable section stays while no filter is set, so rows can be dropped on
            // its header.
            if (section.ids.empty() &&
                (level == Level::protected_ || !settings.levelFilter.empty()))
                continue;
            // Reached by every non-empty section, and by an empty movable one while no filter is
            // set.
            section.key = std::string(levelKey(level));
            section.level = level;
            // Only the levels that accept drops, so protected sections take no dragged rows.
            if (acceptsDrop(level)) section.dropLevel = level;
            section.title = std::string(Levels::title(level));
            section.caption = std::string(caption(level));
            section.total = sectionTotal(section.ids, states);
            made.sections.push_back(std::move(section));
        }
        break;
    case Arrangement::group:
        for (CategoryGroup group : CategoryGroups::allCases) {
            Section section;
            for (const auto& category : categories)
                if (category.group == group && passes(category, states, settings))
                    section.ids.push_back(category.id);
            // Unlike levels, an empty group is always left out.
            if (section.ids.empty()) continue;
            section.key = std::string(groupKey(group));
            section.title = std::string(CategoryGroups::rawValue(group));
            section.total = sectionTotal(section.ids, states);
            made.sections.push_back(std::move(section));
        }
        break;
    case Arrangement::size: {
        Section section;
        section.key = "all";
        // The size arrangement is one section with no header, keyed "all", holding every visible
        // id largest first.
        section.header = false;
        section.ids = sizeOrder(shown, states);
        section.total = sectionTotal(section.ids, states);
        made.sections.push_back(std::move(section));
        break;
    }
    }
    return made;
}

std::string addFolderHelp(Level level) {
    return "Add a folder of your own to " + std::string(Levels::title(level));
}

// A null state is read as a category never scanned, neither busy nor cleaning.
Row row(const CleanupCategory& category, const StoreValues::CategoryState* state, bool classic,
        std::int64_t unusedAppDays, const std::string& opens) {
    Row made;
    const bool scanning = state && state->scanning;
    const bool cleaning = state && state->cleaning;
    const bool scanned = state && state->scanned;
    const bool busy = scanning || cleaning;
    // Empty means scanned with no items; the total is not consulted here.
    const bool empty = scanned && state->items.empty();

    made.level = category.level();
    made.levelHelp = levelHelp(made.level);
    if (category.movedFrom) {
        made.badge = "Moved by you";
        made.badgeHelp = "Normally in " + std::string(Levels::title(*category.movedFrom)) +
                         ". Right-click to move it back.";
    } else if (category.customFolder) {
        made.badge = "Your folder";
        made.badgeHelp = "A folder you added. Its contents go to the Trash when cleaned. "
                         "Right-click to remove it from the list.";
    }
    // The applications row shows how long unused instead of its summary: 30 days gives "Not used
    // for 30 " and SheetValues::daysWord(30).
    made.summary = category.id == Store::applicationsId
                       ? "Not used for " + std::to_string(unusedAppDays) + " " +
                             SheetValues::daysWord(unusedAppDays)
                       : category.summary;

    // Busy wins over everything; then never scanned shows a dash, a scan with no items shows
    // Empty, and otherwise the byte count.
    if (busy) {
        made.size = Row::Size::progress;
    } else if (!scanned) {
        made.size = Row::Size::never;
        made.sizeText = "\u2014";
    } else if (empty) {
        made.size = Row::Size::empty;
        made.sizeText = "Empty";
    } else {
        made.size = Row::Size::total;
        made.sizeText = Text::byteCount(state->total);
    }

    made.rescanEnabled = !busy;
    // Details open after a scan with items, or for an applications source even when it found
    // nothing.
    made.detailsEnabled = scanned && (!empty || category.source.kind == Source::Kind::applications);

    // A managed category's slot opens the managing app and is enabled whether or not it was
    // scanned.
    if (category.managedBy) {
        made.slot = Row::Slot::open;
        constexpr std::size_t longestName = 20;
        // The given name is used when non-empty and at most 20 characters; a 25-character one
        // falls back to the manager's own name.
        const bool fits = !opens.empty() && Text::characterCount(opens) <= longestName;
        made.slotLabel = "Open " + (fits ? opens : category.managedBy->name);
        made.slotEnabled = true;
    } else {
        if (category.action.kind == CleanAction::Kind::reviewOnly) {
            made.slot = Row::Slot::howToFree;
            made.slotLabel = "How to Free";
        } else if (offersMove(category)) {
            made.slot = Row::Slot::move;
            made.slotLabel = "Move\u2026";
            made.slotHelp =
                "Choose items to copy to another drive, and then remove from this computer";
        } else {
            made.slot = Row::Slot::clean;
            made.slotLabel = "Clean";
            made.slotProminent = true;
        }
        // The other slots need a finished scan with items and no clean in progress.
        made.slotEnabled = scanned && !empty && !cleaning;
    }
    // The classic skin shows neither the cleaning bar nor the scan sweep.
    made.cleaningBar = cleaning && !classic;
    made.sweep = scanning && !classic;
    return made;
}

InfoText info(const CleanupCategory& category) {
    InfoText made{category.name, category.info, std::nullopt,
                  StoreText::actionSentence(category.action)};
    // Advice is carried only for review-only categories; the others keep nullopt.
    if (category.action.kind == CleanAction::Kind::reviewOnly) made.advice = category.action.advice;
    return made;
}

std::string DetailsRequest::id() const {
    // The every-app request gets its own id, so a category x asks for x-all.
    return everyApp ? category.id + "-all" : category.id;
}

CleanRequest cleanRequest(const CleanupCategory& category,
                          const StoreValues::CategoryState* state) {
    // Dangerous and review-only categories go to details; any other asks for confirmation, with
    // the state's items or none when there is no state.
    if (category.risk == Risk::danger || category.action.kind == CleanAction::Kind::reviewOnly)
        return DetailsRequest{category, false};
    Confirmation confirmation;
    confirmation.category = category;
    if (state) confirmation.items = state->items;
    return confirmation;
}

std::vector<MenuEntry> moveMenu(const CleanupCategory& category) {
    std::vector<MenuEntry> entries;
    // Review-only categories get no move entries, though a custom folder still gets its own
    // entries below.
    if (category.action.kind != CleanAction::Kind::reviewOnly) {
        const Level current = category.level();
        // The three movable levels, with the last field false for the level the category is in
        // now.
        for (Level level : {Level::safe, Level::warning, Level::redFlag})
            entries.push_back({MenuEntry::Kind::moveTo, "move-to-" + std::string(levelKey(level)),
                               std::string(Levels::title(level)), level, level != current});
        if (category.movedFrom)
            entries.push_back({MenuEntry::Kind::moveBack, "move-back",
                               "Move Back to " + std::string(Levels::title(*category.movedFrom)),
                               category.movedFrom, true});
    }
    if (category.customFolder) {
        entries.push_back({MenuEntry::Kind::separator, "", "", std::nullopt, true});
        entries.push_back({MenuEntry::Kind::showFolder, "show-folder", "Show in the file manager",
                           std::nullopt, true});
        entries.push_back({MenuEntry::Kind::removeFolder, "remove-folder",
                           "Remove Folder from List", std::nullopt, true});
    }
    return entries;
}

std::vector<Chip> chips(const std::vector<CleanupCategory>& categories, const States& states,
                        const std::string& selection, bool withTotals) {
    std::vector<Chip> made;
    // The All chip has no level and an empty value, so an empty selection selects it.
    Chip all;
    all.objectName = "chip-all";
    all.title = "All";
    all.symbol = "square.grid.2x2";
    all.help = "Show every category";
    made.push_back(std::move(all));
    for (Level level : Levels::allCases) {
        Chip chip;
        chip.objectName = "chip-" + std::string(levelKey(level));
        chip.title = std::string(Levels::title(level));
        chip.symbol = std::string(symbol(level));
        chip.level = level;
        chip.value = std::string(Levels::rawValue(level));
        chip.showsTotal = withTotals;
        chip.help = std::string(caption(level));
        if (acceptsDrop(level)) {
            chip.dropLevel = level;
            chip.help += " Drag a row here to move it.";
        }
        made.push_back(std::move(chip));
    }
    // Only categories holding at least one byte are counted; each adds to All and to the chip of
    // its own level.
    for (const auto& category : categories) {
        const std::int64_t sum = total(states, category.id);
        if (sum < 1) continue;
        for (auto& chip : made)
            if (!chip.level || *chip.level == category.level()) {
                chip.counted.push_back(category.id);
                chip.total = StoreText::add(chip.total, sum);
            }
    }
    for (auto& chip : made)
        chip.selected = chip.value == selection;
    return made;
}

std::string chipCount(const Chip& chip) {
    std::string text = std::to_string(chip.counted.size());
    // With three counted and totals shown this reads "3 · " then the byte count; without totals
    // just "3".
    if (chip.showsTotal) text += " \u00b7 " + Text::byteCount(chip.total);
    return text;
}

int chipRowWidth(const std::vector<int>& chipWidths) {
    // Padding on both sides, the widths, and spacing only between chips: widths 50, 60, 70 give 2
    // × padding + 180 + 2 × spacing.
    int width = 2 * chipBarPadding;
    for (std::size_t i = 0; i < chipWidths.size(); ++i)
        width += chipWidths[i] + (i == 0 ? 0 : chipSpacing);
    return width;
}

bool chipTotalsFit(const std::vector<int>& widthsWithTotals, int barWidth) {
    // An exact fit counts as fitting.
    return chipRowWidth(widthsWithTotals) <= barWidth;
}

std::optional<std::string> dragPayload(const CleanupCategory& category) {
    // Review-only categories cannot be dragged; the others carry only their id.
    if (category.action.kind == CleanAction::Kind::reviewOnly) return std::nullopt;
    return category.id;
}

std::vector<std::string> droppedIds(std::string_view text) {
    // Splits on newlines, trims every line and skips blank ones: " a\n\nb\n" gives a and b.
    std::vector<std::string> ids;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = Text::trimmed(text.substr(0, end));
        if (!line.empty()) ids.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return ids;
}

bool acceptsDrop(std::optional<Level> level) {
    // Nothing and the protected level refuse drops; the other levels take them.
    return level && *level != Level::protected_;
}

std::optional<Level> afterLeave(std::optional<Level> hover, Level level) {
    // Leaving the level that is hovered clears the hover; leaving any other keeps it.
    if (hover == level) return std::nullopt;
    return hover;
}

} // namespace bramwick::ListValues
