#include "ui/gui_3d.h"

#include "core/level.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "ui/shelfs_3d.h"

namespace zk {

void GUI3D::onEnable() {
    // Also reached as the box is built, before it is wired.
    if (!level) return;
    nextGift.reset(level->getNextGift());
    Stan* stan = nextGift.get();
    if (!stan || !stan->ballElement || !ballParent) return;
    GameObject& clone = instantiate(stan->ballElement->gameObject(), ballParent.get());
    clone.setLocalPosition(Vec3(0));
    Extensions::setLayer(&clone, Layers::fromName("UI"), true);
    clone.setActive(false);
    ball.reset(&clone);
    if (nameA) nameA->gameObject().setActive(false);
    if (nameB) nameB->setText(stan->ballElement->label);
    if (nameA) nameA->setText(stan->ballElement->label);
}

void GUI3D::onDisable() {
    if (ball) zk::destroy(ball.get());
    ball.reset();
    if (gift) gift->gameObject().setActive(true);
    open = false;
}

void GUI3D::openIt() {
    if (open || !gameObject().activeInScene()) return;
    open = true;
    if (openAnimator) openAnimator->setTrigger("open");
    for (auto& p : particles)
        if (p) p->play();
    startSequence(CoOpen());
    if (Stan* stan = nextGift.get()) {
        stan->buy();
        if (Gift* wrapping = stan->gameObject().getComponentInChildren<Gift>(true))
            zk::destroy(&wrapping->gameObject());
    }
}

Sequence GUI3D::CoOpen() {
    co_await waitSeconds(0.3);
    if (sound) sound->play();
    if (gift) gift->gameObject().setActive(false);
    if (ball) ball->setActive(true);
    if (nameA) nameA->gameObject().setActive(true);
}

}  // namespace zk
