// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop application left running as it sits in the tray all day: the main window over a
// generated home (that of generated_home.h, with 60 photos of 12 megapixels beside it), scanned,
// then scanned again `rescans` times as a user's Rescan does; the resident memory after each
// scan, and how the last compares with the first.
//
//   bench_rescans [files] [folder] [rescans]
//
// The store has the real engine, settings and pools and the program's own scenes (which set how
// the program's memory is kept), started the way the program starts them; the windows are drawn
// by the off-screen platform.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Before Qt's headers, whose "emit" keyword the thread library uses as a name.
#include "generated_home.h"

#include <tbb/parallel_for.h>

#include <QApplication>
#include <QTimer>

#include "app/gui/application.h"
#include "app/gui/desktop_store.h"
#include "appearance/skin_style.h"
#include "support/pictures.h"

namespace {

constexpr int photos = 60;

double statusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024;
    return 0;
}

double residentMb() {
    return statusMb("VmRSS:");
}

// Where the resident memory is: the heaps' memory in use and held free, the rest of what is
// anonymous (thread stacks, the libraries' own mappings), and file pages (the program and its
// libraries).
std::string residentParts() {
    const struct mallinfo2 heap = ::mallinfo2();
    return fmt::format("heaps {:.1f} MB in use, {:.1f} MB free in them, {:.1f} MB mapped apart; "
                       "anonymous {:.1f} MB, files {:.1f} MB; {:.0f} threads",
                       static_cast<double>(heap.uordblks) / (1 << 20),
                       static_cast<double>(heap.fordblks) / (1 << 20),
                       static_cast<double>(heap.hblkhd) / (1 << 20), statusMb("RssAnon:"),
                       statusMb("RssFile:"), statusMb("Threads:") * 1024);
}

// The photos, made once beside the home (in a child, as the home is).
void preparePhotos(const std::string& root, const std::string& home) {
    const std::string marker = root + "/.photos-" + std::to_string(photos);
    if (std::filesystem::exists(marker)) return;
    std::printf("drawing %d photos of 12 megapixels ...\n", photos);
    std::fflush(stdout);
    pid_t child = ::fork();
    if (child == 0) {
        const std::string folder = home + "/Pictures/Camera";
        std::filesystem::create_directories(folder);
        tbb::parallel_for(0, photos, [&](int k) {
            bramwick::test::Picture::photo(4000, 3000, 30'000 + static_cast<unsigned>(k))
                .save(fmt::format("{}/IMG_{:04}.jpg", folder, k), "[Q=85]");
        });
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "drawing the photos failed\n");
        std::exit(1);
    }
    std::ofstream(marker) << "done\n";
}

} // namespace

int main(int argc, char** argv) {
    std::size_t files = argc > 1 ? std::stoul(argv[1]) : 300'000;
    std::string root =
        argc > 2 ? argv[2]
                 : (std::filesystem::temp_directory_path() / "bramwick-bench-rescans").string();
    const int rescans = argc > 3 ? std::stoi(argv[3]) : 6;
    const char* ready = std::getenv("BENCH_HOME_READY");
    if (!ready) {
        std::string home = bench::home::prepare(root, files);
        preparePhotos(root, home);
        // The measured run is a fresh process of its own, started once the home is there.
        std::fflush(stdout);
        ::setenv("BENCH_HOME_READY", home.c_str(), 1);
        std::vector<std::string> again(argv, argv + argc);
        bench::Run run = bench::run(again, root + "/rescans-run.txt");
        std::fputs(run.output.c_str(), stdout);
        return run.status;
    }
    ::setenv("BRAMWICK_HOME", ready, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    bramwick::installSkinStyle();
    bramwick::Application::Options options;
    options.openWindowAtLaunch = true;
    options.trayAvailable = true;
    options.quit = [] { QCoreApplication::quit(); };
    bramwick::Application scenes(bramwick::desktopStoreServices(), std::move(options));
    bramwick::Store& store = scenes.store();
    std::vector<double> resident;
    bool wasScanning = false;
    QObject::connect(&store, &bramwick::Store::scanningAllChanged, [&] {
        if (store.scanningAll()) {
            wasScanning = true;
            return;
        }
        if (!wasScanning) return;
        wasScanning = false;
        // What follows a scan on screen (the list's last refresh) settles first.
        QTimer::singleShot(2000, [&] {
            resident.push_back(residentMb());
            std::printf("%s: resident memory %.1f MB (%s)\n",
                        resident.size() == 1
                            ? "the first scan"
                            : fmt::format("rescan {}", resident.size() - 1).c_str(),
                        resident.back(), residentParts().c_str());
            std::fflush(stdout);
            if (static_cast<int>(resident.size()) <= rescans) {
                store.scanAll();
                return;
            }
            const double ratio = resident.back() / resident.front();
            std::printf("goal: resident memory after %d rescans %.1f MB, ratio %.2f of the first "
                        "scan's %.1f MB (target at most 1.3)%s\n",
                        rescans, resident.back(), ratio, resident.front(),
                        ratio <= 1.3 ? "" : ", MISSED");
            bench::printLoad();
            QCoreApplication::quit();
        });
    });
    scenes.start();
    int status = QApplication::exec();
    std::fflush(stdout);
    std::_Exit(status);
}
