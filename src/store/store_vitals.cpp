// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store_vitals.h"

#include <algorithm>
#include <limits>

#include "store/store_context.h"
#include "store/work_answers.h"

namespace bramwick {

// The timer only repeats samples every `interval`. Nothing is sampled until startSampling starts
// it, and each timeout runs tick.
StoreVitals::StoreVitals(StoreContext& store) : store_(store) {
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

// Running processes

QCoro::Task<> StoreVitals::refreshRunning() {
    // The callback is told when the operation raises and lowers its flag, and each change is
    // announced so the view can show the refresh.
    auto refreshing = store_.operation(
        "Running processes",
        [this](bool raised) {
            refreshingRunning_ = raised;
            emit refreshingRunningChanged();
        },
        [this](StoreWork::ClearOnExit&) -> QCoro::Task<> {
            auto snapshotWork =
                store_.onUserPool([take = store_.services().runningSnapshot] { return take(); });
            auto snapshot = co_await snapshotWork;
            running_ = std::move(snapshot);
            emit runningChanged();
        });
    co_await refreshing;
}

QCoro::Task<> StoreVitals::stop(RunningItem item) {
    auto stopping = store_.operation(
        item.name,
        [this, id = item.id](bool raised) {
            // Several stops may run at once, so the flag is a set of ids. One stop ending removes
            // only its own id.
            if (raised)
                stopping_.insert(id);
            else
                stopping_.erase(id);
            emit stoppingChanged();
        },
        [this, item](StoreWork::ClearOnExit& busy) -> QCoro::Task<> {
            auto resultWork = store_.onUserPool(
                [stop = store_.services().stop, item]() -> std::optional<Shell::Result> {
                    // `stop` may throw when its command cannot be started. Catching that on the
                    // worker turns it into an empty result, which stopReport receives in place of
                    // a shell result.
                    try {
                        return stop(item);
                    } catch (const std::exception&) {
                        return std::nullopt; // the command could not be started
                    }
                });
            auto result = co_await resultWork;
            // Lowers the stopping flag now, not when the body ends, so the row stops showing as
            // stopping while the list is read again.
            busy.now();
            auto refreshing = refreshRunning();
            co_await refreshing;
            store_.refreshDisk();
            store_.setReport(StoreText::stopReport(item, result));
        });
    co_await stopping;
}

// Memory users

QCoro::Task<> StoreVitals::readMemoryUsers(int limit) {
    if (store_.ending()) co_return;
    // Each reading gets a number, and only the newest one is published. If readings 3 and 4
    // overlap and 3 ends last, it finds memoryReadings_ at 4 and drops its list.
    const std::uint64_t reading = ++memoryReadings_;
    auto usersWork =
        store_.onUserPool([read = store_.services().memoryUsers, limit] { return read(limit); },
                          StoreWork::Patience::untilGivenUp);
    auto attempting = StoreWork::attempt(std::move(usersWork));
    auto read = co_await attempting;
    // An empty value means the attempt failed or was given up. The list shown before stays.
    if (!read.value || reading != memoryReadings_) co_return;
    memoryUsers_ = std::move(*read.value);
    emit memoryUsersChanged();
}

// Vitals

QCoro::Task<> StoreVitals::sample() {
    // Only one sample runs at a time, since the reader measures each sample since the one before.
    // A tick that arrives while a reading runs is skipped.
    if (reading_) co_return;
    // `n` is the count before the increment: n 0 and 5 read the top processes, 1 to 4 do not. The
    // cap keeps the counter from overflowing.
    const std::int64_t n = ticks_;
    if (ticks_ < std::numeric_limits<std::int64_t>::max()) ++ticks_;
    // The busiest processes need a process listing: the first sample and every fifth after it.
    // The reading (the listing runs ps) stays off this thread, where it would stall the window.
    const bool top = n % 5 == 0;
    reading_ = true;
    // The guard lowers reading_ on any exit, including the early return after a failed read. now()
    // lowers it as soon as a reading has arrived.
    auto readingOut = store_.clearOnExit([this] { reading_ = false; });
    auto readingWork =
        store_.onUserPool([sample = store_.services().sampleVitals, top] { return sample(top); });
    auto attempting = StoreWork::attempt(std::move(readingWork));
    auto read = co_await attempting;
    if (!read.value) co_return; // a reader that failed this once; the next tick reads again
    readingOut.now();
    const VitalsReader::Reading& reading = *read.value;

    Vitals next = vitals_;
    // A share that was not measured leaves the last measured one (none before the first).
    if (reading.cpuMeasured) {
        next.cpuBusy = reading.cpuBusy;
        next.cpuMeasured = true;
    }
    next.loadPerCore = reading.loadPerCore;
    next.cpuStall = reading.cpuStall;
    next.ioStall = reading.ioStall;
    next.pressure = reading.pressure;
    next.swapUsed = reading.swapUsed;
    next.swapTotal = reading.swapTotal;
    next.swapRate = reading.swapRate;
    next.compressorBytes = reading.compressorBytes;
    next.compressedBytes = reading.compressedBytes;
    next.thermal = reading.thermal;
    if (top) {
        next.topCPU = reading.topCPU;
        next.topMemory = reading.topMemory;
    }
    const double fullScale = Vitals::swapRateFullScale();
    if (reading.cpuMeasured) next.cpuHistory.push_back(reading.cpuBusy);
    // The swap rate is stored as a share of full scale, capped at 1. A rate of 3 against a full
    // scale of 2 gives 1.0, and a full scale of zero or less gives 0.
    next.swapHistory.push_back(
        fullScale > 0 ? std::min(static_cast<double>(reading.swapRate) / fullScale, 1.0) : 0.0);
    // Only the last historyLength values are kept. With a length of 60 and 61 entries, the single
    // oldest entry is erased.
    for (auto* history : {&next.cpuHistory, &next.swapHistory})
        if (history->size() > historyLength)
            history->erase(history->begin(),
                           history->begin() +
                               static_cast<std::ptrdiff_t>(history->size() - historyLength));
    next.sampled = true;
    vitals_ = std::move(next);
    emit vitalsChanged();
}

void StoreVitals::startSampling() {
    // A second start while the timer runs does nothing, so the samples are not doubled.
    if (timer_.isActive()) return;
    // The first sample runs at once rather than one interval later. Its task is started but not
    // awaited.
    auto sampling = sample();
    Q_UNUSED(sampling);
    timer_.start();
}

void StoreVitals::stopSampling() {
    timer_.stop();
}

void StoreVitals::tick() {
    auto sampling = sample();
    Q_UNUSED(sampling);
}

} // namespace bramwick
