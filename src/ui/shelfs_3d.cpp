#include "ui/shelfs_3d.h"

#include <chrono>
#include <memory>

#include "platform/loop/time.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "ui/purchase_stamp.h"

namespace zk {

// ---- Stan -------------------------------------------------------------------------------------

void Stan::givePicture() {
    if (!cam) return;
    const auto& t = cam->targetTexture;
    if (t && t->width() == WH && t->height() == WH) return;
    cam->targetTexture = std::make_shared<RenderTexture>(WH, WH, 24);
}

void Stan::awake() {
    // A stand placed in the scene (the buy panel's) never runs init.
    if (cam && !cam->targetTexture) givePicture();
}

void Stan::update() {
    if (spin != 0 && elementParent) elementParent->rotateAround(kUp, spin * Time::unscaledDeltaTime());
}

void Stan::init(const GameObject& elementPrefab) {
    givePicture();
    GameObject& ball = instantiate(elementPrefab, elementParent.get());
    ballElement.reset(ball.getComponent<BallElement>());
    if (!ballElement) {
        logLine("shop: the ball template " + elementPrefab.name + " has no BallElement");
        return;
    }
    bought = PlayerPrefs::hasKey(ballElement->label);
    if (shadow) shadow->setActive(bought);
    ball.setActive(bought);
    if (gold) gold->setActive(!bought && !ballElement->neon);
    if (neon) neon->setActive(!bought && ballElement->neon);
}

void Stan::buy() {
    bought = true;
    if (!ballElement) return;
    ballElement->gameObject().setActive(true);
    PlayerPrefs::setString(ballElement->label, PurchaseStamp::now());
}

// ---- ShelfLine --------------------------------------------------------------------------------

void ShelfLine::init() {
    if (!stanPrefab) return;
    for (size_t i = 0; i < prefabs.size(); ++i) {
        if (!prefabs[i]) continue;
        GameObject& clone = instantiate(*stanPrefab, &gameObject());
        Vec3 p = clone.localPosition();
        p.x += separation * static_cast<float>(i);
        clone.setLocalPosition(p);
        Stan* stan = clone.getComponent<Stan>();
        if (!stan) continue;
        stan->init(*prefabs[i]);
        Extensions::setLayer(&clone, Layers::fromName("UI"), true);
        stans.emplace_back(stan);
    }
}

// ---- GUI3DShelfs ------------------------------------------------------------------------------

void GUI3DShelfs::init() {
    for (auto& line : lines)
        if (line) line->init();
}

// Over the first line, in order: nothing bought gives the first stand; the final stand bought
// gives none; otherwise the stand after the last one bought, once a full day has passed since
// that one was bought (or given). One new gift a day at most.
Stan* GUI3DShelfs::getNextGift() const {
    auto fail = [](const std::string& why) -> Stan* {
        logLine("error: shop: no next gift: " + why);
        return nullptr;
    };
    if (lines.empty() || !lines.front()) return fail("the shop has no gift line");
    const std::vector<Ref<Stan>>& stans = lines.front()->stans;
    if (stans.empty()) return fail("the gift line has no stands");
    int last = -1;
    for (size_t i = 0; i < stans.size(); ++i)
        if (stans[i] && stans[i]->bought) last = static_cast<int>(i);
    if (last < 0) return stans.front().get();
    if (last == static_cast<int>(stans.size()) - 1) return nullptr;
    const Stan& s = *stans[static_cast<size_t>(last)];
    if (!s.ballElement) return fail("stand " + std::to_string(last) + " has no ball");
    const std::string& label = s.ballElement->label;
    const std::string text = PlayerPrefs::getString(label);
    const auto when = PurchaseStamp::parse(text);
    if (!when) return fail("the purchase time of \"" + label + "\" is not a date and time: \"" + text + "\"");
    if (PurchaseStamp::Clock::now() - *when >= std::chrono::seconds(86400))
        return stans[static_cast<size_t>(last) + 1].get();
    return nullptr;
}

void GUI3DShelfs::onEnable() {
    *fresh_ = true;
}

void GUI3DShelfs::update() {
    if (refreshPerFrame <= 0 && !*fresh_) return;
    // Every picture is drawn in the frame the shelves open; after that a few in turn.
    size_t count = 0;
    for (auto& line : lines)
        if (line) count += line->stans.size();
    if (count == 0) return;
    const bool all = *fresh_ || refreshPerFrame <= 0 || static_cast<size_t>(refreshPerFrame) >= count;
    *fresh_ = false;
    const size_t from = *next_ % count;
    const size_t n = all ? count : static_cast<size_t>(refreshPerFrame);
    size_t i = 0;
    for (auto& line : lines) {
        if (!line) continue;
        for (auto& stan : line->stans) {
            const size_t turn = (i + count - from) % count;  // place of this stand in this frame's turn
            if (stan && stan->cam) stan->cam->setEnabled(turn < n);
            ++i;
        }
    }
    if (!all) *next_ = (from + n) % count;
}

}  // namespace zk
