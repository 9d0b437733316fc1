#pragma once
// The ghosts of a daily challenge run: one translucent ball per ranked row of the day's document,
// climbing beside the player's ball at the constant speed the row records. The leader and the last
// ghost show from the start; the ones between show one by one, out of the camera's view and only
// where they stand apart from the ghosts already shown.
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/services/json_value.h"
#include "platform/ui/ui.h"

namespace zk {

class Opponents;
class Rigidbody;

class Opponent : public ComponentT<Opponent> {
public:
    Ref<Opponents> opponents;
    Ref<Rigidbody> body;
    JsonValue row;
    Ref<GameObject> visuals;
    Ref<Text> label;
    // The label's plate on the canvas, cloned for this ghost (a screen-space picture that follows
    // the ghost); owned by the ghost and destroyed with it.
    Ref<GameObject> labelObject;
    int pos = 0;

    void init(Opponents& opponents, const JsonValue& row, int pos);
    void gameStarted();
    void checkVisibility();
    // The climbing speed of the row, units per second; false when the row has no numeric "speed".
    bool rowSpeed(float& out) const;

    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

    // "1 st", "2 nd", "3 rd", "4 th", ...
    static std::string positionText(int pos);

    void visitRefs(RefVisitor& v) override {
        v("opponents", opponents);
        v("body", body, required);
        v("visuals", visuals, required);
        v("label", label);
        v("labelObject", labelObject);
    }

private:
    void placeLabel();
};

class Opponents : public ComponentT<Opponents> {
public:
    Ref<Column> column;
    JsonValue ranking;
    Ref<GameObject> opponentPrefab;
    // The position label's template (a UI object carrying a Text) and the canvas node the labels
    // are cloned under.
    Ref<GameObject> labelPrefab;
    Ref<GameObject> labels;
    std::vector<Ref<Opponent>> opponents;
    float minDistance = 1;
    // The run was started with the ranking screen's today's document (set by the root after the
    // start; every start clears it): only such a run's result is ever posted.
    RuntimeOnly<bool> todaysRun;

    // Builds the ghosts for the document; false (nothing built, the generator untouched) when
    // the document has no numeric "seed" or no list of "rows".
    bool init(const JsonValue& ranking);
    void gameStarted();
    void levelCompleted();
    void update() override;

    void visitRefs(RefVisitor& v) override {
        v("column", column, required);
        v("opponentPrefab", opponentPrefab, required);
        v("labelPrefab", labelPrefab);
        v("labels", labels);
        v("opponents", opponents);
    }
};

}  // namespace zk
