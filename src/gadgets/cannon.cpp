#include "gadgets/cannon.h"

#include "core/ball.h"
#include "core/column.h"
#include "core/level.h"
#include "core/vibrations.h"
#include "core/zellik.h"
#include "ui/menu.h"

namespace zk {

namespace {

// The menu is up: the level was left while the ball was in the cannon.
bool inMenu(const Ball& b) {
    const Level* level = b.column ? b.column->level.get() : nullptr;
    const Zellik* z = level ? level->zellik.get() : nullptr;
    return z && z->menu && z->menu->gameObject().activeInScene();
}

}  // namespace

void Cannon::onTriggerEnter(Collider& other) {
    Ball* b = other.gameObject().getComponent<Ball>();
    if (!b || ball) return;
    // Only a ball dropping in (or at rest) is taken; one flying up passes through.
    if (b->body->velocity().y > 0.01f) return;
    ball.reset(b);
    startSequence(CoShot());
}

void Cannon::update() {
    // Going to the menu freezes the ball where it is; a shot would throw it about behind the menu.
    if (ball && inMenu(*ball)) {
        stopAllSequences();
        ball.reset();
    }
}

Sequence Cannon::CoShot() {
    Ref<Ball> held = ball;
    click->play();
    animator->setTrigger("shoot");
    held->body->setKinematic(true);
    held->gameObject().setPosition(shotTransform->position());
    held->zeroeW();

    co_await waitSeconds(delay);

    if (held) {
        held->body->setKinematic(false);
        held->body->setVelocity(kUp * speed);
        held->randomizeW();
    }
    bam->play();
    smoke->play();
    Vibrations::peek();
    ball.reset();
}

}  // namespace zk
