#pragma once
// Blocks of the column and the fixed initial block at its foot.
#include <memory>
#include <vector>

#include "core/fwd.h"
#include "platform/render/render.h"
#include "platform/scene/component.h"

namespace zk {

class Block : public ComponentT<Block> {
public:
    Ref<Column> column;      // set by Init when the column adds the block
    Ref<GameObject> connector;  // where the next block attaches (a tower's Poper moves it to its top ring)
    int minrnd = 0;          // fewest faces this block turns against the one below (scene data)
    int maxrnd = 0;          // most faces; above 1 only where the level allows double turns
    float probability = 0;   // weight of this template in the column's random choice (scene data)
    std::vector<Ref<MeshRenderer>> octagons;
    bool preventDouble = false;  // the block after this one never turns by more than one face
    Ref<GameObject> rewards;

    // The block's build step, right after the column appended it to its list.
    virtual void Init(Column& column);
    void start() override;

    void visitRefs(RefVisitor& v) override {
        v("column", column);
        v("connector", connector);
        v("octagons", octagons);
        v("rewards", rewards);
    }

protected:
    // Octagon i takes zone material (i + p) mod m.
    static void paint(const std::vector<Ref<MeshRenderer>>& octagons, const Zone& zone, size_t p);
    friend class InitialBlock;
    friend class EndTube;
    friend class BlopBlock;
};

class InitialBlock : public ComponentT<InitialBlock> {
public:
    Ref<Column> column;
    Ref<GameObject> connector;
    Ref<GameObject> startPosition;
    Ref<Nut> nut;
    std::vector<Ref<MeshRenderer>> octagons;

    void Init();

    void visitRefs(RefVisitor& v) override {
        v("column", column, required);
        v("connector", connector, required);
        v("startPosition", startPosition, required);
        v("nut", nut, required);
        v("octagons", octagons, required);
    }
};

}  // namespace zk
