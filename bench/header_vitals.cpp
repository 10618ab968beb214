// SPDX-License-Identifier: GPL-3.0-or-later
// Times one vitals tick with the disk header on screen, as the window takes it every 2 seconds:
// the store's sample of this machine's /proc (the plain one of four ticks in five, and the one
// with the process listing), read on a worker and applied when it comes back, and the meters
// repainted with it; from the call until the repaint. Offscreen, in nightfall and in classic.
// Target: under 2 ms median for the plain tick.
//
// Runs in a temporary home; the store scans nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "appearance/button_style.h"
#include "appearance/motion.h"
#include "appearance/skin_style.h"
#include "appearance/window_dressing.h"
#include "mainwindow/disk_header.h"

using namespace bramwick;

namespace {

constexpr double budgetMs = 2.0;

struct Figures {
    double median, p99;
};

Figures figures(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// One sample, waited for.
void sample(Store& store) {
    bool applied = false;
    auto connection =
        QObject::connect(&store.vitals(), &StoreVitals::vitalsChanged, [&] { applied = true; });
    auto sampling = store.vitals().sample();
    while (!applied)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(connection);
}

// `ticks` counts the store's samples so far: the store lists the processes on every fifth,
// counting from its first.
std::pair<Figures, Figures> time(Store& store, DiskHeader& header, int runs, long& ticks) {
    std::vector<double> plain, listing;
    for (int i = 0; i < runs; ++i) {
        const bool withListing = ticks++ % 5 == 0;
        const auto start = std::chrono::steady_clock::now();
        sample(store);
        header.cpuMeter()->repaint();
        header.memoryMeter()->repaint();
        const auto took = std::chrono::steady_clock::now() - start;
        (withListing ? listing : plain)
            .push_back(std::chrono::duration<double, std::milli>(took).count());
    }
    return {figures(plain), figures(listing)};
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    setenv("BRAMWICK_HOME", home.path().toLocal8Bit().constData(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Motion::setEnabled(false);
    installSkinStyle();

    auto services = StoreServices::standard();
    services.catalog = [] { return std::vector<CleanupCategory>{}; };
    Store store(std::move(services));

    bool withinBudget = true;
    long ticks = 0;
    for (Skin skin : {Skin::nightfall, Skin::classic}) {
        QWidget window;
        window.resize(1100, 200);
        dressWindow(&window, skin);
        auto* layout = new QVBoxLayout(&window);
        auto* header = new DiskHeader(store);
        layout->addWidget(header);
        window.show(); // the header appears: the vitals timer starts with a first sample
        ++ticks;
        sample(store); // the header's own first sample is still out: this waits for it
        store.vitals().stopSampling(); // only the timed samples from here
        QApplication::processEvents();
        const auto [plain, listing] = time(store, *header, 500, ticks);
        std::printf("%-10s vitals tick (sample + meters): median %.3f ms, p99 %.3f ms; with the "
                    "process listing: median %.3f ms, p99 %.3f ms\n",
                    Skins::rawValue(skin).toUtf8().constData(), plain.median, plain.p99,
                    listing.median, listing.p99);
        withinBudget = withinBudget && plain.median < budgetMs;
        window.hide();
    }
    std::printf("target: plain tick under %.1f ms median: %s\n", budgetMs,
                withinBudget ? "met" : "MISSED");
    return withinBudget ? 0 : 1;
}
