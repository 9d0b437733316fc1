#pragma once
// The end screen of a daily challenge run: banks the run's arrows, shows the run's speed, hands
// the result to the ranking screen (which decides on posting it) and leads back to that screen.
#include <string>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/ui/ui.h"

namespace zk {

class EndChallengeGUI : public ComponentT<EndChallengeGUI> {
public:
    Ref<Level> level;
    Ref<Text> totalArrows;
    Ref<Text> obtainedArrows;
    Ref<Text> speedText;  // the run's average climb, "1.2345 /s"

    void show();
    void okClicked();
    void showShelfs();
    void shelfsClosed();

    // A speed in units per second as the screens write it: four decimals and " /s".
    static std::string speedLabel(float speed);

    void visitRefs(RefVisitor& v) override {
        v("level", level, required);
        v("totalArrows", totalArrows, required);
        v("obtainedArrows", obtainedArrows, required);
        v("speedText", speedText);
    }

private:
    void updateTotal();
};

}  // namespace zk
