#pragma once
// The HUD's edge markers: when the next armed sign above the ball sits on a face the player cannot
// see (two faces or more round from the front one), a small marker at that side of the screen,
// level with the sign, says which way it lies. A tap on that side turns the sign's face towards
// the player. The marker pulses gently unless "reduce motion" is on.
#include <vector>

#include "core/fwd.h"
#include "platform/scene/component.h"

namespace zk {

class EdgeMarker : public ComponentT<EdgeMarker> {
public:
    Ref<Level> level;
    Ref<GameObject> left;   // the markers, one per screen edge (UI objects)
    Ref<GameObject> right;
    float reach = 6;           // how far above the ball (units) the next sign is looked for
    float hiddenAngle = 67.5f; // degrees round the column beyond which a face is out of sight
    float bottom = 0.22f, top = 0.78f;  // the markers' range of heights, shares of the view

    // After every update, so a sign that re-armed or fired this frame counts as it now is.
    void lateUpdate() override;
    void onDisable() override;

    float lead = 1.5f;         // a sign in sight at most this far above the hidden one makes the marker needless

    // The lowest armed upward sign above the ball within reach, or null.
    Sign* nextSign();
    // Where the marked sign lies: -1 left, 1 right, 0 in sight or none.
    int side() const { return side_; }

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("left", left, required);
        v("right", right, required);
    }

private:
    void collect();
    // The lowest armed upward sign above the ball within reach, in sight or out of it.
    Sign* lowest(bool inSight);
    float offFront(const Sign& s) const;
    bool servedInSight(float yHidden);
    void show(int side, float height);
    // The level's signs, gathered once per build, with where each arrow sits in its block: most
    // blocks are hidden, and a hidden block's signs are ruled out by height from the block's
    // pose alone, without bringing every arrow's world pose up to date each frame.
    struct SignEntry {
        Ref<Sign> sign;
        Ref<Block> block;
        Vec3 inBlock{0};            // the arrow's position in the block's frame
        uint64_t stamp = ~0ull;     // the arrow's pose stamp below the block when inBlock was taken
        bool inside = false;        // the arrow is a descendant of the block
    };
    RuntimeOnly<std::vector<SignEntry>> signs_;
    // One block's run of signs_. While nothing in the block moved against it, the box round its
    // arrows in its frame rules all of them out by height at once: the column's hidden blocks
    // cost one test each instead of one per sign.
    struct BlockSpan {
        size_t begin = 0, end = 0;
        uint64_t subtree = ~0ull;   // the block's subtree pose stamp when the box was taken
        bool boxed = false;         // false: some arrow is not in the block; signs one by one
        Vec3 lo{0}, hi{0};          // the box round the arrows' positions in the block's frame
    };
    RuntimeOnly<std::vector<BlockSpan>> spans_;
    uint64_t hierarchySeen_ = ~0ull;
    void checkHierarchy();
    // Takes e's place in its block again when anything between the arrow and the block moved;
    // true when it did.
    bool retake(SignEntry& e, const GameObject& block, const GameObject& arrow);
    // False when `e` cannot hold an armed sign between heights lo and hi (exclusive, inclusive);
    // true when it might (then its arrow is read exactly).
    bool mayBeWithin(SignEntry& e, float lo, float hi);
    // True when no sign of the span can lie between heights lo and hi (same bounds).
    bool spanOut(BlockSpan& span, float lo, float hi);
    // The world height row of the last block looked at (a block's signs come one after another).
    const GameObject* rowOf_ = nullptr;
    Vec4 heightRow_{0};
    std::vector<Sign*> scratch_;
    // The blocks the signs were gathered from (handles: a new block may reuse an old address).
    RuntimeOnly<Ref<Block>> builtFirst_;
    RuntimeOnly<Ref<Block>> builtLast_;
    size_t builtCount_ = 0;
    int side_ = 0;
    float clock_ = 0;
};

}  // namespace zk
