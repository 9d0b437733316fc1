#include "autoplay/autoplayer.h"

#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/tuning.h"
#include "gadgets/sign.h"
#include "platform/loop/engine.h"
#include "ui/end_level_gui.h"
#include "ui/gui_3d.h"

namespace zk {
namespace {

float headingOf(const Vec3& p) { return glm::degrees(std::atan2(p.x, p.z)); }

bool isMainUpSign(const Sign& s) {
    return s.gameObject().up().y > 0.5f && s.height >= tuning::kSignHeight * 0.9f;
}

}  // namespace

const std::vector<Autoplayer::BlockSigns>& Autoplayer::blockSigns() const {
    const auto& blocks = level->column->blocks;
    bool same = blockSigns_.size() == blocks.size();
    for (size_t i = 0; same && i < blocks.size(); ++i) same = blockSigns_[i].block == blocks[i];
    if (same) return blockSigns_;
    blockSigns_.resize(blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
        BlockSigns& bs = blockSigns_[i];
        bs.block = blocks[i];
        bs.signs.clear();
        if (!bs.block) continue;
        scratch_.clear();
        bs.block->gameObject().getComponentsInChildren<Sign>(scratch_, true);
        for (Sign* s : scratch_) bs.signs.emplace_back(s);
    }
    return blockSigns_;
}

template <class F>
void Autoplayer::forEachMainUpSign(F&& f) const {
    for (const BlockSigns& bs : blockSigns()) {
        Block* b = bs.block.get();
        if (!b || !b->gameObject().activeInScene()) continue;
        for (const Ref<Sign>& ref : bs.signs) {
            Sign* s = ref.get();
            if (s && s->gameObject().activeInScene() && isMainUpSign(*s)) f(s);
        }
    }
}

Sign* Autoplayer::target() const {
    const Ball& ball = *level->column->ball;
    const float yb = ball.gameObject().position().y;
    const bool rising = ball.body->velocity().y > 0.5f;
    Sign* best = nullptr;
    float bestY = 1e9f;
    forEachMainUpSign([&](Sign* s) {
        if (!s->armed()) return;
        const float ys = s->gameObject().position().y;
        // Its trigger is still ahead of the ball (or holds it).
        if (ys < yb - tuning::kSignReach + 0.1f) return;
        // A rising ball inside a sign's trigger has met it already (a ball shot up by a jelly
        // pad is thrown on without spending the sign): look past it.
        if (rising && yb > ys - tuning::kSignReach - tuning::kBallRadius) return;
        if (ys < bestY) {
            bestY = ys;
            best = s;
        }
    });
    return best;
}

int Autoplayer::stepsTo(const Sign& s) const {
    Column& col = *level->column;
    const float nutHeading = headingDegrees(col.nut->gameObject().rotation());
    const float refHeading = headingDegrees(col.nut->reference->rotation());
    const float phi = headingOf(s.gameObject().position()) - nutHeading;  // in the nut's frame
    const float delta = wrapDegrees(-phi - refHeading);
    return static_cast<int>(std::lround(delta / 45.0f));
}

bool Autoplayer::waitingForBoost() const {
    // Right after a boost the ball is still below the sign that threw it, next to that block's
    // obstacles: turn only once it has climbed past the sign.
    Column& col = *level->column;
    const float yb = col.ball->gameObject().position().y;
    const bool invisible = col.ball->gameObject().layer() == col.ball->invisibleLayerNumber();
    bool waiting = false;
    forEachMainUpSign([&](Sign* s) {
        // A sign the ball has met: spent, or left armed because the ball flew invisible.
        if (s->armed() && !invisible) return;
        const float ys = s->gameObject().position().y;
        if (yb < ys - 0.3f && yb > ys - tuning::kSignReach - 0.4f &&
            col.ball->body->velocity().y > 0)
            waiting = true;
    });
    return waiting;
}

void Autoplayer::tapScreen(float x, float y) {
    Engine::current().input().tap(x, y);
    lastTapFrame_ = Engine::current().time().frameCount;
    ++taps_;
}

void Autoplayer::press(Button* b) {
    if (!b || !b->gameObject().activeInScene()) return;
    auto* rt = b->gameObject().getComponent<RectTransform>();
    if (!rt) {
        b->click();
        return;
    }
    const Vec2 c = rt->screenCenter();
    tapScreen(c.x, c.y);
}

void Autoplayer::update() {
    Engine& e = Engine::current();
    // One tap at a time: wait until the last one has been seen by the game.
    if (e.time().frameCount <= lastTapFrame_ + 1) return;

    if (driveMenus) {
        if (gotItButton->gameObject().activeInScene()) {
            press(gotItButton.get());
            return;
        }
        // One touch opens an offered gift; a second would open the shop.
        if (giftButton && gui3D && giftButton->gameObject().activeInScene() && gui3D->gameObject().activeInScene()) {
            if (!gui3D->open && !giftTapped_) {
                giftTapped_ = true;
                press(giftButton.get());
                return;
            }
        } else {
            giftTapped_ = false;
        }
        if (nextButton->gameObject().activeInScene()) {
            if (endShownAt_ < 0) endShownAt_ = Time::unscaledTime();
            if (Time::unscaledTime() - endShownAt_ >= endScreenPause) {
                endShownAt_ = -1;
                press(nextButton.get());
            }
            return;
        }
        endShownAt_ = -1;
        if (playButton->gameObject().activeInScene()) {
            press(playButton.get());
            return;
        }
    }

    Ball& ball = *level->column->ball;
    if (ball.body->isKinematic() || Time::timeScale() <= 0) return;
    Sign* s = target();
    if (!s || waitingForBoost()) return;
    const int steps = stepsTo(*s);
    if (steps == 0) return;
    const float w = static_cast<float>(e.input().screenWidth());
    const float h = static_cast<float>(e.input().screenHeight());
    tapScreen(steps > 0 ? w * 0.75f : w * 0.25f, h * 0.4f);
}

}  // namespace zk
