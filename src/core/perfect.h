#pragma once
// Perfect streaks: items taken along a streak, its one verdict and the praise sound (the slow
// motion that follows is core/time_scaler.h).
#include <array>
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/audio/audio.h"
#include "platform/scene/component.h"

namespace zk {

class Consumible : public ComponentT<Consumible> {
public:
    Ref<GameObject> item;
    bool consumed = false;
    void consume();
    void visitRefs(RefVisitor& v) override { v("item", item); }
};

class Perfecter : public ComponentT<Perfecter> {
public:
    static inline const std::vector<std::string> sentences = {
        "NICE", "WELL DONE", "SPECTACULAR", "GORGEOUS", "CRAZY", "PERFECT !!!"};
    Ref<Block> block;
    float minConsumed = 0.1f;   // least share of the streak's items taken for a praise
    std::vector<Ref<Consumible>> consumibles;

    void start() override;
    void consumeLast();
    bool judged() const { return consumed; }
    void visitRefs(RefVisitor& v) override {
        v("block", block, required);
        v("consumibles", consumibles);
    }

private:
    void collect();
    bool consumed = false;
    bool collected_ = false;
};

class GoodJob : public ComponentT<GoodJob> {
public:
    Ref<AudioSource> sound;
    float minPitch = 0.8f;        // pitch of a level's first praise sound
    float pitchIncrement = 0.05f;  // added per praise in the level
    void show();
    void reset() { shown = 0; }
    int praises() const { return shown; }
    void visitRefs(RefVisitor& v) override { v("sound", sound, required); }

private:
    int shown = 0;
};

}  // namespace zk
