#pragma once
// A ranking service in the test's own process: a fresh database in a temporary folder, a clock
// the test sets, and an HTTP server on 127.0.0.1 at a free port, stopped at the end.
//
// ZK_RANKD_TEST_BACKEND=postgresql runs every such service on a fresh database of a throwaway
// PostgreSQL cluster instead (the storage suite runs on both backends always; this runs the
// whole HTTP suite on PostgreSQL too, when wanted).
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "pg_cluster.h"
#include "platform/services/json_writer.h"
#include "rankd/result_hash.h"
#include "rankd/server.h"
#include "rankd/service.h"
#include "rankd/store.h"

namespace zk::rankd::test {

namespace fs = std::filesystem;

constexpr int64_t kDayMs = 86'400'000;
// 2024-03-01 10:00:00 UTC, day 19783 since 1970-01-01.
constexpr int64_t kDay = 19783;
constexpr int64_t kMorning = kDay * kDayMs + 10 * 3'600'000;
constexpr int32_t kMultiplier = 7919;

// A folder of its own per test, removed at the end.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "rankd-test-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Percent-encodes every byte but letters and digits: a form body as any client could send it.
inline std::string formEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A result as the game posts it, signed with `multiplier`.
struct Result {
    std::string id = "0123456789abcdef0123456789abcdef";
    std::string name = "Ann";
    int64_t ranking = kDay;
    int64_t speed = 1'500'000;
    std::string ball = "cyan";
    int32_t multiplier = kMultiplier;
    std::string signedHash;  // when set, posted instead of the hash of the values above

    std::string hash() const { return resultHash(id, name, ranking, speed, ball, multiplier); }
    // The "p" field's JSON text, written the way the game writes it.
    std::string json() const {
        std::string out;
        JsonWriter w = JsonWriter::wire(out);
        w.beginObject().key("id").value(id).key("name").value(name).key("ranking").value(ranking);
        w.key("speed").value(speed).key("ball").value(ball).key("hash").value(signedHash.empty() ? hash() : signedHash).endObject();
        return out;
    }
    std::string form() const { return "p=" + formEncode(json()); }
};

inline ServiceSettings testSettings() {
    ServiceSettings s;
    s.multiplier = kMultiplier;
    s.day = DaySettings{50, 25, 18, 30};
    s.rows = 50;
    s.maxSpeed = 8'000'000;
    s.postsPerMinute = 1000;
    return s;
}

class RankdHarness {
public:
    explicit RankdHarness(ServiceSettings settings = testSettings(), std::string dbFile = "",
                          std::string trustedProxy = "")
        : file_(dbFile.empty() ? defaultDb() : dbFile) {
        std::string error;
        store_ = Store::open(file_, error);
        if (!store_) throw std::runtime_error("test database: " + error);
        service_ = std::make_unique<Service>(*store_, settings, [this] { return now.load(); });
        server_ = std::make_unique<HttpServer>(*service_, nullptr, TlsFiles{}, trustedProxy);
        if (!server_->bind("127.0.0.1", 0, error)) throw std::runtime_error(error);
        serving_ = std::thread([this] { server_->run(); });
    }
    ~RankdHarness() {
        server_->stop();
        serving_.join();
    }

    std::atomic<int64_t> now{kMorning};

    int port() const { return server_->port(); }
    Service& service() { return *service_; }
    const std::string& file() const { return file_; }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port());
        c.set_connection_timeout(5);
        c.set_read_timeout(10);
        return c;
    }

    // GET of `path`; status and body (status -1 when the request failed).
    std::pair<int, std::string> get(const std::string& path) const {
        auto c = client();
        auto r = c.Get(path.c_str());
        return r ? std::pair{r->status, r->body} : std::pair{-1, std::string()};
    }
    std::pair<int, std::string> post(const std::string& body, const std::string& path = "/completed.php",
                                     const char* type = "application/x-www-form-urlencoded") const {
        auto c = client();
        auto r = c.Post(path.c_str(), body, type);
        return r ? std::pair{r->status, r->body} : std::pair{-1, std::string()};
    }
    std::pair<int, std::string> post(const Result& r) const { return post(r.form()); }

private:
    std::string defaultDb() const {
        const char* backend = std::getenv("ZK_RANKD_TEST_BACKEND");
        if (!backend || std::string(backend) != "postgresql") return (dir_.path / "rank.sqlite").string();
        PgCluster* pg = PgCluster::shared();
        if (!pg) throw std::runtime_error(PgCluster::skipReason());
        return pg->createDatabase();
    }

    TempDir dir_;
    std::string file_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<HttpServer> server_;
    std::thread serving_;
};

}  // namespace zk::rankd::test
