/*
 * Ends the level when the ball enters the tube: the ball is frozen and moved to ballPosition, the
 * column and level are told, and a sequence sets off up to three fireworks.
 */
#include "gadgets/end_tube.h"

#include "core/ball.h"
#include "core/block.h"
#include "core/column.h"
#include "core/juice.h"
#include "core/level.h"
#include "core/vibrations.h"
#include "core/zone.h"
#include "platform/physics/physics.h"
#include "platform/services/random.h"

namespace zk {

void FireWork::Play() {
    sound->pitch = Random::global().range(0.3f, 0.9f);
    sound->play();
    particles->play();
    Vibrations::peek();
}

void EndTube::Init() {
    // Without a zone the octagons keep the materials they have.
    if (Zone* z = column->level->getZone()) Block::paint(octagons, *z, column->blocks.size());
}

void EndTube::onTriggerEnter(Collider& other) {
    Ball* ball = other.gameObject().getComponent<Ball>();
    // The catch itself makes the ball kinematic, so a second entry can't complete the level again.
    if (!ball || ball->body->isKinematic()) return;
    ball->body->setKinematic(true);
    ball->zeroeW();
    sound_A->play();
    sound_B->play();
    ball->gameObject().setPosition(ballPosition->position());
    column->levelCompleted();
    column->level->perfect("COMPLETED", 10);
    if (column->level->juice) column->level->juice->caught();
    startSequence(CoFireWorks());
}

Sequence EndTube::CoFireWorks() {
    // The waits add up: fireworks start about 0.8, 1.1 and 1.3 s after the catch.
    co_await waitSeconds(0.8);
    if (fireWorks.size() > 0) fireWorks[0]->Play();
    co_await waitSeconds(0.3);
    if (fireWorks.size() > 1) fireWorks[1]->Play();
    co_await waitSeconds(0.2);
    if (fireWorks.size() > 2) fireWorks[2]->Play();
}

}  // namespace zk
