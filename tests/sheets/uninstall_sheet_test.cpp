// SPDX-License-Identifier: GPL-3.0-or-later
// The uninstall sheet over a harness store: every leftover chosen at first, the counts, the
// confirmation with the password paragraph, a refused password and the system application.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "app/gui/gui_support.h"
#include "appearance/confirm_card.h"
#include "base/edition.h"
#include "sheets/sheet_frame.h"
#include "sheets/sheets.h"
#include "sheets/uninstall_sheet.h"

using namespace bramwick;
using bramwick::test::item;

namespace {

// Builds a store whose uninstall service is replaced by a stub, then opens the sheet over the
// store's own plan. Order matters: the services are patched before the Store is built from them,
// the leftover search is started and the harness queue run so that uninstalls().plan() is set, and
// only then is that plan dereferenced, unchecked, to open the dialog.
struct Fixture {
    Fixture() {
        test::guiApplication();
        h.access = false;
        services = h.services();
        // The lambda captures this and hands back the fixture's plan member, which member
        // initialisation has already set from test::editorPlan() before this body runs.
        services.uninstallPlan = [this](const ScanItem&) { return plan; };
        // Records the chosen leftovers in removed, so a test can tell the service ran and see what
        // it was given. It reports the application as cleaned, and each chosen leftover as cleaned
        // or failed by its ownership.
        services.uninstall = [this](const ScanItem& app, const std::vector<AppLeftover>& chosen) {
            removed = chosen;
            Cleaner::Outcome outcome;
            outcome.cleaned.push_back(app);
            // The administrator prompt was refused: the system-owned ones stay.
            for (const auto& leftover : chosen) {
                // The item is rebuilt from the leftover's kind and size, and its id and url are
                // set to the leftover's id so the report can name it by path.
                ScanItem gone = item(leftover.kind, leftover.size);
                gone.id = gone.url = leftover.id;
                // System-owned leftovers become failures with the refusal text that the report
                // test later searches for; user-owned ones count as cleaned.
                if (leftover.ownership == AppLeftover::Ownership::system)
                    outcome.failures.push_back({gone, "The password was refused."});
                else
                    outcome.cleaned.push_back(gone);
            }
            return outcome;
        };
        store = std::make_unique<Store>(services);
        test::deliver();
        auto finding = store->uninstalls().findLeftovers(plan.app);
        // Runs the queued leftover search so the store holds a plan; openUninstall below
        // dereferences plan() without checking it.
        h.user.runAll();
        // The parent window is shown first, so the dialog's own visibility can be checked by the
        // tests.
        window.show();
        dialog = Sheets::openUninstall(&window, store->uninstalls(), *store->uninstalls().plan());
        sheet = dialog->findChild<UninstallSheet*>();
        // finished counts uninstallStarting emissions: it must stay 0 until the confirmation
        // card's button is pressed and reach 1 once it is.
        QObject::connect(sheet, &UninstallSheet::uninstallStarting, [this] { ++finished; });
    }
    // Looks the label up by object name and reads its text; a name with no matching label would
    // dereference null.
    QString text(const char* name) { return sheet->findChild<QLabel*>(name)->text(); }

    // The application comes before any widget member.
    bool application = (test::guiApplication(), true);
    test::StoreHarness h;
    UninstallPlan plan = test::editorPlan();
    StoreServices services;
    // Stays empty until the stub service runs, so ASSERT_TRUE(f.removed) shows that the removal
    // really reached the service.
    std::optional<std::vector<AppLeftover>> removed;
    std::unique_ptr<Store> store;
    QWidget window;
    // Raw pointers to a dialog that is deleted later; tests that outlive it wrap it in a QPointer.
    SheetDialog* dialog = nullptr;
    UninstallSheet* sheet = nullptr;
    int finished = 0;
};

} // namespace

// In the editor plan the app is 2 MB and its two leftovers together are 1.5 MB. With everything
// chosen that gives 3 items and 3.5 MB, with none 1 item and 2 MB (the app is always counted), and
// with the helper alone 2 items and 2.5 MB, so the helper is 0.5 MB.
TEST(UninstallSheet, StartsWithEveryLeftoverChosenAndCountsTheChoice) {
    Fixture f;
    EXPECT_EQ(f.text("uninstallSubtitle"), "org.example.Editor");
    EXPECT_EQ(f.text("uninstallSummary"), "The app is 2 MB, and left 2 items behind (1.5 MB).");
    EXPECT_EQ(f.sheet->chosen().size(), 2u);
    EXPECT_EQ(f.text("uninstallCount"), "3 items \u00b7 3.5 MB");
    EXPECT_EQ(f.sheet->findChild<QLabel*>("keptLine")->text(),
              "~/Documents \u2014 Your documents are yours");

    f.sheet->findChild<QPushButton*>("selectNone")->click();
    EXPECT_EQ(f.text("uninstallCount"), "1 item \u00b7 2 MB");
    f.sheet->findChild<QCheckBox*>("leftover:/usr/lib/editor-helper")->setChecked(true);
    EXPECT_EQ(f.text("uninstallCount"), "2 items \u00b7 2.5 MB");
    f.sheet->findChild<QPushButton*>("selectAll")->click();
    EXPECT_TRUE(f.sheet->findChild<QCheckBox*>("leftover:/home/me/.config/editor")->isChecked());
}

// Confirms a removal in which the stub refuses the system-owned helper. While it runs, the sheet
// locks both buttons and shows its overlay. Once it finishes, the plan is cleared, the dialog is
// deleted, and the store's report carries the refusal.
TEST(UninstallSheet, ConfirmedUninstallWithARefusedPasswordReportsWhatStayed) {
    Fixture f;
    QPointer<SheetDialog> dialog(f.dialog);
    f.sheet->findChild<QPushButton*>("uninstall")->click();
    auto* card = f.sheet->confirmPresenter()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->findChild<QLabel*>("confirmTitle")->text(), "Uninstall Editor?");
    EXPECT_TRUE(card->findChild<QLabel*>("confirmMessage")
                    ->text()
                    .contains("1 item is owned by the system"));
    EXPECT_EQ(f.finished, 0);
    card->confirmButton()->click();
    // finished counts uninstallStarting, emitted when the confirm button is pressed.
    EXPECT_EQ(f.finished, 1) << "the details sheet lets go of its selection first";
    EXPECT_TRUE(f.store->uninstalls().uninstalling());
    EXPECT_FALSE(f.sheet->findChild<QPushButton*>("uninstall")->isEnabled());
    EXPECT_FALSE(f.sheet->findChild<QPushButton*>("cancel")->isEnabled());
    EXPECT_TRUE(f.sheet->findChild<QWidget*>("workingOverlay")->isVisible());

    // Runs the removal queued by the confirmation; only after this does the stub fill removed.
    f.h.user.runAll();
    ASSERT_TRUE(f.removed);
    EXPECT_EQ(f.removed->size(), 2u);
    EXPECT_FALSE(f.store->uninstalls().plan());
    // The dialog is only scheduled for deletion, so deferred deletes are processed before the
    // QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull()) << "the sheet closes once the store lets go of the plan";
    ASSERT_TRUE(f.store->report());
    EXPECT_TRUE(f.store->report()->hasFailures);
    EXPECT_NE(f.store->report()->message.find("The password was refused."), std::string::npos);
}

// With the system-owned helper unchecked, only user items remain, so the confirmation has no
// password paragraph. Cancelling the card starts nothing and leaves the plan in place.
TEST(UninstallSheet, WithoutSystemLeftoversTheMessageHasNoPasswordParagraph) {
    Fixture f;
    f.sheet->findChild<QCheckBox*>("leftover:/usr/lib/editor-helper")->setChecked(false);
    f.sheet->findChild<QPushButton*>("uninstall")->click();
    const QString message =
        f.sheet->confirmPresenter()->card()->findChild<QLabel*>("confirmMessage")->text();
    EXPECT_FALSE(message.contains("password"));
    f.sheet->confirmPresenter()->card()->cancelButton()->click();
    EXPECT_EQ(f.finished, 0);
    EXPECT_TRUE(f.store->uninstalls().plan()) << "a cancelled card keeps the sheet";
}

// A reject() during a removal leaves the dialog open. After the removal, a fresh search yields a
// new plan; a second sheet opened over it and rejected without Cancel still clears the plan once
// deferred deletes run.
TEST(UninstallSheet, EscapeWaitsForARunningRemovalAndOtherwiseLetsGoOfThePlan) {
    Fixture f;
    QPointer<SheetDialog> dialog(f.dialog);
    f.sheet->findChild<QPushButton*>("uninstall")->click();
    f.sheet->confirmPresenter()->card()->confirmButton()->click();
    f.dialog->reject(); // Escape while removing: stays
    EXPECT_TRUE(f.dialog->isVisible());
    f.h.user.runAll();

    auto finding = f.store->uninstalls().findLeftovers(f.plan.app);
    f.h.user.runAll();
    ASSERT_TRUE(f.store->uninstalls().plan());
    auto* again =
        Sheets::openUninstall(&f.window, f.store->uninstalls(), *f.store->uninstalls().plan());
    again->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.store->uninstalls().plan()) << "closed without Cancel, the plan still goes";
}

// A system application gets a refusal label instead of the leftover list and no running banner,
// even though isRunning is set. The uninstall button is disabled, while the count still shows the
// full 3 items and 3.5 MB.
TEST(UninstallSheet, ASystemApplicationIsNeverUninstalled) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    UninstallPlan plan = test::editorPlan();
    plan.isSystemApp = true;
    plan.isRunning = true;
    UninstallSheet sheet(store->uninstalls(), plan);
    EXPECT_NE(sheet.findChild<QLabel*>("systemAppRefusal"), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>("leftoverList"), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>("runningBanner"), nullptr);
    EXPECT_FALSE(sheet.findChild<QPushButton*>("uninstall")->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel*>("uninstallCount")->text(), "3 items \u00b7 3.5 MB");
}

// With no bundle ID, the subtitle falls back to the app's path, with the home directory shown as
// ~. Quitting the app does not remove the running banner.
TEST(UninstallSheet, ARunningApplicationCanBeAskedToQuit) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    auto store = h.make();
    UninstallPlan plan = test::editorPlan();
    plan.isRunning = true;
    plan.bundleID.reset();
    plan.app.url = Edition::home() + "/Applications/Editor";
    UninstallSheet sheet(store->uninstalls(), plan);
    EXPECT_EQ(sheet.findChild<QLabel*>("uninstallSubtitle")->text(), "~/Applications/Editor");
    ASSERT_NE(sheet.findChild<QWidget*>("runningBanner"), nullptr);
    sheet.findChild<QPushButton*>("quitApp")->click(); // asks politely; the banner stays
    EXPECT_NE(sheet.findChild<QWidget*>("runningBanner"), nullptr);
}

// Both plans come from editorPlan and differ only in id. A removal begun for the first must leave
// the second, set while it ran, as the current plan, so clearing is done by matching ids.
TEST(StoreUninstall, AFinishedRemovalClearsOnlyItsOwnPlan) {
    test::guiApplication();
    test::StoreHarness h;
    h.access = false;
    StoreServices services = h.services();
    services.uninstall = [](const ScanItem& app, const std::vector<AppLeftover>&) {
        return Cleaner::Outcome{{app}, {}};
    };
    Store store(services);
    test::deliver();
    UninstallPlan first = test::editorPlan();
    UninstallPlan second = test::editorPlan();
    second.id = "plan-other";
    auto removing = store.uninstalls().perform(first, {});
    store.uninstalls().setPlan(second); // the user asked about another application meanwhile
    h.user.runAll();
    ASSERT_TRUE(store.uninstalls().plan());
    EXPECT_EQ(store.uninstalls().plan()->id, "plan-other");
}
