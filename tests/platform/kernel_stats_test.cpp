// SPDX-License-Identifier: GPL-3.0-or-later
#include <limits>

#include <gtest/gtest.h>

#include "platform/kernel_stats.h"
#include "support/system_tree.h"

using namespace bramwick;
using KernelStats::MemoryPressure;
using KernelStats::ThermalState;

namespace {

// Builds the text of a memory pressure file, with avg10 set for the "some" and "full" lines and
// every other figure at zero.
std::string pressureFile(const char* some, const char* full) {
    return std::string("some avg10=") + some + " avg60=0.00 avg300=0.00 total=12\n" +
           "full avg10=" + full + " avg60=0.00 avg300=0.00 total=3\n";
}

// Builds a meminfo text holding only MemTotal, a fixed MemFree and MemAvailable, all in kB.
std::string meminfo(long totalKb, long availableKb) {
    return "MemTotal:       " + std::to_string(totalKb) + " kB\nMemFree:          1000 kB\n" +
           "MemAvailable:   " + std::to_string(availableKb) + " kB\n";
}

} // namespace

// The stall figures and the memory left, read from the files: a stall alone is pressure, and only
// little memory left makes it "out of memory" (the meter once turned red with 19 of 24 GB left).
TEST(KernelStats, MemoryPressureFromStallFiguresAndTheMemoryLeft) {
    // Each case is read against 1,000,000 kB total. An avg10 "some" of 10.00 or more with plenty
    // left gives a warning, and 9.99 does not. Under 100,000 kB (10%) left gives a warning on its
    // own, under 50,000 kB (5%) gives critical on its own. With under 10% left and both stalls at
    // 10.00, the result is critical. High stalls with 79% left stay at warning.
    struct Case {
        const char* some;
        const char* full;
        long availableKb; // of 1,000,000
        MemoryPressure expected;
    } cases[] = {
        {"0.00", "0.00", 800000, MemoryPressure::normal},
        {"9.99", "9.99", 800000, MemoryPressure::normal},
        {"8.00", "5.00", 790000, MemoryPressure::normal}, // was "out of memory"
        {"10.00", "0.00", 800000, MemoryPressure::warning},
        {"80.00", "60.00", 790000, MemoryPressure::warning}, // stalled, yet memory is left
        {"0.00", "0.00", 99999, MemoryPressure::warning},
        {"10.00", "9.99", 99999, MemoryPressure::warning},
        {"10.00", "10.00", 99999, MemoryPressure::critical},
        {"0.00", "0.00", 49999, MemoryPressure::critical},
    };
    // One tree serves all cases; each case overwrites both files before reading.
    test::SystemTree tree;
    for (const auto& c : cases) {
        tree.write("/proc/pressure/memory", pressureFile(c.some, c.full));
        tree.write("/proc/meminfo", meminfo(1000000, c.availableKb));
        EXPECT_EQ(KernelStats::memoryPressure(tree.root()), c.expected)
            << c.some << " " << c.full << " " << c.availableKb;
    }
    // Without /proc/meminfo a stall can say "under pressure", never "out of memory".
    tree.remove("/proc/meminfo");
    // Stalls of 90 and 80 would be critical with little memory left, but without meminfo they
    // reach only a warning.
    tree.write("/proc/pressure/memory", pressureFile("90.00", "80.00"));
    EXPECT_EQ(KernelStats::memoryPressure(tree.root()), MemoryPressure::warning);
}

// As pressure rises (the stalls grow, "full" a share of "some", and the memory left shrinks), the
// level never falls back and says "under pressure" before "out of memory", whichever way the
// figures climb.
TEST(KernelStats, MemoryPressureRisesThroughEachLevelInTurn) {
    // Sweeps four shares of "full" in "some" and four final memory fractions. Each run takes 1001
    // steps, raising "some" from 0 to 100 while the fraction left falls from 0.9 to
    // leftAtFullStall. For example, at step 500 with leftAtFullStall 0.04, some is 50 and left is
    // 0.9 - 0.86 * 0.5 = 0.47.
    for (double fullShare : {0.0, 0.3, 0.6, 1.0})
        for (double leftAtFullStall : {0.0, 0.04, 0.2, 0.8}) {
            MemoryPressure last = MemoryPressure::normal;
            bool warned = false;
            for (int step = 0; step <= 1000; ++step) {
                const double rise = step / 1000.0;
                const double some = 100 * rise;
                const double left = 0.9 - (0.9 - leftAtFullStall) * rise;
                const auto level = KernelStats::memoryPressureLevel(some, some * fullShare, left);
                // Comparing levels as ints relies on the enum order normal, warning, critical; a
                // step may never return a lower level.
                ASSERT_GE(static_cast<int>(level), static_cast<int>(last))
                    << some << " " << fullShare << " " << left;
                if (level == MemoryPressure::critical) {
                    // Critical is allowed only after some earlier step, or this one as checked
                    // below, gave a warning. Because warned is updated after this check, a jump
                    // straight from normal to critical fails.
                    ASSERT_TRUE(warned)
                        << "red before orange at " << some << " " << fullShare << " " << left;
                }
                warned = warned || level == MemoryPressure::warning;
                last = level;
            }
        }
}

// With no pressure file, only the memory left counts. 49,999 of 1,000,000 kB is critical, exactly
// 50,000 is a warning, and exactly 100,000 is normal.
TEST(KernelStats, MemoryPressureFromAvailableMemoryWithoutStallFigures) {
    struct Case {
        long available;
        MemoryPressure expected;
    } cases[] = {{49999, MemoryPressure::critical},
                 {50000, MemoryPressure::warning},
                 {99999, MemoryPressure::warning},
                 {100000, MemoryPressure::normal}};
    test::SystemTree tree;
    for (const auto& c : cases) {
        tree.write("/proc/meminfo", meminfo(1000000, c.available));
        EXPECT_EQ(KernelStats::memoryPressure(tree.root()), c.expected) << c.available;
    }
    tree.write("/proc/pressure/memory", "garbage\n"); // unreadable figures: the fallback again
    tree.write("/proc/meminfo", meminfo(1000000, 1000));
    // A pressure file with no readable figures is treated like a missing one, so 1000 kB left
    // gives critical.
    EXPECT_EQ(KernelStats::memoryPressure(tree.root()), MemoryPressure::critical);
    tree.remove("/proc");
    // With no /proc at all nothing can be read, and the result is normal rather than an alarm.
    EXPECT_EQ(KernelStats::memoryPressure(tree.root()), MemoryPressure::normal);
}

// Readings are in millidegrees. Reaching a passive or hot trip is serious, and passing the
// critical trip is critical. Readings 10 degrees under passive or 9 under critical are fair, while
// 30 under is nominal. Active trips alone never raise the state. Trips at 0 or below read as
// unset. A reading of the smallest long stays nominal.
TEST(KernelStats, ThermalStateFromTripPoints) {
    struct Trip {
        const char* type;
        long milli;
    };
    struct Case {
        long temperature;
        std::vector<Trip> trips;
        ThermalState expected;
    } cases[] = {
        {50000, {{"passive", 80000}, {"critical", 105000}}, ThermalState::nominal},
        {70000, {{"passive", 80000}, {"critical", 105000}}, ThermalState::fair},
        {80000, {{"passive", 80000}, {"critical", 105000}}, ThermalState::serious},
        {90000, {{"active", 60000}, {"hot", 90000}}, ThermalState::serious},
        {96000, {{"critical", 105000}}, ThermalState::fair},
        {106000, {{"passive", 80000}, {"critical", 105000}}, ThermalState::critical},
        {90000, {{"active", 50000}}, ThermalState::nominal},                     // fans only
        {30000, {{"passive", 0}, {"critical", -273000}}, ThermalState::nominal}, // unset trips
        // A broken sensor's reading far below any trip is no warm zone.
        {std::numeric_limits<long>::min(), {{"passive", 80000}}, ThermalState::nominal},
    };
    for (const auto& c : cases) {
        // A fresh tree per case keeps trip points from an earlier, longer case from lingering.
        test::SystemTree tree;
        std::string zone = "/sys/class/thermal/thermal_zone0";
        tree.write(zone + "/temp", std::to_string(c.temperature) + "\n");
        for (std::size_t i = 0; i < c.trips.size(); ++i) {
            std::string trip = zone + "/trip_point_" + std::to_string(i);
            tree.write(trip + "_type", std::string(c.trips[i].type) + "\n");
            tree.write(trip + "_temp", std::to_string(c.trips[i].milli) + "\n");
        }
        EXPECT_EQ(KernelStats::thermalState(tree.root()), c.expected) << c.temperature;
    }
}

// An empty tree gives nominal. Zone1 is above its hot trip, so the result is serious even though
// zone0 is far from its critical trip. The unreadable zone2 and the cooling device change nothing.
TEST(KernelStats, ThermalStateIsTheWorstZoneAndNominalWithoutZones) {
    test::SystemTree tree;
    EXPECT_EQ(KernelStats::thermalState(tree.root()), ThermalState::nominal);
    tree.write("/sys/class/thermal/cooling_device0/type", "Processor\n");
    tree.write("/sys/class/thermal/thermal_zone0/temp", "40000\n");
    tree.write("/sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n");
    tree.write("/sys/class/thermal/thermal_zone0/trip_point_0_temp", "100000\n");
    tree.write("/sys/class/thermal/thermal_zone1/temp", "99000\n");
    tree.write("/sys/class/thermal/thermal_zone1/trip_point_0_type", "hot\n");
    tree.write("/sys/class/thermal/thermal_zone1/trip_point_0_temp", "95000\n");
    tree.write("/sys/class/thermal/thermal_zone2/temp", "unreadable\n");
    EXPECT_EQ(KernelStats::thermalState(tree.root()), ThermalState::serious);
}

TEST(KernelStats, CpuTicksLoadAndSwap) {
    test::SystemTree tree;
    // The "cpu" line's fields are user, nice, system, idle, iowait, irq, softirq, steal, guest and
    // guest_nice. The cpu0 and cpu1 lines count two processors, and the intr and ctxt lines are
    // ignored.
    tree.write("/proc/stat", "cpu  100 5 50 800 20 3 2 1 40 0\n"
                             "cpu0 50 2 25 400 10 1 1 0 20 0\n"
                             "cpu1 50 3 25 400 10 2 1 1 20 0\n"
                             "intr 12345 0 0\nctxt 999\n");
    tree.write("/proc/loadavg", "1.50 0.80 0.30 3/173 11610\n");
    tree.write("/proc/meminfo", "MemTotal: 1000 kB\nSwapTotal:  2048 kB\nSwapFree:  512 kB\n");
    auto cpu = KernelStats::cpu(tree.root());
    ASSERT_TRUE(cpu.ticks);
    // Busy is user+nice+system+irq+softirq+steal = 161. Guest (40) is left out since user already
    // includes it. Total adds idle and iowait: 161 + 800 + 20 = 981.
    EXPECT_EQ(cpu.ticks->busy, 100 + 5 + 50 + 3 + 2 + 1); // guest time is inside user already
    EXPECT_EQ(cpu.ticks->total, 161 + 800 + 20);
    EXPECT_EQ(cpu.processors, 2);
    EXPECT_EQ(KernelStats::loadAverage(tree.root()), 1.5);
    auto swap = KernelStats::swapUsage(tree.root());
    // Swap figures are in kB. Used is SwapTotal minus SwapFree, (2048 - 512) * 1024 bytes.
    EXPECT_EQ(swap.total, 2048 * 1024);
    EXPECT_EQ(swap.used, 1536 * 1024);

    // An empty tree gives no ticks, a zero load and zero swap, rather than failing.
    test::SystemTree empty;
    EXPECT_FALSE(KernelStats::cpu(empty.root()).ticks);
    EXPECT_EQ(KernelStats::loadAverage(empty.root()), 0);
    EXPECT_EQ(KernelStats::swapUsage(empty.root()).total, 0);
}

TEST(KernelStats, MemorySnapshotAddsZswapAndEveryZramDevice) {
    test::SystemTree tree;
    // The snapshot needs /proc/vmstat; without it there is none.
    EXPECT_FALSE(KernelStats::memorySnapshot(tree.root())) << "no /proc/vmstat, no snapshot";
    tree.write("/proc/vmstat", "nr_free_pages 1000\nnr_inactive_file 300\nnr_active_file 200\n"
                               "pswpin 70\npswpout 90\n");
    auto plain = KernelStats::memorySnapshot(tree.root());
    ASSERT_TRUE(plain);
    // The 500 comes from the inactive and active file pages, 300 + 200, turned into bytes by the
    // page size. pswpin and pswpout are taken as they stand, and the fields that stay zero have no
    // zswap or zram to count.
    EXPECT_EQ(*plain,
              (KernelStats::MemorySnapshot{0, 500 * KernelStats::pageSize(), 0, 0, 70, 90}));

    tree.write("/proc/meminfo", "MemTotal: 1000 kB\nZswap:  100 kB\nZswapped:  400 kB\n");
    tree.write("/sys/block/zram0/mm_stat", "   8192   2048   4096 0 4096 0 0 0 0\n");
    tree.write("/sys/block/zram1/mm_stat", "   1000    500    600 0 600 0 0 0 0\n");
    tree.write("/sys/block/vda/stat", "1 2 3\n");
    auto compressed = KernelStats::memorySnapshot(tree.root());
    ASSERT_TRUE(compressed);
    // Zswap's 100 kB is added to the third field of each zram mm_stat, giving 102,400 + 4096 + 600
    // = 107,096. vda has no mm_stat and is not counted.
    EXPECT_EQ(compressed->compressorBytes, 100 * 1024 + 4096 + 600);
    // Zswapped's 400 kB is added to each zram's first field, giving 409,600 + 8192 + 1000 =
    // 418,792.
    EXPECT_EQ(compressed->compressedBytes, 400 * 1024 + 8192 + 1000);

    tree.write("/proc/vmstat", "nr_free_pages 1000\n");
    // A vmstat without pswpin and pswpout gives no snapshot, even though it has free pages.
    EXPECT_FALSE(KernelStats::memorySnapshot(tree.root())) << "no swap counters, no snapshot";
}
