// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/heap.h"

#include <malloc.h>

namespace bramwick::Heap {

namespace {

// Enough that the parallel walks and digests rarely wait on one another's heap.
constexpr int heaps = 4;

} // namespace

void shareFewHeaps() {
    ::mallopt(M_ARENA_MAX, heaps);
}

void giveBackFreed() {
    ::malloc_trim(0);
}

} // namespace bramwick::Heap
