// SPDX-License-Identifier: GPL-3.0-or-later
// The C library's allocator as a program that stays in the tray all day needs it. glibc gives
// threads that allocate at the same moment heaps of their own (up to eight per processor), and a
// heap keeps what is freed in it for its next allocations: after the parallel walks, digests and
// picture decoding of each scan, what they freed stays with the process, scattered over dozens
// of heaps, a little more after every rescan.
#pragma once

namespace bramwick::Heap {

// Bounds the number of heaps, before the program's threads start: the threads share a few, so
// what one freed serves the others.
void shareFewHeaps();

// Gives back to the system what the heaps hold free (at the end of a scan or clean, when much
// was freed at once).
void giveBackFreed();

} // namespace bramwick::Heap
