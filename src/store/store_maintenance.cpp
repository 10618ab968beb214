// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/store_maintenance.h"

#include "store/store_context.h"
#include "store/work_answers.h"

namespace bramwick {

StoreMaintenance::StoreMaintenance(StoreContext& store) : store_(store) {}

void StoreMaintenance::setShown(bool shown) {
    shown_ = shown;
    emit shownChanged();
}

// Returns at once while a task's id is held or the store is ending; otherwise the flag holds this
// task's id while the operation runs and clears it when lowered, emitting runningTaskChanged both
// times.
QCoro::Task<> StoreMaintenance::run(MaintenanceTask task) {
    if (runningTask_ || store_.ending()) co_return;
    auto running = store_.operation(
        task.name,
        [this, id = task.id](bool raised) {
            if (raised)
                runningTask_ = id;
            else
                runningTask_.reset();
            emit runningTaskChanged();
        },
        [this, task](StoreWork::ClearOnExit& busy) -> QCoro::Task<> {
            // Read before the task runs, so gainSince reports only what this task freed, or 0 when
            // either reading is missing.
            const auto before = store_.availableNow();
            auto resultWork = store_.onUserPool(
                [run = store_.services().runMaintenance, task] { return run(task); });
            const auto result = co_await resultWork;
            // Lowers the flag early, so the task no longer shows as running while the disk is read
            // again and the record and report are made.
            busy.now();
            store_.refreshDisk();
            const std::int64_t gain = store_.gainSince(before);
            if (auto entry =
                    StoreText::maintenanceRecord(task.name, task.detail, result.succeeded, gain))
                store_.record(entry->title, entry->detail);
            store_.setReport(
                StoreText::maintenanceReport(task.name, result.succeeded, result.output, gain));
        });
    co_await running;
}

QCoro::Task<> StoreMaintenance::measure(std::vector<MaintenanceTask> tasks) {
    if (store_.ending()) co_return;
    // Measurings 1 and 2 overlap: when 1 ends last, 1 != 2, so its result is dropped.
    const std::uint64_t measuring = ++measurings_;
    auto measuringWork = store_.onUserPool(
        [tasks] {
            std::map<std::string, std::string> found;
            for (const auto& task : tasks)
                if (task.measure)
                    if (auto text = task.measure()) found.emplace(task.id, *text);
            return found;
        },
        StoreWork::Patience::untilGivenUp);
    auto attempting = StoreWork::attempt(std::move(measuringWork));
    auto measured = co_await attempting;
    // A failed measuring has no value, so the last measurements stay.
    if (!measured.value || measuring != measurings_) co_return;
    measurements_ = std::move(*measured.value);
    emit measurementsChanged();
}

} // namespace bramwick
