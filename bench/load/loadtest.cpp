// zellik-loadtest: many simulated players against running zellik-rankd processes on 127.0.0.1,
// spread over them as a load balancer would. Each player fetches today's ranking and posts signed
// results, in a mix; the run stops after a number of requests or seconds, whichever comes first.
// Then it reads the ranking back and checks that every acknowledged result is there: one row per
// player, holding that player's best acknowledged speed, nothing lost and nothing extra.
//
// Prints one line of figures as a Markdown table row, and exits 1 when a result was lost (or no
// request succeeded). See scripts/loadtest, which starts the services.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/json_writer.h"
#include "rankd/result_hash.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::vector<int> ports;
    int players = 400;
    int threads = 16;
    long requests = 20000;
    double seconds = 20;
    double postShare = 0.3;
    int32_t multiplier = 7919;
    std::string label = "run";
};

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i], v = argv[i + 1];
        try {
            if (k == "--ports") {
                std::stringstream ss(v);
                std::string p;
                while (std::getline(ss, p, ',')) s.ports.push_back(std::stoi(p));
            } else if (k == "--players") s.players = std::stoi(v);
            else if (k == "--threads") s.threads = std::stoi(v);
            else if (k == "--requests") s.requests = std::stol(v);
            else if (k == "--seconds") s.seconds = std::stod(v);
            else if (k == "--post-share") s.postShare = std::stod(v);
            else if (k == "--multiplier") s.multiplier = static_cast<int32_t>(std::stol(v));
            else if (k == "--label") s.label = v;
            else return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Bounded whatever is asked: a load test must end.
    s.requests = std::clamp(s.requests, 1L, 1'000'000L);
    s.seconds = std::clamp(s.seconds, 0.1, 300.0);
    s.threads = std::clamp(s.threads, 1, 256);
    s.players = std::clamp(s.players, 1, 10'000);  // the check reads them all from one document (--rows 10000)
    return !s.ports.empty() && (argc % 2) == 1;
}

std::string formEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string playerId(int i) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%032x", 0x10000 + i);
    return buf;
}

struct Totals {
    std::mutex mu;
    std::vector<double> latencyMs;
    std::map<std::string, int64_t> bestAcked;  // player -> best speed the service acknowledged
    long fetches = 0, posts = 0, failed = 0;
};

httplib::Client makeClient(int port) {
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(true);
    // The header and the body go out in two writes: without this, each post waits for the
    // server's delayed acknowledgement.
    c.set_tcp_nodelay(true);
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: zellik-loadtest --ports P[,P...] [--players N] [--threads N] [--requests N]\n"
                     "       [--seconds S] [--post-share F] [--multiplier N] [--label TEXT]\n");
        return 2;
    }
    // Today's ranking id, from the first service.
    int64_t ranking = 0;
    {
        auto c = makeClient(s.ports[0]);
        auto r = c.Get("/ranking.php?o=0");
        if (!r || r->status != 200) {
            std::fprintf(stderr, "zellik-loadtest: no ranking from port %d\n", s.ports[0]);
            return 1;
        }
        ranking = nlohmann::json::parse(r->body).at("id").get<int64_t>();
    }

    Totals totals;
    std::atomic<long> issued{0};
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
    std::vector<std::thread> threads;
    for (int t = 0; t < s.threads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(1234 + t);
            std::vector<httplib::Client> clients;
            for (int p : s.ports) clients.push_back(makeClient(p));
            std::vector<double> lat;
            std::map<std::string, int64_t> best;
            long fetches = 0, posts = 0, failed = 0;
            for (long n = 0; issued.fetch_add(1) < s.requests && Clock::now() < deadline; ++n) {
                // Round robin over the processes, as a load balancer spreads new requests.
                httplib::Client& c = clients[static_cast<size_t>(n + t) % clients.size()];
                const int player = static_cast<int>(rng() % static_cast<unsigned>(s.players));
                const bool post = std::uniform_real_distribution<double>(0, 1)(rng) < s.postShare;
                const auto t0 = Clock::now();
                if (post) {
                    const std::string id = playerId(player), name = "Player " + std::to_string(player);
                    const int64_t speed = std::uniform_int_distribution<int64_t>(1000, 8'000'000)(rng);
                    std::string json;
                    zk::JsonWriter w = zk::JsonWriter::wire(json);
                    w.beginObject().key("id").value(id).key("name").value(name).key("ranking").value(ranking);
                    w.key("speed").value(speed).key("ball").value("cyan");
                    w.key("hash").value(zk::rankd::resultHash(id, name, ranking, speed, "cyan", s.multiplier)).endObject();
                    auto r = c.Post("/completed.php", "p=" + formEncode(json), "application/x-www-form-urlencoded");
                    lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    ++posts;
                    if (r && r->status == 200) {
                        int64_t& b = best[id];
                        b = std::max(b, speed);
                    } else {
                        ++failed;
                    }
                } else {
                    auto r = c.Get("/ranking.php?o=0");
                    lat.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                    ++fetches;
                    if (!r || r->status != 200) ++failed;
                }
            }
            std::lock_guard lock(totals.mu);
            totals.latencyMs.insert(totals.latencyMs.end(), lat.begin(), lat.end());
            for (auto& [id, sp] : best) totals.bestAcked[id] = std::max(totals.bestAcked[id], sp);
            totals.fetches += fetches;
            totals.posts += posts;
            totals.failed += failed;
        });
    }
    for (auto& t : threads) t.join();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();

    // Every acknowledged result, read back through every process.
    long lost = 0, wrong = 0, extra = 0;
    for (int port : s.ports) {
        auto c = makeClient(port);
        auto r = c.Get("/ranking.php?o=0");
        if (!r || r->status != 200) {
            std::fprintf(stderr, "zellik-loadtest: no ranking from port %d after the run\n", port);
            return 1;
        }
        std::map<std::string, int64_t> rows;
        const nlohmann::json doc = nlohmann::json::parse(r->body);
        for (const auto& row : doc.at("rows"))
            rows[row.at("id").get<std::string>()] = row.at("speed").get<int64_t>();
        for (const auto& [id, sp] : totals.bestAcked) {
            auto it = rows.find(id);
            if (it == rows.end()) ++lost;
            else if (it->second != sp) ++wrong;
        }
        for (const auto& [id, sp] : rows)
            if (!totals.bestAcked.count(id)) ++extra;
    }

    std::vector<double>& l = totals.latencyMs;
    std::sort(l.begin(), l.end());
    auto pct = [&](double q) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(q * l.size()))]; };
    const long total = totals.fetches + totals.posts;
    std::printf("| %s | %zu | %d | %d | %ld | %ld | %ld | %.0f | %.2f | %.2f | %zu | %ld |\n", s.label.c_str(),
                s.ports.size(), s.players, s.threads, total, totals.posts, totals.failed, total / wall, pct(0.50),
                pct(0.99), totals.bestAcked.size(), lost + wrong + extra);
    if (lost || wrong || extra)
        std::fprintf(stderr, "zellik-loadtest: %ld acknowledged results missing, %ld rows not the best acknowledged, "
                             "%ld rows never acknowledged\n", lost, wrong, extra);
    return (lost || wrong || extra || total == totals.failed) ? 1 : 0;
}
