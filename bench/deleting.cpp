// SPDX-License-Identifier: GPL-3.0-or-later
// Removing as a clean does, beside the tools a user would pick for the same, on a warm cache:
//   - one folder of many entries (the wide case) deleted, against `rm -rf` of it,
//   - many items of a cache folder cleaned by deleting, against one `rm -rf` of them all,
//   - the same items moved to the Trash, against one `gio trash` of them all.
// The cleaner runs the whole clean (Cleaner::clean) on items as a scan finds them, with every
// check it makes. Each pair works on two identical trees made for it, and the item runs are
// repeated, each tool first in turn; the median ratio is printed.
//
//   bench_deleting [wide entries] [items] [folder]
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "base/edition.h"
#include "base/unique_fd.h"
#include "engine/cleaner.h"
#include "engine/scanner.h"
#include "platform/trash.h"
#include "support.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace bramwick;

namespace {

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A folder of `count` entries: small files, with a few folders of files among them.
void wideFolder(const std::string& folder, std::size_t count) {
    fs::create_directories(folder);
    UniqueFd at(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = fmt::format("entry-{:07}", i);
        if (i % 1000 == 999) {
            ::mkdirat(at.get(), name.c_str(), 0755);
            continue;
        }
        UniqueFd file(::openat(at.get(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        if (i % 10 == 0 && file) (void)!::write(file.get(), "cache", 5);
    }
}

// `count` items in one cache folder, as a cache category holds them: small folders of a few
// files, and files.
std::vector<std::string> cacheItems(const std::string& folder, std::size_t count) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i) {
        std::string item = fmt::format("{}/item-{:05}", folder, i);
        if (i % 2 == 0) {
            fs::create_directories(item);
            for (int f = 0; f < 3; ++f)
                UniqueFd(::open(fmt::format("{}/part{}", item, f).c_str(),
                                O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        } else {
            UniqueFd(::open(item.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The items as a scan records them: each entry's identity and the folder it was found in.
std::vector<ScanItem> scanned(const std::vector<std::string>& paths) {
    std::vector<ScanItem> items;
    struct stat folder {};
    if (!paths.empty()) ::stat(fs::path(paths.front()).parent_path().c_str(), &folder);
    for (const auto& path : paths) {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        ScanItem item;
        item.id = item.url = path;
        item.name = Scanner::lastComponent(path);
        item.size = 4096;
        item.found = Scanner::foundEntry(st, &folder);
        items.push_back(std::move(item));
    }
    return items;
}

CleanupCategory category(CleanAction::Kind kind) {
    CleanupCategory c;
    c.id = "bench";
    c.action.kind = kind;
    return c;
}

struct Timing {
    double ours = 0, theirs = 0;
    double oursProcessor = 0, theirsProcessor = 0; // user and system time
    bool agree = true;
};

// The user and system time the calling thread has taken so far.
double threadProcessorSeconds() {
    struct rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One clean of `items` by the cleaner, and one run of `tool` over `theirs`, in the order given
// (what runs second meets the disk still busy with what the first removed).
Timing pair(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
            CleanAction::Kind kind, std::vector<std::string> tool, const std::string& output,
            bool oursFirst = true) {
    Timing timing;
    auto items = scanned(ours);
    for (const auto& path : theirs)
        tool.push_back(path);
    Cleaner::Outcome outcome;
    bench::Run run;
    for (int turn = 0; turn < 2; ++turn) {
        ::sync();
        if ((turn == 0) == oursFirst) {
            auto start = Clock::now();
            const double processor = threadProcessorSeconds();
            outcome = Cleaner::clean(items, category(kind));
            timing.ours = since(start);
            timing.oursProcessor = threadProcessorSeconds() - processor;
        } else {
            run = bench::run(tool, output);
        }
    }
    timing.theirs = run.seconds;
    timing.theirsProcessor = run.cpu;
    timing.agree = outcome.cleaned.size() == ours.size() && run.status == 0;
    for (const auto& path : ours)
        timing.agree = timing.agree && !fs::exists(fs::symlink_status(path));
    for (const auto& path : theirs)
        timing.agree = timing.agree && !fs::exists(fs::symlink_status(path));
    if (!outcome.failures.empty())
        std::printf("  (ours failed on %zu items: %s)\n", outcome.failures.size(),
                    outcome.failures.front().reason.c_str());
    return timing;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t wide = argc > 1 ? std::stoul(argv[1]) : 1'000'000;
    std::size_t count = argc > 2 ? std::stoul(argv[2]) : 10'000;
    std::string root =
        argc > 3 ? argv[3] : (fs::temp_directory_path() / "bramwick-bench-deleting").string();
    fs::remove_all(root);
    fs::create_directories(root + "/home");
    ::setenv("BRAMWICK_HOME", (root + "/home").c_str(), 1);
    // gio finds the same Trash through the same variables.
    Edition::standInForHome();
    const std::string cache = Edition::home() + "/.cache", output = root + "/output";
    bool agree = true;

    std::printf("generating two folders of %zu entries ...\n", wide);
    wideFolder(cache + "/wide-ours", wide);
    wideFolder(cache + "/wide-rm", wide);
    auto deleted = pair({cache + "/wide-ours"}, {cache + "/wide-rm"}, CleanAction::Kind::delete_,
                        {"rm", "-rf"}, output);
    agree = agree && deleted.agree;
    std::printf("goal 3: deleting one folder of %zu entries: ours %.2f s, rm -rf %.2f s, ratio "
                "%.2f (target <= 1.0)%s\n",
                wide, deleted.ours, deleted.theirs, deleted.ours / deleted.theirs,
                deleted.agree ? "" : "  MISMATCH");

    std::vector<double> cleaned, trashed;
    double cleanOurs = 0, cleanRm = 0, trashOurs = 0, trashGio = 0;
    double cleanOursProcessor = 0, cleanRmProcessor = 0;
    constexpr int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        auto ours = cacheItems(cache + "/items-ours", count);
        auto theirs = cacheItems(cache + "/items-rm", count);
        auto clean =
            pair(ours, theirs, CleanAction::Kind::delete_, {"rm", "-rf"}, output, round % 2 == 0);
        cleaned.push_back(clean.ours / clean.theirs);
        cleanOurs += clean.ours / rounds;
        cleanRm += clean.theirs / rounds;
        cleanOursProcessor += clean.oursProcessor / rounds;
        cleanRmProcessor += clean.theirsProcessor / rounds;
        agree = agree && clean.agree;

        ours = cacheItems(cache + "/items-ours", count);
        theirs = cacheItems(cache + "/items-gio", count);
        auto trash =
            pair(ours, theirs, CleanAction::Kind::trash, {"gio", "trash"}, output, round % 2 == 1);
        trashed.push_back(trash.ours / trash.theirs);
        trashOurs += trash.ours / rounds;
        trashGio += trash.theirs / rounds;
        agree = agree && trash.agree;
        fs::remove_all(Trash::homeTrash());
    }
    std::printf("goal 3: cleaning %zu items: ours %.3f s, rm -rf %.3f s, ratio %.2f (target <= "
                "1.0)\n",
                count, cleanOurs, cleanRm, bench::median(cleaned));
    std::printf("  of it processor time (user and system): ours %.3f s, rm -rf %.3f s; the rest "
                "is waiting for the disk\n",
                cleanOursProcessor, cleanRmProcessor);
    std::printf("goal 3: moving %zu items to the Trash: ours %.3f s, gio trash %.3f s, ratio %.2f "
                "(target <= 1.0)%s\n",
                count, trashOurs, trashGio, bench::median(trashed), agree ? "" : "  MISMATCH");
    fs::remove_all(root);
    return agree ? 0 : 1;
}
