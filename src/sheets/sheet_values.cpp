// SPDX-License-Identifier: GPL-3.0-or-later
#include "sheets/sheet_values.h"

#include <algorithm>

#include <QLocale>

#include "base/paths.h"
#include "base/text.h"
#include "store/messages.h"
#include "store/to_qstring.h"

namespace bramwick::SheetValues {

// Formatting is left to Text::numericDate.
std::string abbreviatedDate(Date date) {
    return Text::numericDate(date);
}

// True only for a category whose clean deletes or trashes and whose risk is danger; detailsFooter
// then builds its move layout.
bool offersMove(const CleanupCategory& category) {
    const auto kind = category.action.kind;
    return (kind == CleanAction::Kind::delete_ || kind == CleanAction::Kind::trash) &&
           category.risk == Risk::danger;
}

// One title and icon symbol name per level; the empty badge after the switch covers a value
// outside the enumerators.
LevelBadge levelBadge(Level level) {
    switch (level) {
    case Level::protected_:
        return {"Protected", "lock.shield.fill"};
    case Level::safe:
        return {"Safe to Remove", "checkmark.circle.fill"};
    case Level::warning:
        return {"Review", "eye.fill"};
    case Level::redFlag:
        return {"Move to Backup", "externaldrive.fill"};
    }
    return {};
}

// Case-sensitive substring search: "Please check" matches, while "check" written with a capital C
// and "running" in lower case do not.
bool noteNeedsAttention(const std::string& note) {
    return note.find("check") != std::string::npos || note.find("Running") != std::string::npos;
}

bool isApplications(const CleanupCategory& category) {
    return category.id == "applications";
}

std::string dateColumnTitle(const CleanupCategory& category) {
    return isApplications(category) ? "Last Opened" : "Modified";
}

// Applications show last use, or "Never" when there is none; other categories show the modified
// date, or an em dash when it is missing.
std::string dateCell(const CleanupCategory& category, const ScanItem& item) {
    if (isApplications(category)) return item.lastUsed ? abbreviatedDate(*item.lastUsed) : "Never";
    return item.modified ? abbreviatedDate(*item.modified) : "\u2014";
}

// The count is shown as given: 3 with an empty selection gives "3 items · " then the byte count,
// and with a selection "3 selected · ".
std::string detailsSummary(bool selectionEmpty, std::size_t count, std::int64_t bytes) {
    return std::to_string(count) + (selectionEmpty ? " items \u00b7 " : " selected \u00b7 ") +
           Text::byteCount(bytes);
}

// Buttons come in order: Select All, Show in File Manager, Uninstall for an application source,
// then either the move layout or Done with the clean buttons.
std::vector<FooterButton> detailsFooter(const CleanupCategory& category,
                                        const DetailsFooterState& state) {
    using Look = FooterButton::Look;
    const std::string moveTip = "Copy to another drive, then remove from this computer";
    std::vector<FooterButton> out;
    out.push_back({"selectAll", "Select All", Look::standard, false, {}, true, {}});
    out.push_back({"revealSelected",
                   "Show in File Manager",
                   Look::standard,
                   false,
                   {},
                   !state.selectionEmpty,
                   {}});
    // Uninstall needs exactly one selected item and no search for leftovers under way; during that
    // search its title reads "Looking…".
    if (category.source.kind == Source::Kind::applications)
        out.push_back({"uninstall",
                       state.findingLeftovers ? "Looking\u2026" : "Uninstall\u2026",
                       Look::standard,
                       false,
                       {},
                       state.exactlyOne && !state.findingLeftovers,
                       "Remove the app and everything it left behind \u2014 preferences, "
                       "containers, login items"});
    // Something must be selected and no clean may be running before Clean or Move is enabled.
    const bool canAct = !state.selectionEmpty && !state.cleaning;
    const FooterButton done{"done", "Done", Look::standard, false, {}, true, {}};
    // Dangerous delete or trash categories get Done, a bordered Clean Selected and a prominent
    // Move Selected, and return early, so they never also get the plain Move to… button.
    if (offersMove(category)) {
        out.push_back(done);
        out.push_back({"cleanSelected", "Clean Selected", Look::bordered, true, {}, canAct, {}});
        out.push_back({"moveSelected",
                       "Move Selected to\u2026",
                       Look::prominent,
                       false,
                       {},
                       canAct,
                       moveTip});
        return out;
    }
    // A move while the category is being cleaned would take items the clean is removing.
    if (category.action.kind == CleanAction::Kind::trash)
        out.push_back({"moveTo", "Move to\u2026", Look::standard, false, {}, canAct, moveTip});
    out.push_back(done);
    // A review-only category ends with Done and offers no clean.
    if (category.action.kind != CleanAction::Kind::reviewOnly)
        out.push_back({"cleanSelected",
                       "Clean Selected",
                       Look::prominent,
                       true,
                       category.risk == Risk::danger,
                       canAct,
                       {}});
    return out;
}

std::string cleanTitle(std::size_t count) {
    // One gives "Clean 1 item?", and zero or more than one take the plural: "Clean 0 items?".
    return "Clean " + std::to_string(count) + " item" + (count == 1 ? "" : "s") + "?";
}

std::string cleanMessage(const CleanupCategory& category, std::int64_t bytes) {
    // The byte count comes first, then the sentence StoreText gives for the category's action.
    return Text::byteCount(bytes) + ". " + StoreText::actionSentence(category.action);
}

std::vector<MenuEntry> rowMenu(const CleanupCategory& category, std::size_t count,
                               const ScanItem* single) {
    // Show in File Manager is always first; Uninstall is added only for an application source with
    // exactly one row and a non-null item.
    std::vector<MenuEntry> out{{MenuEntry::Kind::reveal, "Show in File Manager"}};
    if (category.source.kind == Source::Kind::applications && count == 1 && single)
        out.push_back({MenuEntry::Kind::uninstall, "Uninstall " + single->name + "\u2026"});
    return out;
}

namespace {

// A drive of the user's: neither one of the system's own mounts nor the one the home is on.
bool usersDrive(const Mounts::Mount& mount, const std::string& home) {
    const std::string& point = mount.point;
    // Holds the home when the mount is root, is the home itself, or is a whole-component prefix of
    // it: mount /home holds /home/user, since the character after the prefix is '/', but mount /ho
    // does not. Equality is tested first, so the index is only read when home is longer than
    // point.
    const bool holdsHome =
        point == "/" || home == point || (home.starts_with(point) && home[point.size()] == '/');
    return !Mounts::isSystemInternal(mount) && !holdsHome;
}

// Mounted where the desktop mounts the drives it finds: under /media, /media/<user> or
// /run/media/<user>.
bool desktopsDrive(const Mounts::Mount& mount, const std::string& user) {
    // The parent is everything before the last slash: /media/user/USB gives /media/user. With an
    // empty user only /media counts.
    const std::string parent = mount.point.substr(0, mount.point.rfind('/'));
    return parent == "/media" ||
           (!user.empty() && (parent == "/media/" + user || parent == "/run/media/" + user));
}

} // namespace

std::string moveDialogStart(const std::vector<Mounts::Mount>& mounts, const std::string& user,
                            const std::string& home,
                            const std::function<bool(const Mounts::Mount&)>& pluggedIn) {
    // The first mount that qualifies is remembered, but one ending in "/Backup Drive" is returned
    // at once wherever it falls in the list; if none qualifies, the dialog starts at home.
    std::optional<std::string> first;
    for (const auto& mount : mounts) {
        // Opening the dialog on a share or a server's folder that stopped answering would hold
        // it for seconds before it says so: the user may still go there. A plugged-in NTFS or
        // exFAT drive is read through FUSE too, but from a device here, which does not go away so.
        const bool served = Mounts::mayNotAnswer(mount) && !mount.source.starts_with("/dev/");
        // System mounts, mounts holding the home, and network or FUSE mounts whose source is not a
        // device under /dev/ are all skipped.
        if (!usersDrive(mount, home) || served) continue;
        // A mount that is not under a desktop's mount folder still counts if the caller reports it
        // as plugged in.
        if (!desktopsDrive(mount, user) && !pluggedIn(mount)) continue;
        if (mount.point.ends_with("/Backup Drive")) return mount.point;
        if (!first) first = mount.point;
    }
    return first.value_or(home);
}

std::vector<Place> folderPlaces(const std::vector<Mounts::Mount>& mounts, const std::string& user,
                                const std::string& home) {
    // Home and Computer are always the first two places; drives follow in the order of mounts,
    // each path at most once, named by the last component of their mount point.
    std::vector<Place> places{{"Home", home}, {"Computer", "/"}};
    for (const auto& mount : mounts) {
        if (!usersDrive(mount, home) || !desktopsDrive(mount, user)) continue;
        Place drive{Paths::lastComponent(mount.point), mount.point};
        // The later of two at one place hides the earlier.
        if (std::none_of(places.begin(), places.end(),
                         [&](const Place& known) { return known.path == drive.path; }))
            places.push_back(std::move(drive));
    }
    return places;
}

std::string chosenFolder(const std::string& typed, const std::string& shown,
                         const std::optional<std::string>& picked, const std::string& home) {
    // Precedence: nothing typed takes the picked folder, or else the shown one; "~" is home; "~/x"
    // is home followed by "/x"; an absolute path stays as typed; anything else is relative to the
    // shown folder, so "Photos" under /media/user/USB becomes /media/user/USB/Photos. An empty
    // text is handled first, so front() is never read on it.
    if (typed.empty()) return Paths::standardised(picked.value_or(shown));
    if (typed == "~") return Paths::standardised(home);
    if (typed.starts_with("~/")) return Paths::standardised(home + typed.substr(1));
    if (typed.front() == '/') return Paths::standardised(typed);
    return Paths::standardised(shown + "/" + typed);
}

std::optional<std::string> moveRefusal(std::string_view category, std::size_t selected,
                                       bool cleaning) {
    // An empty selection is reported before a running clean.
    if (selected == 0)
        return "Nothing was moved: the items you chose are no longer listed in " +
               std::string(category) + ". Cancel, and choose again from what is listed now.";
    if (cleaning)
        return "Nothing was moved yet: a clean of " + std::string(category) +
               " is still under way. Choose Move Here again once it has ended.";
    return std::nullopt;
}

// A folder is no problem; each other kind of path gets its own sentence naming the path.
std::optional<std::string> folderProblem(const std::string& path, PathKind kind) {
    switch (kind) {
    case PathKind::folder:
        return std::nullopt;
    case PathKind::missing:
        return "There is no folder at " + path +
               ". Type the path of a folder that exists, or choose one in the list.";
    case PathKind::other:
        return path + " is not a folder. Type the path of a folder, or choose one in the list.";
    case PathKind::unanswered:
        return "The drive holding " + path +
               " did not answer. Choose a folder on another drive, or try again once it answers.";
    }
    return std::nullopt;
}

std::string daysWord(std::int64_t days) {
    // Only exactly 1 is singular; 0 and negative numbers take "days".
    return days == 1 ? "day" : "days";
}

std::int64_t stepDays(std::int64_t days, int direction) {
    // The field takes any whole number: one far outside the range must not overflow the step.
    const std::int64_t from =
        std::clamp(days, stepperMinimum - stepperStep, stepperMaximum + stepperStep);
    return std::clamp(from + direction * stepperStep, stepperMinimum, stepperMaximum);
}

std::optional<std::int64_t> parseDays(const std::string& text) {
    bool ok = false;
    // Parsed in the default locale after trimming whitespace; any failure gives nullopt, and the
    // value is not range-checked here, since stepDays clamps it.
    const qlonglong value = QLocale().toLongLong(toQString(text).trimmed(), &ok);
    if (!ok) return std::nullopt;
    return value;
}

std::vector<AppLeftover> pickedLeftovers(const UninstallPlan& plan,
                                         const std::set<std::string>& chosen) {
    std::vector<AppLeftover> out;
    // Leftovers keep the plan's order; ids in chosen that the plan lacks are ignored.
    for (const auto& leftover : plan.leftovers)
        if (chosen.contains(leftover.id)) out.push_back(leftover);
    return out;
}

std::int64_t uninstallTotal(const UninstallPlan& plan, const std::vector<AppLeftover>& picked) {
    // The app's own size is always counted, even when nothing is picked.
    std::int64_t total = plan.app.size;
    for (const auto& leftover : picked)
        total += leftover.size;
    return total;
}

std::string uninstallSummary(const UninstallPlan& plan) {
    const std::string app = Text::byteCount(plan.app.size);
    // For example, two leftovers give "…, and left 2 items behind (" with their summed size.
    if (plan.leftovers.empty()) return "The app is " + app + ". Nothing else was found outside it.";
    const std::size_t n = plan.leftovers.size();
    std::int64_t left = 0;
    for (const auto& leftover : plan.leftovers)
        left += leftover.size;
    return "The app is " + app + ", and left " + std::to_string(n) + " item" + (n == 1 ? "" : "s") +
           " behind (" + Text::byteCount(left) + ").";
}

std::string uninstallSubtitle(const UninstallPlan& plan, const std::string& home) {
    // The bundle ID is preferred; otherwise the app's location, shortened against home.
    if (plan.bundleID) return *plan.bundleID;
    return Text::homeShortened(plan.app.url, home);
}

std::string uninstallFooter(std::size_t picked, std::int64_t total) {
    // The +1 counts the app itself: 0 picked gives "1 item", and 2 picked gives "3 items".
    return std::to_string(picked + 1) + " item" + (picked == 0 ? "" : "s") + " \u00b7 " +
           Text::byteCount(total);
}

std::string uninstallConfirmMessage(std::int64_t total, const std::vector<AppLeftover>& picked,
                                    bool appByCommand) {
    // The files go only once the app has: an app that could not be removed keeps them.
    const bool files = std::any_of(picked.begin(), picked.end(), [](const AppLeftover& leftover) {
        return leftover.ownership == AppLeftover::Ownership::user;
    });
    std::string message = Text::byteCount(total) + ". ";
    if (appByCommand)
        message += files ? "The app is uninstalled for good; the files you chose in your home "
                           "folder go to the Trash once it is gone, so you can put them back "
                           "until you empty it."
                         : "The app is uninstalled for good.";
    else
        message += files ? "The app and the files you chose in your home folder go to the Trash, "
                           "so you can put them back until you empty it."
                         : "The app goes to the Trash, so you can put it back until you empty it.";
    // System-owned leftovers are counted separately; with none, the message ends after the first
    // paragraph, and otherwise a paragraph on the password and permanent deletion follows.
    const auto k = std::count_if(picked.begin(), picked.end(), [](const AppLeftover& leftover) {
        return leftover.ownership == AppLeftover::Ownership::system;
    });
    if (k == 0) return message;
    message += "\n\n" + std::to_string(k) + " item" + (k == 1 ? " is" : "s are") +
               " owned by the system \u2014 you will be asked for your password, and " +
               (k == 1 ? "it" : "they") + " will be deleted permanently.";
    return message;
}

std::string maintenanceConfirmMessage(const MaintenanceTask& task) {
    std::string message = task.cost;
    // The task's cost text, followed, when a password is needed, by a blank line and a sentence
    // about the password.
    if (task.needsPassword) message += "\n\nThe system will ask for your administrator password.";
    return message;
}

RunButton runButton(bool hasCommands, const std::string& taskId,
                    const std::optional<std::string>& runningTask) {
    // Without commands the button takes its default value. Otherwise only the running task reads
    // "Working…", and the button is enabled only while no task runs at all.
    if (!hasCommands) return {};
    return {true, runningTask == taskId ? "Working\u2026" : "Run", !runningTask.has_value()};
}

std::string pressureSentence(Vitals::Pressure pressure) {
    // One sentence for each pressure level; the empty string after the switch covers a value
    // outside them.
    switch (pressure) {
    case Vitals::Pressure::normal:
        return "Memory is under no pressure. The system fills spare memory with cache on purpose "
               "\u2014 "
               "a computer with little free RAM is a computer using its RAM.";
    case Vitals::Pressure::warning:
        return "Memory is under pressure. Quitting one of the applications below is the only "
               "thing that returns memory; a purge would not.";
    case Vitals::Pressure::critical:
        return "The system is out of memory and is paging to disk. Quitting the largest "
               "application "
               "below will help most.";
    }
    return {};
}

std::optional<std::string> memoryCaption(const MemoryUsers::Entry& entry) {
    const std::string n = std::to_string(entry.pids.size());
    // A browser always gets the tabs sentence, whatever its process count; otherwise two or more
    // processes give "n processes" and a single one gives no caption.
    if (entry.isBrowser())
        return n +
               " processes \u2014 mostly tabs. Closing a few returns more than you would think.";
    if (entry.pids.size() >= 2) return n + " processes";
    return std::nullopt;
}

MemoryTrailing memoryTrailing(const MemoryUsers::Entry& entry, const std::string& ownId) {
    // This program's own entry is recognised by its bundle ID before canQuit is asked, so it never
    // gets the Show and Quit buttons.
    if (entry.bundleID && *entry.bundleID == ownId) return MemoryTrailing::thisApp;
    if (entry.canQuit()) return MemoryTrailing::buttons;
    return MemoryTrailing::notAnApp;
}

std::string showNote(const std::string& name, bool broughtForward) {
    // The note depends only on whether bringing the application forward succeeded.
    if (broughtForward)
        return name + " is at the front. Close what you do not need and come back \u2014 this "
                      "list refreshes when you do.";
    return "Could not bring " + name + " forward.";
}

std::string quitNote(const std::string& name, const MemoryUsers::QuitResult& result) {
    // A refusal passes the result's own reason through unchanged; the empty string after the
    // switch covers a kind outside the three.
    switch (result.kind) {
    case MemoryUsers::QuitResult::Kind::asked:
        return "Asked " + name + " to quit. If it has unsaved work it will ask you first.";
    case MemoryUsers::QuitResult::Kind::notRunning:
        return name + " had already quit.";
    case MemoryUsers::QuitResult::Kind::refused:
        return result.reason;
    }
    return {};
}

} // namespace bramwick::SheetValues
