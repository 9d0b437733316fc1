#include "platform/render/particles.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/loop/time.h"
#include "platform/render/registry.h"

namespace zk {

namespace {
// Caps a runaway stream (a huge rate from scene data) instead of eating memory.
constexpr size_t kMaxParticles = 20000;

uint32_t nextSeed() {
    static std::atomic<uint32_t> counter{0x9E3779B9u};
    return counter.fetch_add(0x6D2B79F5u) ^ 0x5bd1e995u;
}
}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : ComponentT<ParticleSystem>(o), mode(o.mode), burstCount(o.burstCount), rate(o.rate),
      lifetime(o.lifetime), speed(o.speed), spread(o.spread), size(o.size), colorStart(o.colorStart),
      colorEnd(o.colorEnd), gravity(o.gravity), loop(o.loop), playOnAwake(o.playOnAwake),
      duration(o.duration), worldSpace(o.worldSpace), seed(o.seed) {
    // A clone is made when its level is built: its particle storage is taken now, not mid-level.
    particles_->reserve(maxAlive());
}

size_t ParticleSystem::maxAlive() const {
    // Particles live at most `lifetime`, so a burst overlaps the next one (a looping one, or a
    // sign that boosts the ball twice within a lifetime); a stream holds a lifetime's worth and a
    // frame. (A third burst while two fly grows it once.)
    double n = 0;
    if (mode == Mode::Burst) n = double(std::max(burstCount, 0)) * 2;
    else n = std::ceil(double(std::max(0.0f, rate)) * (double(std::max(0.0f, lifetime)) + 0.1)) + 2;
    return static_cast<size_t>(std::min(n, double(kMaxParticles)));
}

ParticleSystem::~ParticleSystem() { RenderRegistry::remove(RenderRegistry::particleSystems(), this); }


void ParticleSystem::onEnable() {
    RenderRegistry::add(RenderRegistry::particleSystems(), this);
    if (playOnAwake) play();
}

void ParticleSystem::start() {
    if (particles_->capacity() < maxAlive()) particles_->reserve(maxAlive());
}

void ParticleSystem::onDisable() { RenderRegistry::remove(RenderRegistry::particleSystems(), this); }

void ParticleSystem::play() {
    *emitting_ = true;
    *emitClock_ = 0;
    *emitDebt_ = 0;
    if (mode == Mode::Burst) *burstDue_ = true;
}

void ParticleSystem::stop() {
    *emitting_ = false;
    *burstDue_ = false;
}

void ParticleSystem::clear() {
    stop();
    particles_->clear();
}

bool ParticleSystem::isPlaying() const { return *emitting_ || *burstDue_ || !particles_->empty(); }

void ParticleSystem::emit(int n) {
    if (n <= 0) return;
    // A calmer setting still shows a burst, only a thinner one.
    if (countScale < 1) n = std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * std::max(0.0f, countScale))));
    n = static_cast<int>(std::min<size_t>(n, kMaxParticles - std::min(kMaxParticles, particles_->size())));
    // All the room the system can need at once, so bursts never grow the storage step by step.
    // Once it has that much, a burst fired while earlier ones still fly (a sign met again and
    // again) takes the place of the particles emitted first instead of growing it mid-level.
    const size_t want = particles_->size() + static_cast<size_t>(n);
    if (want > particles_->capacity()) {
        if (particles_->capacity() < maxAlive()) {
            particles_->reserve(std::max(want, maxAlive()));
        }
        const size_t room = particles_->capacity();
        if (want > room) {
            const size_t excess = std::min(want - room, particles_->size());
            particles_->erase(particles_->begin(), particles_->begin() + static_cast<std::ptrdiff_t>(excess));
            n = static_cast<int>(std::min<size_t>(static_cast<size_t>(n), room));
        }
    }
    // Seeded at the first emission, so a seed set after the component was added still counts.
    if (!*seeded_) {
        random_->initState(seed ? seed : nextSeed());
        *seeded_ = true;
    }
    Random& rnd = *random_;
    const float cosMax = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    Quat rot = object() && worldSpace ? gameObject().rotation() : identityQuat();
    Vec3 origin = object() && worldSpace ? gameObject().position() : Vec3(0);
    for (int i = 0; i < n; ++i) {
        // Uniform over the cap of the cone: cos of the polar angle uniform in [cosMax, 1].
        float c = rnd.range(cosMax, 1.0f);
        float s = std::sqrt(std::max(0.0f, 1 - c * c));
        float phi = rnd.range(0.0f, 6.2831853f);
        Vec3 dir = rot * Vec3(s * std::cos(phi), c, s * std::sin(phi));
        Particle p;
        p.position = origin;
        p.velocity = dir * speed * speedScale * rnd.range(0.8f, 1.0f);
        p.life = std::max(1e-3f, lifetime * rnd.range(0.8f, 1.0f));
        particles_->push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt < 0) dt = 0;
    auto& ps = *particles_;
    for (size_t i = 0; i < ps.size();) {
        Particle& p = ps[i];
        p.age += dt;
        if (p.age >= p.life) {
            p = ps.back();
            ps.pop_back();
            continue;
        }
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (*burstDue_) {
        *burstDue_ = false;
        emit(burstCount);
        if (!loop) *emitting_ = false;
        return;
    }
    if (!*emitting_) return;
    *emitClock_ += dt;
    if (mode == Mode::Burst) {
        // Looping bursts repeat once per lifetime.
        float period = std::max(lifetime, 1e-3f);
        while (*emitClock_ >= period) {
            *emitClock_ -= period;
            emit(burstCount);
        }
        return;
    }
    float t = *emitClock_;
    float active = dt;
    if (!loop && t > duration) {
        active = std::max(0.0f, dt - (t - duration));
        *emitting_ = false;
    }
    *emitDebt_ += std::max(0.0f, rate) * active;
    int n = static_cast<int>(*emitDebt_);
    *emitDebt_ -= n;
    emit(n);
}

void ParticleSystem::lateUpdate() { simulate(Time::deltaTime()); }

Color ParticleSystem::colorOf(const Particle& p) const {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return glm::mix(colorStart, colorEnd, t);
}

float ParticleSystem::sizeOf(const Particle& p) const {
    float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
    return size * (1 - 0.5f * t);
}

Vec3 ParticleSystem::worldPositionOf(const Particle& p) const {
    if (worldSpace || !object()) return p.position;
    return gameObject().transformPoint(p.position);
}

}  // namespace zk
