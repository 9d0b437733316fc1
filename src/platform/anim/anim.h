#pragma once
// Animation: curves, easing, clips of tweens and the Animator that plays them on triggers and
// booleans. Clips are scene data: each tween moves one property of one object (found by a child
// path from the animator's object) from `from` to `to` over its time window.
//
// Playing rules:
//   - setTrigger(name) plays the clip bound to that trigger from its start, at once: the values
//     at time 0 are applied in the same call. A trigger fired while a clip plays (the same or
//     another) restarts from the tweens' `from` values, or from the current values for tweens
//     with fromCurrent set.
//   - setBool(name, v) plays the whenTrue clip when the bool becomes true and the whenFalse clip
//     when it becomes false; setting the value it already has does nothing. Bools start false.
//   - A clip that ends holds its end state (every tween at `to`). A looping clip never ends.
//   - A clip cut short by a deactivation (of the object or the animator) is settled there: a
//     clip at its end state, a looping one at its start. It does not resume.
//   - The idle clip (optional, loops) plays from enable until another clip starts, and again
//     after a clip with returnToIdle ends.
//   - Before a tween's delay has passed its property holds `from`, unless an earlier tween of the
//     same object and property has started, which then keeps its value.
//   - Time: scaled game time, or real time with useUnscaledTime (UI screens).
//     The clock starts in the frame after the clip was started.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/math.h"

namespace zk {

struct AnimationCurve {
    struct Key {
        float time = 0;
        float value = 0;
        float inTangent = 0;   // slope arriving at this key
        float outTangent = 0;  // slope leaving this key
    };
    std::vector<Key> keys;  // sorted by time

    // Cubic Hermite between neighbouring keys; before the first key the first value, after the
    // last key the last value. No keys: 0.
    float evaluate(float t) const;

    static AnimationCurve linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: starts and ends at rest.
    static AnimationCurve easeInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve constant(float v);
};

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutBack, OutElastic, InOutSine };
// Eased progress for t in 0..1 (t is clamped). OutBack and OutElastic overshoot 1 on the way.
float applyEase(Ease e, float t);

struct Tween {
    std::string path;  // child path from the animator's object, "" = the object itself
    enum class Property {
        LocalPosition,  // xyz
        LocalScale,     // xyz
        LocalEuler,     // xyz degrees
        Color,          // rgba, on every Tintable of the object (its CanvasGroup if it has one)
        Alpha,          // x, alpha of the same targets
        Active          // x > 0.5: active; switches to `to` at the end of its window
    };
    Property property = Property::LocalScale;
    Vec4 from{0};
    Vec4 to{0};
    float delay = 0;
    float duration = 0.3f;
    Ease ease = Ease::OutQuad;
    bool fromCurrent = false;  // start from the value the property has when the clip starts

    float end() const { return delay + duration; }
};

struct AnimationClip {
    std::string name;
    std::vector<Tween> tweens;
    bool loop = false;
    bool returnToIdle = false;
    // The time its last tween ends.
    float length() const;
};

class Animator : public ComponentT<Animator> {
public:
    Animator() = default;
    // Copies the fields (a field added here must be added to it too) and takes the playback
    // storage at once, as clones are made when a level is built rather than while it runs.
    Animator(const Animator& o);

    bool useUnscaledTime = false;
    AnimationClip idle;  // optional; always loops

    void addTriggerClip(std::string trigger, AnimationClip clip);
    void addBoolClips(std::string name, AnimationClip whenTrue, AnimationClip whenFalse);

    void setTrigger(const std::string& trigger);
    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    // Plays a clip directly (the rules of setTrigger).
    void play(const AnimationClip& clip);
    void stop();

    // Name of the clip playing or holding its end state; "" before any clip.
    std::string currentClip() const;
    bool isPlaying() const;
    float clipTime() const { return *time_; }

    void onEnable() override;
    void onDisable() override;
    void update() override;

private:
    struct Resolved {
        Ref<GameObject> target;
        Vec4 start{0};  // `from`, or the value captured when the clip started
        // The next tween on the same target and property, in a ring that comes back to this one
        // (itself when it is alone): kept in place so that replaying a clip allocates nothing.
        int nextInGroup = 0;
    };
    struct Playback {
        AnimationClip clip;
        std::vector<Resolved> res;
    };
    struct BoolClips {
        AnimationClip whenTrue;
        AnimationClip whenFalse;
        bool value = false;
    };
    void begin(const AnimationClip& clip, bool loop);
    // Gives the spare storage room for the largest clip this animator holds.
    void reserveStorage();
    void evaluate(float t);
    static void apply(const Tween& tw, GameObject& target, Vec4 value);
    static Vec4 read(const Tween& tw, const GameObject& target);
    void warnOnce(const std::string& what);

    std::map<std::string, AnimationClip> triggers_;
    // A bool's value lives with its clips, so setting it never inserts; boolValues_ only holds
    // the bools that have no clips.
    std::map<std::string, BoolClips> bools_;
    std::map<std::string, bool> boolValues_;
    // Run-time playback state (not copied by clones). Held by shared pointer so that a clip
    // started from inside a tween's effect (an Active switch running onEnable) is safe.
    RuntimeOnly<std::shared_ptr<Playback>> pb_;
    // A second storage, for a clip started while the current one is still being read (from
    // inside a tween's effect), and the one a clone reserves before its first play.
    RuntimeOnly<std::shared_ptr<Playback>> spare_;
    RuntimeOnly<bool> playing_;
    RuntimeOnly<unsigned long long> startFrame_;
    RuntimeOnly<float> time_;
    RuntimeOnly<std::vector<std::string>> warned_;
};

}  // namespace zk
