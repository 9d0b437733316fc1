/*
 * Judges a streak once: the share of its items consumed picks the praise and reward, which go
 * through the level, whose praise sound rises in pitch each time.
 */
#include "core/perfect.h"

#include <cmath>

#include "core/block.h"
#include "core/column.h"
#include "core/level.h"

namespace zk {

void Consumible::consume() {
    consumed = true;
    if (item) item->setActive(false);
}

void Perfecter::collect() {
    if (collected_) return;
    collected_ = true;
    consumibles.clear();
    if (GameObject* parent = gameObject().parent())
        for (Consumible* c : parent->getComponentsInChildren<Consumible>(true)) consumibles.emplace_back(c);
}

void Perfecter::start() { collect(); }

void Perfecter::consumeLast() {
    if (consumed) return;
    consumed = true;
    // Gathers the items now if start() has not run yet.
    collect();
    int k = 0;
    for (auto& c : consumibles)
        if (c && c->consumed) ++k;
    const float r = static_cast<float>(k) / static_cast<float>(consumibles.size());
    if (!(r >= minConsumed)) return;  // also no praise when there is nothing to take (0/0)
    // With minConsumed 0.1, half the items taken gives 0.4 / 0.9 * 5 = 2.2, so index 2 and reward
    // 6; only a full streak reaches the last sentence.
    const int a = static_cast<int>(std::floor((r - minConsumed) / (1 - minConsumed) *
                                              static_cast<float>(sentences.size() - 1)));
    if (block->column) block->column->level->perfect(sentences[static_cast<size_t>(a)], 3 * a);
}

void GoodJob::show() {
    sound->pitch = minPitch + pitchIncrement * static_cast<float>(shown);
    sound->play();
    shown += 1;
}

}  // namespace zk
