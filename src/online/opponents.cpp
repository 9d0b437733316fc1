/*
 * Builds the ghosts of a run from a ranking document, sets them climbing and decides which of them
 * and their labels can be seen. Opponents::init seeds the generator and creates the ghosts, held
 * still; gameStarted then releases them at the speed of their rows. During the run, update reveals
 * ghosts between the first and the last, while each ghost moves its own screen label in
 * lateUpdate. The reveal relies on the list being in ranking order.
 */
#include "online/opponents.h"

#include <cmath>

#include "core/block.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/scene/scene.h"
#include "platform/services/log.h"
#include "platform/services/random.h"

namespace zk {
namespace {

// More rows than this are not raced: a document is the service's to size, the frame is ours.
constexpr size_t kMaxGhosts = 100;

}  // namespace

std::string Opponent::positionText(int pos) {
    const char* suffix = pos == 1 ? " st" : pos == 2 ? " nd" : pos == 3 ? " rd" : " th";
    return std::to_string(pos) + suffix;
}

void Opponent::init(Opponents& container, const JsonValue& r, int p) {
    opponents.reset(&container);
    row = r;
    pos = p;
    if (label) label->setText(positionText(pos));
    if (container.column && container.column->initialBlock && container.column->initialBlock->startPosition) {
        Vec3 at = gameObject().position();
        at.y = container.column->initialBlock->startPosition->position().y;
        // Neighbours in the ranking climb at nearly one speed: on alternate sides of the ball,
        // their labels stay apart.
        if (pos % 2 == 0) at.x = -at.x;
        gameObject().setPosition(at);
    }
    // Held still until gameStarted releases it, so no ghost climbs before the run begins.
    if (body) {
        body->setKinematic(true);
        body->setVelocity(Vec3(0));
    }
}

bool Opponent::rowSpeed(float& out) const {
    const std::optional<double> s = jsonNumber(row, "speed");
    // A recorded 2500000 becomes 2.5 + 0.001 = 2.501 units per second.
    if (!s || !std::isfinite(*s)) return false;
    // Single precision throughout, as the service's figures are read everywhere else.
    out = static_cast<float>(*s) / 1000000.0f + 0.001f;
    // A finite double can still be too large for single precision, so the result is tested again.
    // out may be written even when this returns false.
    return std::isfinite(out);
}

void Opponent::gameStarted() {
    float v = 0;
    if (!rowSpeed(v)) {
        // This ghost waits at the start; the others race on.
        logLine("opponents: row " + std::to_string(pos) + " has no numeric \"speed\"; its ghost stays at the start");
        return;
    }
    body->setKinematic(false);
    body->setVelocity(kUp * v);
}

// Shows a hidden ghost once it is out of view and far enough from its nearest shown neighbours.
// Nothing here hides it again, so a ghost once shown is skipped by the first test.
void Opponent::checkVisibility() {
    if (!visuals || visuals->activeSelf()) return;
    Opponents& all = *opponents;
    const FollowCamera& cam = *all.column->level->fcamera;
    const Vec3 D = gameObject().position() - cam.camara->gameObject().position();
    // In front of both bounding planes the ghost is in view, and showing it now would make it pop
    // up before the player.
    if (glm::dot(D, cam.upperNormal) > 0 && glm::dot(D, cam.lowerNormal) > 0) return;
    const auto& list = all.opponents;
    const int n = static_cast<int>(list.size());
    if (n < 2) return;
    const int i = pos - 1;
    auto shown = [&](int k) { return list[k] && list[k]->visuals && list[k]->visuals->activeSelf(); };
    // The search stops short of index 0, which is the fallback because the leader is shown from
    // the start; the last ghost serves the same way below. With ten ghosts, of which 0, 2 and 9
    // are shown, index 5 is measured against 2 and 9.
    int above = 0;
    for (int k = i - 1; k > 0; --k)
        if (shown(k)) {
            above = k;
            break;
        }
    int below = n - 1;
    for (int k = i + 1; k < n - 1; ++k)
        if (shown(k)) {
            below = k;
            break;
        }
    if (!list[above] || !list[below]) return;
    const float y = gameObject().position().y;
    // The gaps are signed, so a ghost out of ranking order in height stays hidden. With
    // minDistance 1, a ghost at 5 between neighbours at 6.5 and 4.2 also waits: the lower gap is
    // only 0.8.
    if (list[above]->gameObject().position().y - y >= all.minDistance &&
        y - list[below]->gameObject().position().y >= all.minDistance)
        visuals->setActive(true);
}

void Opponent::placeLabel() {
    if (!labelObject) return;
    bool show = visuals && visuals->activeSelf() && gameObject().activeInScene();
    Vec3 vp(0);
    if (show && opponents && opponents->column && opponents->column->level && opponents->column->level->fcamera) {
        const Camera& cam = *opponents->column->level->fcamera->camara;
        vp = cam.worldToViewportPoint(gameObject().position() + kUp * 0.38f);
        // A point behind the camera has no place on the screen. The margin of 0.2 around the 0..1
        // viewport lets a label slide past the edge before it is hidden.
        show = vp.z > 0 && vp.x > -0.2f && vp.x < 1.2f && vp.y > -0.2f && vp.y < 1.2f;
    }
    if (show)
        if (auto* rt = labelObject->getComponent<RectTransform>()) {
            const Vec2 keepSize = rt->sizeDelta();
            // Both anchors sit on the viewport point, as a fraction of the parent's area, and the
            // pivot at the bottom centre stands the label on that point. The size is read
            // beforehand and put back afterwards.
            rt->setAnchors(Vec2(vp.x, vp.y), Vec2(vp.x, vp.y));
            rt->pivot = Vec2(0.5f, 0.0f);
            rt->setSizeDelta(keepSize);
            rt->setAnchoredPosition(Vec2(0));
        }
    labelObject->setActive(show);
}

void Opponent::lateUpdate() { placeLabel(); }

// The plate hangs under the labels node, not under the ghost, so it must be hidden here and
// destroyed in onDestroy.
void Opponent::onDisable() {
    if (labelObject) labelObject->setActive(false);
}

void Opponent::onDestroy() {
    if (labelObject) zk::destroy(labelObject.get());
}

bool Opponents::init(const JsonValue& document) {
    setEnabled(false);
    *todaysRun = false;
    // Both members are checked before the generator or the old ghosts are touched, so a refused
    // document leaves the previous ghosts in place.
    const std::optional<double> seed = jsonNumber(document, "seed");
    const JsonValue::Array* rows = jsonArray(document, "rows");
    if (!seed || !rows) {
        logLine(std::string("opponents: the document has no ") + (seed ? "list of \"rows\"" : "numeric \"seed\"") +
                "; no run");
        return false;
    }
    // The column's draws, one frame from now, are the next draws of the generator: the same seed
    // builds the same column for every player of the day.
    Random::global().initState(static_cast<uint32_t>(truncToInt32(*seed)));
    ranking = document;
    for (auto& o : opponents)
        if (o) zk::destroy(o->object());
    opponents.clear();
    // levelCompleted switches the labels off, so a new run has to bring them back.
    if (labels) labels->setActive(true);
    const size_t n = std::min(rows->size(), kMaxGhosts);
    if (rows->size() > n)
        logLine("opponents: " + std::to_string(rows->size()) + " rows; the first " + std::to_string(n) + " are raced");
    for (size_t i = 0; i < n; ++i) {
        GameObject& ghost = instantiate(*opponentPrefab, &gameObject());
        Opponent* o = ghost.getComponent<Opponent>();
        if (!o) continue;
        if (labelPrefab && labels) {
            GameObject& plate = instantiate(*labelPrefab, labels.get());
            o->labelObject.reset(&plate);
            o->label.reset(plate.getComponentInChildren<Text>(true));
            plate.setActive(false);
        }
        // The label is attached before this call, because init writes the position text into it.
        o->init(*this, (*rows)[i], static_cast<int>(i) + 1);
        o->visuals->setActive(i == 0 || i == n - 1);
        // A single ghost is first and last at once and keeps plain "1 st"; the last of five reads
        // "5 th last".
        if (i >= 1 && i == n - 1 && o->label) o->label->setText(o->label->text + " last");
        opponents.emplace_back(o);
    }
    return true;
}

void Opponents::gameStarted() {
    if (!gameObject().activeInScene()) return;
    setEnabled(true);
    for (auto& o : opponents)
        if (o) o->gameStarted();
}

void Opponents::levelCompleted() {
    setEnabled(false);
    // The ghosts climb on behind the end screen, without their labels over it.
    if (labels) labels->setActive(false);
}

void Opponents::update() {
    const int n = static_cast<int>(opponents.size());
    // The first and last ghosts are left out, as they are visible already; with two ghosts or
    // fewer there is nothing to do. A ghost revealed in this pass counts as shown for those after
    // it.
    for (int i = 1; i < n - 1; ++i)
        if (opponents[i]) opponents[i]->checkVisibility();
}

}  // namespace zk
