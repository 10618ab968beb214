// SPDX-License-Identifier: GPL-3.0-or-later
// With the keyboard alone, in every skin: Tab reaches every control of the tray's panel (its
// question too), the uninstall sheet, the history, the folder dialog, the unused-days editor, the
// "i" popover, the confirmation cards and the access card with its banner, each control named and
// drawing its mark while the keyboard is on it.
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/confirm_card.h"
#include "appearance/confirm_presenter.h"
#include "appearance/skin.h"
#include "appearance/window_dressing.h"
#include "gui_support.h"
#include "journey.h"
#include "mainwindow/category_list.h"
#include "mainwindow/category_row.h"
#include "mainwindow/full_disk_access_banner.h"
#include "mainwindow/full_disk_access_setup.h"
#include "mainwindow/info_button.h"
#include "mainwindow/window_top.h"
#include "sheets/folder_dialog.h"
#include "sheets/sheet_dialog.h"
#include "sheets/sheets.h"
#include "sheets/uninstall_sheet.h"
#include "sheets/unused_days_summary.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;

namespace {

// Walks `root` from its first control and expects every control reached, named and marked.
void walk(QWidget* root, const char* what, QWidget* from = nullptr) {
    SCOPED_TRACE(what);
    test::activate(root->window());
    const auto controls = test::shownControls(root);
    ASSERT_FALSE(controls.empty()) << "no control shows";
    const auto stops = test::tabWalk(from ? from : controls.front());
    test::expectEveryControlReachedNamedAndMarked(root, stops);
}

class SkinScope {
  public:
    explicit SkinScope(Skin skin) {
        EXPECT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
    }
    ~SkinScope() { EXPECT_FALSE(test::removeSetting(test::standardSettings(), "skin")); }
};

} // namespace

TEST(KeyboardWalks, TheTrayPanelAndItsQuestion) {
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        SkinScope scope(skin);
        test::ScenesHarness h(true, false);
        h.store.catalog = {test::category("caches"), test::category("logs")};
        h.store.contents["caches"] = {test::item("a", 3'000'000)};
        h.store.contents["logs"] = {test::item("b", 1'000'000)};
        h.store.snapshot.items = {RunningItem{}, RunningItem{}};
        h.start();
        h.store.runToTheEnd();
        // A report of its own to dismiss.
        auto cleaning = h.scenes->store().clean(h.store.catalog[0], h.store.contents["caches"]);
        h.store.runToTheEnd();
        h.scenes->showPanel(std::nullopt);
        test::settle();
        TrayPanel* panel = h.scenes->panel();
        ASSERT_NE(panel, nullptr);
        walk(panel, "the panel");
        panel->findChild<QAbstractButton*>("cleanAllSafe")->click();
        test::settle();
        ASSERT_TRUE(panel->confirmingClean());
        walk(panel, "the panel, asking");
    }
}

TEST(KeyboardWalks, TheUninstallSheetTheHistoryAndTheFolderDialog) {
    test::guiApplication();
    test::StoreHarness h;
    const auto caches = test::category("caches");
    h.catalog = {caches};
    h.contents["caches"] = {test::item("a", 3'000'000)};
    UninstallPlan plan = test::editorPlan();
    plan.isRunning = true; // with its banner's Quit
    auto services = h.services();
    services.uninstallPlan = [plan](const ScanItem&) { return plan; };
    Store store(services);
    test::deliver();
    h.user.runAll();
    // A clean for the history to list.
    auto cleaning = store.clean(caches, h.contents["caches"]);
    h.user.runAll();
    auto finding = store.uninstalls().findLeftovers(plan.app);
    h.user.runAll();
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        QWidget window;
        dressWindow(&window, skin);
        window.show();
        SheetDialog* uninstall = Sheets::openUninstall(&window, store.uninstalls(), plan);
        walk(uninstall, "the uninstall sheet");
        uninstall->findChild<QAbstractButton*>("uninstall")->click();
        test::settle();
        auto* card = uninstall->findChild<ConfirmCard*>();
        ASSERT_TRUE(card && card->isVisible());
        walk(card, "the uninstall's card");
        uninstall->close();

        SheetDialog* history = Sheets::openHistory(&window, store);
        walk(history, "the history");
        history->close();

        auto* folders = new FolderDialog(&window);
        folders->setAcceptLabel("Move Here");
        folders->setCreatesFolders(true);
        folders->open();
        walk(folders, "the folder dialog");
        folders->reject();
        test::settle();
    }
}

TEST(KeyboardWalks, TheCardsTheInfoPopoverTheUnusedDaysEditorAndTheAccessCardWithItsBanner) {
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        SkinScope scope(skin);
        test::ScenesHarness h(true, false);
        h.store.access = false;
        auto apps = test::category("applications");
        apps.source.kind = Source::Kind::applications;
        h.store.catalog = {test::category("caches"), test::category("logs"), apps};
        h.store.contents["caches"] = {test::item("a", 3'000'000)};
        h.store.contents["logs"] = {test::item("b", 1'000'000)};
        h.store.contents["applications"] = {test::item("Editor", 1'000'000)};
        h.start();
        h.scenes->openMainWindow();
        test::settle();
        QWidget* window = h.scenes->mainWindow();
        auto* top = qobject_cast<WindowTop*>(h.scenes->mainWindow()->top());
        ASSERT_NE(top, nullptr);

        // The access card, from the keyboard, and the window with its banner once it is left.
        ASSERT_TRUE(top->showAccessSetup());
        walk(top->accessSetup(), "the access card");
        top->accessSetup()->button("continueWithoutAccess")->click();
        test::settle();
        h.store.runToTheEnd();
        test::settle();
        ASSERT_TRUE(top->accessBanner()->isVisible());

        // A report, from a clean confirmed on a row's card.
        auto* list = window->findChild<CategoryList*>();
        ASSERT_NE(list, nullptr);
        CategoryRow* caches = list->row("caches");
        ASSERT_NE(caches, nullptr);
        caches->actionButton()->click();
        test::settle();
        ConfirmCard* card = top->presenter()->card();
        ASSERT_TRUE(card && card->isVisible());
        walk(card, "a row's card");
        test::buttonNamed(card, "Clean")->click();
        h.store.runToTheEnd();
        test::settle();
        ASSERT_TRUE(top->reportBanner()->isVisible());
        walk(window, "the main window with its banners", test::buttonNamed(window, "Hide Empty"));

        // Clean All Safe's card.
        test::buttonNamed(window, "Clean All Safe")->click();
        test::settle();
        card = top->presenter()->card();
        ASSERT_TRUE(card && card->isVisible());
        walk(card, "Clean All Safe's card");
        test::buttonNamed(card, "Cancel")->click();
        test::settle();

        // The "i" of a row: Space opens it; it holds no control, so the keyboard stays on the
        // "i", marked, where Escape closes it.
        test::activate(window);
        InfoButton* info = list->row("logs")->infoButton();
        info->setFocus(Qt::TabFocusReason);
        QTest::keyClick(info, Qt::Key_Space);
        test::settle();
        ASSERT_TRUE(info->popover() && info->popover()->isVisible());
        EXPECT_TRUE(test::shownControls(info->popover()).empty());
        QWidget* keyboard = QApplication::focusWidget();
        if (QApplication::activeWindow() == window) {
            EXPECT_EQ(keyboard, info);
        }
        QTest::keyClick(keyboard, Qt::Key_Escape);
        test::settle();
        EXPECT_TRUE(!info->popover() || !info->popover()->isVisible());
        test::activate(window);
        EXPECT_EQ(QApplication::focusWidget(), info);

        // The unused-days editor of the applications' sheet.
        list->row("applications")->detailsButton()->click();
        test::settle();
        auto* summary = window->findChild<UnusedDaysSummary*>();
        ASSERT_NE(summary, nullptr);
        summary->findChild<QAbstractButton*>("unusedDaysNumber")->click();
        test::settle();
        ASSERT_NE(summary->editor(), nullptr);
        walk(summary->editor(), "the unused-days editor");
    }
}
