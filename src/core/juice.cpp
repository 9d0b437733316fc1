#include "core/juice.h"

#include <algorithm>
#include <cmath>

#include "core/ball.h"
#include "platform/loop/time.h"
#include "platform/physics/physics.h"

namespace zk {

namespace {
constexpr float kPi = 3.14159265f;
// The kick's shape over its life u in 0..1: a drop, a smaller swing past rest, then rest.
float kickShape(float u) {
    if (u <= 0 || u >= 1) return 0;
    const float k = 1 - u;
    return std::sin(3 * kPi * u) * k * k / 0.6944f;  // 1 at its first peak (u = 1/6)
}
}  // namespace

void Juice::start() {
    if (tubeBurst) burstAlpha = tubeBurst->colorStart.w;
    settle();
}

void Juice::kick(float strength) {
    if (reduceMotion || !(strength > 0)) return;
    kickAge_ = 0;
    kickStrength_ = std::min(strength, 2.0f);
}

void Juice::land(float downSpeed) {
    if (reduceMotion || !(downSpeed >= landingSpeed)) return;
    squashAge_ = 0;
    squashDepthNow_ = squashDepth * std::clamp(downSpeed / hardLanding, 0.3f, 1.0f);
}

void Juice::caught() {
    if (!tubeBurst) return;
    // Flashing is what the softer burst spares; "reduce motion" already thins every burst.
    tubeBurst->colorStart.w = reduceFlash ? softBurstAlpha : burstAlpha;
    tubeBurst->play();
}

Vec3 Juice::kickOffset(float t) const {
    if (!(kickTime > 0)) return Vec3(0);
    return Vec3(0, -kickDepth * kickStrength_ * kickShape(t / kickTime), 0);
}

Vec3 Juice::squashScale(float d, float t, float duration) {
    if (!(duration > 0) || !(t >= 0) || t >= duration || d == 0) return Vec3(1);
    const float u = t / duration;
    // Flat for the first third, a little tall past the middle, round again at the end.
    const float k = std::max(0.2f, 1 - d * (1 - u) * (1 - u) * std::cos(1.5f * kPi * u));
    // Keeps the ball's volume: as flat as it gets wide.
    const float w = 1 / std::sqrt(k);
    return Vec3(w, k, w);
}

int Juice::trailShown() const {
    return static_cast<int>(std::count_if(trail.begin(), trail.end(), [](const Ref<MeshRenderer>& r) {
        return r && r->visible;
    }));
}

void Juice::fixedUpdate() {
    if (!ball || !ball->body) return;
    if (ball->body->isKinematic()) {
        lastVy_ = 0;
        return;
    }
    const float vy = ball->body->velocity().y;
    // A falling ball that something stopped or turned back within one step has landed.
    if (lastVy_ < -landingSpeed && vy > lastVy_ + landingSpeed) land(-lastVy_);
    lastVy_ = vy;
}

void Juice::update() {
    kickAge_ += Time::unscaledDeltaTime();
    squashAge_ += Time::deltaTime();
    if (camara) {
        const Vec3 off = reduceMotion ? Vec3(0) : kickOffset(kickAge_);
        if (camara->viewOffset != off) camara->viewOffset = off;
    }
    if (squash) {
        const Vec3 s = reduceMotion ? Vec3(1) : squashScale(squashDepthNow_, squashAge_, squashTime);
        if (squash->localScale() != s) squash->setLocalScale(s);
    }
    updateTrail();
}

void Juice::updateTrail() {
    const int n = static_cast<int>(trail.size());
    float speed = 0;
    bool seen = false;
    if (ball && ball->body && !ball->body->isKinematic()) {
        speed = glm::length(ball->body->velocity());
        seen = ball->gameObject().layer() != ball->invisibleLayerNumber();
    }
    const float strength =
        fullTrailSpeed > trailSpeed ? std::clamp((speed - trailSpeed) / (fullTrailSpeed - trailSpeed), 0.f, 1.f) : 0.f;
    if (reduceMotion || !seen || strength <= 0 || n == 0) {
        // Starts afresh next time, rather than from where the ball was long ago.
        historyCount_ = 0;
        for (auto& r : trail)
            if (r && r->visible) r->visible = false;
        return;
    }
    // A frame without a physics step leaves the ball where it was: no second dot on the first.
    const Vec3 now = ball->gameObject().position();
    if (historyCount_ == 0 || history_[static_cast<size_t>((historyHead_ + kHistory - 1) % kHistory)] != now) {
        history_[static_cast<size_t>(historyHead_)] = now;
        historyHead_ = (historyHead_ + 1) % kHistory;
        historyCount_ = std::min(historyCount_ + 1, kHistory);
    }
    for (int i = 0; i < n; ++i) {
        MeshRenderer* r = trail[static_cast<size_t>(i)].get();
        if (!r) continue;
        // Dot i sits where the ball was i + 1 positions ago.
        const int back = i + 2;
        if (back > historyCount_ || back > kHistory) {
            r->visible = false;
            continue;
        }
        const Vec3 p = history_[static_cast<size_t>((historyHead_ - back + kHistory) % kHistory)];
        const float f = 1 - static_cast<float>(i) / static_cast<float>(n);
        GameObject& g = r->gameObject();
        g.setPosition(p);
        g.setLocalScale(Vec3(0.3f + 0.55f * f));
        r->material().color.w = trailAlpha * strength * f * f;
        r->visible = true;
    }
}

void Juice::settle() {
    kickAge_ = squashAge_ = 1e9f;
    if (camara) camara->viewOffset = Vec3(0);
    if (squash) squash->setLocalScale(Vec3(1));
    historyCount_ = 0;
    for (auto& r : trail)
        if (r) r->visible = false;
}

void Juice::onDisable() { settle(); }

}  // namespace zk
