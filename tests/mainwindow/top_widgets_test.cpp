// SPDX-License-Identifier: GPL-3.0-or-later
// The header, the running-now section and the report banner over a store with every service
// faked.
#include <memory>
#include <optional>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "appearance/skin_tile.h"
#include "appearance/tiles.h"
#include "appearance/window_dressing.h"
#include "mainwindow/disk_header.h"
#include "mainwindow/fading_label.h"
#include "mainwindow/full_disk_access_banner.h"
#include "mainwindow/number_label.h"
#include "mainwindow/report_banner.h"
#include "mainwindow/running_now_section.h"
#include "mainwindow/scanning_hero.h"
#include "mainwindow/scanning_hero_row.h"
#include "platform/kernel_stats.h"
#include "store/store_harness.h"
#include "support/system_tree.h"

using namespace bramwick;

namespace {

// Exercises the main window's disk header, running-now section, report banner and scanning card
// against a store built by test::StoreHarness, whose queued work the tests drive by hand. Each
// test builds the store, puts one widget into a skinned Window, then pumps the harness with
// h.user.run or runAll followed by test::deliver before it checks what the widgets show. Every
// test shares one QApplication, made on first use with motion switched off, so transitions settle
// at once. MotionOn switches motion back on for the tests that step animations by setting their
// current time.
void widgetApplication() {
    // A function-local static runs its initialiser once per process, so every test that calls this
    // shares the single QApplication Qt allows.
    static QApplication* application = [] {
        // Qt keeps references to argc and argv for the application's whole life, so they are
        // static rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "mainwindow_tests";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        // Tests close and destroy windows all the time; without this, the last one closing would
        // quit the application.
        QApplication::setQuitOnLastWindowClosed(false);
        // Off by default, so values and reveals land at once; MotionOn turns it back on for one
        // test.
        Motion::setEnabled(false);
        installSkinStyle();
        return made;
    }();
    (void)application;
}

// A window dressed in a skin, holding one block.
struct Window {
    // addWidget reparents the block under root, so the raw `new` widgets the tests hand in are
    // deleted with the Window.
    explicit Window(QWidget* block, Skin skin = Skin::nightfall) {
        root.resize(1000, 300);
        dressWindow(&root, skin);
        auto* layout = new QVBoxLayout(&root);
        layout->addWidget(block);
        root.show();
    }
    // Held by value, so the window and everything in it goes when the Window leaves scope.
    QWidget root;
};

// Turns the process-wide motion switch on for one test and back off.
struct MotionOn {
    // The destructor puts motion back off even when an ASSERT returns early from the test, so
    // later tests still start settled.
    MotionOn() { Motion::setEnabled(true); }
    ~MotionOn() { Motion::setEnabled(false); }
};

// Both ends are excluded, so the check fails if an animation is still at its start or already at
// its end.
bool strictlyBetween(double value, double low, double high) {
    return value > low && value < high;
}

// Two categories, the first holding 2 GB, and the scanning card's row in a window.
struct HeroWindow {
    // Only "a" has contents, so once the first of two categories is measured the card reads 50%
    // and "2 GB" found.
    explicit HeroWindow(Skin skin) {
        widgetApplication();
        h.catalog = {test::category("a"), test::category("b")};
        h.contents["a"] = {test::item("x", 2'000'000'000)};
        store = h.make();
        row = new ScanningHeroRow(*store);
        window.emplace(row, skin);
    }
    // Members are destroyed in reverse order, so the window, and the row inside it, goes before
    // the store the row was built on.
    test::StoreHarness h;
    std::unique_ptr<Store> store;
    ScanningHeroRow* row = nullptr;
    // An optional, so the window can be made after the row it must hold.
    std::optional<Window> window;
};

} // namespace

TEST(RunningNowSection, TabGoesFromCheckAgainThroughEachStopSaidWithWhatItStopsThenOn) {
    widgetApplication();
    test::StoreHarness h;
    h.snapshot.items = {
        {"watch-7", RunningItem::Watcher{{7}, {}}, "log stream", "a watcher", 1, 1'000'000},
        {"watch-8", RunningItem::Watcher{{8}, {}}, "tail -f", "a watcher", 1, 1'000'000}};
    h.snapshot.scanned = true;
    auto store = h.make();
    auto* both = new QWidget;
    auto* layout = new QVBoxLayout(both);
    // The section's rows are only made once a snapshot has been refreshed and delivered, below.
    auto* section = new RunningNowSection(store->vitals());
    layout->addWidget(section);
    // What lies below the section, made before its rows were.
    layout->addWidget(new QPushButton("Below"));
    Window window(both);
    // Refresh, run the queued work, then deliver, so the section builds one row per running item.
    store->vitals().refreshRunning();
    h.user.runAll();
    test::deliver();
    QStringList order;
    QWidget* start = section->findChild<QWidget*>("runningRefresh");
    // Walks the focus chain from the refresh button and keeps the first four visible,
    // Tab-focusable widgets, named by accessible name or else their text. The button added before
    // the rows must still come after them.
    for (QWidget* w = start; w && order.size() < 4; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible())
            order << (w->accessibleName().isEmpty() ? w->property("text").toString()
                                                    : w->accessibleName());
    EXPECT_EQ(order, (QStringList{"Check again", "Stop log stream", "Stop tail -f", "Below"}));
}

TEST(RunningNowSection, StoppingAnItemShowsItsSpinnerThenTheReportAndTheBannerDismisses) {
    widgetApplication();
    test::StoreHarness h;
    const RunningItem watcher{
        "watch-7", RunningItem::Watcher{{7}, {}}, "log stream", "a watcher", 30, 50'000'000};
    h.snapshot.items = {watcher};
    // 1,000,000,000 bytes is shown as "1 GB" on the swap line below.
    h.snapshot.swapUsed = 1'000'000'000;
    h.snapshot.scanned = true;
    auto store = h.make();
    auto* section = new RunningNowSection(store->vitals());
    auto* banner = new ReportBanner(*store);
    auto* both = new QWidget;
    auto* layout = new QVBoxLayout(both);
    layout->addWidget(banner);
    layout->addWidget(section);
    Window window(both);
    EXPECT_FALSE(banner->isVisible()) << "no report, no banner";

    store->vitals().refreshRunning();
    h.user.runAll();
    test::deliver();
    // ASSERT, because the calls that follow dereference the button.
    ASSERT_NE(section->stopButton("watch-7"), nullptr);
    EXPECT_EQ(section->stopButton("watch-7")->text(), "Stop");
    EXPECT_EQ(section->findChild<QLabel*>("runningSwap")->text(), "Swap is using 1 GB of disk");
    EXPECT_TRUE(section->findChild<QLabel*>("runningCpu")->property("hot").toBool());
    EXPECT_EQ(section->findChild<QLabel*>("runningProblem"), nullptr);

    // The click marks the item as stopping at once and swaps its button for a spinner named
    // "stopping-" plus the item id.
    section->stopButton("watch-7")->click();
    EXPECT_TRUE(store->vitals().stopping().count("watch-7"));
    EXPECT_EQ(section->stopButton("watch-7"), nullptr) << "a spinner in its place";
    EXPECT_NE(section->findChild<QWidget*>("stopping-watch-7"), nullptr);

    // The fake's next snapshot has no items and reports a problem. The queue is pumped twice, with
    // pending events processed after, before anything is checked.
    h.snapshot.items.clear(); // stopped: gone from the next snapshot
    h.snapshot.watchersProblem = "Couldn't run ps: not found";
    h.user.runAll();
    test::deliver();
    h.user.runAll();
    test::deliver();
    QApplication::processEvents();
    EXPECT_TRUE(store->vitals().stopping().empty());
    EXPECT_NE(section->findChild<QWidget*>("runningNothing"), nullptr);
    ASSERT_NE(section->findChild<QLabel*>("runningProblem"), nullptr);
    // The problem text is shown with a full stop added to the end of the store's message.
    EXPECT_EQ(section->findChild<QLabel*>("runningProblem")->text(), "Couldn't run ps: not found.");
    ASSERT_TRUE(store->report());
    EXPECT_TRUE(banner->isVisible());
    // The report names the stopped item: "Stopped " followed by "log stream".
    EXPECT_EQ(banner->findChild<QLabel*>("reportTitle")->text(), "Stopped log stream");
    EXPECT_FALSE(banner->property("failures").toBool());

    // Dismissing clears the store's report, and that hides the banner.
    banner->dismissButton()->click();
    EXPECT_FALSE(store->report());
    EXPECT_FALSE(banner->isVisible());
}

TEST(ReportBanner, FailuresTurnItOrangeAndAnEmptyMessageKeepsTheTitle) {
    widgetApplication();
    test::StoreHarness h;
    // Every stop fails with exit status 1 and output padded with spaces and a newline.
    h.stop = [](const RunningItem&) { return Shell::Result{1, "  no such process \n"}; };
    const RunningItem sim{"sim-1", RunningItem::Simulator{"1"}, "iPhone", "", 1, 1};
    auto store = h.make();
    auto* banner = new ReportBanner(*store);
    Window window(banner);
    // The stop is started on the store directly, with no section on screen; the banner alone
    // reacts to the report.
    store->vitals().stop(sim);
    h.user.runAll();
    test::deliver();
    h.user.runAll();
    test::deliver();
    ASSERT_TRUE(store->report());
    EXPECT_TRUE(banner->property("failures").toBool());
    // The tint is the failure colour for the window's light or dark palette.
    EXPECT_EQ(banner->tint(), BannerValues::reportColour(true, isDark(window.root.palette())));
    // The message is the fake's output with its surrounding whitespace trimmed.
    EXPECT_EQ(banner->findChild<QLabel*>("reportMessage")->text(), "no such process");
}

TEST(DiskHeader, SamplesVitalsOnlyWhileShownAndFollowsTheSkin) {
    widgetApplication();
    test::StoreHarness h;
    h.catalog = {test::category("caches")};
    h.contents["caches"] = {test::item("a", 3'000'000)};
    auto store = h.make();
    auto* header = new DiskHeader(*store);
    // Nothing is sampled, and no meter shows, until the header is on screen.
    EXPECT_FALSE(store->vitals().sampling());
    EXPECT_FALSE(header->cpuMeter()->isVisibleTo(header)) << "no meters before a sample";
    {
        Window window(header, Skin::classic);
        EXPECT_TRUE(store->vitals().sampling());
        // Showing it queues exactly one sample on the worker. Its meters stay hidden until runAll
        // delivers that reading.
        EXPECT_EQ(h.user.pending(), 1u) << "one sample at once, read on a worker";
        EXPECT_FALSE(header->cpuMeter()->isVisible()) << "until its reading comes back";
        h.user.runAll();
        EXPECT_EQ(h.samples.size(), 1u);
        EXPECT_TRUE(header->classicLayout());
        EXPECT_TRUE(header->cpuMeter()->isVisible());
        EXPECT_TRUE(header->cleanAllSafeButton()->isEnabled());

        // Switching from classic to nightfall changes the layout but keeps the same sampling.
        setSkin(&window.root, Skin::nightfall);
        EXPECT_FALSE(header->classicLayout());
        EXPECT_TRUE(header->cpuMeter()->isVisible());
        EXPECT_TRUE(store->vitals().sampling()) << "the same timer keeps running";
        EXPECT_EQ(header->findChild<DiskRing*>()->disk(), *store->disk());

        // While a full scan runs the clean button is disabled; finishing the scan's work turns it
        // back on.
        store->scanAll();
        EXPECT_FALSE(header->cleanAllSafeButton()->isEnabled()) << "off while scanning";
        h.user.runAll();
        test::deliver();
        EXPECT_TRUE(header->cleanAllSafeButton()->isEnabled());
        // Hiding stops sampling and showing starts it again. The fresh sample makes the count 2.
        window.root.hide();
        EXPECT_FALSE(store->vitals().sampling()) << "stops when the header leaves the screen";
        window.root.show();
        EXPECT_TRUE(store->vitals().sampling());
        h.user.runAll();
        EXPECT_EQ(h.samples.size(), 2u);
    }
}

// The memory meter's word as the kernel's figures rise (read from /proc files as a machine
// writes them): each word in turn, and never "out of memory" while most memory is left.
TEST(DiskHeader, TheMemoryMeterSaysEachWordInTurnAsPressureRises) {
    widgetApplication();
    test::StoreHarness h;
    auto store = h.make();
    test::SystemTree machine;
    struct Step {
        const char* pressure;
        // MemAvailable in kB out of a MemTotal of 24,000,000 kB.
        long availableKb; // of 24,000,000
        const char* said;
    } steps[] = {
        {"some avg10=1.00 avg60=0 avg300=0 total=1\nfull avg10=0.50 avg60=0 avg300=0 total=1\n",
         19000000, "Memory, normal pressure"},
        // Tasks stall, every one at times, with 19 of 24 GB left: pressure, not out of memory.
        {"some avg10=8.00 avg60=0 avg300=0 total=1\nfull avg10=6.00 avg60=0 avg300=0 total=1\n",
         19000000, "Memory, normal pressure"},
        {"some avg10=30.00 avg60=0 avg300=0 total=1\nfull avg10=20.00 avg60=0 avg300=0 total=1\n",
         19000000, "Memory, under pressure"},
        {"some avg10=60.00 avg60=0 avg300=0 total=1\nfull avg10=40.00 avg60=0 avg300=0 total=1\n",
         1000000, "Memory, out of memory"},
    };
    for (const auto& step : steps) {
        machine.write("/proc/pressure/memory", step.pressure);
        machine.write("/proc/meminfo", "MemTotal: 24000000 kB\nMemAvailable: " +
                                           std::to_string(step.availableKb) + " kB\n");
        // The pressure parsed from the fake /proc tree becomes the harness's reading, which the
        // next sample hands to the header.
        h.reading.pressure = KernelStats::memoryPressure(machine.root());
        // A fresh header for each step, so its first sample carries that step's figures. The
        // Window deletes it at the end of the iteration.
        auto* header = new DiskHeader(*store);
        Window window(header);
        h.user.runAll();
        ASSERT_TRUE(header->memoryMeter()->isVisible());
        EXPECT_EQ(header->memoryMeter()->accessibleName().toStdString(), step.said);
    }
}

TEST(DiskHeader, TilesStandFourteenApartAndCleanAllSafeIsEachSkinsProminentButton) {
    widgetApplication();
    test::StoreHarness h;
    h.catalog = {test::category("caches")};
    h.contents["caches"] = {test::item("a", 3'000'000)};
    auto store = h.make();
    // Only these two skins are measured for spacing; classic gets its own check below.
    for (Skin skin : {Skin::nightfall, Skin::hibernia}) {
        auto* header = new DiskHeader(*store);
        Window window(header, skin);
        h.user.runAll();
        QApplication::processEvents();
        // The cards as drawn, in the header's coordinates: 14 between each two.
        std::vector<QRectF> cards;
        for (const char* name : {"diskTile", "meter-cpu-tile", "meter-memory-tile"}) {
            auto* tile = header->findChild<SkinTile*>(name);
            ASSERT_NE(tile, nullptr) << name;
            ASSERT_TRUE(tile->isVisible()) << name;
            // Each tile's drawn shape is moved into the header's coordinates, so the gaps are
            // compared as they appear on screen.
            cards.push_back(tile->shape().translated(tile->mapTo(header, QPoint(0, 0))));
        }
        for (std::size_t i = 1; i < cards.size(); ++i)
            EXPECT_EQ(cards[i].left() - cards[i - 1].right(), 14)
                << Skins::rawValue(skin).toStdString() << " before card " << i;
        // The first card sits 16 in from the header's left edge.
        EXPECT_EQ(cards[0].left(), 16);
    }

    // Classic's is the desktop's prominent button: filled with the accent, a white label that
    // reads on it.
    auto* header = new DiskHeader(*store);
    Window window(header, Skin::classic);
    QPushButton* clean = header->cleanAllSafeButton();
    EXPECT_EQ(clean->property("tint").toString(), "accent");
    EXPECT_FALSE(clean->isDefault());
    const QColor fill = clean->palette().color(QPalette::Active, QPalette::Button);
    EXPECT_EQ(fill, accentFill(clean->palette()));
    // 4.5 to 1 is the WCAG AA minimum contrast for normal text.
    EXPECT_GE(contrastRatio(fill, clean->palette().color(QPalette::Active, QPalette::ButtonText)),
              4.5);
}

TEST(ProminentButton, TakesClicksOnItsCapsuleOnly) {
    widgetApplication();
    // The capsule runs from (12,12) to (128,46) with round ends of radius 17, centred on (29,29)
    // and (111,29).
    const QRectF rect(0, 0, 140, 58); // a 116 × 34 capsule inside its glow margin of 12
    // (14,14) lies about 21.2 from the centre (29,29), beyond 17, so it misses. (127,45) lies
    // about 22.6 from (111,29) and misses the same way. (13,29) sits on the left end's centre line
    // and hits.
    struct Case {
        QPointF at;
        bool hits;
    } cases[] = {
        {{70, 29}, true},   // the middle
        {{13, 29}, true},   // just inside the left end
        {{6, 29}, false},   // in the glow
        {{70, 5}, false},   // in the glow above
        {{14, 14}, false},  // beside the round end, inside the capsule's box
        {{127, 45}, false}, // the same at the other end
    };
    for (const Case& c : cases)
        EXPECT_EQ(buttonHitArea(rect, ButtonLook::prominent).contains(c.at), c.hits)
            << c.at.x() << "," << c.at.y();

    auto* button = new QPushButton(QStringLiteral("Clean All Safe"));
    skinPill(button, true, true);
    Window window(button, Skin::nightfall);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // x = 4 lies in the left glow margin; the click reaches the button but must not count.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    EXPECT_EQ(clicks, 0) << "a click in the glow";
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST(DiskHeader, WithoutFiguresTheSkinnedTileWaitsAndNothingSafeDisablesTheButton) {
    widgetApplication();
    test::StoreHarness h;
    // With no disk figures, the header shows its waiting placeholder instead of the ring and has
    // nothing to clean.
    h.disk.reset();
    auto store = h.make();
    auto* header = new DiskHeader(*store);
    Window window(header, Skin::hibernia);
    EXPECT_TRUE(header->findChild<QWidget*>("diskWaiting")->isVisible());
    EXPECT_FALSE(header->findChild<DiskRing*>()->isVisible());
    EXPECT_FALSE(header->cleanAllSafeButton()->isEnabled());
}

TEST(ScanningHero, ShowsWhileAFullScanRunsInASkinnedWindow) {
    widgetApplication();
    test::StoreHarness h;
    // Two categories with no contents, so measuring one of them makes the card read 50%.
    h.catalog = {test::category("a"), test::category("b")};
    auto store = h.make();
    auto* row = new ScanningHeroRow(*store);
    Window window(row, Skin::nightfall);
    EXPECT_FALSE(row->isVisible());
    store->scanAll();
    EXPECT_TRUE(row->isVisible());
    // run takes one queued job, so the scan stops halfway.
    h.user.run();
    test::deliver();
    EXPECT_EQ(row->findChild<QLabel*>("heroPercent")->text(), "50%");
    setSkin(&window.root, Skin::classic);
    EXPECT_FALSE(row->isVisible()) << "never in classic";
    // The rest of the scan's work is finished before the store and window go.
    h.user.runAll();
    test::deliver();
}

TEST(DiskHeader, ANewReadingRollsTheFreeSpaceAndEasesTheRingOnlyWhileMotionIsOn) {
    widgetApplication();
    test::StoreHarness h;
    auto store = h.make();
    auto* header = new DiskHeader(*store);
    Window window(header, Skin::nightfall);
    auto* free = header->findChild<NumberLabel*>("diskFree");
    auto* ring = header->findChild<DiskRing*>();
    ASSERT_NE(free, nullptr);
    // The harness's default figures read "100 GB free".
    EXPECT_EQ(free->shownText(), "100 GB free");
    {
        MotionOn on;
        // The expected ring fractions match one minus free over the first figure: 1 − 40/1000 =
        // 0.96, and from the earlier 100 GB, 0.9.
        h.disk = DiskFigures{1'000'000'000'000, 40'000'000'000, 40'000'000'000};
        store->refreshDisk();
        // text() holds the target as soon as the value changes; shownText() and the transition's
        // frame carry the roll.
        EXPECT_EQ(free->text(), "40 GB free") << "the label holds its new value from the start";
        ASSERT_TRUE(free->transition().running());
        ASSERT_TRUE(ring->transition().running());
        EXPECT_EQ(free->transition().animation().duration(), 1200);
        EXPECT_EQ(ring->transition().animation().duration(), 1200);

        // 400 ms of the 1,200 ms roll, so both the label and the ring are partway between their
        // old and new values.
        free->transition().animation().setCurrentTime(400);
        ring->transition().animation().setCurrentTime(400);
        const auto frame = free->transition().motion().frame();
        EXPECT_EQ(frame.from, "100 GB free");
        EXPECT_EQ(frame.to, "40 GB free");
        EXPECT_TRUE(strictlyBetween(frame.progress, 0, 1)) << frame.progress;
        EXPECT_TRUE(strictlyBetween(ring->shownFraction(), 0.9, 0.96)) << ring->shownFraction();
        EXPECT_EQ(ring->transition().motion().frame().from, "90%");
        EXPECT_EQ(ring->transition().motion().frame().to, "96%");
        // Painting mid-roll must not disturb the checks that follow.
        free->repaint();
        ring->repaint();

        free->transition().animation().setCurrentTime(1200);
        ring->transition().animation().setCurrentTime(1200);
        EXPECT_FALSE(free->transition().running());
        EXPECT_EQ(free->shownText(), "40 GB free");
        EXPECT_DOUBLE_EQ(ring->shownFraction(), 0.96);
        // Room kept while the roll is drawn goes back once it ends.
        EXPECT_EQ(free->minimumWidth(), 0) << "the room kept for the roll is given back";
    }
    // MotionOn has gone out of scope, so this refresh settles at once: 1 − 30/1000 = 0.97.
    h.disk = DiskFigures{1'000'000'000'000, 30'000'000'000, 30'000'000'000};
    store->refreshDisk();
    EXPECT_FALSE(free->transition().running());
    EXPECT_FALSE(ring->transition().running());
    EXPECT_EQ(free->shownText(), "30 GB free");
    EXPECT_DOUBLE_EQ(ring->shownFraction(), 0.97);
}

TEST(ScanningHero, SlidesInCountsUpAndFadesItsLineWhileMotionIsOn) {
    HeroWindow hero(Skin::hibernia);
    // The structured binding names HeroWindow's four public members in declaration order.
    auto& [h, store, row, window] = hero;
    MotionOn on;
    auto* percent = row->findChild<NumberLabel*>("heroPercent");
    auto* found = row->findChild<NumberLabel*>("heroFound");
    auto* line = row->findChild<FadingLabel*>("heroLine");

    store->scanAll();
    EXPECT_TRUE(row->isVisible());
    ASSERT_EQ(row->transition().state(), QAbstractAnimation::Running);
    // A new scan's card starts its numbers from zero rather than from the last scan's values.
    EXPECT_EQ(percent->shownText(), "0%") << "a new scan's card comes in at its start";
    EXPECT_EQ(found->shownText(), "Zero KB");
    // 175 ms is halfway through the 350 ms reveal, when the card is partly down and fading in
    // through a graphics effect.
    row->transition().setCurrentTime(175);
    EXPECT_TRUE(strictlyBetween(row->reveal(), 0, 1)) << row->reveal();
    EXPECT_NE(row->graphicsEffect(), nullptr) << "it fades in as it comes down";
    QApplication::processEvents();
    // Halfway in, the row is shorter than the card and the card sits above it, at a negative y.
    EXPECT_LT(row->height(), row->hero()->height()) << "the row opens as the card comes down";
    EXPECT_LT(row->hero()->y(), 0);
    row->transition().setCurrentTime(350);
    EXPECT_EQ(row->reveal(), 1);
    // The effect is removed once the reveal completes.
    EXPECT_EQ(row->graphicsEffect(), nullptr);
    QApplication::processEvents();
    EXPECT_EQ(row->hero()->y(), 0);

    // Ending any running fade first makes `before` the line as fully shown.
    line->transition().setCurrentTime(400);
    const QString before = line->text();
    h.user.run(); // "a" is measured: 1 of 2, 2 GB found
    test::deliver();
    EXPECT_EQ(percent->text(), "50%");
    EXPECT_EQ(found->text(), "2 GB");
    ASSERT_TRUE(percent->transition().running());
    ASSERT_TRUE(found->transition().running());
    // At these times both numbers show in-between values, neither their start nor their target.
    percent->transition().animation().setCurrentTime(200);
    found->transition().animation().setCurrentTime(250);
    EXPECT_NE(percent->shownText(), "0%");
    EXPECT_NE(percent->shownText(), "50%");
    EXPECT_NE(found->shownText(), "Zero KB");
    EXPECT_NE(found->shownText(), "2 GB");
    row->repaint();
    percent->transition().animation().setCurrentTime(400);
    found->transition().animation().setCurrentTime(500);
    EXPECT_EQ(percent->shownText(), "50%");
    EXPECT_EQ(found->shownText(), "2 GB");

    ASSERT_NE(line->text(), before);
    ASSERT_EQ(line->transition().state(), QAbstractAnimation::Running);
    // During the fade the label keeps the old line as fadingFrom while its progress runs from 0 to
    // 1.
    line->transition().setCurrentTime(200);
    EXPECT_EQ(line->fadingFrom(), before);
    EXPECT_TRUE(strictlyBetween(line->progress(), 0, 1));
    line->transition().setCurrentTime(400);
    EXPECT_EQ(line->progress(), 1);

    h.user.runAll(); // the scan ends: the card leaves the way it came
    test::deliver();
    EXPECT_FALSE(store->scanningAll());
    // With the scan over, the row stays visible while the reverse transition runs and hides only
    // when reveal reaches 0.
    EXPECT_TRUE(row->isVisible());
    ASSERT_EQ(row->transition().state(), QAbstractAnimation::Running);
    row->transition().setCurrentTime(175);
    EXPECT_TRUE(strictlyBetween(row->reveal(), 0, 1));
    row->transition().setCurrentTime(350);
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(row->reveal(), 0);
}

TEST(ScanningHero, WithMotionOffComesAndGoesAtOnceWithItsValuesSettled) {
    HeroWindow hero(Skin::nightfall);
    auto& [h, store, row, window] = hero;
    store->scanAll();
    EXPECT_TRUE(row->isVisible());
    // With motion off, the reveal is complete at once and no transition runs.
    EXPECT_EQ(row->reveal(), 1);
    EXPECT_NE(row->transition().state(), QAbstractAnimation::Running);
    h.user.run();
    test::deliver();
    auto* percent = row->findChild<NumberLabel*>("heroPercent");
    EXPECT_FALSE(percent->transition().running());
    EXPECT_EQ(percent->shownText(), "50%");
    EXPECT_EQ(row->findChild<NumberLabel*>("heroFound")->shownText(), "2 GB");
    // The line's fade is already finished, at progress 1.
    EXPECT_EQ(row->findChild<FadingLabel*>("heroLine")->progress(), 1);
    h.user.runAll();
    test::deliver();
    EXPECT_FALSE(row->isVisible());
    EXPECT_EQ(row->reveal(), 0);
}
