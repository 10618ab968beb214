// SPDX-License-Identifier: GPL-3.0-or-later
// The history sheet over a harness store: the empty state, the log newest first, and a record
// arriving while the sheet is open; a history of 100,000 records opens at once.
#include <chrono>
#include <fstream>
#include <iostream>

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <fmt/format.h>

#include "app/gui/gui_support.h"
#include "sheets/history_list.h"
#include "sheets/history_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "sheets/sheets.h"
#include "store/to_qstring.h"
#include "support/stored_settings.h"

using namespace bramwick;
using bramwick::test::item;

namespace {

QStringList texts(QWidget& root, const QString& name) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>(name))
        out << label->text();
    return out;
}

// What a screen reader reads of each of the first `most` rows of the list, in order.
QStringList spokenRows(QWidget& sheet, int most = 100) {
    test::settle(); // the list lays out what changed on the next turn, as a reader would find it
    auto* list = sheet.findChild<HistoryList*>("historyList");
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
    QStringList out;
    if (!view || !view->tableInterface()) return out;
    const int rows = std::min(view->tableInterface()->rowCount(), most);
    for (int row = 0; row < rows; ++row)
        if (QAccessibleInterface* cell = view->tableInterface()->cellAt(row, 0))
            out << cell->text(QAccessible::Name);
    return out;
}

// Each row's title, the first part of what is read.
QStringList titles(QWidget& sheet) {
    QStringList out;
    for (const QString& row : spokenRows(sheet))
        out << row.section(QStringLiteral(", "), 0, 0);
    return out;
}

// A settings file whose history holds `count` records, newest first.
std::string historyOf(const std::string& folder, int count) {
    const std::string path = folder + "/settings.json";
    std::ofstream out(path);
    out << "{\"cleanupLog\":[";
    for (int i = 0; i < count; ++i)
        out << (i ? "," : "")
            << fmt::format(R"({{"id":"00000000-0000-4000-8000-{:012d}","date":{},)"
                           R"("title":"Caches: {} MB","detail":"pip, npm, thumbnails"}})",
                           i, 800'000'000 - i * 60, count - i);
    out << "]}";
    return path;
}

} // namespace

TEST(HistorySheet, EmptyLogShowsTheEmptyTextAndNoList) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    HistorySheet sheet(*store);
    sheet.show();
    EXPECT_TRUE(sheet.findChild<QWidget*>("historyEmpty")->isVisible());
    EXPECT_FALSE(sheet.findChild<QWidget*>("historyList")->isVisible());
    EXPECT_NE(sheet.findChild<QPushButton*>("done"), nullptr);
}

TEST(HistorySheet, ListsTheLogNewestFirstAndFollowsIt) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto docs = test::category("docs");
    docs.name = "Documents";
    h.catalog = {docs};
    h.contents["docs"] = {item("a.pdf", 1'000'000), item("b.pdf", 2'000'000)};
    auto store = h.make();
    HistorySheet sheet(*store);
    sheet.show();

    auto first = store->clean(docs, {item("a.pdf", 1'000'000)});
    h.user.runAll();
    EXPECT_FALSE(sheet.findChild<QWidget*>("historyEmpty")->isVisible());
    EXPECT_TRUE(sheet.findChild<QWidget*>("historyList")->isVisible());
    EXPECT_EQ(titles(sheet), QStringList{"Documents: 1 MB"});

    auto second = store->clean(docs, {item("b.pdf", 2'000'000)});
    h.user.runAll();
    EXPECT_EQ(titles(sheet), (QStringList{"Documents: 2 MB", "Documents: 1 MB"}));
    // Each row read whole: its title, its date and what it took. Same day, same date text;
    // never a time of day.
    const QStringList rows = spokenRows(sheet);
    ASSERT_EQ(rows.size(), 2);
    const QString date = rows[0].section(QStringLiteral(", "), 1, 1);
    EXPECT_EQ(rows[0], "Documents: 2 MB, " + date + ", b.pdf");
    EXPECT_EQ(rows[1], "Documents: 1 MB, " + date + ", a.pdf");
    EXPECT_FALSE(date.contains(':'));
}

TEST(HistorySheet, OpensWindowModalWithoutBlocking) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    QWidget window;
    window.show();
    auto* dialog = Sheets::openHistory(&window, *store);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    QPointer<SheetDialog> alive(dialog);
    dialog->findChild<QPushButton*>("done")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// A settings file damaged in one record: the history shows what could be read, and says that
// the rest could not be, where the user looks for it.
TEST(HistorySheet, AHistoryThatCouldNotBeReadWholeSaysSoAboveWhatCould) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    const std::string path = h.folder + "/settings.json";
    std::ofstream(path) << "{\"skin\": \"classic\", \"cleanupLog\": ["
                           "{\"id\":\"11111111-1111-1111-1111-111111111111\",\"date\":1e999,"
                           "\"title\":\"Caches: 1 MB\",\"detail\":\"a\"},"
                           "{\"id\":\"22222222-2222-2222-2222-222222222222\",\"date\":7e8,"
                           "\"title\":\"Logs: 2 MB\",\"detail\":\"b\"}, 5]}";
    h.settings = test::settingsAt(path);
    auto store = h.make();
    HistorySheet sheet(*store);
    sheet.show();
    EXPECT_EQ(titles(sheet), (QStringList{"Caches: 1 MB", "Logs: 2 MB"}));
    const QStringList said = texts(sheet, "historyProblem");
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("could not be read whole")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("a number out of range")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("1 record of the history could not be read"))
        << said[0].toStdString();

    test::StoreHarness fine;
    fine.access = false;
    auto whole = fine.make();
    HistorySheet clean(*whole);
    EXPECT_TRUE(texts(clean, "historyProblem").isEmpty());
}

// 100,000 records open in well under a second and scroll to their end at once; a record the
// store adds while the sheet shows is one row put in front, not the list made again.
TEST(HistorySheet, AHundredThousandRecordsOpenAtOnceAndANewOneIsAddedInFront) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto docs = test::category("docs");
    docs.name = "Documents";
    h.catalog = {docs};
    h.contents["docs"] = {item("a.pdf", 1'000'000)};
    h.settings = test::settingsAt(historyOf(h.folder, 100'000));
    auto store = h.make();
    ASSERT_EQ(store->log().size(), 100'000u);
    QWidget window;
    window.resize(1000, 620);
    window.show();

    const auto start = std::chrono::steady_clock::now();
    SheetDialog* dialog = Sheets::openHistory(&window, *store);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    dialog->grab(); // painted once
    const auto opened = std::chrono::steady_clock::now() - start;
    std::cout << "100,000 records opened in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(opened).count() << " ms\n";
    EXPECT_LT(opened, std::chrono::seconds(1));

    auto* list = dialog->findChild<HistoryList*>("historyList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(spokenRows(*dialog, 2),
              (QStringList{"Caches: 100000 MB, " +
                               toQString(SheetValues::abbreviatedDate(store->log()[0].date)) +
                               ", pip, npm, thumbnails",
                           "Caches: 99999 MB, " +
                               toQString(SheetValues::abbreviatedDate(store->log()[1].date)) +
                               ", pip, npm, thumbnails"}));

    // To the last record and back, each step drawn.
    const auto scrolling = std::chrono::steady_clock::now();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    for (int step = 0; step <= 20; ++step) {
        bar->setValue(bar->maximum() * step / 20);
        dialog->grab();
    }
    const QRect last = list->visualRect(list->model()->index(99'999, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(last)) << "the last record is reached";
    bar->setValue(0);
    EXPECT_LT(std::chrono::steady_clock::now() - scrolling, std::chrono::seconds(1));

    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    auto cleaning = store->clean(docs, {item("a.pdf", 1'000'000)});
    h.user.runAll();
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 0);
    EXPECT_EQ(reset.size(), 0) << "nothing made again";
    EXPECT_EQ(list->model()->rowCount(), 100'001);
    EXPECT_EQ(titles(*dialog).value(0), "Documents: 1 MB");
    dialog->close();
}
