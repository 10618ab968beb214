// SPDX-License-Identifier: GPL-3.0-or-later
// What the scanning hero, the running-now section, the banners, the access setup and the
// window's actions show and decide, without a window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "mainwindow/full_disk_access_banner.h"
#include "mainwindow/full_disk_access_setup.h"
#include "mainwindow/main_window_values.h"
#include "mainwindow/report_banner.h"
#include "mainwindow/running_now_section.h"
#include "mainwindow/scanning_hero.h"
#include "store/store_harness.h"

using namespace bramwick;

namespace {

// Categories c0 up to c{count-1}, named "Category 0" onward, in that order.
std::vector<CleanupCategory> listed(int count) {
    std::vector<CleanupCategory> categories;
    for (int i = 0; i < count; ++i) {
        auto c = test::category(fmt::format("c{}", i));
        c.name = fmt::format("Category {}", i);
        categories.push_back(c);
    }
    return categories;
}

// The ids of the first `count` categories from listed, used as the done set.
std::set<std::string> firstIds(int count) {
    std::set<std::string> ids;
    for (int i = 0; i < count; ++i)
        ids.insert(fmt::format("c{}", i));
    return ids;
}

} // namespace

TEST(ScanningHeroValues, PercentOfCategoriesDone) {
    struct Case {
        int listed, done;
        const char* percent;
        const char* line;
    };
    // An empty list reads as 0 of 1 and 0%. 1 of 8 is 12.5%, which shows as 13%; 1 of 45 is about
    // 2.2%, which shows as 2%.
    for (const Case& c :
         {Case{0, 0, "0%", "0 of 1 measured"}, Case{45, 1, "2%", "1 of 45 measured"},
          Case{45, 45, "100%", "45 of 45 measured"}, Case{8, 1, "13%", "1 of 8 measured"}}) {
        const auto p = ScanningHeroValues::progress(listed(c.listed), firstIds(c.done), {});
        EXPECT_EQ(ScanningHeroValues::percentText(p), c.percent);
        EXPECT_EQ(ScanningHeroValues::progressLine(p), c.line);
    }
}

TEST(ScanningHeroValues, CurrentCategoryAndWhatWasFound) {
    auto categories = listed(4);
    std::map<std::string, Store::CategoryState> states;
    states["c0"].items = {test::item("a", 100), test::item("b", 50)};
    states["c1"].scanned = true; // measured, nothing found
    states["c3"].scanning = true;
    states["c2"].scanning = true;
    states["elsewhere"].items = {test::item("x", 1'000)};
    // Only ids in the list count. Done is c0 and c1, which gives 2, and found is 100 + 50 from c0,
    // which gives 150.
    const auto p = ScanningHeroValues::progress(categories, {"c0", "c1", "elsewhere"}, states);
    EXPECT_EQ(p.done, 2) << "ids outside the list are not counted";
    EXPECT_EQ(p.found, 150) << "nor is what they found";
    ASSERT_TRUE(p.current);
    EXPECT_EQ(*p.current, "Category 2") << "the earlier in list order is named";
    EXPECT_EQ(ScanningHeroValues::progressLine(p), "Measuring Category 2 \u00b7 2 of 4");
    // The hero shows only while scanning, and never in the classic skin.
    EXPECT_TRUE(ScanningHeroValues::shown(true, Skin::nightfall));
    EXPECT_FALSE(ScanningHeroValues::shown(true, Skin::classic));
    EXPECT_FALSE(ScanningHeroValues::shown(false, Skin::hibernia));
}

TEST(RunningNowValues, SwapCpuAndContent) {
    RunningSnapshot snapshot;
    // A default snapshot has not been scanned, so it reads as checking. Once scanned with no
    // items, it reads as nothing.
    EXPECT_EQ(RunningNowValues::content(snapshot), RunningNowValues::Content::checking);
    snapshot.scanned = true;
    EXPECT_EQ(RunningNowValues::content(snapshot), RunningNowValues::Content::nothing);
    snapshot.items.push_back({"sim-1", RunningItem::Simulator{"1"}, "iPhone 15", "booted", 3, 5});
    EXPECT_EQ(RunningNowValues::content(snapshot), RunningNowValues::Content::rows);

    // The default swap gives no text, and neither does -1. Two billion bytes reads as 2 GB.
    EXPECT_EQ(RunningNowValues::swapText(snapshot), std::nullopt);
    snapshot.swapUsed = -1;
    EXPECT_EQ(RunningNowValues::swapText(snapshot), std::nullopt);
    snapshot.swapUsed = 2'000'000'000;
    EXPECT_EQ(RunningNowValues::swapText(snapshot), "Swap is using 2 GB of disk");

    EXPECT_EQ(RunningNowValues::problemText(snapshot), std::nullopt);
    snapshot.watchersProblem = "Couldn't run ps: cannot launch ps: No such file or directory";
    // A full stop is added to the problem message.
    EXPECT_EQ(RunningNowValues::problemText(snapshot),
              "Couldn't run ps: cannot launch ps: No such file or directory.");

    // Shown percentages are rounded, 12.4 to 12 and 24.9 to 25. The hot test uses the unrounded
    // value, so 24.9 is not hot and 25 is.
    EXPECT_EQ(RunningNowValues::cpuText(12.4), "12% CPU");
    EXPECT_EQ(RunningNowValues::cpuText(24.9), "25% CPU");
    EXPECT_FALSE(RunningNowValues::cpuHot(24.9)) << "shown as 25 %, still not hot";
    EXPECT_TRUE(RunningNowValues::cpuHot(25));
    // 1.2e9 bytes shows as 1.2 GB.
    EXPECT_EQ(RunningNowValues::memoryText(1'200'000'000), "1.2 GB memory");

    const RunningItem watcher{"watch-9", RunningItem::Watcher{{9}, {}}, "log stream", "", 0, 0};
    // A simulator is shut down and a watcher is stopped, and each kind has its own symbol.
    EXPECT_EQ(RunningNowValues::stopLabel(snapshot.items[0]), "Shut Down");
    EXPECT_EQ(RunningNowValues::stopLabel(watcher), "Stop");
    EXPECT_EQ(RunningNowValues::symbol(snapshot.items[0]), "iphone");
    EXPECT_EQ(RunningNowValues::symbol(watcher), "text.viewfinder");
}

TEST(BannerValues, FailuresAreOrangeSuccessGreen) {
    // A failed report gets the exclamation symbol, and a successful one gets the checkmark.
    EXPECT_EQ(BannerValues::reportSymbol(true), "exclamationmark.circle.fill");
    EXPECT_EQ(BannerValues::reportSymbol(false), "checkmark.circle.fill");
    EXPECT_EQ(BannerValues::reportColour(true, false), systemColor(SystemColor::orange, false));
    EXPECT_EQ(BannerValues::reportColour(false, true), systemColor(SystemColor::green, true));
}

TEST(AccessSetupValues, PhasesTitlesAndBoldSteps) {
    using P = AccessSetupValues::Phase;
    // With the first argument false, the second chooses between asking and waiting. With the first
    // argument true and the second false, access is granted.
    EXPECT_EQ(AccessSetupValues::phase(false, false), P::asking);
    EXPECT_EQ(AccessSetupValues::phase(false, true), P::waiting);
    EXPECT_EQ(AccessSetupValues::phase(true, false), P::granted);
    EXPECT_EQ(AccessSetupValues::title(true), "Bramwick can read your files");
    EXPECT_EQ(AccessSetupValues::title(false), "Let Bramwick read your files");
    // &, < and > are escaped, and each ** opens or closes bold. The unmatched last ** still bolds
    // "on" to the end of the text.
    EXPECT_EQ(AccessSetupValues::stepHtml("Click **+** & <go> **on"),
              "Click <b>+</b> &amp; &lt;go&gt; <b>on</b>");
}

TEST(MainWindowValues, ConfirmationTexts) {
    using C = MainWindowValues::Confirmation;
    auto category = test::category("npm");
    category.name = "npm Cache";
    const C one{C::Kind::category, category, {test::item("a", 1'500'000)}};
    EXPECT_EQ(MainWindowValues::confirmationTitle(one), "Clean npm Cache?");
    // The category message ignores the second argument; the all-safe message returns it unchanged.
    EXPECT_EQ(MainWindowValues::confirmationMessage(one, "Every safe category."),
              "1 items, 1.5 MB.\n\nThese will be permanently deleted. They regenerate when "
              "needed.");
    EXPECT_FALSE(MainWindowValues::confirmationDangerous(one));

    auto risky = category;
    risky.risk = Risk::danger;
    // A danger-risk category makes the confirmation dangerous even with no items; the all-safe one
    // never is.
    EXPECT_TRUE(MainWindowValues::confirmationDangerous({C::Kind::category, risky, {}}));
    const C all{C::Kind::allSafe, {}, {}};
    EXPECT_EQ(MainWindowValues::confirmationTitle(all), "Clean all safe categories?");
    EXPECT_EQ(MainWindowValues::confirmationMessage(all, "Every safe category."),
              "Every safe category.");
    EXPECT_FALSE(MainWindowValues::confirmationDangerous(all));
}

TEST(MainWindowValues, ACategorysCardKeepsOnlyWhatIsStillListedAsItIsListedNow) {
    using C = MainWindowValues::Confirmation;
    const auto a = test::item("a", 1'000), b = test::item("b", 2'000), c = test::item("c", 4'000);
    auto remeasured = b;
    remeasured.size = 3'000;
    // Asked for items a and b; each case lists what the category shows now.
    const C asked{C::Kind::category, test::category("npm"), {a, b}};
    struct Case {
        const char* name;
        std::vector<ScanItem> listed;
        std::optional<std::vector<ScanItem>> kept;
    };
    const Case cases[] = {
        {"all still listed", {a, b}, {{a, b}}},
        {"one gone", {b}, {{b}}},
        {"measured again", {a, remeasured}, {{a, remeasured}}},
        {"found since: not asked for", {c, b}, {{b}}},
        {"none left", {c}, std::nullopt},
        {"the category emptied", {}, std::nullopt},
    };
    // Asked items still listed are kept in their current listed form, so remeasured b replaces b.
    // Items found since are left out, and when none remain the result is empty.
    for (const auto& k : cases) {
        const auto now = MainWindowValues::stillListed(asked, k.listed);
        ASSERT_EQ(now.has_value(), k.kept.has_value()) << k.name;
        if (!now) continue;
        EXPECT_EQ(now->items, *k.kept) << k.name;
        EXPECT_EQ(now->category, asked.category) << k.name;
    }
}

TEST(MainWindowValues, StartUpAndUninstall) {
    using S = MainWindowValues::StartUp;
    struct Case {
        bool access, skipped, scannedBefore, scanning;
        S step;
    };
    // Without access, the access setup shows unless it was skipped, and then a scan runs. With
    // access, a scan runs only if none has run before and none is running.
    for (const Case& c :
         {Case{false, false, false, false, S::showAccessSetup},
          Case{false, false, true, true, S::showAccessSetup},
          Case{false, true, false, false, S::scan}, Case{true, false, false, false, S::scan},
          Case{true, false, false, true, S::nothing}, Case{true, false, true, false, S::nothing}})
        EXPECT_EQ(MainWindowValues::startUp(c.access, c.skipped, c.scannedBefore, c.scanning),
                  c.step)
            << c.access << c.skipped << c.scannedBefore << c.scanning;

    auto apps = test::category("applications");
    apps.source.kind = Source::Kind::applications;
    // Picks the category whose source is applications, and returns nothing when the list has none.
    EXPECT_EQ(MainWindowValues::uninstallCategory({test::category("npm")}), std::nullopt);
    EXPECT_EQ(MainWindowValues::uninstallCategory({test::category("npm"), apps})->id,
              "applications");
}
