// SPDX-License-Identifier: GPL-3.0-or-later
// The store's live vitals and the running processes: the latest vitals sample with its
// histories, read every two seconds while something on screen shows them; the snapshot of
// what runs in the background (simulators, log watchers), measured with each full scan and on
// request; the stops of those processes; and the largest users of memory, read on request. It
// belongs to one `Store` (`store.vitals()`), works through its pools and reports through its
// banner, and lives on its thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "system/memory_users.h"
#include "system/running.h"
#include "system/vitals.h"

namespace bramwick {

class StoreContext;

class StoreVitals : public QObject {
    Q_OBJECT

  public:
    static constexpr int interval = 2'000; // between two samples, in milliseconds
    static constexpr std::size_t historyLength = 30;

    explicit StoreVitals(StoreContext& store);

    const Vitals& latest() const { return vitals_; }
    const RunningSnapshot& running() const { return running_; }
    bool refreshingRunning() const { return refreshingRunning_; }
    const std::set<std::string>& stopping() const { return stopping_; }

    // Running processes.
    QCoro::Task<> refreshRunning();
    QCoro::Task<> stop(RunningItem item);

    // The largest users of memory, as the latest reading found them.
    const std::vector<MemoryUsers::Entry>& memoryUsers() const { return memoryUsers_; }
    // Reads the `limit` largest on a worker. Readings may overlap: only the one asked for last is
    // kept, whichever ends first; one that fails changes nothing. Does nothing once the program
    // is ending.
    QCoro::Task<> readMemoryUsers(int limit);

    // Reads the vitals on a worker (the busiest processes on the first sample and every fifth
    // after it) and applies the reading when it comes back. One reading is out at a time: a
    // sample asked for meanwhile is not taken and does not count.
    QCoro::Task<> sample();
    // One sample now, then one every `interval` until stopped; a second start changes nothing.
    void startSampling();
    void stopSampling();
    bool sampling() const { return timer_.isActive(); }
    // The timer's work (tests call it directly instead of waiting).
    void tick();

  signals:
    void vitalsChanged();
    void runningChanged();
    void refreshingRunningChanged();
    void stoppingChanged();
    void memoryUsersChanged();

  private:
    StoreContext& store_;
    Vitals vitals_;
    QTimer timer_;
    std::int64_t ticks_ = 0;
    bool reading_ = false;
    RunningSnapshot running_;
    bool refreshingRunning_ = false;
    std::set<std::string> stopping_;
    std::vector<MemoryUsers::Entry> memoryUsers_;
    std::uint64_t memoryReadings_ = 0; // numbers each reading; the last one's is kept
};

} // namespace bramwick
