// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's own figures for the vital meters: CPU ticks, load, swap, memory pressure, the
// memory compressor (zram and zswap) and the thermal zones, read from /proc and /sys.
//
// Every reader takes `root`, a prefix put before /proc and /sys ("" for the running system), so
// tests read fixture trees. None of them fails: what cannot be read counts as absent or zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bramwick::KernelStats {

// The kernel's memory pressure levels, with the numbers other systems use for them.
enum class MemoryPressure : std::int32_t { normal = 1, warning = 2, critical = 4 };

// How hot the machine runs, from the thermal zones' trip points.
enum class ThermalState { nominal, fair, serious, critical };

// Memory pressure (memoryPressureLevel) from two figures: the share of the last 10 seconds (in
// percent) that tasks stalled waiting for memory (/proc/pressure/memory: "some" when at least one
// task did, "full" when every task did, so "full" never exceeds "some"), and the share of memory
// still available (MemAvailable / MemTotal). "Under pressure" comes first, from either figure;
// "out of memory" needs little memory left as well, so that every reading that is critical is
// also a warning and the meter passes its middle word as pressure rises. A stall on its own
// (a program held to a memory limit of its own, the page cache thrashing) is pressure, not a
// machine out of memory.
inline constexpr double warningSomeStallPercent = 10.0;
inline constexpr double warningAvailableShare = 0.10;
// Not below the warning's figures, or "full" could make a reading critical before it warns.
inline constexpr double criticalFullStallPercent = 10.0;
inline constexpr double criticalAvailableShare = 0.05;
static_assert(criticalFullStallPercent >= warningSomeStallPercent);
static_assert(criticalAvailableShare <= warningAvailableShare);
// A zone this close below a passive, hot or critical trip point reads as fair.
inline constexpr double fairMarginCelsius = 10.0;

struct CpuStat {
    // Tick sums over all processors: busy (user, nice, system, irq, softirq, steal) and the
    // total with idle and iowait added. Absent when /proc/stat has no "cpu" line.
    struct Ticks {
        double busy = 0;
        double total = 0;
    };
    std::optional<Ticks> ticks;
    int processors = 0; // the "cpuN" lines: the processors online
};

struct SwapUsage {
    std::int64_t used = 0;  // bytes
    std::int64_t total = 0; // bytes
};

// What /proc/meminfo says of the memory the kernel holds as caches, in bytes.
struct CacheMemory {
    std::int64_t pageCache = 0;       // Cached + Buffers: file contents kept in memory
    std::int64_t shared = 0;          // Shmem: tmpfs files and shared memory, inside Cached
    std::int64_t unwritten = 0;       // Dirty + Writeback: changes not yet on the disk
    std::int64_t reclaimableSlab = 0; // SReclaimable: the kernel's caches of names and inodes

    bool operator==(const CacheMemory&) const = default;
};

// One reading of the virtual-memory statistics.
struct MemorySnapshot {
    std::int64_t purgeableBytes = 0;  // memory the kernel may drop without asking: none here
    std::int64_t externalBytes = 0;   // file-backed page cache (active and inactive file pages)
    std::int64_t compressorBytes = 0; // RAM that zram and zswap occupy
    std::int64_t compressedBytes = 0; // what they hold, uncompressed
    std::uint64_t swapins = 0;        // pages swapped in since boot
    std::uint64_t swapouts = 0;       // pages swapped out since boot

    bool operator==(const MemorySnapshot&) const = default;
};

// /proc/stat.
CpuStat cpu(const std::string& root = "");
// The one-minute load average of /proc/loadavg; 0 when unreadable.
double loadAverage(const std::string& root = "");
// SwapTotal and SwapTotal - SwapFree of /proc/meminfo.
SwapUsage swapUsage(const std::string& root = "");
// The share of the last 10 seconds (in percent) in which at least one task waited for a
// processor (/proc/pressure/cpu) or for the disk (/proc/pressure/io); none on a kernel without
// pressure stall information.
std::optional<double> cpuStallPercent(const std::string& root = "");
std::optional<double> ioStallPercent(const std::string& root = "");
// The level of the stall figures and the available share (above); a figure that could not be
// read counts as no pressure.
MemoryPressure memoryPressureLevel(std::optional<double> someStallPercent,
                                   std::optional<double> fullStallPercent,
                                   std::optional<double> availableShare);
// From /proc/pressure/memory and /proc/meminfo; normal when neither can be read.
MemoryPressure memoryPressure(const std::string& root = "");
// The worst state over /sys/class/thermal/thermal_zone*; nominal without zones. Temperatures
// are read on every call, a zone's trip points once a minute.
ThermalState thermalState(const std::string& root = "");
// /proc/vmstat with /proc/meminfo's zswap lines and /sys/block/zram*/mm_stat; absent when
// /proc/vmstat cannot be read or lacks the swap counters.
std::optional<MemorySnapshot> memorySnapshot(const std::string& root = "");
// /proc/meminfo's cache lines; none when it cannot be read or has no "Cached" line.
std::optional<CacheMemory> cacheMemory(const std::string& root = "");
// The memory page size in bytes.
std::int64_t pageSize();

} // namespace bramwick::KernelStats
