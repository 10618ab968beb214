// SPDX-License-Identifier: GPL-3.0-or-later
// A cold walk measured for real: a ~/.cache of many small files on an ext4 file system in an
// image file, attached through a loop device that reads the disk directly (past the page cache
// of the image file) and mounted afresh before every run, so each run finds none of its
// folders, inodes or blocks in memory, while the rest of the machine keeps its caches. On it,
// `bramwick --scan dot-cache` beside gdu and `du -s`, each a process of its own, taken in turn;
// the target is at most 0.5x gdu's time.
//
//   bench_cold_walk <bramwick program> [files] [folder]
//
// Mounting needs root (as CI and `make bench` run here) and the tools of e2fsprogs and
// util-linux; without them the runs are left out, and the output says why.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support.h"
#include "trees.h"

namespace fs = std::filesystem;

namespace {

bool succeeds(const std::vector<std::string>& command, std::string* output = nullptr) {
    bench::Run run = bench::run(command, "/tmp/bramwick-bench-cold-command.txt");
    if (output) *output = run.output;
    return run.status == 0;
}

bool installed(const std::string& tool) {
    return succeeds({"sh", "-c", "command -v " + tool});
}

// The image attached to a loop device and mounted at `mountPoint` for as long as it lives.
class Mounted {
  public:
    Mounted(const std::string& image, const std::string& mountPoint, bool writable)
        : mountPoint_(mountPoint) {
        std::string device;
        // Direct reads, where the file system of the image allows them: what the walk reads
        // comes from the disk, not from pages of the image file cached by an earlier run.
        if (!succeeds({"losetup", "--find", "--show", "--direct-io=on", image}, &device) &&
            !succeeds({"losetup", "--find", "--show", image}, &device))
            return;
        device_ = device.substr(0, device.find('\n'));
        if (::mount(device_.c_str(), mountPoint.c_str(), "ext4",
                    writable ? MS_NOATIME : MS_RDONLY | MS_NOATIME, nullptr) == 0)
            mounted_ = true;
    }
    ~Mounted() {
        if (mounted_) ::umount(mountPoint_.c_str());
        if (!device_.empty()) succeeds({"losetup", "--detach", device_});
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool ok() const { return mounted_; }

  private:
    std::string mountPoint_;
    std::string device_;
    bool mounted_ = false;
};

// Writes back and forgets the image file's cached pages, so that a loop device that could not
// read past the page cache still reads the disk.
void forgetCachedImage(const std::string& image) {
    int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_cold_walk <bramwick program> [files] [folder]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const std::size_t files = argc > 2 ? std::stoul(argv[2]) : 200'000;
    const std::string base =
        argc > 3 ? argv[3] : (fs::temp_directory_path() / "bramwick-bench-cold").string();
    if (::geteuid() != 0) {
        std::printf("  left out: mounting a file system image needs root\n");
        return 0;
    }
    for (const char* tool : {"mkfs.ext4", "losetup", "du"})
        if (!installed(tool)) {
            std::printf("  left out: %s is not installed\n", tool);
            return 0;
        }
    const bool withGdu = installed("gdu");
    fs::create_directories(base);
    const std::string image = base + "/cache.ext4", mountPoint = base + "/mounted";
    const std::string home = mountPoint + "/home", cache = home + "/.cache";
    fs::create_directories(mountPoint);
    // Neither gdu's settings nor anything else of the user's home are read.
    const std::string toolHome = base + "/tool-home";
    fs::create_directories(toolHome);
    ::setenv("HOME", toolHome.c_str(), 1);
    ::setenv("BRAMWICK_HOME", home.c_str(), 1);

    const std::string made = base + "/.complete-" + std::to_string(files);
    if (!fs::exists(made)) {
        std::printf("making an ext4 image of %zu files ...\n", files);
        std::fflush(stdout);
        fs::remove(image);
        // Room for the files (a block each at most) and an inode for every one; every inode
        // table written now, so no background initialisation runs during the walks.
        const std::size_t megabytes = files * 6 / 1024 + 256;
        if (!succeeds({"truncate", "-s", std::to_string(megabytes) + "M", image}) ||
            !succeeds({"mkfs.ext4", "-q", "-F", "-N", std::to_string(files + files / 4 + 1024),
                       "-E", "lazy_itable_init=0,lazy_journal_init=0", image})) {
            std::printf("  FAILED: could not make the image\n");
            return 1;
        }
        Mounted filling(image, mountPoint, true);
        if (!filling.ok()) {
            std::printf("  left out: the image could not be mounted (no loop device here?)\n");
            return 0;
        }
        bench::smallFilesTree(cache, files, 400, 4'000);
        ::sync();
        std::ofstream(made) << "";
    }

    struct Tool {
        std::string name;
        std::vector<std::string> command;
        std::vector<double> seconds = {};
        std::vector<double> processor = {}; // user and system time
        bool failed = false;
    };
    std::vector<Tool> tools;
    if (withGdu) tools.push_back({"gdu", {"gdu", "-n", "-p", "-s", "--no-prefix", cache}, {}});
    tools.push_back({"du -s", {"du", "-s", "-B1", cache}, {}});
    tools.push_back({"bramwick --scan dot-cache", {program, "--scan", "dot-cache"}, {}});

    bench::printLoad();
    constexpr int rounds = 5;
    std::printf("== a cold walk of ~/.cache, %zu files in folders of 400 on ext4 in an image, "
                "mounted afresh before each run; median of %d\n",
                files, rounds);
    std::fflush(stdout);
    for (int r = 0; r < rounds; ++r)
        for (std::size_t t = 0; t < tools.size(); ++t) {
            Tool& tool = tools[(t + static_cast<std::size_t>(r)) % tools.size()]; // in turn
            forgetCachedImage(image);
            Mounted cold(image, mountPoint, false);
            if (!cold.ok()) {
                std::printf("  FAILED: the image could not be mounted again\n");
                return 1;
            }
            bench::Run run = bench::run(tool.command, base + "/output.txt");
            tool.failed = tool.failed || run.status != 0;
            tool.seconds.push_back(run.seconds);
            tool.processor.push_back(run.cpu);
        }

    bool failed = false;
    auto median = [](const Tool& tool) { return bench::median(tool.seconds); };
    const Tool& ours = tools.back();
    for (const Tool& tool : tools) {
        failed = failed || tool.failed;
        std::printf("  %-28s %7.3f s, %6.3f s of processor time%s\n", tool.name.c_str(),
                    median(tool), bench::median(tool.processor),
                    tool.failed ? "  FAILED (exit status not 0)" : "");
    }
    // A walk cannot end before its processor time, shared by every processor, has passed: where
    // the disk answers quickly, that time (nearly all of it the kernel's, looking each name up
    // and reading its inode) is what bounds a cold walk.
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const double floor = bench::median(ours.processor) / processors;
    std::printf("  bramwick's processor time shared by %u processors: at least %.3f s, %.2fx "
                "gdu's time\n",
                processors, floor, withGdu ? floor / median(tools.front()) : 0.0);
    for (std::size_t t = 0; t + 1 < tools.size(); ++t)
        std::printf("  bramwick takes %.2fx the time of %s\n", median(ours) / median(tools[t]),
                    tools[t].name.c_str());
    if (withGdu) {
        double ratio = median(ours) / median(tools.front());
        std::printf("goal 5: cold walk, bramwick --scan dot-cache against gdu: ratio %.2f (target "
                    "at most 0.5)%s\n",
                    ratio, ratio <= 0.5 ? "" : ", MISSED");
    } else {
        std::printf("goal 5: cold walk: gdu is not installed, no ratio\n");
    }
    bench::printLoad();
    return failed ? 1 : 0;
}
