/*
 * Declares the level's finish as two components: EndTube stops the ball and runs the ending, and
 * sets off its FireWork parts in list order.
 */
#pragma once
// The tube on top of the column that catches the ball and completes the level, and its fireworks.
#include <vector>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class FireWork : public ComponentT<FireWork> {
public:
    Ref<AudioSource> sound;
    Ref<ParticleSystem> particles;
    void Play();
    void visitRefs(RefVisitor& v) override {
        v("sound", sound, required);
        v("particles", particles, required);
    }
};

class EndTube : public ComponentT<EndTube> {
public:
    Ref<Column> column;
    Ref<AudioSource> sound_A;
    Ref<AudioSource> sound_B;
    std::vector<Ref<MeshRenderer>> octagons;
    // Only the first three are set off; a shorter list is allowed.
    std::vector<Ref<FireWork>> fireWorks;
    // The caught ball is moved to this object's position.
    Ref<GameObject> ballPosition;

    // Reads the column's level and block count, so both must be in place before the call.
    void Init();
    void onTriggerEnter(Collider& other) override;
    Sequence CoFireWorks();

    void visitRefs(RefVisitor& v) override {
        v("column", column, required);
        v("sound_A", sound_A, required);
        v("sound_B", sound_B, required);
        v("octagons", octagons, required);
        v("fireWorks", fireWorks, required);
        v("ballPosition", ballPosition, required);
    }
};

}  // namespace zk
