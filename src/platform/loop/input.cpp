/*
 * Queues input events and folds them into the state of one frame. The feed calls only append;
 * beginFrame applies the queue in arrival order, so what the game reads stays put until the next
 * frame. Presses, releases, text and wheel start empty each frame, while held keys, the held
 * pointer and its position carry over. There is no lock, so feeding and beginFrame must not run at
 * the same time.
 */
#include "platform/loop/input.h"

#include <algorithm>

namespace zk {

void Input::feedPointerDown(float x, float y) { queue_.push_back({Queued::Type::Down, {x, y}, Key::Unknown, {}}); }
void Input::feedPointerMove(float x, float y) { queue_.push_back({Queued::Type::Move, {x, y}, Key::Unknown, {}}); }
void Input::feedPointerUp(float x, float y) { queue_.push_back({Queued::Type::Up, {x, y}, Key::Unknown, {}}); }
void Input::feedKeyDown(Key k) { queue_.push_back({Queued::Type::KeyDown, {}, k, {}}); }
void Input::feedKeyUp(Key k) { queue_.push_back({Queued::Type::KeyUp, {}, k, {}}); }
void Input::feedText(const std::string& utf8) {
    queue_.push_back({Queued::Type::Text, {}, Key::Unknown, utf8});
}
void Input::feedWheel(float x, float y) { queue_.push_back({Queued::Type::Wheel, {x, y}, Key::Unknown, {}}); }
void Input::setScreenSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void Input::tap(float x, float y) {
    feedPointerDown(x, y);
    deferred_.push_back({Queued::Type::Up, {x, y}, Key::Unknown, {}});
}

bool Input::keyWentDown(Key k) const {
    return std::find(cur_.keysDown.begin(), cur_.keysDown.end(), k) != cur_.keysDown.end();
}

bool Input::keyHeld(Key k) const {
    return std::find(held_keys_.begin(), held_keys_.end(), k) != held_keys_.end();
}

void Input::beginFrame() {
    cur_.pointerDown = cur_.pointerUp = false;
    cur_.keysDown.clear();
    cur_.text.clear();
    cur_.wheel = Vec2(0);
    for (Queued& q : queue_) {
        switch (q.type) {
            case Queued::Type::Down:
                // A press and release queued for the same frame set both flags and leave held_
                // false, so a quick click is still seen.
                cur_.pointerDown = true;
                held_ = true;
                pos_ = q.pos;
                break;
            case Queued::Type::Move: pos_ = q.pos; break;
            case Queued::Type::Up:
                cur_.pointerUp = true;
                held_ = false;
                pos_ = q.pos;
                break;
            case Queued::Type::KeyDown:
                // A repeated KeyDown for a key already held is dropped, so auto-repeat gives no
                // second press.
                if (!keyHeld(q.key)) {
                    cur_.keysDown.push_back(q.key);
                    held_keys_.push_back(q.key);
                }
                break;
            case Queued::Type::KeyUp:
                held_keys_.erase(std::remove(held_keys_.begin(), held_keys_.end(), q.key),
                                 held_keys_.end());
                break;
            case Queued::Type::Text: cur_.text += q.text; break;
            case Queued::Type::Wheel: cur_.wheel += q.pos; break;
        }
    }
    queue_.clear();
    // queue_ is empty here, so the swap also empties deferred_. After a tap, one frame sees the
    // press and the next sees the release.
    queue_.swap(deferred_);
}

}  // namespace zk
