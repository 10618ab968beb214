// SPDX-License-Identifier: GPL-3.0-or-later
// What the disk header, its ring and its vital meters show, decided without a window.
#include <cmath>

#include <gtest/gtest.h>

#include "mainwindow/disk_header.h"
#include "mainwindow/disk_ring.h"
#include "mainwindow/vital_meter.h"

using namespace bramwick;

// Each case builds figures with both free values equal, so the result does not depend on which one
// the ring reads. Used share is (total − available) / total, shown as a whole percent with halves
// rounded away from zero: 1000 with 5 free is 0.995 and shows 100, with 6 free 0.994 shows 99, and
// with 995 free 0.005 shows 1. A zero or negative total must still give a finite fraction that
// shows 0.
TEST(DiskRingValues, UsedPercentRoundsHalvesAwayAndSurvivesAnEmptyTotal) {
    struct Case {
        std::int64_t total, available;
        std::int64_t percent;
    };
    for (const Case& c :
         {Case{1'000'000'000'000, 250'000'000'000, 75}, Case{1000, 5, 100}, Case{1000, 6, 99},
          Case{1000, 995, 1}, Case{1000, 0, 100}, Case{0, 0, 0}, Case{-5, -5, 0}}) {
        // The isfinite check catches a division by a zero total turning into NaN or infinity
        // before it reaches the drawing.
        const double f = DiskRingValues::usedFraction({c.total, c.available, c.available});
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_EQ(DiskRingValues::percent(f), c.percent) << c.total << " " << c.available;
    }
    EXPECT_DOUBLE_EQ(DiskRingValues::usedFraction({1000, 250, 250}), 0.75);
    // Only this one point is pinned: a diameter of 84 gives a stroke of 8.82, which is 84 × 0.105.
    EXPECT_NEAR(DiskRingValues::strokeWidth(84), 8.82, 1e-9);
}

// Healthy uses a fixed green (red about 0.31, green about 0.85). The two warning levels reuse the
// system orange and red, and the boolean is passed through unchanged to the matching systemColor
// call.
TEST(DiskRingValues, ColourFollowsTheDisksHealth) {
    const QColor green = healthColor(DiskHealth::healthy, false);
    EXPECT_NEAR(green.redF(), 0.31, 0.01);
    EXPECT_NEAR(green.greenF(), 0.85, 0.01);
    EXPECT_EQ(healthColor(DiskHealth::gettingFull, false), systemColor(SystemColor::orange, false));
    EXPECT_EQ(healthColor(DiskHealth::almostFull, true), systemColor(SystemColor::red, true));
}

namespace {

// Builds a CPU sample already marked as measured. The two stall figures default to absent, which
// is the "no pressure figures" case in the table below.
Vitals cpu(double busy, double load, Vitals::Thermal thermal = Vitals::Thermal::nominal,
           std::optional<double> cpuStall = std::nullopt,
           std::optional<double> ioStall = std::nullopt) {
    Vitals v;
    v.cpuBusy = busy;
    v.cpuMeasured = true;
    v.loadPerCore = load;
    v.thermal = thermal;
    v.cpuStall = cpuStall;
    v.ioStall = ioStall;
    return v;
}

} // namespace

// The title rounds the busy share half away from zero: 0.375 gives 38 % and 0.374 gives 37 %. With
// no stall figures, the word follows busy share and load: 0.7 is busy, and full use at load 1.0 is
// overloaded. With stall figures, the CPU stall decides instead: 39.9 at 100 % busy stays busy,
// while 40 at 95 % is overloaded. A high I/O stall (65, not 19) turns a quiet processor's word
// into "busy disk" but leaves it green. Serious and critical thermal states show "throttling" in
// red whatever the load; fair does not.
TEST(VitalMeters, CpuTitleWordAndHealth) {
    using K = VitalMeterValues::Kind;
    struct Case {
        Vitals vitals;
        const char* title;
        const char* word;
        DiskHealth health;
    };
    for (const Case& c :
         {Case{cpu(0.375, 0.1), "CPU 38%", "normal", DiskHealth::healthy},
          Case{cpu(0.374, 0.69), "CPU 37%", "normal", DiskHealth::healthy},
          Case{cpu(0.7, 0.2), "CPU 70%", "busy", DiskHealth::gettingFull},
          Case{cpu(1, 1.0), "CPU 100%", "overloaded", DiskHealth::almostFull},
          // Without pressure figures, a load the disk makes is no overloaded processor.
          Case{cpu(0.18, 3.5), "CPU 18%", "normal", DiskHealth::healthy},
          // With them, the processor's own pressure decides, and the disk's is said apart.
          Case{cpu(0.18, 3.5, {}, 0.4, 65), "CPU 18%", "busy disk", DiskHealth::healthy},
          Case{cpu(0.18, 3.5, {}, 0.4, 19), "CPU 18%", "normal", DiskHealth::healthy},
          Case{cpu(0.5, 0.3, {}, 10, 0), "CPU 50%", "busy", DiskHealth::gettingFull},
          Case{cpu(0.75, 0.3, {}, 0, 0), "CPU 75%", "busy", DiskHealth::gettingFull},
          Case{cpu(0.95, 0.5, {}, 40, 80), "CPU 95%", "overloaded", DiskHealth::almostFull},
          Case{cpu(1, 2.0, {}, 39.9), "CPU 100%", "busy", DiskHealth::gettingFull},
          Case{cpu(0, 0.1, Vitals::Thermal::serious), "CPU 0%", "throttling",
               DiskHealth::almostFull},
          Case{cpu(0, 0.1, Vitals::Thermal::critical), "CPU 0%", "throttling",
               DiskHealth::almostFull},
          Case{cpu(0, 0.1, Vitals::Thermal::fair), "CPU 0%", "normal", DiskHealth::healthy}}) {
        EXPECT_EQ(VitalMeterValues::title(K::cpu, c.vitals), c.title);
        EXPECT_EQ(VitalMeterValues::word(K::cpu, c.vitals), c.word) << c.title;
        EXPECT_EQ(VitalMeterValues::health(K::cpu, c.vitals), c.health) << c.title;
    }
    // Before its busy share was measured (the first sample, on a loaded machine): no number, no
    // word and no colour, never "0% overloaded" in red.
    Vitals first = cpu(0, 1.4);
    // Models the very first sample: the vitals were sampled, but there is no previous CPU reading
    // to take a busy share from.
    first.cpuMeasured = false;
    first.sampled = true;
    EXPECT_FALSE(VitalMeterValues::hasState(K::cpu, first));
    EXPECT_EQ(VitalMeterValues::title(K::cpu, first), "CPU");
    EXPECT_EQ(VitalMeterValues::word(K::cpu, first), "");
    // Memory pressure needs only the sampled flag, so the memory meter has a state even when the
    // CPU meter has none. A default Vitals is not sampled and has no memory state.
    EXPECT_TRUE(VitalMeterValues::hasState(K::memory, first)) << "pressure is read at once";
    EXPECT_FALSE(VitalMeterValues::hasState(K::memory, Vitals{}));

    Vitals memory;
    memory.sampled = true;
    EXPECT_EQ(VitalMeterValues::title(K::memory, memory), "Memory");
    // Each pressure level maps to its own word and to the same three-step health scale the disk
    // ring uses.
    for (auto [pressure, word, health] :
         {std::tuple{Vitals::Pressure::normal, "normal pressure", DiskHealth::healthy},
          std::tuple{Vitals::Pressure::warning, "under pressure", DiskHealth::gettingFull},
          std::tuple{Vitals::Pressure::critical, "out of memory", DiskHealth::almostFull}}) {
        memory.pressure = pressure;
        EXPECT_EQ(VitalMeterValues::word(K::memory, memory), word);
        EXPECT_EQ(VitalMeterValues::health(K::memory, memory), health);
    }
}

// The CPU caption shows load per core to two decimals (0.456 becomes 0.46) unless the top CPU
// process takes at least 1 %. In that case it shows that process, rounded (87.6 becomes 88 %). The
// top memory process appears only on the memory meter.
TEST(VitalMeters, Captions) {
    using K = VitalMeterValues::Kind;
    Vitals v = cpu(0.2, 0.456);
    EXPECT_EQ(VitalMeterValues::caption(K::cpu, v), "Load 0.46 per core");
    v.topCPU = Vitals::Process{"make", 0.5, 0};
    EXPECT_EQ(VitalMeterValues::caption(K::cpu, v), "Load 0.46 per core") << "under 1 % falls back";
    v.topCPU = Vitals::Process{"make", 87.6, 0};
    EXPECT_EQ(VitalMeterValues::caption(K::cpu, v), "make 88%");
    v.topMemory = Vitals::Process{"browser", 0, 1};
    EXPECT_EQ(VitalMeterValues::caption(K::cpu, v), "make 88%") << "no suffix on the CPU meter";

    // Sizes use decimal units: 5,000,000,000 compressed bytes held in 2,000,000,000 bytes of
    // compressor read as 5 GB in 2 GB. The top memory process follows a middle dot.
    Vitals m;
    m.compressorBytes = 2'000'000'000;
    m.compressedBytes = 5'000'000'000;
    m.topMemory = Vitals::Process{"browser", 0, 1};
    EXPECT_EQ(VitalMeterValues::caption(K::memory, m), "5 GB held in 2 GB \u00b7 browser");
    // Any swap rate replaces the compression text. 1,500,000 bytes per second reads as 1.5 MB/s,
    // and the process suffix is kept.
    m.swapRate = 1'500'000;
    EXPECT_EQ(VitalMeterValues::caption(K::memory, m), "Swapping 1.5 MB/s \u00b7 browser");
    // Compressed equal to compressor size (1000 and 1000) and no process and no swap use give
    // "Nothing swapped". Once swap is in use, its size is shown instead.
    Vitals quiet;
    quiet.compressorBytes = quiet.compressedBytes = 1000;
    EXPECT_EQ(VitalMeterValues::caption(K::memory, quiet), "Nothing swapped");
    quiet.swapUsed = 3'000'000'000;
    EXPECT_EQ(VitalMeterValues::caption(K::memory, quiet), "3 GB swapped");
}

TEST(VitalMeters, TheEndDotIsDrawnWholeInsideTheMeter) {
    // The meter's width (its column and the room beside it), and a line part-way down.
    const QRectF meter(0, 0, VitalMeterValues::width + VitalMeterValues::endDotRoom, 100);
    // The sparkline spans only the meter's column. The extra endDotRoom to its right is what
    // leaves space for half of the dot.
    const QRectF line(0, 30, VitalMeterValues::width, VitalMeterValues::sparklineHeight);
    // The values cover a two-point line, a flat mid line and a line lying on the bottom, so the
    // dot is checked at the middle and at the lower edge.
    for (const std::vector<double>& values :
         {std::vector<double>{0, 1}, std::vector<double>(30, 0.5), std::vector<double>(30, 0)}) {
        const QRectF dot = VitalMeterValues::sparklineEndDot(values, line);
        EXPECT_EQ(dot.center().x(), VitalMeterValues::width) << "on the right edge";
        EXPECT_TRUE(meter.contains(dot)) << "not cut in half";
    }
    // A single value draws no line, so it gets an empty dot rectangle.
    EXPECT_TRUE(VitalMeterValues::sparklineEndDot({0.5}, line).isEmpty());
}

// Points sit on a fixed grid of 30 slots ending at the right edge, 168 / 29 apart. Two values
// therefore land on the last two slots, not at both ends. Values map from 0 at y 20 to 1 at y 3 in
// a height of 22, leaving margins at the bottom and top.
TEST(VitalMeters, SparklinePositions) {
    EXPECT_TRUE(VitalMeterValues::sparklinePositions({}, {168, 22}).empty());
    const auto two = VitalMeterValues::sparklinePositions({0, 1}, {168, 22});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_NEAR(two[0].x(), 168 - 168.0 / 29, 1e-9);
    EXPECT_DOUBLE_EQ(two[1].x(), 168);
    EXPECT_DOUBLE_EQ(two[0].y(), 20);
    EXPECT_DOUBLE_EQ(two[1].y(), 3);

    // The first three values test clamping: −3 becomes 0, 7 becomes 1, and NaN is drawn as if it
    // were 1.
    std::vector<double> thirty(30, 0.5);
    thirty[0] = -3;
    thirty[1] = 7;
    thirty[2] = std::nan("");
    const auto full = VitalMeterValues::sparklinePositions(thirty, {168, 22});
    EXPECT_NEAR(full.front().x(), 0, 1e-9);
    EXPECT_DOUBLE_EQ(full.back().x(), 168);
    EXPECT_NEAR(full[10].x() - full[9].x(), 168.0 / 29, 1e-9);
    EXPECT_DOUBLE_EQ(full[0].y(), 20) << "below 0 sits on the bottom line";
    EXPECT_DOUBLE_EQ(full[1].y(), 3) << "above 1 on the top line";
    EXPECT_DOUBLE_EQ(full[2].y(), 3) << "not a number counts as 1";
    // With 31 values, the oldest one lands one step left of zero (x = −168 / 29). The code does
    // not drop it; it is placed off the left edge.
    EXPECT_LT(VitalMeterValues::sparklinePositions(std::vector<double>(31, 0), {168, 22})[0].x(),
              0);
}

// The purgeable caption appears only when space including purgeable beats plain free space by more
// than 500,000,000 bytes. Exactly that gap gives nothing, while one byte more shows a caption
// whose free figure rounds 10,500,000,001 to 10.5 GB. Missing disk figures also give no caption.
TEST(DiskHeaderValues, PurgeableCaptionSafeSentenceAndTheButton) {
    const DiskFigures disk{1'000'000'000'000, 10'000'000'000, 10'500'000'000};
    EXPECT_EQ(DiskHeaderValues::purgeableCaption(disk, 1), std::nullopt);
    EXPECT_EQ(DiskHeaderValues::purgeableCaption(std::nullopt, 1), std::nullopt);
    DiskFigures more = disk;
    more.availableIncludingPurgeable = 10'500'000'001;
    EXPECT_EQ(DiskHeaderValues::purgeableCaption(more, 2'000'000'000),
              "2 GB can be cleaned safely right now \u00b7 10.5 GB free including purgeable "
              "space");
    EXPECT_EQ(DiskHeaderValues::safeSentence(0), "Zero KB can be cleaned safely right now");

    // total wraps each value in a counting lambda. The test can then prove that
    // cleanAllSafeEnabled asks for the safe total only when no scan runs, and enables the button
    // only when that total is above zero.
    int asked = 0;
    auto total = [&](std::int64_t value) {
        return [&asked, value] {
            ++asked;
            return value;
        };
    };
    EXPECT_FALSE(DiskHeaderValues::cleanAllSafeEnabled(true, total(5)));
    EXPECT_EQ(asked, 0) << "the total is not computed while a scan runs";
    EXPECT_FALSE(DiskHeaderValues::cleanAllSafeEnabled(false, total(0)));
    EXPECT_TRUE(DiskHeaderValues::cleanAllSafeEnabled(false, total(5)));

    // Red exactly when almost full: over 95 % used, or under 5 GB free.
    EXPECT_FALSE(DiskHeaderValues::freeSpaceAlarming({1'000'000'000'000, 100'000'000'000, 0}));
    // 50 GB free of 1 TB is exactly 95 % used and not alarming, because the rule is strictly over
    // 95 %. 49 GB free crosses it.
    EXPECT_FALSE(DiskHeaderValues::freeSpaceAlarming({1'000'000'000'000, 50'000'000'000, 0}));
    EXPECT_TRUE(DiskHeaderValues::freeSpaceAlarming({1'000'000'000'000, 49'000'000'000, 0}));
    // A 20 GB disk with 4,999,999,999 bytes free is only 75 % used, but it is red because it is
    // under 5 GB free.
    EXPECT_TRUE(DiskHeaderValues::freeSpaceAlarming({20'000'000'000, 4'999'999'999, 0}));
    EXPECT_EQ(DiskHeaderValues::freeText(disk.available), "10 GB free");
    EXPECT_EQ(DiskHeaderValues::ofTotal(disk), "of 1 TB");
}
