#pragma once
// Reward arrows: pick-ups in the blocks, and pooled arrows that fly from the ball to the HUD's
// arrow counter.
#include <memory>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"
#include "platform/services/ring_queue.h"

namespace zk {

class RewardTrigger : public ComponentT<RewardTrigger> {
public:
    int total = 1;  // arrows a pick-up is worth
    void onTriggerEnter(Collider& other) override;
};

class ArrowReward : public ComponentT<ArrowReward> {
public:
    Ref<ArrowRewarder> arrowRewarder;
    std::shared_ptr<AudioClip> clip;
    float duration = 2;  // seconds of flight from the ball to the counter

    void onEnable() override;
    void update() override;
    void visitRefs(RefVisitor& v) override { v("arrowRewarder", arrowRewarder); }

private:
    float startTime = 0;
    Vec3 initialPosition{0};
};

class ArrowRewarder : public ComponentT<ArrowRewarder> {
public:
    Ref<Level> level;
    Ref<GameObject> arrowRewardPrefab;
    float delay = 0.1f;  // seconds between the arrows of one reward
    Ref<AudioSource> sound;
    RingQueue<Ref<ArrowReward>> pool;  // idle arrows: taken from the front, returned at the back
    float minShotInterval = 0.15f;  // least seconds between two landing sounds

    // Arrows made when the level starts: the biggest praise (a turbine's 25) with the arrows of
    // smaller rewards still in flight, so no reward creates one mid-climb.
    static constexpr int kPrefill = 40;
    // Rewards being paid at once, each launching its arrows `delay` apart.
    static constexpr int kMaxPending = 16;

    void start() override;
    void update() override;
    void reward(int count);
    void done(ArrowReward& arrowReward);
    // Arrows created so far (in the pool or flying); the pool only ever grows to the peak.
    int created() const { return created_; }

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("arrowRewardPrefab", arrowRewardPrefab, required);
        v("sound", sound, required);
    }

private:
    struct Pending {
        float from = 0;   // scaled time the reward was given
        int count = 0;    // arrows it pays
        int launched = 0; // arrows already on their way
    };
    ArrowReward* make();
    void launch();
    float lastShot = 0;
    int created_ = 0;
    Pending pending_[kMaxPending];
    int pendingCount_ = 0;
};

}  // namespace zk
