// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kernel_stats.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <dirent.h>
#include <limits>
#include <mutex>
#include <string_view>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "base/unique_fd.h"
#include "platform/files.h"

namespace bramwick::KernelStats {

namespace {

constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// Multiplies with saturation: on overflow the result is the int64 end on the side of a's sign.
// Every caller here passes a positive b (1024 or pageSize()), so a's sign is the sign of the true
// product.
std::int64_t times(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return a < 0 ? std::numeric_limits<std::int64_t>::min() : int64Max;
    return out;
}

// Adds with saturation. An addition can overflow only when both operands share a sign, so a's sign
// picks the right end.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return a < 0 ? std::numeric_limits<std::int64_t>::min() : int64Max;
    return out;
}

// Skips only spaces and tabs, not newlines. A text of nothing but those gives an empty view.
std::string_view skipSpaces(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    return i == std::string_view::npos ? std::string_view{} : text.substr(i);
}

// The next whitespace-separated word of `text`, which moves past it.
std::string_view nextWord(std::string_view& text) {
    text = skipSpaces(text);
    std::size_t end = text.find_first_of(" \t\n");
    std::string_view word = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    return word;
}

// The whole word must be the number: "12kB", an empty word or, for unsigned types, a leading '-'
// all give none. from_chars reports an out-of-range value as an error. For doubles, "inf" and
// "nan" parse but are turned away by the finiteness check.
template <typename Number> std::optional<Number> number(std::string_view word) {
    Number value{};
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>)
        if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// Calls `line` for each line of `text`.
template <typename Function> void eachLine(std::string_view text, Function line) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        line(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// A "Name:  value kB" line of /proc/meminfo, in bytes.
std::optional<std::int64_t> meminfoBytes(std::string_view text, std::string_view name) {
    std::optional<std::int64_t> found;
    eachLine(text, [&](std::string_view line) {
        if (found || !line.starts_with(name) || line.size() <= name.size() ||
            line[name.size()] != ':')
            return;
        line.remove_prefix(name.size() + 1);
        auto value = number<std::int64_t>(nextWord(line));
        if (!value || *value < 0) return;
        found = nextWord(line) == "kB" ? times(*value, 1024) : *value;
    });
    return found;
}

// A "name value" line of /proc/vmstat.
std::optional<std::uint64_t> vmstatValue(std::string_view text, std::string_view name) {
    // The name must be followed by a space, so "pswpin" matches neither "pswpinx" nor a longer
    // name. A line whose value does not parse leaves `found` empty, and later lines are still
    // tried.
    std::optional<std::uint64_t> found;
    eachLine(text, [&](std::string_view line) {
        if (found || !line.starts_with(name) || line.size() <= name.size() ||
            line[name.size()] != ' ')
            return;
        line.remove_prefix(name.size());
        found = number<std::uint64_t>(nextWord(line));
    });
    return found;
}

// An unreadable folder gives an empty list. The names are sorted in plain string order, so
// "thermal_zone10" comes before "thermal_zone2".
std::vector<std::string> entriesStartingWith(const std::string& folder, std::string_view prefix) {
    std::vector<std::string> names;
    if (UniqueDir dir(::opendir(folder.c_str())); dir) {
        while (dirent* entry = ::readdir(dir.get()))
            if (std::string_view(entry->d_name).starts_with(prefix))
                names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Takes the first word of the file; a trailing newline ends the word and does no harm.
std::optional<std::int64_t> readInteger(const std::string& path) {
    auto text = Files::read(path);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    return number<std::int64_t>(nextWord(rest));
}

// A trip point that matters for the state: crossing it gives `crossed`.
struct Trip {
    ThermalState crossed = ThermalState::serious;
    std::int64_t milli = 0; // millidegrees Celsius
};

// Trip numbers are tried from 0 upward, stopping at the first one with no _type file. Skipped
// kinds and unset limits go on to the next number, so gaps in the settings do not end the list.
std::vector<Trip> readTrips(const std::string& zone) {
    std::vector<Trip> trips;
    for (int n = 0;; ++n) {
        std::string trip = zone + "/trip_point_" + std::to_string(n);
        auto type = Files::read(trip + "_type");
        if (!type) break;
        std::string_view kind = *type;
        kind = nextWord(kind);
        if (kind != "critical" && kind != "hot" && kind != "passive") continue; // fans only
        auto limit = readInteger(trip + "_temp");
        if (!limit || *limit <= 0) continue; // unset trip points read 0 or below
        trips.push_back(
            {kind == "critical" ? ThermalState::critical : ThermalState::serious, *limit});
    }
    return trips;
}

// Trip points are the driver's settings and seldom change, while a machine can have dozens of
// zones with several trips each: they are read again once a minute, the temperatures on every
// call, so that a sample stays cheap.
std::vector<Trip> tripsOf(const std::string& zone) {
    using Clock = std::chrono::steady_clock;
    constexpr auto refresh = std::chrono::seconds(60);
    struct Table {
        std::vector<Trip> trips;
        Clock::time_point readAt;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Table> tables;
    auto now = Clock::now();
    {
        // The lock is held only for the lookup and released before the files are read, so a slow
        // sysfs read never blocks other zones. Two callers may then both read one zone; the later
        // write wins, and both results are fresh.
        std::lock_guard lock(mutex);
        if (auto found = tables.find(zone);
            found != tables.end() && now - found->second.readAt < refresh)
            return found->second.trips;
    }
    // The trips are returned by copy, because the table entry can be replaced as soon as the lock
    // is released.
    auto trips = readTrips(zone);
    std::lock_guard lock(mutex);
    tables[zone] = Table{trips, now};
    return trips;
}

// An unreadable temperature makes the zone nominal. For each trip, a temperature at or above the
// limit gives that trip's state. Within fairMarginCelsius below the limit it gives fair: with a
// limit of 90000 and a reading of 82000, the gap is 8000 ≤ 10000, so fair. std::max relies on the
// enum order nominal < fair < serious < critical.
ThermalState zoneState(const std::string& zone) {
    auto temperature = readInteger(zone + "/temp"); // millidegrees Celsius
    if (!temperature) return ThermalState::nominal;
    ThermalState state = ThermalState::nominal;
    for (const Trip& trip : tripsOf(zone)) {
        ThermalState here = ThermalState::nominal;
        // The distance in doubles: a broken sensor's extreme reading must not overflow it.
        if (*temperature >= trip.milli)
            here = trip.crossed;
        else if (static_cast<double>(trip.milli) - static_cast<double>(*temperature) <=
                 fairMarginCelsius * 1000)
            here = ThermalState::fair;
        state = std::max(state, here);
    }
    return state;
}

// The avg10 figure of one line ("some" or "full") of a pressure file.
std::optional<double> stallPercent(std::string_view text, std::string_view kind) {
    std::optional<double> found;
    eachLine(text, [&](std::string_view line) {
        if (found || nextWord(line) != kind) return;
        for (std::string_view word = nextWord(line); !word.empty(); word = nextWord(line))
            if (word.starts_with("avg10=")) found = number<double>(word.substr(6));
    });
    return found;
}

} // namespace

// The aggregate line is named exactly "cpu" and sets the ticks. "cpuN" lines only count
// processors. Any other name beginning with "cpu" is ignored. An unreadable file gives no ticks
// and no processors.
CpuStat cpu(const std::string& root) {
    CpuStat stat;
    auto text = Files::read(root + "/proc/stat");
    if (!text) return stat;
    eachLine(*text, [&](std::string_view line) {
        if (!line.starts_with("cpu")) return;
        std::string_view name = nextWord(line);
        if (name.size() > 3) {
            if (name[3] >= '0' && name[3] <= '9') ++stat.processors;
            return;
        }
        // user nice system idle iowait irq softirq steal (guest time is inside user already)
        double field[8] = {};
        // Missing or unparsable fields read as 0, so a short line still yields ticks.
        for (double& f : field)
            f = static_cast<double>(number<std::uint64_t>(nextWord(line)).value_or(0));
        // Indices 0, 1, 2, 5, 6 and 7 are user, nice, system, irq, softirq and steal. The total
        // adds idle (3) and iowait (4).
        double busy = field[0] + field[1] + field[2] + field[5] + field[6] + field[7];
        stat.ticks = CpuStat::Ticks{busy, busy + field[3] + field[4]};
    });
    return stat;
}

double loadAverage(const std::string& root) {
    auto text = Files::read(root + "/proc/loadavg");
    if (!text) return 0;
    std::string_view rest = *text;
    return number<double>(nextWord(rest)).value_or(0);
}

SwapUsage swapUsage(const std::string& root) {
    auto text = Files::read(root + "/proc/meminfo");
    if (!text) return {};
    std::int64_t total = meminfoBytes(*text, "SwapTotal").value_or(0);
    std::int64_t free = meminfoBytes(*text, "SwapFree").value_or(total);
    return {std::clamp<std::int64_t>(total - free, 0, total), total};
}

std::optional<double> cpuStallPercent(const std::string& root) {
    auto text = Files::read(root + "/proc/pressure/cpu");
    if (!text) return std::nullopt;
    return stallPercent(*text, "some");
}

std::optional<double> ioStallPercent(const std::string& root) {
    auto text = Files::read(root + "/proc/pressure/io");
    if (!text) return std::nullopt;
    return stallPercent(*text, "some");
}

// Missing stalls count as 0 and a missing share as 1 (all memory available). Examples: a share of
// 0.04 is critical whatever the stalls; 0.08 with full at 12 is critical; 0.08 with full at 5 is a
// warning; 0.5 with some at 15 is a warning.
MemoryPressure memoryPressureLevel(std::optional<double> someStallPercent,
                                   std::optional<double> fullStallPercent,
                                   std::optional<double> availableShare) {
    const double some = someStallPercent.value_or(0);
    const double full = fullStallPercent.value_or(0);
    const double available = availableShare.value_or(1);
    const bool littleLeft = available < warningAvailableShare;
    if (available < criticalAvailableShare || (littleLeft && full >= criticalFullStallPercent))
        return MemoryPressure::critical;
    if (littleLeft || some >= warningSomeStallPercent) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

MemoryPressure memoryPressure(const std::string& root) {
    std::optional<double> some, full, available;
    if (auto text = Files::read(root + "/proc/pressure/memory")) {
        some = stallPercent(*text, "some");
        full = stallPercent(*text, "full");
    }
    if (auto text = Files::read(root + "/proc/meminfo")) {
        auto total = meminfoBytes(*text, "MemTotal");
        auto left = meminfoBytes(*text, "MemAvailable");
        // Requiring total > 0 keeps the division away from zero.
        if (total && left && *total > 0)
            available = static_cast<double>(*left) / static_cast<double>(*total);
    }
    return memoryPressureLevel(some, full, available);
}

ThermalState thermalState(const std::string& root) {
    std::string folder = root + "/sys/class/thermal";
    ThermalState state = ThermalState::nominal;
    for (const auto& zone : entriesStartingWith(folder, "thermal_zone"))
        state = std::max(state, zoneState(folder + "/" + zone));
    return state;
}

// Both swap counters are required. Everything else defaults to 0, including purgeableBytes, which
// nothing here sets.
std::optional<MemorySnapshot> memorySnapshot(const std::string& root) {
    auto vmstat = Files::read(root + "/proc/vmstat");
    if (!vmstat) return std::nullopt;
    auto ins = vmstatValue(*vmstat, "pswpin");
    auto outs = vmstatValue(*vmstat, "pswpout");
    if (!ins || !outs) return std::nullopt;

    MemorySnapshot snapshot;
    snapshot.swapins = *ins;
    snapshot.swapouts = *outs;
    std::uint64_t filePages = vmstatValue(*vmstat, "nr_active_file").value_or(0) +
                              vmstatValue(*vmstat, "nr_inactive_file").value_or(0);
    // The page count is capped at int64 max before the cast, and the multiplication saturates.
    snapshot.externalBytes =
        times(static_cast<std::int64_t>(std::min<std::uint64_t>(filePages, int64Max)), pageSize());

    if (auto meminfo = Files::read(root + "/proc/meminfo")) {
        snapshot.compressorBytes = meminfoBytes(*meminfo, "Zswap").value_or(0);
        snapshot.compressedBytes = meminfoBytes(*meminfo, "Zswapped").value_or(0);
    }
    // zram figures are added on top of the zswap ones, saturating. For an mm_stat of "4096 1024
    // 8192 ...", compressedBytes grows by 4096 and compressorBytes by 8192; the second word is
    // skipped.
    std::string blocks = root + "/sys/block";
    for (const auto& device : entriesStartingWith(blocks, "zram")) {
        auto stat = Files::read(blocks + "/" + device + "/mm_stat");
        if (!stat) continue;
        // orig_data_size compr_data_size mem_used_total ...
        std::string_view rest = *stat;
        auto original = number<std::int64_t>(nextWord(rest));
        nextWord(rest);
        auto used = number<std::int64_t>(nextWord(rest));
        if (!original || !used || *original < 0 || *used < 0) continue;
        snapshot.compressedBytes = plus(snapshot.compressedBytes, *original);
        snapshot.compressorBytes = plus(snapshot.compressorBytes, *used);
    }
    return snapshot;
}

// Only "Cached" is required; Buffers, Shmem, Dirty, Writeback and SReclaimable each count as 0
// when missing.
std::optional<CacheMemory> cacheMemory(const std::string& root) {
    auto text = Files::read(root + "/proc/meminfo");
    if (!text) return std::nullopt;
    auto cached = meminfoBytes(*text, "Cached");
    if (!cached) return std::nullopt;
    auto value = [&](std::string_view name) { return meminfoBytes(*text, name).value_or(0); };
    CacheMemory memory;
    memory.pageCache = plus(*cached, value("Buffers"));
    memory.shared = value("Shmem");
    memory.unwritten = plus(value("Dirty"), value("Writeback"));
    memory.reclaimableSlab = value("SReclaimable");
    return memory;
}

std::int64_t pageSize() {
    // Initialised once, and thread-safely as a function-local static. A failed sysconf falls back
    // to 4096, so the result is always positive.
    static const std::int64_t size = [] {
        long bytes = ::sysconf(_SC_PAGESIZE);
        return bytes > 0 ? static_cast<std::int64_t>(bytes) : std::int64_t{4096};
    }();
    return size;
}

} // namespace bramwick::KernelStats
