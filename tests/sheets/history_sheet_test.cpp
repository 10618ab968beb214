// The history sheet over a harness store: the empty state, the log newest first, and a record
// arriving while the sheet is open.
#include <fstream>

#include <gtest/gtest.h>

#include <QLabel>

#include "app/gui/gui_support.h"
#include "platform/settings.h"
#include "sheets/history_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "sheets/sheets.h"

using namespace bramwick;
using bramwick::test::item;

namespace {

QStringList texts(QWidget& root, const QString& name) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>(name))
        out << label->text();
    return out;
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
    EXPECT_EQ(texts(sheet, "historyTitle"), QStringList{"Documents: 1 MB"});

    auto second = store->clean(docs, {item("b.pdf", 2'000'000)});
    h.user.runAll();
    EXPECT_EQ(texts(sheet, "historyTitle"), (QStringList{"Documents: 2 MB", "Documents: 1 MB"}));
    // Same day, same date text; never a time of day.
    const auto dates = texts(sheet, "historyDate");
    ASSERT_EQ(dates.size(), 2);
    EXPECT_EQ(dates[0], dates[1]);
    EXPECT_FALSE(dates[0].contains(':'));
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
    h.settings = std::make_unique<Settings>(path);
    auto store = h.make();
    HistorySheet sheet(*store);
    sheet.show();
    EXPECT_EQ(texts(sheet, "historyTitle"), (QStringList{"Caches: 1 MB", "Logs: 2 MB"}));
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
