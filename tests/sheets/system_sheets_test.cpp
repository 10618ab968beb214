// SPDX-License-Identifier: GPL-3.0-or-later
// The maintenance and memory users sheets over a fake task table and a fake provider, measuring
// through a store whose worker jobs wait until the tests run them; and the unused-days editor.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "app/gui/gui_support.h"
#include "appearance/confirm_card.h"
#include "appearance/window_dressing.h"
#include "base/edition.h"
#include "sheets/maintenance_sheet.h"
#include "sheets/memory_users_sheet.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheet_values.h"
#include "sheets/sheets.h"
#include "sheets/unused_days_summary.h"

using namespace bramwick;

namespace {

// The commands flag decides both the cost text and whether commands() yields one "true" command or
// none; measure() returns "<id> measured" so a test can tell which task a measurement came from.
MaintenanceTask task(const std::string& id, bool commands, bool password = false) {
    MaintenanceTask t;
    t.id = id;
    t.name = "Task " + id;
    t.detail = "What " + id + " does.";
    t.cost = commands ? "Takes a minute." : "";
    t.symbol = "gearshape";
    t.needsPassword = password;
    t.isAvailable = [] { return true; };
    t.measure = [id]() -> std::optional<std::string> { return id + " measured"; };
    t.commands = [commands] {
        return commands ? std::vector<std::vector<std::string>>{{"true"}}
                        : std::vector<std::vector<std::string>>{};
    };
    return t;
}

// Collects the texts of labels with the given object name, in findChildren order.
QStringList texts(QWidget& root, const char* name) {
    QStringList out;
    for (auto* label : root.findChildren<QLabel*>(name))
        out << label->text();
    return out;
}

} // namespace

TEST(MaintenanceRules, RunButtonsAndMessages) {
    using SheetValues::RunButton;
    // When the first argument is false the button is the default value; otherwise it reads Run and
    // is enabled only while nothing runs, the running task reads "Working…" disabled, and any
    // other task stays "Run" but disabled.
    EXPECT_EQ(SheetValues::runButton(false, "dns", std::nullopt), RunButton{});
    EXPECT_EQ(SheetValues::runButton(true, "dns", std::nullopt), (RunButton{true, "Run", true}));
    EXPECT_EQ(SheetValues::runButton(true, "dns", "dns"),
              (RunButton{true, "Working\u2026", false}));
    EXPECT_EQ(SheetValues::runButton(true, "logs", "dns"), (RunButton{true, "Run", false}));
    // The message is the cost text, then a password paragraph when one is needed; with neither it
    // is empty, and without a cost it starts with the blank line.
    EXPECT_EQ(SheetValues::maintenanceConfirmMessage(task("a", false)), "");
    EXPECT_EQ(SheetValues::maintenanceConfirmMessage(task("a", false, true)),
              "\n\nThe system will ask for your administrator password.");
    EXPECT_EQ(SheetValues::maintenanceConfirmMessage(task("b", true, true)),
              "Takes a minute.\n\nThe system will ask for your administrator password.");
}

TEST(MaintenanceSheet, ListsAvailableTasksRunsAfterConfirmingAndMeasuresAgainAfterARun) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    auto hidden = task("hidden", true);
    hidden.isAvailable = [] { return false; };
    MaintenanceSource source;
    source.tasks = [&] {
        return std::vector{task("info", false), task("dns", true, true), hidden};
    };
    source.retired = [] {
        return std::vector<Maintenance::Retired>{{"Free up RAM", "It does nothing useful."}};
    };
    QWidget window;
    window.show();
    // The dialog wraps the sheet, so the test finds the sheet inside it to reach the rows.
    auto* dialog = Sheets::openMaintenance(&window, *store, source);
    auto& sheet = *dialog->findChild<MaintenanceSheet*>();
    // A task whose isAvailable is false gets no row, a retired task gets its own row, and a task
    // without commands has no Run button.
    EXPECT_NE(sheet.findChild<QWidget*>("task:info"), nullptr);
    EXPECT_NE(sheet.findChild<QWidget*>("task:dns"), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>("task:hidden"), nullptr);
    EXPECT_EQ(sheet.findChildren<QWidget*>("retiredRow").size(), 1);
    EXPECT_EQ(sheet.findChild<QWidget*>("task:info")->findChild<QPushButton*>("run"), nullptr);
    EXPECT_TRUE(sheet.findChild<QPushButton*>("done")->isDefault());

    // Showing queues one measuring job on the harness's user queue; running it fills the
    // measurement labels of the listed tasks.
    ASSERT_EQ(h.user.pending(), 1u) << "shown: one measuring pass";
    h.user.run();
    EXPECT_EQ(texts(sheet, "measurement"), (QStringList{"info measured", "dns measured"}));

    // Run first opens a confirm card titled with the task's name; only confirming starts the run.
    sheet.findChild<QWidget*>("task:dns")->findChild<QPushButton*>("run")->click();
    auto* card = sheet.confirmPresenter()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Task dns");
    card->confirmButton()->click();
    auto* run = sheet.findChild<QWidget*>("task:dns")->findChild<QPushButton*>("run");
    EXPECT_EQ(run->text(), "Working\u2026");
    EXPECT_FALSE(run->isEnabled());
    // The run's job is the only one waiting; when it ends the button returns to Run, a new
    // measuring pass is queued and the store holds a report titled with the task.
    EXPECT_EQ(h.user.pending(), 1u) << "a run starting measures nothing: only the run waits";
    h.user.run();
    EXPECT_EQ(sheet.findChild<QWidget*>("task:dns")->findChild<QPushButton*>("run")->text(), "Run");
    EXPECT_EQ(h.user.pending(), 1u) << "a run ending measures again";
    ASSERT_TRUE(store->report());
    EXPECT_EQ(store->report()->title, "Task dns");
}

TEST(MaintenanceSheet, OnlyTheLatestMeasurementOfAnOpenSheetIsShown) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    int pass = 0;
    MaintenanceSource source;
    source.tasks = [&] {
        auto t = task("logs", true);
        const int n = ++pass;
        t.measure = [n]() -> std::optional<std::string> { return "pass " + std::to_string(n); };
        return std::vector{t};
    };
    source.retired = [] { return std::vector<Maintenance::Retired>{}; };
    // Built directly rather than through openMaintenance so the test can destroy the sheet while a
    // job waits.
    auto sheet = std::make_unique<MaintenanceSheet>(store->maintenance(), *store, source);
    sheet->show();
    sheet->measure();
    // Showing queued one pass and measure() another, so index 1 is the newer pass.
    ASSERT_EQ(h.user.pending(), 2u);
    h.user.run(1); // the latest first
    const auto latest = sheet->measurements();
    h.user.run(0); // the older one, late
    EXPECT_EQ(sheet->measurements(), latest) << "a late older pass does not overwrite";

    // A pass finishing after hide is dropped, and one finishing after the sheet is destroyed must
    // find nothing to write into.
    sheet->measure();
    sheet->hide();
    h.user.run();
    EXPECT_EQ(sheet->measurements(), latest) << "a closed sheet takes no result";
    sheet->show();
    sheet->measure();
    sheet.reset();
    h.user.run(); // the sheet is gone: nothing to apply to, nothing breaks
}

TEST(MemoryRules, CaptionsTrailingAndNotes) {
    // The fields read here are id, name, a byte count, a second number, process ids and an
    // optional app id.
    MemoryUsers::Entry browser{"org.mozilla.firefox", "Firefox", 1, 0, {1}, "org.mozilla.firefox"};
    MemoryUsers::Entry helper{"helper", "helper", 1, 0, {1, 2}, std::nullopt};
    MemoryUsers::Entry single{"editor", "Editor", 1, 0, {1}, "org.example.Editor"};
    MemoryUsers::Entry own{Edition::appId, "Bramwick", 1, 0, {1}, std::string(Edition::appId)};
    // The browser id gets the tabs sentence; a non-app with two processes gets only the count; a
    // single-process app gets no caption.
    EXPECT_EQ(SheetValues::memoryCaption(browser),
              "1 processes \u2014 mostly tabs. Closing a few returns more than you would think.");
    EXPECT_EQ(SheetValues::memoryCaption(helper), "2 processes");
    EXPECT_EQ(SheetValues::memoryCaption(single), std::nullopt);
    // The program's own app id gives thisApp, an entry without an app id gives notAnApp, and any
    // other app gets buttons.
    EXPECT_EQ(SheetValues::memoryTrailing(own, Edition::appId),
              SheetValues::MemoryTrailing::thisApp);
    EXPECT_EQ(SheetValues::memoryTrailing(helper, Edition::appId),
              SheetValues::MemoryTrailing::notAnApp);
    EXPECT_EQ(SheetValues::memoryTrailing(single, Edition::appId),
              SheetValues::MemoryTrailing::buttons);
    EXPECT_EQ(SheetValues::quitNote("Editor", MemoryUsers::QuitResult::notRunning()),
              "Editor had already quit.");
    // A refusal's own text is used as is.
    EXPECT_EQ(SheetValues::quitNote("Editor", MemoryUsers::QuitResult::refused("No way.")),
              "No way.");
    EXPECT_EQ(SheetValues::showNote("Editor", false), "Could not bring Editor forward.");
}

TEST(MemoryUsersSheet, ShowAndQuitGoThroughTheProviderAndQuitReadsAgain) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    std::vector<MemoryUsers::Entry> listed{
        {"org.example.Editor", "Editor", 900'000'000, 0, {10, 11}, "org.example.Editor"},
        {Edition::appId, "Bramwick", 80'000'000, 0, {12}, std::string(Edition::appId)},
        {"kworker", "kworker", 1'000'000, 0, {13}, std::nullopt},
    };
    int reads = 0;
    // The fake reader checks the sheet asks for 12 entries and counts its reads.
    h.memoryUsers = [&](int limit) {
        EXPECT_EQ(limit, 12);
        ++reads;
        return listed;
    };
    auto store = h.make();
    std::vector<std::string> shown, quit;
    MemoryProvider provider;
    provider.show = [&](const MemoryUsers::Entry& e) {
        shown.push_back(e.name);
        return true;
    };
    provider.quit = [&](const MemoryUsers::Entry& e) {
        quit.push_back(e.name);
        return MemoryUsers::QuitResult::notRunning();
    };
    MemoryUsersSheet sheet(store->vitals(), provider);
    sheet.show();
    ASSERT_EQ(h.user.pending(), 1u);
    h.user.run();
    EXPECT_EQ(sheet.entries().size(), 3u);
    // Bramwick and kworker get trailing labels instead of buttons, so only Editor has Quit.
    EXPECT_EQ(texts(sheet, "trailing"), (QStringList{"this app", "not an app"}));
    EXPECT_EQ(sheet.findChildren<QPushButton*>("quit").size(), 1) << "never our own program";
    EXPECT_TRUE(texts(sheet, "pressure")[0].startsWith("Memory is under no pressure."));

    // Show calls the provider directly, sets a note and queues no read.
    sheet.findChild<QPushButton*>("show")->click();
    EXPECT_EQ(shown, std::vector<std::string>{"Editor"});
    EXPECT_EQ(h.user.pending(), 0u) << "Show reads nothing";
    EXPECT_TRUE(sheet.note()->starts_with("Editor is at the front."));

    sheet.findChild<QPushButton*>("quit")->click();
    EXPECT_EQ(quit, std::vector<std::string>{"Editor"});
    EXPECT_EQ(*sheet.note(), "Editor had already quit.");
    EXPECT_EQ(h.user.pending(), 0u);
    // Quit queues no read at once; the reread comes after rereadDelay, and the wait adds 200 ms of
    // margin.
    QTest::qWait(MemoryUsersSheet::rereadDelay + 200);
    ASSERT_EQ(h.user.pending(), 1u) << "read again after the quit";
    // kworker is removed before the read runs, so two entries prove the list was read again.
    listed.pop_back();
    h.user.run();
    EXPECT_EQ(sheet.entries().size(), 2u);

    // The pressure sentence follows the vitals.
    h.reading.pressure = Vitals::Pressure::critical;
    auto sampling = store->vitals().sample();
    h.user.runAll();
    EXPECT_TRUE(texts(sheet, "pressure")[0].startsWith("The system is out of memory"));
}

TEST(SystemSheets, EachRunShowAndQuitIsSaidWithItsTaskOrAppAndTabReachesEveryControlMarked) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    h.memoryUsers = [](int) {
        return std::vector<MemoryUsers::Entry>{
            {"org.example.Editor", "Editor", 900'000'000, 0, {10}, "org.example.Editor"},
            {"org.example.Viewer", "Viewer", 500'000'000, 0, {11}, "org.example.Viewer"}};
    };
    auto store = h.make();
    MaintenanceSource tasks;
    tasks.tasks = [] { return std::vector{task("dns", true), task("logs", true)}; };
    tasks.retired = [] { return std::vector<Maintenance::Retired>{}; };
    MemoryProvider apps;
    apps.show = [](const MemoryUsers::Entry&) { return true; };
    apps.quit = [](const MemoryUsers::Entry&) { return MemoryUsers::QuitResult::asked(); };
    // Each skin is checked with both sheets: visible buttons must be spoken with their task or app
    // name, and a tab walk from the first shown control must reach every marked control.
    for (Skin skin : Skins::allCases) {
        SCOPED_TRACE(Skins::rawValue(skin).toStdString());
        QWidget window;
        dressWindow(&window, skin);
        window.show();
        const struct {
            SheetDialog* sheet;
            QStringList buttons;
        } sheets[] = {
            {Sheets::openMaintenance(&window, *store, tasks),
             {"Run Task dns", "Run Task logs", "Done"}},
            {Sheets::openMemoryUsers(&window, *store, apps),
             {"Show Editor", "Quit Editor", "Show Viewer", "Quit Viewer", "Refresh", "Done"}},
        };
        for (const auto& shown : sheets) {
            // Measuring and reading must finish first, or the task and app buttons would not exist
            // yet.
            h.user.runAll(); // measured, read
            test::activate(shown.sheet);
            QStringList said;
            for (auto* button : shown.sheet->findChildren<QPushButton*>())
                if (button->isVisible()) said << test::spoken(button);
            EXPECT_EQ(said, shown.buttons);
            QWidget* first = test::shownControls(shown.sheet).front();
            const auto stops = test::tabWalk(first);
            test::expectEveryControlReachedNamedAndMarked(shown.sheet, stops);
            // Closing and settling before the next sheet keeps one sheet's widgets out of the next
            // one's checks.
            shown.sheet->close();
            test::settle();
        }
    }
}

TEST(UnusedDays, TheSummaryAndEditorWriteThroughTheStore) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    UnusedDaysSummary summary(*store, TextStyle::body);
    summary.show();
    // The store starts at 100 days, so the number shows 100 and the word is plural.
    EXPECT_EQ(summary.findChild<QPushButton*>("unusedDaysNumber")->text(), "100");
    EXPECT_EQ(summary.findChild<QLabel*>("unusedDaysWord")->text(), "days");
    summary.findChild<QPushButton*>("unusedDaysNumber")->click();
    ASSERT_NE(summary.editor(), nullptr);
    auto& editor = *summary.editor();
    auto* field = editor.findChild<QLineEdit*>("daysField");
    EXPECT_EQ(field->text(), "100");
    // The preset matching the current value carries the tinted property; clicking another writes
    // the store and moves the tint.
    EXPECT_TRUE(editor.findChild<QPushButton*>("preset100")->property("tinted").toBool());

    editor.findChild<QPushButton*>("preset30")->click();
    EXPECT_EQ(store->unusedAppDays(), 30);
    EXPECT_TRUE(editor.findChild<QPushButton*>("preset30")->property("tinted").toBool());
    EXPECT_FALSE(editor.findChild<QPushButton*>("preset100")->property("tinted").toBool());

    // A typed 0 is stored as 1, the field is rewritten to "1" and the word turns singular;
    // stepping down from 1 stays at 1.
    field->setText("0");
    emit field->editingFinished();
    EXPECT_EQ(store->unusedAppDays(), 1);
    EXPECT_EQ(field->text(), "1");
    EXPECT_EQ(summary.findChild<QLabel*>("unusedDaysWord")->text(), "day");
    editor.findChild<QPushButton*>("daysDown")->click();
    EXPECT_EQ(store->unusedAppDays(), 1);

    // Typed text is not held to the stepper's 3650 limit; text that does not parse leaves the
    // store unchanged and refills the field with the stored value.
    field->setText("5000");
    emit field->editingFinished();
    EXPECT_EQ(store->unusedAppDays(), 5000) << "only the stepper is bounded";
    field->setText("soon");
    emit field->editingFinished();
    EXPECT_EQ(store->unusedAppDays(), 5000);
    EXPECT_EQ(field->text(), QLocale().toString(5000)) << "shown again in the user's locale";
}

TEST(UnusedDays, TheEditorOpensInTheSkinOfItsWindowAndItsTextsReadThere) {
    test::guiApplication();
    test::StoreHarness h;
    auto store = h.make();
    for (Skin skin : Skins::allCases) {
        QWidget window;
        auto* summary = new UnusedDaysSummary(*store, TextStyle::body, &window);
        dressWindow(&window, skin);
        window.show();
        summary->findChild<QPushButton*>("unusedDaysNumber")->click();
        ASSERT_NE(summary->editor(), nullptr);
        QWidget& popover = *summary->editor();
        // The popover takes its window's skin and window colour.
        EXPECT_EQ(skinOf(&popover), skin);
        EXPECT_EQ(popover.palette().color(QPalette::Window),
                  window.palette().color(QPalette::Window))
            << Skins::rawValue(skin).toStdString();
        // The dimmed note on the popover's own background.
        auto* note = popover.findChildren<SheetText*>().last();
        ASSERT_TRUE(note->text().startsWith("Apps the system has no record"));
        const QColor background = popover.palette().color(QPalette::Window);
        // The note's text colour is composited over the popover background before measuring, and
        // the ratio must reach 4.5:1.
        EXPECT_GE(contrastRatio(composited(note->palette().color(QPalette::WindowText), background),
                                background),
                  4.5)
            << Skins::rawValue(skin).toStdString();
        popover.close();
    }
}
