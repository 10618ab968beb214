// SPDX-License-Identifier: GPL-3.0-or-later
// The real main window and its sheets over the real store and a home of real files, driven with
// the keyboard alone: Tab reaches every control, each named and each showing that the keyboard is
// on it, in the order the window shows them; a category's items are chosen, cleaned and left
// with keys that never change the choice behind the user's back; Shift+F10 opens a menu; the
// toolbar's and the chips' choices turned by an accessibility tool are kept.
#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/confirm_card.h"
#include "appearance/skin.h"
#include "appearance/window_dressing.h"
#include "gui_support.h"
#include "journey.h"
#include "mainwindow/category_list.h"
#include "mainwindow/category_row.h"
#include "settings/schedule_sheet.h"
#include "settings/settings_window.h"
#include "sheets/details_sheet.h"
#include "sheets/item_table.h"
#include "support/fixture.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::RealWindow;

namespace {

std::string inHome(const std::string& path) {
    return test::home() + "/" + path;
}

QString focusName() {
    return test::spoken(QApplication::focusWidget());
}

// A key where the keyboard is, as a user presses it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
    QTest::keyClick(focus, key, modifiers);
    test::settle();
}

// Presses Tab until the keyboard is on the control named `name`; false when a round passes first.
bool tabTo(const QString& name) {
    for (int step = 0; step < 40; ++step) {
        if (focusName() == name) return true;
        press(Qt::Key_Tab);
    }
    return false;
}

QString summary(DetailsSheet& sheet) {
    return test::spoken(sheet.findChild<QWidget*>(QStringLiteral("summary")));
}

void toggleByItsAction(QWidget* control) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    ASSERT_TRUE(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    test::settle();
}

} // namespace

TEST(Keyboard, TabReachesEveryControlOfTheMainWindowInTheOrderItShowsNamedAndMarkedInEverySkin) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    test::makeFile(inHome("Downloads/old.zip"), 100'000);
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
        RealWindow w;
        test::activate(w.window());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w.window());
        EXPECT_EQ(face->role(), QAccessible::Window) << "a screen reader lists it as a window";
        // The meters show from the first reading of the vitals.
        ASSERT_TRUE(
            RealWindow::waitUntil([&] { return w.store().vitals().latest().sampled; }, 10'000));

        QWidget* content = w.list().scrollArea()->widget();
        for (const char* arrangement : {"Arrange By Level", "Arrange By Size"}) {
            SCOPED_TRACE(arrangement);
            test::click(test::buttonNamed(w.window(), arrangement));
            w.waitUntilIdle();
            const auto stops = test::tabWalk(test::buttonNamed(w.window(), "Hide Empty"));
            test::expectEveryControlReachedNamedAndMarked(w.window(), stops);
            // Down the list as it shows: "Check again" beside its section, first, and each row
            // after the one above it, however late it was made.
            int lastTop = -1;
            for (const test::TabStop& stop : stops) {
                if (!content->isAncestorOf(stop.widget)) continue;
                QWidget* block = stop.widget;
                while (block->parentWidget() != content)
                    block = block->parentWidget();
                EXPECT_GE(block->y(), lastTop)
                    << stop.name.toStdString() << " in " << test::stopNames(stops);
                lastTop = block->y();
            }
            const auto again = std::find_if(stops.begin(), stops.end(),
                                            [](const auto& s) { return s.name == "Check again"; });
            ASSERT_NE(again, stops.end());
            ASSERT_NE(again + 1, stops.end());
            EXPECT_TRUE(content->isAncestorOf(again->widget) &&
                        !content->isAncestorOf((again - 1)->widget))
                << "the list's first stop: " << test::stopNames(stops);
            // Backwards, the same stops the other way round.
            auto back = test::tabWalk(stops.back().widget, true);
            std::reverse(back.begin(), back.end());
            ASSERT_EQ(back.size(), stops.size()) << test::stopNames(back);
            for (std::size_t i = 0; i < stops.size(); ++i)
                EXPECT_EQ(back[i].widget, stops[i].widget) << i;
        }
    }
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}

TEST(Keyboard, TabReachesEveryControlOfTheSettingsAndTheScheduleSheetNamedAndMarkedInEverySkin) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
        RealWindow w;
        // Every row of the automatic clean showing: the time, the gigabytes, the notice.
        ASSERT_FALSE(test::setSetting(w.settings(), "autoCleanSchedule", "daily"));
        ASSERT_FALSE(test::setSetting(w.settings(), "autoCleanOnLowSpace", true));
        test::activate(w.window());
        // Each opened from the keyboard.
        test::buttonNamed(w.window(), "Settings")->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        SettingsWindow* settings = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<SettingsWindow*>(top); shown && shown->isVisible())
                settings = shown;
        ASSERT_NE(settings, nullptr);
        test::activate(settings);
        QTabBar* tabs = settings->pages().tabBar();
        for (int page = 0; page < tabs->count(); ++page) {
            tabs->setCurrentIndex(page);
            SCOPED_TRACE(tabs->tabText(page).toStdString());
            test::expectEveryControlReachedNamedAndMarked(settings, test::tabWalk(tabs));
        }
        settings->close();

        test::activate(w.window());
        test::buttonNamed(w.window(), "Schedule")->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Space);
        auto* schedule = w.window()->findChild<ScheduleSheet*>();
        ASSERT_TRUE(schedule && schedule->isVisible());
        test::activate(schedule);
        const auto stops = test::tabWalk(test::shownControls(schedule).front());
        test::expectEveryControlReachedNamedAndMarked(schedule, stops);
        EXPECT_TRUE(std::any_of(stops.begin(), stops.end(), [](const auto& s) {
            return s.name == "NPM Cache";
        })) << test::stopNames(stops);
        schedule->reject();
    }
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}

TEST(Keyboard, ADetailsSheetIsChosenCleanedAndClosedWithKeysThatChangeTheChoiceOnlyWhenAsked) {
    test::clearHome();
    for (const char* name : {"a.zip", "b.zip", "c.zip"})
        test::makeFile(inHome(std::string("Downloads/") + name), 200'000);
    RealWindow w;
    test::activate(w.window());
    w.row("downloads")->detailsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.detailsSheet() != nullptr; }, 5'000));
    DetailsSheet& sheet = *w.detailsSheet();
    test::activate(sheet.window());
    ItemTable& table = *sheet.table();
    ASSERT_EQ(QApplication::focusWidget(), &table)
        << "the keyboard starts in the items, not on " << focusName().toStdString() << " "
        << QApplication::focusWidget()->metaObject()->className();
    EXPECT_EQ(focusName(), "Items of Downloads Folder");

    QTest::keyClick(&table, Qt::Key_A, Qt::ControlModifier);
    const QString all = summary(sheet);
    EXPECT_TRUE(all.startsWith("3 selected")) << all.toStdString();

    // Tab, Shift+Tab and Ctrl+Tab leave the table and go round the sheet's controls; the
    // choice stays what it was.
    const auto stops = test::tabWalk(&table);
    test::expectEveryControlReachedNamedAndMarked(sheet.window(), stops);
    for (const char* name :
         {"Select All", "Show in File Manager", "Move to\u2026", "Done", "Clean Selected"})
        EXPECT_TRUE(
            std::any_of(stops.begin(), stops.end(), [&](const auto& s) { return s.name == name; }))
            << name << " in " << test::stopNames(stops);
    EXPECT_EQ(test::tabWalk(&table, true).size(), stops.size());
    table.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&table, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(QApplication::focusWidget(), &table);
    EXPECT_EQ(summary(sheet), all);

    // Shift+F10 opens the menu of the chosen rows, as the Menu key does.
    table.setFocus(Qt::TabFocusReason);
    press(Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "rowMenu");
    QTest::keyClick(menu, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(summary(sheet), all);
    // The window system gives the keyboard back to the window a menu closed over; this
    // one does not.
    test::activate(sheet.window());

    // The arrows move through the rows and read them; Space takes the row out of the choice.
    table.setFocus(Qt::TabFocusReason);
    const std::pair<Qt::Key, Qt::KeyboardModifiers> moves[] = {{Qt::Key_Down, {}},
                                                               {Qt::Key_Down, {}},
                                                               {Qt::Key_Up, {}},
                                                               {Qt::Key_PageDown, {}},
                                                               {Qt::Key_End, Qt::ControlModifier},
                                                               {Qt::Key_Home, Qt::ControlModifier},
                                                               {Qt::Key_Down, {}}};
    for (const auto& [key, modifiers] : moves)
        QTest::keyClick(&table, key, modifiers);
    EXPECT_EQ(summary(sheet), all);
    ASSERT_EQ(table.currentIndex().row(), 1);
    const std::string kept = table.itemModel()->at(1).name;
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_TRUE(summary(sheet).startsWith("2 selected")) << summary(sheet).toStdString();

    // On to Clean Selected, Space, and Return on the card: the two chosen go, the other stays.
    ASSERT_TRUE(tabTo("Clean Selected"));
    press(Qt::Key_Space);
    ConfirmCard* card = sheet.findChild<ConfirmCard*>();
    ASSERT_TRUE(card && card->isVisible());
    EXPECT_EQ(test::cardTitle(*card), "Clean 2 items?");
    press(Qt::Key_Return);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(inHome("Downloads")), std::vector<std::string>{kept});

    // And Done closes the sheet.
    test::activate(sheet.window());
    table.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tabTo("Done"));
    press(Qt::Key_Space);
    EXPECT_TRUE(RealWindow::waitUntil([&] { return w.detailsSheet() == nullptr; }, 5'000));
}

TEST(Keyboard, ShiftF10OpensARowsMenuDressedLikeItsWindowSubmenuIncluded) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    for (Skin skin : {Skin::nightfall, Skin::hibernia}) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
        RealWindow w;
        test::activate(w.window());
        QPushButton* clean = w.row("npm")->actionButton();
        clean->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clean, Qt::Key_F10, Qt::ShiftModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), "move-menu");
        auto* moveTo = menu->findChild<QMenu*>("move-to");
        ASSERT_NE(moveTo, nullptr);
        for (QMenu* shown : {menu, moveTo}) {
            EXPECT_EQ(skinOf(shown), skin);
            EXPECT_EQ(shown->palette().color(QPalette::Window),
                      w.window()->palette().color(QPalette::Window));
            EXPECT_EQ(shown->palette().color(QPalette::Text),
                      w.window()->palette().color(QPalette::Text));
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        test::settle();
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));
}

TEST(Keyboard, TheArrangementAndLevelChipsTurnedByTheirAccessibilityActionAreKept) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    test::makeFile(inHome("Downloads/old.zip"), 100'000);
    RealWindow w;
    Settings& settings = w.settings();
    toggleByItsAction(test::buttonNamed(w.window(), "Arrange By Size"));
    EXPECT_EQ(test::textSetting(settings, "arrangement"), "size");
    w.waitUntilIdle();
    EXPECT_FALSE(w.list().shownOrder().join(",").contains("section-"))
        << "by size, the list has no sections";

    QAbstractButton* review = nullptr;
    for (auto* chip : w.window()->findChildren<QAbstractButton*>("chip-warning"))
        review = chip;
    ASSERT_NE(review, nullptr);
    toggleByItsAction(review);
    EXPECT_EQ(test::textSetting(settings, "levelFilter"), "Yellow Warning");
    EXPECT_TRUE(review->isChecked());
    // Turned again, the chosen chip stays chosen, as a click on it leaves it.
    toggleByItsAction(review);
    EXPECT_EQ(test::textSetting(settings, "levelFilter"), "Yellow Warning");
    EXPECT_TRUE(review->isChecked());
    ASSERT_FALSE(test::removeSetting(settings, "levelFilter"));
    ASSERT_FALSE(test::removeSetting(settings, "arrangement"));
}
