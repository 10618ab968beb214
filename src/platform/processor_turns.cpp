// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processor_turns.h"

#include <cerrno>
#include <cstdint>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bramwick::ProcessorTurns {

namespace {

// The kernel's request for a thread's scheduling (sched_setattr(2)); glibc has no wrapper and
// no declaration of it before 2.41.
struct SchedulingRequest {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime; // for a normal thread: the length of its turns, in nanoseconds
    std::uint64_t deadline;
    std::uint64_t period;
};

// Shorter than any turn the scheduler gives by default (0.75 ms and more), long enough that a
// thread painting for ten milliseconds is not cut into too many pieces.
constexpr std::uint64_t shortTurn = 500'000;

} // namespace

bool askShortTurns() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0); // this thread's: -1 is a valid answer
    if (nice == -1 && errno != 0) return false;
    SchedulingRequest request{};
    request.size = sizeof request;
    request.policy = SCHED_OTHER;
    request.nice = nice;
    request.runtime = shortTurn;
    return ::syscall(SYS_sched_setattr, 0, &request, 0) == 0;
}

} // namespace bramwick::ProcessorTurns
