// SPDX-License-Identifier: GPL-3.0-or-later
// A user's steps through the real main window over the real store and a home of real files:
// what each card and report says, and what happened on disk.
#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "appearance/confirm_card.h"
#include "appearance/skin.h"
#include "engine/custom_folders.h"
#include "gui_support.h"
#include "journey.h"
#include "mainwindow/category_list.h"
#include "mainwindow/category_row.h"
#include "mainwindow/full_disk_access_setup.h"
#include "mainwindow/window_top.h"
#include "settings/settings_window.h"
#include "sheets/details_sheet.h"
#include "sheets/folder_dialog.h"
#include "sheets/item_table.h"
#include "sheets/uninstall_sheet.h"
#include "support/applications.h"
#include "support/fixture.h"

#include "gui_support.h"
#include "support/stored_settings.h"

using namespace bramwick;
using test::RealWindow;

namespace {

// Drives the real main window, its store and a scratch home of real files through what a user
// does, then checks the text each confirm card, dialog and report banner shows and what is left on
// disk. Each test starts from test::clearHome, builds files with the support helpers, opens a
// RealWindow, and acts only through clicks and key presses on named buttons and fields. Work that
// runs in the background is followed by waitUntil on the store's report or on the disk, then
// waitUntilIdle, before anything is checked. inHome, trashed and askToMove build the paths, Trash
// entries and open move dialogs that several tests share.
std::string inHome(const std::string& path) {
    return test::home() + "/" + path;
}

// A file the user put in the Trash, with its record, as a file manager leaves it.
void trashed(const std::string& name, std::size_t bytes) {
    // The Trash holds each item twice over: its content under files/ and a record under info/
    // named after it with .trashinfo appended.
    const std::string trash = inHome(".local/share/Trash");
    test::makeFile(trash + "/files/" + name, bytes);
    // The empty record is made first through makeFile, because the std::ofstream below only opens
    // a file whose folder already exists; the stream then truncates that file and writes the
    // record's text.
    test::makeFile(trash + "/info/" + name + ".trashinfo", 0);
    // Path names where the item lived before it was trashed, here straight under the scratch home,
    // so the record points back into the test's own home.
    std::ofstream(trash + "/info/" + name + ".trashinfo")
        << "[Trash Info]\nPath=" << inHome(name) << "\nDeletionDate=2026-01-02T03:04:05\n";
}

// The details sheet of the category whose button says `details`, the item named `item` picked
// in it, and the folder dialog of its move with `folder` typed in; null parts where one did not
// come.
struct MoveAsked {
    // Stays null when clicking the details button showed no sheet; askToMove then returns at once,
    // leaving dialog null as well.
    DetailsSheet* sheet = nullptr;
    // Null when the sheet made no move dialog for the picked row, and the typed path is then never
    // set.
    FolderDialog* dialog = nullptr;
};
// Clicks the category's details button, picks the row, presses the sheet's move button and puts
// the folder in the dialog's file name field, leaving the press on Move Here to the caller. Row
// and field failures are recorded with EXPECT rather than ASSERT, so the caller's own check on the
// returned dialog decides whether the test goes on.
MoveAsked askToMove(RealWindow& w, const QString& details, const std::string& item,
                    const std::string& folder) {
    MoveAsked asked;
    test::click(test::buttonNamed(w.window(), details));
    asked.sheet = w.detailsSheet();
    if (!asked.sheet) return asked;
    asked.sheet->setDrives({}, {}); // no drive to open on
    EXPECT_TRUE(test::clickRow(*asked.sheet->table(), item)) << item;
    test::click(test::buttonNamed(asked.sheet, "Move to\u2026"));
    asked.dialog = asked.sheet->moveDialog();
    // The file name field is looked up only when a dialog came, so a null dialog is never
    // dereferenced.
    auto* typed = asked.dialog ? asked.dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    EXPECT_NE(typed, nullptr);
    // setText emits no textEdited, so no completion popup is raised; the tests that need the
    // completer type with QTest::keyClicks instead.
    if (typed) typed->setText(QString::fromStdString(folder));
    return asked;
}
} // namespace

// Three files under the npm cache make the category's three items; in every skin and every
// arrangement the card must name the category, count those items with the row's own size, and
// Cancel must delete nothing.
TEST(Journey, ARowsCleanCardNamesTheCategoryAndCountsItsItemsAndCancelKeepsThem) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index-v5/aa/entry"), 5'000'000);
    test::makeFile(inHome(".npm/_npx/1234/package.json"), 2'000'000);
    test::makeFile(inHome(".npm/_logs/debug.log"), 1'000'000);
    for (Skin skin : Skins::allCases) {
        // The skin is stored in the standard settings before a window is built, so the new window
        // reads it at start; the helper is asserted to return false, which these setting helpers
        // give for no error.
        ASSERT_FALSE(test::setSetting(test::standardSettings(), "skin",
                                      Skins::rawValue(skin).toStdString()));
        // One window per skin, kept across the three arrangements, so each arrangement is checked
        // in a window whose previous card was just cancelled.
        RealWindow w;
        for (const char* arrangement :
             {"Arrange By Level", "Arrange By Group", "Arrange By Size"}) {
            SCOPED_TRACE(Skins::rawValue(skin).toStdString() + ", " + arrangement);
            test::click(test::buttonNamed(w.window(), arrangement));
            CategoryRow* npm = w.row("npm");
            ASSERT_NE(npm, nullptr);
            // The size is read from the row as test::spoken gives it, so the card is compared with
            // what the row shows rather than with a fixed figure.
            const QString size = test::spoken(npm->sizeLabel());
            test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
            ConfirmCard* card = w.card();
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(test::cardTitle(*card), "Clean NPM Cache?");
            // With three files the message is "3 items, " followed by the row's size and the
            // regenerate sentence; an arrangement that counted the items differently would fail
            // here.
            EXPECT_EQ(test::cardMessage(*card),
                      "3 items, " + size +
                          ".\n\nThese will be permanently deleted. They regenerate when needed.");
            test::click(test::buttonNamed(card, "Cancel"));
            EXPECT_EQ(w.card(), nullptr);
            // Background work is let settle before the existence checks, so they cannot pass
            // merely by running ahead of a clean that Cancel should have stopped.
            w.waitUntilIdle();
            EXPECT_TRUE(test::exists(inHome(".npm/_cacache/index-v5/aa/entry")));
            EXPECT_TRUE(test::exists(inHome(".npm/_npx/1234/package.json")));
            EXPECT_TRUE(test::exists(inHome(".npm/_logs/debug.log")));
        }
    }
    // The skin setting is removed so the confirmed clean below, and the tests after this one, run
    // in the default skin.
    ASSERT_FALSE(test::removeSetting(test::standardSettings(), "skin"));

    // Confirmed, the clean takes exactly those three.
    RealWindow w;
    // Read before cleaning, since once the category is emptied the same label says Empty.
    const QString size = test::spoken(w.row("npm")->sizeLabel());
    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ASSERT_NE(w.card(), nullptr);
    test::click(test::buttonNamed(w.card(), "Clean"));
    // The store's report appears once the clean has finished; waitUntil gives false if it never
    // does, and ASSERT stops the test there.
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    // No names at all under .npm: the cache, npx and log folders went along with their files.
    EXPECT_EQ(test::namesIn(inHome(".npm")), std::vector<std::string>{});
    const QStringList report = test::shownTexts(w.top().reportBanner());
    // The banner shows two texts, the category's name and then the result line; the join prints
    // them all when the count is wrong.
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    EXPECT_EQ(report[0], "NPM Cache");
    EXPECT_TRUE(report[1].startsWith("Removed 3 items (" + size + ").")) << report[1].toStdString();
    EXPECT_EQ(test::spoken(w.row("npm")->sizeLabel()), "Empty");
}

TEST(Journey, AMoveGoesToTheFolderTypedInItsDialogAndNothingMovesToAPathThatIsNoFolder) {
    test::clearHome();
    test::makeFile(inHome("Downloads/old.iso"), 1'000'000);
    test::makeFile(inHome("Downloads/keep.txt"), 100'000);
    test::makeFile(inHome("Downloads/later.txt"), 100'000);
    // Backup is the target of every move, while Shown is the folder each dialog is opened on, so
    // anything landing in Shown would mean the typed path was ignored.
    test::makeFolder(inHome("Backup"));
    test::makeFolder(inHome("Shown"));
    // A plain file, typed later as a path that is not a folder.
    test::makeFile(inHome("notes.txt"), 10);
    RealWindow w;

    test::click(test::buttonNamed(w.window(), "Details of Downloads Folder"));
    DetailsSheet* sheet = w.detailsSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setDrives({}, {}); // no drive to open on
    FolderDialog* dialog = nullptr;
    QLineEdit* typed = nullptr;
    // The item picked in the sheet, and its folder dialog open on another folder.
    auto moveAsking = [&](const std::string& name) {
        ASSERT_TRUE(test::clickRow(*sheet->table(), name));
        test::click(test::buttonNamed(sheet, "Move to\u2026"));
        dialog = sheet->moveDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setFolder(inHome("Shown"));
        typed = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(typed, nullptr);
    };
    // Activates the dialog and focuses its field before typing, and selectAll makes the keys
    // replace whatever an earlier attempt left there; the waitUntil whose predicate never holds is
    // a fixed pause for its whole timeout.
    auto type = [&](const QString& text) {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, text);
        RealWindow::waitUntil([] { return false; }, 200); // the completion catches up
    };
    // Gives the banner's second text when there are exactly two, and otherwise all of them joined
    // with " | ", so a failing check prints whatever was shown.
    auto reportSays = [&] {
        const QStringList report = test::shownTexts(w.top().reportBanner());
        return report.size() == 2 ? report[1] : report.join(" | ");
    };

    // A path typed in full, then "Move Here".
    moveAsking("old.iso");
    // The full path to Backup is typed while the dialog shows Shown, so the typed text must decide
    // the destination: old.iso in Backup and nothing in Shown.
    type(QString::fromStdString(inHome("Backup")));
    test::click(test::buttonNamed(dialog, "Move Here"));
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(inHome("Backup")), std::vector<std::string>{"old.iso"});
    EXPECT_EQ(test::namesIn(inHome("Shown")), std::vector<std::string>{});
    EXPECT_EQ(test::namesIn(inHome("Downloads")),
              (std::vector<std::string>{"keep.txt", "later.txt"}));
    // The line starts with the destination's folder name and the count; the size inside the
    // parenthesis is left unchecked.
    EXPECT_TRUE(reportSays().startsWith("Moved to Backup 1 item (")) << reportSays().toStdString();

    // What is not a folder is refused where it was typed, and nothing moves.
    moveAsking("keep.txt");
    // Each pair is the text typed and the start of the note it must raise. "../Nowhere" is
    // relative to the folder in view: home/Shown/../Nowhere is home/Nowhere, which is the path the
    // note names.
    const std::pair<QString, QString> refused[] = {
        {QString::fromStdString(inHome("notes.txt")),
         QString::fromStdString(inHome("notes.txt")) + " is not a folder."},
        {"../Nowhere", "There is no folder at " + QString::fromStdString(inHome("Nowhere")) + "."}};
    for (const auto& [text, said] : refused) {
        type(text);
        // Return is pressed in the field itself, not on Move Here, so the refusal is checked where
        // the path was typed.
        QTest::keyClick(typed, Qt::Key_Return);
        // folderProblem is the object name of the dialog's note; qt_msgbox_label is the label
        // inside QMessageBox that holds its text.
        auto* note = dialog->findChild<QMessageBox*>("folderProblem");
        ASSERT_NE(note, nullptr) << text.toStdString();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(test::spoken(note->findChild<QLabel*>("qt_msgbox_label")).startsWith(said))
            << note->text().toStdString();
        note->done(QMessageBox::Ok);
        // The note's removal is awaited for up to two seconds without asserting it; what matters
        // is that the dialog is still shown so the path can be corrected.
        RealWindow::waitUntil([&] { return !dialog->findChild<QMessageBox*>(); }, 2'000);
        EXPECT_TRUE(dialog->isVisible()) << "open to be corrected";
    }
    EXPECT_EQ(test::namesIn(inHome("Downloads")),
              (std::vector<std::string>{"keep.txt", "later.txt"}));

    // A folder chosen in the completion list of what was typed: Return takes it.
    type(QString::fromStdString(inHome("Bac")));
    QCompleter* completer = typed->completer();
    ASSERT_TRUE(completer && completer->popup()->isVisible());
    // Down in the popup selects the first match and puts it in the field, which is checked before
    // Return takes it.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    EXPECT_EQ(typed->text(), QString::fromStdString(inHome("Backup")));
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    // Return in the popup both completes and accepts, so the move is awaited on disk: the report
    // already holds the first move's result and could not show this one.
    ASSERT_TRUE(RealWindow::waitUntil([&] {
        return test::namesIn(inHome("Downloads")) == std::vector<std::string>{"later.txt"};
    }));
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(inHome("Backup")), (std::vector<std::string>{"keep.txt", "old.iso"}));

    // "~" is the home the program was given, for the dialog's own completion and button too.
    moveAsking("later.txt");
    type("~/Backup");
    test::click(test::buttonNamed(dialog, "Move Here"));
    // Success is again awaited as Downloads emptying, because a report from earlier moves is
    // already present.
    ASSERT_TRUE(RealWindow::waitUntil([&] { return test::namesIn(inHome("Downloads")).empty(); }));
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(inHome("Backup")),
              (std::vector<std::string>{"keep.txt", "later.txt", "old.iso"}));
    // Shown stays empty, so "~/Backup" reached home/Backup rather than being taken relative to the
    // folder in view.
    EXPECT_EQ(test::namesIn(inHome("Shown")), std::vector<std::string>{});
}

// Two trashed items and one npm file: the Trash row's card must say its items cannot be put back,
// and Clean All Safe's card must count the Trash apart from what regenerates.
TEST(Journey, CleanAllSafeSaysItEmptiesTheTrashAndTheTrashRowSaysItsFilesAreGoneForGood) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    trashed("photo.jpg", 2'000'000);
    trashed("letter.odt", 1'000'000);
    RealWindow w;

    // The Trash row's own card.
    test::click(test::buttonNamed(w.window(), "Clean Trash"));
    ASSERT_NE(w.card(), nullptr);
    EXPECT_EQ(test::cardTitle(*w.card()), "Clean Trash?");
    // Read from the Trash row once its card is open; the same text is used again in the Clean All
    // Safe message below.
    const QString trashSize = test::spoken(w.row("trash")->sizeLabel());
    EXPECT_EQ(test::cardMessage(*w.card()),
              "2 items, " + trashSize +
                  ".\n\nThese will be permanently deleted and cannot be put back.");
    test::click(test::buttonNamed(w.card(), "Cancel"));

    // Clean All Safe's card names the Trash apart from what regenerates.
    test::click(test::buttonNamed(w.window(), "Clean All Safe"));
    ASSERT_NE(w.card(), nullptr);
    const QString npmSize = test::spoken(w.row("npm")->sizeLabel());
    // The expected text chains the npm row's size, then the Trash's two items and size in
    // parentheses, then the advice to quit busy apps; both sizes come from rows, so no figure is
    // fixed here.
    EXPECT_EQ(test::cardMessage(*w.card()),
              "Permanently deletes " + npmSize +
                  " of caches, logs and build data that regenerate on their own, and empties "
                  "the Trash (2 items, " +
                  trashSize + "). Quit Chrome and other busy apps first.");
    test::click(test::buttonNamed(w.card(), "Clean"));
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    // Both halves of the Trash are emptied, the items and their records.
    EXPECT_EQ(test::namesIn(inHome(".local/share/Trash/files")), std::vector<std::string>{});
    EXPECT_EQ(test::namesIn(inHome(".local/share/Trash/info")), std::vector<std::string>{});
    // The npm cache folder itself is gone, not only its file.
    EXPECT_FALSE(test::exists(inHome(".npm/_cacache")));
    EXPECT_EQ(test::spoken(w.row("trash")->sizeLabel()), "Empty");
    const QStringList report = test::shownTexts(w.top().reportBanner());
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    // A clean of all safe categories reports one summary line rather than counts per category.
    EXPECT_EQ(report[1], "All safe categories are clean.");
}

TEST(Journey, EmptyingTheTrashLeavesNothingOfWhatItHeld) {
    // Four entries of different kinds: a file with content, an empty file, an empty folder and a
    // link to a path that does not exist.
    test::clearHome();
    trashed("letter.odt", 1'000'000);
    trashed("empty.txt", 0);
    const std::string files = inHome(".local/share/Trash/files");
    test::makeFolder(files + "/Empty Folder");
    test::makeFile(inHome(".local/share/Trash/info/Empty Folder.trashinfo"), 10);
    // The link's target does not exist, so anything that followed links would find nothing there,
    // yet the link still has to be counted and removed.
    test::makeLink("/nowhere", files + "/dangling");
    test::makeFile(inHome(".local/share/Trash/info/dangling.trashinfo"), 10);
    RealWindow w;

    test::click(test::buttonNamed(w.window(), "Clean Trash"));
    ASSERT_NE(w.card(), nullptr);
    // "4 items" shows each kind counted once, the dangling link and the empty ones included.
    EXPECT_TRUE(test::cardMessage(*w.card()).startsWith("4 items, "))
        << test::cardMessage(*w.card()).toStdString();
    test::click(test::buttonNamed(w.card(), "Clean"));
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(files), std::vector<std::string>{});
    EXPECT_EQ(test::namesIn(inHome(".local/share/Trash/info")), std::vector<std::string>{});
    // Only the entries go; the files folder itself must remain for later trashing.
    EXPECT_TRUE(test::exists(files)) << "the Trash itself stays";
    const QStringList report = test::shownTexts(w.top().reportBanner());
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    EXPECT_TRUE(report[1].startsWith("Removed 4 items (")) << report[1].toStdString();
    EXPECT_EQ(test::spoken(w.row("trash")->sizeLabel()), "Empty");
}

// The app is installed into the scratch home's own user installation, so its real uninstall fails;
// the test checks that its data folder stays and the banner explains why.
TEST(Journey, AnUninstallWhoseAppCouldNotBeRemovedKeepsItsDataAndSaysWhy) {
    test::clearHome();
    // A Flatpak of the user's installation (this home's, which flatpak has never heard of, so
    // its uninstall fails), with its data folder.
    const std::string id = "org.bramwick.Fixture";
    test::makeUserFlatpak(test::home(), id, "Fixture");
    RealWindow w;

    test::click(test::buttonNamed(w.window(), "Uninstall an App"));
    DetailsSheet* details = w.detailsSheet();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(test::clickRow(*details->table(), "Fixture"));
    test::click(test::buttonNamed(details, "Uninstall\u2026"));
    UninstallSheet* sheet = nullptr;
    // The uninstall sheet may show after the click returns, so the window is searched until a
    // visible one is found.
    ASSERT_TRUE(RealWindow::waitUntil([&] {
        for (auto* shown : w.window()->findChildren<UninstallSheet*>())
            if (shown->isVisible()) sheet = shown;
        return sheet != nullptr;
    }));
    ASSERT_EQ(sheet->picked().size(), 1u) << "its data folder, chosen";

    test::click(test::buttonNamed(sheet, "Uninstall"));
    // The card is taken from the uninstall sheet's own confirm presenter, not from the window's
    // w.card().
    ConfirmCard* card = sheet->confirmPresenter()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(test::cardTitle(*card), "Uninstall Fixture?");
    // Only the end of the message is checked; what comes before it is the sheet's description of
    // what is removed.
    EXPECT_TRUE(test::cardMessage(*card).endsWith(
        ". The app is uninstalled for good; the files you chose in your home folder go to the "
        "Trash once it is gone, so you can put them back until you empty it."))
        << test::cardMessage(*card).toStdString();
    test::click(test::buttonNamed(card, "Uninstall"));
    // Matching this title makes the wait end only on the failure report and not on any other
    // report.
    ASSERT_TRUE(RealWindow::waitUntil([&] {
        return w.store().report() && w.store().report()->title == "Couldn't uninstall Fixture";
    }));
    w.waitUntilIdle();

    // The data file is still there and the Trash received nothing: the chosen files follow only
    // once the app itself is gone.
    EXPECT_TRUE(test::exists(inHome(".var/app/" + id + "/data/state.db")));
    EXPECT_EQ(test::namesIn(inHome(".local/share/Trash/files")), std::vector<std::string>{});
    const QStringList report = test::shownTexts(w.top().reportBanner());
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    EXPECT_EQ(report[0], "Couldn't uninstall Fixture");
    EXPECT_TRUE(report[1].startsWith("Nothing of Fixture was removed. Its leftover item was kept, "
                                     "since the app itself could not be removed.\n\n1 could not "
                                     "be removed:\n\u2022 Fixture: "))
        << report[1].toStdString();
}

// A file big enough for large-files also sits in Downloads; moving it from one list must drop it
// from both lists, and change both sizes, without any rescan.
TEST(Journey, AFileMovedOutOfOneCategoryLeavesEveryListThatShowedIt) {
    test::clearHome();
    test::makeAllocatedFile(inHome("Downloads/film.mkv"), 250'000'000);
    test::makeFile(inHome("Downloads/notes.txt"), 10'000);
    test::makeFolder(inHome("Backup"));
    RealWindow w;
    // Collects item names from the store's state for a category id, or returns none when the store
    // holds no state for it.
    auto listed = [&](const char* id) {
        std::vector<std::string> names;
        if (const auto* state = w.store().state(id))
            for (const auto& item : state->items)
                names.push_back(item.name);
        return names;
    };
    // large-files names items by their path from home with a leading ~, while downloads uses bare
    // file names.
    ASSERT_EQ(listed("large-files"), std::vector<std::string>{"~/Downloads/film.mkv"});
    ASSERT_EQ(listed("downloads"), (std::vector<std::string>{"film.mkv", "notes.txt"}));
    // Taken before the move so the downloads size can be seen to change afterwards.
    const QString before = test::spoken(w.row("downloads")->sizeLabel());

    const MoveAsked asked =
        askToMove(w, "Details of Large Files", "~/Downloads/film.mkv", inHome("Backup"));
    ASSERT_NE(asked.dialog, nullptr);
    test::click(test::buttonNamed(asked.dialog, "Move Here"));
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();

    EXPECT_EQ(test::namesIn(inHome("Backup")), std::vector<std::string>{"film.mkv"});
    EXPECT_EQ(listed("large-files"), std::vector<std::string>{});
    EXPECT_EQ(listed("downloads"), std::vector<std::string>{"notes.txt"}) << "without a rescan";
    // The downloads size must differ from before: it follows what remains rather than keeping the
    // old figure.
    EXPECT_NE(test::spoken(w.row("downloads")->sizeLabel()), before);
    EXPECT_EQ(test::spoken(w.row("large-files")->sizeLabel()), "Empty");
}

TEST(Journey, WhileACardIsShownTheKeyboardStaysInIt) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ConfirmCard* card = w.card();
    ASSERT_NE(card, nullptr);
    // True only when focus is the card or one of its descendants; no focused widget at all counts
    // as false.
    auto inCard = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == card || card->isAncestorOf(focus));
    };
    ASSERT_TRUE(inCard());

    // Round the card's buttons, forwards and back, never behind it.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Backtab,
                        Qt::Key_Backtab, Qt::Key_Tab}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(inCard()) << test::spoken(QApplication::focusWidget()).toStdString();
    }
    // Focus sent behind the card comes back to it, so Space opens nothing there.
    w.top().toolbar()->button("toolbar-maintenance")->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inCard());
    card->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Had Space reached that toolbar button, a maintenance sheet would exist; none may be found,
    // and the same card must still be shown.
    EXPECT_EQ(w.window()->findChild<QWidget*>("maintenanceSheet"), nullptr);
    EXPECT_EQ(w.card(), card);

    // Escape cancels, Return confirms, as before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(w.card(), nullptr);
    w.waitUntilIdle();
    EXPECT_TRUE(test::exists(inHome(".npm/_cacache/index")));
    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ASSERT_NE(w.card(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    // Return confirmed the second card, so the whole cache folder is gone.
    EXPECT_FALSE(test::exists(inHome(".npm/_cacache")));
}

TEST(Journey, TheKeyboardGoesBackToTheRowThatOpenedACardAndReturnPressesARowsPill) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    test::makeFile(inHome("Downloads/old.zip"), 100'000);
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    CategoryRow* npm = w.row("npm");
    ASSERT_NE(npm, nullptr);
    // The row's action pill, whose focus is checked after every close.
    QPushButton* clean = npm->actionButton();
    auto focus = [] { return test::spoken(QApplication::focusWidget()).toStdString(); };

    // Space, or Return, on the focused pill asks; each way the card goes, the keyboard is back
    // on that pill, so the row is where it was.
    const std::vector<std::pair<Qt::Key, Qt::Key>> asks = {{Qt::Key_Space, Qt::Key_Escape},
                                                           {Qt::Key_Return, Qt::Key_Escape},
                                                           {Qt::Key_Enter, Qt::Key_Escape},
                                                           {Qt::Key_Return, Qt::Key_Tab}};
    for (const auto& [ask, close] : asks) {
        // The trace prints both keys as their Qt::Key numbers.
        SCOPED_TRACE(std::to_string(ask) + " then " + std::to_string(close));
        clean->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clean, ask);
        ASSERT_NE(w.card(), nullptr) << "the pill asked";
        EXPECT_EQ(test::cardTitle(*w.card()), "Clean NPM Cache?");
        // One Tab from the card's first focus lands on Cancel, as ReturnOnTheCardsCancelButton
        // asserts, and Return presses it.
        if (close == Qt::Key_Tab) { // onto Cancel, and Return presses it
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        } else {
            QTest::keyClick(QApplication::focusWidget(), close);
        }
        ASSERT_EQ(w.card(), nullptr);
        // After every way of closing, focus returns to the very pill that asked.
        EXPECT_EQ(QApplication::focusWidget(), clean) << focus();
    }
    // Return on Details opens the sheet, as a click does.
    w.row("downloads")->detailsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The sheet can open after the key press returns, so it is awaited for up to five seconds.
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.detailsSheet() != nullptr; }, 5'000));
    test::click(test::buttonNamed(w.detailsSheet(), "Done"));
    // Its closing is awaited without being asserted; the main window is activated again below
    // before more keys are sent.
    RealWindow::waitUntil([&] { return w.detailsSheet() == nullptr; }, 5'000);

    // Confirmed, the clean turns the pill off while it runs and the category is empty after:
    // the keyboard stays in the row all the same.
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    clean->setFocus(Qt::TabFocusReason);
    QTest::keyClick(clean, Qt::Key_Return);
    ASSERT_NE(w.card(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_FALSE(test::exists(inHome(".npm/_cacache")));
    // A disabled widget cannot keep focus, so the check is that focus moved to another widget
    // inside the npm row rather than falling out of it.
    EXPECT_FALSE(clean->isEnabled());
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(npm->isAncestorOf(QApplication::focusWidget())) << focus();
}

TEST(Journey, CtrlCommaOpensTheSettingsButNotOverACardThatAsks) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    // Searches every top-level widget, since the settings appear as a window of their own rather
    // than inside the main window.
    auto settingsShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<SettingsWindow*>(top) && top->isVisible()) return true;
        return false;
    };
    ASSERT_FALSE(settingsShown());

    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ASSERT_NE(w.card(), nullptr);
    // Ctrl+Comma is sent to whatever is focused inside the card.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    test::settle();
    EXPECT_FALSE(settingsShown()) << "the card still asks";
    ASSERT_NE(w.card(), nullptr);
    // The card keeps focus after the shortcut, on itself or on one of its children.
    EXPECT_TRUE(w.card()->isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == w.card());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_EQ(w.card(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    test::settle();
    EXPECT_TRUE(settingsShown());
    // The shortcut did not confirm the clean either: the cache file is still there.
    EXPECT_TRUE(test::exists(inHome(".npm/_cacache/index")));
}

TEST(Journey, AFolderTypedInTheAddFolderDialogIsTheOneAdded) {
    test::clearHome();
    test::makeFile(inHome("Projects/Old/build.log"), 50'000);
    test::makeFolder(inHome("Shown"));
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    // The add-folder dialog is a top-level window, so it is found among the top-level widgets
    // rather than under the main window.
    test::click(test::buttonNamed(w.window(), "Add a folder of your own to Safe to Remove"));
    FolderDialog* dialog = nullptr;
    ASSERT_TRUE(RealWindow::waitUntil([&] {
        for (QWidget* shown : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<FolderDialog*>(shown); chooser && chooser->isVisible())
                dialog = chooser;
        return dialog != nullptr;
    }));
    // Opened on Shown so that the typed path, not the folder in view, decides what is added.
    dialog->setFolder(inHome("Shown"));
    auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(typed, nullptr);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    typed->setFocus();
    QTest::keyClicks(typed, QString::fromStdString(inHome("Projects/Old")));
    // A fixed pause of 200 ms, as the predicate never holds, before the add button is clicked.
    RealWindow::waitUntil([] { return false; }, 200);
    test::click(test::buttonNamed(dialog, "Add to Safe to Remove"));
    // customFolders fills once the add is done; exactly one entry with the typed path is then
    // required.
    ASSERT_TRUE(RealWindow::waitUntil([&] { return !w.store().customFolders().empty(); }));
    w.waitUntilIdle();
    ASSERT_EQ(w.store().customFolders().size(), 1u);
    EXPECT_EQ(w.store().customFolders()[0].path, inHome("Projects/Old"));
    // The new row's clean button is named after the folder's last part, Old.
    EXPECT_NE(test::buttonNamed(w.window(), "Clean Old"), nullptr) << "its row, ready to clean";
}

TEST(Journey, FoldersWithLongNamesKeepEveryRowsButtonsSizesAndTotalsInTheWindow) {
    // Two folders of the user's: a long name with "&" and accents, and one as long with no space
    // to break its path at.
    const std::string spaced = "Conférence recordings & screenshots from the 2024 summit in "
                               "Zürich, with the café & après-ski sessions, all of them";
    const std::string unbroken = "Überlange_Sicherungskopie&Archiv_der_Präsentationen_2019-2024_"
                                 "für_das_gesamte_Team_einschließlich_aller_Entwürfe_v2";
    // std::string counts bytes, so each accented letter adds two; either way both names are far
    // wider than a row can show whole.
    ASSERT_GT(spaced.size(), 100u);
    ASSERT_GT(unbroken.size(), 100u);
    test::clearHome();
    for (const std::string* name : {&spaced, &unbroken})
        test::makeFile(inHome(*name + "/recording.mkv"), 2'000'000);
    {
        // The list as the program saved it when the folders were added, in the window's settings.
        const auto settings = test::settingsAt(inHome(".config/bramwick/window-settings.json"));
        ASSERT_FALSE(
            CustomFolders::save({{"custom-spaced", inHome(spaced), "Safe to Remove", {}},
                                 {"custom-unbroken", inHome(unbroken), "Yellow Warning", {}}},
                                *settings));
        ASSERT_FALSE(test::flushSettings(*settings));
    }
    RealWindow w;
    // Every position check below assumes this first-open size, so a different default size fails
    // here first.
    EXPECT_EQ(w.window()->size(), QSize(1000, 620)) << "the window as it first opens";
    QScrollArea* scroll = w.list().scrollArea();
    QWidget* viewport = scroll->viewport();
    // True when both the left and the right edge of the widget fall within the viewport's width;
    // vertical position is not checked, so rows scrolled out of view still count.
    auto inside = [&](QWidget* widget) {
        const int left = widget->mapTo(viewport, QPoint(0, 0)).x();
        return left >= 0 && left + widget->width() <= viewport->width();
    };

    for (const auto& [id, name] :
         {std::pair{"custom-spaced", spaced}, {"custom-unbroken", unbroken}}) {
        CategoryRow* row = w.row(id);
        ASSERT_NE(row, nullptr) << id;
        // Cut to the room the row has, and read whole by a screen reader and on hovering.
        EXPECT_EQ(row->nameLabel()->accessibleName().toStdString(), name);
        EXPECT_EQ(row->nameLabel()->toolTip().toStdString(), name);
        // U+2026 is the ellipsis: the shown name is cut to fit, while the accessible name and
        // tooltip keep it whole.
        EXPECT_TRUE(row->nameLabel()->text().endsWith(QChar(0x2026)));
        // The clean button is named with the whole name, not the cut one.
        EXPECT_NE(test::buttonNamed(w.window(), QString::fromStdString("Clean " + name)), nullptr);
    }
    EXPECT_LE(scroll->widget()->width(), viewport->width()) << "no room to scroll sideways";
    // Every visible row, not only the two custom ones, must keep its size, rescan, details and
    // action parts within the viewport; hidden rows are skipped.
    for (const auto& category : w.store().categories()) {
        CategoryRow* row = w.list().row(category.id);
        if (!row || row->isHidden()) continue;
        for (QWidget* part :
             {static_cast<QWidget*>(row->sizeLabel()), static_cast<QWidget*>(row->rescanButton()),
              static_cast<QWidget*>(row->detailsButton()),
              static_cast<QWidget*>(row->actionButton())})
            EXPECT_TRUE(inside(part)) << category.id << " " << part->objectName().toStdString();
        // Only custom folder names may be cut; each built-in name must be shown whole.
        if (!category.customFolder) {
            EXPECT_EQ(row->nameLabel()->text().toStdString(), category.name) << "whole";
        }
    }
    for (const char* section : {"safe", "warning", "redFlag"}) {
        SectionHeader* header = w.list().header(section);
        ASSERT_NE(header, nullptr) << section;
        // Each level's section header keeps its total inside the viewport too.
        EXPECT_TRUE(inside(header->totalLabel())) << section;
    }

    // Going through the pills with Tab scrolls the list up and down, never sideways.
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    w.row("custom-spaced")->detailsButton()->setFocus(Qt::TabFocusReason);
    // Thirty Tab presses from the spaced row's details button; each may scroll the list to bring
    // the focused part into view, and the horizontal bar must stay at 0 after every one.
    for (int press = 0; press < 30; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0)
            << test::spoken(QApplication::focusWidget()).toStdString();
    }
}

// A folder whose name holds a line break: its row draws the name on its one line, beside its
// "i" and over its summary, never on two; a screen reader still hears the name as it is.
TEST(Journey, AFolderNameWithALineBreakStaysOnItsRowsOneLine) {
    // The name has one line break, so a label that drew it as it is would take two lines.
    const std::string name = "Old\nProjects & Caf\u00e9";
    test::clearHome();
    test::makeFile(inHome(name + "/build.log"), 2'000'000);
    {
        const auto settings = test::settingsAt(inHome(".config/bramwick/window-settings.json"));
        ASSERT_FALSE(CustomFolders::save({{"custom-broken", inHome(name), "Safe to Remove", {}}},
                                         *settings));
        ASSERT_FALSE(test::flushSettings(*settings));
    }
    RealWindow w;
    CategoryRow* row = w.row("custom-broken");
    ASSERT_NE(row, nullptr);
    QLabel* label = row->nameLabel();
    // The break is drawn as U+23CE with a space on each side, so "Old\nProjects" reads as one line
    // of three parts.
    EXPECT_EQ(label->text(), QString::fromUtf8("Old \u23CE Projects & Caf\u00e9"));
    EXPECT_EQ(label->accessibleName().toStdString(), name);
    EXPECT_EQ(label->toolTip().toStdString(), name) << "whole on hovering";
    // One line tall, and above the summary rather than over it.
    const QRect drawn =
        label->fontMetrics().boundingRect(label->contentsRect(), label->alignment(), label->text());
    EXPECT_LE(drawn.height(), label->fontMetrics().height() + 1);
    auto* summary = row->findChild<QWidget*>("summary");
    ASSERT_NE(summary, nullptr);
    // Both rectangles are mapped into the row's coordinates so they can be compared; they must not
    // overlap.
    const QRect nameOnRow(label->mapTo(row, QPoint(0, 0)), label->size());
    const QRect summaryOnRow(summary->mapTo(row, QPoint(0, 0)), summary->size());
    EXPECT_FALSE(nameOnRow.intersects(summaryOnRow));
}

TEST(Journey, ReturnOnTheCardsCancelButtonCancelsAndDeletesNothing) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));

    // Tab from the card to its Cancel button, then Return (and Enter): the clean is cancelled.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
        ConfirmCard* card = w.card();
        ASSERT_NE(card, nullptr);
        // The card starts with its own focus, so one Tab lands on Cancel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), card->cancelButton());
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_EQ(w.card(), nullptr) << "the card is gone";
        w.waitUntilIdle();
        EXPECT_TRUE(test::exists(inHome(".npm/_cacache/index")));
        // No report means the store ran nothing, which also leaves the next pass starting from the
        // same state.
        EXPECT_FALSE(w.store().report().has_value()) << "nothing was cleaned";
    }

    // Return on the focused Clean button cleans.
    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ASSERT_NE(w.card(), nullptr);
    // Backtab from the card's first focus goes the other way round the chain and lands on the
    // confirm button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), w.card()->confirmButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_FALSE(test::exists(inHome(".npm/_cacache")));
}

// When a folder of the home cannot be opened, the card names it and the fix that works here,
// its button copies that fix, the poll sees it take effect, and the card is as tall as its text
// says in both states. As root no folder's permissions shut the test out: a file where the
// cache folder belongs is a folder that cannot be opened all the same.
TEST(Journey, TheAccessCardNamesTheFolderThatCannotBeReadAndItsFix) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    RealWindow w;
    // The window is built first, then .cache is replaced by a file; the store's access is probed
    // again by hand so the store sees the change.
    std::filesystem::remove_all(inHome(".cache"));
    test::makeFile(inHome(".cache"), 10);
    // The probe's result is handed to the store, and it must find no access now that .cache cannot
    // be opened.
    w.store().setHasFullDiskAccess(w.store().probeFullDiskAccess());
    ASSERT_FALSE(w.store().hasFullDiskAccess());
    w.top().setShowAccessSetup(true);
    FullDiskAccessSetup* setup = w.top().accessSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return setup->isVisible(); }, 5'000));

    // Its height is its text's: the sentence right under the title, nothing blank below.
    auto fitsItsText = [&] {
        test::settle();
        const auto* title = setup->findChild<QLabel*>("accessTitle");
        const auto* why = setup->findChild<QLabel*>("accessWhy");
        const int gap =
            why->mapTo(setup, QPoint()).y() - title->mapTo(setup, QPoint()).y() - title->height();
        const int wanted = setup->layout()->totalHeightForWidth(setup->width());
        EXPECT_LE(gap, 6) << "a gap under the title";
        EXPECT_LE(std::abs(setup->height() - wanted), 1) << "the card is not as tall as its text";
        return setup->height();
    };
    const QString shown = test::shownTexts(setup).join("\n");
    // The parenthesis gives the reason a path that is a file cannot be opened as a folder, and the
    // offered fix moves it aside to .cache.old.
    EXPECT_TRUE(shown.contains("Bramwick cannot read ~/.cache (not a directory)"))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("mv ~/.cache ~/.cache.old")) << shown.toStdString();
    const int asking = fitsItsText();

    test::click(test::buttonNamed(setup, "Copy Command"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "mv ~/.cache ~/.cache.old");
    // Copying the command moves the card to its waiting phase.
    EXPECT_EQ(setup->phase(), AccessSetupValues::Phase::waiting);
    EXPECT_EQ(test::buttonNamed(setup, "Quit & Reopen"), nullptr)
        << "a permission needs no restart";

    // The user runs it; the card sees the folder back within its poll.
    std::filesystem::rename(inHome(".cache"), inHome(".cache.old"));
    ASSERT_TRUE(RealWindow::waitUntil(
        [&] { return setup->phase() == AccessSetupValues::Phase::granted; }, 10'000));
    EXPECT_TRUE(test::shownTexts(setup).contains("Bramwick can read your files"));
    // asking was measured while the fix's steps were shown, so the granted card has to be shorter.
    EXPECT_LT(fitsItsText(), asking) << "the steps' room stays blank once access is on";
    test::click(test::buttonNamed(setup, "Start Scanning"));
    EXPECT_FALSE(w.top().showAccessSetup());
    w.waitUntilIdle();
}

TEST(Journey, WhileTheAccessSetupIsShownTheKeyboardStaysInIt) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    RealWindow w;
    w.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window()));
    // This platform's access is the home being listable: the store is told there is none, and
    // the setup is shown as the banner shows it.
    w.store().setHasFullDiskAccess(false);
    w.top().setShowAccessSetup(true);
    FullDiskAccessSetup* setup = w.top().accessSetup();
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return setup->isVisible(); }, 5'000));
    auto inSetup = [&] {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == setup || setup->isAncestorOf(focus));
    };
    ASSERT_TRUE(inSetup());

    // Round the setup's buttons, forwards and back, never to the toolbar behind the wash.
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab,
                        Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        EXPECT_TRUE(inSetup()) << test::spoken(QApplication::focusWidget()).toStdString();
    }
    // Focus sent behind it comes back, so Space presses nothing there.
    QToolButton* hideEmpty = w.top().toolbar()->button("toolbar-hide-empty");
    // The toggle's state is kept so the check below shows whether Space reached it.
    const bool hidden = hideEmpty->isChecked();
    hideEmpty->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(inSetup());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(hideEmpty->isChecked(), hidden);
    EXPECT_TRUE(w.top().showAccessSetup());
    // Space started no scan either.
    EXPECT_FALSE(w.store().scanningAll());

    // Return presses the focused button: going on without access closes it, and the keyboard
    // is the window's again.
    setup->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), setup->button("continueWithoutAccess"))
        << test::spoken(QApplication::focusWidget()).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(w.top().showAccessSetup());
    hideEmpty->setFocus(Qt::TabFocusReason);
    // Once the setup is closed, focus given to the toolbar toggle stays there.
    EXPECT_EQ(QApplication::focusWidget(), hideEmpty);
    w.waitUntilIdle();
}

TEST(Journey, ARowsCleanCardFollowsARescanAndGoesWhenNothingIsLeft) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index-v5/aa/entry"), 5'000'000);
    test::makeFile(inHome(".npm/_npx/1234/package.json"), 2'000'000);
    test::makeFile(inHome(".npm/_logs/debug.log"), 1'000'000);
    RealWindow w;
    // Finds the npm category in the store, scans it and lets the scan settle; an ASSERT here
    // returns from this lambda only.
    auto rescanNpm = [&] {
        const CleanupCategory* npm = nullptr;
        for (const auto& category : w.store().categories())
            if (category.id == "npm") npm = &category;
        ASSERT_NE(npm, nullptr);
        auto scanning = w.store().scan(*npm);
        w.waitUntilIdle();
    };

    test::click(test::buttonNamed(w.window(), "Clean NPM Cache"));
    ASSERT_NE(w.card(), nullptr);
    EXPECT_TRUE(test::cardMessage(*w.card()).startsWith("3 items, "));

    // A scan (the automatic clean's, say) finds one item gone: the card counts what is left.
    std::filesystem::remove_all(inHome(".npm/_logs"));
    rescanNpm();
    ASSERT_NE(w.card(), nullptr);
    EXPECT_EQ(test::cardMessage(*w.card()),
              "2 items, " + test::spoken(w.row("npm")->sizeLabel()) +
                  ".\n\nThese will be permanently deleted. They regenerate when needed.");

    // Nothing left of what the card offered: it goes, and nothing is reported cleaned.
    std::filesystem::remove_all(inHome(".npm"));
    rescanNpm();
    EXPECT_EQ(w.card(), nullptr);
    EXPECT_FALSE(w.store().report().has_value());
}

TEST(Journey, MoveHereSaysWhyWhenWhatWasChosenIsNoLongerListed) {
    test::clearHome();
    test::makeFile(inHome("Downloads/old.iso"), 1'000'000);
    test::makeFile(inHome("Downloads/keep.txt"), 100'000);
    test::makeFolder(inHome("Backup"));
    RealWindow w;
    // The sheet and dialog come from askToMove with Backup already typed in the field.
    const auto [sheet, dialog] =
        askToMove(w, "Details of Downloads Folder", "old.iso", inHome("Backup"));
    ASSERT_NE(dialog, nullptr);

    // While the dialog is open the file goes, and a scan (the automatic clean's, say) sees it.
    std::filesystem::remove(inHome("Downloads/old.iso"));
    for (const auto& category : w.store().categories())
        if (category.id == "downloads") auto scanning = w.store().scan(category);
    w.waitUntilIdle();
    ASSERT_TRUE(sheet->selected().empty());

    // With nothing of the choice listed, Move Here must keep the dialog open and show the
    // folderProblem note instead.
    test::click(test::buttonNamed(dialog, "Move Here"));
    auto* note = dialog->findChild<QMessageBox*>("folderProblem");
    ASSERT_NE(note, nullptr) << "Move Here said nothing";
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(test::spoken(note->findChild<QLabel*>("qt_msgbox_label"))
                    .startsWith("Nothing was moved: the items you chose are no longer listed in "
                                "Downloads Folder."))
        << note->text().toStdString();
    EXPECT_TRUE(dialog->isVisible());
    note->done(QMessageBox::Ok);
    // The dialog is rejected after the note; nothing has moved, keep.txt is untouched, and no
    // report was made.
    dialog->reject();
    w.waitUntilIdle();
    EXPECT_EQ(test::namesIn(inHome("Backup")), std::vector<std::string>{});
    EXPECT_EQ(test::namesIn(inHome("Downloads")), std::vector<std::string>{"keep.txt"});
    EXPECT_FALSE(w.store().report().has_value());
}

TEST(Journey, CleanAllSafeCountsAsDeletedOnlyWhatItDeletes) {
    test::clearHome();
    test::makeFile(inHome(".npm/_cacache/index"), 3'000'000);
    test::makeFile(inHome("Downloads/old.iso"), 2'000'000);
    RealWindow w;
    // Downloads, whose items go to the Trash, put in Safe to Remove by the user.
    w.store().move({"downloads"}, Level::safe);
    w.waitUntilIdle();

    test::click(test::buttonNamed(w.window(), "Clean All Safe"));
    ASSERT_NE(w.card(), nullptr);
    const QString npmSize = test::spoken(w.row("npm")->sizeLabel());
    const QString downloadsSize = test::spoken(w.row("downloads")->sizeLabel());
    // The card keeps the two shares apart: npm's size as permanently deleted, and the downloads
    // size as going to the Trash with a note to empty it.
    EXPECT_EQ(test::cardMessage(*w.card()),
              "Permanently deletes " + npmSize +
                  " of caches, logs and build data that regenerate on their own. Quit "
                  "Chrome and other busy apps first.\n\nAlso cleans what you put in Safe to "
                  "Remove: Downloads Folder. Downloads Folder goes to the Trash (" +
                  downloadsSize + "); empty the Trash to free that space.");
    test::click(test::buttonNamed(w.card(), "Clean"));
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    w.waitUntilIdle();
    EXPECT_FALSE(test::exists(inHome(".npm/_cacache")));
    EXPECT_EQ(test::namesIn(inHome(".local/share/Trash/files")),
              std::vector<std::string>{"old.iso"});
    // The report counts the Trash's share apart: only the cache was freed.
    const QStringList report = test::shownTexts(w.top().reportBanner());
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    // The banner title counts only the freed npm size; the trashed share is on the second line.
    EXPECT_EQ(report[0], "Freed " + npmSize);
    EXPECT_EQ(report[1],
              "Moved to Trash 1 item (" + downloadsSize + "). Empty the Trash to free the space.");
}

namespace {

// The shown button under `root` whose text is `text`, or null.
QAbstractButton* buttonShowing(const QWidget* root, const QString& text) {
    // Hidden buttons are skipped, and the first visible match in findChildren order wins.
    for (auto* button : root->findChildren<QAbstractButton*>())
        if (button->isVisible() && button->text() == text) return button;
    return nullptr;
}

} // namespace

TEST(Journey, AnOpenButtonStartsTheApplicationInstalledHereOrSaysThereIsNone) {
    test::clearHome();
    // A temporary folder set as XDG_DATA_DIRS, so the system application folders searched are this
    // one alone.
    const std::string system = test::makeTemporaryFolder("data-dirs");
    test::EnvironmentChange dataDirs("XDG_DATA_DIRS", system);
    const std::string started = inHome("chrome-started");
    test::makeFile(system + "/applications/google-chrome.desktop", 0);
    // The entry's command creates the file named by started when run, so the test can tell from
    // disk that the program was launched; %U is the desktop entry code for URLs.
    std::ofstream(system + "/applications/google-chrome.desktop")
        << "[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=touch " << started
        << " %U\n";
    RealWindow w;

    // Chrome as the Debian package installs it: the button names it and starts it.
    CategoryRow* chrome = w.row("chrome-profile");
    ASSERT_NE(chrome, nullptr);
    // The button's text names the application from the entry's Name field.
    QAbstractButton* openChrome = buttonShowing(chrome, "Open Google Chrome");
    ASSERT_NE(openChrome, nullptr);
    test::click(openChrome);
    // Launch is detected by that file appearing within ten seconds; no report means the click was
    // not treated as a failure.
    EXPECT_TRUE(RealWindow::waitUntil([&] { return test::exists(started); }, 10'000));
    EXPECT_FALSE(w.store().report());

    // No photo manager or picture viewer here: the click says so.
    CategoryRow* photos = w.row("photos");
    ASSERT_NE(photos, nullptr);
    QAbstractButton* openPhotos = buttonShowing(photos, "Open Photos");
    ASSERT_NE(openPhotos, nullptr);
    test::click(openPhotos);
    ASSERT_TRUE(RealWindow::waitUntil([&] { return w.store().report().has_value(); }));
    const QStringList report = test::shownTexts(w.top().reportBanner());
    ASSERT_EQ(report.size(), 2) << report.join(" | ").toStdString();
    EXPECT_EQ(report[0], "Open Photos");
    EXPECT_EQ(report[1], "Bramwick found no photo manager or picture viewer installed to open.");
    // The temporary data folder is removed once the checks have run.
    test::removeTree(system);
}
