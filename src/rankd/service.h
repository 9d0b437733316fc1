#pragma once
// What the ranking service answers, apart from HTTP: today's and yesterday's ranking documents,
// and the checks and storage of a posted result. Every answer is a status and a body; a refusal
// is a 4xx status with one line saying why, and stores no result.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rankd/store.h"

namespace zk::rankd {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

struct ServiceSettings {
    int32_t multiplier = 0;
    // While a new multiplier rolls out, results signed with the one before are still taken.
    std::optional<int32_t> previousMultiplier;
    DaySettings day;
    int rows = 50;
    int64_t maxSpeed = 8'000'000;  // in the posted unit: millionths of a unit per second
    int postsPerMinute = 10;
    // Documents offer every try at no cost, whatever the day's price: a second service on the
    // same database, reachable only by the house's own runs, that fill a new day's ranking.
    bool freeTries = false;
};

// Milliseconds since 1970-01-01 UTC.
using Clock = std::function<int64_t()>;

// The number of whole UTC days since 1970-01-01 at `ms`: the id of that day's ranking.
int64_t dayOf(int64_t ms);

// A ranking document in the game's wire form.
std::string rankingDocument(const RankingInfo& r, const std::vector<Row>& rows, const std::string& rnd);

// Decodes an application/x-www-form-urlencoded body; the first value of `field`, if present.
bool formField(std::string_view body, std::string_view field, std::string& value);

// True when `s` is valid UTF-8 of 1 to 24 characters, none of them a control character.
bool validName(std::string_view s);

class Service {
public:
    // Bodies above this are refused before they are read: a real result is a few hundred bytes.
    static constexpr size_t kMaxBody = 8192;

    Service(Store& store, ServiceSettings settings, Clock clock)
        : store_(store), settings_(std::move(settings)), clock_(std::move(clock)) {}

    // GET ranking.php; `offset` is the value of "o" (null when missing).
    Reply ranking(const std::string* offset);
    // POST completed.php with the form `body`, from `address`.
    Reply completed(std::string_view body, const std::string& address);

    int64_t today() const { return dayOf(clock_()); }

private:
    Store& store_;
    ServiceSettings settings_;
    Clock clock_;
};

}  // namespace zk::rankd
