#include "autoplay/autoplayer.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/tuning.h"
#include "gadgets/sign.h"
#include "platform/loop/engine.h"
#include "ui/end_level_gui.h"

namespace zk {
namespace {

using namespace tuning;

float headingOf(const Vec3& p) { return glm::degrees(std::atan2(p.x, p.z)); }

// Heights of the ball's centre where it touches a sign's trigger from below and leaves it above.
float contactOf(float signY) { return signY - kSignReach - kBallRadius; }
float topOf(float signY) { return signY + kSignTop + kBallRadius; }
// Degrees off the front within which a sign's trigger still meets the ball on its rail.
constexpr float kFacing = 20.0f;
// Scaled seconds a throw is given, after the ball is expected at a sign, before the autoplayer
// counts on it: the trigger answers at the next physics step, and turning away sooner would
// take the sign from under the ball.
constexpr float kThrowMargin = 0.08f;
// How far above the top of its flight the autoplayer still expects the ball to reach a sign.
constexpr float kReachSlack = 0.05f;

}  // namespace

Sign* Autoplayer::target() const {
    return target_ >= 0 && target_ < static_cast<int>(views_.signs.size()) ? views_.signs[target_].sign.get()
                                                                            : nullptr;
}

int Autoplayer::stepsFrom(float signHeading, int intent) const {
    const float delta = wrapDegrees(-signHeading - 45.0f * static_cast<float>(intent));
    return static_cast<int>(std::lround(delta / 45.0f));
}

int Autoplayer::stepsTo(const Sign& s) const {
    for (const SignView& v : views_.signs)
        if (v.sign.get() == &s) return stepsFrom(v.heading, intent_);
    return 0;
}

bool Autoplayer::rebuildViews() {
    Column& col = *level->column;
    const auto& blocks = col.blocks;
    bool same = views_.blocks.size() == blocks.size();
    for (size_t i = 0; same && i < blocks.size(); ++i) same = views_.blocks[i] == blocks[i];
    if (same) return false;
    views_.blocks.assign(blocks.begin(), blocks.end());
    views_.signs.clear();
    const float nutHeading = col.nut ? headingDegrees(col.nut->gameObject().rotation()) : 0.0f;
    for (const Ref<Block>& ref : blocks) {
        Block* b = ref.get();
        if (!b) continue;
        scratch_.clear();
        b->gameObject().getComponentsInChildren<Sign>(scratch_, true);
        const float base = b->gameObject().position().y;
        for (Sign* s : scratch_) {
            SignView v;
            v.sign.reset(s);
            v.block.reset(b);
            const Vec3 p = s->gameObject().position();
            v.y = p.y;
            v.heading = wrapDegrees(headingOf(p) - nutHeading);
            // Signs between the storeys' sign lines are the bold player's detours.
            const float inStorey = std::fmod(p.y - base, kBlockHeight);
            v.main = s->gameObject().up().y > 0.5f && std::abs(inStorey - kSignY) < 0.25f;
            views_.signs.push_back(v);
        }
    }
    // The old snapshots describe the old signs; a new column stands at rest.
    count_ = 0;
    intent_ = static_cast<int>(std::lround(nutHeading / 45.0f));
    for (TapMark& m : tapLog_) m = TapMark{};
    target_ = -1;
    return true;
}

void Autoplayer::observe() {
    Column& col = *level->column;
    Ball& ball = *col.ball;
    if (count_ == ring_.size()) {
        // Grow the ring, oldest first; it settles at the size the reaction time needs.
        std::vector<Snapshot> grown(std::max<size_t>(8, ring_.size() * 2));
        for (size_t i = 0; i < count_; ++i) grown[i] = std::move(ring_[(first_ + i) % ring_.size()]);
        ring_.swap(grown);
        first_ = 0;
    }
    Snapshot& s = ring_[(first_ + count_) % ring_.size()];
    ++count_;
    s.at = Time::unscaledTimeExact();
    s.ballY = ball.gameObject().position().y;
    s.ballVy = ball.body ? ball.body->velocity().y : 0.0f;
    s.timeScale = Time::timeScale();
    s.heading = col.nut ? headingDegrees(col.nut->gameObject().rotation()) : 0.0f;
    s.moving = s.ballVy != 0 || s.ballY != lastBallY_;
    lastBallY_ = s.ballY;
    s.signs.resize(views_.signs.size());
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const Sign* sign = views_.signs[i].sign.get();
        const Block* b = views_.signs[i].block.get();
        unsigned char st = kHidden;
        if (sign && b && b->gameObject().activeInScene() && sign->gameObject().activeInScene())
            st = sign->arrow && sign->arrow->activeInScene() ? kArmed : kSpent;
        s.signs[i] = st;
    }
    // Keep one snapshot as old as the reaction time, and the newer ones.
    const double seen = s.at - reaction;
    while (count_ >= 2 && ring_[(first_ + 1) % ring_.size()].at <= seen) {
        first_ = (first_ + 1) % ring_.size();
        --count_;
    }
}

const Autoplayer::Snapshot* Autoplayer::delayed() const {
    if (count_ == 0) return nullptr;
    const Snapshot& s = ring_[first_];
    return s.at <= Time::unscaledTimeExact() - reaction + 1e-9 ? &s : nullptr;
}

Autoplayer::Flight Autoplayer::predict(const Snapshot& s) const {
    // The ball flies on as thrown: a player expects it where its flight has carried it since.
    Flight f;
    const float g = gravityY();
    f.seconds = static_cast<float>(Time::unscaledTimeExact() - s.at) * s.timeScale;
    const float t = f.seconds;
    f.y = s.ballY + s.ballVy * t + 0.5f * g * t * t;
    f.vy = s.ballVy + g * t;
    f.top = std::max(s.ballY, f.y);
    if (s.ballVy > 0 && f.vy < 0 && g < 0) f.top = s.ballY - s.ballVy * s.ballVy / (2 * g);
    return f;
}

int Autoplayer::intentAt(double at) const {
    int intent = intent_;
    for (const TapMark& m : tapLog_)
        if (m.at > at) intent -= m.turn;
    return intent;
}

bool Autoplayer::presumedMet(const SignView& v, const Snapshot& s, const Flight& f) const {
    // A rising ball in front of an armed sign is thrown by it, though that is not seen yet:
    // it was inside the sign's reach already (the throw comes with the next physics step), or
    // its flight since has carried it there a moment ago.
    const float c = contactOf(v.y);
    if (s.ballVy <= 0 || s.ballY >= topOf(v.y)) return false;
    if (s.ballY >= c) return std::abs(wrapDegrees(v.heading + s.heading)) < kFacing;
    if (f.top < c) return false;
    const float g = -gravityY();
    const float d = s.ballVy * s.ballVy - 2 * g * (c - s.ballY);
    if (d < 0 || g <= 0) return false;
    const float t = (s.ballVy - std::sqrt(d)) / g;
    if (t > f.seconds - kThrowMargin) return false;
    return stepsFrom(v.heading, intentAt(s.at + t / s.timeScale)) == 0;
}

bool Autoplayer::presumedCaught(int i, const Snapshot& s, const Flight& f) const {
    // A falling ball reached the sign that catches it a moment ago, in front of it.
    const SignView& v = views_.signs[i];
    const float h = s.signs[i] == kArmed ? std::min(s.ballY, topOf(v.y)) : v.y - kSignRearm;
    const float g = -gravityY();
    if (g <= 0) return false;
    float t = 0;
    if (s.ballY > h) {
        const float d = s.ballVy * s.ballVy + 2 * g * (s.ballY - h);
        t = (s.ballVy + std::sqrt(d)) / g;
    }
    if (t > f.seconds - kThrowMargin) return false;
    return stepsFrom(v.heading, intentAt(s.at + t / s.timeScale)) == 0;
}

int Autoplayer::nextUp(const Snapshot& s, float above, float apex) const {
    // The lowest armed sign above `above`, when a ball topping out at `apex` reaches it.
    int best = -1;
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const SignView& v = views_.signs[i];
        if (!v.main || s.signs[i] != kArmed || v.y <= above) continue;
        if (best < 0 || v.y < views_.signs[best].y) best = static_cast<int>(i);
    }
    return best >= 0 && contactOf(views_.signs[best].y) <= apex + kReachSlack ? best : -1;
}

int Autoplayer::rising(const Snapshot& s, const Flight& f) const {
    // The next armed sign on the way up that the ball has not yet reached.
    const float g = -gravityY();
    float apex = f.vy > 0 && g > 0 ? f.y + f.vy * f.vy / (2 * g) : f.y;
    bool thrown = false;
    int best = -1;
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const SignView& v = views_.signs[i];
        if (!v.main || s.signs[i] != kArmed || f.y >= topOf(v.y)) continue;
        if (presumedMet(v, s, f)) {
            thrown = true;
            apex = std::max(apex, v.y + kSignHeight);
            continue;
        }
        if (best < 0 || v.y < views_.signs[best].y) best = static_cast<int>(i);
    }
    if (f.vy <= 0 && !thrown) return -1;
    // Out of reach: the ball falls back first.
    if (best >= 0 && contactOf(views_.signs[best].y) > apex + kReachSlack) return -1;
    return best;
}

int Autoplayer::catcher(const Snapshot& s) const {
    // The sign a falling ball meets first: an armed one from above, or a spent one once the ball
    // has fallen far enough below it to re-arm it. Judged from the ball where it was last seen,
    // so a catch not yet seen is not looked past.
    const float y = s.ballY;
    int best = -1;
    float bestH = 0;
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const SignView& v = views_.signs[i];
        if (!v.main || s.signs[i] == kHidden || y < contactOf(v.y)) continue;
        const float h = s.signs[i] == kArmed ? std::min(y, topOf(v.y)) : std::min(y, v.y - kSignRearm);
        if (best < 0 || h > bestH) {
            best = static_cast<int>(i);
            bestH = h;
        }
    }
    return best;
}

void Autoplayer::tapScreen(float x, float y) {
    Engine::current().input().tap(x, y);
    lastTapFrame_ = Engine::current().time().frameCount;
    lastTapAt_ = Time::unscaledTimeExact();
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

void Autoplayer::steer() {
    const Snapshot* s = delayed();
    if (!s || !s->moving || s->timeScale <= 0) return;
    // A column left still for a while shows where the taps have brought it.
    const double now = Time::unscaledTimeExact();
    const float settled = std::lround(s->heading / 45.0f) * 45.0f;
    if (now - lastTapAt_ > reaction + 0.5 && std::abs(wrapDegrees(s->heading - settled)) < 3.0f)
        intent_ = static_cast<int>(std::lround(settled / 45.0f));

    const Flight f = predict(*s);
    int t = rising(*s, f);
    if (t < 0) {
        t = catcher(*s);
        // Caught and thrown again: on to the sign above it.
        if (t >= 0 && presumedCaught(t, *s, f)) {
            const int next = nextUp(*s, views_.signs[t].y + kSignTop, views_.signs[t].y + kSignHeight);
            if (next >= 0) t = next;
        }
    }
    target_ = t;
    if (t < 0) return;
    const int steps = stepsFrom(views_.signs[t].heading, intent_);
    if (steps == 0) return;
    Engine& e = Engine::current();
    const float w = static_cast<float>(e.input().screenWidth());
    const float h = static_cast<float>(e.input().screenHeight());
    const int dir = steps > 0 ? 1 : -1;
    tapScreen(dir > 0 ? w * 0.75f : w * 0.25f, h * 0.4f);
    intent_ += dir;
    tapLog_[tapNext_] = TapMark{lastTapAt_, dir};
    tapNext_ = (tapNext_ + 1) % tapLog_.size();
}

void Autoplayer::update() {
    if (!level || !level->column || !level->column->ball) return;
    rebuildViews();
    observe();
    Engine& e = Engine::current();
    // One tap at a time: wait until the last one has been seen by the game, and no quicker
    // than a finger.
    if (e.time().frameCount <= lastTapFrame_ + 1) return;
    if (Time::unscaledTimeExact() - lastTapAt_ < kTapInterval) return;

    if (driveMenus) {
        if (gotItButton && gotItButton->gameObject().activeInScene()) {
            press(gotItButton.get());
            return;
        }
        if (nextButton && nextButton->gameObject().activeInScene()) {
            if (endShownAt_ < 0) endShownAt_ = Time::unscaledTime();
            if (Time::unscaledTime() - endShownAt_ >= endScreenPause) {
                endShownAt_ = -1;
                press(nextButton.get());
            }
            return;
        }
        endShownAt_ = -1;
        if (playButton && playButton->gameObject().activeInScene()) {
            press(playButton.get());
            return;
        }
    }
    steer();
}

}  // namespace zk
