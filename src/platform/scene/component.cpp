/*
 * Ties a component to its scene and engine: enable switches become hook calls, sequences go to the
 * engine's scheduler, and removal is queued in a scene but immediate in a template.
 */
#include "platform/scene/component.h"

#include <algorithm>

#include "platform/loop/engine.h"
#include "platform/scene/scene.h"

namespace zk {

Component::~Component() {
    if (runningSequences_ > 0 && Engine::hasCurrent()) Engine::current().sequences().ownerDestroyed(this);
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->unregisterComponent(this);
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    // An inactive or not yet awoken component only records the flag; no hook runs here.
    if (!gameObject_ || !gameObject_->activeInScene() || !awoken_ || destroyed_) return;
    if (e && !enabledCalled_) {
        // Set before the hook, so a setEnabled(false) made inside onEnable still delivers the
        // matching onDisable.
        enabledCalled_ = true;
        onEnable();
    } else if (!e && enabledCalled_) {
        enabledCalled_ = false;
        onDisable();
    }
}

SequenceId Component::startSequence(Sequence seq) {
    return Engine::current().sequences().start(this, std::move(seq));
}

void Component::stopSequence(SequenceId id) { Engine::current().sequences().stop(id); }

void Component::stopAllSequences() {
    if (runningSequences_ > 0) Engine::current().sequences().stopAll(this);
}

void Component::destroy() {
    if (destroyed_ || !gameObject_) return;
    if (gameObject_->scene()) {
        gameObject_->scene()->pendingComponents_.push_back(Ref<Component>(this));
        return;
    }
    // A template's component never ran: it goes at once, like a template object.
    destroyed_ = true;
    auto& v = gameObject_->components_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    // Erasing shifts later components down, so a caller looping over this list must not go on with
    // its old iterator.
    if (it != v.end()) v.erase(it);  // frees this
}

}  // namespace zk
