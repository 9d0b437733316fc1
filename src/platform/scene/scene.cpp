#include "platform/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/loop/engine.h"

namespace zk {

Scene::Scene() = default;

Scene::~Scene() { clear(); }

void Scene::clear() {
    // Objects leave the scene before they are freed, so that no component unregisters into the
    // tick list while it is being dropped; the vectors are moved out first because destructors
    // may create or destroy objects.
    while (!roots_.empty() || !templates_.empty()) {
        auto roots = std::move(roots_);
        auto templates = std::move(templates_);
        roots_.clear();
        templates_.clear();
        for (auto& r : roots) r->setSceneRecursive(nullptr);
        for (Component* c : live_)
            if (c) {
                c->liveIndex_ = SIZE_MAX;
                for (uint32_t& slot : c->hookSlot_) slot = UINT32_MAX;
            }
        live_.clear();
        liveNulls_ = 0;
        for (int h = 0; h < 3; ++h) {
            hooks_[h].clear();
            hookLive_[h].clear();
            hookNulls_[h] = 0;
        }
        roots.clear();
        templates.clear();
    }
    pendingObjects_.clear();
    pendingComponents_.clear();
}

GameObject& Scene::create(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *obj;
    if (parent && parent->isTemplate()) {
        obj->linkParent(parent);
        parent->children_.push_back(std::move(obj));
    } else {
        adopt(std::move(obj), parent);
    }
    return ref;
}

GameObject& Scene::createTemplate(std::string name) {
    templates_.push_back(std::make_unique<GameObject>(std::move(name)));
    return *templates_.back();
}

GameObject& Scene::createChild(GameObject& parent, std::string name) {
    auto obj = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *obj;
    if (parent.scene_) {
        parent.scene_->adopt(std::move(obj), &parent);
    } else {
        obj->linkParent(&parent);
        parent.children_.push_back(std::move(obj));
    }
    return ref;
}

struct Scene::CloneState final : RefVisitor {
    std::unordered_map<Object*, Object*> map_;
    Object* map(Object* target) override {
        auto it = map_.find(target);
        return it == map_.end() ? target : it->second;
    }
    std::vector<Component*> copies;
};

std::unique_ptr<GameObject> Scene::copyTree(const GameObject& src, CloneState& map) {
    auto dst = std::make_unique<GameObject>(src.name);
    map.map_[const_cast<GameObject*>(&src)] = dst.get();
    dst->setLayer(src.layer());
    dst->setLocalPosition(src.localPosition());
    dst->setLocalRotation(src.localRotation());
    dst->setLocalScale(src.localScale());
    if (!src.activeSelf()) dst->setActive(false);
    for (auto& c : src.components()) {
        std::unique_ptr<Component> copy = c->clone();
        map.map_[c.get()] = copy.get();
        map.copies.push_back(copy.get());
        copy->gameObject_ = dst.get();
        dst->components_.push_back(std::move(copy));
    }
    for (auto& ch : src.children()) {
        auto childCopy = copyTree(*ch, map);
        childCopy->linkParent(dst.get());
        dst->children_.push_back(std::move(childCopy));
    }
    return dst;
}

GameObject& Scene::instantiate(const GameObject& original, GameObject* parent) {
    CloneState map;
    std::unique_ptr<GameObject> root = copyTree(original, map);
    for (Component* c : map.copies) c->visitRefs(map);
    GameObject& ref = *root;
    if (parent && parent->isTemplate()) {
        root->linkParent(parent);
        parent->children_.push_back(std::move(root));
    } else {
        adopt(std::move(root), parent);
    }
    return ref;
}

void Scene::adopt(std::unique_ptr<GameObject> obj, GameObject* parent) {
    GameObject* raw = obj.get();
    raw->linkParent(parent);
    if (parent)
        parent->children_.push_back(std::move(obj));
    else
        roots_.push_back(std::move(obj));
    if (raw->scene_ != this) raw->setSceneRecursive(this);
    raw->markPoseDirty();
    ChangeList changed(*this);
    raw->refreshActive(changed.list);
    if (!changed.list.empty()) objectsChanged(changed.list);
}

Scene::ChangeList::ChangeList(Scene& s)
    : list(s.changeDepth_ < s.changeLists_.size() ? s.changeLists_[s.changeDepth_] : s.changeLists_.emplace_back()),
      scene_(s) {
    ++scene_.changeDepth_;
    list.clear();
    list.reserve(256);  // a block and its parts: no growing in the middle of a level
}

std::unique_ptr<GameObject> Scene::detach(GameObject* obj) {
    auto& v = obj->parent_ ? obj->parent_->children_ : roots_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == obj; });
    std::unique_ptr<GameObject> self = std::move(*it);
    v.erase(it);
    obj->linkParent(nullptr);
    return self;
}

void Scene::registerComponent(Component* c) {
    if (c->liveIndex_ != SIZE_MAX) return;
    c->liveIndex_ = live_.size();
    live_.push_back(c);
    for (int h = 0; h < 3; ++h) {
        if (c->idleHooks_ & (1 << h)) continue;
        c->hookSlot_[h] = static_cast<uint32_t>(hooks_[h].size());
        hooks_[h].push_back(c);
        hookLive_[h].push_back(c->gameObject_ && c->gameObject_->activeInScene_);
    }
}

void Scene::unregisterComponent(Component* c) {
    if (c->liveIndex_ == SIZE_MAX) return;
    live_[c->liveIndex_] = nullptr;
    c->liveIndex_ = SIZE_MAX;
    ++liveNulls_;
    for (int h = 0; h < 3; ++h) dropHook(c, h);
}

void Scene::dropHook(Component* c, int hook) {
    uint32_t& slot = c->hookSlot_[hook];
    if (slot == UINT32_MAX) return;
    hooks_[hook][slot] = nullptr;
    hookLive_[hook][slot] = 0;
    slot = UINT32_MAX;
    ++hookNulls_[hook];
}

void Scene::markLive(const GameObject* o) {
    const uint8_t live = o->activeInScene_;
    for (const auto& c : o->components_)
        for (int h = 0; h < 3; ++h)
            if (c->hookSlot_[h] != UINT32_MAX) hookLive_[h][c->hookSlot_[h]] = live;
}

void Scene::componentAttached(Component* c) {
    registerComponent(c);
    GameObject* o = c->gameObject_;
    if (!o->activeInScene()) return;
    c->awoken_ = true;
    c->awake();
    if (c->enabled_ && !c->enabledCalled_ && o->activeInScene() && !c->destroyed_) {
        c->enabledCalled_ = true;
        c->onEnable();
    }
}

void Scene::objectsChanged(const std::vector<GameObject*>& changed) {
    // Awake every newly active component first, then deliver onEnable, so components of one
    // clone can rely on each other's awake. Each step re-reads the live state: a callback may
    // have changed it again.
    for (GameObject* o : changed) {
        if (!o->activeInScene_) continue;
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (!c->awoken_ && !c->destroyed_) {
                c->awoken_ = true;
                c->awake();
            }
        }
    }
    for (GameObject* o : changed) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (o->activeInScene_) {
                if (c->awoken_ && c->enabled_ && !c->enabledCalled_ && !c->destroyed_) {
                    c->enabledCalled_ = true;
                    c->onEnable();
                }
            } else {
                if (c->enabledCalled_) {
                    c->enabledCalled_ = false;
                    c->onDisable();
                }
                c->stopAllSequences();
            }
        }
    }
}

void Scene::destroy(GameObject* obj) {
    if (!obj || obj->destroyPending_) return;
    if (!obj->scene_) {
        // Templates are not live: they go at once.
        if (obj->parent_) {
            auto& v = obj->parent_->children_;
            auto it = std::find_if(v.begin(), v.end(), [&](auto& c) { return c.get() == obj; });
            if (it != v.end()) v.erase(it);
        } else {
            auto it = std::find_if(templates_.begin(), templates_.end(),
                                   [&](auto& c) { return c.get() == obj; });
            if (it != templates_.end()) templates_.erase(it);
        }
        return;
    }
    obj->destroyPending_ = true;
    pendingObjects_.push_back(Ref<GameObject>(obj));
}

void Scene::destroyNow(GameObject* obj) {
    // Leave the scene as a deactivation would (onDisable, sequences ended), then onDestroy.
    std::vector<GameObject*> subtree;
    std::vector<GameObject*> stack{obj};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        subtree.push_back(o);
        for (auto& c : o->children_) stack.push_back(c.get());
    }
    // The whole subtree is out of the scene before the first onDisable, as after a deactivation.
    for (GameObject* o : subtree) {
        o->activeInScene_ = false;
        markLive(o);
    }
    for (GameObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            c->stopAllSequences();
        }
    }
    for (GameObject* o : subtree)
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            c->destroyed_ = true;
            if (c->awoken_) c->onDestroy();
            unregisterComponent(c);
        }
    std::unique_ptr<GameObject> self = detach(obj);
    self.reset();
}

void Scene::flushDestroyed() {
    // onDestroy may destroy more: repeat until nothing is pending.
    while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
        auto comps = std::move(pendingComponents_);
        pendingComponents_.clear();
        for (auto& rc : comps) {
            Component* c = rc.get();
            if (!c || c->destroyed_) continue;
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->onDisable();
            }
            c->stopAllSequences();
            c->destroyed_ = true;
            if (c->awoken_) c->onDestroy();
            unregisterComponent(c);
            auto& v = c->gameObject_->components_;
            auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == c; });
            if (it != v.end()) v.erase(it);
        }
        auto objs = std::move(pendingObjects_);
        pendingObjects_.clear();
        for (auto& ro : objs)
            if (GameObject* o = ro.get()) destroyNow(o);
    }
    if (liveNulls_ > 0) {
        size_t kept = 0;
        for (size_t i = 0; i < live_.size(); ++i) {
            if (!live_[i]) continue;
            if (kept != i) {
                live_[kept] = live_[i];
                live_[kept]->liveIndex_ = kept;
            }
            ++kept;
        }
        live_.resize(kept);
        liveNulls_ = 0;
    }
    for (int h = 0; h < 3; ++h) {
        // A component drops out of a list the first time its hook turns out to be the base one,
        // so a block coming into view leaves a few gaps in lists of some thousand entries. The
        // ticks skip gaps on their cleared flags: the lists close them once they are an eighth
        // gaps, not after every block.
        if (hookNulls_[h] == 0 || hookNulls_[h] * 8 < hooks_[h].size()) continue;
        auto& list = hooks_[h];
        // The flags move with their entries.
        auto& live = hookLive_[h];
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) continue;
            // Entries before the first gap keep their slot: only those that move are touched.
            if (kept != i) {
                list[kept] = list[i];
                live[kept] = live[i];
                list[kept]->hookSlot_[h] = static_cast<uint32_t>(kept);
            }
            ++kept;
        }
        list.resize(kept);
        live.resize(kept);
        hookNulls_[h] = 0;
    }
}

GameObject* Scene::find(std::string_view path) const {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name != head) continue;
        if (slash == std::string_view::npos) return r.get();
        if (GameObject* g = r->find(path.substr(slash + 1))) return g;
    }
    return nullptr;
}

bool Scene::startIfDue(Component* c) {
    if (!c->started_) {
        c->started_ = true;
        c->start();
        return c->isActiveAndEnabled();
    }
    return true;
}

namespace {
// The next index from `i` on (below `n`) whose flag is set, or `n`. Components of one object and
// of one block sit side by side in the lists, so whole runs of them are skipped eight at a time.
size_t nextLive(const std::vector<uint8_t>& live, size_t i, size_t n) {
    const uint8_t* p = live.data();
    // Hidden blocks leave long runs: 32 flags at a time first.
    while (i + 32 <= n) {
        uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if (w[0] | w[1] | w[2] | w[3]) break;
        i += 32;
    }
    while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word) break;
        i += 8;
    }
    while (i < n && !p[i]) ++i;
    return i;
}
}  // namespace

// start() comes before a component's first fixedUpdate or update, whichever list reaches it
// first; a component with neither stays in both lists until its first tick, so it starts too.
void Scene::tickFixed() {
    auto& list = hooks_[0];
    const size_t n = list.size();
    const auto& live = hookLive_[0];
    for (size_t i = nextLive(live, 0, n); i < n; i = nextLive(live, i + 1, n)) {
        Component* c = list[i];
        if (!c || !c->isActiveAndEnabled()) continue;
        if (!startIfDue(c)) continue;
        c->fixedUpdate();
        if (c->idleHooks_ & Component::kIdleFixed) dropHook(c, 0);
    }
}

void Scene::tickUpdate() {
    auto& list = hooks_[1];
    const size_t n = list.size();
    const auto& live = hookLive_[1];
    for (size_t i = nextLive(live, 0, n); i < n; i = nextLive(live, i + 1, n)) {
        Component* c = list[i];
        if (!c || !c->isActiveAndEnabled()) continue;
        if (!startIfDue(c)) continue;
        c->update();
        if (c->idleHooks_ & Component::kIdleUpdate) dropHook(c, 1);
    }
}

void Scene::tickLate() {
    auto& list = hooks_[2];
    const size_t n = list.size();
    const auto& live = hookLive_[2];
    for (size_t i = nextLive(live, 0, n); i < n; i = nextLive(live, i + 1, n)) {
        Component* c = list[i];
        if (!c || !c->hasStarted() || !c->isActiveAndEnabled()) continue;
        c->lateUpdate();
        if (c->idleHooks_ & Component::kIdleLate) dropHook(c, 2);
    }
}

GameObject& instantiate(const GameObject& original, GameObject* parent) {
    return Engine::current().scene().instantiate(original, parent);
}

void destroy(GameObject* obj) { Engine::current().scene().destroy(obj); }

}  // namespace zk
