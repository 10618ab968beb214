// SPDX-License-Identifier: GPL-3.0-or-later
#include <filesystem>

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/settings_keys.h"
#include "store/stored_lists.h"
#include "store_harness.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::category;
using test::item;

namespace {

// A caution category whose clean moves items to the Trash, so every clean of it is followed by a
// scan of the Trash.
CleanupCategory documents() {
    auto made = category("docs", Risk::caution, CleanAction::Kind::trash);
    made.name = "Documents";
    return made;
}

// The Trash, under the id the store uses for it; marked never-automatic.
CleanupCategory trash() {
    auto made = category(Store::trashId);
    made.name = "Trash";
    made.neverAutomatic = true;
    return made;
}

// A plain category that Clean All Safe takes in these tests.
CleanupCategory caches() {
    auto made = category("caches");
    made.name = "Caches";
    return made;
}

} // namespace

TEST(StoreClean, AnEmptySelectionDoesNothing) {
    test::StoreHarness h;
    h.catalog = {caches()};
    h.access = false;
    Store store(h.services());
    // An empty selection returns a finished task and creates no state, report or queued work.
    auto cleaning = store.clean(caches(), {});
    EXPECT_TRUE(cleaning.isReady());
    EXPECT_EQ(store.state("caches"), nullptr);
    EXPECT_FALSE(store.report());
    EXPECT_EQ(h.user.pending(), 0u);
}

TEST(StoreClean, ItemsMovedToTheTrashRescanTheTrashAndAreRecorded) {
    test::StoreHarness h;
    h.catalog = {documents(), trash()};
    h.access = false;
    h.contents["docs"] = {item("a.pdf", 1'000'000), item("b.pdf", 500'000), item("c.pdf", 1)};
    Store store(h.services()); // never scanned: the clean makes its state
    QSignalSpy reportSpy(&store, &Store::reportChanged);

    // Two of three items, 1,000,000 + 500,000 bytes, shown as "1.5 MB".
    auto cleaning = store.clean(documents(), {item("a.pdf", 1'000'000), item("b.pdf", 500'000)});
    ASSERT_NE(store.state("docs"), nullptr);
    EXPECT_TRUE(store.state("docs")->cleaning);
    EXPECT_TRUE(store.isBusy());
    h.user.runAll();
    EXPECT_TRUE(cleaning.isReady());
    EXPECT_FALSE(store.state("docs")->cleaning);
    // The category is measured again, then the Trash, because the items went there.
    EXPECT_EQ(h.scans, (std::vector<std::string>{"docs", Store::trashId}));
    // The rescan lists only the item that was not in the selection.
    EXPECT_EQ(store.state("docs")->items, (std::vector<ScanItem>{item("c.pdf", 1)}));

    ASSERT_EQ(reportSpy.count(), 1);
    EXPECT_EQ(store.report()->title, "Documents");
    EXPECT_EQ(store.report()->message,
              "Moved to Trash 2 items (1.5 MB). Empty the Trash to free the space.");
    EXPECT_FALSE(store.report()->hasFailures);
    ASSERT_EQ(store.log().size(), 1u);
    EXPECT_EQ(store.log()[0].title, "Documents: 1.5 MB");
    EXPECT_EQ(store.log()[0].detail, "a.pdf, b.pdf");
    EXPECT_EQ(store.log()[0].date, h.now);
    // The record is in the stored history as soon as the clean ends, under the same id as in
    // memory.
    auto saved = StoredLists::history(*h.settings).value;
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, store.log()[0].id);
    EXPECT_EQ(saved[0].title, store.log()[0].title);
}

TEST(StoreClean, ItemsThatWentByTheirOwnCommandAreNotSaidToBeInTheTrash) {
    test::StoreHarness h;
    h.catalog = {documents(), trash()};
    h.access = false;
    // This item carries its own removal command, so it is removed by running that command rather
    // than being moved to the Trash.
    ScanItem app = item("Maps", 1'000'000); // a Flatpak, which flatpak uninstalls
    app.command = std::vector<std::string>{"flatpak", "uninstall", "org.gnome.Maps"};
    Store store(h.services());
    auto cleaning = store.clean(documents(), {app, item("b.pdf", 500'000)});
    h.user.runAll();
    EXPECT_TRUE(cleaning.isReady());
    ASSERT_TRUE(store.report());
    // find(...) returning 0 checks that the message starts with this text.
    EXPECT_EQ(store.report()->message.find("Removed 2 items (1.5 MB)."), 0u)
        << store.report()->message;
    // Since nothing went to the Trash, the report says nothing about it.
    EXPECT_EQ(store.report()->message.find("Trash"), std::string::npos);
}

TEST(StoreClean, ADeleteSaysWhatTheDiskGainedAndListsFailures) {
    test::StoreHarness h;
    h.catalog = {caches(), trash()};
    h.contents["caches"] = {item("big", 2'000'000'000), item("open", 10), item("small", 5)};
    // freesSpace lets the harness's disk gain what a clean deletes, so the report can give a
    // measured gain.
    h.freesSpace = true;
    auto store = h.make();
    h.scans.clear();
    // Set after make, so the startup scan still lists "open"; only its removal fails.
    h.failing = {"open"};

    auto cleaning = store->clean(caches(), h.contents["caches"]);
    h.user.runAll();
    EXPECT_EQ(h.scans, (std::vector<std::string>{"caches"})) << "no Trash rescan after a delete";
    // big and small make 2,000,000,005 bytes, shown as 2 GB; the failure follows after a blank
    // line with a bullet and the reason.
    EXPECT_EQ(store->report()->message,
              "Removed 2 items (2 GB). Free space went up by 2 GB.\n\n1 could not be "
              "removed:\n\u2022 open: It is in use");
    EXPECT_TRUE(store->report()->hasFailures);
    // The record lists only what was removed.
    EXPECT_EQ(store->log()[0].detail, "big, small");

    // Nothing removed at all: a report, no record.
    const auto before = store->report()->id;
    // A clean in which every item fails gives a new report carrying only the failures, and adds no
    // record.
    auto again = store->clean(caches(), {item("open", 10)});
    h.user.runAll();
    EXPECT_NE(store->report()->id, before);
    EXPECT_EQ(store->report()->message, "1 could not be removed:\n\u2022 open: It is in use");
    EXPECT_EQ(store->log().size(), 1u);
}

TEST(StoreClean, TheGainIsMeasuredFromTheFreeSpaceRightBeforeTheClean) {
    test::StoreHarness h;
    h.catalog = {caches(), trash()};
    h.contents["caches"] = {item("big", 819'200'000), item("more", 1'000)};
    h.freesSpace = true;
    auto store = h.make();
    // Since the store last read the disk, other programs freed 9 GB.
    h.disk->available += 9'000'000'000;
    auto cleaning = store->clean(caches(), {item("big", 819'200'000)});
    h.user.runAll();
    EXPECT_EQ(store->report()->message,
              "Removed 1 item (819.2 MB). Free space went up by 819.2 MB.");

    // And a run of every safe category the same.
    h.disk->available -= 5'000'000'000;
    auto run = store->cleanAllSafe();
    h.user.runAll();
    EXPECT_EQ(store->log()[0].detail, "Freed 1 KB. Free space went up by 1 KB.");
}

TEST(StoreClean, AnExtraCommandThatCouldNotStartIsToldButIsNoFailure) {
    test::StoreHarness h;
    h.catalog = {caches()};
    h.access = false;
    h.contents["caches"] = {item("a", 10)};
    auto services = h.services();
    // Wraps the harness's clean to report a command that could not start, leaving the outcome
    // otherwise unchanged.
    services.clean = [clean = services.clean](const std::vector<ScanItem>& items,
                                              const CleanupCategory& c) {
        auto outcome = clean(items, c);
        outcome.extraCommandProblem = "Couldn't run brew: not found";
        return outcome;
    };
    Store store(services);
    auto cleaning = store.clean(caches(), {item("a", 10)});
    h.user.runAll();
    ASSERT_TRUE(store.report());
    // Without a measured gain the report says the total may lag; the command's problem is appended
    // but does not set hasFailures.
    EXPECT_EQ(store.report()->message,
              "Removed 1 item (10 bytes). The system can take a minute to show the freed space in "
              "its total. Couldn't run brew: not found.");
    EXPECT_FALSE(store.report()->hasFailures);
}

TEST(StoreClean, AMoveOutOfATrashCategoryNeverAsksToEmptyTheTrash) {
    test::StoreHarness h;
    h.catalog = {documents(), trash()};
    h.contents["docs"] = {item("a.pdf", 1'000'000), item("b.pdf", 1'000'000)};
    auto store = h.make();
    h.scans.clear();

    // A move to a folder: the report names the folder by its last path part and never tells the
    // user to empty the Trash.
    auto moving = store->move(documents(), h.contents["docs"], "/media/disk/Backup");
    EXPECT_TRUE(store->state("docs")->cleaning);
    h.user.runAll();
    ASSERT_EQ(h.moves.size(), 1u);
    EXPECT_EQ(h.moves[0].second, "/media/disk/Backup");
    EXPECT_EQ(store->report()->message,
              "Moved to Backup 2 items (2 MB). The system can take a minute to show the freed "
              "space in its total.");
    // The Trash is still measured again after the move out of a Trash category.
    EXPECT_EQ(h.scans, (std::vector<std::string>{"docs", Store::trashId}));
    EXPECT_EQ(store->log()[0].title, "Documents: 2 MB");
}

TEST(StoreHistory, NewestFirstSavedAtOnceAndSurvivingABadRecord) {
    test::StoreHarness h;
    h.catalog = {caches()};
    h.access = false;
    // A readable record 48 hours old, stored next to one that has no date and so cannot be read.
    CleanupRecord older{"11111111-1111-1111-1111-111111111111", h.now - std::chrono::hours(48),
                        "Old: 1 MB", "x"};
    auto stored = nlohmann::json::array(
        {toJson(older), {{"id", "22222222-2222-2222-2222-222222222222"}, {"title", "no date"}}});
    test::setSetting(*h.settings, SettingsKeys::history, stored);
    Store store(h.services());
    // Only the readable record is loaded.
    ASSERT_EQ(store.log().size(), 1u);
    EXPECT_EQ(store.log()[0].title, "Old: 1 MB");

    h.contents["caches"] = {item("one", 1000), item("two", 2000)};
    auto first = store.clean(caches(), {item("one", 1000)});
    h.user.runAll();
    // Five seconds later, so the second record is the newer one.
    h.now += std::chrono::seconds(5);
    auto second = store.clean(caches(), {item("two", 2000)});
    h.user.runAll();

    std::vector<std::string> titles;
    for (const auto& record : store.log())
        titles.push_back(record.title);
    // Newest first: the two new records come before the stored one.
    EXPECT_EQ(titles, (std::vector<std::string>{"Caches: 2 KB", "Caches: 1 KB", "Old: 1 MB"}));
    // The unreadable record is stored under its own key and left out of the history.
    EXPECT_EQ(test::setting(*h.settings, "cleanupLog.unreadable"),
              nlohmann::json::array({stored[1]}))
        << "the record that could not be read is kept aside, not written over";
    Store reloaded(h.services());
    ASSERT_EQ(reloaded.log().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reloaded.log()[i].id, store.log()[i].id);
        EXPECT_EQ(reloaded.log()[i].title, store.log()[i].title);
        EXPECT_EQ(reloaded.log()[i].detail, store.log()[i].detail);
        // Dates are compared to within 1e-5 seconds because they are stored as seconds since a
        // reference date.
        EXPECT_NEAR(secondsSinceReferenceDate(reloaded.log()[i].date),
                    secondsSinceReferenceDate(store.log()[i].date), 1e-5);
    }
}

TEST(StoreHistory, AHistoryThatCannotBeReadIsKeptAsideBeforeTheNextRecord) {
    // Three shapes that cannot be read: a string that is not JSON, an object where a list is
    // expected, and a list whose entries are not records.
    for (const nlohmann::json& unreadable :
         {nlohmann::json("not json at all"), nlohmann::json{{"a", 1}},
          nlohmann::json::array({1, "two"})}) {
        test::StoreHarness h;
        h.catalog = {caches()};
        h.access = false;
        test::setSetting(*h.settings, SettingsKeys::history, unreadable);
        Store store(h.services());
        EXPECT_TRUE(store.log().empty());
        // Loading alone leaves the stored value as it was; "null" stands in only when no text is
        // stored.
        EXPECT_EQ(nlohmann::json::parse(test::storedListText(*h.settings).value_or("null")),
                  unreadable);

        h.contents["caches"] = {item("one", 1000)};
        auto cleaning = store.clean(caches(), {item("one", 1000)});
        h.user.runAll();
        // The next record first moves the old value under the unreadable key, then writes a
        // history holding just itself.
        EXPECT_EQ(test::setting(*h.settings, "cleanupLog.unreadable"), unreadable);
        EXPECT_EQ(StoredLists::history(*h.settings).value.size(), 1u);
    }

    // A history stored as JSON text reads like a list.
    test::StoreHarness h;
    h.access = false;
    CleanupRecord record{"11111111-1111-1111-1111-111111111111", h.now, "T", "D"};
    // The history is stored as JSON text rather than as a list.
    test::setSetting(*h.settings, SettingsKeys::history,
                     nlohmann::json::array({toJson(record)}).dump());
    Store store(h.services());
    ASSERT_EQ(store.log().size(), 1u);
    EXPECT_EQ(store.log()[0].title, "T");
}

// A record kept only in memory is lost when the program quits: while the history cannot be
// written, every report says so, so that no later one hides it.
TEST(StoreHistory, AHistoryThatCouldNotBeWrittenIsToldUntilAWriteSucceeds) {
    test::StoreHarness h;
    h.catalog = {caches()};
    h.access = false;
    const std::string blocked = h.folder + "/blocked";
    // With a file where the settings folder should be, every write of the settings fails.
    test::makeFile(blocked, 10); // a file where the settings' folder should be
    const std::string file = blocked + "/settings.json";
    h.settings = test::settingsAt(file);
    Store store(h.services());
    h.contents["caches"] = {item("one", 1000), item("two", 2000), item("three", 3000)};
    const std::string unsaved = "The history could not be saved: ";

    auto first = store.clean(caches(), {item("one", 1000)});
    h.user.runAll();
    // The write runs in the background; flushing and delivering lets its failure reach the store
    // before the report is checked.
    test::flushSettings(*h.settings);
    test::deliver();
    ASSERT_TRUE(store.report());
    EXPECT_EQ(store.report()->title, "Caches");
    // rfind with position 0 checks that the message starts with the removal summary.
    EXPECT_EQ(store.report()->message.rfind("Removed 1 item", 0), 0u) << store.report()->message;
    EXPECT_NE(store.report()->message.find(unsaved), std::string::npos) << store.report()->message;
    // A history that could not be saved counts as a failure in the report.
    EXPECT_TRUE(store.report()->hasFailures);

    // Removing the blocking file lets the next write succeed; it saves the unsaved first record
    // along with the second.
    test::removeTree(blocked);
    auto second = store.clean(caches(), {item("two", 2000)});
    h.user.runAll();
    test::flushSettings(*h.settings);
    test::deliver();
    // Opens the file again to read what actually reached the disk.
    const auto stored = test::settingsAt(file);
    EXPECT_EQ(StoredLists::history(*stored).value.size(), 2u) << "both records are saved";
    auto third = store.clean(caches(), {item("three", 3000)});
    h.user.runAll();
    ASSERT_TRUE(store.report());
    // Once a write has succeeded, later reports no longer mention the unsaved history.
    EXPECT_EQ(store.report()->message.find(unsaved), std::string::npos) << store.report()->message;
}

TEST(StoreCleanAllSafe, TakesWhatItsTotalShowsAndReportsOnce) {
    test::StoreHarness h;
    // Caution with an administrator action, raised to Safe by the override below, yet never taken
    // by Clean All Safe.
    auto admin = category("admin", Risk::caution, CleanAction::Kind::admin);
    // Caution with a command action and raised to Safe by the user, so it is taken and named among
    // the user's own choices.
    auto command = category("command", Risk::caution, CleanAction::Kind::command);
    // Safe by its own risk but run by a command; not taken, since only a command row the user
    // moved is.
    auto own = category("own", Risk::safe, CleanAction::Kind::command);
    h.catalog = {caches(), admin, command, own, trash()};
    test::setSetting(*h.settings, "levelOverrides",
                     nlohmann::json{{"admin", "Safe to Remove"}, {"command", "Safe to Remove"}});
    h.contents = {{"caches", {item("c", 100)}},
                  {"admin", {item("a", 50)}},
                  {"command", {item("m", 30)}},
                  {"own", {item("o", 10)}},
                  {Store::trashId, {item("t", 7)}}};
    auto store = h.make();

    // Caches, the moved command row and the Trash; never the administrator row, and a command
    // row only when the user put it there.
    EXPECT_EQ(store->safeTotal(), 137);
    EXPECT_EQ(store->yoursInSafe(), (std::vector<std::string>{"Category command"}));

    h.scans.clear();
    auto run = store->cleanAllSafe();
    EXPECT_TRUE(store->cleaningAll());
    // A second call while the run is under way returns a finished task and starts nothing.
    auto again = store->cleanAllSafe();
    EXPECT_TRUE(again.isReady()) << "a second run while one runs does nothing";
    h.user.runAll();
    EXPECT_TRUE(run.isReady());
    EXPECT_FALSE(store->cleaningAll());
    std::vector<std::string> cleaned;
    for (const auto& [id, items] : h.cleans)
        cleaned.push_back(id);
    // Categories are cleaned in catalog order.
    EXPECT_EQ(cleaned, (std::vector<std::string>{"caches", "command", Store::trashId}));
    // Each cleaned category is scanned again once; nothing went to the Trash, so there is no extra
    // Trash scan.
    EXPECT_EQ(h.scans, cleaned);
    EXPECT_EQ(store->report()->title, "Freed 137 bytes");
    EXPECT_EQ(store->report()->message, "All safe categories are clean.");
    // One record for the run.
    ASSERT_EQ(store->log().size(), 1u);
    EXPECT_EQ(store->log()[0].title, "Cleaned all safe categories");
    EXPECT_EQ(store->log()[0].detail, "Freed 137 bytes.");
    // Once the run is over, the safe total is zero.
    EXPECT_EQ(store->safeTotal(), 0);
}

TEST(StoreCleanAllSafe, ItsWarningSaysApartWhatItMovesToTheTrash) {
    auto caches = category("caches");
    auto mine = category("mine", Risk::safe, CleanAction::Kind::trash);
    // A Trash category with a folder of the user's own, so Clean All Safe moves its items to the
    // Trash.
    mine.customFolder = "/home/me/Mine";
    auto moved = category("downloads", Risk::safe, CleanAction::Kind::trash);
    // Moved into Safe from a warning level, so it is taken and its items go to the Trash.
    moved.movedFrom = Level::warning;
    // A Trash category neither moved nor given a folder, so Clean All Safe leaves it.
    auto kept = category("archives", Risk::safe, CleanAction::Kind::trash); // not taken
    auto apps = category("apps", Risk::safe, CleanAction::Kind::trash);
    apps.movedFrom = Level::warning;
    // This item has its own command, so it is deleted rather than moved to the Trash.
    auto flatpak = item("flatpak", 8'000);
    flatpak.command = std::vector<std::string>{"flatpak", "uninstall"};
    const std::map<std::string, std::vector<ScanItem>> contents{
        {"caches", {item("c", 1'000)}},
        {"mine", {item("m", 200), item("n", 300)}},
        {"downloads", {item("d", 40)}},
        {"archives", {item("a", 5)}},
        {"apps", {item("app", 7), flatpak}}}; // the command's item is deleted
    struct Case {
        const char* name;
        std::vector<CleanupCategory> categories;
        StoreText::ToTrash toTrash;
    };
    const Case cases[] = {
        {"only deleted", {caches}, {}},
        {"a folder added", {caches, mine}, {{mine.name}, 500}},
        {"moved into Safe", {caches, moved}, {{moved.name}, 40}},
        {"a trash category left where it was", {caches, kept}, {}},
        {"items run by their command", {apps}, {{apps.name}, 7}},
        {"all", {caches, mine, moved, kept, apps}, {{mine.name, moved.name, apps.name}, 547}},
    };
    for (const auto& c : cases) {
        test::StoreHarness h;
        h.catalog = c.categories;
        h.contents = contents;
        auto store = h.make();
        EXPECT_EQ(store->toTrashInSafe(), c.toTrash) << c.name;
        // Only the case with every category checks the warning: 1,000 + 500 + 40 + 7 + 8,000 =
        // 9,547 bytes, archives' 5 not included.
        if (c.categories.size() == 5) {
            EXPECT_EQ(store->allSafeWarning(),
                      StoreText::allSafeWarning(9'547, {mine.name, moved.name, apps.name}, {},
                                                c.toTrash));
        }
    }
}

TEST(StoreCleanAllSafe, NothingToCleanStillReportsAndRecordsAndFailuresAreCounted) {
    test::StoreHarness h;
    h.catalog = {caches()};
    auto store = h.make();
    auto empty = store->cleanAllSafe();
    h.user.runAll();
    EXPECT_TRUE(h.cleans.empty());
    // With nothing cleaned, the run still reports "Zero KB" and leaves one record.
    EXPECT_EQ(store->report()->title, "Freed Zero KB");
    EXPECT_EQ(store->report()->message, "All safe categories are clean.");
    EXPECT_FALSE(store->report()->hasFailures);
    EXPECT_EQ(store->log().size(), 1u);

    h.contents["caches"] = {item("open", 10)};
    // The store must list the item before Clean All Safe can take it.
    auto scanning = store->scan(caches());
    h.user.runAll();
    h.failing = {"open"};
    auto failing = store->cleanAllSafe();
    h.user.runAll();
    // Within a Clean All Safe run the failure line counts "item", unlike the single clean's
    // message.
    EXPECT_EQ(store->report()->message, "1 item could not be removed:\n\u2022 open: It is in use");
    EXPECT_TRUE(store->report()->hasFailures);
}

TEST(StoreCleanAllSafe, CountsWhatWentToTheTrashApartFromWhatItFreed) {
    test::StoreHarness h;
    auto downloads = category("downloads", Risk::caution, CleanAction::Kind::trash);
    downloads.name = "Downloads Folder";
    h.catalog = {caches(), downloads, trash()};
    test::setSetting(*h.settings, "levelOverrides",
                     nlohmann::json{{"downloads", "Safe to Remove"}});
    h.contents = {{"caches", {item("c", 3'000'000)}},
                  {"downloads", {item("old.iso", 223'100'000), item("b.zip", 100'000)}}};
    auto store = h.make();
    auto run = store->cleanAllSafe();
    h.user.runAll();
    // Only the deleted caches count as freed; the 223.2 MB that went to the Trash is reported
    // apart.
    EXPECT_EQ(store->report()->title, "Freed 3 MB");
    EXPECT_EQ(store->report()->message,
              "Moved to Trash 2 items (223.2 MB). Empty the Trash to free the space.");
    // The record gives both amounts, freed first.
    EXPECT_EQ(store->log()[0].detail, "Freed 3 MB. Moved to Trash 2 items (223.2 MB).");

    // Nothing deleted: the title does not say anything was freed.
    h.contents["downloads"] = {item("new.iso", 5'000'000)};
    auto scanning = store->scan(downloads);
    h.user.runAll();
    auto again = store->cleanAllSafe();
    h.user.runAll();
    // When nothing was deleted, the title names the amount moved to the Trash instead.
    EXPECT_EQ(store->report()->title, "Moved 5 MB to the Trash");
}

// A category another clean is working on (deleting, or waiting for its rescan) is left to that
// clean: it rescans and records the category, and cleaning it twice would record the same bytes
// twice.
TEST(StoreCleanAllSafe, LeavesACategoryToTheCleanAlreadyWorkingOnIt) {
    enum class First { byHand, automatic };
    enum class Second { cleanAllSafe, automatic };
    struct Case {
        const char* name;
        First first;
        Second second;
        // false: the second clean starts while the first is still deleting; true: the deleting
        // ended and only its rescan is still queued.
        bool deleted; // the first clean's deleting ended and its rescan is out
    };
    using Record = std::pair<std::string, std::string>;
    const Record byHand{"Category caches: 150 bytes", "a, b"};
    const Record automatic{"Automatic clean (test): 150 bytes", "Category caches"};
    const Record allSafeNothing{"Cleaned all safe categories", "Freed Zero KB."};
    const Record automaticNothing{"Automatic clean (test): Zero KB",
                                  "Nothing to remove \u2014 everything safe was already clean."};
    for (const Case& c : std::vector<Case>{
             {"by hand, then all safe while deleting", First::byHand, Second::cleanAllSafe, false},
             {"by hand, then all safe before the rescan", First::byHand, Second::cleanAllSafe,
              true},
             {"by hand, then automatic while deleting", First::byHand, Second::automatic, false},
             {"automatic, then all safe while deleting", First::automatic, Second::cleanAllSafe,
              false},
             {"automatic, then all safe before the rescan", First::automatic, Second::cleanAllSafe,
              true}}) {
        test::StoreHarness h;
        h.catalog = {category("caches")};
        h.contents["caches"] = {item("a", 100), item("b", 50)};
        auto store = h.make();

        QCoro::Task<> first;
        if (c.first == First::byHand) {
            first = store->clean(category("caches"), h.contents["caches"]);
            // Runs the deletion only, leaving the rescan queued.
            if (c.deleted) h.user.run();
        } else {
            first = store->runAutomatic("test");
            // The automatic run scans on the user pool and cleans on the background pool.
            h.user.run(); // its scan
            if (c.deleted) h.background.run();
        }
        ASSERT_EQ(h.cleans.size(), c.deleted ? 1u : 0u) << c.name;

        QCoro::Task<> second =
            c.second == Second::cleanAllSafe ? store->cleanAllSafe() : store->runAutomatic("test");
        // Runs the second run's scan, queued behind the first clean's work, before that work ends.
        if (c.second == Second::automatic) h.user.run(1); // its scan still finds both items
        h.runToTheEnd();
        EXPECT_TRUE(first.isReady() && second.isReady()) << c.name;
        // The second run leaves the category to the first, so its bytes are cleaned and recorded
        // once.
        EXPECT_EQ(h.cleans.size(), 1u) << c.name << ": cleaned once";
        EXPECT_TRUE(store->state("caches")->items.empty()) << c.name;
        EXPECT_FALSE(store->state("caches")->cleaning) << c.name;
        std::vector<Record> records;
        for (const auto& record : store->log())
            records.emplace_back(record.title, record.detail);
        std::sort(records.begin(), records.end());
        // The second run's record says nothing was freed.
        std::vector<Record> expected = {c.first == First::byHand ? byHand : automatic,
                                        c.second == Second::cleanAllSafe ? allSafeNothing
                                                                         : automaticNothing};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(records, expected) << c.name;
    }
}

// The same holds for a clean or a move asked for by hand: a card confirmed late, or a second
// sheet, starts nothing on a category whose clean has not yet ended.
TEST(StoreClean, ACleanOrMoveOfACategoryAnotherCleanIsWorkingOnStartsNothing) {
    enum class First { byHand, allSafe };
    enum class Second { clean, move };
    struct Case {
        const char* name;
        First first;
        bool deleted; // the first clean's deleting ended and its rescan is out
        Second second;
    };
    for (const Case& c : std::vector<Case>{
             {"by hand while deleting, then a clean", First::byHand, false, Second::clean},
             {"by hand before the rescan, then a clean", First::byHand, true, Second::clean},
             {"by hand while deleting, then a move", First::byHand, false, Second::move},
             {"all safe while deleting, then a clean", First::allSafe, false, Second::clean},
             {"all safe before the rescan, then a move", First::allSafe, true, Second::move}}) {
        test::StoreHarness h;
        h.catalog = {category("caches")};
        h.contents["caches"] = {item("a", 100), item("b", 50)};
        auto store = h.make();
        const auto listed = h.contents["caches"];

        QCoro::Task<> first = c.first == First::byHand ? store->clean(category("caches"), listed)
                                                       : store->cleanAllSafe();
        // After the deletion only the rescan is left; the second request comes in between.
        if (c.deleted) h.user.run();
        // The count of queued work is kept so the check below can show the refused request added
        // none.
        const std::size_t pending = h.user.pending();
        QCoro::Task<> second = c.second == Second::clean
                                   ? store->clean(category("caches"), listed)
                                   : store->move(category("caches"), listed, h.folder);
        EXPECT_TRUE(second.isReady()) << c.name << ": returned at once";
        EXPECT_EQ(h.user.pending(), pending) << c.name;
        ASSERT_TRUE(store->report()) << c.name << ": never silently";
        // The refusal is reported at once and begins with "Nothing was done".
        EXPECT_EQ(store->report()->message.rfind("Nothing was done", 0), 0u) << c.name;
        h.runToTheEnd();
        EXPECT_TRUE(first.isReady()) << c.name;
        // Only the first clean's removal happened, and no move at all.
        EXPECT_EQ(h.cleans.size(), 1u) << c.name;
        EXPECT_TRUE(h.moves.empty()) << c.name;
        EXPECT_FALSE(store->state("caches")->cleaning) << c.name;
        EXPECT_EQ(store->log().size(), 1u) << c.name << ": the bytes recorded once";
    }
}

// A clean or move changes the files of every category that lists one of its items, the same
// file or one inside or around it: each is measured again, and nothing else.
TEST(StoreClean, EveryCategoryThatListedAnItemIsMeasuredAgain) {
    auto large = category("large", Risk::caution, CleanAction::Kind::trash);
    auto downloads = category("downloads", Risk::caution, CleanAction::Kind::trash);
    struct Case {
        const char* what;
        std::string cleaned;
        std::string listedElsewhere;
        bool measuredAgain;
    } cases[] = {
        {"the same file", "Downloads/big.iso", "Downloads/big.iso", true},
        {"a file in a folder that went", "Downloads/stuff", "Downloads/stuff/big.iso", true},
        {"a folder around a file that went", "Downloads/stuff/big.iso", "Downloads/stuff", true},
        {"only a name alike", "Downloads/stuff", "Downloads/stuff-2", false},
    };
    for (const auto& c : cases) {
        // The same overlaps hold for a move to a folder and for a clean.
        for (bool move : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (move ? ", moved" : ", cleaned"));
            test::StoreHarness h;
            h.catalog = {large, downloads, caches()};
            h.contents = {{"large", {item(c.cleaned, 10)}},
                          {"downloads", {item(c.listedElsewhere, 20)}},
                          {"caches", {item("cache", 5)}}};
            auto store = h.make();
            h.scans.clear();
            // What the other category finds once the change is done.
            h.contents["downloads"] = {};
            auto working = move ? store->move(large, {item(c.cleaned, 10)}, h.folder)
                                : store->clean(large, {item(c.cleaned, 10)});
            h.user.runAll();
            EXPECT_TRUE(working.isReady());
            const std::vector<std::string> again =
                c.measuredAgain ? std::vector<std::string>{"large", "downloads"}
                                : std::vector<std::string>{"large"};
            // Only the changed category, and downloads when its path overlaps, are scanned again;
            // caches never is.
            EXPECT_EQ(h.scans, again);
            EXPECT_EQ(store->state("downloads")->items.empty(), c.measuredAgain);
        }
    }
}

// The store's rule on measurements begun before a change holds for the other categories too.
TEST(StoreClean, AMeasurementOfAnotherCategoryBegunBeforeTheCleanIsNotListedAfterIt) {
    auto large = category("large", Risk::caution, CleanAction::Kind::trash);
    auto downloads = category("downloads", Risk::caution, CleanAction::Kind::trash);
    test::StoreHarness h;
    h.catalog = {large, downloads};
    h.contents = {{"large", {item("big.iso", 10)}}, {"downloads", {item("big.iso", 10)}}};
    auto store = h.make();

    // Queued first, this measurement still sees the file the clean is about to take.
    auto early = store->scan(downloads); // measures the download still there
    auto cleaning = store->clean(large, {item("big.iso", 10)});
    // Runs the queued clean, which was queued second, ahead of the early measurement.
    h.user.run(1); // the clean ends first
    // Its list is about to change: a clean of it now would take what may be gone.
    auto refused = store->clean(downloads, {item("big.iso", 10)});
    EXPECT_TRUE(refused.isReady());
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->message.rfind("Nothing was done", 0), 0u);
    // The early measurement returns, still listing the removed file.
    h.user.run(0); // the early measurement comes back, listing what went
    h.contents["downloads"] = {};
    // The rescan queued after the clean runs, and its empty result replaces the early one.
    h.user.runAll();
    EXPECT_TRUE(cleaning.isReady());
    EXPECT_TRUE(store->state("downloads")->items.empty());
    ASSERT_EQ(h.cleans.size(), 1u) << "nothing cleaned twice";
}

// Clean All Safe measures the Trash again once it is over when it put something there; the
// Trash it empties is the one listed when the user confirmed.
TEST(StoreCleanAllSafe, MeasuresTheTrashAgainAfterTheRunWhenItPutSomethingThere) {
    test::StoreHarness h;
    auto mine = category("mine", Risk::safe, CleanAction::Kind::trash);
    // A Trash category with the user's own folder, so the run puts its draft in the Trash.
    mine.customFolder = "/fixture/Mine";
    h.catalog = {mine, trash(), caches()};
    h.contents = {{"mine", {item("draft", 10)}},
                  {Store::trashId, {item("old", 7)}},
                  {"caches", {item("c", 5)}}};
    auto store = h.make();
    h.scans.clear();
    auto run = store->cleanAllSafe();
    h.user.runAll();
    EXPECT_TRUE(run.isReady());
    std::vector<std::pair<std::string, std::vector<ScanItem>>> cleaned = {
        {"mine", {item("draft", 10)}},
        {Store::trashId, {item("old", 7)}},
        {"caches", {item("c", 5)}}};
    // The Trash is emptied of only the item listed before the run; the draft the run moved there
    // is not removed.
    EXPECT_EQ(h.cleans, cleaned) << "the Trash as it was listed, never what the run put there";
    // After the run the Trash is measured once more, because the run put the draft there.
    EXPECT_EQ(h.scans,
              (std::vector<std::string>{"mine", Store::trashId, "caches", Store::trashId}));
}

// What a kill (SIGKILL) leaves for the next start: the settings files as they are, opened by
// `next` over the disk as `killed` left it.
namespace {
// Waits for pending settings writes, then copies every file whose name starts with "settings.json"
// into the next harness's folder, so the next start opens them as the kill left them.
void startAfterKill(test::StoreHarness& killed, test::StoreHarness& next) {
    test::settleSettings(*killed.settings);
    for (const auto& entry : std::filesystem::directory_iterator(killed.folder))
        if (entry.path().filename().string().starts_with("settings.json"))
            std::filesystem::copy(entry.path(),
                                  std::filesystem::path(next.folder) / entry.path().filename(),
                                  std::filesystem::copy_options::overwrite_existing);
    next.settings = test::settingsAt(next.folder + "/settings.json");
    // The next start sees the same contents on disk.
    next.contents = killed.contents;
}
} // namespace

// A run leaves one record. Killed before its end (SIGKILL), it leaves that record as it stood
// after its last finished category, which the next start puts in the history; a category whose
// removal a quit stopped halfway counts what went of it.
TEST(StoreCleanAllSafe, ARunLeavesOneRecordThatAKillMidwayKeepsAsItStood) {
    test::StoreHarness h;
    h.catalog = {test::category("logs"), test::category("caches")};
    h.contents["logs"] = {item("old.log", 4'000)};
    h.contents["caches"] = {item("big-cache", 900'000)};
    // The harness removes only 300,000 bytes of big-cache, as a removal stopped halfway would.
    h.stoppedHalfway["big-cache"] = 300'000;
    auto store = h.make();
    const std::string file = h.folder + "/settings.json";
    test::StoreHarness next; // the next start, after a kill
    // Waits for pending writes of both harnesses before reading the stored history from disk.
    auto savedRecords = [&](const std::string& folder) {
        test::settleSettings(*h.settings);
        if (folder != h.folder) test::settleSettings(*next.settings);
        const auto stored = test::settingsAt(folder + "/settings.json");
        return StoredLists::history(*stored).value;
    };

    auto running = store->cleanAllSafe();
    // One step cleans logs; the caches are still queued.
    h.user.run(); // the logs are cleaned; the caches not yet
    EXPECT_EQ(h.cleans.size(), 1u);
    // While the run is under way its record is kept apart from the history.
    EXPECT_TRUE(savedRecords(h.folder).empty()) << "the run's record is not in the history yet";
    {
        startAfterKill(h, next);
        auto restarted = next.make();
        // The next start measures what is left of the category the run was in before it writes the
        // kept record.
        next.user.runAll(); // what is left of the category it was in is measured
        ASSERT_EQ(restarted->log().size(), 1u);
        EXPECT_EQ(restarted->log()[0].title, "Cleaned all safe categories");
        EXPECT_TRUE(restarted->log()[0].detail.starts_with("Freed 4 KB."))
            << restarted->log()[0].detail;
        EXPECT_TRUE(restarted->log()[0].detail.ends_with(
            "The run was stopped before its end, at Category logs; what it had not reached was "
            "left as it is."))
            << restarted->log()[0].detail;
        EXPECT_EQ(savedRecords(next.folder).size(), 1u) << "saved once it is taken in";
        restarted.reset();
        // The kept record is cleared once taken in, so a further start adds nothing.
        EXPECT_EQ(next.make()->log().size(), 1u) << "taken in once";
    }

    h.user.runAll();
    test::deliver();
    ASSERT_EQ(store->log().size(), 1u);
    EXPECT_EQ(store->log()[0].title, "Cleaned all safe categories");
    // 4,000 + 300,000 = 304,000 bytes, shown as 304 KB.
    EXPECT_EQ(store->log()[0].detail.rfind("Freed 304 KB.", 0), 0u) << store->log()[0].detail;
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->title, "Freed 304 KB");
    auto saved = savedRecords(h.folder);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].id, store->log()[0].id);
    // The stored record carries the finished run's detail, not the one kept while the run was
    // under way.
    EXPECT_EQ(saved[0].detail, store->log()[0].detail)
        << "the finished run's words, not the kept ones";
    const auto stored = test::settingsAt(file);
    // The kept run is removed once the run has ended.
    EXPECT_FALSE(test::hasSetting(*stored, SettingsKeys::runUnderway));
}

// Killed in the middle of a category (a cache of many files partly deleted), the record the
// next start takes in counts what that category lost, measured then.
TEST(StoreCleanAllSafe, AKillInTheMiddleOfACategoryCountsWhatItRemoved) {
    test::StoreHarness h;
    h.catalog = {test::category("logs"), test::category("npm"), test::category("caches")};
    h.contents["logs"] = {item("old.log", 4'000)};
    h.contents["npm"] = {item("_cacache", 2'000'000), item("_logs", 100'000)};
    h.contents["caches"] = {item("big-cache", 900'000)};
    auto store = h.make();
    auto running = store->cleanAllSafe();
    // Up to the moment npm's clean is under way.
    auto reached = [&] {
        // The run stores how far it has come; the loop stops as soon as it names npm.
        auto run = StoredLists::runUnderway(*h.settings);
        return run && run->reachedName == "Category npm";
    };
    while (h.user.pending() > 0 && !reached())
        h.user.run();
    ASSERT_TRUE(reached());
    // Only logs has been cleaned; npm's clean is under way.
    ASSERT_EQ(h.cleans.size(), 1u) << "npm's clean has not ended";

    // SIGKILL: 1.2 MB of the cache gone, its logs untouched.
    test::StoreHarness next;
    startAfterKill(h, next);
    // The next start reads 800,000 bytes left of the 2,000,000-byte cache: 1,200,000 removed,
    // which with logs' 4,000 is shown as 1.2 MB.
    next.onDisk[item("_cacache", 0).url] = 800'000;
    auto restarted = next.make();
    next.user.runAll();
    ASSERT_EQ(restarted->log().size(), 1u);
    EXPECT_EQ(restarted->log()[0].title, "Cleaned all safe categories");
    // _logs is still at its 100,000 bytes, so it adds nothing to the amount freed.
    EXPECT_EQ(restarted->log()[0].detail,
              "Freed 1.2 MB. The run was stopped before its end, at Category npm; what it had not "
              "reached was left as it is.");
    test::settleSettings(*next.settings);
    // The next start clears the kept run once it has taken it in.
    EXPECT_FALSE(test::hasSetting(*test::settingsAt(next.folder + "/settings.json"),
                                  SettingsKeys::runUnderway));
}

// An item whose size cannot be told at the next start (on a drive not plugged in, or one that
// may not answer) is not counted as removed: the record reads as for an item left untouched.
TEST(StoreCleanAllSafe, AKilledRunsItemThatCannotBeReadIsNotCountedAsRemoved) {
    // Kills a run in npm and returns the detail of the record the next start writes, with the
    // cache either readable or not.
    auto recordAfterKill = [](bool readable) {
        test::StoreHarness h;
        h.catalog = {test::category("npm")};
        h.contents["npm"] = {item("_cacache", 2'000'000)};
        auto store = h.make();
        auto running = store->cleanAllSafe();
        // The run is reached once anything is kept for it.
        auto reached = [&] { return StoredLists::runUnderway(*h.settings).has_value(); };
        while (h.user.pending() > 0 && !reached())
            h.user.run();
        EXPECT_TRUE(reached());
        test::StoreHarness next;
        startAfterKill(h, next);
        const std::string cache = item("_cacache", 0).url;
        if (readable)
            next.onDisk[cache] = 2'000'000;
        else
            next.unreadable.insert(cache);
        auto restarted = next.make();
        next.user.runAll();
        return restarted->log().empty() ? std::string() : restarted->log()[0].detail;
    };
    const std::string untouched = recordAfterKill(true);
    ASSERT_FALSE(untouched.empty());
    // An unreadable cache gives the same record as one left untouched.
    EXPECT_EQ(recordAfterKill(false), untouched);
}
