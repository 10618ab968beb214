// SPDX-License-Identifier: GPL-3.0-or-later
// A long history in the settings file, against what a user would compare it with:
//  - `bramwick --report` (the real program) over a home whose history holds 100,000 records,
//    beside the same run with none: a mode that does not show the history pays nothing for it,
//    whether the program wrote the file or another program did (pretty-printed, keys sorted and
//    without an index: the first run reads it whole once, and is shown on its own);
//  - loading the whole history as the window does at start-up, beside Python's json.load of the
//    same file;
//  - saving a setting, and adding a record, with 1,000,000 records: how long until the change
//    is saved (in the journal, flushed to the disk), how long the caller waits (the window's
//    thread: nothing, the write has a thread of its own), and until the file itself holds it.
// Each goal ends in one line, "goal 1: … ratio X (target …)".
//
//   bench_history_settings <bramwick> [folder]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "engine/models.h"
#include "engine/settings_keys.h"
#include "platform/files.h"
#include "platform/settings.h"
#include "store/stored_lists.h"
#include "support.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A settings file as a long-used program leaves it, written by the program's own writer: the
// usual keys and `records` records.
void writeSettings(const std::string& path, std::size_t records) {
    fs::remove_all(fs::path(path).parent_path());
    // Any write that fails here is what `settle` says at the end.
    (void)bramwick::Files::makeFolders(fs::path(path).parent_path());
    bench::Random random(records + 1);
    namespace Keys = bramwick::SettingsKeys;
    bramwick::Settings settings(path);
    (void)settings.set(Keys::autoCleanSchedule, "weekly");
    (void)settings.set(Keys::autoCleanHour, 13);
    (void)settings.set(Keys::skin, "nightfall");
    (void)settings.set(Keys::levelOverrides, {{"npm", "Red Flag"}});
    (void)settings.set(Keys::unusedAppDays, 100);
    (void)settings.set(Keys::animateScans, true);
    // Oldest first, as they were made; queued together, they are written in one go.
    for (std::size_t i = 0; i < records; ++i) {
        bramwick::CleanupRecord record{
            bramwick::Text::newUuid(),
            bramwick::dateFromReferenceSeconds(700'000'000.0 + static_cast<double>(i) * 3600.25),
            fmt::format("Cleaned all safe categories: {} MB", random.below(5000)),
            fmt::format("Freed {} MB. Free space went up by {} MB.", random.below(5000),
                        random.below(5000))};
        bramwick::StoredLists::addToHistory(record, settings);
    }
    if (auto problem = settings.settle()) {
        std::fprintf(stderr, "the settings could not be written: %s\n", problem->c_str());
        std::exit(1);
    }
}

// The same settings as another program writes them (an older version, a backup put back, a
// script such as Python's json.dump with indent=2 and sort_keys): pretty-printed, keys sorted,
// the history among the other keys, and no index beside.
void writeForeignSettings(const std::string& path, std::size_t records) {
    fs::remove_all(fs::path(path).parent_path());
    fs::create_directories(fs::path(path).parent_path());
    bench::Random random(records + 1);
    std::ofstream out(path);
    out << "{\n  \"animateScans\": true,\n  \"autoCleanHour\": 13,\n  \"autoCleanSchedule\": "
           "\"weekly\",\n  \"cleanupLog\": [";
    for (std::size_t i = 0; i < records; ++i)
        out << fmt::format(
            "{}\n    {{\n      \"date\": {:.2f},\n      \"detail\": \"Freed {} MB. Free space went "
            "up by {} MB.\",\n      \"id\": \"{}\",\n      \"title\": \"Cleaned all safe "
            "categories: {} MB\"\n    }}",
            i == 0 ? "" : ",", 700'000'000.0 + static_cast<double>(i) * 3600.25, random.below(5000),
            random.below(5000), bramwick::Text::newUuid(), random.below(5000));
    out << "\n  ],\n  \"levelOverrides\": {\n    \"npm\": \"Red Flag\"\n  },\n  \"skin\": "
           "\"nightfall\",\n  \"unusedAppDays\": 100\n}\n";
}

double pythonLoad(const std::string& path, const std::string& folder) {
    std::string script = folder + "/load.py";
    // A script that is not there fails the run below.
    (void)bramwick::Files::writeAtomically(script,
                                           "import json, sys, time\nstart = time.perf_counter()\n"
                                           "with open(sys.argv[1]) as f:\n    json.load(f)\n"
                                           "print(time.perf_counter() - start)\n");
    auto run = bench::run({"python3", script, path}, folder + "/python.txt");
    if (run.status != 0) return -1;
    return std::atof(run.output.c_str());
}

// `bramwick --report` over `home`, in seconds: the whole process, as a user runs it.
double report(const std::string& program, const std::string& home, const std::string& folder) {
    ::setenv("BRAMWICK_HOME", home.c_str(), 1);
    auto run = bench::run({program, "--report"}, folder + "/report.txt");
    if (run.status != 0) {
        std::fprintf(stderr, "--report failed in %s\n", home.c_str());
        std::exit(1);
    }
    return run.seconds;
}

struct Save {
    double caller = 0, saved = 0, folded = 0;
};

// One change with writes in the background, as the window makes it.
template <typename Change> Save timeSave(const std::string& path, Change change) {
    bramwick::Settings settings(path);
    settings.setWritesInBackground(true);
    settings.integer(bramwick::SettingsKeys::unusedAppDays); // read before the clock starts
    Save save;
    auto start = Clock::now();
    change(settings);
    save.caller = since(start);
    auto problem = settings.flush();
    save.saved = since(start);
    (void)settings.settle(); // what failed is what `flush` said
    save.folded = since(start);
    if (problem) {
        std::fprintf(stderr, "the save failed: %s\n", problem->c_str());
        std::exit(1);
    }
    return save;
}

void saves(const std::string& path, std::size_t records) {
    constexpr int runs = 5;
    std::vector<Save> settingSaves, recordSaves;
    for (int run = 0; run < runs; ++run) {
        settingSaves.push_back(timeSave(path, [&](bramwick::Settings& settings) {
            (void)settings.set(bramwick::SettingsKeys::skin, run % 2 ? "classic" : "hibernia");
        }));
        recordSaves.push_back(timeSave(path, [&](bramwick::Settings& settings) {
            bramwick::StoredLists::addToHistory(
                {bramwick::Text::newUuid(), std::chrono::system_clock::now(),
                 "Cleaned all safe categories: 1 MB", "Freed 1 MB."},
                settings);
        }));
    }
    auto line = [&](const char* what, const std::vector<Save>& measured) {
        std::vector<double> caller, saved, folded;
        for (const auto& save : measured) {
            caller.push_back(save.caller * 1000);
            saved.push_back(save.saved * 1000);
            folded.push_back(save.folded * 1000);
        }
        const double ms = bench::median(saved);
        std::printf("goal 1: %s with %zu records: saved in %.1f ms (the caller waited %.2f ms; "
                    "the file itself held it after %.0f ms), ratio %.2f of 50 ms (target <= "
                    "1.00)\n",
                    what, records, ms, bench::median(caller), bench::median(folded), ms / 50.0);
    };
    line("saving a setting", settingSaves);
    line("adding a record", recordSaves);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_history_settings <bramwick> [folder]\n");
        return 2;
    }
    const std::string program = argv[1];
    const std::string folder =
        argc > 2 ? argv[2] : (fs::temp_directory_path() / "bramwick-bench-history").string();
    fs::create_directories(folder);

    // --report with and without a long history, paired runs.
    const std::string emptyHome = folder + "/empty-home", fullHome = folder + "/full-home";
    const std::size_t reported = 100'000;
    writeSettings(emptyHome + "/.config/bramwick/settings.json", 0);
    writeSettings(fullHome + "/.config/bramwick/settings.json", reported);
    std::vector<double> none, full;
    report(program, emptyHome, folder); // warm
    report(program, fullHome, folder);
    for (int run = 0; run < 15; ++run) {
        none.push_back(report(program, emptyHome, folder));
        full.push_back(report(program, fullHome, folder));
    }
    const double reportRatio = bench::median(full) / bench::median(none);
    std::printf("--report: %.1f ms with %zu records, %.1f ms with none\n",
                bench::median(full) * 1000, reported, bench::median(none) * 1000);
    std::printf("goal 1: --report with %zu history records beside none: ratio %.2f (target <= "
                "1.20)\n",
                reported, reportRatio);

    // Written by another program: the first run reads it whole and leaves the index; every run
    // after it is paired with a run without a history.
    const std::string foreignHome = folder + "/foreign-home";
    writeForeignSettings(foreignHome + "/.config/bramwick/settings.json", reported);
    ::setenv("BRAMWICK_HOME", foreignHome.c_str(), 1);
    const bench::Run firstRun = bench::run({program, "--report"}, folder + "/report.txt");
    std::vector<double> foreign, without;
    for (int run = 0; run < 15; ++run) {
        ::setenv("BRAMWICK_HOME", emptyHome.c_str(), 1);
        const bench::Run bare = bench::run({program, "--report"}, folder + "/report.txt");
        ::setenv("BRAMWICK_HOME", foreignHome.c_str(), 1);
        const bench::Run with = bench::run({program, "--report"}, folder + "/report.txt");
        if (with.status != 0 || bare.status != 0) {
            std::fprintf(stderr, "--report failed\n");
            return 1;
        }
        without.push_back(bare.seconds);
        foreign.push_back(with.seconds);
    }
    std::printf("--report, history written by another program without an index: the first run "
                "%.1f ms (it reads the file whole and leaves the index), then %.1f ms, with none "
                "%.1f ms\n",
                firstRun.seconds * 1000, bench::median(foreign) * 1000,
                bench::median(without) * 1000);
    std::printf("goal 1: --report with %zu history records written by another program (no "
                "index) beside none: ratio %.2f (target <= 1.20)\n",
                reported, bench::median(foreign) / bench::median(without));

    // The whole history loaded, beside Python's json.load of the same file.
    for (std::size_t records : {reported, std::size_t{1'000'000}}) {
        const std::string path = folder + "/load/settings.json";
        writeSettings(path, records);
        std::vector<double> ours, python;
        for (int run = 0; run < 5; ++run) {
            python.push_back(pythonLoad(path, folder));
            auto start = Clock::now();
            bramwick::Settings settings(path);
            auto history = bramwick::StoredLists::history(settings);
            ours.push_back(since(start));
            if (history.value.size() != records || history.unreadable) {
                std::fprintf(stderr, "the history did not load whole: %zu of %zu records\n",
                             history.value.size(), records);
                return 1;
            }
        }
        const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;
        std::printf("loading %zu records (%.0f MB): %.3f s, python3 json.load %.3f s\n", records,
                    megabytes, bench::median(ours), bench::median(python));
        {
            // Written by another program: the one read that takes the file whole.
            const std::string foreignPath = folder + "/load-foreign/settings.json";
            writeForeignSettings(foreignPath, records);
            std::vector<double> first, theirs;
            for (int run = 0; run < 3; ++run) {
                fs::remove(foreignPath + ".index");
                theirs.push_back(pythonLoad(foreignPath, folder));
                auto start = Clock::now();
                bramwick::Settings settings(foreignPath);
                auto history = bramwick::StoredLists::history(settings);
                first.push_back(since(start));
                if (history.value.size() != records || history.problem) {
                    std::fprintf(stderr,
                                 "the history written by another program did not load "
                                 "whole: %zu of %zu records\n",
                                 history.value.size(), records);
                    return 1;
                }
            }
            std::printf("loading %zu records written by another program (%.0f MB, no index, the "
                        "first read): %.3f s, python3 json.load %.3f s, ratio %.2f\n",
                        records, static_cast<double>(fs::file_size(foreignPath)) / 1e6,
                        bench::median(first), bench::median(theirs),
                        bench::median(first) / bench::median(theirs));
            fs::remove_all(fs::path(foreignPath).parent_path());
        }
        std::printf("goal 1: loading the whole history of %zu records beside python3 json.load: "
                    "ratio %.2f (target <= 1.00)\n",
                    records, bench::median(ours) / bench::median(python));
        if (records == 1'000'000) saves(path, records);
    }
    fs::remove_all(folder);
    return 0;
}
