// SPDX-License-Identifier: GPL-3.0-or-later
// The main window while its list fills: the desktop application's own scenes with the main
// window shown (off-screen), the real store, engine and pools, on a generated home (that of
// generated_home.h). It prints the longest stall of the event loop during the whole first scan
// (a 1 ms timer measures how late each of its ticks comes) and the most processor time the loop
// itself spent between two ticks (what a busy machine does not inflate), then the cost of one
// list refresh once the scan has ended: with nothing changed, and with the arrangement switched
// each time (every row moved).
//
//   bench_list_refresh [files] [folder] [runs]      (1,300,000 files and one run by default)
//
// Targets: no stall over 50 ms; a refresh under 5 ms. With several runs, each is a process of
// its own over the same home, and the benchmark prints each run's longest stall with the load
// then, and how many runs stayed under 50 ms (target: at least 9 in 10).
//
// Every processor is busy for the whole scan: besides the scan's own walkers, which wait for the
// disk at times, the benchmark runs one spinning thread per processor from the moment the scan
// starts to its end, at the priority the store gives its walkers (BENCH_BUSY=0 leaves them out).
// It prints how busy the machine's processors were over the scan and the load average, since
// other programs on the machine compete for them too.
//
// With BENCH_STALLS set, it also prints every stall over 20 ms: the loop's processor time and
// how long it waited for a processor meanwhile, the slowest events it delivered (receiver, event
// type, time) and the widgets it painted, by class, to tell what held the loop up.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

// Before Qt's headers, whose "emit" keyword the thread library uses as a name.
#include "generated_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>

#include "app/gui/application.h"
#include "app/gui/desktop_store.h"
#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "mainwindow/main_content.h"
#include "platform/processor_turns.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Figures {
    double median = 0;
    double worst = 0;
};

Figures figures(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples.back()};
}

// The GUI thread's own processor time, and how long it waited for a processor while it could
// run (from the scheduler's figures): a late tick is work of its own, or a busy machine.
double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
double runQueueWaitMs() {
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (!file) return 0;
    unsigned long long ran = 0, waited = 0;
    if (std::fscanf(file, "%llu %llu", &ran, &waited) != 2) waited = 0;
    std::fclose(file);
    return double(waited) / 1e6;
}

// The machine's processor ticks, busy and all, summed over its processors (/proc/stat).
struct Ticks {
    unsigned long long busy = 0;
    unsigned long long all = 0;
};
Ticks machineTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, soft = 0,
                       steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> soft >> steal;
    const unsigned long long busy = user + nice + system + irq + soft + steal;
    return {busy, busy + idle + iowait};
}

// One spinning thread per processor at the priority the store gives its walkers (nice 10, a
// thread's own on Linux), from `start` to `stop`.
class BusyProcessors {
  public:
    void start(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                bramwick::ProcessorTurns::lowerWithUsualTurns(10);
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    spins = spins * 6364136223846793005ULL + 1;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
    }
    void stop() {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
    }
    std::size_t count() const { return threads_.size(); }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> sink_{0}; // keeps the spinning from being optimised away
    std::vector<std::thread> threads_;
};

// Times each event the loop delivers (not those sent from inside another), and each paint of a
// widget by its class, keeping those of the current tick of the probe.
class TimedApplication : public QApplication {
  public:
    using QApplication::QApplication;

    struct Delivery {
        double ms = 0;
        double cpu = 0;
        std::string what;
    };
    bool timing = false;
    std::vector<Delivery> sinceTick;
    std::map<std::string, Delivery> paints; // by class, summed

    bool notify(QObject* receiver, QEvent* event) override {
        const bool paint = event->type() == QEvent::Paint;
        if (!timing || (depth_ > 0 && !paint)) {
            ++depth_;
            bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        // Taken now: the receiver may be gone once the event was handled (a deferred delete).
        const auto type = event->type();
        std::string receiverName = receiver->metaObject()->className();
        if (!paint) receiverName += " '" + receiver->objectName().toStdString() + "' ";
        ++depth_;
        const auto start = Clock::now();
        const double cpuStart = threadCpuMs();
        bool handled = QApplication::notify(receiver, event);
        const double cpu = threadCpuMs() - cpuStart;
        const double ms = milliseconds(Clock::now() - start);
        --depth_;
        if (paint) {
            auto& sum = paints[receiverName];
            sum.ms += ms;
            sum.cpu += cpu;
            sum.what = receiverName;
        } else if (ms >= 1) {
            const char* typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(int(type));
            sinceTick.push_back(
                {ms, cpu, receiverName + (typeName ? typeName : std::to_string(int(type)))});
        }
        return handled;
    }

    // The slowest deliveries and paints since the last tick, then forgets them.
    void printTick() {
        std::vector<Delivery> painted;
        for (auto& [name, sum] : paints)
            painted.push_back(sum);
        for (auto* list : {&sinceTick, &painted}) {
            std::sort(list->begin(), list->end(),
                      [](const auto& a, const auto& b) { return a.ms > b.ms; });
            for (std::size_t i = 0; i < std::min<std::size_t>(list->size(), 8); ++i)
                if ((*list)[i].ms >= 1)
                    std::printf("    %6.1f ms (%5.1f ms of processor) %s%s\n", (*list)[i].ms,
                                (*list)[i].cpu, list == &painted ? "painting " : "",
                                (*list)[i].what.c_str());
        }
    }
    void forgetTick() {
        sinceTick.clear();
        paints.clear();
    }

  private:
    int depth_ = 0;
};

} // namespace

namespace {

// The machine's load over the last minute.
double loadNow() {
    std::ifstream load("/proc/loadavg");
    double one = 0;
    load >> one;
    return one;
}

// Runs this benchmark `runs` times, each a process of its own, and prints each run's longest
// stall beside the load as it began, then the goal's line.
int severalRuns(const char* self, const std::string& files, const std::string& root, int runs) {
    std::vector<double> stalls;
    int under = 0;
    const std::string output = root + "/run.txt";
    ::setenv("BENCH_ONE_RUN", "1", 1);
    for (int run = 1; run <= runs; ++run) {
        const double load = loadNow();
        const bench::Run one = bench::run({self, files, root}, output);
        const auto at = one.output.find("longest stall of the event loop ");
        if (one.status != 0 || at == std::string::npos) {
            std::printf("run %d failed:\n%s\n", run, one.output.c_str());
            return 1;
        }
        const double stall = std::atof(one.output.c_str() + at + 32);
        const auto own = one.output.find("at most ", at);
        stalls.push_back(stall);
        under += stall < 50 ? 1 : 0;
        std::printf(
            "run %2d: longest stall %6.1f ms (at most %s of its own processor time between "
            "two ticks), load average %.2f as it began\n",
            run, stall,
            own == std::string::npos
                ? "?"
                : one.output.substr(own + 8, one.output.find(" of its own", own) - own - 8).c_str(),
            load);
        std::fflush(stdout);
    }
    std::vector<double> sorted = stalls;
    std::sort(sorted.begin(), sorted.end());
    bench::printLoad();
    std::printf("goal 4: the window's thread during a full scan of %s files with every processor "
                "busy, %d runs: %d under 50 ms (target at least %d), median longest stall %.1f ms, "
                "the worst %.1f ms%s\n",
                files.c_str(), runs, under, runs - runs / 10, sorted[sorted.size() / 2],
                sorted.back(), under >= runs - runs / 10 ? "" : ", MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::size_t files = argc > 1 ? std::stoul(argv[1]) : 1'300'000;
    std::string root =
        argc > 2 ? argv[2]
                 : (std::filesystem::temp_directory_path() / "bramwick-bench-list-home").string();
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    std::string home = bench::home::prepare(root, files);
    if (runs > 1 && !std::getenv("BENCH_ONE_RUN"))
        return severalRuns(argv[0], std::to_string(files), root, runs);
    ::setenv("BRAMWICK_HOME", home.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    TimedApplication application(argc, argv);
    const bool verbose = std::getenv("BENCH_STALLS") != nullptr;
    application.timing = verbose;
    QApplication::setQuitOnLastWindowClosed(false);
    bramwick::installSkinStyle();
    bramwick::Application::Options options;
    options.openWindowAtLaunch = true;
    options.trayAvailable = true;
    options.quit = [] { QCoreApplication::quit(); };
    bramwick::Application scenes(bramwick::desktopStoreServices(), std::move(options));
    bramwick::Store& store = scenes.store();

    // How late each tick of a 1 ms timer comes while the scan runs.
    auto scanStart = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    auto last = Clock::now();
    double lastCpu = threadCpuMs();
    double lastWait = runQueueWaitMs();
    double worstStall = 0;
    // The loop's own work in the longest gap between two ticks, however busy the machine is.
    double worstProcessor = 0;
    // Once the first frame is on screen: the list filling, not the window opening.
    double worstAfterPaint = 0;
    bool painted = false;
    std::size_t ticks = 0;
    bool measuring = true;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto now = Clock::now();
        if (measuring) {
            const double stall = milliseconds(now - last) - 1;
            const double cpu = threadCpuMs();
            worstStall = std::max(worstStall, stall);
            worstProcessor = std::max(worstProcessor, cpu - lastCpu);
            if (painted) worstAfterPaint = std::max(worstAfterPaint, stall);
            if (verbose && stall > 20) {
                std::printf("  stall of %.1f ms at %.0f ms: %.1f ms of processor, %.1f ms "
                            "waiting for one\n",
                            stall, milliseconds(now - scanStart), cpu - lastCpu,
                            runQueueWaitMs() - lastWait);
                application.printTick();
            }
            ++ticks;
        }
        last = now;
        lastCpu = threadCpuMs();
        if (verbose) {
            lastWait = runQueueWaitMs();
            application.forgetTick();
        }
    });

    bool ended = false;
    const bool busy = !std::getenv("BENCH_BUSY") || std::string(std::getenv("BENCH_BUSY")) != "0";
    BusyProcessors spinners;
    unsigned spun = 0;
    Ticks scanTicks;
    double scanCpu = 0;
    QObject::connect(&store, &bramwick::Store::scanningAllChanged, [&] {
        if (store.scanningAll() && !ended && scanTicks.all == 0) {
            scanTicks = machineTicks();
            scanCpu = threadCpuMs();
            if (busy) spinners.start(std::thread::hardware_concurrency());
            spun = unsigned(spinners.count());
            return;
        }
        if (store.scanningAll() || !store.lastScan() || ended) return;
        ended = true;
        measuring = false;
        spinners.stop();
        const Ticks endTicks = machineTicks();
        const double busyShare = endTicks.all > scanTicks.all
                                     ? 100.0 * double(endTicks.busy - scanTicks.busy) /
                                           double(endTicks.all - scanTicks.all)
                                     : 0;
        const double windowCpu = threadCpuMs() - scanCpu;
        const double scanSeconds = std::chrono::duration<double>(Clock::now() - scanStart).count();
        std::size_t items = 0;
        for (const auto& [id, state] : store.states())
            items += state.items.size();
        auto* content = scenes.mainWindow()->findChild<bramwick::MainContent*>();
        if (!content) {
            std::printf("no category list in the main window\n");
            QCoreApplication::exit(1);
            return;
        }
        std::printf("full scan of %zu categories (%zu items listed) in %.2f s with the window "
                    "shown: longest stall of the event loop %.1f ms over %zu ticks, %.1f ms once "
                    "the window had painted, at most %.1f ms of its own processor time between "
                    "two ticks; the slowest list refresh %.2f ms over %d refreshes (target: no "
                    "stall over 50 ms)\n",
                    store.categories().size(), items, scanSeconds, worstStall, ticks,
                    worstAfterPaint, worstProcessor, content->slowestRefresh(),
                    content->refreshes());
        std::printf("over the scan the window's thread took %.0f ms of processor time, and the "
                    "machine's %u processors were %.0f %% busy (%s); ",
                    windowCpu, std::thread::hardware_concurrency(), busyShare,
                    spun > 0 ? (std::to_string(spun) + " spinning threads at the walkers' "
                                                       "priority beside the scan's own")
                                   .c_str()
                             : "the scan's walkers alone, BENCH_BUSY=0");
        bench::printLoad();
        std::printf("goal 4: the window's thread during a full scan of %zu files with %s (%.0f %% "
                    "busy over the scan), longest stall %.1f ms (of it %.1f ms of its own "
                    "processor time at most between two ticks): ratio %.2f of 50 ms (target at "
                    "most 1)%s\n",
                    files, spun > 0 ? "every processor busy" : "the scan's walkers alone",
                    busyShare, worstStall, worstProcessor, worstStall / 50,
                    worstStall <= 50 ? "" : ", MISSED");
        // Let the last refresh of the scan land first.
        QTimer::singleShot(50, [content] {
            bramwick::Motion::setEnabled(false);
            std::vector<double> still, moved, movedAndLaidOut;
            for (int i = 0; i < 300; ++i) {
                auto start = Clock::now();
                content->refreshNow();
                still.push_back(milliseconds(Clock::now() - start));
            }
            const bramwick::ListValues::Arrangement cycle[] = {
                bramwick::ListValues::Arrangement::group, bramwick::ListValues::Arrangement::size,
                bramwick::ListValues::Arrangement::level};
            for (int i = 0; i < 60; ++i) {
                content->setArrangement(cycle[i % 3]);
                auto start = Clock::now();
                content->refreshNow();
                moved.push_back(milliseconds(Clock::now() - start));
                QCoreApplication::processEvents(); // the layout's own work, outside the refresh
                movedAndLaidOut.push_back(milliseconds(Clock::now() - start));
            }
            auto a = figures(still);
            auto b = figures(moved);
            auto c = figures(movedAndLaidOut);
            std::printf("one list refresh, nothing changed: median %.3f ms, worst %.3f ms; with "
                        "the arrangement switched: median %.3f ms, worst %.3f ms (target under "
                        "5 ms), with the layout and paint that follow it: median %.3f ms, worst "
                        "%.3f ms\n",
                        a.median, a.worst, b.median, b.worst, c.median, c.worst);
            QCoreApplication::quit();
        });
    });
    const auto opening = Clock::now();
    const double openingCpu = threadCpuMs();
    scenes.start();
    if (verbose)
        std::printf(
            "  opening the window took %.1f ms (%.1f ms of processor) before the loop ran\n",
            milliseconds(Clock::now() - opening), threadCpuMs() - openingCpu);
    QObject::connect(scenes.mainWindow(), &bramwick::MainWindowFrame::firstPaint,
                     [&] { QTimer::singleShot(0, [&] { painted = true; }); });
    last = Clock::now();
    lastCpu = threadCpuMs();
    lastWait = runQueueWaitMs();
    probe.start();
    int status = QApplication::exec();
    std::fflush(stdout);
    std::_Exit(status);
}
