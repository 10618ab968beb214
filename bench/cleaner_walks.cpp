// SPDX-License-Identifier: GPL-3.0-or-later
// The cleanup engine's own walks on a generated tree of projects, warm cache, each beside the
// standard tool that does the same work, with a check that both find the same:
//   - project build folders against `find` pruning build folders and .git,
//   - large files against `find -size`,
//   - deleting a build folder of many small files against `rm -rf`.
//
//   bench_cleaner_walks [projects] [folder]
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>

#include <fmt/format.h>

#include "base/shell.h"
#include "engine/project_folders.h"
#include "platform/safe_delete.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Writes real bytes, so every file has blocks on disk. 12,000,000 bytes go as 11 full chunks of
// 1,048,576 and a last one of 465,664; 0 bytes leaves an empty file.
void file(const std::string& path, std::size_t bytes) {
    // Built once, on the first call, and shared by every file.
    static const std::string data(1 << 20, 'p');
    std::ofstream out(path, std::ios::binary);
    for (std::size_t left = bytes; left > 0;) {
        std::size_t n = std::min(left, data.size());
        out.write(data.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// A dependency folder of `count` small files in nested packages.
void dependencies(const std::string& folder, std::size_t count, std::mt19937& random) {
    std::uniform_int_distribution<int> sizes(100, 6000);
    for (std::size_t i = 0; i < count; ++i) {
        // Forty files per package, spread over four sub folders: i = 85 goes to
        // pkg002/lib/sub1/f0085.js.
        std::string package = fmt::format("{}/pkg{:03}/lib/sub{}", folder, i / 40, i % 4);
        fs::create_directories(package);
        file(fmt::format("{}/f{:04}.js", package, i), static_cast<std::size_t>(sizes(random)));
    }
}

void generate(const std::string& root, std::size_t projects) {
    // A fixed seed makes the same number of projects give the same tree, which the marker relies
    // on.
    std::mt19937 random(7);
    for (std::size_t p = 0; p < projects; ++p) {
        // Projects are spread over ten groups: project 23 is in group03.
        std::string project = fmt::format("{}/Projects/group{:02}/project{:03}", root, p % 10, p);
        // Thirty source folders over six modules, ten files of 2,000 bytes each: 300 files per
        // project.
        for (int d = 0; d < 30; ++d) {
            std::string source = fmt::format("{}/src/module{}/part{}", project, d % 6, d);
            fs::create_directories(source);
            for (int f = 0; f < 10; ++f)
                file(fmt::format("{}/file{}.ts", source, f), 2000);
        }
        // find prunes .git, so nothing under it may count as a build folder.
        fs::create_directories(project + "/.git/objects/ab");
        for (int f = 0; f < 200; ++f)
            file(fmt::format("{}/.git/objects/ab/{:038}", project, f), 500);
        file(project + "/package.json", 200);
        // node_modules and dist are the folders the find command below lists.
        dependencies(project + "/node_modules", 1500, random);
        fs::create_directories(project + "/dist");
        file(project + "/dist/bundle.js", 300'000);
        // Every fifth project gets one; these are the only files of at least 10,000,000 bytes, 12
        // of them for 60 projects.
        if (p % 5 == 0) file(project + "/recording.mov", 12'000'000);
    }
}

// A set of the non-empty lines, so order and repeats do not matter when two tools' results are
// compared; a last line with no newline is kept.
std::set<std::string> lines(const std::string& text) {
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

template <typename F> std::pair<double, decltype(std::declval<F>()())> timed(F&& f) {
    auto start = Clock::now();
    auto value = f();
    return {seconds(Clock::now() - start), std::move(value)};
}

} // namespace

int main(int argc, char** argv) {
    std::size_t projects = argc > 1 ? std::stoul(argv[1]) : 60;
    std::string root =
        argc > 2 ? argv[2] : (fs::temp_directory_path() / "bramwick-bench-projects").string();
    ::setenv("BRAMWICK_HOME", root.c_str(), 0);
    // The marker names the project count, so a tree made for another count is made anew.
    std::string marker = root + "/.complete-" + std::to_string(projects);
    if (!fs::exists(marker)) {
        fs::remove_all(root);
        std::printf("generating %zu projects under %s ...\n", projects, root.c_str());
        generate(root, projects);
        // Written only after generating finishes, so an interrupted run generates again.
        std::ofstream{marker};
    }
    std::string tree = root + "/Projects";
    bool agree = true;

    // An untimed first walk, so both timed walks find the tree in the cache.
    bramwick::Scanner::projectArtifacts({tree}); // warm the cache
    auto [ourProjects, found] = timed([&] { return bramwick::Scanner::projectArtifacts({tree}); });
    auto [findProjects, listed] = timed([&] {
        // .git is pruned without printing; a node_modules or dist folder is printed and not
        // entered, one line per build folder.
        return bramwick::Shell::run({"find", tree, "-name", ".git", "-prune", "-o", "-type", "d",
                                     "(", "-name", "node_modules", "-o", "-name", "dist", ")",
                                     "-prune", "-print"},
                                    600)
            .output;
    });
    std::set<std::string> ours;
    for (const auto& item : found)
        ours.insert(item.url);
    agree = agree && ours == lines(listed);
    std::printf("project build folders: %zu found, ours %.3f s (walk and measure), find %.3f s "
                "(walk only)%s\n",
                ours.size(), ourProjects, findProjects, ours == lines(listed) ? "" : "  MISMATCH");

    const std::int64_t minimum = 10'000'000;
    // Not warmed on its own: the walks above have already read the tree.
    auto [ourLarge, large] = timed([&] { return bramwick::Scanner::largeFiles({tree}, minimum); });
    auto [findLarge, bigOnes] = timed([&] {
        // -size +9999999c matches files of 10,000,000 bytes or more.
        return bramwick::Shell::run(
                   {"find", tree, "-type", "f", "-size", fmt::format("+{}c", minimum - 1)}, 600)
            .output;
    });
    std::set<std::string> ourLargeSet;
    for (const auto& item : large)
        ourLargeSet.insert(item.url);
    agree = agree && ourLargeSet == lines(bigOnes);
    std::printf("large files: %zu found, ours %.3f s, find %.3f s, ratio %.2f%s\n",
                ourLargeSet.size(), ourLarge, findLarge, ourLarge / findLarge,
                ourLargeSet == lines(bigOnes) ? "" : "  MISMATCH");

    // Deleting: two identical copies of one project's dependencies, one each.
    std::string mine = root + "/delete-ours", theirs = root + "/delete-rm";
    // Both seeded with 1, so the two copies get the same file sizes.
    std::mt19937 a(1), b(1);
    dependencies(mine, 20'000, a);
    dependencies(theirs, 20'000, b);
    // Writes the 40,000 new files back first, so neither delete waits on that.
    bramwick::Shell::run({"sync"}, 600);
    auto [ourDelete, problem] = timed([&] { return bramwick::SafeDelete::remove(mine); });
    auto [rmDelete, rm] = timed([&] {
        return bramwick::Shell::run({"rm", "-rf", theirs}, 600).status;
    });
    // Both must succeed and both folders must be gone.
    agree = agree && !problem && rm == 0 && !fs::exists(mine) && !fs::exists(theirs);
    std::printf("deleting 20000 files: ours %.3f s, rm -rf %.3f s, ratio %.2f%s\n", ourDelete,
                rmDelete, ourDelete / rmDelete, problem ? ("  " + *problem).c_str() : "");
    // Exits 1 on any mismatch or failed delete.
    return agree ? 0 : 1;
}
