/*
 * Serves small blocks from free lists by size and bigger ones straight from malloc. take() rounds
 * the size up to find a list and calls malloc when that list is empty; the header it writes in
 * front of the block later tells give() where the block belongs. A block on a list stays
 * allocated, ready for the next take(), and one mutex guards all the lists. With kPooled false the
 * public functions bypass all this.
 */
#include "platform/services/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace zk::blockPool {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// A header in front of every block says which list it goes back to. A block from malloc has
// glibc's size word where the mark would be, never the mark itself.
constexpr std::uint64_t kMark = 0x7a6b5f6275636b65ull;
constexpr std::size_t kHeader = 16, kStep = 16, kClasses = 256;  // lists up to 4 KB
constexpr std::uint32_t kDirect = UINT32_MAX;  // bigger blocks: straight back to the heap

struct Header {
    std::uint32_t sizeClass;
    std::uint32_t unused;
    std::uint64_t mark;
};
// Stepping over 16 bytes keeps the alignment malloc gave the raw block.
static_assert(sizeof(Header) == kHeader);

// Lies over the caller's part of a free block, so the lists need no memory of their own and the
// header in front stays valid for the next take().
struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* take(std::size_t size) {
        // 17 bytes give (17 + 15) / 16 = 2, a block of 32; 4080 bytes give 255, the last list, and
        // 4081 give 256, which goes direct.
        const std::size_t k = (size + kStep - 1) / kStep;
        if (k >= kClasses) return wrap(std::malloc(kHeader + size), kDirect);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (FreeBlock* b = free_[k]) {
                free_[k] = b->next;
                return b;
            }
        }
        return wrap(std::malloc(kHeader + k * kStep), static_cast<std::uint32_t>(k));
    }
    void give(void* p) noexcept {
        Header* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
        if (h->mark != kMark) {
            std::free(p);
            return;
        }
        // Tested before sizeClass is used as an index, since kDirect lies far outside free_.
        if (h->sizeClass == kDirect) {
            std::free(h);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_[h->sizeClass];
        free_[h->sizeClass] = b;
    }

    void reserve(std::size_t size, int count) {
        const std::size_t k = (size + kStep - 1) / kStep;
        if (k >= kClasses) return;
        std::lock_guard<std::mutex> lock(mutex_);
        int have = 0;
        // Counts no further than needed: with 3 blocks waiting and a count of 5, two more are
        // made.
        for (FreeBlock* b = free_[k]; b && have < count; b = b->next) ++have;
        for (; have < count; ++have) {
            auto* b = static_cast<FreeBlock*>(wrap(std::malloc(kHeader + k * kStep), static_cast<std::uint32_t>(k)));
            b->next = free_[k];
            free_[k] = b;
        }
    }

private:
    static void* wrap(void* raw, std::uint32_t sizeClass) {
        if (!raw) throw std::bad_alloc();
        auto* h = static_cast<Header*>(raw);
        h->sizeClass = sizeClass;
        h->unused = 0;
        h->mark = kMark;
        return static_cast<char*>(raw) + kHeader;
    }
    std::mutex mutex_;
    FreeBlock* free_[kClasses] = {};
};

Pool& pool() {
    static Pool* p = new Pool;  // never destroyed: blocks may come back after static destructors
    return *p;
}

}  // namespace

void* take(std::size_t size) {
    if (!kPooled) {
        if (void* p = std::malloc(size ? size : 1)) return p;
        throw std::bad_alloc();
    }
    return pool().take(size);
}

void reserve(std::size_t size, int count) {
    if (kPooled) pool().reserve(size, count);
}

void give(void* p) noexcept {
    if (!p) return;
    if (!kPooled) {
        std::free(p);
        return;
    }
    pool().give(p);
}

}  // namespace zk::blockPool
