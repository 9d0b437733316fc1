#pragma once
// Helpers shared by the engine tests: a component that records every lifecycle call it
// receives, so a test can compare the real order with the expected one.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/component.h"

namespace zk::test {

using CallLog = std::vector<std::string>;

class Spy : public ComponentT<Spy> {
public:
    Spy() = default;
    // The log is given at construction: awake and onEnable arrive inside addComponent.
    Spy(CallLog* l, std::string t, bool ticks) : tag(std::move(t)), log(l), recordTicks(ticks) {}
    std::string tag = "spy";
    CallLog* log = nullptr;
    bool recordTicks = true;  // fixedUpdate/update/lateUpdate are noisy; some tests skip them
    // Runs after a call is recorded, with the call's name: lets a test act from inside a callback.
    std::function<void(Spy&, const std::string&)> onCall;

    void awake() override { record("awake"); }
    void onEnable() override { record("onEnable"); }
    void onDisable() override { record("onDisable"); }
    void start() override { record("start"); }
    void fixedUpdate() override { tick("fixedUpdate"); }
    void update() override { tick("update"); }
    void lateUpdate() override { tick("lateUpdate"); }
    void onDestroy() override { record("onDestroy"); }

    int count(const std::string& what) const {
        int n = 0;
        if (log)
            for (auto& l : *log)
                if (l == tag + ":" + what) ++n;
        return n;
    }

private:
    void tick(const char* what) {
        if (recordTicks)
            record(what);
        else if (onCall)
            onCall(*this, what);
    }
    void record(const std::string& what) {
        if (log) log->push_back(tag + ":" + what);
        if (onCall) onCall(*this, what);
    }
};

inline Spy& addSpy(GameObject& o, CallLog& log, std::string tag, bool ticks = false) {
    return o.addComponent<Spy>(&log, std::move(tag), ticks);
}

}  // namespace zk::test
