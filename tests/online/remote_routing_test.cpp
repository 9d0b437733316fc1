// Routing through the command channel's node tree: names to operations or children, the upward
// wrapping, bad input dropped, and the operation tables as the only way in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "online/operations.h"
#include "online/remote.h"
#include "platform/loop/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/json_value.h"
#include "platform/services/log.h"

namespace zk {
namespace {

// Every call the channel makes on a target, as "object.operation".
std::vector<std::string> g_calls;
int g_hiddenCalls = 0;

class Target : public ComponentT<Target> {
public:
    void hit() { g_calls.push_back(gameObject().name + ".hit"); }
    void take(int n) { g_calls.push_back(gameObject().name + ".take " + std::to_string(n)); }
    // Public, but in no table: nothing from the peer may reach it.
    void hidden() { ++g_hiddenCalls; }
};

class Special : public ComponentT<Special, Target> {};

// A root that keeps what reaches it from below instead of sending it.
class Top : public ComponentT<Top, Node> {
public:
    std::vector<std::string> sent;
    void command(const JsonValue& message) override { sent.push_back(toWireJson(message)); }
};

void declareTestTables() {
    declareOperations<Target>()
        .add("hit",
             [](Target& t, const JsonValue&) {
                 t.hit();
                 return std::string();
             })
        .add("take",
             [](Target& t, const JsonValue& a) {
                 int n = 0;
                 std::string error;
                 if (!intArgument(a, "n", 0, 100, n, error)) return error;
                 t.take(n);
                 return std::string();
             })
        .add("fail", [](Target&, const JsonValue&) -> std::string { throw std::runtime_error("broken"); });
    // An override replaces the inherited "hit"; a second "take" is another operation of that name.
    declareOperations<Special, Target>()
        .override("hit",
                  [](Special& s, const JsonValue&) {
                      g_calls.push_back(s.gameObject().name + ".specialHit");
                      return std::string();
                  })
        .add("take", [](Special&, const JsonValue&) { return std::string(); });
    declareOperations<Top, Node>();
}

// Top (obj itself)
//   A (a Target)        B below it (a Target)
//   S (a Special)
//   C (obj itself)      D below it (obj itself)
//   Plain (no node)
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        declareTestTables();
        g_calls.clear();
        g_hiddenCalls = 0;
        engine = std::make_unique<Engine>(EngineOptions{true, 1.0 / 60.0});
        GameObject& r = engine->scene().create("Top");
        top = &r.addComponent<Top>();
        top->obj.reset(top);
        Node& a = node(*top, "A", true);
        node(a, "B", true);
        GameObject& s = child(*top, "S");
        Node& sn = s.addComponent<Node>();
        sn.parent.reset(top);
        sn.obj.reset(&s.addComponent<Special>());
        Node& c = node(*top, "C", false);
        node(c, "D", false);
        child(*top, "Plain");
    }
    void TearDown() override { engine.reset(); }

    GameObject& child(Node& parent, const std::string& name) {
        auto& g = engine->scene().create(name);
        g.setParent(&parent.gameObject(), false);
        return g;
    }
    Node& node(Node& parent, const std::string& name, bool target) {
        GameObject& g = child(parent, name);
        Node& n = g.addComponent<Node>();
        n.parent.reset(&parent);
        if (target) n.obj.reset(&g.addComponent<Target>());
        else n.obj.reset(&n);
        return n;
    }
    bool route(const std::string& text) {
        auto doc = parseJson(text);
        EXPECT_TRUE(doc) << text;
        return doc && top->onCommand(*doc);
    }

    std::unique_ptr<Engine> engine;
    Top* top = nullptr;
};

TEST_F(RoutingTest, NamesReachOperationsAndChildrenAndBadMembersStopWithALogLine) {
    struct Case {
        const char* message;
        bool ok;
        std::vector<std::string> calls;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {R"({"A": {"hit": null}})", true, {"A.hit"}, {}},
        {R"({"A": {"B": {"hit": {}}}})", true, {"B.hit"}, {}},
        {R"({"A/B": {"hit": {}}})", true, {"B.hit"}, {}},
        {R"({"A": {"take": {"n": 7}}})", true, {"A.take 7"}, {}},
        {R"({"A": {"take": null}})", true, {"A.take 0"}, {}},  // the empty argument
        {R"({"A": null})", true, {}, {}},
        // The upward path, from one and two levels down, and from the root itself.
        {R"({"C": {"command": {"p": 1}}})", true, {}, {R"({"C":{"p":1}})"}},
        {R"({"C": {"D": {"command": {"p": [1, "x"]}}}})", true, {}, {R"({"C":{"D":{"p":[1, "x"]}}})"}},
        {R"({"C": {"command": null}})", true, {}, {R"({"C":{}})"}},
        {R"({"command": {"q": true}})", true, {}, {R"({"q":true})"}},
        {R"({"C": {"onCommand": {"D": {"command": {}}}}})", true, {}, {R"({"C":{"D":{}}})"}},
        // An override replaces its base's entry; two operations under one name are refused.
        {R"({"S": {"hit": null}})", true, {"S.specialHit"}, {}},
        {R"({"S": {"take": {"n": 1}}})", false, {}, {}},
        // Bad members.
        {R"({"nope": {"hit": null}})", false, {}, {}},
        {R"({"A": {"hidden": null}})", false, {}, {}},
        {R"({"A": {"hit": 1}})", false, {}, {}},
        {R"({"A": {"hit": [null]}})", false, {}, {}},
        {R"({"A": "hit"})", false, {}, {}},
        {R"({"A": {"take": {"n": "7"}}})", false, {}, {}},
        {R"({"A": {"take": {"n": 101}}})", false, {}, {}},
        {R"({"A": {"fail": {}}})", false, {}, {}},
        {R"({"Plain": {}})", false, {}, {}},
        {R"({"": {"hit": null}})", false, {}, {}},
        {R"({"A//B": {"hit": null}})", false, {}, {}},
        {R"({"/A": {"hit": null}})", false, {}, {}},
        {R"({"A/": {"hit": null}})", false, {}, {}},
        {R"({"A/B/C": {"hit": null}})", false, {}, {}},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        top->sent.clear();
        LogCapture log;
        log.echo = false;
        EXPECT_EQ(route(c.message), c.ok) << c.message;
        EXPECT_EQ(g_calls, c.calls) << c.message;
        EXPECT_EQ(top->sent, c.sent) << c.message;
        EXPECT_EQ(log.lines().empty(), c.ok) << c.message;
    }
    EXPECT_EQ(g_hiddenCalls, 0);
}

TEST_F(RoutingTest, MembersBeforeABadOneStayDoneAndThoseAfterItAreNotRouted) {
    const std::string text = R"({"A": {"hit": null}, "nope": {}, "S": {"hit": null}, "C": {"command": {}}, "A/B": {}})";
    const JsonValue doc = *parseJson(text);
    // What should happen, member by member in the decoded table's order, up to "nope".
    std::vector<std::string> calls;
    size_t sent = 0;
    for (const auto& [key, value] : *doc.asObject()) {
        if (key == "nope") break;
        if (key == "A") calls.push_back("A.hit");
        if (key == "S") calls.push_back("S.specialHit");
        if (key == "C") ++sent;
    }
    LogCapture log;
    log.echo = false;
    EXPECT_FALSE(top->onCommand(doc));
    EXPECT_EQ(g_calls, calls);
    EXPECT_EQ(top->sent.size(), sent);
    EXPECT_TRUE(log.contains("no operation or child named \"nope\""));
}

// ---- fuzz ----------------------------------------------------------------------------------

// Random documents over the tree's own names and some that are not, most written as JSON text,
// some cut or garbled, routed through the root as a message from the peer.
class Fuzzer {
public:
    explicit Fuzzer(uint32_t seed) : rng_(seed) {}

    std::string message() {
        std::string text = toWireJson(pick(2) == 0 ? object(0) : route());
        const int garble = pick(10);
        if (garble == 0 && !text.empty()) text.resize(pick(static_cast<int>(text.size())));
        if (garble == 1 && !text.empty()) text[pick(static_cast<int>(text.size()))] = static_cast<char>(pick(256));
        if (garble == 2) text = toWireJson(value(0));  // any value, often not an object
        return text;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A document that names a real way down, with random neighbours.
    JsonValue route() {
        static const std::vector<std::vector<std::string>> ways = {
            {}, {"A"}, {"A", "B"}, {"A/B"}, {"S"}, {"C"}, {"C", "D"}, {"C/D"}};
        static const char* ops[] = {"hit", "take", "command", "onCommand", "fail"};
        const auto& way = ways[pick(static_cast<int>(ways.size()))];
        JsonValue::Object leaf;
        const int arg = pick(3);
        leaf.emplace(ops[pick(5)], arg == 0 ? JsonValue() : arg == 1 ? value(4) : object(3));
        JsonValue v(std::move(leaf));
        for (auto it = way.rbegin(); it != way.rend(); ++it) {
            JsonValue::Object up;
            up.emplace(*it, std::move(v));
            if (pick(4) == 0) up.insert_or_assign(key(), pick(2) ? JsonValue() : object(4));
            v = JsonValue(std::move(up));
        }
        return v;
    }

    std::string key() {
        // Mostly names that route somewhere, so documents get past their first member.
        static const char* good[] = {"A", "C", "S", "A/B", "C/D", "hit", "take", "command", "onCommand", "B", "D"};
        static const char* names[] = {"Plain", "Top", "fail", "hidden", "n", "", "/", "A//B", "../A",
                                      "A/", "hit ", "HIT", "\xc3\xa9", "awake", "destroy", "visitRefs"};
        if (pick(4) != 0) return good[pick(static_cast<int>(std::size(good)))];
        if (pick(4) == 0) {
            std::string s;
            for (int i = pick(12); i > 0; --i) s += static_cast<char>(32 + pick(95));
            return s;
        }
        return names[pick(static_cast<int>(std::size(names)))];
    }
    JsonValue object(int depth) {
        JsonValue::Object o;
        for (int i = pick(depth == 0 ? 4 : 3); i >= 0; --i) {
            const int kind = depth > 5 ? 6 : pick(10);
            JsonValue v = kind < 6 ? object(depth + 1) : kind < 8 ? JsonValue() : value(depth + 1);
            o.insert_or_assign(key(), std::move(v));
        }
        return JsonValue(std::move(o));
    }
    JsonValue value(int depth) {
        switch (pick(depth > 5 ? 5 : 7)) {  // no containers below depth 5 but the small {"n": ...}
            case 0: return JsonValue();
            case 1: return JsonValue(pick(2) == 1);
            case 2: {
                const double numbers[] = {0, -1, 7, 100, 101, 2.5, -0.5, 1e300, -1e300, 4294967296.0};
                return JsonValue(numbers[pick(10)]);
            }
            case 3: return JsonValue(key());
            case 4: return JsonValue(JsonValue::Object{{"n", JsonValue(static_cast<double>(pick(200) - 50))}});
            case 5: {
                JsonValue::Array a;
                for (int i = pick(3); i > 0; --i) a.push_back(value(depth + 1));
                return JsonValue(std::move(a));
            }
            default: return object(depth + 1);
        }
    }
    std::mt19937 rng_;
};

TEST_F(RoutingTest, RandomMessagesNeverCrashAndReachOnlyTabledOperations) {
    // ZK_FUZZ_CASES=1000000 for a long run; ZK_FUZZ_SEED picks another sequence.
    const char* casesEnv = std::getenv("ZK_FUZZ_CASES");
    const char* seedEnv = std::getenv("ZK_FUZZ_SEED");
    const long cases = casesEnv ? std::atol(casesEnv) : 5000;
    Fuzzer fuzz(seedEnv ? static_cast<uint32_t>(std::atol(seedEnv)) : 20261223u);
    // Through the real root's message handler, which parses the text first.
    GameObject& rootObj = engine->scene().create("Root");
    RootWS& root = rootObj.addComponent<RootWS>();
    root.obj.reset(&root);
    for (GameObject* g : {top->gameObject().find("A"), top->gameObject().find("C"), top->gameObject().find("S"),
                          top->gameObject().find("Plain")})
        g->setParent(&rootObj, false);
    const std::vector<std::string> tabled = {"hit", "take", "specialHit"};
    size_t reached = 0;
    for (long i = 0; i < cases; ++i) {
        const std::string text = fuzz.message();
        g_calls.clear();
        LogCapture log;
        log.echo = false;
        root.OnMessage(text);
        for (const std::string& call : g_calls) {
            const std::string op = call.substr(call.find('.') + 1, call.find(' ') - call.find('.') - 1);
            ASSERT_NE(std::find(tabled.begin(), tabled.end(), op), tabled.end()) << call << " from " << text;
        }
        reached += g_calls.size();
        ASSERT_EQ(g_hiddenCalls, 0) << text;
    }
    // The documents do reach the operations, or the run proves nothing.
    EXPECT_GT(reached, static_cast<size_t>(cases / 25));
}

}  // namespace
}  // namespace zk
