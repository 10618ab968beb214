// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdint>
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
