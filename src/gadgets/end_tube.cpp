#include "gadgets/end_tube.h"

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/level.h"
#include "core/vibrations.h"
#include "core/zone.h"
#include "platform/physics/physics.h"
#include "platform/services/random.h"

namespace zk {

void FireWork::Play() {
    if (sound) {
        sound->pitch = Random::global().range(0.3f, 0.9f);
        sound->play();
    }
    if (particles) particles->play();
    Vibrations::peek();
}

void EndTube::Init() {
    if (!column || !column->level) return;
    if (Zone* z = column->level->getZone()) Block::paint(octagons, *z, column->blocks.size());
}

void EndTube::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    if (!ball || !ball->body || ball->body->isKinematic()) return;
    ball->body->setKinematic(true);
    ball->zeroeW();
    if (sound_A) sound_A->play();
    if (sound_B) sound_B->play();
    if (ballPosition) ball->gameObject().setPosition(ballPosition->position());
    if (column) column->levelCompleted();
    if (column && column->level) column->level->perfect("COMPLETED", 10);
    startSequence(CoFireWorks());
}

Sequence EndTube::CoFireWorks() {
    co_await waitSeconds(0.8);
    if (fireWorks.size() > 0 && fireWorks[0]) fireWorks[0]->Play();
    co_await waitSeconds(0.3);
    if (fireWorks.size() > 1 && fireWorks[1]) fireWorks[1]->Play();
    co_await waitSeconds(0.2);
    if (fireWorks.size() > 2 && fireWorks[2]) fireWorks[2]->Play();
}

}  // namespace zk
