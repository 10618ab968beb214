// SPDX-License-Identifier: GPL-3.0-or-later
// Sheets on a small screen (1280 x 720): however long a name, a path or a report, a sheet stays
// within the screen's free area with its footer on it, and gives back the room a report took
// once the report goes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "app/gui/gui_support.h"
#include "sheets/details_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheets.h"
#include "sheets/uninstall_sheet.h"

using namespace bramwick;
using SheetFit::Sizes;

namespace {

// A window the size the main window opens at, on the screen, that the sheets open over.
std::unique_ptr<QWidget> mainWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1000, 620);
    window->show();
    test::settle();
    return window;
}

// Every one of `names` lies whole on the screen's free area.
void onScreen(const QWidget* sheet, std::initializer_list<const char*> names) {
    const QRect free = sheet->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(sheet->frameGeometry()))
        << "sheet at " << sheet->frameGeometry().x() << "," << sheet->frameGeometry().y() << " "
        << sheet->width() << " x " << sheet->height();
    for (const char* name : names) {
        auto* part = sheet->findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(part->isVisible()) << name;
        EXPECT_TRUE(free.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size()))) << name;
    }
}

} // namespace

TEST(SheetFit, ASheetGrowsToWhatItNeedsWithinTheScreenAndBackToTheSizeItWasGiven) {
    const QSize room(1280, 690);
    struct Case {
        QSize needs, wanted;
        Sizes sizes;
    } cases[] = {
        {{780, 500}, {780, 560}, {{780, 500}, room, {780, 560}}},    // as opened
        {{780, 640}, {780, 560}, {{780, 640}, room, {780, 640}}},    // a report shows: taller
        {{1717, 900}, {780, 560}, {{1280, 690}, room, {1280, 690}}}, // never past the screen
        {{780, 500}, {900, 2000}, {{780, 500}, room, {900, 690}}},   // nor at the user's size
    };
    for (const auto& c : cases)
        EXPECT_EQ(SheetFit::sizes(c.needs, c.wanted, room), c.sizes)
            << c.needs.width() << " x " << c.needs.height();

    const QRect screen(0, 0, 1280, 720);
    EXPECT_EQ(SheetFit::keptOn({100, 100, 780, 560}, screen), QPoint(100, 100));
    EXPECT_EQ(SheetFit::keptOn({100, 300, 780, 560}, screen), QPoint(100, 160)); // up from below
    EXPECT_EQ(SheetFit::keptOn({-40, 10, 780, 560}, screen), QPoint(0, 10));
    EXPECT_EQ(SheetFit::keptOn({900, 0, 780, 560}, screen), QPoint(500, 0));
    EXPECT_EQ(SheetFit::keptOn({50, 50, 1400, 800}, screen), QPoint(0, 0)); // larger: its corner
    EXPECT_EQ(SheetFit::keptOn({50, 50, 300, 200}, {1280, 0, 1920, 1080}), QPoint(1280, 50));
}

TEST(SheetSize, TheDetailsSheetKeepsItsFooterOnTheScreenWhileALongReportScrollsInItsBanner) {
    test::guiApplication();
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1280, 720));
    test::StoreHarness h;
    h.access = false;
    auto downloads = test::category("downloads", Risk::caution, CleanAction::Kind::trash);
    downloads.name = "Downloads";
    // A folder of the user's, whose header says where it is: the sheet has little room to spare.
    downloads.info = "A folder you added. Everything inside ~/" + std::string(180, 'f') +
                     " is listed, and cleaning moves it to the Trash, so you can put anything "
                     "back. The folder itself stays. It is only ever cleaned when you ask.";
    h.catalog = {downloads};
    // Five files whose long names hold no space to break them at, all held by another program.
    std::vector<ScanItem> held;
    for (char letter : std::string("abcde")) {
        held.push_back(test::item(std::string(200, letter) + ".mkv", 1'000'000));
        h.failing.insert(held.back().name);
    }
    h.contents["downloads"] = held;
    auto store = h.make();
    auto scanning = store->scan(downloads);
    h.user.runAll();
    auto window = mainWindow();
    SheetDialog* sheet = Sheets::openDetails(window.get(), *store, "downloads");
    ASSERT_NE(sheet, nullptr);
    test::settle();
    const QSize opened = sheet->size();
    onScreen(sheet, {"done", "cleanSelected"});

    auto cleaning = store->clean(downloads, held);
    h.user.runAll();
    test::settle();
    ASSERT_TRUE(store->report().has_value());
    ASSERT_TRUE(store->report()->hasFailures);
    auto* banner = sheet->findChild<SheetReportBanner*>();
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(banner->isVisible());
    onScreen(sheet, {"done", "cleanSelected", "dismissReport", "reportMessage"});
    EXPECT_GT(sheet->height(), opened.height()) << "taller while the report shows";
    // The whole report, read by a screen reader, and shown by scrolling within the banner.
    auto* message = sheet->findChild<QLabel*>("reportMessage");
    EXPECT_EQ(message->accessibleName().toStdString(), store->report()->message);
    EXPECT_LE(message->width(), banner->messageArea()->viewport()->width())
        << "every line wraps within the banner";
    EXPECT_LT(banner->messageArea()->height(), message->height());
    EXPECT_GT(banner->messageArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(banner->width(), sheet->width());

    sheet->findChild<QPushButton*>("dismissReport")->click();
    test::settle();
    EXPECT_FALSE(banner->isVisible());
    EXPECT_EQ(sheet->size(), opened) << "the room the report took is given back";
    onScreen(sheet, {"done", "cleanSelected"});
}

TEST(SheetSize, TheUninstallSheetOfAnApplicationWithALongNameStaysOnTheScreen) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    StoreServices services = h.services();
    UninstallPlan plan;
    plan.id = "plan-long";
    plan.app = test::item("Editor", 2'000'000);
    plan.app.name = "Advanced Visual Studio Code Insiders Edition with Remote Development, Live "
                    "Share & Jupyter Notebooks for the Whole Team (2024 Release)";
    plan.app.name += " " + std::string(140 - plan.app.name.size() - 1, 'x');
    ASSERT_EQ(plan.app.name.size(), 140u);
    plan.isRunning = true;
    plan.leftovers = {AppLeftover{"/home/me/.config/" + std::string(160, 'e'), "", "Preferences",
                                  1'000'000, AppLeftover::Ownership::user}};
    plan.kept = {{"/home/me/Documents/" + std::string(150, 'd'), "Your documents are yours"}};
    auto store = std::make_unique<Store>(services);
    test::deliver();
    auto window = mainWindow();
    SheetDialog* sheet = Sheets::openUninstall(window.get(), store->uninstalls(), plan);
    ASSERT_NE(sheet, nullptr);
    test::settle();
    onScreen(sheet, {"cancel", "uninstall", "reveal", "quitApp"});
    EXPECT_LE(sheet->width(), UninstallSheet::minimumWidth + 40) << "no wider than it needs";
    // The name is whole where it is read, and cut only on the buttons and rows that have no room.
    auto* quit = sheet->findChild<QPushButton*>("quitApp");
    EXPECT_EQ(quit->accessibleName().toStdString(), "Quit " + plan.app.name);
    EXPECT_EQ(sheet->findChild<QLabel*>("uninstallTitle")->accessibleName().toStdString(),
              "Uninstall " + plan.app.name);
    sheet->close();
}
