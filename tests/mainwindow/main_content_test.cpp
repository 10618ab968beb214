// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's list over a store whose services are all faked: what it shows after each
// switch, drag, menu choice and store change, with animations off and no display.
#include "mainwindow/main_content.h"

#include "mainwindow/main_toolbar.h"
#include "mainwindow/main_window_values.h"

#include <filesystem>
#include <map>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "base/text.h"
#include "mainwindow/filter_chip.h"
#include "mainwindow/info_button.h"
#include "store/store_harness.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

namespace bramwick {
namespace {

using test::category;
using test::item;

// Creates the one QApplication the tests share on the first call and returns it on every later
// call. Argc and argv are static because a QApplication must be able to use them for as long as it
// lives. Every test calls this, directly or through Window, before it makes any widget.
QApplication& gui() {
    static int argc = 1;
    static char name[] = "mainwindow_tests";
    static char* argv[] = {name, nullptr};
    // The lambda runs only once, through static initialisation, so animations are switched off and
    // the skin style is installed a single time. The application is never deleted here, so it
    // outlives every test.
    static QApplication* app = [] {
        auto* made = new QApplication(argc, argv);
        Motion::setEnabled(false);
        installSkinStyle();
        return made;
    }();
    return *app;
}

// Declaration order matters. `app` comes first, so the QApplication exists before any widget is
// made. `content` and `toolbar` come after `store`, so they are destroyed before the store they
// read from.
struct Window {
    QApplication& app = gui();
    test::StoreHarness harness;
    std::unique_ptr<Store> store;
    // Paths the list asked the desktop to open, in the order it asked, recorded by the Desktop
    // callback below.
    std::vector<std::string> opened;
    std::unique_ptr<MainContent> content;
    // The window's toolbar over the same settings: its switches are the list's.
    std::unique_ptr<MainToolbar> toolbar;

    // `moreSafe` more safe caches, each holding 1 KB, after the five below.
    explicit Window(Skin skin = Skin::nightfall, int moreSafe = 0) {
        // Each category gets its group, the "folder" symbol and its items, keyed by id in the
        // harness. The catalog keeps the order of the calls, and rows within one section appear in
        // that order.
        auto add = [&](CleanupCategory c, CategoryGroup group, std::vector<ScanItem> items) {
            c.group = group;
            c.symbol = "folder";
            harness.contents[c.id] = std::move(items);
            harness.catalog.push_back(std::move(c));
        };
        // safe: caches (3 KB), logs (empty); warning: builds (2 MB); red flag: photos (1 GB);
        // protected: advice (review only).
        add(category("caches"), CategoryGroup::caches, {item("c1", 1000), item("c2", 2000)});
        // Logs has no items, so turning on hide-empty drops it, and it adds nothing to the safe
        // total.
        add(category("logs"), CategoryGroup::logs, {});
        // A caution risk puts builds under the warning section. The danger risk with a trash
        // action below puts photos under red flag, and the review-only action puts advice under
        // protected.
        add(category("builds", Risk::caution), CategoryGroup::developer, {item("b", 2'000'000)});
        add(category("photos", Risk::danger, CleanAction::Kind::trash), CategoryGroup::personal,
            {item("p", 1'000'000'000)});
        add(category("advice", Risk::safe, CleanAction::Kind::reviewOnly), CategoryGroup::system,
            {item("a", 10)});
        // With moreSafe = 12 this adds cache0 to cache11 with items k0 to k11, each 1000 bytes.
        // The scroll test uses them to make the safe level taller than the window.
        for (int i = 0; i < moreSafe; ++i)
            add(category("cache" + std::to_string(i)), CategoryGroup::caches,
                {item("k" + std::to_string(i), 1000)});
        // The store is made only once the catalog and contents are complete, so it sees all of
        // them.
        store = harness.make();
        // The Desktop callback captures `this`, so it writes into this Window's `opened` for as
        // long as `content` lives.
        content = std::make_unique<MainContent>(
            *store, *harness.settings,
            MainContent::Desktop{[this](const std::string& path) { opened.push_back(path); }});
        dressWindow(content.get(), skin);
        content->resize(1000, 800);
        content->show();
        // The toolbar shares the store and settings with the list, so its arrange and hide-empty
        // buttons change settings that the list follows.
        toolbar = std::make_unique<MainToolbar>(*store, *harness.settings);
        toolbar->show();
        // Lets the first build of the list finish, so every test starts from a fully built list.
        settle();
    }

    // Runs the harness's queued deliveries and then Qt's events, twice over, so work that one
    // round hands to the other also runs. Tests call it after each action and before they read the
    // list.
    void settle() {
        test::deliver();
        QApplication::processEvents();
        test::deliver();
        QApplication::processEvents();
    }
    CategoryList& list() { return *content->list(); }
    // Looks a row up by category id. When the id is missing, the failure message names it.
    CategoryRow& row(const std::string& id) {
        auto* made = list().row(id);
        EXPECT_NE(made, nullptr) << id;
        return *made;
    }
    // Linear search over the store's current categories; an unknown id throws instead of returning
    // a reference to nothing.
    const CleanupCategory& stored(const std::string& id) {
        for (const auto& c : store->categories())
            if (c.id == id) return c;
        throw std::runtime_error("no category " + id);
    }
    // ASSERT_NE in a void function ends the click on a null widget. Otherwise it left-clicks the
    // centre and settles, so the list has reacted before the caller checks it.
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        settle();
    }
    // Searches the list's children by object name first, then the toolbar's, and returns null when
    // neither has the name. T lets callers ask for a QLabel and the like directly.
    template <typename T = QWidget> T* find(const char* name) {
        if (auto* found = content->findChild<T*>(name)) return found;
        return toolbar->findChild<T*>(name);
    }
};

// A drag of `ids` entering `target`, then dropped on it (or leaving it).
void dragOver(QWidget* target, const QString& ids) {
    // The mime data lives only for this call. That is enough because sendEvent delivers at once.
    QMimeData mime;
    mime.setText(ids);
    // The enter event lands at the target's centre with a move action and the left button, which
    // is all the handlers under test read.
    QDragEnterEvent enter(target->rect().center(), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
}
// Sends a bare drag-leave event; the header test uses it to clear the highlight left by an enter.
void leave(QWidget* target) {
    QDragLeaveEvent leaving;
    QApplication::sendEvent(target, &leaving);
}
// Enters before dropping, as a real drag would, so hover state set on enter can be checked to
// clear after the drop. Returns whether the target accepted the drop.
bool drop(QWidget* target, const QString& ids) {
    QMimeData mime;
    mime.setText(ids);
    dragOver(target, ids);
    QDropEvent dropped(QPointF(target->rect().center()), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// Keeps only the "row-" entries and drops that four-letter prefix. For example, {"section-safe",
// "row-caches"} becomes {"caches"}.
QStringList rowsOf(const QStringList& order) {
    QStringList rows;
    for (const auto& name : order)
        if (name.startsWith("row-")) rows << name.mid(4);
    return rows;
}

TEST(MainContent, ArrangementsFilterAndHideEmpty) {
    Window w;
    // The default arrangement is by level. Headers come in the order safe, warning, red flag,
    // protected, and each row sits under the level its risk and action give it.
    EXPECT_EQ(
        w.list().shownOrder(),
        (QStringList{"section-safe", "row-caches", "row-logs", "section-warning", "row-builds",
                     "section-redFlag", "row-photos", "section-protected", "row-advice"}));
    // 1000 + 2000 bytes from caches; logs adds zero.
    EXPECT_EQ(w.list().header("safe")->totalLabel()->text(), "3 KB");

    // The toolbar button both stores "group" in the settings and regroups the list, one section
    // per category group.
    w.click(w.find("toolbar-arrange-group"));
    EXPECT_EQ(test::textSetting(*w.harness.settings, "arrangement"), "group");
    EXPECT_EQ(w.list().shownOrder(),
              (QStringList{"section-caches", "row-caches", "section-logs", "row-logs",
                           "section-developer", "row-builds", "section-personal", "row-photos",
                           "section-system", "row-advice"}));
    // Group sections hide the add-folder button. It is checked relative to the window because the
    // button may be visible while the window itself is not on screen.
    EXPECT_FALSE(w.list().header("caches")->addFolderButton()->isVisibleTo(w.content.get()));

    // Size arrangement drops every header and sorts largest first: photos 1e9, builds 2e6, caches
    // 3000, advice 10, logs 0.
    w.click(w.find("toolbar-arrange-size"));
    EXPECT_EQ(w.list().shownOrder(),
              (QStringList{"row-photos", "row-builds", "row-caches", "row-advice", "row-logs"}));

    // Only logs has zero bytes, so only logs goes.
    w.click(w.find("toolbar-hide-empty"));
    EXPECT_EQ(test::booleanSetting(*w.harness.settings, "hideEmpty"), true);
    EXPECT_EQ(rowsOf(w.list().shownOrder()), (QStringList{"photos", "builds", "caches", "advice"}));

    // The chip stores the level's title, not a raw value, and the list stays in size order with no
    // headers, so only builds remains.
    w.click(w.content->filterBar()->chip("chip-warning"));
    EXPECT_EQ(test::textSetting(*w.harness.settings, "levelFilter"), "Yellow Warning");
    EXPECT_EQ(w.list().shownOrder(), (QStringList{"row-builds"}));
    EXPECT_TRUE(w.content->filterBar()->chip("chip-warning")->chip().selected);

    // Clearing the filter and returning to the level arrangement brings the section headers back
    // first.
    w.click(w.content->filterBar()->chip("chip-all"));
    w.click(w.find("toolbar-arrange-level"));
    EXPECT_EQ(w.list().shownOrder().first(), "section-safe");
    // Nothing of this reached the store.
    EXPECT_EQ(w.store->categories().size(), 5u);
}

TEST(MainContent, AChoiceThatCouldNotBeSavedSaysSoUntilASaveSucceeds) {
    Window w;
    auto* notice = w.find<QLabel>("mainSaveNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isHidden());
    // A folder where the journal goes: every save fails, whoever runs the test.
    const std::string journal = w.harness.folder + "/settings.json.journal";
    // Any leftover journal is removed first, so the folder can be made in its place.
    std::filesystem::remove(journal);
    std::filesystem::create_directory(journal);

    w.click(w.content->filterBar()->chip("chip-warning"));
    EXPECT_FALSE(notice->isHidden());
    EXPECT_TRUE(notice->text().startsWith("Couldn't save this change: "));
    EXPECT_EQ(rowsOf(w.list().shownOrder()), (QStringList{"builds"})) << "it applies all the same";

    // With the folder gone, the next choice saves, and a successful save hides the notice again.
    std::filesystem::remove(journal);
    w.click(w.content->filterBar()->chip("chip-all"));
    EXPECT_TRUE(notice->isHidden());
}

TEST(MainContent, AChosenChipShowsItsLevelFromTheTop) {
    // Twelve extra safe caches, 17 rows in all, so the safe level alone is taller than the window.
    Window w(Skin::nightfall, 12);
    w.content->resize(1000, 500); // too short even for the one level
    w.settle();
    QScrollBar* bar = w.list().scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // The list starts scrolled to the bottom, so a value of 0 afterwards shows the chip reset the
    // scroll.
    bar->setValue(bar->maximum());
    w.click(w.content->filterBar()->chip("chip-safe"));
    EXPECT_EQ(w.list().shownOrder().first(), "section-safe");
    ASSERT_GT(bar->maximum(), 0) << "the level alone still scrolls";
    EXPECT_EQ(bar->value(), 0);
    QWidget* first = w.list().header("safe");
    // The header's top, mapped into the viewport, at y of 0 or more means it is not scrolled above
    // the visible area.
    EXPECT_GE(first->mapTo(w.list().scrollArea()->viewport(), QPoint(0, 0)).y(), 0)
        << "its header in view";
}

TEST(MainContent, ChangesInOneTurnMakeOneRefresh) {
    Window w;
    // The baseline count, after the construction-time build.
    const int before = w.content->refreshes();
    // Four changes in a row with no event processing: two moves, hide-empty, and a skin change
    // through the settings.
    w.store->move({"caches"}, Level::warning);
    w.store->move({"builds"}, Level::redFlag);
    w.content->setHideEmpty(true);
    test::setSetting(*w.harness.settings, "skin", "hibernia");
    EXPECT_TRUE(w.content->refreshPending());
    w.settle();
    // All four are folded into a single refresh.
    EXPECT_EQ(w.content->refreshes(), before + 1);
    // Caches now sits under warning and builds joins photos under red flag. Hide-empty drops logs,
    // which leaves safe with no rows.
    EXPECT_EQ(rowsOf(w.list().shownOrder()), (QStringList{"caches", "builds", "photos", "advice"}));
}

TEST(MainContent, TheFirstBuildMakesAFewRowsATurnAndEndsInThePlansOrder) {
    gui();
    test::StoreHarness harness;
    // Twice the chunk size plus three, so the build needs at least three chunks, the last one
    // partial.
    const int count = int(MainContent::rowsPerTurn) * 2 + 3;
    for (int i = 0; i < count; ++i) {
        std::string id = "c";
        id += std::to_string(i); // not "c" + …: GCC 12 warns of an overlap that is not there
        auto c = category(id);
        c.symbol = "folder";
        // Sizes grow with the index, 1000 bytes for c0 up to count * 1000 for the last, so size
        // order is the reverse of catalog order.
        harness.contents[c.id] = {item("x", (i + 1) * 1000)};
        harness.catalog.push_back(c);
    }
    auto store = harness.make();
    MainContent content(*store, *harness.settings);
    dressWindow(&content, Skin::nightfall);
    content.resize(1000, 800);
    content.show();
    // No events have run since show, so only the first chunk exists, in catalog order c0, c1 and
    // so on.
    QStringList first = rowsOf(content.list()->shownOrder());
    ASSERT_EQ(first.size(), int(MainContent::rowsPerTurn));
    EXPECT_EQ(first.front(), "c0");
    EXPECT_EQ(first.back(), QString::fromStdString("c" + std::to_string(first.size() - 1)));
    EXPECT_EQ(content.list()->row("c" + std::to_string(count - 1)), nullptr);
    EXPECT_TRUE(content.refreshPending()) << "the rest comes on later turns";
    // A change in between: the rows still to come take the new order too.
    content.setArrangement(ListValues::Arrangement::size);
    int turns = 0;
    // Capped at 20 turns, so a build that never finishes fails instead of hanging.
    for (; content.refreshPending() && turns < 20; ++turns)
        QApplication::processEvents();
    EXPECT_GE(turns, 2);
    const QStringList rows = rowsOf(content.list()->shownOrder());
    ASSERT_EQ(rows.size(), count);
    for (int i = 0; i < count; ++i) {
        // Worked example: i = 0 gives c{count-1}, whose item is (count - 1 + 1) * 1000 = count *
        // 1000 bytes, which matches the expected label.
        const std::string id = "c" + std::to_string(count - 1 - i); // largest first
        EXPECT_EQ(rows[i], QString::fromStdString(id));
        EXPECT_EQ(content.list()->row(id)->sizeLabel()->text(),
                  QString::fromStdString(Text::byteCount((count - i) * 1000)));
    }
    {
        // Rows made and shown before the list is laid out again never cover one another.
        MainContent other(*store, *harness.settings);
        dressWindow(&other, Skin::nightfall);
        other.resize(1000, 800);
        other.show();
        QApplication::processEvents();
        // refreshNow makes every row at once, before the list has laid them out again.
        other.refreshNow(); // every row made, the layout still to come
        std::vector<QRect> seen;
        for (int i = 0; i < count; ++i) {
            const QWidget* row = other.list()->row("c" + std::to_string(i));
            ASSERT_NE(row, nullptr);
            // Hidden rows and rows above the top are skipped. Every visible row is then checked
            // against each one seen before it.
            if (!row->isVisible() || row->geometry().bottom() < 0) continue;
            for (const QRect& earlier : seen)
                EXPECT_FALSE(earlier.intersects(row->geometry())) << "c" << i;
            seen.push_back(row->geometry());
        }
    }
}

TEST(MainContent, EmptyStateAndKeptSections) {
    Window w;
    // Five categories with the filter off leave plenty to show.
    EXPECT_FALSE(w.list().emptyState()->isVisible());
    // A title instead of a raw value matches nothing.
    test::setSetting(*w.harness.settings, "levelFilter", "Review");
    w.settle();
    EXPECT_TRUE(w.list().emptyState()->isVisible());
    EXPECT_TRUE(w.list().shownOrder().isEmpty());

    // With no filter, an empty movable level keeps its header so rows can still be dropped.
    test::setSetting(*w.harness.settings, "levelFilter", "");
    test::setSetting(*w.harness.settings, "hideEmpty", true);
    // Moving caches away leaves safe holding only the empty logs, which hide-empty removes.
    w.store->move({"caches"}, Level::warning);
    w.settle();
    EXPECT_EQ(w.list().shownOrder().first(), "section-safe");
    // Safe keeps its header with no rows under it, so warning comes directly after it.
    EXPECT_EQ(w.list().shownOrder()[1], "section-warning");
    EXPECT_EQ(w.list().header("safe")->totalLabel()->text(), "Zero KB");
    EXPECT_FALSE(w.list().emptyState()->isVisible());
}

TEST(MainContent, DraggingBetweenLevels) {
    Window w;
    // Onto a row of another level: the category joins that level.
    CategoryRow* builds = &w.row("builds");
    // Dropping on a row moves the dragged category to that row's level, so caches joins builds
    // under warning.
    EXPECT_TRUE(drop(builds, "caches"));
    EXPECT_EQ(w.stored("caches").level(), Level::warning);
    w.settle();
    // Logs stays alone under safe, and caches now sits above builds under warning.
    EXPECT_EQ(rowsOf(w.list().shownOrder()).mid(0, 3), (QStringList{"logs", "caches", "builds"}));
    EXPECT_EQ(w.row("caches").badgeLabel()->text(), "Moved by you");

    // Onto a section header; the header lights while the drag is over it.
    SectionHeader* redFlag = w.list().header("redFlag");
    // Entering lights the header at once, before any drop.
    dragOver(redFlag, "caches");
    EXPECT_TRUE(redFlag->highlighted());
    dragOver(w.list().header("warning"), "caches"); // the highlight moves on
    EXPECT_TRUE(w.list().header("warning")->highlighted());
    EXPECT_FALSE(redFlag->highlighted());
    leave(w.list().header("warning"));
    EXPECT_FALSE(w.list().header("warning")->highlighted());
    // Ids are separated by newlines. Caches and logs both move, and the unknown id is ignored
    // without rejecting the drop.
    EXPECT_TRUE(drop(redFlag, "caches\nlogs\nnothing-of-ours"));
    EXPECT_FALSE(redFlag->highlighted());
    EXPECT_EQ(w.stored("caches").level(), Level::redFlag);
    EXPECT_EQ(w.stored("logs").level(), Level::redFlag);

    // Back to where it came from: the override goes.
    EXPECT_TRUE(drop(w.list().header("safe"), "caches"));
    EXPECT_EQ(w.stored("caches").movedFrom, std::nullopt);
    EXPECT_FALSE(test::setting(*w.harness.settings, "levelOverrides")->contains("caches"));

    // Protected and group sections take nothing; a review-only row cannot be dragged.
    w.settle();
    // Neither the protected header nor the review-only advice row, which sits under protected,
    // accepts the drop, and builds stays in warning.
    EXPECT_FALSE(drop(w.list().header("protected"), "builds"));
    EXPECT_FALSE(drop(&w.row("advice"), "builds"));
    EXPECT_EQ(w.stored("builds").level(), Level::warning);
    // A review-only category yields no mime data, so no drag can start. Other categories yield
    // their id as text.
    EXPECT_EQ(categoryMime(w.stored("advice")), nullptr);
    EXPECT_EQ(categoryMime(w.stored("builds"))->text(), "builds");
}

TEST(MainContent, DroppingOnAFilterChip) {
    Window w;
    auto* chip = w.content->filterBar()->chip("chip-redFlag");
    dragOver(chip, "builds");
    EXPECT_TRUE(chip->outlined());
    // A chip being outlined does not light the header of the same level.
    EXPECT_FALSE(w.list().header("redFlag")->highlighted()); // a hover state of its own
    EXPECT_TRUE(drop(chip, "builds"));
    EXPECT_FALSE(chip->outlined());
    EXPECT_EQ(w.stored("builds").level(), Level::redFlag);
    // The all and protected chips refuse drops and never outline, and caches is left in safe.
    for (const char* name : {"chip-protected", "chip-all"}) {
        auto* other = w.content->filterBar()->chip(name);
        EXPECT_FALSE(drop(other, "caches")) << name;
        EXPECT_FALSE(other->outlined());
    }
    EXPECT_EQ(w.stored("caches").level(), Level::safe);
}

TEST(MainContent, TheFilterBarShowsTotalsOnlyWhenTheyFitAndKeepsItsChipsInside) {
    Window w;
    // A standalone bar over the same store, shown with a copy of the states so the test can alter
    // them without touching the store.
    LevelFilterBar bar(*w.store);
    ListValues::States states = w.store->states();
    auto show = [&] { bar.show(w.store->categories(), states, "", Skin::nightfall); };
    auto resize = [&](int width) { bar.resize(width, bar.sizeHint().height()); };
    // The width the chips need with their totals shown, from each capsule's width with totals, as
    // chipRowWidth combines them.
    auto needed = [&] {
        std::vector<int> widths;
        for (const auto* chip : bar.chips())
            widths.push_back(chip->capsuleWidth(true));
        return ListValues::chipRowWidth(widths);
    };
    // The capsules: 20 in from the left, 8 apart, the last one 20 or more in from the right.
    auto expectInside = [&](int width) {
        // Each chip's geometry includes a glow margin on every side. Insetting by it leaves the
        // capsule itself.
        const int glow = FilterChip::glow;
        int left = ListValues::chipBarPadding;
        for (const auto* chip : bar.chips()) {
            const QRect capsule = chip->geometry().adjusted(glow, glow, -glow, -glow);
            EXPECT_EQ(capsule.left(), left) << chip->objectName().toStdString() << " at " << width;
            // The next capsule should start one chip spacing after this one's right edge.
            left = capsule.left() + capsule.width() + ListValues::chipSpacing;
        }
        // Removing the last spacing gives the right edge of the final capsule, which must keep the
        // padding from the bar's right side.
        EXPECT_LE(left - ListValues::chipSpacing, width - ListValues::chipBarPadding) << width;
    };

    show();
    bar.setVisible(true);
    resize(1000);
    const int wide = needed();
    // Narrowed and widened again, across the edge and back.
    for (int width : {wide, wide - 1, wide + 150, wide - 1, wide}) {
        resize(width);
        const bool fits = width >= wide;
        EXPECT_EQ(bar.showsTotals(), fits) << width;
        for (const auto* chip : bar.chips())
            EXPECT_EQ(chip->chip().showsTotal, fits && chip->chip().level.has_value());
        expectInside(width);
    }

    // A scan finds more: the wider totals no longer fit the same width.
    states["photos"].items = {item("p", 123'456'789'012)};
    states["photos"].total = 123'456'789'012;
    show();
    EXPECT_GT(needed(), wide);
    EXPECT_FALSE(bar.showsTotals());
    expectInside(wide);
    // The bar asks for no more than its chips without totals take.
    EXPECT_LT(bar.minimumSizeHint().width(), wide);
}

TEST(MainContent, MoveToAndMoveBack) {
    Window w;
    // The caller owns the returned menu, so the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(w.row("caches").contextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    auto* target = menu->findChild<QAction*>("move-to-redFlag");
    ASSERT_NE(target, nullptr);
    // Caches is already in safe, so moving it to safe is disabled, and with no override there is
    // no move-back item.
    EXPECT_FALSE(menu->findChild<QAction*>("move-to-safe")->isEnabled());
    EXPECT_EQ(menu->findChild<QAction*>("move-back"), nullptr);
    target->trigger();
    w.settle();
    // The row now takes drops for red flag, the level it was moved to.
    EXPECT_EQ(w.row("caches").dropLevel(), Level::redFlag);
    EXPECT_EQ(w.row("caches").badgeLabel()->toolTip(),
              "Normally in Safe to Remove. Right-click to move it back.");

    // A fresh menu is built, because the first one reflects the state from before the move.
    menu.reset(w.row("caches").contextMenu(nullptr));
    auto* back = menu->findChild<QAction*>("move-back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), "Move Back to Safe to Remove");
    back->trigger();
    w.settle();
    EXPECT_EQ(w.row("caches").dropLevel(), Level::safe);
    EXPECT_TRUE(w.row("caches").badgeLabel()->isHidden());
    EXPECT_FALSE(test::setting(*w.harness.settings, "levelOverrides")->contains("caches"));
    // A review-only row offers no menu at all.
    EXPECT_EQ(w.row("advice").contextMenu(nullptr), nullptr);
}

TEST(MainContent, AddingAndRemovingAFolderOfYourOwn) {
    Window w;
    const std::string folder = test::makeTemporaryFolder("mine");
    // The folder the harness's picker will return when the add button asks for one.
    w.harness.chosenFolders = {folder};
    auto* add = w.list().header("warning")->addFolderButton();
    EXPECT_EQ(add->toolTip(), "Add a folder of your own to Review");
    // The click queues the choice on the harness's user pool, and runAll carries it out before
    // settling.
    w.click(add);
    w.harness.user.runAll();
    w.settle();
    ASSERT_EQ(w.store->customFolders().size(), 1u);
    const std::string id = w.store->customFolders()[0].id;
    CategoryRow* mine = &w.row(id);
    // The new folder lands in the level whose header button was clicked.
    EXPECT_EQ(mine->dropLevel(), Level::warning);
    EXPECT_EQ(mine->badgeLabel()->text(), "Your folder");

    // The row is the menu's parent, so the menu goes when the row goes.
    QMenu* menu = mine->contextMenu(mine);
    menu->findChild<QAction*>("show-folder")->trigger();
    // Show-folder calls the Desktop callback with the folder's path.
    EXPECT_EQ(w.opened, std::vector<std::string>{w.store->customFolders()[0].path});
    // A QPointer turns null once the row is deleted, which makes the row's end observable.
    QPointer<CategoryRow> watched(mine);
    menu->findChild<QAction*>("remove-folder")->trigger();
    EXPECT_TRUE(w.store->customFolders().empty());
    // The row that ran the menu outlives the change; it goes once the list has moved on.
    EXPECT_FALSE(watched.isNull());
    w.settle();
    EXPECT_FALSE(rowsOf(w.list().shownOrder()).contains(QString::fromStdString(id)));
    // Flushing deferred deletes lets the removed row actually go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(std::filesystem::exists(folder)); // nothing on disk is touched
    test::removeTree(folder);
}

// Run in both skins, because the sweep and the cleaning bar show only in painted skins.
TEST(MainContent, RowWhileScanningAndCleaning) {
    for (Skin skin : {Skin::nightfall, Skin::classic}) {
        Window w(skin);
        CategoryRow& caches = w.row("caches");
        EXPECT_EQ(caches.sizeLabel()->text(), "3 KB");
        // The rescan waits in the harness's pool until runAll runs it.
        w.click(caches.rescanButton());
        // The scan waits in the fake pool: the row shows it is measuring.
        EXPECT_TRUE(caches.busyIndicator()->isVisible());
        EXPECT_FALSE(caches.sizeLabel()->isVisible());
        EXPECT_FALSE(caches.rescanButton()->isEnabled());
        EXPECT_TRUE(caches.detailsButton()->isEnabled()); // a rescan keeps them
        EXPECT_TRUE(caches.actionButton()->isEnabled());
        EXPECT_EQ(caches.sweep()->isVisible(), skin != Skin::classic);
        // The contents are changed before the queued scan runs, so it measures 1 KB.
        w.harness.contents["caches"] = {item("c1", 1000)};
        w.harness.user.runAll();
        w.settle();
        EXPECT_EQ(caches.sizeLabel()->text(), "1 KB");
        EXPECT_FALSE(caches.sweep()->isVisible());

        // The clean is also queued and runs only on runAll.
        auto cleaning = w.store->clean(w.stored("caches"), w.store->state("caches")->items);
        w.settle();
        EXPECT_TRUE(caches.busyIndicator()->isVisible());
        EXPECT_FALSE(caches.actionButton()->isEnabled());
        EXPECT_EQ(caches.cleaningBar()->isVisible(), skin != Skin::classic);
        w.harness.user.runAll();
        w.settle();
        // After cleaning, the row reads Empty and its action stays disabled, with nothing left to
        // clean.
        EXPECT_EQ(caches.sizeLabel()->text(), "Empty");
        EXPECT_FALSE(caches.actionButton()->isEnabled());
        EXPECT_FALSE(caches.cleaningBar()->isVisible());
    }
}

// Each row's height and its action button's size, by category id.
std::map<std::string, std::pair<int, QSize>> rowSizes(CategoryList& list) {
    std::map<std::string, std::pair<int, QSize>> sizes;
    for (const auto& name : rowsOf(list.shownOrder())) {
        const CategoryRow* row = list.row(name.toStdString());
        sizes[name.toStdString()] = {row->height(), row->actionButton()->sizeHint()};
    }
    return sizes;
}

TEST(MainContent, RowsTakeTheSizesOfTheSkinTheyAreSwitchedTo) {
    // Every ordered pair of distinct skins.
    for (Skin from : Skins::allCases) {
        for (Skin to : Skins::allCases) {
            if (from == to) continue;
            Window w(from);
            // One row cleaning: its bar shows in the painted skins only.
            auto cleaning = w.store->clean(w.stored("caches"), w.store->state("caches")->items);
            w.settle();
            // The skin alone: a window's palette may stay the same from one skin to another,
            // and then nothing else tells the rows that their buttons' sizes changed.
            setSkin(w.content.get(), to);
            w.settle();

            // The same store in a list made in `to` from the start.
            QWidget window;
            dressWindow(&window, to);
            // The fresh list is a child of its own dressed window and gets an empty Desktop.
            MainContent fresh(*w.store, *w.harness.settings, {}, &window);
            fresh.resize(w.content->size());
            window.resize(w.content->size());
            window.show();
            w.settle();
            ASSERT_FALSE(rowSizes(*fresh.list()).empty());
            // The maps are keyed by id, so rows are compared one to one whatever their order.
            EXPECT_EQ(rowSizes(w.list()), rowSizes(*fresh.list()))
                << Skins::rawValue(from).toStdString() << " to "
                << Skins::rawValue(to).toStdString();
        }
    }
}

TEST(MainContent, LevelTitlesReadAtThreeToOneOnTheListInEverySkin) {
    for (Skin skin : Skins::allCases) {
        Window w(skin);
        for (const char* section : {"safe", "warning", "redFlag"}) {
            SectionHeader* header = w.list().header(section);
            ASSERT_NE(header, nullptr) << section;
            QLabel* title = header->titleLabel();
            // The whole window is grabbed again for each header, so the pixels drawn are the
            // current ones.
            const QImage drawn = w.content->grab().toImage();
            // What the title stands on: the room between it and its caption.
            const QPoint beside = title->mapTo(w.content.get(), QPoint(title->width() + 3, 2));
            const QColor colour = title->palette().color(QPalette::WindowText);
            // Contrast of 3:1 or more between the title colour and the pixel 3 px to its right and
            // 2 px down.
            EXPECT_GE(contrastRatio(colour, drawn.pixelColor(beside)), 3.0)
                << Skins::rawValue(skin).toStdString() << " " << section;
        }
    }
}

TEST(MainContent, AChosenChipsTitleAndCountReadOnItsLevelsColourInEverySkin) {
    // White once on every chosen chip: 2.2:1 for hibernia's Review, under 2:1 for nightfall's.
    for (Skin skin : Skins::allCases) {
        Window w(skin);
        for (const char* name :
             {"chip-all", "chip-safe", "chip-warning", "chip-redFlag", "chip-protected"}) {
            FilterChip* chip = w.content->filterBar()->chip(name);
            ASSERT_NE(chip, nullptr) << name;
            // The chip is clicked so it is the chosen one, which draws with its level's fill.
            w.click(chip);
            ASSERT_TRUE(chip->chip().selected) << name;
            const QColor fill = chip->color(), words = chip->onColor();
            const std::string what = Skins::rawValue(skin).toStdString() + " " + name;
            // The count is the fainter of the two.
            EXPECT_GE(contrastRatio(composited(withOpacity(words, 0.85), fill), fill), 3.0) << what;
            // Text that is neither white nor black must share the fill's hue to within 0.01.
            if (words != QColor(Qt::white) && words != QColor(Qt::black)) {
                EXPECT_NEAR(words.hslHueF(), fill.hslHueF(), 0.01) << what << ": the level's hue";
            }
        }
    }
}

TEST(MainContent, CleanPillsAskForConfirmationOrDetails) {
    Window w;
    std::optional<ListValues::Confirmation> confirmation;
    std::optional<ListValues::DetailsRequest> detailsFor;
    // The connections live as long as the list, which the Window owns, so the captured locals
    // outlive them within this test.
    QObject::connect(w.content.get(), &MainContent::cleanRequested,
                     [&](const ListValues::Confirmation& asked) { confirmation = asked; });
    QObject::connect(w.content.get(), &MainContent::detailsRequested,
                     [&](const ListValues::DetailsRequest& asked) { detailsFor = asked; });
    // The caches pill asks for a clean of both its items.
    w.click(w.row("caches").actionButton());
    ASSERT_TRUE(confirmation.has_value());
    EXPECT_EQ(confirmation->category.id, "caches");
    EXPECT_EQ(confirmation->items.size(), 2u);

    CategoryRow& photos = w.row("photos");
    // The trash-action category shows "Move…" and asks for details instead of a confirmation.
    EXPECT_EQ(photos.actionButton()->text(), "Move\u2026");
    w.click(photos.actionButton());
    ASSERT_TRUE(detailsFor.has_value());
    EXPECT_EQ(detailsFor->id(), "photos");

    detailsFor.reset();
    w.click(w.row("builds").detailsButton());
    EXPECT_EQ(detailsFor->id(), "builds");
    // Logs has no items, so its details button is disabled.
    EXPECT_FALSE(w.row("logs").detailsButton()->isEnabled());
}

TEST(MainContent, InfoPopoverOpensAndCloses) {
    Window w;
    InfoButton* info = w.row("advice").infoButton();
    info->toggle();
    ASSERT_NE(info->popover(), nullptr);
    EXPECT_TRUE(info->popover()->isVisible());
    // The advice row's popover holds four lines at the popover's fixed width.
    EXPECT_EQ(info->popover()->lines().size(), 4);
    EXPECT_EQ(info->popover()->width(), InfoPopover::fixedWidth);
    info->toggle();
    // Closing may delete the popover later; after the flush, it is either gone or hidden.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(info->popover() == nullptr || !info->popover()->isVisible());
    EXPECT_EQ(w.row("caches").levelIcon()->toolTip().toStdString(),
              "Safe to Remove: Regenerates on its own. Nothing of value is lost.");
}

} // namespace
} // namespace bramwick
