#pragma once
// Recycled heap blocks, kept on free lists by size: what comes and goes all through a level
// (coroutine frames of short sequences, Bullet's broadphase entries) is handed out again instead
// of costing a malloc each time. One pool for the process, never torn down, so a block may be
// given back at any time, even while the program exits. Under AddressSanitizer it is plain
// malloc and free, so that a use after free is still caught.
#include <cstddef>

namespace zk::blockPool {

// A block of at least `size` bytes, aligned like malloc's; throws std::bad_alloc when the heap
// is exhausted.
void* take(std::size_t size);
// Gives back a block from take(), or one that came from malloc (it goes to free): a library
// that started on malloc can switch to the pool with blocks still out.
void give(void* p) noexcept;
// Makes sure `count` blocks of `size` bytes wait on their free list, so the first takes of a size
// made in the middle of a level find one there. Nothing under AddressSanitizer.
void reserve(std::size_t size, int count);

}  // namespace zk::blockPool
