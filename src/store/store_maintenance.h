// SPDX-License-Identifier: GPL-3.0-or-later
// The store's maintenance: whether the maintenance sheet is shown (the main window presents it
// while this says so), what the tasks would touch now as last measured, and the task running
// now, one at a time, which then reads the disk again, records what it freed and reports. It
// belongs to one `Store` (`store.maintenance()`), works through its pools and reports through its
// banner, and lives on its thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <qcoro/qcorotask.h>

#include "system/maintenance.h"

namespace bramwick {

class StoreContext;

class StoreMaintenance : public QObject {
    Q_OBJECT

  public:
    explicit StoreMaintenance(StoreContext& store);

    bool shown() const { return shown_; }
    void setShown(bool shown);
    // The id of the task running now.
    const std::optional<std::string>& runningTask() const { return runningTask_; }

    // Does nothing while another task runs, or once the program is ending.
    QCoro::Task<> run(MaintenanceTask task);

    // What each task would touch now, by task id, as the latest measuring found it.
    const std::map<std::string, std::string>& measurements() const { return measurements_; }
    // Measures the tasks that can be measured, on a worker. Measurings may overlap: only the one
    // asked for last is kept, whichever ends first; one that fails changes nothing. Does nothing
    // once the program is ending.
    QCoro::Task<> measure(std::vector<MaintenanceTask> tasks);

  signals:
    void shownChanged();
    void runningTaskChanged();
    void measurementsChanged();

  private:
    StoreContext& store_;
    bool shown_ = false;
    std::optional<std::string> runningTask_;
    std::map<std::string, std::string> measurements_;
    std::uint64_t measurings_ = 0; // numbers each measuring; the last one's is kept
};

} // namespace bramwick
