// SPDX-License-Identifier: GPL-3.0-or-later
// How long a thread of the program runs before another takes its processor. The scheduler of
// recent Linux kernels (6.12 and later) lets a thread ask for short turns: a thread that asks
// for shorter turns than the one running gets the processor as soon as it wakes, where it would
// otherwise wait for the running thread's turn to end (a few milliseconds, every time it wakes).
// Its share of the processors stays what its priority gives it.
#pragma once

namespace bramwick::ProcessorTurns {

// Asks for short turns for the calling thread, at the priority it has: for a thread a person
// waits for (the window's thread, and the threads it waits for while it paints) while lowered
// threads keep every processor busy. False when the kernel did not take it (an older kernel
// gives every thread the same turns); the thread then runs as before.
bool askShortTurns();

} // namespace bramwick::ProcessorTurns
