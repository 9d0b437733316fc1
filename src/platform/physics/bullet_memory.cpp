// Bullet's memory, recycled: a collider that comes back (a block switched on again) or a still
// object moving between Bullet's trees would otherwise cost malloc calls in the middle of a
// level. Freed blocks are kept on lists by size and handed out again; big blocks (arrays that
// grow once) go straight to the C heap. Under AddressSanitizer Bullet keeps the C heap, so
// that a use after free is still caught.
#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "platform/physics/world_impl.h"

namespace zk::physics_detail {
namespace {

// A header in front of every block says which list it goes back to. Blocks that Bullet got
// before the pool was installed have glibc's size word in that place, never the mark.
constexpr std::uint64_t kMark = 0x7a6b5f6275636b65ull;
constexpr std::size_t kHeader = 16, kStep = 16, kClasses = 64;  // lists up to 1 KB
constexpr std::uint32_t kDirect = UINT32_MAX;

struct Header {
    std::uint32_t sizeClass;
    std::uint32_t unused;
    std::uint64_t mark;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
    FreeBlock* next;
};

class Pool {
public:
    void* take(std::size_t size) {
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
    void give(void* p) {
        if (!p) return;
        Header* h = reinterpret_cast<Header*>(static_cast<char*>(p) - kHeader);
        if (h->mark != kMark) {
            std::free(p);  // allocated by the C heap before the pool was installed
            return;
        }
        if (h->sizeClass == kDirect) {
            std::free(h);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_[h->sizeClass];
        free_[h->sizeClass] = b;
    }

private:
    static void* wrap(void* raw, std::uint32_t sizeClass) {
        if (!raw) return nullptr;
        auto* h = static_cast<Header*>(raw);
        h->sizeClass = sizeClass;
        h->unused = 0;
        h->mark = kMark;
        return static_cast<char*>(raw) + kHeader;
    }
    std::mutex mutex_;
    FreeBlock* free_[kClasses] = {};
};

// Never destroyed: Bullet objects of static lifetime may be freed after every destructor ran.
Pool& pool() {
    static Pool* p = new Pool;
    return *p;
}

void* poolAlloc(size_t size) { return pool().take(size); }
void poolFree(void* p) { pool().give(p); }

}  // namespace

void installBulletMemory() {
#if !defined(__SANITIZE_ADDRESS__)
    static const bool installed = [] {
        btAlignedAllocSetCustom(poolAlloc, poolFree);
        return true;
    }();
    (void)installed;
#endif
}

namespace {
// Before main, so that Bullet's first objects already come from the pool.
[[maybe_unused]] const bool kInstalledAtStart = (installBulletMemory(), true);
}  // namespace

}  // namespace zk::physics_detail
