// What a remote peer may do to the game: start a challenge with a ranking document of its own,
// and what a player does with the menu, a level and the settings. Each operation is open only
// while the player could do the same (its screen showing), so a peer cannot reach a state the
// game never meant to be in.
#include "core/column.h"
#include "core/level.h"
#include "core/zellik.h"
#include "online/operations.h"
#include "online/ranking.h"
#include "ui/end_level_gui.h"
#include "ui/level_gui.h"
#include "ui/menu.h"
#include "ui/settings.h"

namespace zk {
namespace {

const std::string kDone;

bool showing(const Component* c) { return c && c->gameObject().activeInScene(); }

std::string notShowing(const char* screen) { return std::string("only while ") + screen + " is showing"; }

// The level number of {"current": N}.
bool levelArgument(const JsonValue& a, int& level, std::string& error) {
    return intArgument(a, "current", 1, Level::kMaxLevel, level, error);
}

}  // namespace

void declareGameOperations() {
    declareOperations<Zellik>()
        .add("playChallenge",
             [](Zellik& z, const JsonValue& document) {
                 // The same reading as a document from the ranking service: every key there, in order.
                 static const JsonValue empty{JsonValue::Object{}};
                 const RankingDocument d = readRankingDocument(document.isNull() ? empty : document, false);
                 if (!d.complete) return "not a ranking document: no readable \"" + d.stoppedAt + "\"";
                 const bool fromMenu = showing(z.menu.get()) || (z.menu && showing(z.menu->ranking.get()));
                 if (!fromMenu) return notShowing("the menu or the ranking");
                 // Played, never posted: the run is not of the ranking screen's own today's document.
                 if (!z.playChallenge(document)) return std::string("the document cannot build a run");
                 return kDone;
             })
        .add("playClicked", [](Zellik& z, const JsonValue& a) {
            int level = 0;
            std::string error;
            if (!levelArgument(a, level, error)) return error;
            if (!showing(z.menu.get())) return notShowing("the menu");
            z.playClicked(level);
            return kDone;
        });

    declareOperations<Menu>()
        .add("startClicked",
             [](Menu& m, const JsonValue&) {
                 if (!showing(&m)) return notShowing("the menu");
                 m.startClicked();
                 return kDone;
             })
        .add("playClicked",
             [](Menu& m, const JsonValue& a) {
                 int level = 0;
                 std::string error;
                 if (!levelArgument(a, level, error)) return error;
                 if (!showing(&m)) return notShowing("the menu");
                 m.playClicked(level);
                 return kDone;
             })
        .add("dailyClicked",
             [](Menu& m, const JsonValue&) {
                 if (!showing(&m)) return notShowing("the menu");
                 m.dailyClicked();
                 return kDone;
             })
        .add("showSettings", [](Menu& m, const JsonValue&) {
            if (!showing(&m)) return notShowing("the menu");
            m.showSettings();
            return kDone;
        });

    declareOperations<Ranking>().add("closeClicked", [](Ranking& r, const JsonValue&) {
        if (!showing(&r)) return notShowing("the ranking");
        r.closeClicked();
        return kDone;
    });

    declareOperations<Level>()
        .add("gotItPlay",
             [](Level& l, const JsonValue& a) {
                 int level = 0;
                 std::string error;
                 if (!levelArgument(a, level, error)) return error;
                 if (!l.howToPlay || !l.howToPlay->activeInScene()) return notShowing("the tutorial");
                 l.gotItPlay(level);
                 return kDone;
             })
        .add("showSettings",
             [](Level& l, const JsonValue&) {
                 if (!showing(l.levelGUI.get())) return notShowing("the level");
                 l.showSettings();
                 return kDone;
             })
        .add("goToMenu", [](Level& l, const JsonValue&) {
            if (!showing(l.levelGUI.get()) && !showing(l.endLevelGUI.get())) return notShowing("a level");
            l.goToMenu();
            return kDone;
        });

    // A tap: {"direction": -1} turns the column left by an eighth of a turn, 1 right.
    declareOperations<Column>().add("rotate", [](Column& c, const JsonValue& a) {
        int direction = 0;
        std::string error;
        if (!intArgument(a, "direction", -1, 1, direction, error)) return error;
        if (direction == 0) return std::string("\"direction\" must be -1 or 1");
        if (!c.level || !showing(c.level->levelGUI.get())) return notShowing("a level");
        c.rotate(static_cast<float>(direction));
        return kDone;
    });

    declareOperations<LevelGUI>().add("showSettings", [](LevelGUI& g, const JsonValue&) {
        if (!showing(&g)) return notShowing("the level");
        g.showSettings();
        return kDone;
    });

    declareOperations<EndLevelGUI>()
        // Its main button: on to the next level, or the gift box when one is offered.
        .add("next",
             [](EndLevelGUI& e, const JsonValue&) {
                 if (!showing(&e) || !e.button) return notShowing("the end screen");
                 e.button->click();
                 return kDone;
             })
        .add("goToMenu",
             [](EndLevelGUI& e, const JsonValue&) {
                 if (!showing(&e)) return notShowing("the end screen");
                 e.goToMenu();
                 return kDone;
             })
        .add("showShelfs", [](EndLevelGUI& e, const JsonValue&) {
            if (!showing(&e)) return notShowing("the end screen");
            e.showShelfs();
            return kDone;
        });

    declareOperations<Settings>()
        .add("okClicked",
             [](Settings& s, const JsonValue&) {
                 if (!showing(&s)) return notShowing("the settings");
                 s.okClicked();
                 return kDone;
             })
        .add("goToMenu",
             [](Settings& s, const JsonValue&) {
                 if (!showing(&s)) return notShowing("the settings");
                 s.goToMenu();
                 return kDone;
             })
        .add("showShelfs", [](Settings& s, const JsonValue&) {
            if (!showing(&s)) return notShowing("the settings");
            s.showShelfs();
            return kDone;
        });

    // The settings' switches, each pressed as the player presses it.
    declareOperations<MusicButton>().add("Clicked", [](MusicButton& b, const JsonValue&) {
        if (!showing(&b)) return notShowing("the settings");
        b.Clicked();
        return kDone;
    });
    declareOperations<VibrationButton>().add("Clicked", [](VibrationButton& b, const JsonValue&) {
        if (!showing(&b)) return notShowing("the settings");
        b.Clicked();
        return kDone;
    });
    declareOperations<AccessButton>().add("Clicked", [](AccessButton& b, const JsonValue&) {
        if (!showing(&b)) return notShowing("the settings");
        b.Clicked();
        return kDone;
    });
}

}  // namespace zk
