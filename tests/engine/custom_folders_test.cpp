// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/catalog.h"
#include "engine/custom_folders.h"
#include "engine/level_overrides.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using nlohmann::json;

namespace {

// Gives each test an emptied home and a fresh settings store backed by a settings.json inside it,
// so stored values written by one test never reach the next.
class YourLevelsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::clearHome();
        // clearHome runs first, so the settings file behind this store starts out absent.
        settings_ = test::settingsAt(test::home() + "/settings.json");
    }
    // Builds a path under the test home; rest is expected to begin with a slash.
    std::string home(const std::string& rest) { return test::home() + rest; }
    std::shared_ptr<Settings> settings_;
};

} // namespace

TEST_F(YourLevelsTest, LevelOverridesKeepOnlyRawLevels) {
    // With nothing stored yet, load yields an empty map rather than failing.
    EXPECT_TRUE(LevelOverrides::load(*settings_).empty());
    // save returns nullopt on success, and the levels are written as their display names, as the
    // next check shows.
    ASSERT_EQ(LevelOverrides::save({{"downloads", Level::safe}, {"archives", Level::redFlag}},
                                   *settings_),
              std::nullopt);
    EXPECT_EQ(test::setting(*settings_, "levelOverrides"),
              json({{"downloads", "Safe to Remove"}, {"archives", "Red Flag"}}));
    EXPECT_EQ(
        LevelOverrides::load(*settings_),
        (LevelOverrides::Overrides{{"downloads", Level::safe}, {"archives", Level::redFlag}}));

    // Unknown or wrongly cased text is dropped entry by entry: of the three entries only b, as
    // "Yellow Warning", comes back as warning.
    test::setSetting(*settings_, "levelOverrides",
                     json{{"a", "Review"}, {"b", "Yellow Warning"}, {"c", "protected"}});
    EXPECT_EQ(LevelOverrides::load(*settings_), (LevelOverrides::Overrides{{"b", Level::warning}}));
    // Unlike unknown text, a value that is not a string empties the whole result, even though a
    // holds a good level.
    test::setSetting(*settings_, "levelOverrides", json{{"a", "Safe to Remove"}, {"b", 3}});
    EXPECT_TRUE(LevelOverrides::load(*settings_).empty())
        << "one value that is not text spoils them all";
    // A stored value that is not an object also loads as empty.
    test::setSetting(*settings_, "levelOverrides", "Safe to Remove");
    EXPECT_TRUE(LevelOverrides::load(*settings_).empty());
}

TEST_F(YourLevelsTest, CustomFoldersRoundTripAndADamagedListIsNone) {
    // Three bookmark shapes: bytes, no bookmark, and an empty one; the round trip must keep absent
    // and empty apart.
    std::vector<CustomFolder> folders{
        {"custom-1", "/data/photos", "Red Flag", std::vector<std::uint8_t>{0, 1, 0xFE, 0xFF}},
        {"custom-2", "/data/a \"quoted\" name", "Safe to Remove", std::nullopt},
        {"custom-3", "/data/empty-bookmark", "Protected", std::vector<std::uint8_t>{}}};
    ASSERT_EQ(CustomFolders::save(folders, *settings_), std::nullopt);
    // The raw stored array, kept so the altered copies below can be built from it.
    auto stored = *test::setting(*settings_, "customFolders");
    // Bookmark bytes are stored as base64 text under a bookmark key.
    EXPECT_EQ(stored[0], json({{"id", "custom-1"},
                               {"path", "/data/photos"},
                               {"level", "Red Flag"},
                               {"bookmark", "AAH+/w=="}}));
    // A nullopt bookmark writes no key at all, which is how load tells it from an empty one.
    EXPECT_FALSE(stored[1].contains("bookmark"));
    EXPECT_EQ(CustomFolders::load(*settings_), folders);

    auto withExtra = stored;
    // An unknown key on an otherwise good entry.
    withExtra[1]["color"] = "blue";
    test::setSetting(*settings_, "customFolders", withExtra);
    EXPECT_EQ(CustomFolders::load(*settings_), folders) << "other keys are ignored";

    // Each damaged list (an entry with no level, a bookmark that is not base64, a numeric id, a
    // value that is not an array) loads as no folders at all, even when a good entry comes before
    // the bad one.
    for (json damaged :
         {json::array({stored[0], {{"id", "x"}, {"path", "/p"}}}),
          json::array(
              {{{"id", "x"}, {"path", "/p"}, {"level", "Red Flag"}, {"bookmark", "not base64!"}}}),
          json::array({{{"id", 7}, {"path", "/p"}, {"level", "Red Flag"}}}), json("text")}) {
        test::setSetting(*settings_, "customFolders", damaged);
        EXPECT_TRUE(CustomFolders::load(*settings_).empty()) << damaged.dump();
    }
}

TEST_F(YourLevelsTest, HandEditedFoldersThatChoosingWouldRefuseAreNotRead) {
    // The home under a second name, to check that path checks see through links.
    test::makeLink(test::home(), home("/h")); // the home under another name
    const std::string keep = test::makeFolder(home("/keep"));
    // A trailing slash is accepted and removed, so the stored path matches what choosing would
    // store.
    auto written = CustomFolders::fromJson(
        json{{"id", "custom-5"}, {"path", keep + "/"}, {"level", "Review"}});
    ASSERT_TRUE(written);
    EXPECT_EQ(written->path, keep) << "in the form adding keeps";
    // Each entry is refused: the id app-support, the home itself, a system folder, a relative
    // path, and the home reached through the link.
    for (json entry :
         {json{{"id", "app-support"}, {"path", "/data/x"}, {"level", "Safe to Remove"}},
          json{{"id", "custom-1"}, {"path", test::home()}, {"level", "Safe to Remove"}},
          json{{"id", "custom-2"}, {"path", "/usr"}, {"level", "Safe to Remove"}},
          json{{"id", "custom-3"}, {"path", "data/x"}, {"level", "Safe to Remove"}},
          json{{"id", "custom-4"}, {"path", home("/h")}, {"level", "Safe to Remove"}}})
        EXPECT_FALSE(CustomFolders::fromJson(entry)) << entry.dump();
}

// touches is true for the folder, anything inside it, and any folder holding it; keeper shows that
// a shared name prefix without a slash is not inside.
TEST_F(YourLevelsTest, AFolderTouchesWhatItIsHoldsOrLiesIn) {
    const std::string keep = test::makeFolder(home("/.cache/keep"));
    // A link to .cache, so linked/keep must resolve to the stored folder.
    test::makeLink(home("/.cache"), home("/linked"));
    const std::vector<CustomFolder> folders{{"custom-1", keep, "Review", std::nullopt}};
    struct Case {
        std::string path;
        bool touches;
    } cases[] = {
        {keep, true},
        {keep + "/x", true},
        {home("/.cache"), true},
        {home("/.cache/keeper"), false},
        {home("/.cache/other"), false},
        {home("/linked/keep"), true},
        {home("/linked/other"), false},
    };
    // A lookup map passed in and reused by every call, including the one with no folders.
    std::unordered_map<std::string, std::optional<std::string>> parents;
    for (const auto& c : cases)
        EXPECT_EQ(CustomFolders::touches(c.path, folders, parents), c.touches) << c.path;
    // With no custom folders nothing is touched.
    EXPECT_FALSE(CustomFolders::touches(keep, {}, parents));
}

TEST_F(YourLevelsTest, ChoosingFoldersRefusesTheSystemsOwn) {
    std::string h = test::home();
    test::makeFolder(h + "/Library/Caches");
    test::makeFolder(h + "/Work/Real");
    test::makeLink(h + "/Work/Real", h + "/Work/LinkA");
    test::makeLink(h + "/Work/Real", h + "/Work/LinkB");
    test::makeFolder(h + "/Known");
    test::makeFolder(h + "/Documents/*"); // would be read as every folder of Documents
    // Known is already a custom folder, so choosing it again neither adds nor refuses it.
    std::vector<CustomFolder> existing{{"custom-K", h + "/Known", "Red Flag", std::nullopt}};

    auto choice = CustomFolders::choose(Level::warning, existing,
                                        {"/", h, h + "/Library", h + "/Library/Caches",
                                         h + "/Work/LinkA", h + "/Work/LinkB", h + "/Known",
                                         "/System", "/etc", h + "/.local/share/Trash",
                                         h + "/Work/Real/../Real", h + "/Documents/*"});
    // Refused names are shown home-shortened, except the home itself, which stays in full; Library
    // is refused while Library/Caches inside it is accepted.
    EXPECT_EQ(choice.refusedNames,
              (std::vector<std::string>{"/", h, "~/Library", "/System", "/etc",
                                        "~/.local/share/Trash", "~/Documents/*"}));
    // LinkA, LinkB and Real/../Real all resolve to Work/Real and are added once, not refused.
    ASSERT_EQ(choice.added.size(), 2u);
    EXPECT_EQ(choice.added[0].path, h + "/Library/Caches");
    EXPECT_EQ(choice.added[1].path, h + "/Work/Real")
        << "a link is stored as the folder it leads to";
    // Level::warning is stored under its display name.
    EXPECT_EQ(choice.added[1].level, "Yellow Warning");
    EXPECT_TRUE(choice.added[0].id.starts_with("custom-"));
    // The id is the seven letters of "custom-" followed by 36 more characters, and differs between
    // folders.
    EXPECT_EQ(choice.added[0].id.size(), 7u + 36u);
    EXPECT_NE(choice.added[0].id, choice.added[1].id);

    // Refused names are joined with a comma and a space.
    EXPECT_EQ(CustomFolders::refusedMessage({"/", "/System"}), "/, /System can't be added");
    EXPECT_EQ(CustomFolders::panelPrompt(Level::redFlag), "Add to Move to Backup");
    EXPECT_EQ(CustomFolders::panelMessage(Level::warning),
              "Choose folders to add to Review. What is inside them is listed, and cleaning moves "
              "it to the Trash.");
}

// Every stored level becomes a trashing category that is never protected; Protected and Review
// both fall back to caution.
TEST_F(YourLevelsTest, ACustomFolderBecomesATrashingCategory) {
    std::string h = test::home();
    struct Case {
        const char* level;
        Risk risk;
    } cases[] = {{"Safe to Remove", Risk::safe},
                 {"Yellow Warning", Risk::caution},
                 {"Red Flag", Risk::danger},
                 {"Protected", Risk::caution},
                 {"Review", Risk::caution}};
    for (const auto& c : cases) {
        auto category =
            CustomFolders::category({"custom-A", h + "/Work/Stuff", c.level, std::nullopt});
        EXPECT_EQ(category.risk, c.risk) << c.level;
        EXPECT_EQ(category.action.kind, CleanAction::Kind::trash);
        EXPECT_NE(category.level(), Level::protected_);
    }
    auto category =
        CustomFolders::category({"custom-A", h + "/Work/Stuff", "Protected", std::nullopt});
    EXPECT_EQ(category.id, "custom-A");
    EXPECT_EQ(category.name, "Stuff");
    EXPECT_EQ(category.summary, "~/Work/Stuff");
    EXPECT_EQ(category.info, "A folder you added. Everything inside ~/Work/Stuff is listed, and "
                             "cleaning moves it to the "
                             "Trash, so you can put anything back. The folder itself stays. It is "
                             "only ever cleaned when "
                             "you ask — never on a schedule.");
    EXPECT_EQ(category.symbol, "folder");
    EXPECT_EQ(category.group, CategoryGroup::personal);
    EXPECT_EQ(category.source, (Source{Source::Kind::contents, {h + "/Work/Stuff"}, 0}));
    EXPECT_TRUE(category.neverAutomatic);
    EXPECT_EQ(category.customFolder, h + "/Work/Stuff");
    // A folder stored as Protected is still offered for cleaning, at the warning level.
    EXPECT_EQ(category.level(), Level::warning);
    // Paths outside the home are shown in full.
    EXPECT_EQ(CustomFolders::category({"c", "/srv/data", "Red Flag", std::nullopt}).summary,
              "/srv/data");
}

// offersMove must be true exactly for danger categories that delete or trash, checked across the
// whole catalog.
TEST(OffersMove, OnlyRiskyDeletingOrTrashingCategories) {
    EXPECT_TRUE(offersMove(*Catalog::find("ios-backups")));
    EXPECT_FALSE(offersMove(*Catalog::find("downloads")));
    for (const auto& category : Catalog::all()) {
        bool expected =
            category.risk == Risk::danger && (category.action.kind == CleanAction::Kind::delete_ ||
                                              category.action.kind == CleanAction::Kind::trash);
        EXPECT_EQ(offersMove(category), expected) << category.id;
        // Pins reviewOnly categories to false, even if their risk is danger.
        if (category.action.kind == CleanAction::Kind::reviewOnly) {
            EXPECT_FALSE(offersMove(category));
        }
    }
}
