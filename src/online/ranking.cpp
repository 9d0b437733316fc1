#include "online/ranking.h"

#include <algorithm>

#include "core/zellik.h"
#include "platform/sequences/sequence.h"
#include "ui/menu.h"
#include "platform/services/http.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"

namespace zk {
namespace {

// Seconds between attempts of a fetch; a service that asks for longer gets longer.
constexpr double kFetchRetrySeconds = 2.0;

// Empty when the row was read whole, else the key it stopped at.
std::string readRow(const JsonValue& v, RankingRow& row) {
    auto id = jsonString(v, "id");
    if (!id) return "rows[].id";
    row.id = *id;
    auto name = jsonString(v, "name");
    if (!name) return "rows[].name";
    row.name = *name;
    auto speed = jsonNumber(v, "speed");
    if (!speed) return "rows[].speed";
    row.speed = *speed;
    return {};
}

}  // namespace

RankingDocument readRankingDocument(const JsonValue& doc, bool yesterdays) {
    RankingDocument d;
    auto stop = [&](const char* key) {
        d.stoppedAt = key;
        return d;
    };
    if (!doc.isObject()) return stop("(not an object)");
    auto id = jsonNumber(doc, "id");
    if (!id) return stop("id");
    d.hasId = true;
    d.id = truncToInt32(*id);
    d.id64 = truncToInt64(*id);
    if (!yesterdays) {
        auto rnd = jsonString(doc, "rnd");
        if (!rnd) return stop("rnd");
        d.hasRnd = true;
        d.rnd = *rnd;
    }
    const JsonValue::Array* rows = jsonArray(doc, "rows");
    if (!rows) return stop("rows");
    for (const JsonValue& r : *rows) {
        RankingRow row;
        d.stoppedAt = readRow(r, row);
        if (!d.stoppedAt.empty()) return d;
        d.rows.push_back(std::move(row));
    }
    if (!yesterdays) {
        struct Field { const char* key; int32_t* out; };
        const Field fields[] = {{"cost", &d.cost}, {"try", &d.tryPrice}, {"seed", &d.seed}, {"blocks", &d.blocks}};
        for (const Field& f : fields) {
            auto v = jsonInt32(doc, f.key);
            if (!v) return stop(f.key);
            *f.out = *v;
        }
    }
    d.complete = true;
    return d;
}

Sequence Ranking::requestRanking(int offset) {
    if (*requesting_) co_return;
    *requesting_ = true;
    if (offset == 0) {
        clearRows();
        if (loading) loading->setActive(true);
    }
    const std::string url = uribase + "ranking.php?o=" + std::to_string(offset);
    std::string body;
    for (;;) {
        HttpRequest req = HttpClient::get(url);
        const HttpResponse& r = co_await req;
        if (r.ok()) {
            body = r.body;
            break;
        }
        logLine(": Error: " + r.error);
        if (r.failure == HttpResponse::Failure::Connect && *onUnreachable) (*onUnreachable)();
        const double wait = std::max(kFetchRetrySeconds, r.retryAfter);
        co_await waitSeconds(wait);
    }
    *requesting_ = false;
    const std::optional<JsonValue> doc = parseJson(body);
    if (!doc || !doc->isObject()) {
        logLine("ranking: the answer is not a JSON object; dropped");
        co_return;
    }
    if (offset == 0) onRanking(*doc);
    else onYesterdays(*doc);
}

void Ranking::onRanking(const JsonValue& document) {
    *today_ = readRankingDocument(document, false);
    const RankingDocument& d = *today_;
    // The service offers a player id with every document; the first one offered is kept.
    if (d.hasRnd && PlayerPrefs::getString("appid").empty() && !d.rnd.empty())
        PlayerPrefs::setString("appid", d.rnd);
    if (!d.complete) {
        logLine("ranking: today's document has no readable \"" + d.stoppedAt + "\"; the rest is dropped");
        return;
    }
    *todayDocument_ = document;
    if (loading) loading->setActive(false);
}

void Ranking::onYesterdays(const JsonValue& document) {
    *yesterday_ = readRankingDocument(document, true);
    if (!yesterday_->complete)
        logLine("ranking: yesterday's document has no readable \"" + yesterday_->stoppedAt +
                "\"; the rest is dropped");
}

void Ranking::clearRows() { today_->rows.clear(); }

void Ranking::show(std::function<void()> onClosed) {
    *onClosed_ = std::move(onClosed);
    gameObject().setActive(true);
    startSequence(requestRanking(0));
}

void Ranking::closeClicked() {
    gameObject().setActive(false);
    auto done = std::move(*onClosed_);
    *onClosed_ = nullptr;
    if (done) done();
}

void Ranking::completed(float speed) {
    if (!menu || !menu->zellik) return;
    const std::optional<double> id = jsonNumber(*todayDocument_, "id");
    menu->zellik->challengeCompleted(id ? truncToInt64(*id) : 0, speed);
}

void Ranking::onDisable() {
    // Its sequences end with the object; the fetch they were waiting for is abandoned.
    *requesting_ = false;
}

}  // namespace zk
