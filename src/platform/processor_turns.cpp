// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/processor_turns.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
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

// For thread `thread` of this process, 0 being the calling one.
bool ask(pid_t thread, int nice, std::uint64_t turn) {
    SchedulingRequest request{};
    request.size = sizeof request;
    request.policy = SCHED_OTHER;
    request.nice = nice;
    request.runtime = turn; // none: the scheduler's own
    return ::syscall(SYS_sched_setattr, thread, &request, 0) == 0;
}

bool askShortTurnsFor(pid_t thread) {
    // A thread made to run only when nothing else would (SCHED_IDLE, SCHED_BATCH) keeps that.
    if (::sched_getscheduler(thread) != SCHED_OTHER) return false;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(thread)); // -1 is a valid answer
    if (nice == -1 && errno != 0) return false;
    return ask(thread, nice, shortTurn);
}

} // namespace

bool askShortTurns() {
    return askShortTurnsFor(0);
}

bool askShortTurnsForEveryThread() {
    DIR* threads = ::opendir("/proc/self/task");
    if (!threads) return askShortTurns();
    bool taken = true;
    while (const dirent* entry = ::readdir(threads)) {
        if (entry->d_name[0] == '.') continue;
        const pid_t thread = pid_t(std::strtol(entry->d_name, nullptr, 10));
        if (thread > 0 && !askShortTurnsFor(thread)) taken = false;
    }
    ::closedir(threads);
    return taken;
}

bool lowerWithUsualTurns(int nice) {
    // Only a normal thread may have been given short turns; asking for the usual ones would make
    // one that runs only when nothing else would (SCHED_IDLE, SCHED_BATCH) a normal thread.
    if (::sched_getscheduler(0) == SCHED_OTHER && ask(0, nice, 0)) return true;
    return ::setpriority(PRIO_PROCESS, 0, nice) == 0; // a kernel without sched_setattr(2)
}

} // namespace bramwick::ProcessorTurns
