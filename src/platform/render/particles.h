#pragma once
// CPU particle effects: small camera-facing quads born at the object and flying out in a cone
// about its up direction. They are simulated in lateUpdate on scaled time, so they run headless
// too, freeze at time scale 0, and need no renderer. Each system draws its own random numbers and
// never moves the game's generator.
#include <vector>

#include "platform/render/overlay.h"
#include "platform/scene/component.h"
#include "platform/services/random.h"

namespace zk {

class ParticleSystem : public ComponentT<ParticleSystem> {
public:
    ParticleSystem() = default;
    ParticleSystem(const ParticleSystem& o);
    ~ParticleSystem() override;

    enum class Mode { Burst, Stream };
    Mode mode = Mode::Burst;
    int burstCount = 20;      // particles of one burst
    float rate = 30;          // particles per second while streaming
    float lifetime = 0.8f;    // seconds
    float speed = 3;          // units per second at birth
    float spread = 45;        // degrees: half-angle of the cone about the object's up
    float size = 0.08f;       // world units, edge of the quad
    Color colorStart{1};
    Color colorEnd{1, 1, 1, 0};
    Vec3 gravity{0, -4, 0};
    bool loop = false;        // Burst: burst again each lifetime; Stream: keep streaming
    bool playOnAwake = false;
    float duration = 1;       // Stream without loop: seconds of emission after play()
    bool worldSpace = true;   // particles stay where born when the object moves
    uint32_t seed = 0;        // 0: a seed drawn from a process-wide counter

    // Shared by every system: the share of particles emitted and of their birth speed, for a
    // player who asks for calmer effects. Applied at emission, so a change shows at the next one.
    static inline float countScale = 1;
    static inline float speedScale = 1;

    // Burst: emits burstCount at the next simulation step (so an object placed right after
    // play() bursts where it was placed). Stream: starts emitting. Restarting clears nothing:
    // the living particles finish their flight.
    void play();
    // Stops emitting; particles alive fly to the end of their life.
    void stop();
    // Stops and removes every particle.
    void clear();
    // Emitting, or particles still alive.
    bool isPlaying() const;
    bool isEmitting() const { return *emitting_; }
    int aliveCount() const { return static_cast<int>(particles_->size()); }

    struct Particle {
        Vec3 position;  // world (or local when !worldSpace)
        Vec3 velocity;
        float age = 0;
        float life = 1;
    };
    const std::vector<Particle>& particles() const { return *particles_; }
    // Colour and edge size of a particle at its age.
    Color colorOf(const Particle& p) const;
    float sizeOf(const Particle& p) const;
    // World position of a particle.
    Vec3 worldPositionOf(const Particle& p) const;

    // Advances by dt seconds (lateUpdate calls it with the scaled delta).
    void simulate(float dt);

    void lateUpdate() override;
    void onEnable() override;
    // Takes the particle storage before the first frame: a system built in the live scene gets
    // its tuning after it was added, so its constructor could not size it.
    void start() override;
    void onDisable() override;

private:
    void emit(int n);
    size_t maxAlive() const;  // the most particles alive at once, for reserving
    RuntimeOnly<std::vector<Particle>> particles_;
    RuntimeOnly<bool> emitting_;
    RuntimeOnly<bool> burstDue_;     // play() asked for a burst; emitted at the next simulate
    RuntimeOnly<float> emitClock_;   // seconds since play()
    RuntimeOnly<float> emitDebt_;    // fractional particles owed to the stream
    RuntimeOnly<Random> random_;
    RuntimeOnly<bool> seeded_;
    RuntimeOnly<size_t> slot_{};
    friend struct RenderRegistry;
};

}  // namespace zk
