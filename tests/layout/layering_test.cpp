// Checks over the source tree that keep its structure from drifting: which folders may include
// which, and that every reference field is declared where cloning and the wiring check find it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSrc = fs::path(ZK_SOURCE_DIR) / "src";

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every source file under src/, with its path relative to src/.
std::vector<std::pair<std::string, std::string>> sources() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(kSrc)) {
        const auto ext = e.path().extension();
        if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            out.emplace_back(fs::relative(e.path(), kSrc).generic_string(), readFile(e.path()));
    }
    return out;
}

// The first folder of a path inside src/ ("platform", "core", ...).
std::string topFolder(const std::string& rel) { return rel.substr(0, rel.find('/')); }

TEST(Layering, FoldersIncludeOnlyTheLayersBelowThem) {
    // What each folder must never include. The engine knows nothing of the game; game
    // components know nothing of the scene data that is built out of them, nor of the program.
    const std::set<std::string> game = {"core", "gadgets", "ui", "online", "ads"};
    const std::set<std::string> above = {"content", "autoplay", "app"};
    std::map<std::string, std::set<std::string>> forbidden;
    for (const auto& g : game) forbidden["platform"].insert(g);
    for (const auto& a : above) forbidden["platform"].insert(a);
    for (const auto& g : game) forbidden[g] = above;
    forbidden["content"] = {"autoplay", "app"};
    forbidden["autoplay"] = {"app"};
    // The ranking service is a program of its own beside the game: it may share the engine's
    // services, never the game, and neither side includes the other.
    forbidden["rankd"] = above;
    for (const auto& g : game) forbidden["rankd"].insert(g);
    forbidden["platform"].insert("rankd");
    for (const auto& g : game) forbidden[g].insert("rankd");
    for (const auto& a : above) forbidden[a].insert("rankd");

    const std::regex include(R"re(#\s*include\s*"([^"]+)")re");
    std::vector<std::string> violations;
    size_t files = 0;
    for (const auto& [rel, text] : sources()) {
        ++files;
        const auto rules = forbidden.find(topFolder(rel));
        if (rules == forbidden.end()) continue;
        for (std::sregex_iterator m(text.begin(), text.end(), include), end; m != end; ++m) {
            const std::string target = (*m)[1];
            if (rules->second.count(topFolder(target))) violations.push_back(rel + " includes " + target);
        }
    }
    EXPECT_GT(files, 50u) << "the source tree was not found at " << kSrc;
    EXPECT_EQ(violations, std::vector<std::string>{});
}

// Drops comments so braces and names inside them do not count (strings are kept: visitRefs
// names its fields in them).
std::string stripComments(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') ++i;
            out += '\n';
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t e = s.find("*/", i + 2);
            i = e == std::string::npos ? s.size() : e + 1;
        } else if (s[i] == '"') {
            const size_t start = i;
            for (++i; i < s.size() && s[i] != '"'; ++i)
                if (s[i] == '\\') ++i;
            out.append(s, start, i - start + 1);
        } else {
            out += s[i];
        }
    }
    return out;
}

// The index of the brace that closes the one at `open`.
size_t closing(const std::string& s, size_t open) {
    int depth = 0;
    for (size_t i = open; i < s.size(); ++i) {
        if (s[i] == '{') ++depth;
        if (s[i] == '}' && --depth == 0) return i;
    }
    return s.size();
}

struct ClassBody {
    std::string name;
    std::string members;    // the body's own level, nested blocks removed
    std::string visitRefs;  // the body of its visitRefs, if it has one
};

std::vector<ClassBody> classesOf(const std::string& text) {
    std::vector<ClassBody> out;
    const std::regex head(R"re(\b(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{)re");
    for (std::sregex_iterator m(text.begin(), text.end(), head), end; m != end; ++m) {
        const size_t open = static_cast<size_t>(m->position(0) + m->length(0) - 1);
        const size_t close = closing(text, open);
        // Only components are cloned and wired; other classes hold handles as they like.
        const std::string h = m->str(0);
        if (h.find("ComponentT<") == std::string::npos && !std::regex_search(h, std::regex(R"re(public\s+Component\b)re")))
            continue;
        ClassBody c;
        c.name = (*m)[1];
        for (size_t i = open + 1; i < close; ++i) {
            if (text[i] == '{') {
                const size_t e = closing(text, i);
                const std::string block = text.substr(i, e - i + 1);
                // A member function's body: keep visitRefs's, drop the rest.
                const size_t lineStart = c.members.rfind(';');
                const std::string before = c.members.substr(lineStart == std::string::npos ? 0 : lineStart);
                if (before.find("visitRefs") != std::string::npos) c.visitRefs += block;
                c.members += ';';  // a body ends a declaration
                i = e;
            } else {
                c.members += text[i];
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

TEST(Layering, EveryReferenceFieldIsDeclaredInItsVisitRefs) {
    // A Ref field left out of visitRefs keeps pointing at the template after a clone and is
    // invisible to the wiring check. Run-time state that must not travel wraps it in RuntimeOnly.
    const std::regex field(R"re(^(?:std::vector<\s*)?Ref<[^;]*>\s*>?\s+(\w+)\s*(?:=[^;]*|\{[^;]*\})?$)re");
    std::vector<std::string> missing;
    size_t fields = 0;
    for (const auto& [rel, raw] : sources()) {
        if (rel.size() < 2 || rel.substr(rel.size() - 2) != ".h") continue;
        for (const ClassBody& c : classesOf(stripComments(raw))) {
            std::stringstream members(c.members);
            std::string decl;
            while (std::getline(members, decl, ';')) {
                // Access labels sit in front of the first declaration after them.
                decl = std::regex_replace(decl, std::regex(R"re(\b(public|protected|private)\s*:)re"), "");
                decl = std::regex_replace(decl, std::regex(R"re(^\s+|\s+$)re"), "");
                std::smatch m;
                if (decl.find('(') != std::string::npos || !std::regex_match(decl, m, field)) continue;
                ++fields;
                const std::string name = m[1];
                const std::regex listed("\\(\\s*\"" + name + "\"\\s*,\\s*" + name + "\\b");
                if (!std::regex_search(c.visitRefs, listed)) missing.push_back(rel + ": " + c.name + "::" + name);
            }
        }
    }
    EXPECT_GT(fields, 50u) << "the scan found too few reference fields to be working";
    EXPECT_EQ(missing, std::vector<std::string>{});
}

}  // namespace
