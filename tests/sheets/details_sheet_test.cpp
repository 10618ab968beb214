// SPDX-License-Identifier: GPL-3.0-or-later
// The details sheet over a harness store: the table and its order, the effective selection,
// the clean and move confirmations, every-app mode and the hand-off to the uninstaller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "app/gui/gui_support.h"
#include "appearance/confirm_card.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "sheets/details_sheet.h"
#include "sheets/item_table.h"
#include "sheets/item_table_model.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheets.h"
#include "sheets/uninstall_sheet.h"

using namespace bramwick;
using bramwick::test::item;

namespace {

// Checks the details sheet against a store that the test harness builds and feeds. Helpers build
// the downloads category and read labels and buttons by object name, and two fixtures scan either
// downloads or the applications category before any sheet exists. Each test then drives the sheet
// by clicks, keys, selections and rescans. It checks the rows, the summary, the confirmation cards
// and what the harness recorded for cleans, moves, reveals and uninstall plans. Queued work only
// finishes when `h.user.runAll()` or `run(n)` drains it, so tests call those before reading what a
// scan, clean or lookup produced.
CleanupCategory downloads(Risk risk = Risk::caution) {
    auto made = test::category("downloads", risk, CleanAction::Kind::trash);
    made.name = "Old downloads";
    made.info = "Files you downloaded long ago.";
    return made;
}

QString text(QWidget& root, const char* name) {
    auto* label = root.findChild<QLabel*>(name);
    return label ? label->text() : QString("<none>");
}

// Null when no such button exists, which the review-only test relies on to show that the clean
// button is never built.
QPushButton* button(QWidget& root, const char* name) {
    return root.findChild<QPushButton*>(name);
}

// Keeps the items' order, so comparisons check order as well as membership.
std::vector<std::string> names(const std::vector<ScanItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.name);
    return out;
}

// Reads each row through the model's `at(row)`, so it reports the order on screen after sorting,
// not the store's order.
std::vector<std::string> shownNames(ItemTable& table) {
    std::vector<std::string> out;
    for (int row = 0; row < table.itemModel()->rowCount(); ++row)
        out.push_back(table.itemModel()->at(row).name);
    return out;
}

// Three downloads given in neither name nor size order (b.iso 3 MB, a.zip 1 MB, c.mkv 2 MB, 6 MB
// in all), so sorting by name, by size ascending and by size descending each gives a different
// order.
struct Fixture {
    Fixture() {
        test::guiApplication();
        h.access = false;
        h.catalog = {downloads()};
        h.contents["downloads"] = {item("b.iso", 3'000'000), item("a.zip", 1'000'000),
                                   item("c.mkv", 2'000'000)};
        // The catalog and contents are set before the store is made. Later tests edit `h.contents`
        // and rescan, so a scan reads the contents as they are when it runs.
        store = h.make();
        auto scanning = store->scan(downloads());
        // Runs the queued scan so the store already holds the three items before any sheet is made
        // over it.
        h.user.runAll();
    }
    test::StoreHarness h;
    std::unique_ptr<Store> store;
};

// The applications category, scanned, in a details sheet over a window: Old.app unused, Fresh.app
// opened yesterday. Each lookup plans the application asked about; an uninstall removes it.
struct AppsFixture {
    // An application counts as unused here by its last use: Old.app at 400 days ago is listed by
    // default, and Fresh.app at one day ago only in every-app mode.
    AppsFixture() {
        test::guiApplication();
        h.access = false;
        auto apps = test::category(Store::applicationsId, Risk::caution, CleanAction::Kind::trash);
        apps.name = "Unused apps";
        apps.source.kind = Source::Kind::applications;
        h.catalog = {apps};
        old.lastUsed = h.now - std::chrono::hours(24 * 400);
        fresh.lastUsed = h.now - std::chrono::hours(24);
        h.contents[Store::applicationsId] = {old, fresh};
        // The harness's services are copied and two are replaced before the store is built from
        // them; `h.make()` is not used, so the replacements take effect.
        StoreServices services = h.services();
        // Each lookup answers with a plan whose id is "plan-" plus the app's name, e.g.
        // "plan-Fresh.app", which the overlapping-lookups test checks.
        services.uninstallPlan = [](const ScanItem& app) {
            UninstallPlan plan;
            plan.id = "plan-" + app.name;
            plan.app = app;
            return plan;
        };
        // Every uninstall reports the app as cleaned with nothing failed, whatever leftovers it
        // was given.
        services.uninstall = [](const ScanItem& app, const std::vector<AppLeftover>&) {
            Cleaner::Outcome outcome;
            outcome.cleaned.push_back(app);
            return outcome;
        };
        store = std::make_unique<Store>(services);
        test::deliver();
        auto scanning = store->scan(apps);
        h.user.runAll();
        window = std::make_unique<QWidget>();
        window->show();
        // `openDetails` returns the dialog; the sheet is found as its child.
        sheet = Sheets::openDetails(window.get(), *store, Store::applicationsId)
                    ->findChild<DetailsSheet*>();
    }
    test::StoreHarness h;
    ScanItem old = item("Old.app", 5'000'000);
    ScanItem fresh = item("Fresh.app", 7'000'000);
    std::unique_ptr<Store> store;
    std::unique_ptr<QWidget> window; // made once the widget application exists
    DetailsSheet* sheet = nullptr;
};

// The applications the visible uninstall sheets over `root` are about, by their shown path.
std::vector<std::string> openUninstallSheets(QWidget& root) {
    // Only visible sheets count, so one that is hidden but not yet deleted is not reported.
    std::vector<std::string> out;
    for (auto* sheet : root.findChildren<UninstallSheet*>())
        if (sheet->isVisible())
            out.push_back(sheet->findChild<QLabel*>("uninstallSubtitle")->text().toStdString());
    return out;
}

} // namespace

// A danger-risk, review-only category that was never scanned: the header comes from the category
// itself, and no clean button is created at all.
TEST(DetailsSheet, ANeverScannedCategoryShowsItsHeaderAndAnEmptyTable) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto review = test::category("mail", Risk::danger, CleanAction::Kind::reviewOnly);
    review.name = "Mail downloads";
    review.info = "Attachments you opened.";
    review.action.advice = "Delete them in the mail program.";
    h.catalog = {review};
    auto store = h.make();
    DetailsSheet sheet(*store, review, false);
    EXPECT_EQ(sheet.table()->itemModel()->rowCount(), 0);
    EXPECT_EQ(text(sheet, "categoryName"), "Mail downloads");
    // Danger risk is titled "Protected", as caution is titled "Review" below.
    EXPECT_EQ(text(sheet, "levelTitle"), "Protected");
    EXPECT_EQ(text(sheet, "categoryInfo"), "Attachments you opened.");
    EXPECT_EQ(text(sheet, "advice"), "Delete them in the mail program.");
    // With no items the size reads "Zero KB", not "0 KB".
    EXPECT_EQ(text(sheet, "summary"), "0 items \u00b7 Zero KB");
    EXPECT_EQ(button(sheet, "cleanSelected"), nullptr) << "review only: nothing to clean";
}

// Checks the level colour under each skin, then the limits on the two resizable columns.
TEST(DetailsSheet, TheLevelTitleTakesTheLevelsColourAndTheColumnsKeepTheirWidths) {
    Fixture f;
    // A fresh window per skin, so dressing from one skin cannot carry into the next. The sheet is
    // made with the window as parent, so it goes when the window does.
    for (Skin skin : Skins::allCases) {
        QWidget window;
        auto* sheet = new DetailsSheet(*f.store, downloads(), false, &window);
        dressWindow(&window, skin);
        window.show();
        QApplication::processEvents();
        auto* title = sheet->findChild<QLabel*>("levelTitle");
        EXPECT_EQ(title->text(), "Review");
        // A caution category takes the skin's warning-level text colour.
        EXPECT_EQ(title->palette().color(QPalette::WindowText),
                  Skins::palette(skin, window.palette()).levelText(Level::warning))
            << Skins::rawValue(skin).toStdString();
    }

    DetailsSheet sheet(*f.store, downloads(), false);
    QHeaderView* header = sheet.table()->horizontalHeader();
    // The size and date columns start at 90 and 110.
    EXPECT_EQ(header->sectionSize(ItemTableModel::size), 90);
    EXPECT_EQ(header->sectionSize(ItemTableModel::date), 110);
    struct Case {
        int column, asked, got;
    } cases[] = {{ItemTableModel::size, 300, 110}, {ItemTableModel::size, 20, 70},
                 {ItemTableModel::size, 100, 100}, {ItemTableModel::date, 40, 90},
                 {ItemTableModel::date, 400, 130}, {ItemTableModel::date, 120, 120}};
    // Each asked width is clamped: size stays within 70 to 110 and date within 90 to 130. For
    // example, asking 300 for size gives 110, asking 40 for date gives 90, and widths already in
    // range are kept.
    for (const Case& c : cases) {
        header->resizeSection(c.column, c.asked);
        EXPECT_EQ(header->sectionSize(c.column), c.got) << c.column << " asked " << c.asked;
    }
}

TEST(DetailsSheet, ItsRowMenuIsDressedInTheSkinOfTheSheet) {
    Fixture f;
    for (Skin skin : Skins::allCases) {
        QWidget window;
        auto* sheet = new DetailsSheet(*f.store, downloads(), false, &window);
        dressWindow(&window, skin);
        window.resize(800, 560);
        window.show();
        test::settle();
        auto* table = sheet->table();
        // The centre of the first row's first cell, in viewport coordinates.
        const QPoint row = table->visualRect(table->model()->index(0, 0)).center();
        // A mouse context-menu event at that row, carrying both the local and the global position,
        // as a real right click would.
        QContextMenuEvent click(QContextMenuEvent::Mouse, row, table->viewport()->mapToGlobal(row));
        QApplication::sendEvent(table->viewport(), &click);
        auto* menu = sheet->findChild<QMenu*>("rowMenu");
        ASSERT_NE(menu, nullptr);
        test::settle();
        const std::string name = Skins::rawValue(skin).toStdString();
        EXPECT_EQ(skinOf(menu), skin) << name;
        // The menu takes the window's colours for background, text and highlight.
        for (auto role : {QPalette::Base, QPalette::Text, QPalette::Highlight})
            EXPECT_EQ(menu->palette().color(role), window.palette().color(role)) << name;
        if (skin == Skin::nightfall) {
            // Drawn dark, as the sheet under it is: once Qt's plain white menu.
            EXPECT_LT(menu->grab().toImage().pixelColor(4, 4).lightness(), 80);
        }
        // Closed and deleted so that the next skin's `findChild` cannot find this menu instead of
        // the new one.
        menu->close();
        delete menu;
    }
}

TEST(DetailsSheet, RowsKeepTheStoreOrderUntilAColumnIsSortedAndKeepTheSelection) {
    Fixture f;
    DetailsSheet sheet(*f.store, downloads(), false);
    auto& table = *sheet.table();
    // Unsorted, rows follow the order the store listed them in.
    EXPECT_EQ(shownNames(table), (std::vector<std::string>{"b.iso", "a.zip", "c.mkv"}));
    EXPECT_EQ(table.model()->headerData(2, Qt::Horizontal).toString(), "Modified");

    table.selectRow(1); // a.zip
    table.horizontalHeader()->setSortIndicator(ItemTableModel::size, Qt::AscendingOrder);
    // Ascending by size: a.zip 1 MB, c.mkv 2 MB, b.iso 3 MB. The selection follows a.zip from row
    // 1 to row 0.
    EXPECT_EQ(shownNames(table), (std::vector<std::string>{"a.zip", "c.mkv", "b.iso"}));
    EXPECT_EQ(names(sheet.selected()), std::vector<std::string>{"a.zip"});
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table.selectionModel()->selectedRows()[0].row(), 0) << "the same item, moved";

    table.horizontalHeader()->setSortIndicator(ItemTableModel::size, Qt::DescendingOrder);
    EXPECT_EQ(shownNames(table), (std::vector<std::string>{"b.iso", "c.mkv", "a.zip"}));
    table.horizontalHeader()->setSortIndicator(ItemTableModel::name, Qt::AscendingOrder);
    // Name sort is ascending by text: a, b, c.
    EXPECT_EQ(shownNames(table), (std::vector<std::string>{"a.zip", "b.iso", "c.mkv"}));
}

TEST(DetailsSheet, SelectAllCountsTheSelectionAndARescanDropsWhatLeft) {
    Fixture f;
    DetailsSheet sheet(*f.store, downloads(), false);
    // 3 + 1 + 2 MB gives the 6 MB shown.
    EXPECT_EQ(text(sheet, "summary"), "3 items \u00b7 6 MB");
    // With nothing selected, reveal, clean and move are all disabled.
    EXPECT_FALSE(button(sheet, "revealSelected")->isEnabled());
    EXPECT_FALSE(button(sheet, "cleanSelected")->isEnabled());
    EXPECT_FALSE(button(sheet, "moveTo")->isEnabled());

    button(sheet, "selectAll")->click();
    // With a selection, the summary counts the selected items instead of all of them.
    EXPECT_EQ(text(sheet, "summary"), "3 selected \u00b7 6 MB");
    EXPECT_TRUE(button(sheet, "cleanSelected")->isEnabled());
    EXPECT_EQ(sheet.table()->selectionModel()->selectedRows().size(), 3);

    // The scan finds one item fewer: the selection still names it, but only listed items count.
    f.h.contents["downloads"].erase(f.h.contents["downloads"].begin());
    auto scanning = f.store->scan(downloads());
    f.h.user.runAll();
    // The table still holds all three ids, but `selected()` keeps only the listed ones: a.zip and
    // c.mkv, 1 + 2 = 3 MB.
    EXPECT_EQ(sheet.table()->selection().size(), 3u);
    EXPECT_EQ(names(sheet.selected()), (std::vector<std::string>{"a.zip", "c.mkv"}));
    EXPECT_EQ(text(sheet, "summary"), "2 selected \u00b7 3 MB");

    button(sheet, "revealSelected")->click();
    // One reveal request carrying both selected items, not one request per item.
    ASSERT_EQ(f.h.revealed.size(), 1u);
    EXPECT_EQ(f.h.revealed[0].size(), 2u);
}

// A hundred thousand items are neither copied into the sheet nor compared at every change of the
// category's flags: the table holds the store's own list and resets only when the items change.
TEST(DetailsSheet, TheTableHoldsTheStoresOwnListAndResetsOnlyWhenTheItemsChange) {
    Fixture f;
    DetailsSheet sheet(*f.store, downloads(), false);
    ItemTableModel* model = sheet.table()->itemModel();
    // True when the model holds the very list the store keeps for the category, not a copy of it.
    auto shared = [&] { return model->list().sameList(f.store->state("downloads")->items); };
    EXPECT_TRUE(shared());
    int resets = 0;
    // Counts model resets, so the test can tell a reset from rows that were kept.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Scanning, then scanned again with the same items: the rows stay, over the new list.
    auto again = f.store->scan(downloads());
    EXPECT_TRUE(f.store->state("downloads")->scanning);
    f.h.user.runAll();
    EXPECT_FALSE(f.store->state("downloads")->scanning);
    // The rescan found the same items, so the rows were kept over the new list without a reset.
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(shared());

    // A fourth item, 4 MB, changes the items: one reset, and the total becomes 3 + 1 + 2 + 4 = 10
    // MB.
    f.h.contents["downloads"].push_back(item("d.txt", 4'000'000));
    auto more = f.store->scan(downloads());
    f.h.user.runAll();
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(shared());
    EXPECT_EQ(shownNames(*sheet.table()),
              (std::vector<std::string>{"b.iso", "a.zip", "c.mkv", "d.txt"}));
    EXPECT_EQ(text(sheet, "summary"), "4 items · 10 MB");
}

TEST(DetailsSheet, CleanAsksFirstAndCancelKeepsTheSelection) {
    Fixture f;
    DetailsSheet sheet(*f.store, downloads(), false);
    sheet.resize(780, 500);
    sheet.show();
    // Row 0 is b.iso, 3 MB, so the card speaks of one item and 3 MB.
    sheet.table()->selectRow(0);
    button(sheet, "cleanSelected")->click();
    auto* card = sheet.confirmPresenter()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Clean 1 item?");
    EXPECT_EQ(card->findChild<QLabel*>("confirmMessage")->text(),
              "3 MB. These will be moved to the Trash. Space is freed once you empty the Trash.");
    // Cancel starts no clean and leaves the selection as it was.
    card->cancelButton()->click();
    EXPECT_EQ(names(sheet.selected()), std::vector<std::string>{"b.iso"});
    EXPECT_TRUE(f.h.cleans.empty());

    sheet.table()->selectAllItems();
    button(sheet, "cleanSelected")->click();
    card = sheet.confirmPresenter()->card();
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Clean 3 items?");
    card->confirmButton()->click();
    // The selection is emptied on confirm, before `runAll` lets the clean run.
    EXPECT_TRUE(sheet.selected().empty()) << "emptied before the clean starts";
    // While the store cleans, the sheet says so and starts nothing else on the category.
    EXPECT_TRUE(sheet.findChild<QWidget*>("workingOverlay")->isVisible());
    sheet.table()->selectAllItems();
    // Even with every row selected again, clean and move stay disabled while the category is being
    // cleaned.
    EXPECT_FALSE(button(sheet, "cleanSelected")->isEnabled());
    EXPECT_FALSE(button(sheet, "moveTo")->isEnabled());
    f.h.user.runAll();
    ASSERT_EQ(f.h.cleans.size(), 1u);
    EXPECT_EQ(f.h.cleans[0].second.size(), 3u);
    EXPECT_FALSE(sheet.findChild<QWidget*>("workingOverlay")->isVisible());
    // The cleaned items leave the category's list, so the summary returns to empty.
    EXPECT_EQ(text(sheet, "summary"), "0 items \u00b7 Zero KB");
}

// A card left open while the category is rescanned speaks of, and cleans, only what is still
// selected; it goes away when nothing of it is left.
TEST(DetailsSheet, AnOpenCleanCardFollowsWhatARescanLeavesSelected) {
    Fixture f;
    DetailsSheet sheet(*f.store, downloads(), false);
    sheet.resize(780, 500);
    sheet.show();
    // Selects by id. Items built with size 0 match the listed ones, as the count of 2 shows, so
    // these ids do not depend on size.
    sheet.table()->setSelection({item("b.iso", 0).id, item("a.zip", 0).id});
    button(sheet, "cleanSelected")->click();
    auto* card = sheet.confirmPresenter()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Clean 2 items?");

    // b.iso went away meanwhile (the automatic clean took it, say).
    f.h.contents["downloads"].erase(f.h.contents["downloads"].begin());
    auto scanning = f.store->scan(downloads());
    f.h.user.runAll();
    // The same card object stays open; only its text is brought up to date: 1 item, a.zip's 1 MB.
    ASSERT_EQ(sheet.confirmPresenter()->card(), card);
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Clean 1 item?");
    EXPECT_EQ(card->findChild<QLabel*>("confirmMessage")->text(),
              "1 MB. These will be moved to the Trash. Space is freed once you empty the Trash.");
    card->confirmButton()->click();
    f.h.user.runAll();
    ASSERT_EQ(f.h.cleans.size(), 1u);
    // Confirming cleans only what is still selected and listed.
    EXPECT_EQ(names(f.h.cleans[0].second), std::vector<std::string>{"a.zip"});

    // Nothing selected is left: the card goes.
    sheet.table()->setSelection({item("c.mkv", 0).id});
    button(sheet, "cleanSelected")->click();
    ASSERT_NE(sheet.confirmPresenter()->card(), nullptr);
    // The rescan removes c.mkv, the last selected item, so the card closes and no second clean is
    // started.
    f.h.contents["downloads"].clear();
    auto again = f.store->scan(downloads());
    f.h.user.runAll();
    EXPECT_EQ(sheet.confirmPresenter()->card(), nullptr);
    EXPECT_EQ(f.h.cleans.size(), 1u);
}

// Another clean of the category started under an open card (Clean All Safe from the menu bar,
// the automatic clean): confirming starts no second one; the card waits for it to end.
TEST(DetailsSheet, AnOpenCleanCardStartsNothingWhileTheCategoryIsBeingCleaned) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto caches = test::category("caches");
    h.catalog = {caches};
    // Three items of 1, 2 and 3 MB in a category made with the default risk, so Clean All Safe
    // takes it.
    h.contents["caches"] = {item("a", 1'000'000), item("b", 2'000'000), item("c", 3'000'000)};
    auto store = h.make();
    auto scanning = store->scan(caches);
    h.user.runAll();
    DetailsSheet sheet(*store, caches, false);
    sheet.resize(780, 500);
    sheet.show();
    sheet.table()->setSelection({item("a", 0).id, item("b", 0).id});
    button(sheet, "cleanSelected")->click();
    auto* card = sheet.confirmPresenter()->card();
    ASSERT_NE(card, nullptr);

    // Added before Clean All Safe runs, so that clean sees an item the card never asked about.
    h.contents["caches"].push_back(item("d", 4'000'000)); // arrives, never selected
    // Clean All Safe marks the category as cleaning at once, before its work runs.
    auto all = store->cleanAllSafe();
    ASSERT_TRUE(store->state("caches")->cleaning);
    // While the category is cleaning, the card's confirm button is disabled.
    EXPECT_FALSE(card->confirmButton()->isEnabled());
    QTest::keyClick(card, Qt::Key_Return);
    // The count of queued work is taken so the test can show that neither Return nor the click
    // queued anything.
    const std::size_t pending = h.user.pending();
    card->confirmButton()->click();
    EXPECT_EQ(h.user.pending(), pending);
    EXPECT_EQ(sheet.confirmPresenter()->card(), card) << "still asking";

    h.user.runAll();
    ASSERT_EQ(h.cleans.size(), 1u) << "only Clean All Safe's";
    // Clean All Safe removed a and b, the items the card asked about, so the card closes.
    EXPECT_EQ(sheet.confirmPresenter()->card(), nullptr) << "what it asked about is gone";
}

TEST(DetailsSheet, MoveAsksForAFolderWithoutBlockingAndMovesTheSelection) {
    Fixture f;
    QWidget window;
    window.show();
    DetailsSheet* sheet = nullptr;
    {
        // The dialog is window-modal over `window`, and the sheet is found inside it.
        auto* dialog = Sheets::openDetails(&window, *f.store, "downloads");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        sheet = dialog->findChild<DetailsSheet*>();
    }
    // No drive plugged in: the dialog opens on the home, not in the folder the program was
    // started from.
    QTemporaryDir target;
    // A mount whose source is /dev/sda4; whether it counts as plugged in depends on the second
    // list given to `setDrives`.
    const Mounts::Mount fixed{
        .id = 0, .point = target.path().toStdString(), .type = "ext4", .source = "/dev/sda4"};
    // An empty plugged-in list: the folder chooser opens on the home folder.
    sheet->setDrives({fixed}, {});
    // Row 2 is c.mkv.
    sheet->table()->selectRow(2);
    button(*sheet, "moveTo")->click();
    FolderDialog* chooser = sheet->moveDialog();
    ASSERT_NE(chooser, nullptr);
    // The chooser is shown window-modal and the call returns at once, so the test can keep driving
    // it.
    EXPECT_TRUE(chooser->isVisible()) << "opened, and the test goes on: no nested loop";
    EXPECT_EQ(chooser->windowModality(), Qt::WindowModal);
    EXPECT_EQ(chooser->acceptLabel(), "Move Here");
    EXPECT_EQ(chooser->folder(), Edition::home());
    chooser->reject();
    EXPECT_EQ(names(sheet->selected()), std::vector<std::string>{"c.mkv"}) << "cancel keeps it";
    EXPECT_TRUE(f.h.moves.empty());

    // The same drive, plugged in: the dialog opens on it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With /dev/sda4 listed as plugged in, the chooser opens on that drive's mount point.
    sheet->setDrives({fixed}, {"/dev/sda4"});
    button(*sheet, "moveTo")->click();
    chooser = sheet->moveDialog();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->folder(), target.path().toStdString());
    chooser->accept();
    // Accepting empties the selection before the queued move runs.
    EXPECT_TRUE(sheet->selected().empty());
    f.h.user.runAll();
    ASSERT_EQ(f.h.moves.size(), 1u);
    // One move carrying c.mkv to the chosen folder.
    EXPECT_EQ(names(f.h.moves[0].first), std::vector<std::string>{"c.mkv"});
    EXPECT_EQ(f.h.moves[0].second, target.path().toStdString());
}

TEST(DetailsSheet, EveryAppModeListsAllApplicationsAndHandsOneToTheUninstaller) {
    AppsFixture f;
    auto& sheet = *f.sheet;
    auto& h = f.h;
    auto& store = *f.store;
    // For applications, the third column is "Last Opened", not "Modified".
    EXPECT_EQ(sheet.table()->model()->headerData(2, Qt::Horizontal).toString(), "Last Opened");
    EXPECT_EQ(shownNames(*sheet.table()), std::vector<std::string>{"Old.app"});
    sheet.table()->selectRow(0);
    sheet.findChild<QCheckBox*>("showEveryApp")->setChecked(true);
    EXPECT_EQ(shownNames(*sheet.table()), (std::vector<std::string>{"Old.app", "Fresh.app"}));
    // Leaving every-app mode keeps Old.app selected, since it is still listed.
    sheet.findChild<QCheckBox*>("showEveryApp")->setChecked(false);
    EXPECT_EQ(names(sheet.selected()), std::vector<std::string>{"Old.app"});

    sheet.findChild<QCheckBox*>("showEveryApp")->setChecked(true);
    // Row 1 in every-app mode is Fresh.app.
    sheet.table()->selectRow(1);
    ASSERT_TRUE(button(sheet, "uninstall")->isEnabled());
    button(sheet, "uninstall")->click();
    // While the lookup is queued, the footer button reads "Looking…" and cannot start another.
    EXPECT_EQ(button(sheet, "uninstall")->text(), "Looking\u2026");
    EXPECT_FALSE(button(sheet, "uninstall")->isEnabled());
    // Running the lookup delivers the plan, which opens the uninstall sheet as a child of the
    // details sheet.
    h.user.runAll();
    auto* uninstall = sheet.findChild<UninstallSheet*>();
    ASSERT_NE(uninstall, nullptr) << "the plan opens the uninstall sheet over the details";
    EXPECT_TRUE(uninstall->isVisible());
    EXPECT_EQ(button(sheet, "uninstall")->text(), "Uninstall\u2026");

    // Its Cancel lets go of the plan and closes it.
    uninstall->findChild<QPushButton*>("cancel")->click();
    EXPECT_FALSE(store.uninstalls().plan());
    EXPECT_EQ(names(sheet.selected()), std::vector<std::string>{"Fresh.app"})
        << "cancelling keeps the selection";
}

// Escape closes the uninstall sheet over the details as its Cancel does; the sheet and its
// dialog go, and the details sheet is left to follow the plan's end.
TEST(DetailsSheet, EscapeOnTheUninstallSheetOverItLetsGoOfThePlan) {
    AppsFixture f;
    auto& sheet = *f.sheet;
    sheet.table()->selectRow(0);
    button(sheet, "uninstall")->click();
    f.h.user.runAll();
    // Watched through `QPointer`, so the test can see it deleted with its dialog.
    QPointer<UninstallSheet> uninstall = sheet.findChild<UninstallSheet*>();
    ASSERT_NE(uninstall, nullptr);
    ASSERT_TRUE(uninstall->isVisible());
    QTest::keyClick(uninstall->window(), Qt::Key_Escape);
    // Deferred deletions and pending events are run so the dialog's deletion has landed before the
    // checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.store->uninstalls().plan());
    EXPECT_TRUE(uninstall.isNull()) << "gone with its dialog";
    EXPECT_EQ(openUninstallSheets(sheet), std::vector<std::string>{});
    EXPECT_EQ(button(sheet, "uninstall")->text(), "Uninstall\u2026");
}

// Two lookups at once (the footer, then a row's menu): the flag stays up until both end, and the
// user ends up with the sheet of the application asked about last, whichever lookup ends first.
// A plan that arrives while an uninstall runs waits for that uninstall to end.
TEST(DetailsSheet, OverlappingLookupsEndWithTheSheetOfTheLastApplicationAskedAbout) {
    AppsFixture f;
    auto& sheet = *f.sheet;
    auto& h = f.h;
    auto& store = *f.store;
    sheet.findChild<QCheckBox*>("showEveryApp")->setChecked(true);
    sheet.table()->selectRow(0);
    button(sheet, "uninstall")->click(); // Old.app
    auto* table = sheet.table();
    // The signal is emitted directly at the centre of row 1, Fresh.app, so the menu is built
    // without a real mouse event.
    emit table->customContextMenuRequested(table->visualRect(table->model()->index(1, 0)).center());
    auto* menu = sheet.findChild<QMenu*>("rowMenu");
    ASSERT_NE(menu, nullptr);
    // The second action is the per-row uninstall that names the app under the pointer.
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[1]->text(), "Uninstall Fresh.app\u2026");
    menu->actions()[1]->trigger();
    menu->close();
    // Two lookups are queued: Old.app's from the footer, then Fresh.app's from the menu.
    ASSERT_EQ(h.user.pending(), 2u);

    // Runs the second queued item, Fresh.app's lookup, ahead of Old.app's.
    h.user.run(1); // Fresh.app's lookup ends first
    EXPECT_EQ(openUninstallSheets(sheet), std::vector<std::string>{"/fixture/Fresh.app"});
    EXPECT_EQ(button(sheet, "uninstall")->text(), "Looking\u2026") << "Old.app's is still out";
    h.user.run(0);
    test::settle();
    // Old.app's plan arrived later but was asked for earlier, so Fresh.app's sheet stays.
    EXPECT_EQ(openUninstallSheets(sheet), std::vector<std::string>{"/fixture/Fresh.app"});
    EXPECT_EQ(store.uninstalls().plan()->id, "plan-Fresh.app");
    EXPECT_FALSE(store.uninstalls().findingLeftovers());
    EXPECT_EQ(button(sheet, "uninstall")->text(), "Uninstall\u2026");

    // Fresh.app is being removed when a plan for Old.app arrives: its sheet stays to the end.
    auto* freshSheet = sheet.findChild<UninstallSheet*>();
    // Starts removing Fresh.app: its Uninstall button, then the confirm card.
    freshSheet->findChild<QPushButton*>("uninstall")->click();
    freshSheet->confirmPresenter()->card()->confirmButton()->click();
    // A lookup for Old.app is asked for while Fresh.app's uninstall is still queued, making two
    // pending items.
    auto finding = store.uninstalls().findLeftovers(f.old);
    ASSERT_EQ(h.user.pending(), 2u);
    // Runs the second queued item, Old.app's lookup. Its plan waits, so Fresh.app's sheet stays
    // while the uninstall is still out.
    h.user.run(1);
    test::settle();
    EXPECT_EQ(openUninstallSheets(sheet), std::vector<std::string>{"/fixture/Fresh.app"});
    h.user.runAll();
    test::settle();
    // Once the uninstall ends, the waiting plan for Old.app takes the sheet.
    EXPECT_EQ(openUninstallSheets(sheet), std::vector<std::string>{"/fixture/Old.app"});
    EXPECT_EQ(store.uninstalls().plan()->id, "plan-Old.app");
}

TEST(DetailsSheet, TheKeyboardChoosesARowAndTabReachesEveryButtonOfItsFooterKeepingTheChoice) {
    // A category that offers a move, and the applications with their uninstaller.
    Fixture moves;
    // A danger-risk downloads category replaces the fixture's catalog and is scanned into a new
    // store.
    moves.h.catalog = {downloads(Risk::danger)};
    moves.store = moves.h.make();
    auto scanning = moves.store->scan(downloads(Risk::danger));
    moves.h.user.runAll();
    QWidget window;
    window.show();
    AppsFixture apps;
    const struct {
        DetailsSheet* sheet;
        QStringList reached;
    } sheets[] = {
        {Sheets::openDetails(&window, *moves.store, "downloads")->findChild<DetailsSheet*>(),
         {"Done", "Clean Selected", "Move Selected to\u2026"}},
        {apps.sheet, {"Uninstall\u2026", "Done", "Clean Selected"}},
    };
    for (const auto& shown : sheets) {
        DetailsSheet& sheet = *shown.sheet;
        // Failures are labelled with what the table speaks, so each sheet's failures can be told
        // apart.
        SCOPED_TRACE(test::spoken(sheet.table()).toStdString());
        test::activate(sheet.window());
        ItemTable& table = *sheet.table();
        table.setFocus(Qt::TabFocusReason);
        // Space chooses the current row, which gives exactly one selected item.
        QTest::keyClick(&table, Qt::Key_Space);
        ASSERT_EQ(sheet.selected().size(), 1u);
        const auto chosen = names(sheet.selected());
        // Walks the focus chain from the table with Tab and records each stop.
        const auto stops = test::tabWalk(&table);
        test::expectEveryControlReachedNamedAndMarked(sheet.window(), stops);
        // Each named footer button must be among the stops.
        for (const QString& name : shown.reached)
            EXPECT_TRUE(std::any_of(stops.begin(), stops.end(),
                                    [&](const test::TabStop& s) { return s.name == name; }))
                << name.toStdString() << " in " << test::stopNames(stops);
        EXPECT_EQ(names(sheet.selected()), chosen) << "Tab changes no choice";
    }
    // Space on the keyboard's Uninstall… hands the app to the uninstaller.
    DetailsSheet& appsSheet = *apps.sheet;
    auto* uninstall = button(appsSheet, "uninstall");
    // Space on the focused Uninstall… button starts a lookup for the chosen app; running it opens
    // one uninstall sheet inside the apps window.
    uninstall->setFocus(Qt::TabFocusReason);
    QTest::keyClick(uninstall, Qt::Key_Space);
    apps.h.user.runAll();
    EXPECT_EQ(openUninstallSheets(*apps.window).size(), 1u);
}
