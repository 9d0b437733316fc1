#pragma once
// A colour zone: the sky and the octagon materials the blocks of a level are painted with.
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Zone : public ComponentT<Zone> {
public:
    std::shared_ptr<Material> skyBox;
    std::vector<std::shared_ptr<Material>> octagons;
    std::shared_ptr<AudioClip> music;  // played while a level of this zone is climbed
};

}  // namespace zk
