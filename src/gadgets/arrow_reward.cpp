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
        gameObject().setLocalPosition(initialPosition * ((duration - elapsed) / duration));
    } else if (arrowRewarder) {
        arrowRewarder->done(*this);
    }
}

void ArrowRewarder::reward(int count) {
    for (int i = 0; i < count; ++i) startSequence(CoReward(delay * static_cast<float>(i)));
}

Sequence ArrowRewarder::CoReward(float wait) {
    co_await waitSeconds(wait);
    launch();
}

void ArrowRewarder::launch() {
    ArrowReward* arrow = nullptr;
    while (!pool.empty() && !arrow) {
        arrow = pool.front().get();
        pool.pop_front();
    }
    if (!arrow) {
        GameObject& clone = instantiate(*arrowRewardPrefab, level->fcamera->rewardPosition.get());
        clone.setActive(false);
        arrow = clone.getComponent<ArrowReward>();
        if (!arrow) return;
        arrow->arrowRewarder.reset(this);
        ++created_;
    }
    GameObject& obj = arrow->gameObject();
    const Vec3 b = level->column->ball->gameObject().position();
    obj.setPosition(Vec3(b.x, b.y, obj.position().z));
    obj.setActive(true);
}

void ArrowRewarder::done(ArrowReward& arrow) {
    const float now = Time::unscaledTime();
    if (now - lastShot >= minShotInterval) {
        lastShot = now;
        if (arrow.clip) sound->playOneShot(arrow.clip);
    }
    arrow.gameObject().setActive(false);
    level->levelGUI->arrowsGUI->addArrow();
    pool.emplace_back(&arrow);
}

}  // namespace zk
