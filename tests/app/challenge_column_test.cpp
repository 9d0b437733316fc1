// A day's column is the same for every player: the challenge run builds, from the document's seed
// and length, exactly the column that `zellik --dump-column` prints for its level and seed.
#include <cmath>
#include <cstdio>

#include "gadgets/blop.h"
#include "online/opponents.h"
#include "online/ranking.h"
#include "platform/services/json_value.h"
#include "support/game_fixture.h"

namespace zk::test {
namespace {

// Returns what the tool writes to stdout. Its stderr is dropped, so log lines stay out of the
// test's own output, and if the shell cannot be started the result is an empty string.
std::string runTool(const std::string& args) {
    const std::string cmd = std::string(ZK_BINARY_DIR) + "/zellik " + args + " 2>/dev/null";
    std::string out;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (size_t n = fread(buf, 1, sizeof buf, f)) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// One block as both sides describe it: its template's name, its eighth turns on the block below,
// whether its reward arrows are out.
struct BlockView {
    std::string name;
    int turn = 0;
    bool rewards = false;
    bool operator==(const BlockView&) const = default;
};

// GoogleTest prints the blocks through this when the two columns differ.
std::ostream& operator<<(std::ostream& os, const BlockView& b) {
    return os << b.name << " turn " << b.turn << (b.rewards ? " rewards" : "");
}

// Turns are read back from the placed blocks rather than from the generator. The vectors are
// compared in order, so a missing or extra block fails as well.
TEST_F(GameFixture, AChallengeColumnIsTheDumpedColumnOfItsLevelAndSeed) {
    struct Case { int id; int64_t seed; int blocks; };
    // The cases cover a negative seed, a large positive one and a column of a single block.
    const Case cases[] = {{7, 12345, 22}, {10, -5, 13}, {23, 2000000000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " seed " + std::to_string(c.seed));
        std::string text = "{\"id\":";
        text += std::to_string(c.id);
        text += ",\"rnd\":\"r\",\"rows\":[{\"id\":\"a\",\"name\":\"A\",\"speed\":1000000}],\"cost\":0,\"try\":0,\"seed\":";
        text += std::to_string(c.seed);
        text += ",\"blocks\":";
        text += std::to_string(c.blocks);
        text += "}";
        const auto doc = parseJson(text);
        ASSERT_TRUE(doc);
        // The new column is recognised by its first block being another object than this one. With
        // no column yet the reference is null, so whichever block comes first counts as new.
        const Ref<Block> before = gs.column->blocks.empty() ? Ref<Block>() : gs.column->blocks.front();
        gs.ranking->onRanking(*doc);
        ASSERT_TRUE(gs.zellik->playChallenge(gs.ranking->todayDocument()));
        ASSERT_TRUE(runUntil([&] { return !gs.column->blocks.empty() && gs.column->blocks.front() != before; }, 10));

        std::vector<BlockView> played;
        // Turns are relative: the first block is measured from the initial block's connector, each
        // later one from the connector of the block before it.
        const GameObject* anchor = gs.column->initialBlock->connector.get();
        for (const auto& ref : gs.column->blocks) {
            Block& b = *ref;
            // Wrapping handles headings that cross the full circle: 0 after 315 gives -315, which
            // wraps to 45, one eighth turn. Rounding then absorbs float error, where a plain cast
            // would make 44.999 a 0.
            const float turn = wrapDegrees(headingDegrees(b.gameObject().rotation()) - headingDegrees(anchor->rotation()));
            played.push_back({b.gameObject().name, static_cast<int>(std::lround(turn / 45.0f)),
                              b.rewards && b.rewards->activeSelf()});
            anchor = b.connector.get();
        }

        // The document's seed is signed, while --seed takes 0..4294967295, so the same 32 bits are
        // passed as unsigned: -5 becomes 4294967291.
        const uint32_t seed = static_cast<uint32_t>(static_cast<int32_t>(c.seed));
        const std::string out = runTool("--dump-column --level " + std::to_string(gs.level->number) + " --seed " +
                                        std::to_string(seed) + " --blocks " + std::to_string(c.blocks));
        const auto dumped = parseJson(out);
        ASSERT_TRUE(dumped && dumped->isObject()) << out;
        EXPECT_EQ(jsonNumber(*dumped, "level"), static_cast<double>(gs.level->number));
        std::vector<BlockView> expected;
        for (const JsonValue& b : *jsonArray(*dumped, "blocks")) {
            // A missing or non-boolean "rewards" counts as false.
            const JsonValue* rewards = b.find("rewards");
            expected.push_back({*jsonString(b, "name"), static_cast<int>(*jsonNumber(b, "turn")),
                                rewards && rewards->asBool() && *rewards->asBool()});
        }
        EXPECT_EQ(played, expected);
        gs.zellik->goToMenu();
    }
}

}  // namespace
}  // namespace zk::test
