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
// The same for every thread the process has now, each at its own priority: before the lowered
// threads start, when every thread there is one the windows' thread may wait for (the toolkit's
// painting helpers among them, whose threads it made before the windows' thread asked). Those
// started later inherit the turns of the thread that starts them.
bool askShortTurnsForEveryThread();

// Lowers the calling thread to `nice` with the scheduler's own turns: a thread started by one
// that asked for short turns inherits them, and a lowered thread with turns as short as the
// painting threads' would keep a woken painting thread waiting for its turn to end. False when
// the priority could not be changed (the thread then keeps its own).
bool lowerWithUsualTurns(int nice);

} // namespace bramwick::ProcessorTurns
