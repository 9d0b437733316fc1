/*
 * Pays rewards as arrows that fly from the ball to the HUD. A pick-up hides itself and passes its
 * total to ArrowRewarder, whose update launches pooled arrows `delay` apart. An arrow shrinks its
 * local offset to zero, then hands itself to done, which adds it to the counter and returns it to
 * the pool.
 */
#include "gadgets/arrow_reward.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene.h"
#include "ui/level_gui.h"

namespace zk {

void RewardTrigger::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball) return;
    gameObject().setActive(false);
    ball->column->level->arrowRewarder->reward(total);
}

void ArrowReward::onEnable() {
    startTime = Time::time();
    initialPosition = gameObject().localPosition();
}

void ArrowReward::update() {
    const float elapsed = Time::time() - startTime;
    if (elapsed <= duration) {
        // The offset from the parent's origin shrinks linearly: with duration 2, half of it is
        // left after 1 s.
        gameObject().setLocalPosition(initialPosition * ((duration - elapsed) / duration));
    } else if (arrowRewarder) {
        arrowRewarder->done(*this);
    }
}

void ArrowRewarder::start() {
    // A prefab without an ArrowReward makes make() return null, which ends the loop instead of
    // cloning forever.
    while (created_ < kPrefill && make()) {
    }
}

ArrowReward* ArrowRewarder::make() {
    GameObject& clone = instantiate(*arrowRewardPrefab, level->fcamera->rewardPosition.get());
    clone.setActive(false);
    ArrowReward* arrow = clone.getComponent<ArrowReward>();
    if (!arrow) return nullptr;
    arrow->arrowRewarder.reset(this);
    ++created_;
    pool.emplace_back(arrow);
    return arrow;
}

void ArrowRewarder::reward(int count) {
    if (count <= 0 || !gameObject().activeInScene()) return;
    if (pendingCount_ == kMaxPending) {
        // Fold into the newest reward: the arrows still land, only later.
        pending_[pendingCount_ - 1].count += count;
        return;
    }
    pending_[pendingCount_++] = Pending{Time::time(), count, 0};
    update();  // the first arrow leaves at once
}

void ArrowRewarder::update() {
    const float now = Time::time();
    for (int i = 0; i < pendingCount_;) {
        Pending& p = pending_[i];
        // Arrow k is due at from + delay * k, so a long frame launches several: with delay 0.1 and
        // 0.25 s gone, arrows 0, 1 and 2 have left.
        while (p.launched < p.count && now >= p.from + delay * static_cast<float>(p.launched)) {
            ++p.launched;
            launch();
        }
        if (p.launched >= p.count) {
            for (int j = i + 1; j < pendingCount_; ++j) pending_[j - 1] = pending_[j];
            --pendingCount_;
        } else {
            ++i;
        }
    }
}

void ArrowRewarder::launch() {
    ArrowReward* arrow = nullptr;
    while (!pool.empty() && !arrow) {
        arrow = pool.front().get();
        pool.pop_front();
    }
    if (!arrow) {
        if (!make()) return;
        arrow = pool.front().get();
        pool.pop_front();
    }
    GameObject& obj = arrow->gameObject();
    const Vec3 b = level->column->ball->gameObject().position();
    obj.setPosition(Vec3(b.x, b.y, obj.position().z));
    // Activation follows placement because onEnable takes the current local position as the start
    // of the flight.
    obj.setActive(true);
}

void ArrowRewarder::done(ArrowReward& arrow) {
    const float now = Time::unscaledTime();
    // Arrows landing 0.1 s apart under the default 0.15 s interval sound on every other one, but
    // each is still counted below.
    if (now - lastShot >= minShotInterval) {
        lastShot = now;
        if (arrow.clip) sound->playOneShot(arrow.clip);
    }
    arrow.gameObject().setActive(false);
    level->levelGUI->arrowsGUI->addArrow();
    pool.emplace_back(&arrow);
}

}  // namespace zk
