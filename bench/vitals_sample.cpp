// SPDX-License-Identifier: GPL-3.0-or-later
// Times one vitals sample, as the window takes it every 2 seconds on its own thread: without the
// top processes (every sample; must stay under 1 ms) and with them (every fifth sample, one ps
// run). Measured on this machine's /proc and /sys, and on a generated tree of a large machine
// (many processors, thermal zones and zram devices).
//
// Usage: bench_vitals_sample [folder to generate the tree in, default the temporary folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "system/vitals.h"

using namespace bramwick;
namespace fs = std::filesystem;

namespace {

constexpr double budgetMs = 1.0;

void write(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << contents;
}

// /proc and /sys of a machine with 256 processors, 32 thermal zones of 4 trip points each and
// 8 zram devices, with swap and pressure figures.
void generateLargeMachine(const fs::path& root) {
    std::string stat = "cpu  4705 356 584 3699 23 23 0 0 0 0\n";
    for (int i = 0; i < 256; ++i)
        stat += "cpu" + std::to_string(i) + " 4705 356 584 3699 23 23 0 0 0 0\n";
    stat +=
        "intr 114930548 113199788 3 0 5 263 0 4 [... 300 more]\nctxt 1990473\nbtime 1062191376\n";
    write(root / "proc/stat", stat);
    write(root / "proc/loadavg", "12.50 10.80 9.30 3/1730 116100\n");
    std::string meminfo;
    for (int i = 0; i < 50; ++i)
        meminfo += "Field" + std::to_string(i) + ":   123456 kB\n";
    meminfo += "MemTotal: 528000000 kB\nMemAvailable: 200000000 kB\nSwapTotal: 8000000 kB\n"
               "SwapFree: 6000000 kB\nZswap: 1000 kB\nZswapped: 4000 kB\n";
    write(root / "proc/meminfo", meminfo);
    std::string vmstat;
    for (int i = 0; i < 170; ++i)
        vmstat += "nr_counter_" + std::to_string(i) + " 123456\n";
    vmstat += "nr_inactive_file 300000\nnr_active_file 200000\npswpin 7000\npswpout 9000\n";
    write(root / "proc/vmstat", vmstat);
    write(root / "proc/pressure/memory", "some avg10=1.00 avg60=0.50 avg300=0.10 total=1234\n"
                                         "full avg10=0.00 avg60=0.00 avg300=0.00 total=12\n");
    for (int zone = 0; zone < 32; ++zone) {
        fs::path folder = root / "sys/class/thermal" / ("thermal_zone" + std::to_string(zone));
        write(folder / "temp", "45000\n");
        const char* types[] = {"active", "passive", "hot", "critical"};
        for (int trip = 0; trip < 4; ++trip) {
            write(folder / ("trip_point_" + std::to_string(trip) + "_type"),
                  std::string(types[trip]) + "\n");
            write(folder / ("trip_point_" + std::to_string(trip) + "_temp"),
                  std::to_string(60000 + trip * 15000) + "\n");
        }
    }
    for (int device = 0; device < 8; ++device)
        write(root / "sys/block" / ("zram" + std::to_string(device)) / "mm_stat",
              "  8192  2048  4096 0 4096 0 0 0 0\n");
}

struct Figures {
    double median, p99, mean;
};

Figures time(VitalsReader::Sampler& sampler, bool topProcesses, int runs) {
    sampler.sample(topProcesses); // the first sample fills the previous counters
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto reading = sampler.sample(topProcesses);
        auto took = std::chrono::steady_clock::now() - start;
        if (reading.cpuBusy < 0)
            std::puts("impossible"); // keeps the call from being optimised away
        ms.push_back(std::chrono::duration<double, std::milli>(took).count());
    }
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms)
        sum += m;
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)],
            sum / static_cast<double>(ms.size())};
}

void report(const char* what, const Figures& f) {
    std::printf("  %-44s median %8.3f ms   p99 %8.3f ms   mean %8.3f ms\n", what, f.median, f.p99,
                f.mean);
}

} // namespace

int main(int argc, char** argv) {
    fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    fs::path folder = base / "bramwick-vitals-large-machine";
    if (fs::exists(folder)) {
        std::fprintf(stderr, "%s already exists; give another folder\n", folder.c_str());
        return 2;
    }
    generateLargeMachine(folder);

    VitalsReader::Sampler live;
    VitalsReader::Sampler large(VitalsReader::Source{folder.string()});

    Figures liveBare = time(live, false, 5000);
    Figures largeBare = time(large, false, 5000);
    Figures liveTop = time(live, true, 30);
    report("this machine, without top processes", liveBare);
    report("generated large machine, without top processes", largeBare);
    report("this machine, with top processes (ps)", liveTop);
    fs::remove_all(folder);

    bool within = liveBare.median < budgetMs && largeBare.median < budgetMs;
    std::printf("  a sample without top processes %s the %.0f ms budget\n",
                within ? "stays within" : "EXCEEDS", budgetMs);
    return within ? 0 : 1;
}
