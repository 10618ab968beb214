// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's top and what it does: the start-up rule, Clean All Safe through the card,
// the access setup with a probe that says no, the toolbar.
#include <map>
#include <tuple>

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/skin_backdrop.h"
#include "appearance/spinner.h"
#include "gui_support.h"
#include "mainwindow/main_content.h"
#include "mainwindow/main_window_frame.h"
#include "mainwindow/window_top.h"
#include "support/stored_settings.h"

using namespace bramwick;

namespace {

// Opens the main window, lets the queued events run so its parts are built, and hands back its top
// as a WindowTop; a failed cast is recorded with EXPECT rather than ASSERT, because gtest's ASSERT
// macros can only be used in functions that return void.
WindowTop& topOf(test::ScenesHarness& h) {
    h.scenes->openMainWindow();
    test::settle();
    auto* top = qobject_cast<WindowTop*>(h.scenes->mainWindow()->top());
    EXPECT_NE(top, nullptr);
    return *top;
}

// The sheet whose content (or dialog) has `name`, open over the main window; null when none is.
QDialog* sheetOver(QWidget* window, const char* name) {
    // findChildren searches the whole tree under the window, so nested sheets are found as well;
    // hidden dialogs are skipped so that a sheet that was rejected but still exists does not count
    // as open.
    for (auto* dialog : window->findChildren<QDialog*>()) {
        if (!dialog->isVisible()) continue;
        if (dialog->objectName() == QLatin1String(name) ||
            dialog->findChild<QWidget*>(QLatin1String(name)))
            return dialog;
    }
    // Returns the first visible match, whether the name belongs to the dialog itself or to any
    // widget inside it.
    return nullptr;
}

} // namespace

// Each way of opening a sheet is checked twice: the sheet must appear over the window, and once it
// is rejected, no visible sheet of that name may remain.
TEST(WindowTop, EachActionOpensItsSheetOverTheWindowAndClosingItClearsTheRequest) {
    test::ScenesHarness h;
    auto apps = test::category("applications");
    apps.source.kind = Source::Kind::applications;
    h.store.catalog = {test::category("caches"), apps};
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    QWidget* window = h.scenes->mainWindow();
    auto* content = qobject_cast<MainContent*>(h.scenes->mainWindow()->content());
    ASSERT_NE(content, nullptr);
    // Settling after reject lets the hide and the clearing of the request run before the test
    // checks that the sheet is gone.
    auto close = [](QDialog* sheet) {
        sheet->reject();
        test::settle();
    };

    // The list's details request.
    emit content->detailsRequested(ListValues::DetailsRequest{store.categories()[0], false});
    // The request names the first category, caches, which is not the applications kind.
    QDialog* details = sheetOver(window, "detailsSheet");
    ASSERT_NE(details, nullptr);
    // Window-modal means the sheet blocks only the main window and not the whole application.
    EXPECT_EQ(details->windowModality(), Qt::WindowModal);
    // A category that is not applications gets no every-app control.
    EXPECT_EQ(details->findChild<QWidget*>("showEveryApp"), nullptr);
    close(details);
    EXPECT_EQ(sheetOver(window, "detailsSheet"), nullptr);

    // Uninstall: the applications category with every application.
    top.toolbar()->button("toolbar-uninstall")->click();
    details = sheetOver(window, "detailsSheet");
    ASSERT_NE(details, nullptr);
    // The toolbar route opens the category whose source kind was set to applications, so the
    // every-app control is present here.
    EXPECT_NE(details->findChild<QWidget*>("showEveryApp"), nullptr);
    close(details);
    EXPECT_EQ(sheetOver(window, "detailsSheet"), nullptr);

    top.toolbar()->button("toolbar-maintenance")->click();
    QDialog* maintenance = sheetOver(window, "maintenanceSheet");
    ASSERT_NE(maintenance, nullptr);
    // A second click while the sheet is open must reuse it; findChildren also counts hidden
    // widgets, so a count of one means only one sheet was ever built.
    top.toolbar()->button("toolbar-maintenance")->click();
    EXPECT_EQ(window->findChildren<QWidget*>("maintenanceSheet").size(), 1)
        << "a second click stacks no second sheet";
    close(maintenance);
    EXPECT_EQ(sheetOver(window, "maintenanceSheet"), nullptr);

    // The sample's result stays in scope while the meter is clicked, and running the queued user
    // work first gives the meter readings to act on.
    auto sampling = store.vitals().sample();
    h.store.user.runAll();
    top.header()->memoryMeter()->click();
    QDialog* memory = sheetOver(window, "memoryUsersSheet");
    ASSERT_NE(memory, nullptr);
    close(memory);
    EXPECT_EQ(sheetOver(window, "memoryUsersSheet"), nullptr);

    // Schedule, and the history from it, over the schedule sheet.
    top.toolbar()->button("toolbar-schedule")->click();
    QDialog* schedule = sheetOver(window, "scheduleSheet");
    ASSERT_NE(schedule, nullptr);
    schedule->findChild<QPushButton*>("sheetHistory")->click();
    // The history sheet is searched under the schedule sheet, not the window, so it has to open
    // over the schedule sheet.
    QDialog* history = sheetOver(schedule, "historySheet");
    ASSERT_NE(history, nullptr);
    // The inner sheet is closed before the outer one.
    close(history);
    close(schedule);
    EXPECT_EQ(sheetOver(window, "scheduleSheet"), nullptr);
}

// With access refused and no skip stored, the start-up rule shows the access card and keeps the
// first full scan back until the card is left.
TEST(WindowTop, WithoutAccessTheSetupShowsAndNothingScansUntilTheUserGoesOn) {
    test::ScenesHarness h;
    h.store.access = false;
    h.store.catalog = {test::category("caches")};
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    // Runs any queued work first, so a scan started at launch would already show up in the scans
    // list.
    h.store.user.runAll();
    EXPECT_TRUE(top.showAccessSetup());
    EXPECT_TRUE(h.store.scans.empty()) << "no scan before the card is left";
    EXPECT_TRUE(top.accessBanner()->isVisible());
    ASSERT_NE(top.accessSetup(), nullptr);
    EXPECT_TRUE(top.accessSetup()->isVisible());

    // Going on without access stores the skip, hides the card and starts the full scan.
    top.accessSetup()->button("continueWithoutAccess")->click();
    test::settle();
    EXPECT_FALSE(top.showAccessSetup());
    EXPECT_EQ(test::booleanSetting(*h.store.settings, "skippedFullDiskAccess"), true)
        << "stored before the card went, so the next launch does not ask again";
    EXPECT_TRUE(store.scanningAll());
    h.store.user.runAll();
    test::deliver();
    // Exactly one scan, of the only category in the catalog.
    EXPECT_EQ(h.store.scans, std::vector<std::string>{"caches"});

    // Opened from the banner by the keyboard, the card gives the keyboard back to its button.
    QApplication::setActiveWindow(h.scenes->mainWindow()); // as a click on it does
    QPushButton* grant = top.accessBanner()->grantButton();
    // Tab focus copies the way a keyboard user reaches the banner button, so the card knows which
    // widget to give focus back to.
    grant->setFocus(Qt::TabFocusReason);
    QTest::keyClick(grant, Qt::Key_Space);
    ASSERT_TRUE(top.showAccessSetup());
    EXPECT_NE(QApplication::focusWidget(), grant) << "the card has the keyboard";
    top.accessSetup()->button("continueWithoutAccess")->click();
    test::settle();
    EXPECT_FALSE(top.showAccessSetup());
    // After the card closes, focus is back on the banner button that opened it.
    EXPECT_EQ(QApplication::focusWidget(), grant);
    h.store.user.runAll();
    test::deliver();

    // The banner reopens the card; the access arriving later hides the banner without a scan.
    top.accessBanner()->grantButton()->click();
    EXPECT_TRUE(top.showAccessSetup());
    // The scan count is recorded so the test can show that the access arriving later starts no
    // scan of its own.
    const auto scans = h.store.scans.size();
    h.store.access = true;
    // becameActive probes access again, as when the window comes back to the front; the probe now
    // says yes.
    top.becameActive();
    EXPECT_TRUE(store.hasFullDiskAccess());
    EXPECT_FALSE(top.accessBanner()->isVisible());
    EXPECT_EQ(h.store.scans.size(), scans);
    EXPECT_EQ(test::booleanSetting(*h.store.settings, "skippedFullDiskAccess"), false)
        << "access arriving while the card shows clears the skip";
}

// When the store has already scanned at start-up, opening the window with access must not start a
// second scan.
TEST(WindowTop, WithAccessTheWindowScansOnlyWhenNoScanRanBefore) {
    test::ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    h.start();
    h.store.user.runAll();
    test::deliver();
    // The count is taken after the store's own first scan has been delivered and before the window
    // exists.
    const auto scans = h.store.scans.size();
    WindowTop& top = topOf(h);
    EXPECT_FALSE(top.showAccessSetup());
    h.store.user.runAll();
    EXPECT_EQ(h.store.scans.size(), scans) << "the store's own first scan was enough";
}

TEST(WindowTop, CleanAllSafeGoesThroughTheCard) {
    test::ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    // One item of 2,000,000 bytes, which the card later shows as "2 MB".
    h.store.contents["caches"] = {test::item("a", 2'000'000)};
    h.start();
    WindowTop& top = topOf(h);
    // The scan results are delivered before the header refresh, so the header knows the safe total
    // and enables its button.
    test::deliver();
    top.header()->refresh();
    QPushButton* clean = top.header()->cleanAllSafeButton();
    ASSERT_TRUE(clean->isEnabled());
    clean->click();
    ConfirmCard* card = top.presenter()->card();
    ASSERT_NE(card, nullptr);
    // Green marks the all-safe clean; the danger-category test expects red for the same button.
    EXPECT_EQ(card->confirmButton()->property("tint").toString(), "green");
    ASSERT_TRUE(top.confirmation());
    EXPECT_EQ(top.confirmation()->kind, MainWindowValues::Confirmation::Kind::allSafe);

    // A scan that ends while the card shows brings its total up to date.
    auto* message = card->findChild<QLabel*>(QStringLiteral("confirmMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains(QStringLiteral("2 MB"))) << message->text().toStdString();
    // A second item of 5,000,000 bytes makes the total 2 + 5 = 7 MB once the rescan comes in.
    h.store.contents["caches"] = {test::item("a", 2'000'000), test::item("b", 5'000'000)};
    // The handle that scan returns is kept in scope until the end of the test.
    auto scanning = h.scenes->store().scan(test::category("caches"));
    h.store.user.runAll();
    test::deliver();
    EXPECT_TRUE(message->text().contains(QStringLiteral("7 MB"))) << message->text().toStdString();

    card->cancelButton()->click();
    test::settle();
    // Cancelling drops the pending confirmation, and no clean runs after the queued work is
    // flushed.
    EXPECT_FALSE(top.confirmation());
    h.store.user.runAll();
    EXPECT_TRUE(h.store.cleans.empty());

    clean->click();
    // Confirming removes the card at once, before the clean itself has run.
    top.presenter()->card()->confirmButton()->click();
    EXPECT_EQ(top.presenter()->card(), nullptr);
    // The clean needs two rounds of work and delivery before it reaches the fake store.
    h.store.user.runAll();
    test::deliver();
    h.store.user.runAll();
    ASSERT_EQ(h.store.cleans.size(), 1u);
    // Each recorded clean is a pair of category id and items; the all-safe clean covers caches.
    EXPECT_EQ(h.store.cleans[0].first, "caches");
}

// Only the items that were both asked about and still listed after a rescan are cleaned.
TEST(WindowTop, ACategoryCleanTakesTheItemsItWasAskedWithThatAreStillListed) {
    test::ScenesHarness h;
    auto risky = test::category("old", Risk::danger);
    h.store.catalog = {risky};
    h.store.contents["old"] = {test::item("a", 10), test::item("b", 20)};
    h.start();
    WindowTop& top = topOf(h);
    // Confirmation is asked directly with a and b, both of which the fake store lists at this
    // point.
    top.askToConfirm({MainWindowValues::Confirmation::Kind::category,
                      risky,
                      {test::item("a", 10), test::item("b", 20)}});
    ConfirmCard* card = top.presenter()->card();
    ASSERT_NE(card, nullptr);
    // A danger-level category gets a red confirm button.
    EXPECT_EQ(card->confirmButton()->property("tint").toString(), "red");
    // It speaks of the category and the items it was asked about.
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Clean Category old?");
    // The message counts the items it was asked with, here two.
    EXPECT_TRUE(card->findChild<QLabel*>("confirmMessage")->text().startsWith("2 items, "))
        << card->findChild<QLabel*>("confirmMessage")->text().toStdString();
    // A rescan meanwhile finds more, and no longer lists what another clean took.
    h.store.contents["old"] = {test::item("a", 10), test::item("c", 30)};
    auto scanning = h.scenes->store().scan(risky);
    h.store.user.runAll();
    card->confirmButton()->click();
    h.store.user.runAll();
    ASSERT_EQ(h.store.cleans.size(), 1u);
    // The asked items {a, b} meet the listed items {a, c} only in a, so one item is cleaned; c was
    // never asked about and b is gone.
    ASSERT_EQ(h.store.cleans[0].second.size(), 1u);
    EXPECT_EQ(h.store.cleans[0].second[0].name, "a");
}

TEST(WindowTop, AccessCardWaitsOnAProbeThatSaysNo) {
    test::ScenesHarness h;
    h.store.access = false;
    // A skip stored from an earlier launch keeps the card from showing at start-up.
    test::setSetting(*h.store.settings, "skippedFullDiskAccess", true); // went on without, earlier
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    EXPECT_FALSE(top.showAccessSetup()) << "skipped before: no card at start-up";
    // Opening the card by hand starts it in the asking phase, with polling already running.
    top.setShowAccessSetup(true);
    FullDiskAccessSetup& setup = *top.accessSetup();
    EXPECT_EQ(setup.phase(), AccessSetupValues::Phase::asking);
    EXPECT_FALSE(setup.button("startScanning")->isVisible());
    EXPECT_TRUE(setup.pollTimer().isActive());

    QSignalSpy changes(&store, &Store::hasFullDiskAccessChanged);
    h.store.access = true;
    // In the asking phase a poll does not probe, so even a yes from the probe changes nothing;
    // access is set back to no right after.
    setup.poll();
    EXPECT_EQ(changes.count(), 0) << "the poll probes only after the command was copied";
    h.store.access = false;
    // Return presses the default button; in the asking phase that is Copy Command, which moves the
    // card to waiting.
    QTest::keyClick(&setup, Qt::Key_Return); // Copy Command is the default
    EXPECT_EQ(setup.phase(), AccessSetupValues::Phase::waiting);
    EXPECT_FALSE(setup.button("quitAndReopen")->isVisible()) << "a permission needs no restart";
    // Two polls that both get no must not emit the access-change signal.
    setup.poll();
    setup.poll();
    EXPECT_EQ(changes.count(), 0) << "a probe that keeps saying no writes nothing";

    h.store.access = true;
    // The first yes emits exactly one change; the second poll, finding access already granted,
    // emits nothing more.
    setup.poll();
    setup.poll();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(setup.phase(), AccessSetupValues::Phase::granted);
    // Access being granted clears the stored skip, and the default button moves from Copy Command
    // to Start Scanning.
    EXPECT_EQ(test::booleanSetting(*h.store.settings, "skippedFullDiskAccess"), false);
    EXPECT_TRUE(setup.button("startScanning")->isVisible());
    EXPECT_FALSE(setup.button("copyCommand")->isVisible());
    QTest::keyClick(&setup, Qt::Key_Return); // now Start Scanning
    test::settle();
    EXPECT_FALSE(top.showAccessSetup());
    EXPECT_TRUE(store.scanningAll());
}

TEST(WindowTop, ToolbarActions) {
    test::ScenesHarness h;
    auto apps = test::category("applications");
    apps.source.kind = Source::Kind::applications;
    h.store.catalog = {test::category("caches"), apps};
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    MainToolbar& bar = *top.toolbar();

    // One row in the window, the list's switches first, every entry with its name.
    auto buttons = bar.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
    // The buttons are sorted by x so the names below can be compared in left-to-right order.
    std::sort(buttons.begin(), buttons.end(),
              [](QToolButton* a, QToolButton* b) { return a->x() < b->x(); });
    QStringList shown;
    // The rescan button's vertical centre is the reference; every button must sit within one pixel
    // of it to count as one row.
    const int row = bar.button("toolbar-rescan")->geometry().center().y();
    for (QToolButton* button : buttons) {
        ASSERT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_NEAR(button->geometry().center().y(), row, 1);
        // The accessible name is used when there is one, and the visible text otherwise.
        shown << (button->accessibleName().isEmpty() ? button->text() : button->accessibleName());
    }
    EXPECT_EQ(shown, (QStringList{"Hide Empty", "Arrange By Level", "Arrange By Group",
                                  "Arrange By Size", "Uninstall an App", "Maintenance",
                                  "Add Folder", "Schedule", "Rescan", "Settings"}));
    auto* window = h.scenes->mainWindow();
    // Searching the whole window finds just one hide-empty switch, so no other part builds a copy
    // of it.
    EXPECT_EQ(window->findChildren<QToolButton*>("toolbar-hide-empty").size(), 1)
        << "built in one place";
    bar.button("toolbar-arrange-size")->click();
    EXPECT_EQ(test::textSetting(*h.store.settings, "arrangement"), "size");
    bar.button("toolbar-hide-empty")->click();
    EXPECT_EQ(test::booleanSetting(*h.store.settings, "hideEmpty"), true);
    // Writing the setting from outside, then settling, must uncheck the switch, so the switch
    // follows the stored value.
    test::setSetting(*h.store.settings, "hideEmpty",
                     false); // written elsewhere: the switch follows
    test::settle();
    EXPECT_FALSE(bar.button("toolbar-hide-empty")->isChecked());

    bar.button("toolbar-uninstall")->click();
    QDialog* details = sheetOver(window, "detailsSheet");
    ASSERT_NE(details, nullptr);
    EXPECT_NE(details->findChild<QWidget*>("showEveryApp"), nullptr)
        << "the applications category, every application listed";
    details->reject();
    test::settle();
    bar.button("toolbar-maintenance")->click();
    QDialog* maintenance = sheetOver(window, "maintenanceSheet");
    ASSERT_NE(maintenance, nullptr);
    maintenance->reject();
    test::settle();
    bar.button("toolbar-schedule")->click();
    QDialog* schedule = sheetOver(window, "scheduleSheet");
    ASSERT_NE(schedule, nullptr);
    schedule->reject();
    test::settle();

    // A full rescan turns Rescan off until it finishes, while Add Folder stays usable.
    bar.button("toolbar-rescan")->click();
    EXPECT_TRUE(store.scanningAll());
    EXPECT_FALSE(bar.button("toolbar-rescan")->isEnabled()) << "off while a full scan runs";
    EXPECT_TRUE(bar.button("toolbar-add-folder")->isEnabled());
    // Two rounds of work and delivery let the full scan end, after which Rescan is on again.
    h.store.user.runAll();
    test::deliver();
    h.store.user.runAll();
    test::deliver();
    EXPECT_FALSE(store.scanningAll());
    EXPECT_TRUE(bar.button("toolbar-rescan")->isEnabled());

    // The CPU meter asks the list to show the running-now section: the filter is cleared first.
    test::setSetting(*h.store.settings, "levelFilter", std::string("Red Flag"));
    QSignalSpy asked(&top, &WindowTop::showRunningRequested);
    auto sampling = store.vitals().sample();
    h.store.user.runAll();
    top.header()->cpuMeter()->click();
    EXPECT_EQ(test::textSetting(*h.store.settings, "levelFilter"), "");
    // The signal is not sent during the click; it comes only after settling, once the list has
    // been rebuilt without the filter.
    EXPECT_EQ(asked.count(), 0) << "the scroll waits for the list to be rebuilt";
    test::settle();
    EXPECT_EQ(asked.count(), 1);
}

TEST(WindowTop, AddFolderOpensItsMenuWithoutALoopOfItsOwnAndEachLevelAddsThere) {
    test::ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    // The folder is created on disk and given to the harness as the chosen folder; it is later
    // expected as the added folder's path.
    const std::string mine = h.store.folder + "/Mine";
    QDir().mkpath(QString::fromStdString(mine));
    h.store.chosenFolders = {mine};
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    QToolButton* add = top.toolbar()->button("toolbar-add-folder");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), "Add Folder");
    EXPECT_EQ(add->toolTip(), "Add a folder of your own to a tab");
    auto* menu = add->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);

    // A turn of the event loop that comes while the click is still being handled would be a
    // loop of the menu's own.
    bool clicking = true, turnedInside = false;
    // A zero-delay timer fires only when an event loop turns. If it fires while the click is still
    // being handled, the menu ran a loop of its own, and closing the menu ends that loop so the
    // test cannot hang.
    QTimer::singleShot(0, menu, [&] {
        if (!clicking) return;
        turnedInside = true;
        menu->close(); // ends that loop
    });
    QTest::mouseClick(add, Qt::LeftButton);
    clicking = false;
    EXPECT_FALSE(turnedInside) << "the click ran a loop of its own";
    // The menu is still showing after the click returns, so it was shown without blocking the
    // click.
    EXPECT_TRUE(menu->isVisible());
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"Safe to Remove", "Review", "Move to Backup"}));
    test::settle();

    // Each level's action is named add-folder- followed by its level; the Review entry adds at
    // "Yellow Warning".
    QAction* review = menu->findChild<QAction*>("add-folder-Yellow Warning");
    ASSERT_NE(review, nullptr);
    // Clicks the centre of the Review entry as a user would.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(review).center());
    test::settle();
    h.store.user.runAll();
    test::deliver();
    // Choosing an entry closes the menu and adds one custom folder with the chosen path and level.
    EXPECT_FALSE(menu->isVisible());
    ASSERT_EQ(store.customFolders().size(), 1u);
    EXPECT_EQ(store.customFolders()[0].path, mine);
    EXPECT_EQ(store.customFolders()[0].level, "Yellow Warning");
}

TEST(WindowTop, EveryWaitOfTheWindowAndItsSheetsIsTheOneSpinner) {
    // In a skinned window, which has the disk tile's wait.
    ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin", "hibernia"));
    test::ScenesHarness h;
    h.store.access = false;
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 10)};
    // The stop button is named from the item's id, which gives "stop-watch-7".
    const RunningItem watcher{
        "watch-7", RunningItem::Watcher{{7}, {}}, "log stream", "a watcher", 30, 50'000'000};
    h.store.snapshot.items = {watcher};
    h.store.snapshot.scanned = true;
    h.start();
    Store& store = h.scenes->store();
    WindowTop& top = topOf(h);
    QWidget* window = h.scenes->mainWindow();
    // The setup waiting for access, an item being stopped, the details sheet with its overlay.
    ASSERT_NE(top.accessSetup(), nullptr);
    // Copy Command moves the setup to waiting, which shows its waiting spinner.
    top.accessSetup()->button("copyCommand")->click();
    // Refreshing the running list and stopping the watcher bring up the refreshing and stopping
    // spinners.
    store.vitals().refreshRunning();
    h.store.user.runAll();
    test::deliver();
    test::settle();
    auto* stop = window->findChild<QPushButton*>("stop-watch-7");
    ASSERT_NE(stop, nullptr);
    stop->click();
    test::settle();
    auto* content = qobject_cast<MainContent*>(h.scenes->mainWindow()->content());
    emit content->detailsRequested(ListValues::DetailsRequest{store.categories()[0], false});
    ASSERT_NE(sheetOver(window, "detailsSheet"), nullptr);

    // Every wait named here must be a Spinner somewhere in the window.
    for (const char* name : {"diskWaiting", "accessWaitingSpinner", "runningRefreshing",
                             "stoppingSpinner", "workingSpinner"})
        EXPECT_NE(window->findChild<Spinner*>(name), nullptr) << name;
    // No bar whose style loops whatever the motion setting says.
    for (auto* bar : window->findChildren<QProgressBar*>())
        EXPECT_NE(bar->minimum(), bar->maximum()) << bar->objectName().toStdString();
    h.store.user.runAll();
    // Removes the skin setting so that later tests start from the standard look.
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}

TEST(WindowTop, TheListsCleansComeToTheCardAndTheCpuMeterShowsTheRunningSection) {
    test::ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 10)};
    h.start();
    WindowTop& top = topOf(h);
    auto* content = qobject_cast<MainContent*>(h.scenes->mainWindow()->content());
    ASSERT_NE(content, nullptr);
    // The hero row is a child of the content widget.
    EXPECT_EQ(top.heroRow()->parentWidget(), content) << "the hero sits under the filter bar";

    // A clean asked for by the list goes to the same confirmation card as the header's clean.
    emit content->cleanRequested(
        MainWindowValues::Confirmation{MainWindowValues::Confirmation::Kind::category,
                                       h.scenes->store().categories()[0],
                                       {test::item("a", 10)}});
    ASSERT_NE(top.presenter()->card(), nullptr);
    EXPECT_TRUE(top.confirmation()) << "the card holds it now";
    top.presenter()->card()->confirmButton()->click();
    h.store.user.runAll();
    ASSERT_EQ(h.store.cleans.size(), 1u);

    // The filter is set and the list rebuilt now, so the meter click has a filtered list to clear.
    content->setLevelFilter("Red Flag");
    content->refreshNow();
    auto sampling = h.scenes->store().vitals().sample();
    h.store.user.runAll();
    top.header()->cpuMeter()->click();
    test::settle();
    // Once the list has been rebuilt, the filter is empty and the running-now section is in the
    // shown order.
    EXPECT_EQ(content->listSettings().levelFilter, "");
    EXPECT_TRUE(content->list()->shownOrder().contains("running-now"));
}

TEST(MainWindow, OpensWithTheRowsOfAListMadeInItsSkin) {
    // Each row's buttons and its own size, by category id.
    using Looks = std::map<std::string, std::tuple<QSize, QSize, QSize>>;
    // For each shown entry starting with "row-", the rest of the name is the category id; the
    // function records the size hints of the row and of its two buttons.
    auto looks = [](CategoryList& list) {
        Looks made;
        for (const auto& name : list.shownOrder()) {
            if (!name.startsWith("row-")) continue;
            const CategoryRow* row = list.row(name.mid(4).toStdString());
            made[row->category().id] = {row->detailsButton()->sizeHint(),
                                        row->actionButton()->sizeHint(), row->sizeHint()};
        }
        return made;
    };
    // Runs once for each skin, with a fresh harness each time.
    for (Skin skin : Skins::allCases) {
        // The window dresses itself from the stored skin, as at launch.
        ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
        test::ScenesHarness h;
        // More rows than the list makes in one turn, found empty and not.
        for (int i = 0; i < 9; ++i) {
            auto c = test::category(std::string(1, char('a' + i)));
            if (i % 3 == 0) h.store.contents[c.id] = {test::item(c.id, 1000)};
            h.store.catalog.push_back(c);
        }
        h.start();
        h.scenes->openMainWindow();
        test::settle();
        // Running the queued work and settling again lets every row be built before the sizes are
        // measured.
        h.store.user.runAll();
        test::settle();
        auto* content = qobject_cast<MainContent*>(h.scenes->mainWindow()->content());
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(skinOf(content), skin);

        // The same store in a list made inside a window of that skin from the start.
        SkinBackdrop window;
        // The window is dressed in the skin before the content exists, so the fresh list is built
        // in that skin from the start.
        dressWindow(&window, skin);
        MainContent fresh(h.scenes->store(), *h.store.settings, {}, &window);
        // Both are given the same sizes as the real window and its content, so the size hints can
        // be compared.
        window.resize(h.scenes->mainWindow()->size());
        fresh.resize(content->size());
        window.show();
        test::settle();
        const Looks want = looks(*fresh.list());
        EXPECT_EQ(want.size(), 9u);
        // Rows first built before the window took its skin must measure the same as rows built
        // inside it.
        EXPECT_EQ(looks(*content->list()), want) << Skins::rawValue(skin).toStdString();
    }
    // The skin setting is removed once, after the last skin.
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}
