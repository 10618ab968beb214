// SPDX-License-Identifier: GPL-3.0-or-later
// How the store's coroutines wait: for a job on a worker pool, for a callback of a window (the
// folder chooser), or for a sibling coroutine to finish. A job or a callback answers a QPromise,
// and the coroutine awaits its QFuture with QCoro, which resumes it on the store's own thread
// through its event loop: never inside a worker, never inside the call that delivered the
// answer. What QCoro does not do is end those waits when the store goes; `Waits` does.
//
// The promises and their co_awaits (`run`, `reply`) are in work_answers.h, which only the files
// that start a job include: the store's header, read by every window, names them without paying
// for QFuture and QPromise.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace bramwick::StoreWork {

using Job = std::function<void()>;
// Runs a job some time later, on some thread. Tests pass one that queues jobs until told.
using Executor = std::function<void(Job)>;

// What a co_await throws when the object it waited for went away first.
class Closed : public std::exception {
  public:
    const char* what() const noexcept override { return "the store is gone"; }
};

// What a co_await throws when the owner gave up waiting for the job (Waits::giveUp).
class GaveUp : public std::exception {
  public:
    const char* what() const noexcept override { return "no longer waited for"; }
};

// Whether `failure` is a GaveUp.
bool gaveUp(const std::exception_ptr& failure);

// Whether the owner may stop waiting for a job before it answers. Only a job whose answer can be
// done without (a measurement) is given up: one that removes files is always waited for, so what
// it removed is known.
enum class Patience { untilAnswered, untilGivenUp };

// A job's promise (work_answers.h).
template <typename T> class FirstAnswer;

// Every wait of one owner's coroutines still under way. Only the owner's thread uses it; workers
// touch only their promise, which outlives the owner when they do.
class Waits {
  public:
    // Called by the owner before it goes. A coroutine still waiting would wait forever and its
    // frame, with all it holds, would never be freed: each is resumed once more, its co_await
    // throws Closed, and it unwinds (touching nothing of the owner but its own locals). So does
    // one whose wait was given up and whose answer is still on its way. An answer that comes
    // after this is dropped.
    void close();
    bool closed() const { return closed_; }
    // Answers every wait made `Patience::untilGivenUp` that is still under way: its co_await
    // throws GaveUp, through the event loop as any answer comes. The job runs on; its answer is
    // dropped.
    void giveUp();

    // The coroutines of this thread waiting for a sibling (a `Wakeup`).
    void park(std::coroutine_handle<> waiting) { parked_.push_back(waiting); }
    void unpark(std::coroutine_handle<> waiting) { std::erase(parked_, waiting); }

    // The promise's answer, awaited: its value, the exception it was given, or Closed once the
    // owner closed. Until it comes, the promise is held here (an executor that drops a job leaves
    // the coroutine waiting, not resumed with nothing).
    template <typename T>
    static QCoro::Task<T> answer(std::shared_ptr<Waits> waits,
                                 std::shared_ptr<FirstAnswer<T>> promise,
                                 Patience patience = Patience::untilAnswered);

  private:
    // What answers an awaited promise with the exception it is given (unless it has its answer).
    using Answer = std::function<void(std::exception_ptr)>;
    std::uint64_t hold(Answer answer, Patience patience);
    void release(std::uint64_t id) { held_.erase(id); }

    bool closed_ = false;
    std::vector<std::coroutine_handle<>> parked_;
    struct Held {
        Answer answer; // none once given up
        Patience patience;
    };
    std::map<std::uint64_t, Held> held_;
    std::uint64_t nextId_ = 0;
};

// co_await run(waits, executor, job): the job's value, computed through the executor. An
// exception of the job is thrown again at the co_await. Defined in work_answers.h, which a file
// that runs a job includes: its return type is deduced there, so a file without it does not
// compile (rather than failing to link).
template <typename F>
auto run(const std::shared_ptr<Waits>& waits, const Executor& executor, F job,
         Patience patience = Patience::untilAnswered);

// What an awaited task ended with: its value, or else what it threw.
template <typename T> struct Attempt {
    std::optional<T> value;
    std::exception_ptr failure; // when there is no value
    // The owner gave up waiting for the job (Waits::giveUp): no failure of the job itself.
    bool gaveUp() const { return failure && StoreWork::gaveUp(failure); }
};

// co_await attempt(task): what the task ended with, a value or a failure, caught. Only Closed is
// thrown on: the owner is gone, so nothing of it may be touched, not even to say what failed.
// Every wait that catches a task's failure goes through here, so none can catch Closed.
template <typename T> QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task) {
    Attempt<T> ended;
    try {
        ended.value = co_await task;
    } catch (const Closed&) {
        throw;
    } catch (...) {
        ended.failure = std::current_exception();
    }
    co_return ended;
}
// A task without a value: what it threw, if anything.
template <> struct Attempt<void> { std::exception_ptr failure; };
QCoro::Task<Attempt<void>> attempt(QCoro::Task<> task);

// Runs `clear` when it goes out of scope, however the coroutine that holds it ends (a value, an
// exception), so no busy flag stays set for good; but never once the store is gone (a coroutine
// unwinding because its store closed touches nothing of it).
class ClearOnExit {
  public:
    ClearOnExit(std::shared_ptr<Waits> waits, std::function<void()> clear)
        : waits_(std::move(waits)), clear_(std::move(clear)) {}
    ClearOnExit(const ClearOnExit&) = delete;
    ClearOnExit& operator=(const ClearOnExit&) = delete;
    ~ClearOnExit() {
        if (clear_ && !waits_->closed()) clear_();
    }
    // Clears now, once.
    void now() {
        if (auto clear = std::exchange(clear_, {})) clear();
    }

  private:
    std::shared_ptr<Waits> waits_;
    std::function<void()> clear_;
};

// Coroutines of the owner's thread waiting for something to change (a slot in the window of
// scans). They are parked in the waits too, so closing them unwinds these.
class Wakeup {
  public:
    explicit Wakeup(Waits& waits) : waits_(waits) {}

    auto wait() {
        struct Awaiter {
            Wakeup& wakeup;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiting) {
                wakeup.waits_.park(waiting);
                wakeup.waiting_.push_back(waiting);
            }
            void await_resume() const {
                if (wakeup.waits_.closed()) throw Closed();
            }
        };
        return Awaiter{*this};
    }
    // Resumes every coroutine waiting now, in the order they began to wait. One of them may end
    // the coroutine that holds this object: nothing of it is touched once the first resumes.
    void notify() {
        auto waiting = std::exchange(waiting_, {});
        Waits& waits = waits_;
        for (auto handle : waiting)
            waits.unpark(handle);
        for (auto handle : waiting)
            handle.resume();
    }

  private:
    Waits& waits_;
    std::vector<std::coroutine_handle<>> waiting_;
};

} // namespace bramwick::StoreWork
