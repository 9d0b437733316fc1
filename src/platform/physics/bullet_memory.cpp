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

namespace {
// Before main, so that Bullet's first objects already come from the pool.
[[maybe_unused]] const bool kInstalledAtStart = (installBulletMemory(), true);
}  // namespace

}  // namespace zk::physics_detail
