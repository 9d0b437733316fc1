// Curves, easing and the Animator's playback of tween clips.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/anim/anim.h"
#include "platform/loop/time.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace zk {

// ---- AnimationCurve ------------------------------------------------------------------------------

float AnimationCurve::evaluate(float t) const {
    if (keys.empty()) return 0;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& k1 = *hi;
    const Key& k0 = *(hi - 1);
    const float dt = k1.time - k0.time;
    if (dt <= 0) return k1.value;
    const float s = (t - k0.time) / dt, s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::linear(float t0, float v0, float t1, float v1) {
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
    return AnimationCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

AnimationCurve AnimationCurve::easeInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve{{{t0, v0, 0, 0}, {t1, v1, 0, 0}}};
}

AnimationCurve AnimationCurve::constant(float v) { return AnimationCurve{{{0, v, 0, 0}}}; }

float applyEase(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float pi = std::numbers::pi_v<float>;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::OutBack: {
            constexpr float c1 = 1.70158f, c3 = c1 + 1;
            const float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
        case Ease::OutElastic: {
            if (t <= 0 || t >= 1) return t;
            constexpr float c4 = 2 * pi / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
        case Ease::InOutSine: return -(std::cos(pi * t) - 1) / 2;
    }
    return t;
}

float AnimationClip::length() const {
    float l = 0;
    for (const Tween& t : tweens) l = std::max(l, t.end());
    return l;
}

// ---- Animator ------------------------------------------------------------------------------------

Animator::Animator(const Animator& o)
    : ComponentT<Animator>(o), useUnscaledTime(o.useUnscaledTime), idle(o.idle), triggers_(o.triggers_),
      bools_(o.bools_), boolValues_(o.boolValues_) {
    reserveStorage();
}

void Animator::reserveStorage() {
    const AnimationClip* largest = &idle;
    auto consider = [&](const AnimationClip& c) {
        if (c.tweens.size() > largest->tweens.size()) largest = &c;
    };
    for (const auto& [name, clip] : triggers_) consider(clip);
    for (const auto& [name, clips] : bools_) {
        consider(clips.whenTrue);
        consider(clips.whenFalse);
    }
    if (largest->tweens.empty()) return;
    auto& slot = *spare_;
    if (!slot) slot = std::make_shared<Playback>();
    if (slot->clip.tweens.size() >= largest->tweens.size()) return;
    slot->clip = *largest;  // gives the tween list and its strings their room
    slot->res.reserve(largest->tweens.size());
}

void Animator::addTriggerClip(std::string trigger, AnimationClip clip) {
    if (clip.name.empty()) clip.name = trigger;
    triggers_[std::move(trigger)] = std::move(clip);
}

void Animator::addBoolClips(std::string name, AnimationClip whenTrue, AnimationClip whenFalse) {
    if (whenTrue.name.empty()) whenTrue.name = name + "=true";
    if (whenFalse.name.empty()) whenFalse.name = name + "=false";
    // The value set so far stays, whether it was set with clips bound or without.
    bool value = false;
    if (auto old = bools_.find(name); old != bools_.end()) {
        value = old->second.value;
    } else if (auto v = boolValues_.find(name); v != boolValues_.end()) {
        value = v->second;
        boolValues_.erase(v);
    }
    bools_[std::move(name)] = {std::move(whenTrue), std::move(whenFalse), value};
}

void Animator::warnOnce(const std::string& what) {
    auto& w = *warned_;
    if (std::find(w.begin(), w.end(), what) != w.end()) return;
    w.push_back(what);
    logLine("Animator on '" + (object() ? gameObject().name : std::string("?")) + "': " + what);
}

void Animator::setTrigger(const std::string& trigger) {
    auto it = triggers_.find(trigger);
    if (it == triggers_.end()) {
        warnOnce("no clip for trigger '" + trigger + "'");
        return;
    }
    // An animator that is not in the scene ignores its triggers, as it would not run the clip.
    if (!isActiveAndEnabled()) return;
    begin(it->second, it->second.loop);
}

void Animator::setBool(const std::string& name, bool value) {
    auto it = bools_.find(name);
    if (it == bools_.end()) {
        bool& v = boolValues_[name];
        if (v == value) return;
        v = value;
        warnOnce("no clips for bool '" + name + "'");
        return;
    }
    if (it->second.value == value) return;
    it->second.value = value;
    if (!isActiveAndEnabled()) return;
    const AnimationClip& c = value ? it->second.whenTrue : it->second.whenFalse;
    begin(c, c.loop);
}

bool Animator::getBool(const std::string& name) const {
    if (auto it = bools_.find(name); it != bools_.end()) return it->second.value;
    auto it = boolValues_.find(name);
    return it != boolValues_.end() && it->second;
}

void Animator::play(const AnimationClip& clip) {
    if (!isActiveAndEnabled()) return;
    begin(clip, clip.loop);
}

void Animator::stop() { *playing_ = false; }

std::string Animator::currentClip() const { return *pb_ ? (*pb_)->clip.name : std::string(); }

bool Animator::isPlaying() const { return *playing_; }

void Animator::onEnable() {
    if (!idle.tweens.empty() && !*playing_) begin(idle, true);
}

void Animator::onDisable() {
    if (!*playing_) return;
    *playing_ = false;
    // A clip cut short is settled now, a loop at its start and any other clip at its end, so its
    // object does not come back frozen half-way (a praise left on screen, a pop left swollen).
    if (const std::shared_ptr<Playback> pb = *pb_) evaluate(pb->clip.loop ? 0.0f : pb->clip.length());
}

void Animator::begin(const AnimationClip& clip, bool loop) {
    // The storage of the clip before is refilled in place, unless an evaluation further up the
    // stack still reads it (a clip started from inside a tween's effect): then the spare.
    std::shared_ptr<Playback> pb;
    if (*pb_ && pb_->use_count() == 1) pb = std::move(*pb_);
    else if (*spare_ && spare_->use_count() == 1) pb = std::move(*spare_);
    else pb = std::make_shared<Playback>();
    pb->clip = clip;  // copy-assignment keeps the storage's vector and string capacity
    pb->clip.loop = loop;
    const auto& tw = pb->clip.tweens;
    const int n = static_cast<int>(tw.size());
    auto& res = pb->res;
    res.resize(tw.size());
    for (int i = 0; i < n; ++i) {
        GameObject* target = tw[i].path.empty() ? &gameObject() : gameObject().find(tw[i].path);
        if (!target) warnOnce("no object at path '" + tw[i].path + "' in clip '" + clip.name + "'");
        res[i].target = target;
        res[i].start = tw[i].fromCurrent && target && tw[i].property != Tween::Property::Active
                           ? read(tw[i], *target)
                           : tw[i].from;
    }
    auto sameGroup = [&](int a, int b) {
        return res[a].target == res[b].target && tw[a].property == tw[b].property;
    };
    for (int i = 0; i < n; ++i) {
        // The next member after i, or else the first one (wrapping round to i when alone).
        int next = i;
        for (int j = i + 1; j < n && next == i; ++j)
            if (sameGroup(i, j)) next = j;
        for (int j = 0; j < i && next == i; ++j)
            if (sameGroup(i, j)) next = j;
        res[i].nextInGroup = next;
    }
    // One still being read becomes the spare, free again once its reader is done.
    if (*pb_ && !*spare_) *spare_ = std::move(*pb_);
    *pb_ = std::move(pb);
    *playing_ = true;
    *time_ = 0;
    *startFrame_ = Time::frameCount();
    evaluate(0);
}

void Animator::evaluate(float t) {
    const std::shared_ptr<Playback> pb = *pb_;  // keeps the clip in place if a tween replaces it
    const auto& tw = pb->clip.tweens;
    for (size_t i = 0; i < tw.size(); ++i) {
        const Resolved& r = pb->res[i];
        GameObject* target = r.target.get();
        if (!target) continue;
        // Of the tweens on one property, the latest one started writes; before any has started,
        // the earliest one holds its start value.
        bool owner = true;
        const bool started = tw[i].delay <= t;
        for (int j = r.nextInGroup; j != static_cast<int>(i); j = pb->res[j].nextInGroup) {
            const float dj = tw[j].delay, di = tw[i].delay;
            const bool laterStarted = dj <= t && (dj > di || (dj == di && j > static_cast<int>(i)));
            const bool earlier = dj < di || (dj == di && j < static_cast<int>(i));
            if (started ? laterStarted : (earlier || dj <= t)) {
                owner = false;
                break;
            }
        }
        if (!owner) continue;
        const Tween& w = tw[i];
        Vec4 v;
        if (w.property == Tween::Property::Active) {
            v = t >= w.end() ? w.to : r.start;
        } else if (!started) {
            v = r.start;
        } else {
            const float p = w.duration > 0 ? (t - w.delay) / w.duration : 1.0f;
            v = r.start + (w.to - r.start) * applyEase(w.ease, p);
        }
        apply(w, *target, v);
        if (*pb_ != pb) return;  // a new clip started from inside that change
    }
}

void Animator::update() {
    if (!*playing_ || !*pb_) return;
    if (Time::frameCount() == *startFrame_) return;  // the clock starts the frame after
    *time_ += useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    std::shared_ptr<Playback> pb = *pb_;
    const float len = pb->clip.length();
    if (pb->clip.loop) {
        evaluate(len > 0 ? std::fmod(*time_, len) : 0);
        return;
    }
    if (*time_ < len) {
        evaluate(*time_);
        return;
    }
    *playing_ = false;  // over: a deactivation by its last values has nothing left to settle
    evaluate(len);
    if (*pb_ != pb) return;
    const bool toIdle = pb->clip.returnToIdle;
    pb.reset();  // so that the idle clip refills this storage in place
    if (toIdle && !idle.tweens.empty()) begin(idle, true);
}

namespace {
// Calls f on each colour target of `o`; no list is built, since tweens run every frame.
template <class F>
void forEachTintTarget(const GameObject& o, F&& f) {
    // A group fades everything below it: when present it is the only target.
    if (auto* g = o.getComponent<CanvasGroup>()) {
        f(static_cast<Tintable*>(g));
        return;
    }
    for (const auto& c : o.components())
        if (auto* t = cachedCast<Tintable>(c.get())) f(t);
}

Tintable* firstTintTarget(const GameObject& o) {
    Tintable* first = nullptr;
    forEachTintTarget(o, [&](Tintable* t) {
        if (!first) first = t;
    });
    return first;
}

Vec3 eulerOf(const Quat& q) {
    // Inverse of eulerDegrees (rotation = y * x * z).
    const glm::mat3 m = glm::mat3_cast(q);
    const float x = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f));
    const float y = std::atan2(m[2][0], m[2][2]);
    const float z = std::atan2(m[0][1], m[1][1]);
    return glm::degrees(Vec3(x, y, z));
}
}  // namespace

void Animator::apply(const Tween& tw, GameObject& target, Vec4 v) {
    switch (tw.property) {
        case Tween::Property::LocalPosition: target.setLocalPosition(Vec3(v)); break;
        case Tween::Property::LocalScale: target.setLocalScale(Vec3(v)); break;
        case Tween::Property::LocalEuler: target.setLocalRotation(eulerDegrees(Vec3(v))); break;
        case Tween::Property::Color:
            forEachTintTarget(target, [&](Tintable* t) { t->setTint(v); });
            break;
        case Tween::Property::Alpha:
            forEachTintTarget(target, [&](Tintable* t) {
                Vec4 c = t->tint();
                c.w = v.x;
                t->setTint(c);
            });
            break;
        case Tween::Property::Active: target.setActive(v.x > 0.5f); break;
    }
}

Vec4 Animator::read(const Tween& tw, const GameObject& target) {
    switch (tw.property) {
        case Tween::Property::LocalPosition: return Vec4(target.localPosition(), 0);
        case Tween::Property::LocalScale: return Vec4(target.localScale(), 0);
        case Tween::Property::LocalEuler: return Vec4(eulerOf(target.localRotation()), 0);
        case Tween::Property::Color:
        case Tween::Property::Alpha: {
            const Tintable* first = firstTintTarget(target);
            if (!first) return tw.from;
            const Vec4 c = first->tint();
            return tw.property == Tween::Property::Color ? c : Vec4(c.w);
        }
        case Tween::Property::Active: return Vec4(target.activeSelf() ? 1.0f : 0.0f);
    }
    return tw.from;
}

}  // namespace zk
