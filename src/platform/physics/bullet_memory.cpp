// Bullet's memory comes from the block pool: a collider that comes back (a block switched on
// again) or a still object moving between Bullet's trees would otherwise cost malloc calls in
// the middle of a level.
#include <LinearMath/btAlignedAllocator.h>

#include "platform/physics/world_impl.h"
#include "platform/services/block_pool.h"

namespace zk::physics_detail {
namespace {
void* poolAlloc(size_t size) { return blockPool::take(size); }
void poolFree(void* p) { blockPool::give(p); }
}  // namespace

void installBulletMemory() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(poolAlloc, poolFree);
        return true;
    }();
    (void)installed;
}

void keepBulletScratch() {
    // Bullet's collision tests make small scratch arrays (the manifolds of a compound's children)
    // that come and go within a step: a few blocks of each small size wait for them, even when a
    // level's build has just taken every block there was.
    for (std::size_t size = 16; size <= 2048; size += 16) blockPool::reserve(size, size <= 256 ? 8 : 4);
}

namespace {
// Before main, so that Bullet's first objects already come from the pool.
[[maybe_unused]] const bool kInstalledAtStart = (installBulletMemory(), true);
}  // namespace

}  // namespace zk::physics_detail
