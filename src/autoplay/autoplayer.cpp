#include "autoplay/autoplayer.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/tuning.h"
#include "gadgets/hammer.h"
#include "gadgets/cannon.h"
#include "gadgets/elastic_bed.h"
#include "gadgets/fan.h"
#include "gadgets/poper_way.h"
#include "gadgets/sign.h"
#include "gadgets/teleport.h"
#include "platform/loop/engine.h"
#include "ui/end_level_gui.h"
#include "ui/gui_3d.h"

namespace zk {
namespace {

using namespace tuning;

float headingOf(const Vec3& p) { return glm::degrees(std::atan2(p.x, p.z)); }

// Heights of the ball's centre where it touches a sign's trigger from below and leaves it above.
float contactOf(float signY) { return signY - kSignReach - kBallRadius; }
float topOf(float signY) { return signY + kSignTop + kBallRadius; }
// How far above the top of its flight the autoplayer still expects the ball to reach a sign.
constexpr float kReachSlack = 0.05f;
// How far below where it lands in a cannon or on a bed a dropping ball is still being taken
// (the bed gives under it).
constexpr float kLanding = 0.35f;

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

void Autoplayer::rebuildViews() {
    Column& col = *level->column;
    const auto& blocks = col.blocks;
    bool same = views_.blocks.size() == blocks.size();
    for (size_t i = 0; same && i < blocks.size(); ++i) same = views_.blocks[i] == blocks[i];
    if (same) return;
    views_.blocks.assign(blocks.begin(), blocks.end());
    views_.shown.assign(blocks.size(), 0);
    views_.signs.clear();
    views_.gadgets.clear();
    views_.launchers.clear();
    views_.fans.clear();
    const float nutHeading = col.nut ? headingDegrees(col.nut->gameObject().rotation()) : 0.0f;
    for (size_t at = 0; at < blocks.size(); ++at) {
        Block* b = blocks[at].get();
        if (!b) continue;
        scratch_.clear();
        b->gameObject().getComponentsInChildren<Sign>(scratch_, true);
        const float base = b->gameObject().position().y;
        // A staircase's steps are all on the way up, whatever their height.
        const bool stair = b->gameObject().getComponent<PoperWay>() != nullptr;
        for (Sign* s : scratch_) {
            SignView v;
            v.sign.reset(s);
            v.block.reset(b);
            v.blockAt = static_cast<int>(at);
            const Vec3 p = s->gameObject().position();
            v.y = p.y;
            v.heading = wrapDegrees(headingOf(p) - nutHeading);
            // Signs between the storeys' sign lines are the bold player's detours.
            const float inStorey = std::fmod(p.y - base, kBlockHeight);
            v.main = s->gameObject().up().y > 0.5f && (stair || std::abs(inStorey - kSignY) < 0.25f);
            views_.signs.push_back(v);
        }
        viewGadgets(*b, nutHeading);
        gatherLaunchers(*b, nutHeading);
        gatherFans(*b, nutHeading);
    }
    // The old snapshots describe the old signs; a new column stands at rest.
    count_ = 0;
    intent_ = static_cast<int>(std::lround(nutHeading / 45.0f));
    target_ = -1;
    fanTarget_ = -1;
}

void Autoplayer::gatherFans(const Block& b, float nutHeading) {
    fanScratch_.clear();
    b.gameObject().getComponentsInChildren<Fan>(fanScratch_, true);
    for (Fan* f : fanScratch_) {
        // The air column shows as high as the updraft's volume reaches.
        const BoxCollider* box = f->gameObject().getComponent<BoxCollider>();
        if (!box) continue;
        FanView v;
        v.fan.reset(f);
        v.block.reset(const_cast<Block*>(&b));
        const Vec3 p = f->gameObject().position();
        const float mid = p.y + box->center.y;
        v.bottom = mid - box->size.y * 0.5f;
        v.top = mid + box->size.y * 0.5f;
        v.heading = wrapDegrees(headingOf(p) - nutHeading);
        views_.fans.push_back(v);
    }
}

void Autoplayer::observeFans(Snapshot& s) const {
    s.fans.resize(views_.fans.size());
    for (size_t i = 0; i < views_.fans.size(); ++i) {
        const Fan* f = views_.fans[i].fan.get();
        const Block* b = views_.fans[i].block.get();
        s.fans[i] = f && b && b->gameObject().activeInScene() && f->gameObject().activeInScene() ? kArmed : kHidden;
    }
}

bool Autoplayer::ridingFan(const Snapshot& s) const {
    // In front and carrying the ball: any turn now would drop it.
    for (size_t i = 0; i < views_.fans.size(); ++i) {
        const FanView& v = views_.fans[i];
        if (s.fans[i] != kArmed || s.ballY + kBallRadius < v.bottom || s.ballY > v.top) continue;
        if (stepsFrom(v.heading, intent_) == 0) return true;
    }
    return false;
}

int Autoplayer::fanAhead(const Snapshot& s, int ahead) const {
    // The lowest fan column the flight reaches and has not passed, if met before the sign ahead.
    if (s.ballVy <= 0) return -1;
    const float g = -gravityY();
    const float apex = g > 0 ? s.ballY + s.ballVy * s.ballVy / (2 * g) : s.ballY;
    int best = -1;
    float bestAt = 0;
    for (size_t i = 0; i < views_.fans.size(); ++i) {
        const FanView& v = views_.fans[i];
        if (s.fans[i] != kArmed || s.ballY >= v.top || v.bottom - kBallRadius > apex + kReachSlack) continue;
        const float at = std::max(s.ballY, v.bottom - kBallRadius);
        if (best < 0 || at < bestAt) {
            best = static_cast<int>(i);
            bestAt = at;
        }
    }
    if (best >= 0 && ahead >= 0 && contactOf(views_.signs[ahead].y) <= bestAt) return -1;
    return best;
}

int Autoplayer::fanBelow(const Snapshot& s, int below) const {
    // The fan column a falling ball meets first, if higher than the sign that would catch it.
    int best = -1;
    float bestH = 0;
    for (size_t i = 0; i < views_.fans.size(); ++i) {
        const FanView& v = views_.fans[i];
        if (s.fans[i] != kArmed || s.ballY + kBallRadius < v.bottom) continue;
        const float h = std::min(s.ballY, v.top);
        if (best < 0 || h > bestH) {
            best = static_cast<int>(i);
            bestH = h;
        }
    }
    if (best >= 0 && below >= 0) {
        const SignView& sv = views_.signs[below];
        const float h = s.signs[below] == kArmed ? std::min(s.ballY, topOf(sv.y)) : std::min(s.ballY, sv.y - kSignRearm);
        if (h >= bestH) return -1;
    }
    return best;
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
    // Each block once, then its signs: most blocks are hidden, and so are all their signs.
    for (size_t j = 0; j < views_.blocks.size(); ++j) {
        const Block* b = views_.blocks[j].get();
        views_.shown[j] = b && b->gameObject().activeInScene();
    }
    s.signs.resize(views_.signs.size());
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        unsigned char st = kHidden;
        if (views_.shown[views_.signs[i].blockAt]) {
            const Sign* sign = views_.signs[i].sign.get();
            if (sign && sign->gameObject().activeInScene())
                st = sign->arrow && sign->arrow->activeInScene() ? kArmed : kSpent;
        }
        s.signs[i] = st;
    }
    observeGadgets(s);
    s.launchers.resize(views_.launchers.size());
    for (size_t i = 0; i < views_.launchers.size(); ++i) {
        const Block* b = views_.launchers[i].block.get();
        s.launchers[i] = b && b->gameObject().activeInScene();
    }
    observeFans(s);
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

int Autoplayer::rising(const Snapshot& s) const {
    // The next armed sign on the way up that the ball has not yet passed, if its flight, carried
    // on from where it was seen, reaches it.
    if (s.ballVy <= 0 && s.flightSeen < 0) return -1;
    const float apex = apexOf(s);
    int best = -1;
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const SignView& v = views_.signs[i];
        if (!v.main || s.signs[i] != kArmed || s.ballY >= topOf(v.y)) continue;
        // Within its reach and flying past it: thrown by it (a ball flying on from a jelly pad
        // leaves the sign armed) or too fast for it; the sign above is the one to meet.
        if (s.ballY >= contactOf(v.y) && apex >= topOf(v.y) + kReachSlack) continue;
        if (best < 0 || v.y < views_.signs[best].y) best = static_cast<int>(i);
    }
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

void Autoplayer::viewGadgets(Block& b, float nutHeading) {
    hammers_.clear();
    pads_.clear();
    b.gameObject().getComponentsInChildren<Hammer>(hammers_, true);
    b.gameObject().getComponentsInChildren<Teleport>(pads_, true);
    // Each stands on a face: its height, and the heading of the face it looks out of.
    auto add = [&](const GameObject& where, const GameObject& face) -> GadgetView& {
        GadgetView v;
        v.block.reset(&b);
        v.y = where.position().y;
        v.heading = wrapDegrees(headingOf(face.forward()) - nutHeading);
        views_.gadgets.push_back(v);
        return views_.gadgets.back();
    };
    for (Hammer* h : hammers_) {
        // The hammer hangs beside the rail: its hinge's mount stands on the face's slot.
        const GameObject* mount = h->gameObject().parent();
        const GameObject* slot = mount ? mount->parent() : nullptr;
        if (slot) add(*mount, *slot).hammer.reset(h);
    }
    for (Teleport* p : pads_) add(p->gameObject(), p->gameObject()).pad.reset(p);
}

void Autoplayer::observeGadgets(Snapshot& s) {
    s.gadgets.resize(views_.gadgets.size());
    s.flightSeen = -1;
    const double prev = count_ >= 2 ? ring_[(first_ + count_ - 2) % ring_.size()].flightSeen : -1;
    for (size_t i = 0; i < views_.gadgets.size(); ++i) {
        GadgetView& v = views_.gadgets[i];
        unsigned char st = kHidden;
        if (v.block && v.block->gameObject().activeInScene()) {
            if (Hammer* h = v.hammer.get()) {
                // A raised arm is a swing under way; a player learns how long one lasts.
                const bool raised = h->hinge && std::abs(h->hinge->angle()) > 5.0f;
                if (raised) v.swungAt = std::max(v.swungAt, s.at);
                const double rest = h->coldDown / std::max(s.timeScale, 0.05f);
                st = !raised && s.at - v.swungAt >= rest ? kArmed : kSpent;
            } else if (Teleport* p = v.pad.get()) {
                st = p->model && p->model->activeInScene() ? kArmed : kSpent;
            }
        }
        if (Teleport* p = v.pad.get())
            if (p->flying()) s.flightSeen = prev >= 0 ? prev : s.at;
        s.gadgets[i] = st;
    }
}

float Autoplayer::apexOf(const Snapshot& s) const {
    const float g = -gravityY();
    if (g <= 0) return s.ballY;
    float y = s.ballY, v = s.ballVy;
    if (s.flightSeen >= 0) {
        // A turbine pushes for its flight time from when it was seen to start.
        const Turbine* t = nullptr;
        for (const GadgetView& gv : views_.gadgets)
            if (gv.pad && gv.pad->turbinePrefab)
                if ((t = gv.pad->turbinePrefab->getComponent<Turbine>())) break;
        if (t) {
            const float mass = level->column->ball->body->mass;
            const float a = t->K / std::max(mass, 1e-3f) - g;
            const float r = std::max(0.0f, t->delayB - static_cast<float>(s.at - s.flightSeen) * s.timeScale);
            y += v * r + 0.5f * a * r * r;
            v += a * r;
        }
    }
    return v > 0 ? y + v * v / (2 * g) : y;
}

bool Autoplayer::gadgetAhead(const Snapshot& s, float& heading) const {
    if (s.flightSeen >= 0) return false;
    const float g = -gravityY();
    // The ball as it flies now and a moment on, when a turn would be done.
    const float late = static_cast<float>(Time::unscaledTimeExact() - s.at + 0.12) * s.timeScale;
    const float yNow = s.ballY + s.ballVy * late - 0.5f * g * late * late;
    const float vNow = s.ballVy - g * late;
    const float apex = apexOf(s);
    constexpr float kReach = 0.3f;  // how far from a gadget's height it still takes the ball
    int best = -1;
    for (size_t i = 0; i < views_.gadgets.size(); ++i) {
        const GadgetView& v = views_.gadgets[i];
        if (s.gadgets[i] != kArmed) continue;
        // Rising towards it and reaching it, or still within its reach.
        const bool ahead = vNow > 0 && yNow < v.y + kReach && apex >= v.y - kReach;
        const bool within = std::abs(yNow - v.y) < kReach;
        if (!ahead && !within) continue;
        if (best < 0 || v.y < views_.gadgets[best].y) best = static_cast<int>(i);
    }
    if (best < 0) return false;
    heading = views_.gadgets[best].heading;
    return true;
}

void Autoplayer::gatherLaunchers(Block& b, float nutHeading) {
    auto add = [&](const GameObject& g) {
        const Vec3 p = g.position();
        views_.launchers.push_back({Ref<Block>(&b), p.y + kBallRadius, wrapDegrees(headingOf(p) - nutHeading)});
    };
    // A cannon's object stands at its mouth's rim, a bed's body at its top.
    for (Cannon* c : b.gameObject().getComponentsInChildren<Cannon>(true)) add(c->gameObject());
    for (ElasticBed* e : b.gameObject().getComponentsInChildren<ElasticBed>(true))
        if (e->body) add(e->body->gameObject());
}

int Autoplayer::launcher(const Snapshot& s, bool& wait) const {
    // Where the ball tops out, or where it is when already dropping.
    const float g = -gravityY();
    const float apex = s.ballVy > 0 && g > 0 ? s.ballY + s.ballVy * s.ballVy / (2 * g) : s.ballY;
    // Where the first sign below would take the dropping ball, as catcher() judges it: a
    // launcher above that takes the ball first.
    float signCatch = -1e9f;
    for (size_t i = 0; i < views_.signs.size(); ++i) {
        const SignView& v = views_.signs[i];
        if (!v.main || s.signs[i] == kHidden || apex < contactOf(v.y)) continue;
        const float h = s.signs[i] == kArmed ? std::min(apex, topOf(v.y)) : std::min(apex, v.y - kSignRearm);
        signCatch = std::max(signCatch, h);
    }
    int best = -1;
    for (size_t i = 0; i < views_.launchers.size(); ++i) {
        const LauncherView& l = views_.launchers[i];
        if (!s.launchers[i] || l.catchY <= signCatch) continue;
        // Rising: it must clear the launcher to drop on it. Dropping: it may be landing on it
        // already, and the column must stay put.
        if (s.ballVy > 0 ? l.catchY + kReachSlack > apex : l.catchY - kLanding > apex) continue;
        if (best < 0 || l.catchY > views_.launchers[best].catchY) best = static_cast<int>(i);
    }
    if (best < 0) return -1;
    // Turn it under the ball only once the ball is over it when the turn lands, so the ball
    // drops in from above rather than meeting its side.
    constexpr float kTurnTime = 0.15f;
    const float dt = static_cast<float>(Time::unscaledTimeExact() - s.at) * s.timeScale + kTurnTime;
    const float y = s.ballY + s.ballVy * dt - 0.5f * g * dt * dt;
    wait = s.ballVy > 0 && y < views_.launchers[best].catchY + kReachSlack;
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

    if (ridingFan(*s)) return;
    int t = rising(*s);
    // The lowest way up in reach wins: a sign, else a fan met before it, else a hammer or pad.
    int f = fanAhead(*s, t);
    float heading = 0;
    if (t < 0 && f < 0 && gadgetAhead(*s, heading)) {
        target_ = -1;
        fanTarget_ = -1;
        tapToward(stepsFrom(heading, intent_));
        return;
    }
    if (t < 0 && f < 0) {
        bool wait = false;
        const int l = launcher(*s, wait);
        if (l >= 0) {
            target_ = -1;
            fanTarget_ = -1;
            if (!wait) tapToward(stepsFrom(views_.launchers[l].heading, intent_));
            return;
        }
        t = catcher(*s);
        f = s->ballVy <= 0 ? fanBelow(*s, t) : -1;
    }
    target_ = f >= 0 ? -1 : t;
    fanTarget_ = f;
    if (t < 0 && f < 0) return;
    tapToward(stepsFrom(f >= 0 ? views_.fans[f].heading : views_.signs[t].heading, intent_));
}

void Autoplayer::tapToward(int steps) {
    if (steps == 0) return;
    Engine& e = Engine::current();
    const float w = static_cast<float>(e.input().screenWidth());
    const float h = static_cast<float>(e.input().screenHeight());
    const int dir = steps > 0 ? 1 : -1;
    tapScreen(dir > 0 ? w * 0.75f : w * 0.25f, h * 0.4f);
    intent_ += dir;
}

void Autoplayer::update() {
    if (!level || !level->column || !level->column->ball) return;
    rebuildViews();
    observe();
    Engine& e = Engine::current();
    // One tap at a time: wait until the last one has been seen by the game, and no quicker
    // than a finger.
    if (e.time().frameCount <= lastTapFrame_ + 1) return;
    if (Time::unscaledTimeExact() - lastTapAt_ < std::max(tapInterval, kTapInterval)) return;

    if (driveMenus) {
        if (gotItButton && gotItButton->gameObject().activeInScene()) {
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
        if (playButton && playButton->gameObject().activeInScene()) {
            press(playButton.get());
            return;
        }
    }
    steer();
}

}  // namespace zk
