// SPDX-License-Identifier: GPL-3.0-or-later
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/processor_turns.h"

using namespace bramwick;

namespace {

// What the kernel says of the calling thread's scheduling (sched_getattr(2)).
struct Scheduling {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
    std::uint32_t utilMin;
    std::uint32_t utilMax;
};

Scheduling schedulingOf(pid_t thread) {
    Scheduling now{};
    EXPECT_EQ(::syscall(SYS_sched_getattr, thread, &now, sizeof now, 0), 0);
    return now;
}

} // namespace

// A lowered thread (the scan's walkers) and a thread at the usual priority both keep theirs:
// only the length of their turns changes, on a kernel that lets a thread choose it.
TEST(ProcessorTurns, AThreadAskingForShortTurnsKeepsItsPriority) {
    for (int nice : {0, 10}) {
        std::thread([nice] {
            ASSERT_EQ(::setpriority(PRIO_PROCESS, 0, nice), 0);
            const bool taken = ProcessorTurns::askShortTurns();
            EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), nice);
            Scheduling now{};
            ASSERT_EQ(::syscall(SYS_sched_getattr, 0, &now, sizeof now, 0), 0);
            EXPECT_EQ(now.policy, 0u); // still a normal thread
            EXPECT_EQ(now.nice, nice);
            // Kernels before 6.12 give every normal thread the same turns and report none.
            if (taken && now.runtime != 0) {
                EXPECT_LT(now.runtime, 750'000u); // shorter than the scheduler's own turns
            }
        }).join();
    }
}

// The scan's threads are made from the windows' thread, which asked for short turns: lowered, they
// take the usual turns back, or a painting thread woken for a frame would wait for their turn to
// end. A thread the process had before the windows' thread asked gets the short turns too.
TEST(ProcessorTurns, LoweredThreadsTakeTheUsualTurnsAndThoseMadeBeforeAskingGetShortOnes) {
    std::mutex mutex;
    std::condition_variable changed;
    bool asked = false, done = false;
    pid_t earlier = 0;
    std::thread before([&] {
        std::unique_lock lock(mutex);
        earlier = pid_t(::syscall(SYS_gettid));
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return earlier != 0; });
    }
    std::thread([&] {
        asked = ProcessorTurns::askShortTurnsForEveryThread();
        const Scheduling own = schedulingOf(0);
        const Scheduling madeBefore = schedulingOf(earlier);
        std::thread([&] {
            EXPECT_TRUE(ProcessorTurns::lowerWithUsualTurns(10));
            const Scheduling lowered = schedulingOf(0);
            EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 10);
            EXPECT_EQ(lowered.nice, 10);
            EXPECT_EQ(lowered.policy, 0u);
            // Kernels before 6.12 report no turns for any thread.
            if (asked && own.runtime != 0) {
                EXPECT_LT(own.runtime, 750'000u);
                EXPECT_EQ(madeBefore.runtime, own.runtime);
                EXPECT_GT(lowered.runtime, own.runtime);
            }
        }).join();
    }).join();
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    before.join();
}

// A program the user started to run only when nothing else would (a batch or idle policy, which
// the threads inherit) keeps that policy in every thread: asked for short turns or lowered, each
// stays as the user started it, lowered only in priority.
TEST(ProcessorTurns, AThreadWithABatchPolicyKeepsIt) {
    std::thread([] {
        const sched_param none{};
        ASSERT_EQ(::sched_setscheduler(0, SCHED_BATCH, &none), 0);
        EXPECT_FALSE(ProcessorTurns::askShortTurns());
        EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
        EXPECT_TRUE(ProcessorTurns::lowerWithUsualTurns(10));
        EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
        EXPECT_EQ(::getpriority(PRIO_PROCESS, 0), 10);
    }).join();
}
