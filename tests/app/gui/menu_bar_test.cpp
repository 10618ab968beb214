// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon's colour and label, the panel's sections over a store with faked services, and
// the quick clean confirmed inside the panel.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/gui/spark_glyph.h"
#include "app/gui/tray_extra.h"
#include "app/gui/tray_panel.h"
#include "app/gui/tray_values.h"
#include "appearance/skin_settings.h"
#include "base/text.h"
#include "gui_support.h"

using namespace bramwick;
using test::ScenesHarness;
using TrayValues::CleanState;

namespace {

// Decimal gigabytes, so 150 * GB is what the labels print as "150 GB" and 1000 * GB as "1 TB".
constexpr std::int64_t GB = 1'000'000'000;

// Sets the third figure equal to the available one, so these cases don't depend on which of the
// two is read; the last icon case sets them apart on purpose.
Store::Disk disk(std::int64_t total, std::int64_t available) {
    return {total, available, available};
}

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<none>");
}

// isVisibleTo asks whether the widget would show if root were shown, so the check holds whether or
// not the panel itself is on screen; a child that isn't found counts as hidden.
bool shows(QWidget* root, const char* name) {
    auto* widget = root->findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(root);
}

} // namespace

// With 1000 GB total, 150 GB free is green and 149 GB is orange, so the switch from green lies
// between those two; 49 GB free is already red.
TEST(TrayIcon, TheColourAndLabelFollowTheDisk) {
    struct Case {
        std::optional<Store::Disk> disk;
        Colour colour;
        std::string label;
    } cases[] = {
        {std::nullopt, TrayColours::secondary, "Bramwick"},
        {disk(1000 * GB, 150 * GB), DiskHealths::healthyGreen, "Bramwick: 150 GB free"},
        {disk(1000 * GB, 149 * GB), TrayColours::orange, "Bramwick: 149 GB free"},
        {disk(1000 * GB, 49 * GB), TrayColours::red, "Bramwick: 49 GB free"},
        {disk(50 * GB, 4 * GB), TrayColours::red, "Bramwick: 4 GB free"}, // under 5 GB free
        {Store::Disk{1000 * GB, 200 * GB, 900 * GB}, DiskHealths::healthyGreen,
         "Bramwick: 200 GB free"}, // never the purgeable figure
    };
    // The expected label also serves as the failure message for the colour check, to tell the
    // cases apart.
    for (const auto& c : cases) {
        EXPECT_EQ(TrayValues::iconColour(c.disk), c.colour) << c.label;
        EXPECT_EQ(TrayValues::accessibilityLabel(c.disk), c.label);
    }
}

// The glyph has a single colour: each pixel that is mostly opaque must match it, while antialiased
// edges may fade.
TEST(TrayIcon, TheGlyphIsDrawnInItsOneColourAtTheScreensScale) {
    QColor green = toQColor(DiskHealths::healthyGreen);
    // Scales 1 and 2 cover a standard screen and a doubled one; the image is sized in device
    // pixels.
    for (qreal scale : {1.0, 2.0}) {
        QImage image = SparkGlyph::image(green, scale);
        // 18 logical pixels wide: 18 at scale 1, 36 at scale 2.
        ASSERT_EQ(image.width(), static_cast<int>(18 * scale));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QColor pixel = image.pixelColor(x, y);
                // Pixels under alpha 100 are edge blends whose colour mixes with transparency, so
                // only solid pixels are compared.
                if (pixel.alpha() < 100) continue;
                ++opaque;
                // A tolerance of 2 absorbs rounding from premultiplied alpha; red and green are
                // enough to tell the colour apart here.
                EXPECT_NEAR(pixel.red(), green.red(), 2);
                EXPECT_NEAR(pixel.green(), green.green(), 2);
            }
        // The minimum grows with the area: 30 opaque pixels at scale 1, 120 at scale 2.
        EXPECT_GT(opaque, 30 * scale * scale) << "arcs, heads and bolt are drawn";
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners stay clear";
        // The bolt's middle is filled.
        EXPECT_GT(image.pixelColor(QPoint(9, 9) * scale).alpha(), 200);
    }
}

// panelPosition takes an optional icon rectangle, an optional cursor, the screen and the panel's
// size, and prefers them in that order.
TEST(TrayIcon, ThePanelGoesAtTheIconElseTheCursorElseTheTopRight) {
    QRect screen(0, 0, 1920, 1080);
    QSize panel(320, 400);
    // The icon's centre x is 1811, so centring would put the right edge past 1919; it is clamped
    // to 1920 - 320 - 8 = 1592. The top is the icon's bottom() 23 plus 9 = 32, which leaves 8
    // clear rows.
    EXPECT_EQ(panelPosition(QRect(1800, 0, 24, 24), std::nullopt, screen, panel),
              QPoint(1592, 32)); // kept on screen at the right
    // Centred: the icon's centre() is 911, and 911 - 160 = 751. The panel's bottom row is 1056 - 9
    // = 1047, so its top is 1047 - 400 + 1 = 648.
    EXPECT_EQ(panelPosition(QRect(900, 1056, 24, 24), std::nullopt, screen, panel),
              QPoint(751, 648)); // a tray at the bottom opens upwards
    // With only a cursor, the panel is centred on it (400 - 160 = 240) and starts 9 below it (10 +
    // 9 = 19).
    EXPECT_EQ(panelPosition(std::nullopt, QPoint(400, 10), screen, panel), QPoint(240, 19));
    // An empty rectangle is taken as no icon; with no cursor either, the panel goes 8 pixels in
    // from the top right corner.
    EXPECT_EQ(panelPosition(QRect(), std::nullopt, screen, panel), QPoint(1592, 8));
}

// The flags are checked in a fixed order: cleaning, scanning, not yet scanned, confirming, and
// otherwise the total. Each row sets the later flags true to show that an earlier one overrides
// them.
TEST(QuickClean, TheFirstStateThatHoldsWins) {
    struct Case {
        bool cleaning, scanning, scanned, confirming;
        CleanState state;
    } cases[] = {
        {true, true, true, true, CleanState::cleaning},
        {false, true, true, true, CleanState::scanning},
        {false, false, false, true, CleanState::firstScan},
        {false, false, true, true, CleanState::confirming},
        {false, false, true, false, CleanState::safeTotal},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayValues::cleanState(c.cleaning, c.scanning, c.scanned, c.confirming), c.state);
}

// Walks one store from no disk and no access, through a disk that reports zeros, to a finished
// scan, reading the panel's values at each step.
TEST(Panel, SectionsComeAndGoWithTheStore) {
    test::StoreHarness h;
    // No disk figures and no access: the panel must hide its disk section and offer the access
    // row.
    h.disk.reset();
    h.access = false;
    h.catalog = {test::category("caches")};
    // 1,500,000 + 500,000 bytes give the "2 MB" total checked after the scan.
    h.contents["caches"] = {test::item("a", 1'500'000), test::item("b", 500'000)};
    auto store = h.make();
    // The first scan waits for access: nothing measured yet.
    TrayValues::Panel p = TrayValues::panel(TrayValues::read(*store, false), false, h.now);
    EXPECT_FALSE(p.disk) << "no badge and no summary before the disk is read";
    EXPECT_EQ(p.clean.state, CleanState::firstScan);
    EXPECT_TRUE(p.accessRow);
    EXPECT_FALSE(p.report);
    EXPECT_FALSE(p.running);
    EXPECT_FALSE(p.autoClean);

    // The ASSERT below guards the dereference of p.disk on the next line.
    h.disk = disk(0, 0); // a volume that reports nothing divides by one
    store->refreshDisk();
    p = TrayValues::panel(TrayValues::read(*store, false), false, h.now);
    ASSERT_TRUE(p.disk);
    EXPECT_EQ(p.disk->usedFraction, 0);

    // 30 GB free of 1000 means 970/1000 used, the 0.97 checked below, and it falls in the red
    // range seen in the icon cases.
    h.disk = disk(1000 * GB, 30 * GB);
    store->refreshDisk();
    h.access = true;
    // Three running items give "3 left running", whatever processes they stand for.
    h.snapshot.items = {RunningItem{}, RunningItem{}, RunningItem{}};
    // The scan stays in progress until h.user.runAll() runs its queued work, so the two checks
    // below see the panel mid-scan.
    auto scanning = store->scanAll();
    EXPECT_FALSE(TrayValues::panel(TrayValues::read(*store, false), false, h.now).rescanEnabled);
    EXPECT_EQ(TrayValues::panel(TrayValues::read(*store, false), false, h.now).clean.progress,
              "Scanning for space\u2026");
    // Finishes the scan; everything after this line reads the scanned totals.
    h.user.runAll();

    p = TrayValues::panel(TrayValues::read(*store, false), false, h.now);
    ASSERT_TRUE(p.disk);
    EXPECT_EQ(p.disk->free, "30 GB free");
    EXPECT_EQ(p.disk->of, "of 1 TB");
    EXPECT_NEAR(p.disk->usedFraction, 0.97, 1e-9);
    EXPECT_TRUE(p.disk->freeInRed);
    EXPECT_EQ(DiskHealths::title(p.disk->rating), "Almost out of space");
    EXPECT_EQ(p.clean.state, CleanState::safeTotal);
    EXPECT_EQ(p.clean.total, "2 MB");
    EXPECT_TRUE(p.clean.cleanEnabled);
    EXPECT_EQ(p.running, "3 left running in the background") << "items, not processes";
    EXPECT_FALSE(p.accessRow);
    EXPECT_TRUE(p.rescanEnabled);

    // autoCleanRow takes the last automatic clean's time and freed bytes, whether one is running,
    // and now; a freed count of zero reads "nothing to clean".
    EXPECT_EQ(TrayValues::autoCleanRow({h.now - std::chrono::hours(3), 0}, false, h.now).text,
              "Automatic clean 3 hours ago \u00b7 nothing to clean");
    // 30 hours back reads "yesterday" rather than an hour count.
    EXPECT_EQ(TrayValues::autoCleanRow({h.now - std::chrono::hours(30), 2 * GB}, false, h.now).text,
              "Automatic clean yesterday \u00b7 freed 2 GB");
    // When a clean is running, the running text replaces the time and figures.
    EXPECT_EQ(TrayValues::autoCleanRow({h.now, 2 * GB}, true, h.now),
              (TrayValues::AutoCleanRow{true, "Cleaning automatically\u2026"}));
}

TEST(Panel, TheQuickCleanIsConfirmedInsideThePanel) {
    ScenesHarness h;
    h.store.catalog = {test::category("caches"), test::category("logs")};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.store.contents["logs"] = {test::item("busy", 1'000'000)};
    // The clean of "busy" fails, so the report both frees less than the total and flags failures.
    h.store.failing = {"busy"};
    h.store.disk = disk(1000 * GB, 500 * GB);
    h.start();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(labelText(panel, "panelFree"), "500 GB free");
    EXPECT_EQ(labelText(panel, "panelBadge"), "Healthy");
    EXPECT_EQ(labelText(panel, "panelCaption"), "Less than 85% of the disk is in use.");
    // 3 MB from caches plus 1 MB from logs.
    EXPECT_EQ(labelText(panel, "safeTotal"), "4 MB");
    EXPECT_FALSE(shows(panel, "reportRow"));

    panel->findChild<QPushButton*>("cleanAllSafe")->click();
    EXPECT_TRUE(panel->confirmingClean());
    EXPECT_EQ(labelText(panel, "confirmCleanText").toStdString(),
              StoreText::allSafeWarning(4'000'000, {}));
    panel->findChild<QPushButton*>("confirmCleanCancel")->click();
    EXPECT_FALSE(panel->confirmingClean());
    EXPECT_TRUE(h.store.cleans.empty()) << "Cancel starts nothing";

    panel->findChild<QPushButton*>("cleanAllSafe")->click();
    // The run is queued, not finished: the state is cleaning until runAll below.
    panel->findChild<QPushButton*>("confirmCleanClean")->click();
    EXPECT_FALSE(panel->confirmingClean()) << "closed before the run begins";
    test::settle();
    EXPECT_EQ(panel->shown().clean.state, CleanState::cleaning);
    h.store.user.runAll();
    test::settle();
    // One clean request per category, two in all.
    ASSERT_EQ(h.store.cleans.size(), 2u);
    EXPECT_TRUE(shows(panel, "reportRow"));
    // Only "a" is freed (3 MB); "busy" failed and stays, so the total drops to its 1 MB.
    EXPECT_EQ(labelText(panel, "reportTitle"), "Freed 3 MB");
    EXPECT_TRUE(panel->shown().report->hasFailures);
    EXPECT_EQ(labelText(panel, "safeTotal"), "1 MB");

    // Dismissing clears the store's report as well, not only the row.
    panel->findChild<QToolButton*>("dismissReport")->click();
    test::settle();
    EXPECT_FALSE(h.scenes->store().report());
    EXPECT_FALSE(shows(panel, "reportRow"));
}

TEST(Panel, OpenedFromABottomTrayItIsPlacedAgainAsItGrowsAndStaysOnTheScreen) {
    ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.start();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // The icon's bottom() equals the available area's bottom, as in a tray at the bottom edge.
    const QRect icon(free.right() - 40, free.bottom() - 23, 24, 24); // in a panel at the bottom
    h.scenes->showPanel(icon);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    auto placedAtTheIcon = [&](const char* when) {
        EXPECT_TRUE(free.contains(panel->frameGeometry())) << when;
        // The frame ends 9 rows above the icon's top, the same gap panelPosition leaves in its
        // bottom case.
        EXPECT_EQ(panel->frameGeometry().bottom(), icon.top() - 9) << when << ": just above it";
    };
    placedAtTheIcon("opened");
    // The height before the question, to compare with after it is answered.
    const int closed = panel->height();

    panel->findChild<QPushButton*>("cleanAllSafe")->click();
    test::settle();
    ASSERT_TRUE(panel->confirmingClean());
    // As it grows, the panel must move up to stay above the icon, not run off the bottom.
    EXPECT_GT(panel->height(), closed) << "the question takes room";
    placedAtTheIcon("asking");
    for (const char* name : {"confirmCleanCancel", "confirmCleanClean", "openBramwick", "rescan",
                             "openSettings", "quit"}) {
        auto* part = panel->findChild<QWidget*>(name);
        ASSERT_NE(part, nullptr) << name;
        EXPECT_TRUE(part->isVisible()) << name;
        // Each button, mapped to global coordinates, lies inside the screen's available area, so
        // none can be hidden by the bottom panel.
        EXPECT_TRUE(free.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size()))) << name;
    }

    panel->findChild<QPushButton*>("confirmCleanCancel")->click();
    test::settle();
    // Cancelling gives the room back: the panel returns to its first height and is placed again.
    EXPECT_EQ(panel->height(), closed);
    placedAtTheIcon("answered");
}

// Left open through Clean All Safe, the panel takes the height its rows need as they change: the
// disk's two-line caption and the report are whole, and nothing lies under another.
TEST(Panel, LeftOpenThroughCleanAllSafeItFitsEveryRowAsTheRowsChange) {
    ScenesHarness h;
    h.store.catalog = {test::category("caches"), test::category("logs")};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.store.contents["logs"] = {test::item("busy", 1'000'000)};
    h.store.failing = {"busy"};
    // 900 of 1000 GB used, over the 85% that switches the caption to its longer text.
    h.store.disk = disk(1000 * GB, 100 * GB); // over 85% full: a caption of two lines
    h.start();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    // Checks two things: each visible word-wrapped label is at least as tall as heightForWidth
    // needs for its width, and the panel's direct children neither overlap nor reach past its
    // bottom.
    auto fitsEveryRow = [&](const char* when) {
        for (auto* label : panel->findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap()) continue;
            EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                << when << ": " << label->objectName().toStdString() << " is cut";
        }
        QList<QRect> rows;
        // Direct children only: these are the rows, and their own children may nest inside them.
        // Separate windows are skipped because they sit outside the panel's layout.
        for (auto* child : panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && !child->isWindow()) {
                // Each visible row is compared with every row before it, so any pair that overlaps
                // is reported.
                for (const QRect& other : rows)
                    EXPECT_FALSE(other.intersects(child->geometry()))
                        << when << ": " << child->objectName().toStdString() << " overlaps";
                rows << child->geometry();
                EXPECT_LE(child->geometry().bottom(), panel->rect().bottom())
                    << when << ": " << child->objectName().toStdString();
            }
    };
    fitsEveryRow("opened");
    EXPECT_EQ(labelText(panel, "panelCaption"),
              "Over 85% full. Cleaning now keeps room for builds and updates.");

    panel->findChild<QPushButton*>("cleanAllSafe")->click();
    // Confirming right away, without settling in between, as a quick double click would.
    panel->findChild<QPushButton*>("confirmCleanClean")->click();
    test::settle();
    fitsEveryRow("cleaning");
    h.store.user.runAll();
    test::settle();
    ASSERT_TRUE(shows(panel, "reportRow"));
    fitsEveryRow("reporting");
    panel->findChild<QToolButton*>("dismissReport")->click();
    test::settle();
    fitsEveryRow("dismissed");
}

// With the keyboard alone: Space and Return press the focused button, Escape takes back the
// question first and then puts the panel away.
TEST(Panel, TheKeyboardAsksAnswersAndClosesThePanel) {
    ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.start();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    // The off-screen platform activates no tool window by itself; a window manager does.
    QApplication::setActiveWindow(panel);
    ASSERT_TRUE(panel->isActiveWindow());
    auto* cleanAllSafe = panel->findChild<QPushButton*>("cleanAllSafe");
    // TabFocusReason gives the button focus as the keyboard would, which is what Space acts on.
    cleanAllSafe->setFocus(Qt::TabFocusReason);

    // Space on a focused push button clicks it, which opens the question.
    QTest::keyClick(cleanAllSafe, Qt::Key_Space);
    test::settle();
    ASSERT_TRUE(panel->confirmingClean());
    auto* cancel = panel->findChild<QPushButton*>("confirmCleanCancel");
    EXPECT_EQ(QApplication::focusWidget(), cancel) << "the question takes the keyboard";
    // Sent to whatever has focus, which is Cancel, so Return answers no.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    test::settle();
    EXPECT_FALSE(panel->confirmingClean()) << "Return pressed Cancel";
    EXPECT_EQ(QApplication::focusWidget(), cleanAllSafe) << "back on the button that asked";

    // Return also presses the focused button and asks again.
    QTest::keyClick(cleanAllSafe, Qt::Key_Return);
    test::settle();
    ASSERT_TRUE(panel->confirmingClean());
    // The first Escape only withdraws the question; the panel stays visible.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(panel->confirmingClean()) << "Escape takes the question back";
    EXPECT_TRUE(panel->isVisible());
    // The second Escape, with no question open, hides the panel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    test::settle();
    EXPECT_FALSE(panel->isVisible()) << "and then puts the panel away";
    EXPECT_TRUE(h.store.cleans.empty()) << "nothing was cleaned";
}

TEST(Panel, TheQuickCleanSaysApartWhatGoesToTheTrashAsTheWindowDoes) {
    ScenesHarness h;
    // A category of the trash kind, so its items go to the Trash rather than being deleted.
    auto mine = test::category("mine", Risk::safe, CleanAction::Kind::trash);
    mine.name = "Mine";
    mine.customFolder = "/home/me/Mine";
    h.store.catalog = {test::category("caches"), mine};
    h.store.contents["caches"] = {test::item("a", 3'000'000)};
    h.store.contents["mine"] = {test::item("m", 2'000'000)};
    h.start();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    panel->findChild<QPushButton*>("cleanAllSafe")->click();
    ASSERT_TRUE(panel->confirmingClean());
    const std::string text = labelText(panel, "confirmCleanText").toStdString();
    // The figure after "deletes" counts only caches (3 MB); the 2 MB bound for the Trash is named
    // apart with its own size.
    EXPECT_EQ(text, "Permanently deletes 3 MB of caches, logs and build data that regenerate on "
                    "their own. Quit Chrome and other busy apps first.\n\nAlso cleans "
                    "what you put in Safe to Remove: Mine. Mine goes to the Trash (2 MB); empty "
                    "the Trash to free that space.");
}

TEST(Panel, ItsButtonsOpenTheWindowsAndQuit) {
    ScenesHarness h;
    // One running item is enough to show the running row.
    h.store.snapshot.items = {RunningItem{}};
    h.start();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_TRUE(shows(panel, "runningRow"));
    EXPECT_EQ(labelText(panel, "runningText"), "1 left running in the background");
    // The row is one button whose accessible name repeats its text, so a screen reader reads the
    // count.
    EXPECT_EQ(panel->findChild<QPushButton*>("runningRow")->accessibleName(),
              "1 left running in the background")
        << "one button: a screen reader names it by its words";

    // The running row opens the main window and puts the panel away.
    panel->findChild<QPushButton*>("runningRow")->click();
    test::settle();
    ASSERT_NE(h.scenes->mainWindow(), nullptr);
    EXPECT_TRUE(h.scenes->mainWindow()->isVisible());
    EXPECT_FALSE(panel->isVisible());

    // The panel is shown again before each button, since the previous one hid it.
    h.scenes->showPanel(std::nullopt);
    panel->findChild<QToolButton*>("openSettings")->click();
    test::settle();
    ASSERT_NE(h.scenes->settingsWindow(), nullptr);
    EXPECT_TRUE(h.scenes->settingsWindow()->isVisible());

    h.scenes->showPanel(std::nullopt);
    panel->findChild<QToolButton*>("quit")->click();
    // Quit goes through the harness, which counts calls rather than ending the process.
    EXPECT_EQ(h.quits, 1);
}

TEST(Panel, DataIsShownAsPlainText) {
    ScenesHarness h;
    h.store.catalog = {test::category("caches")};
    // A name with markup and an ampersand: shown as rich text it would turn bold or change.
    h.store.contents["caches"] = {test::item("<b>bold</b> & more", 1'000)};
    // Failing puts the name into the report message, where the check below finds it.
    h.store.failing = {"<b>bold</b> & more"};
    h.start();
    // The clean goes straight through the store, so the panel opens onto a report that already
    // exists.
    auto cleaning = h.scenes->store().clean(h.store.catalog[0], h.store.contents["caches"]);
    h.store.user.runAll();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    auto* message = h.scenes->panel()->findChild<QLabel*>("reportMessage");
    ASSERT_NE(message, nullptr);
    // Shown cut to four lines; read whole.
    EXPECT_TRUE(message->accessibleName().contains("<b>bold</b> & more: It is in use"))
        << message->accessibleName().toStdString();
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    // Every non-empty label is checked, not only the message, so no label shows data as rich text.
    for (auto* label : h.scenes->panel()->findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        }
}

TEST(Panel, ItHidesWhenItLosesTheFocusAndTheTrayMenuReachesEverything) {
    ScenesHarness h;
    h.start();
    h.scenes->showPanel(std::nullopt);
    TrayPanel* panel = h.scenes->panel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    // Sending WindowDeactivate directly exercises the hide on focus loss without needing a window
    // manager.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(panel, &deactivate);
    EXPECT_FALSE(panel->isVisible());

    ASSERT_NE(h.scenes->tray(), nullptr);
    // The tooltip is the same label the tray icon cases build; 100 GB free is the harness's
    // default disk.
    EXPECT_EQ(h.scenes->tray()->icon().toolTip(), "Bramwick: 100 GB free");
    auto actions = h.scenes->tray()->menu().actions();
    QStringList titles;
    for (auto* action : actions)
        if (!action->isSeparator()) titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Show Panel", "Open Bramwick", "Quit Bramwick"}));
    // The first entry toggles the panel: shown here, hidden by the same action below.
    actions[0]->trigger();
    EXPECT_TRUE(panel->isVisible());
    actions[0]->trigger(); // the same request again puts it away
    EXPECT_FALSE(panel->isVisible());
    actions[1]->trigger();
    test::settle();
    ASSERT_NE(h.scenes->mainWindow(), nullptr);
    EXPECT_TRUE(h.scenes->mainWindow()->isVisible());
    // Quit is taken as the last entry, whatever separators come before it.
    actions.back()->trigger();
    EXPECT_EQ(h.quits, 1);
}

TEST(PanelBadge, ItsWordsReadAtFourAndAHalfToOneOnTheCapsuleInEverySkin) {
    // The rating colours on what each skin's panel is under the badge (classic in the desktop's
    // light and dark schemes). The words were once the rating colour itself: 1.25:1 for
    // "Healthy" on hibernia.
    const QColor backgrounds[] = {QColor(239, 239, 239), QColor(53, 53, 53), Nightfall::deep,
                                  Hibernia::page};
    for (const QColor& background : backgrounds)
        for (DiskHealth rating :
             {DiskHealth::healthy, DiskHealth::gettingFull, DiskHealth::almostFull}) {
            const QColor tint = toQColor(TrayColours::rating(rating));
            // The capsule is the rating colour at the badge's fill opacity, laid over the
            // background, which is what the words sit on.
            const QColor capsule = composited(withOpacity(tint, TrayValues::badgeFill), background);
            // badgeWords makes the tint darker or lighter until it reads on that capsule; 4.5:1 is
            // the WCAG contrast minimum for normal text.
            const QColor words = TrayValues::badgeWords(tint, background);
            EXPECT_GE(contrastRatio(words, capsule), 4.5)
                << DiskHealths::title(rating) << " on " << background.name().toStdString();
            // Still the rating's colour: the same hue, only darker or lighter.
            EXPECT_NEAR(words.hslHueF(), tint.hslHueF(), 0.01) << DiskHealths::title(rating);
        }

    // The panel colours its badge for what it is drawn on.
    for (Skin skin : Skins::allCases) {
        ScenesHarness h;
        // 400 of 1000 GB free gives the "Healthy" rating in each skin.
        h.store.disk = DiskFigures{1000 * GB, 400 * GB, 400 * GB};
        h.start();
        ASSERT_FALSE(SkinSettings::instance().setStored(skin));
        h.scenes->showPanel(std::nullopt);
        test::settle();
        auto* badge = h.scenes->panel()->findChild<QLabel*>("panelBadge");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->text(), "Healthy");
        // The badge publishes its text colour as a property, so the test can read it without
        // parsing the style sheet.
        const QColor words = badge->property("words").value<QColor>();
        const QImage panel = h.scenes->panel()->grab().toImage();
        const QColor under =
            panel.pixelColor(badge->mapTo(h.scenes->panel(), QPoint(2, badge->height() / 2)));
        EXPECT_GE(contrastRatio(words, under), 4.5) << Skins::rawValue(skin).toStdString();
        // The colour that was checked is the one the style sheet actually applies.
        EXPECT_TRUE(badge->styleSheet().contains(words.name(QColor::HexArgb)));
    }
}

TEST(PanelBadge, TheSparkleOnCleanAllSafeReadsAtThreeToOneOnItsCapsuleInEverySkin) {
    // Once white on nightfall's mint: 1.4:1.
    for (Skin skin : Skins::allCases) {
        ScenesHarness h;
        h.store.catalog = {test::category("caches")};
        h.store.contents["caches"] = {test::item("a", 3'000'000)};
        h.start();
        ASSERT_FALSE(SkinSettings::instance().setStored(skin));
        h.scenes->showPanel(std::nullopt);
        test::settle();
        auto* clean = h.scenes->panel()->findChild<QPushButton*>("cleanAllSafe");
        ASSERT_NE(clean, nullptr);
        // Two renders that differ only in the icon, so the pixels that differ are the glyph's own
        // pixels.
        const QImage with = clean->grab().toImage();
        const QIcon sparkle = clean->icon();
        // The same room for a symbol, with nothing in it: the label stays where it was.
        QPixmap nothing(64, 64);
        nothing.fill(Qt::transparent);
        clean->setIcon(QIcon(nothing));
        const QImage without = clean->grab().toImage();
        clean->setIcon(sparkle);
        // Equal sizes keep the two images pixel-aligned for the comparison below.
        ASSERT_EQ(with.size(), without.size());
        // The glyph's own pixels against the capsule under them.
        double best = 1;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    best = std::max(best,
                                    contrastRatio(with.pixelColor(x, y), without.pixelColor(x, y)));
        // 3:1 is the WCAG minimum for graphics, lower than the 4.5:1 for text.
        EXPECT_GE(best, 3.0) << Skins::rawValue(skin).toStdString();
    }
}

// Sizes are written with the locale's decimal mark, as the desktop's own byte counts are (the
// digits and the English units stay): the mark of each locale, from Qt's locale data.
TEST(LocaleSizes, EachLocaleWritesItsOwnDecimalMark) {
    struct Case {
        const char* locale;
        const char* gigabytes; // 31,720,000,000 bytes
        const char* megabytes; // 1,500,000 bytes
    } cases[] = {
        {"C", "31.72 GB", "1.5 MB"},
        {"en_US", "31.72 GB", "1.5 MB"},
        {"de_DE", "31,72 GB", "1,5 MB"},
        {"fr_FR", "31,72 GB", "1,5 MB"},
        {"de_CH", "31.72 GB", "1.5 MB"},
        {"pt_BR", "31,72 GB", "1,5 MB"},
        {"ar_EG", "31\u066b72 GB", "1\u066b5 MB"},
    };
    for (const auto& c : cases) {
        // useNumbersOf sets the locale whose decimal mark Text::byteCount writes.
        Application::useNumbersOf(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(Text::byteCount(31'720'000'000), c.gigabytes) << c.locale;
        EXPECT_EQ(Text::byteCount(1'500'000), c.megabytes) << c.locale;
        // A whole number has no decimal mark, so it reads the same in every locale.
        EXPECT_EQ(Text::byteCount(12'000), "12 KB") << c.locale << ": whole numbers as they are";
    }
    // Back to C so later tests see "2.25 GB" with a point.
    Application::useNumbersOf(QLocale::c());
    EXPECT_EQ(Text::byteCount(2'250'000'000), "2.25 GB");
}

// Under a German locale the main window and the tray's panel write sizes "31,72 GB", as the
// dates beside them are German.
TEST(LocaleSizes, TheWindowAndThePanelWriteSizesInTheUsersLocale) {
    // The destructor restores the system default and C numbers even when an ASSERT leaves the test
    // early, so other tests keep their locale.
    struct German {
        German() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~German() {
            QLocale::setDefault(QLocale::system());
            Application::useNumbersOf(QLocale::c());
        }
    } german;
    ScenesHarness h(true, false);
    h.store.catalog = {test::category("caches")};
    h.store.contents["caches"] = {test::item("a", 1'500'000)};
    // 31,720,000,000 bytes free, which the German locale writes as "31,72 GB".
    h.store.disk = disk(500 * GB, 31'720'000'000);
    h.start();
    h.scenes->openMainWindow();
    h.scenes->showPanel(std::nullopt);
    test::settle();
    TrayPanel* panel = h.scenes->panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(labelText(panel, "panelFree"), "31,72 GB free");
    EXPECT_EQ(labelText(panel, "safeTotal"), "1,5 MB");
    QStringList texts;
    for (auto* label : h.scenes->mainWindow()->findChildren<QLabel*>())
        if (label->isVisible()) texts << label->text();
    EXPECT_TRUE(texts.join('\n').contains("31,72 GB")) << texts.join(" | ").toStdString();
    // The point form must not appear anywhere, so no label kept the C locale's format.
    EXPECT_FALSE(texts.join('\n').contains("31.72")) << texts.join(" | ").toStdString();
}
