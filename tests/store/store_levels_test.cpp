// SPDX-License-Identifier: GPL-3.0-or-later
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "store_harness.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::category;
using test::item;

namespace {

// A safe cache, a caution log, a review-only row and a dangerous download folder.
std::vector<CleanupCategory> rows() {
    // The review row is a caution row whose action is reviewOnly, which keeps it out of level
    // moves.
    auto review = category("review", Risk::caution, CleanAction::Kind::reviewOnly);
    return {category("cache"), category("logs", Risk::caution), review,
            category("downloads", Risk::danger, CleanAction::Kind::trash)};
}

// Throws when the id is missing, so a test fails with the id named instead of reading a dangling
// reference.
const CleanupCategory& find(const Store& store, const std::string& id) {
    for (const auto& c : store.categories())
        if (c.id == id) return c;
    throw std::runtime_error("no category " + id);
}

} // namespace

TEST(StoreLevels, MovesAreSavedAsOverridesAndShownWithWhereTheyCameFrom) {
    test::StoreHarness h;
    h.catalog = rows();
    h.access = false;
    Store store(h.services());
    QSignalSpy categoriesSpy(&store, &Store::categoriesChanged);

    // "unknown" is in no category and is passed over; the whole batch raises categoriesChanged
    // once.
    store.move({"logs", "downloads", "review", "unknown"}, Level::safe);
    EXPECT_EQ(find(store, "logs").risk, Risk::safe);
    // movedFrom is the level the row's own risk gives: caution is warning, danger is redFlag.
    EXPECT_EQ(find(store, "logs").movedFrom, Level::warning);
    EXPECT_EQ(find(store, "downloads").movedFrom, Level::redFlag);
    EXPECT_EQ(find(store, "review").risk, Risk::caution) << "review-only rows stay";
    // Each override is keyed by category id and holds the level's raw value; review and unknown
    // get no entry.
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides"),
              (nlohmann::json{{"downloads", "Safe to Remove"}, {"logs", "Safe to Remove"}}));
    EXPECT_EQ(categoriesSpy.count(), 1);

    // Back to its own level: the override goes, and so does movedFrom.
    store.move({"logs"}, Level::warning);
    EXPECT_EQ(find(store, "logs").risk, Risk::caution);
    EXPECT_FALSE(find(store, "logs").movedFrom);
    store.moveBack("downloads");
    EXPECT_FALSE(find(store, "downloads").movedFrom);
    // Once both rows are back at their own levels, the overrides are an empty object, not an
    // absent key.
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides"), nlohmann::json::object());

    // Protected takes nothing and saves nothing.
    test::removeSetting(*h.settings, "levelOverrides");
    store.move({"cache"}, Level::protected_);
    EXPECT_FALSE(test::hasSetting(*h.settings, "levelOverrides"));
    // Still 3 after four calls that move levels, so the protected move raised no signal.
    EXPECT_EQ(categoriesSpy.count(), 3);

    // A review-only row changes nothing, but the lists are still saved and rebuilt.
    store.move({"review"}, Level::redFlag);
    // The empty object is written back and categoriesChanged rises to 4, although the review row
    // itself stays where it was.
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides"), nlohmann::json::object());
    EXPECT_EQ(categoriesSpy.count(), 4);

    // The overrides are read back by the next store.
    store.move({"cache"}, Level::redFlag);
    // A second store over the same settings reads the saved override: cache goes from safe to
    // danger and remembers safe as where it came from.
    Store again(h.services());
    EXPECT_EQ(find(again, "cache").risk, Risk::danger);
    EXPECT_EQ(find(again, "cache").movedFrom, Level::safe);
}

TEST(StoreLevels, CustomFoldersAreAddedScannedMovedAndRemoved) {
    test::StoreHarness h;
    h.catalog = rows();
    h.access = false;
    const std::string kept = test::makeFolder(h.folder + "/Kept");
    const std::string old = test::makeFolder(h.folder + "/Old");
    Store store(h.services());

    // Cancelling the chooser changes and measures nothing.
    auto cancelled = store.addFolders(Level::safe);
    // The chooser answers at once, and delivering posted events then lets the coroutine reach its
    // end.
    test::deliver();
    EXPECT_TRUE(cancelled.isReady());
    EXPECT_EQ(store.categories().size(), 4u);
    EXPECT_FALSE(test::hasSetting(*h.settings, "customFolders"));

    // The system's own folders are refused with an alert; the rest become categories.
    h.chosenFolders = {kept, "/usr", old, kept};
    auto adding = store.addFolders(Level::warning);
    test::deliver();
    ASSERT_EQ(h.alerts.size(), 1u);
    EXPECT_EQ(h.alerts[0].first, "/usr can't be added");
    ASSERT_EQ(store.categories().size(), 6u);
    // Added folders come after the four catalog rows, named after the folder's last path
    // component.
    const CleanupCategory added = store.categories()[4];
    EXPECT_EQ(added.name, "Kept");
    // Level::warning gives the caution risk.
    EXPECT_EQ(added.risk, Risk::caution);
    EXPECT_EQ(added.customFolder, kept);
    EXPECT_EQ(store.customFolders()[1].path, old);
    // Measured one after another.
    EXPECT_EQ(h.user.pending(), 1u);
    // Set after the job was queued but before it runs, which works because the items service reads
    // contents only when it is called.
    h.contents[added.id] = {item("old.zip", 10)};
    h.user.runAll();
    EXPECT_TRUE(adding.isReady());
    EXPECT_EQ(h.scans, (std::vector<std::string>{added.id, store.categories()[5].id}));
    EXPECT_EQ(store.total(added.id), 10);

    // A move stores the level's raw value, not its title.
    store.move({added.id}, Level::redFlag);
    // "Red Flag" is the level's raw value, stored both in the store's list and in the settings.
    EXPECT_EQ(store.customFolders()[0].level, "Red Flag");
    EXPECT_EQ(store.categories()[4].risk, Risk::danger);
    EXPECT_EQ((*test::setting(*h.settings, "customFolders"))[0]["level"], "Red Flag");

    // Removing drops its items; the folder on disk stays.
    QSignalSpy stateSpy(&store, &Store::categoryStateChanged);
    store.removeCustomFolder(store.categories()[4]);
    // Its state is dropped and categoryStateChanged is raised once for it.
    EXPECT_EQ(store.state(added.id), nullptr);
    EXPECT_EQ(stateSpy.count(), 1);
    EXPECT_EQ(store.categories().size(), 5u);
    EXPECT_EQ(test::setting(*h.settings, "customFolders")->size(), 1u);
    EXPECT_TRUE(test::exists(kept));
    // The copy refers to a folder already removed, so the second removal finds nothing and the
    // count stays at 5.
    store.removeCustomFolder(added); // already gone: nothing
    EXPECT_EQ(store.categories().size(), 5u);
}

// A folder the user added is cleaned only by its own category, when asked: what another
// category lists in it, or above it, leaves that category's list and its cleans.
TEST(StoreLevels, AFolderTheUserAddedIsLeftOutOfEveryOtherCategory) {
    test::StoreHarness h;
    h.catalog = {category("cache")};
    const std::string cache = test::makeFolder(h.folder + "/cache");
    const std::string keep = test::makeFolder(cache + "/keep");
    test::makeFolder(cache + "/holder/inner");
    // Makes an item whose id and url are the path itself rather than "/fixture/" + name.
    auto at = [](const std::string& path) {
        ScanItem made = item(path, 10);
        made.id = made.url = path;
        return made;
    };
    // Four items: the folder to be added, an item inside it, a folder above the other folder to be
    // added, and one unrelated item.
    h.contents["cache"] = {at(keep), at(keep + "/x"), at(cache + "/holder"), at(cache + "/old")};
    auto store = h.make();
    ASSERT_EQ(store->state("cache")->items.size(), 4u);

    // Adding "keep" drops keep and keep/x, which lie in it; adding holder/inner drops holder,
    // which lies above it; only old stays.
    h.chosenFolders = {keep, cache + "/holder/inner"};
    auto adding = store->addFolders(Level::warning);
    test::deliver();
    // The list is filtered as soon as the folders are added, before their measuring jobs run.
    EXPECT_EQ(store->state("cache")->items, std::vector<ScanItem>{at(cache + "/old")})
        << "at once, before any rescan";
    h.user.runAll();
    EXPECT_EQ(store->state("cache")->items, std::vector<ScanItem>{at(cache + "/old")});

    // The harness still returns all four items, so the filter is applied to every scan, not only
    // to the list held when the folders were added.
    auto rescanning = store->scan(h.catalog[0]);
    h.user.runAll();
    EXPECT_EQ(store->state("cache")->items, std::vector<ScanItem>{at(cache + "/old")});
    auto cleaning = store->cleanAllSafe();
    h.user.runAll();
    ASSERT_EQ(h.cleans.size(), 1u);
    // The one clean of the cache category gets only old.
    EXPECT_EQ(h.cleans[0].second, std::vector<ScanItem>{at(cache + "/old")});

    // An added folder that holds another added folder leaves that one out too.
    h.chosenFolders = {cache};
    auto outer = store->addFolders(Level::safe);
    test::deliver();
    h.user.runAll();
    const CleanupCategory added = store->categories().back();
    ASSERT_EQ(added.customFolder, cache);
    // "keep" is an added folder inside this one, so the new category's own scan leaves it out and
    // keeps only old.
    h.contents[added.id] = {at(keep), at(cache + "/old")};
    auto measuring = store->scan(added);
    h.user.runAll();
    EXPECT_EQ(store->state(added.id)->items, std::vector<ScanItem>{at(cache + "/old")});
}

TEST(StoreLevels, OneDamagedEntryCostsOnlyItselfAndUnreadableListsAreKeptAside) {
    test::StoreHarness h;
    h.catalog = rows();
    h.access = false;
    // Only logs holds a readable entry; cache's value is a number and downloads' value "Review" is
    // not a level value the store reads.
    test::setSetting(
        *h.settings, "levelOverrides",
        nlohmann::json{{"logs", "Safe to Remove"}, {"cache", 7}, {"downloads", "Review"}});
    // custom-1 has no level and is dropped; custom-2 is kept.
    const auto folders = nlohmann::json::array(
        {{{"id", "custom-1"}, {"path", h.folder}},
         {{"id", "custom-2"}, {"path", h.folder}, {"level", "Safe to Remove"}}});
    test::setSetting(*h.settings, "customFolders", folders);
    {
        Store store(h.services());
        EXPECT_EQ(store.levelOverrides(), (LevelOverrides::Overrides{{"logs", Level::safe}}));
        ASSERT_EQ(store.customFolders().size(), 1u);
        EXPECT_EQ(store.customFolders()[0].id, "custom-2");
        // The first save keeps the whole original object aside under levelOverrides.unreadable,
        // the readable logs entry included.
        store.move({"downloads"}, Level::warning);
        EXPECT_EQ(
            test::setting(*h.settings, "levelOverrides.unreadable"),
            (nlohmann::json{{"logs", "Safe to Remove"}, {"cache", 7}, {"downloads", "Review"}}))
            << "the entries that could not be read are kept aside";
        EXPECT_EQ(test::setting(*h.settings, "customFolders.unreadable"), folders);
    }

    // A string where a map belongs and an object where an array belongs: nothing at all can be
    // read from either.
    test::setSetting(*h.settings, "levelOverrides", "not a map");
    test::setSetting(*h.settings, "customFolders", nlohmann::json::object());
    Store store(h.services());
    EXPECT_TRUE(store.levelOverrides().empty());
    EXPECT_TRUE(store.customFolders().empty());
    // Reading alone leaves the damaged value in place.
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides"), "not a map")
        << "reading changes nothing";
    // The first save moves both damaged values aside and writes fresh ones: the logs override and
    // an empty folder list.
    store.move({"logs"}, Level::safe);
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides.unreadable"), "not a map");
    EXPECT_EQ(test::setting(*h.settings, "customFolders.unreadable"), nlohmann::json::object());
    EXPECT_EQ(test::setting(*h.settings, "levelOverrides"),
              (nlohmann::json{{"logs", "Safe to Remove"}}));
    EXPECT_EQ(test::setting(*h.settings, "customFolders"), nlohmann::json::array());
}
