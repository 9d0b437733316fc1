#pragma once
// The daily ranking screen: the service's address and hash multiplier, the fetch of a day's
// ranking document and what the game takes from it, the list of rows, the price of a try and the
// play button, the day switch, and the prize of yesterday's position with its counting panel.
//
// Components: Ranking (the screen), RankingRow (one row of the list, cloned from a template),
// PlayerForm (the name asked before a try) and GettingPrice (the prize panel).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/fwd.h"
#include "platform/scene/component.h"
#include "platform/scene/math.h"
#include "platform/services/json_value.h"

namespace zk {

class Text;
class Image;
class ScrollRect;
class InputField;
class Animator;
class AudioSource;
class PlayerForm;
class GettingPrice;
class RankingRow;

// One row of a ranking document, as read.
struct RankingEntry {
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
    bool hasRows = false;  // "rows" was a list (its rows may still have stopped the reading)
    std::vector<RankingEntry> rows;
    int32_t cost = 0;
    int32_t tryPrice = 0;  // "try"
    int32_t seed = 0;
    int32_t blocks = 0;
    bool complete = false;
    std::string stoppedAt;  // the key that could not be read; empty when complete
};

RankingDocument readRankingDocument(const JsonValue& doc, bool yesterdays);

// The longest name the ranking takes, in characters (the service refuses longer ones).
constexpr int kMaxPlayerName = 24;
// The name as it would be stored: printable characters only, white space trimmed from both ends,
// cut to kMaxPlayerName characters. Empty when nothing is left: such a name is never stored.
std::string playerName(const std::string& typed);

class Ranking : public ComponentT<Ranking> {
public:
    // Scene references.
    Ref<Menu> menu;
    Ref<GameObject> rowPrefab;      // carries a RankingRow
    Ref<ScrollRect> scrollRect;
    Ref<GameObject> content;        // the rows' parent inside the scroll view
    Ref<PlayerForm> playerForm;
    Ref<GameObject> loading;
    Ref<GameObject> offline;        // shown instead of `loading` while the service does not answer
    Ref<Text> notice;               // a short line when today's challenge cannot be played
    Ref<GameObject> rankDayButton;  // horizontal scale 1: today shown, -1: yesterday
    Ref<Text> todayCaption;         // the captions of the day shown
    Ref<Text> yesterdayCaption;
    Ref<Text> nameA, nameB;
    Ref<GameObject> playButton;
    Ref<Text> totalA, totalB;
    Ref<Text> neonA, neonB;
    Ref<Text> trophies;
    Ref<Text> ranked;
    Ref<GameObject> rankedTrophies;
    Ref<Text> costA, costB;
    Ref<Text> tryA, tryB;
    std::vector<Ref<Animator>> looks;
    Ref<GettingPrice> gettingPrice;

    // Settings (the scene data sets them from the settings file).
    std::string uribase;  // absolute, ending in "/"; request paths are appended to it
    int32_t up8 = 0;      // the result hash multiplier, shared with the service
    // Seconds (real time) of unanswered fetching of today's ranking before the screen says so.
    float offlineAfter = 4;

    // Fetches today's (offset 0) or yesterday's ranking and hands it to onRanking / onYesterdays.
    // One fetch at a time: a fetch started while another is under way ends at once.
    Sequence requestRanking(int offset);
    void onRanking(const JsonValue& document);
    void onYesterdays(const JsonValue& document);
    void showRanking(const RankingDocument& document);
    void clearRows();
    void updateTotals();

    // The screen: opened from the menu, reports its closing through `onClosed`.
    void show(std::function<void()> onClosed);
    void hide();
    void closeClicked() { hide(); }
    void toggleRanking();
    void playClicked();
    // True when the try was paid and the run started.
    bool play();
    void onName(const std::string& name);
    void showShelfs();
    void shelfsClosed() { updateTotals(); }
    // A challenge run ended at `speed` (units per second): posted when it beats the player's row.
    void completed(float speed);

    // The prize of a position (1-based): 400, 300, 200 for the podium, then 100 down to 0 at 54
    // and past it.
    static int obtained(int position);
    // The price of the next try of today's ranking: cost + tries * try (0 while none is in).
    int32_t price() const;
    int getOffset() const;
    void setOffset(int offset);

    void onEnable() override;
    void onDisable() override;
    void update() override;

    bool requesting() const { return *requesting_; }
    // What the last fetches of today and yesterday gave, as far as they could be read.
    const RankingDocument& today() const { return *today_; }
    const RankingDocument& yesterday() const { return *yesterday_; }
    // The documents in the screen's two slots: today's (0) and yesterday's (1). A slot reads as
    // null while empty; today's holds only a document the challenge can be built from.
    const JsonValue& todayDocument() const { return slot(0); }
    const JsonValue& yesterdayDocument() const { return slot(1); }
    bool hasToday() const { return !todayDocument().isNull(); }
    bool hasYesterday() const { return !yesterdayDocument().isNull(); }
    // The rows shown now, in order.
    std::vector<RankingRow*> rows() const;
    bool isOffline() const;

    // Called when a fetch finds nothing answering at `uribase` (the program may start a local
    // service then). Not part of the scene data.
    RuntimeOnly<std::function<void()>> onUnreachable;

    void visitRefs(RefVisitor& v) override {
        v("menu", menu);
        v("rowPrefab", rowPrefab);
        v("scrollRect", scrollRect);
        v("content", content);
        v("playerForm", playerForm);
        v("loading", loading);
        v("offline", offline);
        v("notice", notice);
        v("rankDayButton", rankDayButton);
        v("todayCaption", todayCaption);
        v("yesterdayCaption", yesterdayCaption);
        v("nameA", nameA);
        v("nameB", nameB);
        v("playButton", playButton);
        v("totalA", totalA);
        v("totalB", totalB);
        v("neonA", neonA);
        v("neonB", neonB);
        v("trophies", trophies);
        v("ranked", ranked);
        v("rankedTrophies", rankedTrophies);
        v("costA", costA);
        v("costB", costB);
        v("tryA", tryA);
        v("tryB", tryB);
        v("looks", looks);
        v("gettingPrice", gettingPrice);
    }

    // Sets both texts of a pair (B first, the shadow), skipping missing ones.
    static void setPair(Text* a, Text* b, const std::string& s);
    void setNeon(int64_t neon);

private:
    Sequence CoScrollTo(Ref<RankingRow> row);
    void showNotice(const std::string& s);
    const JsonValue& slot(size_t i) const;
    JsonValue& slot(size_t i);

    RuntimeOnly<bool> requesting_;
    RuntimeOnly<bool> fetchingToday_;
    RuntimeOnly<double> fetchStartedAt_;
    RuntimeOnly<RankingDocument> today_;
    RuntimeOnly<RankingDocument> yesterday_;
    RuntimeOnly<std::vector<JsonValue>> rankings_;  // the two slots, made at the first activation
    RuntimeOnly<std::function<void()>> onClosed_;
};

// One row of the list.
class RankingRow : public ComponentT<RankingRow> {
public:
    Ref<Ranking> ranking;
    Ref<Image> background;
    Ref<Text> nameA, nameB;
    Ref<Text> positionA, positionB;
    Ref<Text> speedA, speedB;
    Ref<GameObject> trophy;
    Ref<GameObject> ranked;
    Ref<Text> obtained;
    Vec4 other{0.16f, 0.2f, 0.36f, 0.85f};  // colours (linear RGBA)
    Vec4 own{0.95f, 0.55f, 0.2f, 0.95f};

    // Fills the row of `position` (1-based) from `row`; `rows` is the whole list it belongs to.
    void init(Ranking& ranking, int position, const RankingEntry& row, const std::vector<RankingEntry>& rows);
    void clicked() {}

    const RankingEntry& row() const { return *row_; }
    bool isOwn() const { return *own_; }

    // "2.5000 /s" for 2.5e6: the speed in units per second with four decimals.
    static std::string speedText(double speed);

    void visitRefs(RefVisitor& v) override {
        v("ranking", ranking);
        v("background", background);
        v("nameA", nameA);
        v("nameB", nameB);
        v("positionA", positionA);
        v("positionB", positionB);
        v("speedA", speedA);
        v("speedB", speedB);
        v("trophy", trophy);
        v("ranked", ranked);
        v("obtained", obtained);
    }

private:
    RuntimeOnly<RankingEntry> row_;
    RuntimeOnly<bool> own_;
};

// The name asked for before a try.
class PlayerForm : public ComponentT<PlayerForm> {
public:
    Ref<Ranking> ranking;
    Ref<InputField> inputField;

    void onEnable() override;  // shows the stored name and takes the focus
    void okClicked();

    void visitRefs(RefVisitor& v) override {
        v("ranking", ranking);
        v("inputField", inputField);
    }
};

// The prize panel: counts yesterday's prize into the neon total.
class GettingPrice : public ComponentT<GettingPrice> {
public:
    Ref<Ranking> ranking;
    Ref<Text> totalA, totalB;
    Ref<AudioSource> sound;
    int obtained = 0;
    int clinks = 15;
    int remainder = 0;
    int neon = 0;

    void show(int obtained);
    void thanksClicked();
    // Each tick takes this much off the remainder: the prize over `clinks`, and at least 1 so that
    // a prize smaller than `clinks` still counts down to its end.
    int step() const;

    void onEnable() override;
    void onDisable() override;

    void visitRefs(RefVisitor& v) override {
        v("ranking", ranking);
        v("totalA", totalA);
        v("totalB", totalB);
        v("sound", sound);
    }

private:
    Sequence CoGivePrice();
    Sequence CoClinck();
    void showRemainder();
};

}  // namespace zk
