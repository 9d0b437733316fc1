#include "online/ranking.h"

#include <algorithm>
#include <cstdio>

#include "core/zellik.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/loop/time.h"
#include "platform/scene/object.h"
#include "platform/sequences/sequence.h"
#include "ui/menu.h"
#include "platform/services/http.h"
#include "platform/services/log.h"
#include "platform/services/prefs.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui.h"
#include "ui/menu.h"
#include "ui/shelfs_gui.h"

namespace zk {
namespace {

// Seconds between attempts of a fetch; a service that asks for longer gets longer.
constexpr double kFetchRetrySeconds = 2.0;

// Empty when the row was read whole, else the key it stopped at.
std::string readRow(const JsonValue& v, RankingEntry& row) {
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

// Adds to a stored count, stopping at the largest value the store holds.
int32_t bump(const char* key, int32_t by) {
    const int64_t v = std::clamp<int64_t>(static_cast<int64_t>(PlayerPrefs::getInt(key, 0)) + by, 0, INT32_MAX);
    PlayerPrefs::setInt(key, static_cast<int32_t>(v));
    return static_cast<int32_t>(v);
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
    d.hasRows = true;
    for (const JsonValue& r : *rows) {
        RankingEntry row;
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

std::string playerName(const std::string& typed) {
    std::string s = TextInput::clean(typed);
    auto space = [](char c) { return c == ' '; };  // the only white space left after cleaning
    while (!s.empty() && space(s.back())) s.pop_back();
    size_t from = 0;
    while (from < s.size() && space(s[from])) ++from;
    s.erase(0, from);
    TextInput cut(std::string(), 0, kMaxPlayerName);
    cut.setText(s);
    s = cut.text();
    while (!s.empty() && space(s.back())) s.pop_back();  // a cut may end on a space
    return s;
}

// ---- Ranking ---------------------------------------------------------------------------------

const JsonValue& Ranking::slot(size_t i) const {
    static const JsonValue empty;
    return i < rankings_->size() ? (*rankings_)[i] : empty;
}

JsonValue& Ranking::slot(size_t i) {
    if (rankings_->size() < 2) rankings_->resize(2);
    return (*rankings_)[i];
}

void Ranking::setPair(Text* a, Text* b, const std::string& s) {
    if (b) b->setText(s);
    if (a) a->setText(s);
}

void Ranking::setNeon(int64_t neon) { setPair(neonA.get(), neonB.get(), std::to_string(neon)); }

Sequence Ranking::requestRanking(int offset) {
    if (*requesting_) co_return;
    *requesting_ = true;
    if (offset == 0) {
        // Today's list is what comes: the day button says so even when a post refreshes it.
        setOffset(0);
        clearRows();
        if (loading) loading->setActive(true);
        *fetchingToday_ = true;
        *fetchStartedAt_ = Time::unscaledTimeExact();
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
    if (offset == 0) {
        *fetchingToday_ = false;
        if (offline) offline->setActive(false);
    }
    const std::optional<JsonValue> doc = parseJson(body);
    if (!doc || !doc->isObject()) {
        logLine("ranking: the answer is not a JSON object; dropped");
        if (offset == 0 && loading) loading->setActive(false);
        if (offset == 0) showNotice("THE RANKING COULD NOT BE READ");
        co_return;
    }
    if (offset == 0) onRanking(*doc);
    else onYesterdays(*doc);
}

void Ranking::update() {
    // A fetch of today's ranking that has gone unanswered for a while: say so instead of an
    // endless spinner. The fetch goes on trying; its answer brings the list back.
    if (!*fetchingToday_ || !*requesting_ || !offline || offline->activeSelf()) return;
    if (Time::unscaledTimeExact() - *fetchStartedAt_ < offlineAfter) return;
    offline->setActive(true);
    if (loading) loading->setActive(false);
}

bool Ranking::isOffline() const { return offline && offline->activeSelf(); }

void Ranking::showNotice(const std::string& s) {
    if (!notice) return;
    notice->setText(s);
    notice->gameObject().setActive(!s.empty());
}

void Ranking::onRanking(const JsonValue& document) {
    if (loading) loading->setActive(false);
    if (offline) offline->setActive(false);
    // The day of the last document read (held in slot 0 unless it could not be played).
    const bool hadDay = today_->hasId;
    const int32_t lastDay = today_->id;
    *today_ = readRankingDocument(document, false);
    const RankingDocument& d = *today_;
    // The service offers a player id with every document; the first one offered is kept.
    if (d.hasRnd && PlayerPrefs::getString("appid").empty() && !d.rnd.empty()) PlayerPrefs::setString("appid", d.rnd);
    if (!d.hasId) {
        logLine("ranking: today's document has no readable \"id\"; dropped");
        slot(0) = JsonValue();
        showNotice("THE RANKING COULD NOT BE READ");
        return;
    }
    // A later day: yesterday's ranking (and its prize) is fetched again.
    if (hadDay && lastDay < d.id) slot(1) = JsonValue();
    if (PlayerPrefs::getInt("lrid", 0) < d.id) PlayerPrefs::setInt("tries", 0);
    if (d.complete) {
        slot(0) = document;
        showNotice("");
        setPair(costA.get(), costB.get(), "now " + std::to_string(price()));
        setPair(tryA.get(), tryB.get(), "every try +" + std::to_string(d.tryPrice));
    } else {
        // Without its seed, length or rows the day's column cannot be built: the document is
        // not kept, so no try is paid for it, and the player is told.
        logLine("ranking: today's document has no readable \"" + d.stoppedAt + "\"; the challenge is not offered");
        slot(0) = JsonValue();
        showNotice("TODAY'S CHALLENGE IS NOT AVAILABLE");
    }
    if (slot(1).isNull() && gameObject().activeInScene()) startSequence(requestRanking(1));
    if (d.hasRows) showRanking(d);
}

void Ranking::showRanking(const RankingDocument& document) {
    clearRows();
    if (!rowPrefab || !content) return;
    const std::string appid = PlayerPrefs::getString("appid");
    for (size_t i = 0; i < document.rows.size(); ++i) {
        GameObject* obj = &gameObject().scene()->instantiate(*rowPrefab, content.get());
        obj->setActive(true);
        RankingRow* row = obj->getComponent<RankingRow>();
        if (!row) continue;
        row->init(*this, static_cast<int>(i) + 1, document.rows[i], document.rows);
        if (row->isOwn() && gameObject().activeInScene()) startSequence(CoScrollTo(Ref<RankingRow>(row)));
    }
}

Sequence Ranking::CoScrollTo(Ref<RankingRow> row) {
    co_await nextFrame();  // the list lays its new rows out first
    if (!row || !scrollRect) co_return;
    if (auto* rt = row->gameObject().getComponent<RectTransform>()) scrollRect->centerOn(*rt);
}

void Ranking::clearRows() {
    if (!content) return;
    // Destroyed at the end of the frame: hidden now, so that new rows lay out without them.
    for (const auto& ch : content->children()) {
        ch->setActive(false);
        gameObject().scene()->destroy(ch.get());
    }
}

std::vector<RankingRow*> Ranking::rows() const {
    std::vector<RankingRow*> out;
    if (!content) return out;
    for (const auto& ch : content->children())
        if (ch->activeSelf())
            if (auto* r = ch->getComponent<RankingRow>()) out.push_back(r);
    return out;
}

void Ranking::onYesterdays(const JsonValue& document) {
    *yesterday_ = readRankingDocument(document, true);
    const RankingDocument& d = *yesterday_;
    if (!d.hasId) {
        logLine("ranking: yesterday's document has no readable \"id\"; dropped");
        return;
    }
    slot(1) = document;
    if (!d.complete)
        logLine("ranking: yesterday's document has no readable \"" + d.stoppedAt + "\"; the rest is dropped");
    const std::string appid = PlayerPrefs::getString("appid");
    if (appid.empty()) return;
    for (size_t i = 0; i < d.rows.size(); ++i) {
        if (d.rows[i].id != appid) continue;
        const int p = static_cast<int>(i) + 1;
        const int prize = obtained(p);
        int64_t neon = PlayerPrefs::getInt("neon", 0);
        if (PlayerPrefs::getInt("lcr", 0) < d.id) {
            PlayerPrefs::setInt("lcr", d.id);
            neon = bump("neon", prize);
            if (p <= 3) {
                bump("podios", 1);
                // The menu's trophies button counts each place on its own.
                static const char* const kPlaces[] = {"1st", "2nd", "3rd"};
                bump(kPlaces[p - 1], 1);
            }
            if (gettingPrice && prize > 0) gettingPrice->show(prize);
        }
        if (p <= 3 && trophies) trophies->setText("x" + std::to_string(PlayerPrefs::getInt("podios", 0)));
        if (ranked) ranked->setText("+" + std::to_string(prize));
        // While the panel counts, it shows the total on its way up.
        if (!gettingPrice || !gettingPrice->gameObject().activeInScene()) setNeon(neon);
        break;
    }
}

void Ranking::updateTotals() {
    setPair(totalA.get(), totalB.get(), std::to_string(PlayerPrefs::getInt("total", 0)));
    setNeon(PlayerPrefs::getInt("neon", 0));
}

int Ranking::obtained(int position) {
    if (position >= 1 && position <= 3) return 500 - 100 * position;
    // Never below nothing: the service may list more rows than the prizes reach.
    return std::max(0, 108 - 2 * position);
}

int32_t Ranking::price() const {
    if (!hasToday()) return 0;
    const int64_t p = static_cast<int64_t>(today_->cost) +
                      static_cast<int64_t>(PlayerPrefs::getInt("tries", 0)) * today_->tryPrice;
    // A negative price from the service would pay the player for a try; a huge one never fits.
    return static_cast<int32_t>(std::clamp<int64_t>(p, 0, INT32_MAX));
}

int Ranking::getOffset() const {
    if (!rankDayButton) return 0;
    return rankDayButton->localScale().x > 0 ? 0 : 1;
}

void Ranking::setOffset(int offset) {
    if (rankDayButton) {
        Vec3 s = rankDayButton->localScale();
        s.x = offset != 0 ? -1.0f : 1.0f;
        rankDayButton->setLocalScale(s);
    }
    if (todayCaption) todayCaption->gameObject().setActive(offset <= 0);
    if (yesterdayCaption) yesterdayCaption->gameObject().setActive(offset > 0);
}

void Ranking::show(std::function<void()> onClosed) {
    *onClosed_ = std::move(onClosed);
    gameObject().setActive(true);
}

void Ranking::hide() {
    auto done = std::move(*onClosed_);
    *onClosed_ = nullptr;
    if (done) done();
    gameObject().setActive(false);
}

void Ranking::onEnable() {
    if (rankedTrophies) rankedTrophies->setActive(true);
    updateTotals();
    const std::string name = PlayerPrefs::getString("name");
    setPair(nameA.get(), nameB.get(), name);
    // The podium count as stored; yesterday's ranking brings it up to date when it pays one.
    if (trophies) trophies->setText("x" + std::to_string(PlayerPrefs::getInt("podios", 0)));
    setPair(costA.get(), costB.get(), "now ...");
    setPair(tryA.get(), tryB.get(), "every try +...");
    if (playerForm) playerForm->gameObject().setActive(false);
    if (playButton) playButton->setActive(true);
    if (offline) offline->setActive(false);
    showNotice("");
    setOffset(0);
    if (rankings_->size() < 2) rankings_->resize(2);
    startSequence(requestRanking(0));
}

void Ranking::onDisable() {
    if (gettingPrice) gettingPrice->gameObject().setActive(false);
    if (rankedTrophies) rankedTrophies->setActive(false);
    // Its sequences end with the object; the fetch they were waiting for is abandoned.
    *requesting_ = false;
    *fetchingToday_ = false;
    stopAllSequences();
}

void Ranking::toggleRanking() {
    if (*requesting_) return;
    const int next = (getOffset() + 1) % 2;
    if (next == 0) {
        setOffset(0);
        startSequence(requestRanking(0));
        return;
    }
    if (!hasYesterday()) return;
    setOffset(1);
    showRanking(*yesterday_);
}

void Ranking::playClicked() {
    if (!hasToday()) {
        // A document came but cannot be played: say it again rather than do nothing.
        if (today_->hasId) showNotice("TODAY'S CHALLENGE IS NOT AVAILABLE");
        return;
    }
    if (PlayerPrefs::getInt("total", 0) >= price()) {
        if (playerForm) playerForm->gameObject().setActive(true);
        return;
    }
    for (const Ref<Animator>& a : looks)
        if (a) a->setTrigger("look");
    if (menu && menu->zellik && menu->zellik->blopSound) menu->zellik->blopSound->play();
}

bool Ranking::play() {
    // Only a document the run can be built from is ever held in slot 0; checked again here,
    // before anything is paid.
    if (!hasToday() || !today_->complete) return false;
    const int32_t cost = price();
    const int32_t total = PlayerPrefs::getInt("total", 0);
    if (total < cost) return false;
    PlayerPrefs::batch([&] {
        PlayerPrefs::setInt("lrid", today_->id);
        PlayerPrefs::setInt("total", std::max(0, total - cost));
        bump("tries", 1);
    });
    if (playButton) playButton->setActive(false);
    // Copied: starting the run hides this screen, and a later fetch replaces the slot.
    const JsonValue todays = todayDocument();
    return menu && menu->zellik && menu->zellik->playChallenge(todays);
}

void Ranking::onName(const std::string& /*name*/) { play(); }

void Ranking::showShelfs() {
    if (!menu || !menu->zellik) return;
    Zellik& z = *menu->zellik;
    if (z.tapSound) z.tapSound->play();
    if (!z.shelfsGUI) return;
    Ref<Ranking> self(this);
    z.shelfsGUI->show([self] {
        if (self) self->shelfsClosed();
    });
}

void Ranking::completed(float speed) {
    // The run was built from the document in slot 0: its day is the one the result belongs to.
    const std::optional<double> id = jsonNumber(todayDocument(), "id");
    if (!id) {
        logLine("ranking: a run ended without today's ranking; not posted");
        return;
    }
    if (menu && menu->zellik) menu->zellik->challengeCompleted(truncToInt64(*id), speed);
}

// ---- RankingRow ------------------------------------------------------------------------------

std::string RankingRow::speedText(double speed) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f /s", speed / 1e6);
    return buf;
}

void RankingRow::init(Ranking& r, int position, const RankingEntry& entry, const std::vector<RankingEntry>& rows) {
    ranking.reset(&r);
    *row_ = entry;
    const std::string pos = std::to_string(position);
    Ranking::setPair(positionA.get(), positionB.get(), pos);
    // Players of one name are told apart by a number: the second Ann is "Ann 2".
    int alike = 0;
    for (int i = 0; i < position - 1 && i < static_cast<int>(rows.size()); ++i)
        if (rows[static_cast<size_t>(i)].name == entry.name) ++alike;
    Ranking::setPair(nameA.get(), nameB.get(), alike >= 1 ? entry.name + " " + std::to_string(alike + 1) : entry.name);
    Ranking::setPair(speedA.get(), speedB.get(), speedText(entry.speed));
    const std::string appid = PlayerPrefs::getString("appid");
    *own_ = !appid.empty() && entry.id == appid;
    if (background) background->color = *own_ ? own : other;
    const bool podium = position < 4;
    if (trophy) {
        trophy->setActive(podium);
        if (podium) trophy->setLocalScale(Vec3(1.15f - 0.15f * static_cast<float>(position)));
    }
    if (ranked) ranked->setActive(!podium);
    if (obtained) obtained->setText("+" + std::to_string(Ranking::obtained(position)));
}

// ---- PlayerForm ------------------------------------------------------------------------------

void PlayerForm::onEnable() {
    if (!inputField) return;
    inputField->characterLimit = kMaxPlayerName;
    inputField->setText(PlayerPrefs::getString("name"));
    inputField->focus();
}

void PlayerForm::okClicked() {
    if (!inputField) return;
    const std::string name = playerName(inputField->text);
    if (name.empty()) {
        inputField->focus();
        return;
    }
    gameObject().setActive(false);
    PlayerPrefs::setString("name", name);
    if (ranking) {
        Ranking::setPair(ranking->nameA.get(), ranking->nameB.get(), name);
        ranking->play();
    }
}

// ---- GettingPrice ----------------------------------------------------------------------------

void GettingPrice::show(int prize) {
    obtained = prize;
    // Shown again while counting: the count starts over from the new prize.
    if (gameObject().activeSelf()) gameObject().setActive(false);
    gameObject().setActive(true);
}

int GettingPrice::step() const { return std::max(1, obtained / std::max(1, clinks)); }

void GettingPrice::showRemainder() {
    const int left = std::max(0, remainder);
    Ranking::setPair(totalA.get(), totalB.get(), "+" + std::to_string(left));
    if (ranking) ranking->setNeon(static_cast<int64_t>(neon) - left);
}

void GettingPrice::onEnable() {
    remainder = obtained;
    Ranking::setPair(totalA.get(), totalB.get(), "+" + std::to_string(obtained));
    neon = PlayerPrefs::getInt("neon", obtained);
    if (ranking) ranking->setNeon(static_cast<int64_t>(neon) - obtained);
    startSequence(CoGivePrice());
}

void GettingPrice::onDisable() {
    stopAllSequences();
    if (ranking) ranking->setNeon(PlayerPrefs::getInt("neon", 0));
}

Sequence GettingPrice::CoGivePrice() {
    co_await waitSeconds(1.0);
    startSequence(CoClinck());
}

Sequence GettingPrice::CoClinck() {
    co_await waitSeconds(0.1);
    if (sound && sound->clip) sound->playOneShot(sound->clip);
    if (remainder <= 0) co_return;
    remainder -= step();
    showRemainder();
    startSequence(CoClinck());
}

void GettingPrice::thanksClicked() {
    if (ranking && ranking->menu && ranking->menu->zellik && ranking->menu->zellik->blopSound)
        ranking->menu->zellik->blopSound->play();
    gameObject().setActive(false);
}

}  // namespace zk
