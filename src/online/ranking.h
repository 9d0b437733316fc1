#pragma once
// The daily ranking: the service's address and hash multiplier, the fetch of a day's ranking
// document, and what the game takes from the document it gets back.
//
// This is the protocol side of the ranking screen. Still to come with the screen itself: the rows
// (cloned from a row template), the day switch, the try price and play button, the prizes of
// yesterday's position; until then the screen is a backdrop with the loading indicator and a way
// back to the menu.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/services/json_value.h"

namespace zk {

struct RankingRow {
    std::string id;    // the row's player id
    std::string name;
    double speed = 0;  // millionths of a unit per second, as posted
};

// A ranking document as far as it could be read: its keys are read in a fixed order ("id", "rnd",
// "rows", "cost", "try", "seed", "blocks"; a row's "id", "name", "speed"), and the first key that
// is missing or of another kind ends the reading there. Yesterday's document is read only up to
// its rows.
struct RankingDocument {
    bool hasId = false;
    int32_t id = 0;        // comparisons, preference stamps, the challenge's level number
    int64_t id64 = 0;      // the posted "ranking"
    bool hasRnd = false;
    std::string rnd;
    std::vector<RankingRow> rows;
    int32_t cost = 0;
    int32_t tryPrice = 0;  // "try"
    int32_t seed = 0;
    int32_t blocks = 0;
    bool complete = false;
    std::string stoppedAt;  // the key that could not be read; empty when complete
};

RankingDocument readRankingDocument(const JsonValue& doc, bool yesterdays);

class Ranking : public ComponentT<Ranking> {
public:
    // Settings (the scene data sets them from the settings file).
    std::string uribase;  // absolute, ending in "/"; request paths are appended to it
    int32_t up8 = 0;      // the result hash multiplier, shared with the service
    Ref<GameObject> loading;
    Ref<Menu> menu;  // through it the root, for the challenge's result

    // Fetches today's (offset 0) or yesterday's ranking and hands it to onRanking / onYesterdays.
    // One fetch at a time: a fetch started while another is under way ends at once.
    Sequence requestRanking(int offset);
    void onRanking(const JsonValue& document);
    void onYesterdays(const JsonValue& document);
    void clearRows();

    // The screen: opened from the menu, reports its closing through `onClosed`.
    void show(std::function<void()> onClosed);
    void closeClicked();
    // A challenge run ended at `speed` (units per second): today's ranking decides on posting it.
    void completed(float speed);

    void onDisable() override;

    bool requesting() const { return *requesting_; }
    // What the last fetches of today and yesterday gave, as far as they could be read.
    const RankingDocument& today() const { return *today_; }
    const RankingDocument& yesterday() const { return *yesterday_; }
    // The last complete document of today: the challenge run is built from it.
    const JsonValue& todayDocument() const { return *todayDocument_; }

    // Called when a fetch finds nothing answering at `uribase` (the program may start a local
    // service then). Not part of the scene data.
    RuntimeOnly<std::function<void()>> onUnreachable;

    void visitRefs(RefVisitor& v) override {
        v("loading", loading);
        v("menu", menu);
    }

private:
    RuntimeOnly<bool> requesting_;
    RuntimeOnly<RankingDocument> today_;
    RuntimeOnly<RankingDocument> yesterday_;
    RuntimeOnly<JsonValue> todayDocument_;
    RuntimeOnly<std::function<void()>> onClosed_;
};

}  // namespace zk
