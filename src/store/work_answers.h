// SPDX-License-Identifier: GPL-3.0-or-later
// The answers a coroutine of the store waits for: a promise that a job on a worker pool, or a
// callback of a window, answers once, and the co_awaits on it (`run`, `reply`). Included by the
// files that start such a job; work.h declares what the store's headers name.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include "store/work.h"

namespace bramwick::StoreWork {

// A promise that takes the first answer only, from whichever thread gives it: the job's value or
// exception, or the owner's giving up or closing, whichever comes first. (In the Qt we build with,
// a QPromise given an exception after it finished loses its value and holds neither.)
template <typename T> class FirstAnswer {
  public:
    FirstAnswer() { promise_.start(); }
    QFuture<T> future() { return promise_.future(); }
    void value(T value) {
        std::lock_guard lock(mutex_);
        if (std::exchange(answered_, true)) return;
        promise_.addResult(std::move(value));
        promise_.finish();
    }
    void fail(std::exception_ptr why) {
        std::lock_guard lock(mutex_);
        if (std::exchange(answered_, true)) return;
        promise_.setException(why);
        promise_.finish();
    }

  private:
    std::mutex mutex_;
    bool answered_ = false;
    QPromise<T> promise_;
};

template <typename T>
QCoro::Task<T> Waits::answer(std::shared_ptr<Waits> waits, std::shared_ptr<FirstAnswer<T>> promise,
                             Patience patience) {
    const std::uint64_t id =
        waits->hold([promise](std::exception_ptr why) { promise->fail(why); }, patience);
    struct Release {
        Waits& waits;
        std::uint64_t id;
        ~Release() { waits.release(id); }
    } release{*waits, id};
    QFuture<T> future = promise->future();
    QFuture<void> finished(future);
    // An answer already on its way when the owner closed (a value, the job's exception, GaveUp)
    // is dropped: the coroutine unwinds as for any other close.
    try {
        co_await finished; // throws what the answer holds
    } catch (...) {
        if (waits->closed()) throw Closed();
        throw;
    }
    if (waits->closed()) throw Closed();
    co_return future.takeResult();
}

// Returns a QCoro::Task of the job's value (std::invoke_result_t<F&>).
template <typename F>
auto run(const std::shared_ptr<Waits>& waits, const Executor& executor, F job, Patience patience) {
    using T = std::invoke_result_t<F&>;
    auto promise = std::make_shared<FirstAnswer<T>>();
    // Waiting before the job starts: an executor that runs it at once still answers through the
    // event loop.
    auto answered = Waits::answer(waits, promise, patience);
    executor([promise, job = std::move(job)]() mutable {
        try {
            promise->value(job());
        } catch (...) {
            promise->fail(std::current_exception());
        }
    });
    return answered;
}

// co_await reply<T>(waits, start): hands `start` a function to call with the answer, and resumes
// with it. Only the first answer counts; an answer that never comes leaves the coroutine
// waiting.
template <typename T>
QCoro::Task<T> reply(const std::shared_ptr<Waits>& waits,
                     const std::function<void(std::function<void(T)>)>& start) {
    auto promise = std::make_shared<FirstAnswer<T>>();
    auto answered = Waits::answer(waits, promise);
    // Of two answers the first is the one taken.
    start([promise](T value) { promise->value(std::move(value)); });
    return answered;
}

} // namespace bramwick::StoreWork
