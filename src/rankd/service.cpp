/*
 * Answers the game's two requests: one hands out a day's ranking as JSON, the other takes in a
 * finished run. Rankings are keyed by day number, so yesterday's id is today's minus one. A posted
 * run passes form decoding, JSON parsing, the post-rate count, format checks, the hash, the day
 * and finally the speed and name limits before it is stored; the first failed step ends the
 * request with its own status. The parsing helpers keep no state: what lasts between requests
 * lives in the store.
 */
#include "rankd/service.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

#include "platform/services/json_writer.h"
#include "rankd/random_source.h"
#include "rankd/result_hash.h"

namespace zk::rankd {
namespace {

using nlohmann::json;

constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMinSpeed = 1000;  // the game never posts less: 0.001 units/s
constexpr size_t kMaxId = 64;
constexpr size_t kMaxBall = 64;

Reply refuse(int status, std::string reason) { return Reply{status, "refused: " + reason + "\n"}; }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes one key or value of a form. A '%' without two hex digits after it stays as it is, so
// "100%" comes out unchanged, while "%7B" becomes "{".
std::string formDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 &&
                   hexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A JSON number that holds a whole value in the 64-bit range; the game writes its integers
// through 64-bit floats, so 1.5e6 and 1500000 are the same number.
std::optional<int64_t> wholeNumber(const json& v) {
    if (v.is_number_integer()) {
        // get<int64_t>() does not check the range, so a larger unsigned number would turn
        // negative.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return v.get<int64_t>();
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just under 2^63, about 9.223e18, because casting a double outside the
        // int64_t range is undefined. A fraction such as 1.5 fails the trunc comparison.
        if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

// The range starts above the space, so blanks are refused too. Empty text passes; callers that
// need content test for that themselves.
bool printableAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// The number of characters of valid UTF-8 text without control characters; 0 for anything else.
size_t textLength(std::string_view s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++chars) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        // The lead byte gives the sequence length n and the top bits of the code point. For C3 A9,
        // cp starts as 3 and the loop below makes it 3 * 64 + 41 = 233, which is U+00E9.
        if (b < 0x80) cp = b, n = 1;
        else if (b >= 0xC2 && b < 0xE0) cp = b & 0x1F, n = 2;
        else if (b >= 0xE0 && b < 0xF0) cp = b & 0x0F, n = 3;
        else if (b >= 0xF0 && b < 0xF5) cp = b & 0x07, n = 4;
        else return 0;  // a continuation byte first, an overlong lead, or beyond U+10FFFF
        // This must come before the loop below, which reads n - 1 more bytes without a check of
        // its own.
        if (i + n > s.size()) return 0;
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return 0;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;  // overlong
        if (cp >= 0xD800 && cp <= 0xDFFF) return 0;  // an encoded surrogate half
        if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return 0;  // C0, DEL, C1
        i += n;
    }
    return chars;
}

bool validText(std::string_view s) { return textLength(s) > 0; }

}  // namespace

// Rounds down on both sides of zero, where plain division would put the last day before zero into
// day 0: -1 ms gives day -1, and so does -86,400,000, while -86,400,001 gives -2.
int64_t dayOf(int64_t ms) { return ms >= 0 ? ms / kDayMs : -((-ms + kDayMs - 1) / kDayMs); }

std::string rankingDocument(const RankingInfo& r, const std::vector<Row>& rows, const std::string& rnd) {
    std::string out;
    JsonWriter w = JsonWriter::wire(out);
    w.beginObject().key("id").value(r.id).key("rnd").value(rnd).key("rows").beginArray();
    for (const Row& row : rows)
        w.beginObject().key("id").value(row.player).key("name").value(row.name).key("speed").value(row.speed).endObject();
    w.endArray();
    w.key("cost").value(r.cost).key("try").value(r.tryPrice).key("seed").value(r.seed).key("blocks").value(r.blocks);
    w.endObject();
    return out;
}

// The first matching field wins. Keys are decoded before they are compared, and a field without
// '=' counts as present with an empty value. When nothing matches, `value` keeps what it held.
bool formField(std::string_view body, std::string_view field, std::string& value) {
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        // Pairs are split while still encoded, so a "%26" or "%3D" inside a value cannot end it
        // early.
        const size_t eq = pair.find('=');
        if (formDecode(pair.substr(0, eq)) != field) continue;
        value = eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1));
        return true;
    }
    return false;
}

// The limit counts characters, not bytes: 24 two-byte letters take 48 bytes and still pass.
bool validName(std::string_view s) {
    const size_t chars = textLength(s);
    return chars >= 1 && chars <= 24;
}

// `offset` counts days back: "0" is today, "1" yesterday. Only today's ranking is created on
// demand; asking for yesterday's never adds one.
Reply Service::ranking(const std::string* offset) {
    if (!offset || (*offset != "0" && *offset != "1")) return refuse(400, "o must be 0 or 1");
    // Read once, so a request that crosses midnight works with a single day throughout.
    const int64_t today = this->today();
    RankingInfo r;
    std::vector<Row> rows;
    if (*offset == "0") {
        r = store_.ensureRanking(today, settings_.day);
        rows = store_.topRows(r.id, settings_.rows);
    } else if (auto y = store_.findRanking(today - 1)) {
        r = *y;
        rows = store_.topRows(r.id, settings_.rows);
    } else {
        // Nothing was played yesterday (the first day of a database): an empty ranking of that
        // day, so the game's prize logic finds no row of its own.
        r = RankingInfo{today - 1, 0, settings_.day.blocksMin, settings_.day.cost, settings_.day.tryPrice};
    }
    // Only this copy is zeroed; the stored ranking keeps its prices.
    if (settings_.freeTries) r.cost = r.tryPrice = 0;
    return Reply{200, rankingDocument(r, rows, randomPlayerId()), "application/json"};
}

Reply Service::completed(std::string_view body, const std::string& address) {
    std::string p;
    if (!formField(body, "p", p)) return refuse(400, "no form field p");
    // With exceptions off, bad JSON yields a discarded value that is not an object, so the post is
    // still counted below before it is refused.
    const json doc = json::parse(p, nullptr, false);

    // Every post counts against its address, and its player id when it names one, before any
    // other check: a flood of forged results is slowed down like any other.
    std::vector<std::string> keys{"addr " + address};
    // The prefixes keep the two kinds of key apart, so a player id spelled like an address does
    // not share that address's count.
    if (doc.is_object() && doc.contains("id") && doc["id"].is_string())
        keys.push_back("player " + doc["id"].get<std::string>());
    if (!store_.admitPost(keys, clock_(), settings_.postsPerMinute)) return refuse(429, "too many posts, wait a minute");

    if (!doc.is_object()) return refuse(400, "p is not a JSON object");
    for (const char* k : {"id", "name", "ball", "hash"})
        if (!doc.contains(k) || !doc[k].is_string()) return refuse(400, std::string("\"") + k + "\" must be a string");
    // A missing field and one that is not a whole number both leave the optional empty and get the
    // same refusal.
    std::optional<int64_t> ranking, speed;
    if (doc.contains("ranking")) ranking = wholeNumber(doc["ranking"]);
    if (!ranking) return refuse(400, "\"ranking\" must be a whole number");
    if (doc.contains("speed")) speed = wholeNumber(doc["speed"]);
    if (!speed) return refuse(400, "\"speed\" must be a whole number");
    // The loop above has made sure these are strings; get would throw on another type, and the
    // sender would see a server error instead of a reason.
    const auto id = doc["id"].get<std::string>();
    const auto name = doc["name"].get<std::string>();
    const auto ball = doc["ball"].get<std::string>();
    const auto hash = doc["hash"].get<std::string>();
    if (id.empty() || id.size() > kMaxId || !printableAscii(id))
        return refuse(400, "the player id must be 1 to 64 printable ASCII characters");
    if (ball.size() > kMaxBall) return refuse(400, "the ball label is too long");
    // Stored as text by every backend: it must be text.
    if (!ball.empty() && !validText(ball)) return refuse(400, "the ball label must be UTF-8 text without control characters");

    // The hash covers the decoded numbers, not their spelling in the JSON: a speed sent as 1.5e6
    // is hashed as "1500000". The previous multiplier counts only when one is set.
    if (hash != resultHash(id, name, *ranking, *speed, ball, settings_.multiplier) &&
        (!settings_.previousMultiplier ||
         hash != resultHash(id, name, *ranking, *speed, ball, *settings_.previousMultiplier)))
        return refuse(403, "the hash does not match the result");

    // Yesterday stays open so a run finished around midnight can still be posted: on day 20000,
    // rankings 20000 and 19999 are accepted.
    const int64_t today = this->today();
    if (*ranking != today && *ranking != today - 1)
        return refuse(409, "ranking " + std::to_string(*ranking) + " is not today's or yesterday's");
    // Today's ranking exists once asked for; yesterday's only if someone asked for it then.
    if (*ranking == today) store_.ensureRanking(today, settings_.day);
    else if (!store_.findRanking(*ranking)) return refuse(409, "ranking " + std::to_string(*ranking) + " was never published");

    // Speeds are in millionths of a unit per second and both ends are allowed; a maximum of 8.0
    // units/s means 1000 to 8000000.
    if (*speed < kMinSpeed || *speed > settings_.maxSpeed)
        return refuse(422, "speed " + std::to_string(*speed) + " is outside " + std::to_string(kMinSpeed) + " to " +
                               std::to_string(settings_.maxSpeed));
    if (!validName(name)) return refuse(422, "the name must be 1 to 24 characters of UTF-8 text, no control characters");

    // The reply tells where the player's best run stands, which need not be this one: posting
    // 4000000 after 5000000 still returns 5000000 as best.
    const Standing s = store_.keepBest(*ranking, id, name, *speed, ball, clock_());
    std::string out;
    JsonWriter w = JsonWriter::wire(out);
    w.beginObject().key("ranking").value(*ranking).key("best").value(s.best).key("position").value(s.position).endObject();
    return Reply{200, out, "application/json"};
}

}  // namespace zk::rankd
