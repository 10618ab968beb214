// SPDX-License-Identifier: GPL-3.0-or-later
// What the store's facets (its vitals, uninstalls and maintenance) use of the store that owns
// them, and the one way the store and its facets run a long operation. The store is the one
// implementation; a facet reaches its store through this and nothing else. Used on the store's
// thread only.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "engine/cleaner.h"
#include "engine/models.h"
#include "platform/running_apps.h"
#include "store/messages.h"
#include "store/store_services.h"
#include "store/work.h"

namespace bramwick {

// An operation's busy flag: raised with true as the operation starts, lowered with false as it
// ends.
using BusyFlag = std::function<void(bool raised)>;

class StoreContext {
  public:
    // Runs `work(busy)`, a coroutine, as one operation: `flag` is up while it runs, unless the
    // work lowers it sooner with `busy.now()` (a clean's flag drops before it measures again).
    // What the work throws becomes the report under `title`, once the flag is down. When the
    // store goes meanwhile, the operation unwinds touching nothing of it.
    template <typename Work> QCoro::Task<> operation(std::string title, BusyFlag flag, Work work);

    // co_await onUserPool(job): the job's value, computed on the user pool.
    template <typename F>
    auto onUserPool(F job, StoreWork::Patience patience = StoreWork::Patience::untilAnswered) {
        return StoreWork::run(waits(), services().userWork, std::move(job), patience);
    }
    StoreWork::ClearOnExit clearOnExit(std::function<void()> clear) {
        return StoreWork::ClearOnExit(waits(), std::move(clear));
    }

    virtual const StoreServices& services() const = 0;
    virtual const std::shared_ptr<StoreWork::Waits>& waits() const = 0;
    // The program is ending (Store::endWork): nothing new starts.
    virtual bool ending() const = 0;
    virtual RunningApplications& applications() const = 0;

    // The banner.
    virtual void setReport(const StoreText::ReportText& text) = 0;
    // What `failure` holds becomes the report under `title`.
    virtual void reportFailure(std::string_view title, std::exception_ptr failure) = 0;
    // Adds a record to the history and saves it at once.
    virtual void record(const std::string& title, const std::string& detail) = 0;

    // The disk. False when the figures could not be read (the last ones stay).
    virtual bool refreshDisk() = 0;
    // The free space read afresh, the "before" of work that reports what it freed: the last
    // timer's reading can be a minute old (space already back, other programs writing). None
    // when the volume cannot be read now.
    virtual std::optional<std::int64_t> availableNow() = 0;
    // How much the free space rose since `before`: 0 unless both readings are known, so a
    // volume that could not be read before the work never shows its whole free space as freed.
    virtual std::int64_t gainSince(std::optional<std::int64_t> before) const = 0;

    // Work changed the outcome's items: the categories of `ids` and every other that listed one
    // of the items (or a file or folder inside or around one) are measured again, one after
    // another, and nothing measured before the change is listed after it.
    virtual QCoro::Task<> measureAgain(std::vector<std::string> ids, Cleaner::Outcome outcome) = 0;
    // Shows the items in the file manager.
    virtual void reveal(const std::vector<ScanItem>& items) = 0;

  protected:
    ~StoreContext() = default;
};

template <typename Work>
QCoro::Task<> StoreContext::operation(std::string title, BusyFlag flag, Work work) {
    std::exception_ptr failure;
    {
        flag(true);
        auto busy = clearOnExit([flag] { flag(false); });
        auto running = work(busy);
        auto attempting = StoreWork::attempt(std::move(running));
        auto ended = co_await attempting;
        failure = ended.failure;
    }
    if (failure) reportFailure(title, failure);
}

} // namespace bramwick
