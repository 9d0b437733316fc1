#include "platform/scene/component.h"

#include "platform/loop/engine.h"
#include "platform/scene/scene.h"

namespace zk {

Component::~Component() {
    if (runningSequences_ > 0 && Engine::hasCurrent()) Engine::current().sequences().stopAll(this);
    if (gameObject_ && gameObject_->scene()) gameObject_->scene()->unregisterComponent(this);
}

void Component::setEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (!gameObject_ || !gameObject_->activeInScene() || !awoken_ || destroyed_) return;
    if (e && !enabledCalled_) {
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
    if (destroyed_) return;
    if (gameObject_ && gameObject_->scene()) {
        gameObject_->scene()->pendingComponents_.push_back(Ref<Component>(this));
    }
}

}  // namespace zk
