// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_values.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "base/edition.h"
#include "base/text.h"
#include "engine/auto_clean.h"

namespace bramwick::SettingsValues {

// A missing value is treated as "cleaning". A value that matches no tag returns 1, which is
// Cleaning's index in `tabs`.
std::size_t tabIndex(const std::optional<std::string>& stored) {
    std::string_view wanted = stored ? std::string_view(*stored) : std::string_view("cleaning");
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i].tag == wanted) return i;
    return 1;
}

bool skinSelected(const std::optional<std::string>& stored, Skin skin) {
    // With nothing stored, only the nightfall card is selected. A stored string matching no raw
    // value selects no card.
    return Skins::rawValue(skin).toStdString() == stored.value_or("nightfall");
}

bool animationSwitchEnabled(const std::optional<std::string>& stored) {
    // A missing value counts as nightfall, so the switch is enabled.
    return stored.value_or("nightfall") != "classic";
}

std::string_view skinName(Skin skin) {
    switch (skin) {
    case Skin::classic:
        return "Classic";
    case Skin::nightfall:
        return "Nightfall";
    case Skin::hibernia:
        return "Hibernia Glass";
    }
    // This is reached only for a value outside the three enumerators, which gets an empty name.
    return "";
}

std::string_view skinDescription(Skin skin) {
    switch (skin) {
    case Skin::classic:
        return "The standard desktop window. Follows the system light or dark setting.";
    case Skin::nightfall:
        return "The Lunmere look: deep navy, neon glows, frosted tiles. Always dark.";
    case Skin::hibernia:
        return "Light and green, with frosted glass tiles.";
    }
    return "";
}

std::optional<std::size_t> scheduleIndex(const std::string& raw) {
    auto schedule = AutoClean::scheduleFromRaw(raw);
    // A string that `scheduleFromRaw` does not parse gives no index, as does a parsed schedule
    // missing from `allSchedules`.
    if (!schedule) return std::nullopt;
    for (std::size_t i = 0; i < AutoClean::allSchedules.size(); ++i)
        if (AutoClean::allSchedules[i] == *schedule) return i;
    return std::nullopt;
}

bool showsTime(const std::string& raw) {
    // Any string other than exactly "off" shows the time, including one that names no schedule.
    return raw != "off";
}

std::string nextCleanText(Date due) {
    return Text::dateShortTime(due);
}

std::string lastAutoCleanText(std::int64_t freed, Date date, Date now) {
    // Zero and negative counts both read "nothing to clean".
    std::string amount = freed < 1 ? "nothing to clean" : Text::byteCount(freed);
    return amount + " \u00b7 " + Text::relativeDate(date, now);
}

std::chrono::milliseconds lastAutoCleanAgesIn(Date date, Date now) {
    using namespace std::chrono;
    // A date after `now` gives a negative difference, which is clamped to zero, so the next tick
    // is one second away.
    const milliseconds age = std::max(milliseconds(0), duration_cast<milliseconds>(now - date));
    const milliseconds unit = age < minutes(1) ? milliseconds(seconds(1))
                              : age < hours(1) ? milliseconds(minutes(1))
                                               : milliseconds(hours(1));
    // For example, an age of 3 min 20 s uses the minute unit, giving 60000 − 20000 = 40000 ms. An
    // age of exactly 2 min gives a full 60000, never zero, so the timer never fires at once.
    return unit - age % unit;
}

std::string gigabytes(std::int64_t gb) {
    return std::to_string(gb) + " GB";
}

std::vector<CleanupCategory> scheduleCandidates(const std::vector<CleanupCategory>& categories) {
    std::vector<CleanupCategory> candidates;
    for (const auto& category : categories)
        if (category.risk == Risk::safe && category.action.kind == CleanAction::Kind::delete_ &&
            !category.neverAutomatic && !category.movedFrom && !category.customFolder)
            candidates.push_back(category);
    return candidates;
}

std::string unsavedChangeText(std::string_view reason) {
    std::string said = Text::sentence(reason);
    // An empty reason after `Text::sentence` gives the wording without a colon.
    return (said.empty() ? std::string("Couldn't save this change.")
                         : "Couldn't save this change: " + said) +
           " It applies until " + Edition::displayName + " quits.";
}

} // namespace bramwick::SettingsValues
