// SPDX-License-Identifier: GPL-3.0-or-later
#include <limits>

#include <gtest/gtest.h>

#include "store/messages.h"
#include "store_harness.h"

using namespace bramwick;
using test::item;

namespace {

// Makes count failures named f1, f2, … each with size 1 and the reason "busy"; zero gives an empty
// list.
std::vector<Cleaner::Failure> failures(int count) {
    std::vector<Cleaner::Failure> list;
    for (int i = 1; i <= count; ++i)
        list.push_back({item(std::string("f").append(std::to_string(i)), 1), "busy"});
    return list;
}

} // namespace

// Each row feeds cleanMessage and gives the exact text. A gain a little below freed is stated
// (614.1 for 614.7), and one a little above is capped at freed (615.2 is said as 614.7). A much
// larger gain is left out. A gain well below freed, or zero or negative, adds the one-minute
// sentence instead. A move to the Trash says to empty it, whatever the gain.
TEST(StoreText, CleanMessages) {
    struct Case {
        std::string verb;
        std::size_t cleaned;
        std::int64_t freed;
        bool toTrash;
        std::int64_t gain;
        int failed;
        std::string expected;
        // These defaulted fields let most rows leave out the extra-command text, the not-kept
        // lines and the already-gone count.
        std::string extraCommandProblem = {};
        std::vector<std::string> notKept = {};
        std::size_t alreadyGone = 0;
    };
    // Used by the rows whose gain is left out as too small or not positive; it begins with a space
    // so it can be appended after a sentence.
    const std::string aMinute =
        " The system can take a minute to show the freed space in its total.";
    const std::vector<Case> cases = {
        // The drive's change is said only where it agrees with what was removed, and never
        // as more than that: other programs write and free space meanwhile.
        {"Removed", 3, 614'700'000, false, 614'100'000, 0,
         "Removed 3 items (614.7 MB). Free space went up by 614.1 MB."},
        {"Removed", 3, 614'700'000, false, 615'200'000, 0,
         "Removed 3 items (614.7 MB). Free space went up by 614.7 MB."},
        {"Removed", 3, 614'700'000, false, 784'600'000, 0, "Removed 3 items (614.7 MB)."},
        {"Removed", 3, 8'000'000, false, 30'100'000, 0, "Removed 3 items (8 MB)."},
        {"Removed", 3, 614'700'000, false, 579'400'000, 0, "Removed 3 items (614.7 MB)." + aMinute},
        {"Removed", 3, 1'500'000, false, 2'000'000'000, 0, "Removed 3 items (1.5 MB)."},
        {"Removed", 1, 1'500'000, false, 0, 0, "Removed 1 item (1.5 MB)." + aMinute},
        {"Removed", 2, 1'500'000, false, -5, 0, "Removed 2 items (1.5 MB)." + aMinute},
        {"Moved to Trash", 2, 1'500'000, true, 2'000'000'000, 0,
         "Moved to Trash 2 items (1.5 MB). Empty the Trash to free the space."},
        {"Moved to Old Stuff", 2, 1'500'000, false, 0, 0,
         "Moved to Old Stuff 2 items (1.5 MB)." + aMinute},
        // Nothing went: only why.
        {"Removed", 0, 0, false, 0, 1, "1 could not be removed:\n\u2022 f1: busy"},
        {"Moved to Backup Drive", 0, 0, false, 0, 7,
         "7 could not be removed:\n\u2022 f1: busy\n\u2022 f2: busy\n\u2022 f3: "
         "busy\n\u2022 f4: busy\n\u2022 f5: busy"},
        // Items something else had removed count as cleaned, but freed nothing here.
        {"Removed",
         1,
         0,
         false,
         0,
         0,
         "1 item was already gone: something else had removed it.",
         "",
         {},
         1},
        {"Moved to Trash",
         2,
         0,
         true,
         0,
         1,
         "2 items were already gone: something else had removed them.\n\n1 could not be "
         "removed:\n\u2022 f1: busy",
         "",
         {},
         2},
        {"Removed",
         3,
         1'500'000,
         false,
         1'500'000,
         0,
         "Removed 2 items (1.5 MB). 1 item was already gone: something else had removed it. Free "
         "space went up by 1.5 MB.",
         "",
         {},
         1},
        // An extra command that could not start is told after the sentences, before the list.
        {"Removed", 2, 1'500'000, false, 1'500'000, 1,
         "Removed 2 items (1.5 MB). Free space went up by 1.5 MB. Couldn't run brew: cannot launch "
         "brew: No such file or directory.\n\n1 could not be removed:\n\u2022 f1: busy",
         "Couldn't run brew: cannot launch brew: No such file or directory"},
        // What a move to another drive could not keep is told too.
        {"Moved to Backup",
         1,
         5000,
         false,
         0,
         0,
         "Moved to Backup 1 item (5 KB)." + aMinute +
             " ~/Movies/clip.mov lost its extended attributes (user.note) at /media/stick: "
             "Operation not supported.",
         "",
         {"~/Movies/clip.mov lost its extended attributes (user.note) at /media/stick: Operation "
          "not supported"}},
    };
    // The expected text is streamed so a failing row can be told apart in the output.
    for (const auto& c : cases)
        EXPECT_EQ(StoreText::cleanMessage(c.verb, c.cleaned, c.freed, c.toTrash, c.gain,
                                          failures(c.failed), c.extraCommandProblem, c.notKept,
                                          c.alreadyGone),
                  c.expected)
            << c.expected;
}

// Each action kind maps to a fixed sentence. reviewOnly speaks its own text (the action's second
// field), and a third field, when given, replaces the sentence even for a trash action.
TEST(StoreText, ActionSentences) {
    struct Case {
        CleanAction action;
        const char* sentence;
    };
    for (const Case& c :
         {Case{{CleanAction::Kind::delete_, ""},
               "These will be permanently deleted. They regenerate when needed."},
          Case{{CleanAction::Kind::trash, ""},
               "These will be moved to the Trash. Space is freed once you empty the Trash."},
          Case{{CleanAction::Kind::admin, ""},
               "These are owned by the system. The system will ask for your password, then delete "
               "them permanently."},
          Case{{CleanAction::Kind::command, ""},
               "These will be removed using Xcode's simctl tool."},
          Case{{CleanAction::Kind::reviewOnly, "Look first."}, "Look first."},
          Case{{CleanAction::Kind::trash, "", "Said in its place."}, "Said in its place."}})
        EXPECT_EQ(StoreText::actionSentence(c.action), c.sentence);
}

// cleanVerb gives "Moved to Trash" only for trash actions and "Removed" for the other kinds shown.
// moveVerb takes the last path component, ignoring a trailing slash.
TEST(StoreText, VerbsAndCleanRecords) {
    EXPECT_EQ(StoreText::cleanVerb(test::category("a", Risk::safe, CleanAction::Kind::trash)),
              "Moved to Trash");
    for (auto kind :
         {CleanAction::Kind::delete_, CleanAction::Kind::admin, CleanAction::Kind::command})
        EXPECT_EQ(StoreText::cleanVerb(test::category("a", Risk::safe, kind)), "Removed");
    EXPECT_EQ(StoreText::moveVerb("/media/disk/Old Stuff"), "Moved to Old Stuff");
    EXPECT_EQ(StoreText::moveVerb("/media/disk/Backup/"), "Moved to Backup");

    // Eight items of 250 KB sum to the 2 MB in the title, while the detail names only the first
    // six.
    std::vector<ScanItem> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back(item(std::string("i").append(std::to_string(i)), 250'000));
    auto entry = StoreText::cleanRecord(test::category("x"), eight);
    EXPECT_EQ(entry.title, "Category x: 2 MB");
    EXPECT_EQ(entry.detail, "i1, i2, i3, i4, i5, i6");

    // An item something else removed is named as already gone, and freed nothing.
    Cleaner::Outcome outcome{{item("a", 0), item("b", 250'000)}, {}};
    outcome.alreadyGone = {item("a", 0).id};
    EXPECT_EQ(StoreText::cleanRecord(test::category("x"), outcome),
              (StoreText::RecordText{"Category x: 250 KB", "a (already gone), b"}));
}

// A missing result means the command never ran, and a nonzero exit shows its output trimmed of
// spaces and newline. Exit -1 with no output gives an empty detail. On success the watcher reads
// "Stopped" and the simulator "Shut down", with 12.6 rounded to 13% and 0 bytes shown as "Zero
// KB". The third field is true only for failures.
TEST(StoreText, StopReports) {
    RunningItem watcher{"watch-7", RunningItem::Watcher{{7}, {}}, "log stream", "", 12.6,
                        2'500'000};
    RunningItem simulator{"sim-1", RunningItem::Simulator{"1"}, "iPhone 15", "", 0.4, 0};
    struct Case {
        RunningItem item;
        std::optional<Shell::Result> result;
        StoreText::ReportText expected;
    };
    const std::vector<Case> cases = {
        {watcher, std::nullopt, {"Couldn't stop log stream", "The command didn't run.", true}},
        {watcher,
         Shell::Result{1, "  kill: (7) - No such process\n"},
         {"Couldn't stop log stream", "kill: (7) - No such process", true}},
        {simulator, Shell::Result{-1, ""}, {"Couldn't stop iPhone 15", "", true}},
        {watcher,
         Shell::Result{0, ""},
         {"Stopped log stream", "It was using 13% of a CPU core and 2.5 MB of memory.", false}},
        {simulator,
         Shell::Result{0, ""},
         {"Shut down iPhone 15", "It was using 0% of a CPU core and Zero KB of memory.", false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoreText::stopReport(c.item, c.result), c.expected) << c.expected.title;
}

// The amount said to be permanently deleted is the total less the Trash's bytes. For example, 2 GB
// with a Trash of 500 MB gives 1.5 GB, and the Trash is named apart with its item count.
TEST(StoreText, CleanAllSafeTexts) {
    const std::string first = "Permanently deletes 2 GB of caches, logs and build data that "
                              "regenerate on their own. Quit Chrome and other busy apps first.";
    EXPECT_EQ(StoreText::allSafeWarning(2'000'000'000, {}), first);
    EXPECT_EQ(StoreText::allSafeWarning(2'000'000'000, {"Downloads", "Old"}),
              first + "\n\nAlso cleans what you put in Safe to Remove: Downloads, Old. Folders "
                      "you added go to the Trash.");
    // The Trash's part of the total is the user's own files: said apart, never as regenerating.
    EXPECT_EQ(StoreText::allSafeWarning(2'000'000'000, {}, {1, 500'000'000}),
              "Permanently deletes 1.5 GB of caches, logs and build data that regenerate on their "
              "own, and empties the Trash (1 item, 500 MB). Quit Chrome and other busy apps "
              "first.");
    EXPECT_EQ(StoreText::allSafeWarning(3'000, {}, {3, 0}),
              "Permanently deletes 3 KB of caches, logs and build data that regenerate on their "
              "own, and empties the Trash (3 items, Zero KB). Quit Chrome and other busy apps "
              "first.");
    // What goes to the Trash instead (a folder added, a category moved into Safe) is not said
    // to be deleted: the card names it and its size.
    struct Case {
        // total is everything cleaned, trash what the Trash already holds, and toTrash the bytes
        // of added folders that go there instead. deleted is the amount expected after
        // "Permanently deletes".
        std::int64_t total;
        StoreText::TrashContents trash;
        std::int64_t toTrash;
        const char* deleted;
    };
    // Both the Trash contents and toTrash come off the total: 2 GB less 500 MB less 500 MB is 1
    // GB, and 500 MB less 500 MB shows as "Zero KB".
    const Case cases[] = {
        {2'000'000'000, {}, 0, "2 GB"},
        {2'000'000'000, {}, 500'000'000, "1.5 GB"},
        {2'000'000'000, {1, 500'000'000}, 500'000'000, "1 GB"},
        {500'000'000, {}, 500'000'000, "Zero KB"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(StoreText::allSafeWarning(c.total, {"Mine"}, c.trash, {{"Mine"}, c.toTrash})
                        .starts_with("Permanently deletes " + std::string(c.deleted) + " of "))
            << c.toTrash;
    // 2,000,000,000 less 223,100,000 is 1,776,900,000, shown as 1.78 GB. A single name takes
    // "goes", two names "go", as the next check shows.
    EXPECT_EQ(StoreText::allSafeWarning(2'000'000'000, {"Downloads Folder", "Builds"}, {},
                                        {{"Downloads Folder"}, 223'100'000}),
              "Permanently deletes 1.78 GB of caches, logs and build data that regenerate on their "
              "own. Quit Chrome and other busy apps first.\n\nAlso cleans what you put in "
              "Safe to Remove: Downloads Folder, Builds. Downloads Folder goes to the Trash (223.1 "
              "MB); empty the Trash to free that space.");
    EXPECT_TRUE(
        StoreText::allSafeWarning(2'000'000'000, {"A", "B"}, {}, {{"A", "B"}, 5'000})
            .ends_with(" A, B go to the Trash (5 KB); empty the Trash to free that space."));

    // The drive's change is said only where it agrees with what was freed.
    EXPECT_EQ(StoreText::allSafeRecord(1'500'000, 1'400'000),
              (StoreText::RecordText{"Cleaned all safe categories",
                                     "Freed 1.5 MB. Free space went up by 1.4 MB."}));
    EXPECT_EQ(StoreText::allSafeRecord(1'500'000, 2'000'000'000).detail, "Freed 1.5 MB.");
    EXPECT_EQ(StoreText::allSafeRecord(0, -300).detail, "Freed Zero KB.");
    EXPECT_EQ(StoreText::allSafeRecord(1'500'000, std::nullopt).detail, "Freed 1.5 MB.");
    // A run's record made again from what it is made of, as the next start does after a kill.
    StoreText::RunSoFar automatic;
    automatic.kind = StoreText::RunSoFar::Kind::automatic;
    automatic.freed = 600'000;
    automatic.reason = "weekly";
    automatic.taken = {"A", "B"};
    automatic.skipped = {{"C", "in use"}};
    EXPECT_EQ(
        StoreText::runRecord(automatic, std::nullopt),
        (StoreText::RecordText{"Automatic clean (weekly): 600 KB", "A, B\nSkipped: C (in use)"}));
    // Appends the stop sentence, with the category it stopped at, after the detail already
    // written.
    EXPECT_EQ(StoreText::unfinishedDetail("Freed 1.2 MB.", "NPM Cache"),
              "Freed 1.2 MB. The run was stopped before its end, at NPM Cache; what it had not "
              "reached was left as it is.");
    // The Trash sentence goes between the freed amount and the gain, and its 223.1 MB is not added
    // to what was freed.
    EXPECT_EQ(StoreText::allSafeRecord(1'500'000, 1'500'000, {2, 223'100'000}).detail,
              "Freed 1.5 MB. Moved to Trash 2 items (223.1 MB). Free space went up by 1.5 MB.");

    // The failures with the cleaner's reasons: one left alone as a mount is no app's open file.
    const ScanItem mounted = test::item("sshfs", 0);
    const std::vector<Cleaner::Failure> one{
        {mounted, "~/.cache/sshfs is a mounted file system and was left alone"}};
    const std::vector<Cleaner::Failure> two{one[0], {test::item("x", 0), "Permission denied"}};
    // Three failures that share one open-files reason collapse into a single sentence blaming the
    // limit instead of a bullet list.
    const std::vector<Cleaner::Failure> limit(
        3, {test::item("deep", 0), "Could not open ~/.cache/deep: Too many open files"});
    using R = StoreText::ReportText;
    struct ReportCase {
        const char* name;
        R report;
        R expected;
    };
    // The title is "Freed" plus the deleted size, unless nothing was deleted and only the Trash
    // got something, when it names the moved amount. The third argument adds an extra-command note
    // without setting the failure flag. The fourth marks a run stopped by quitting, which replaces
    // the all-clean sentence.
    const ReportCase reports[] = {
        {"clean",
         StoreText::allSafeReport(0, {}),
         {"Freed Zero KB", "All safe categories are clean.", false}},
        {"one failure",
         StoreText::allSafeReport(1'500'000, one),
         {"Freed 1.5 MB",
          "1 item could not be removed:\n\u2022 sshfs: ~/.cache/sshfs is a mounted file system "
          "and was left alone",
          true}},
        {"two failures",
         StoreText::allSafeReport(1'500'000, two),
         {"Freed 1.5 MB",
          "2 items could not be removed:\n\u2022 sshfs: ~/.cache/sshfs is a mounted file system "
          "and was left alone\n\u2022 x: Permission denied",
          true}},
        // Items left by the limit of open files were never held by an application.
        {"open files",
         StoreText::allSafeReport(1'500'000, limit),
         {"Freed 1.5 MB",
          "3 items could not be removed: Bramwick reached the system's limit of open files.",
          true}},
        {"a command that could not run",
         StoreText::allSafeReport(1'500'000, {}, {"Couldn't run brew: not found"}),
         {"Freed 1.5 MB", "All safe categories are clean. Couldn't run brew: not found.", false}},
        // Stopped because the program is ending: no success is claimed and no app is blamed.
        {"stopped",
         StoreText::allSafeReport(1'500'000, {}, {}, true),
         {"Freed 1.5 MB",
          "Bramwick was asked to quit, so what it had not cleaned yet was left as it is.", false}},
        {"stopped with a failure",
         StoreText::allSafeReport(1'500'000, one, {}, true),
         {"Freed 1.5 MB",
          "Bramwick was asked to quit, so what it had not cleaned yet was left as it is.\n\n1 "
          "item could not be removed:\n\u2022 sshfs: ~/.cache/sshfs is a mounted file system and "
          "was left alone",
          true}},
        // What went to the Trash is counted apart and never said to be freed.
        {"only to the Trash",
         StoreText::allSafeReport(0, {}, {}, false, {1, 223'100'000}),
         {"Moved 223.1 MB to the Trash",
          "Moved to Trash 1 item (223.1 MB). Empty the Trash to free the space.", false}},
        {"deleted and to the Trash",
         StoreText::allSafeReport(3'000'000, one, {}, false, {2, 223'100'000}),
         {"Freed 3 MB",
          "Moved to Trash 2 items (223.1 MB). Empty the Trash to free the space.\n\n1 item could "
          "not be removed:\n\u2022 sshfs: ~/.cache/sshfs is a mounted file system and was left "
          "alone",
          true}},
    };
    // The row's name is streamed so a mismatch points to its case.
    for (const auto& c : reports)
        EXPECT_EQ(c.report, c.expected) << c.name;
    // The three open-files failures count as hitting the limit; the mixed list of mount and
    // permission failures does not.
    EXPECT_TRUE(StoreText::reachedOpenFileLimit(limit));
    EXPECT_FALSE(StoreText::reachedOpenFileLimit(two));
}

// On success the gain, when positive, comes first and the output follows after a blank line.
// Success with no output and no gain says "Done." On failure the output becomes the message with
// the flag set, or a fixed sentence when the output is empty. Only the row that succeeded with a
// positive gain is recorded.
TEST(StoreText, MaintenanceTexts) {
    struct Case {
        bool succeeded;
        std::string output;
        std::int64_t gain;
        StoreText::ReportText report;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {true,
         "Flushed.",
         2'000'000'000,
         {"Logs", "Free space went up by 2 GB.\n\nFlushed.", false},
         true},
        {true, "", 0, {"Logs", "Done.", false}, false},
        {false, "denied", 2'000'000'000, {"Logs", "denied", true}, false},
        {false, "", -1, {"Logs", "It did not finish, and said nothing about why.", true}, false},
    };
    for (const auto& c : cases) {
        // The report and the record are checked from the same row, so each case covers both texts.
        EXPECT_EQ(StoreText::maintenanceReport("Logs", c.succeeded, c.output, c.gain), c.report);
        auto entry = StoreText::maintenanceRecord("Logs", "Rotates logs.", c.succeeded, c.gain);
        EXPECT_EQ(entry.has_value(), c.recorded);
        if (entry) {
            EXPECT_EQ(*entry, (StoreText::RecordText{"Logs: 2 GB", "Rotates logs."}));
        }
    }
}

// The unsaved-history sentence is appended after a space, or stands alone when the message is
// empty, and in both cases the failure flag is true.
TEST(StoreText, AReportSaysTheHistoryCouldNotBeSaved) {
    const std::string said = "The history could not be saved: the disk is full. Its newest records "
                             "are lost if Bramwick quits before a save succeeds.";
    EXPECT_EQ(
        StoreText::withUnsavedHistory({"Caches", "Removed 1 item.", false}, "the disk is full"),
        (StoreText::ReportText{"Caches", "Removed 1 item. " + said, true}));
    EXPECT_EQ(StoreText::withUnsavedHistory({"History not saved", "", true}, "the disk is full"),
              (StoreText::ReportText{"History not saved", said, true}));
}

// add and subtract clamp at the int64 limits instead of wrapping. totalSize uses the same clamp,
// so the maximum plus 5 stays the maximum.
TEST(StoreText, SumsSaturate) {
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    constexpr auto least = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(StoreText::add(most, 1), most);
    EXPECT_EQ(StoreText::add(least, -1), least);
    EXPECT_EQ(StoreText::subtract(most, -1), most);
    EXPECT_EQ(StoreText::subtract(least, 1), least);
    EXPECT_EQ(StoreText::totalSize({item("a", most), item("b", 5)}), most);
}

// Each row turns a plan, the chosen leftovers and a cleaner outcome into counts, then checks both
// the report and the history record built from them.
TEST(StoreText, UninstallTextsCountWhatWasReallyRemoved) {
    UninstallPlan plan;
    plan.app = item("Foo.app", 1'000'000);
    plan.app.name = "Foo";
    // Every leftover is a 500 KB cache whose id and url are both "/l/" plus its name.
    auto leftover = [](const std::string& name, AppLeftover::Ownership ownership) {
        return AppLeftover{"/l/" + name, "/l/" + name, "Cache", 500'000, ownership};
    };
    // Builds the cleaned item a leftover yields, named "kind — url", with the leftover's url as
    // both id and url.
    auto removed = [](const AppLeftover& l) {
        ScanItem made = item(l.kind + " \u2014 " + l.url, l.size);
        made.id = made.url = l.url;
        return made;
    };
    const auto user = AppLeftover::Ownership::user;
    const auto system = AppLeftover::Ownership::system;
    const AppLeftover u1 = leftover("u1", user), s1 = leftover("s1", system),
                      s2 = leftover("s2", system);
    const Cleaner::Failure appFailed{plan.app, "in use"};
    // An app with a removal command is uninstalled rather than trashed. Its 1 MB is left out of
    // the Trash sentence but still counted in the record's 1.5 MB.
    ScanItem flatpak = plan.app; // uninstalled by flatpak, not trashed
    flatpak.command = std::vector<std::string>{"flatpak", "uninstall", "org.example.Foo"};
    const Cleaner::Failure s1Failed{removed(s1), "refused"};

    struct Case {
        std::vector<AppLeftover> chosen;
        Cleaner::Outcome outcome;
        StoreText::ReportText report;
        std::optional<StoreText::RecordText> record;
    };
    const std::string trash = " to the Trash (";
    // The trash size in each row adds up the removed items: the 1 MB app plus one 500 KB leftover
    // gives 1.5 MB. When the app itself fails, the title says it could not be uninstalled and the
    // record becomes "Leftovers of". With nothing cleaned there is no record, and the
    // kept-leftovers sentence is dropped once a leftover fails in its own right.
    const std::vector<Case> cases = {
        {{u1},
         {{flatpak, removed(u1)}, {}},
         // Only the leftover went to the Trash: the application was uninstalled by its command.
         {"Uninstalled Foo",
          "Uninstalled Foo and moved 1 leftover item" + trash +
              "500 KB). Empty the Trash to free the space.",
          false},
         StoreText::RecordText{"Uninstalled Foo: 1.5 MB", "Cache — /l/u1"}},
        {{},
         {{flatpak}, {}},
         {"Uninstalled Foo", "Uninstalled Foo.", false},
         StoreText::RecordText{"Uninstalled Foo: 1 MB", ""}},
        {{u1},
         {{plan.app, removed(u1)}, {}},
         {"Uninstalled Foo",
          "Moved Foo and 1 leftover item" + trash + "1.5 MB). Empty the Trash to free the space.",
          false},
         StoreText::RecordText{"Uninstalled Foo: 1.5 MB", "Cache \u2014 /l/u1"}},
        {{},
         {{plan.app}, {}},
         {"Uninstalled Foo",
          "Moved Foo and 0 leftover items" + trash + "1 MB). Empty the Trash to free the space.",
          false},
         StoreText::RecordText{"Uninstalled Foo: 1 MB", ""}},
        {{u1, s1, s2},
         {{plan.app, removed(u1), removed(s1), removed(s2)}, {}},
         {"Uninstalled Foo",
          "Moved Foo and 3 leftover items" + trash +
              "2.5 MB). Empty the Trash to free the space. 2 system items were deleted "
              "permanently.",
          false},
         StoreText::RecordText{"Uninstalled Foo: 2.5 MB",
                               "Cache \u2014 /l/u1, Cache \u2014 /l/s1, Cache \u2014 /l/s2"}},
        {{s1, s2},
         {{plan.app, removed(s2)}, {s1Failed}},
         {"Uninstalled Foo",
          "Moved Foo and 1 leftover item" + trash +
              "1.5 MB). Empty the Trash to free the space. 1 system item was deleted "
              "permanently.\n\n1 could not be removed:\n\u2022 Cache \u2014 /l/s1: refused",
          true},
         StoreText::RecordText{"Uninstalled Foo: 1.5 MB", "Cache \u2014 /l/s2"}},
        {{u1},
         {{removed(u1)}, {appFailed}},
         {"Couldn't uninstall Foo",
          "Foo stayed where it was. Moved 1 leftover item" + trash +
              "500 KB). Empty the Trash to free the space.\n\n1 could not be removed:\n\u2022 "
              "Foo: in use",
          true},
         StoreText::RecordText{"Leftovers of Foo: 500 KB", "Cache \u2014 /l/u1"}},
        // The app stayed, so its leftovers did too, and the report says why.
        {{u1, s1},
         {{}, {appFailed}},
         {"Couldn't uninstall Foo",
          "Nothing of Foo was removed. Its 2 leftover items were kept, since the app itself could "
          "not be removed.\n\n1 could not be removed:\n\u2022 Foo: in use",
          true},
         std::nullopt},
        {{u1},
         {{}, {appFailed}},
         {"Couldn't uninstall Foo",
          "Nothing of Foo was removed. Its leftover item was kept, since the app itself could not "
          "be removed.\n\n1 could not be removed:\n\u2022 Foo: in use",
          true},
         std::nullopt},
        {{u1},
         {{}, {appFailed, {removed(u1), "in use"}}},
         {"Couldn't uninstall Foo",
          "Nothing of Foo was removed.\n\n2 could not be removed:\n\u2022 Foo: in use\n\u2022 "
          "Cache \u2014 /l/u1: in use",
          true},
         std::nullopt},
    };
    // The count is computed once per row and shared by the report and the record, so both agree on
    // what was really removed.
    for (const auto& c : cases) {
        auto count = StoreText::uninstallCount(plan, c.chosen, c.outcome);
        EXPECT_EQ(StoreText::uninstallReport("Foo", count, c.outcome.failures), c.report)
            << c.report.message;
        EXPECT_EQ(StoreText::uninstallRecord("Foo", count), c.record) << c.report.message;
    }

    // Eight removed leftovers: the record names the first six.
    Cleaner::Outcome many{{plan.app}, {}};
    for (int i = 1; i <= 8; ++i)
        many.cleaned.push_back(item(std::string("l").append(std::to_string(i)), 1));
    auto count = StoreText::uninstallCount(plan, {}, many);
    EXPECT_EQ(StoreText::uninstallRecord("Foo", count)->detail, "l1, l2, l3, l4, l5, l6");
}
