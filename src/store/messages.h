// SPDX-License-Identifier: GPL-3.0-or-later
// Every sentence the store leaves for the user: the banner reports of cleans, moves, stops,
// Clean All Safe, uninstalls and maintenance tasks, and the history records they add. Plain
// functions of their figures, so each text can be checked on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure_reason.h"
#include "base/shell.h"
#include "engine/auto_clean.h"
#include "engine/cleaner.h"
#include "engine/models.h"
#include "finders/uninstaller.h"
#include "system/running.h"

namespace bramwick::StoreText {

// A report's words (the store gives each its own id).
struct ReportText {
    std::string title;
    std::string message;
    bool hasFailures = false;
    bool operator==(const ReportText&) const = default;
};

// A record's words.
struct RecordText {
    std::string title;
    std::string detail;
    bool operator==(const RecordText&) const = default;
};

// Sums that stay at the largest (or smallest) count instead of wrapping around.
std::int64_t add(std::int64_t a, std::int64_t b);
std::int64_t subtract(std::int64_t a, std::int64_t b);
std::int64_t totalSize(const std::vector<ScanItem>& items);

// "\n\n7 could not be removed:\n• name: reason…" naming at most five; "" without failures.
std::string failureBlock(const std::vector<Cleaner::Failure>& failures);

// The one sentence saying what a clean of a category does, or its advice when it cannot be
// cleaned here; every card that confirms a clean says it.
std::string actionSentence(const CleanAction& action);

// The verb of a clean: "Moved to Trash" for a category that moves to the Trash, else "Removed".
// `byCommand`: some item went by its own command (a Flatpak uninstalled), so not to the Trash.
std::string cleanVerb(const CleanupCategory& category, bool byCommand = false);
// The verb of a move: "Moved to " and the destination folder's name.
std::string moveVerb(std::string_view destination);

// The drive's gain in free space as a clean's message may state it: only when it agrees with
// what was removed (other programs write and free space meanwhile), and never more than that.
std::optional<std::int64_t> shownGain(std::int64_t freed, std::int64_t gain);

// The message of a clean or move: the verb, the count and size of what it removed, the items
// that were already gone (counted in `cleaned`, nothing freed by them), then the sentence about
// free space (the Trash one only when items went to the Trash; none when the drive's change
// disagrees with what was removed), then why the category's extra command could not run (when
// it could not), then what a move could not keep, then the failures. One that removed nothing
// says only why.
std::string cleanMessage(std::string_view verb, std::size_t cleaned, std::int64_t freed,
                         bool wentToTrash, std::int64_t gain,
                         const std::vector<Cleaner::Failure>& failures,
                         std::string_view extraCommandProblem,
                         const std::vector<std::string>& notKept = {}, std::size_t alreadyGone = 0);
// The record of a clean or move: the category and the size, and the first six names.
RecordText cleanRecord(const CleanupCategory& category, const std::vector<ScanItem>& cleaned);
// The same for a whole outcome: what a quit stopped halfway counts with what it removed of it,
// and is named after the cleaned items, "(in part)"; an item that was already gone is named
// "(already gone)".
RecordText cleanRecord(const CleanupCategory& category, const Cleaner::Outcome& outcome);
// The bytes an outcome freed: its cleaned items, and what went of the items a quit stopped.
std::int64_t freedBy(const Cleaner::Outcome& outcome);

// The report after stopping a running item; `result` is none when the command did not start.
ReportText stopReport(const RunningItem& item, const std::optional<Shell::Result>& result);

// The report when a clean or move was asked of a category another clean is still finishing.
ReportText busyReport(std::string_view category);

// The report at start when the settings file could not be read (`problem` says why).
ReportText unreadableSettingsReport(std::string_view problem);
// What the history sheet says when the settings file or the history in it could not be read
// whole: the file's problem and the history's, as sentences; none when both were read.
[[nodiscard]] FailureReason historyProblem(const std::optional<std::string>& settingsProblem,
                                           const std::optional<std::string>& historyProblem);

// A report that also says the history could not be saved (`problem` says why): what it holds
// only in memory is lost if the program quits before a save succeeds. Every report says so
// while that holds, so no later one hides it; a report with no message says only that.
ReportText withUnsavedHistory(const ReportText& report, std::string_view problem);

// The report when no application that opens what `app` manages is installed, and when the one
// installed could not be started.
ReportText notInstalledReport(const ManagedBy& app);
ReportText notStartedReport(std::string_view name);

// The report when an operation stopped on an unexpected error (`what` says which).
ReportText failedReport(std::string_view title, std::string_view what);

// What a clean would take out of the Trash: its entries and their size.
struct TrashContents {
    std::size_t items = 0;
    std::int64_t size = 0;
    bool operator==(const TrashContents&) const = default;
};

// What Clean All Safe moves to the Trash rather than deleting (the folders the user added, the
// categories moved into Safe to Remove whose items go to the Trash): their names and size. It
// frees nothing until the Trash is emptied.
struct ToTrash {
    std::vector<std::string> names;
    std::int64_t size = 0;
    bool operator==(const ToTrash&) const = default;
};

// The confirmation before Clean All Safe; `total` counts the Trash's part too, and a Trash with
// entries is said apart: those are the user's own files, gone for good, not data that comes back.
// What goes to the Trash instead (`toTrash`, part of `total`) is not said to be deleted: the
// card names it and its size.
std::string allSafeWarning(std::int64_t total, const std::vector<std::string>& yours,
                           const TrashContents& trash = {}, const ToTrash& toTrash = {});
// The detail of a run's record kept while it runs: what it says so far, and that the run did not
// reach its end when that is how it is found; `partway` names the category it was cleaning then,
// of which something went.
std::string unfinishedDetail(const std::string& detail, std::string_view partway = {});
// The record and the report after Clean All Safe. `freed` counts what was deleted; `trashed`,
// what went to the Trash, is counted apart ("Moved to Trash 2 items (223 MB). Empty the Trash to
// free the space."). The drive's gain is said only where it agrees with `freed` (shownGain);
// none when it is not known.
RecordText allSafeRecord(std::int64_t freed, std::optional<std::int64_t> gain,
                         const TrashContents& trashed = {});
// Why any extra command could not be run follows the message, each as a sentence; those are no
// failures, as the items were cleaned all the same. The failures are listed with their reasons
// (at most five), or, when they came from the limit of open files, the message says so.
// `failures` leaves out what was left because the program is ending; `stopped` says something
// was.
ReportText allSafeReport(std::int64_t freed, const std::vector<Cleaner::Failure>& failures,
                         const std::vector<std::string>& extraCommandProblems = {},
                         bool stopped = false, const TrashContents& trashed = {});
// What a run of cleans (Clean All Safe, the automatic clean) has done so far: everything its
// record is made of, kept with the record while it runs, so that the record of a run killed in the
// middle of a category can still count what that category lost.
struct RunSoFar {
    enum class Kind { allSafe, automatic };
    Kind kind = Kind::allSafe;
    std::int64_t freed = 0;
    TrashContents trashed;                // Clean All Safe: what went to the Trash
    std::string reason;                   // the automatic clean: why it ran
    std::vector<std::string> taken;       // the automatic clean: its plan's categories
    std::vector<AutoClean::Skip> skipped; // the automatic clean: what its plan left out
    std::int64_t inUse = 0;               // the automatic clean: items left as in use
    bool operator==(const RunSoFar&) const = default;
};
// The run's record as it stands; `gain` is the drive's change since it began, when known.
RecordText runRecord(const RunSoFar& soFar, std::optional<std::int64_t> gain);

// Whether any of the failures is the system's limit of open files being reached.
bool reachedOpenFileLimit(const std::vector<Cleaner::Failure>& failures);

// The report and record after an uninstall, counting only what was really removed: the
// application when its own move succeeded, and the leftovers among `cleaned`; `systemRemoved`
// is how many of those were system leftovers, deleted permanently.
struct UninstallCount {
    bool appMoved = false;
    bool appByCommand = false;       // uninstalled by its own command (a Flatpak), not trashed
    std::vector<ScanItem> leftovers; // the removed leftovers, in order
    // Chosen leftovers that were neither removed nor failed: kept with an application that
    // could not be removed.
    std::size_t leftoversKept = 0;
    std::size_t systemRemoved = 0;
    std::int64_t size = 0; // of everything removed
};
UninstallCount uninstallCount(const UninstallPlan& plan, const std::vector<AppLeftover>& chosen,
                              const Cleaner::Outcome& outcome);
ReportText uninstallReport(std::string_view appName, const UninstallCount& count,
                           const std::vector<Cleaner::Failure>& failures);
std::optional<RecordText> uninstallRecord(std::string_view appName, const UninstallCount& count);

// The report after a maintenance task, and its record when it freed space.
ReportText maintenanceReport(std::string_view name, bool succeeded, std::string_view output,
                             std::int64_t gain);
std::optional<RecordText> maintenanceRecord(std::string_view name, std::string_view detail,
                                            bool succeeded, std::int64_t gain);

} // namespace bramwick::StoreText
