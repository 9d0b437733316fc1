// zellik-rankd as a process: its first line, its exit statuses, its config file and its clock
// offset. Every service here listens on 127.0.0.1 at a port it picks itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "pg_cluster.h"
#include "rankd_fixture.h"
#include "support/test_certs.h"

namespace zk::rankd::test {
namespace {

// The build passes ZK_BINARY_DIR as a string literal. The path lives at namespace scope because
// the Rankd constructor puts its c_str() into argv.
const std::string kBinary = std::string(ZK_BINARY_DIR) + "/zellik-rankd";

// A file that is missing or cannot be opened reads as "", so a later search for a message fails as
// an ordinary expectation instead of throwing.
std::string readAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One zellik-rankd process; killed at the end if the test did not stop it.
class Rankd {
public:
    Rankd(const std::vector<std::string>& args, const fs::path& errFile) {
        // Everything the child needs is made before the fork: it only rewires and execs.
        std::vector<char*> argv{const_cast<char*>(kBinary.c_str())};
        // The pointers borrow the caller's strings, which outlive the constructor; execv copies
        // them into the new process image. The const_cast is there because execv takes char*
        // const[], though it does not write to them.
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // O_TRUNC empties the file for each new process, so tests that reuse one error file in a
        // loop read the output of the latest process alone. Two processes alive at the same time
        // need a file each.
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int out[2];
        if (err < 0 || pipe(out) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err, 2);
            close(out[0]);
            close(out[1]);
            close(err);
            execv(kBinary.c_str(), argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stdio buffers inherited
            // from the test process; the 127 then shows up in exitStatus(), apart from the 0, 1
            // and 2 the tests expect.
            _exit(127);
        }
        // The parent must drop its copy of the write end. With it open, the pipe would never
        // report end of file after the child exits, and firstLine() would wait out its 20 s
        // instead of returning "" at once.
        close(out[1]);
        close(err);
        out_ = out[0];
    }
    // A negative status_ means the child has not been reaped yet, so pid_ still belongs to it.
    // After exitStatus() has reaped it the number may be reused, and killing it could hit another
    // process.
    ~Rankd() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // The first line on standard output, without its newline; "" when none came in 20 s.
    std::string firstLine() {
        // Reads a byte at a time, which leaves anything after the newline in the pipe. The 20 s
        // limit starts again for each byte, and end of file or a timeout in mid-line drops the
        // partial text and gives "".
        std::string line;
        char c;
        while (line.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            if (poll(&p, 1, 20'000) <= 0 || read(out_, &c, 1) != 1) return "";
            line += c;
        }
        line.pop_back();
        return line;
    }

    // The port of a "listening on 127.0.0.1:PORT" line, or -1.
    int listeningPort() {
        std::smatch m;
        const std::string line = firstLine();
        if (!std::regex_match(line, m, std::regex(R"(listening on 127\.0\.0\.1:(\d+))"))) {
            ADD_FAILURE() << "first line: \"" << line << "\"";
            return -1;
        }
        return std::stoi(m[1]);
    }

    void signal(int sig) { kill(pid_, sig); }

    // The exit status, waiting at most 20 s (then the process is killed and -1 returned).
    int exitStatus() {
        // 2000 tries with 10 ms of sleep make the 20 s. Once a status is stored the loop is
        // skipped, so a second call returns the same value without waiting for a process that is
        // already gone.
        for (int i = 0; i < 2000 && status_ < 0; ++i) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) {
                // Death by a signal becomes 128 plus its number, as shells report it: an unhandled
                // SIGTERM (15) gives 143, which cannot be mistaken for a clean 0.
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // After a timeout this is still -1, and that value is what makes the destructor kill and
        // reap the process.
        return status_;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

// A failed request or a status other than 200 becomes a JSON null, so callers can test is_object()
// or compare with nullptr. A 200 whose body is not JSON throws from parse.
nlohmann::json fetch(int port, const std::string& path) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(10);
    auto r = c.Get(path.c_str());
    if (!r || r->status != 200) return nullptr;
    return nlohmann::json::parse(r->body);
}

// The offset is added before the division, so it can carry the time over a midnight; 864000
// seconds move the result by exactly 10 days.
int64_t daysSinceEpoch(int64_t offsetSeconds) { return (static_cast<int64_t>(std::time(nullptr)) + offsetSeconds) / 86400; }

class RankdProcess : public ::testing::Test {
protected:
    // dir must stay the first member: err and db are built from its path, and members are
    // initialised in the order of their declaration. GoogleTest makes a new fixture object per
    // test, so each test has its own folder.
    TempDir dir;
    fs::path err = dir.path / "stderr.txt";
    std::string db = (dir.path / "rank.sqlite").string();
    // Port 0 lets the kernel choose a free port, which the test then learns from listeningPort().
    // The extra options are appended after the common ones.
    std::vector<std::string> args(std::vector<std::string> extra = {}) {
        std::vector<std::string> a = {"--port", "0", "--db", db, "--multiplier", "7919"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }
};

// The second round opens the database that the first process left behind, so it also covers a
// restart on existing data. The fetch before the signal makes sure the service was really
// answering.
TEST_F(RankdProcess, ServesUntilASignalThenExitsZero) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        Rankd r(args(), err);
        const int port = r.listeningPort();
        ASSERT_GT(port, 0);
        const nlohmann::json today = fetch(port, "/ranking.php?o=0");
        ASSERT_TRUE(today.is_object());
        r.signal(sig);
        // Zero needs a handler that ends the program in order; the default action of these signals
        // would be reported as 143 for SIGTERM and 130 for SIGINT.
        EXPECT_EQ(r.exitStatus(), 0) << readAll(err);
    }
}

TEST_F(RankdProcess, APortInUseOrAnUnusableDatabaseExitsOne) {
    // This process stays alive through all the cases, because its port is the one the first case
    // tries to take.
    Rankd first(args(), err);
    const int port = first.listeningPort();
    ASSERT_GT(port, 0);

    TempDir other;
    const fs::path garbage = other.path / "garbage.sqlite";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a process opens it.
    std::ofstream(garbage) << "this is not a database, only some text of more than sixteen bytes";
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--port", std::to_string(port), "--db", (other.path / "b.sqlite").string(), "--multiplier", "1"},
         "zellik-rankd: cannot listen on 127.0.0.1:"},
        {{"--port", "0", "--db", garbage.string(), "--multiplier", "1"}, "zellik-rankd: cannot use database"},
        {{"--port", "0", "--db", (other.path / "no" / "such" / "dir.sqlite").string(), "--multiplier", "1"},
         "zellik-rankd: cannot use database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Rankd r(c.args, other.path / "err.txt");
        // "" comes from end of file when the process exits without announcing a port, so this does
        // not normally cost the 20 s.
        EXPECT_EQ(r.firstLine(), "");
        EXPECT_EQ(r.exitStatus(), 1);
        EXPECT_NE(readAll(other.path / "err.txt").find(c.message), std::string::npos) << readAll(other.path / "err.txt");
    }
    // The garbage file is left as it was: a service does not throw data away.
    EXPECT_EQ(readAll(garbage), "this is not a database, only some text of more than sixteen bytes");
    // The first service never noticed.
    EXPECT_TRUE(fetch(port, "/ranking.php?o=0").is_object());
    first.signal(SIGTERM);
    EXPECT_EQ(first.exitStatus(), 0);
}

TEST_F(RankdProcess, ABadCommandLineExitsTwoWithTheUsage) {
    // The four lines are no options at all, a value that is not a number, an unknown option and a
    // config file that does not exist. Waiting for the exit before reading the file makes sure the
    // usage text is complete.
    for (const auto& a : {std::vector<std::string>{}, args({"--rows", "none"}), args({"--what"}),
                          args({"--config", (dir.path / "missing.conf").string()})}) {
        Rankd r(a, err);
        EXPECT_EQ(r.exitStatus(), 2);
        EXPECT_NE(readAll(err).find("usage: zellik-rankd --port P --db FILE --multiplier N"), std::string::npos);
    }
}

TEST_F(RankdProcess, ConfigFileAndClockOffsetShapeTheServedDay) {
    const std::string conf = (dir.path / "rankd.conf").string();
    // "try" is 9 here and 4 on the command line, and 4 is expected below: the option wins over the
    // file. The range 7-7 leaves one possible draw, so "blocks" can be compared with a fixed
    // number.
    std::ofstream(conf) << "# the day's prices\nport = 0\ndb = " << db << "\nmultiplier = 7919\ncost = 80\ntry = 9\n"
                        << "blocks = 7-7\nrows = 1\n";
    const int64_t offset = 10 * 86400;
    // The day is taken before the start and again after the fetch, since midnight UTC may pass in
    // between. The served id must lie within the two, which are equal on nearly every run.
    const int64_t before = daysSinceEpoch(offset);
    Rankd r({"--config", conf, "--try", "4", "--now-offset", std::to_string(offset)}, err);
    const int port = r.listeningPort();
    ASSERT_GT(port, 0);
    const nlohmann::json today = fetch(port, "/ranking.php?o=0");
    const int64_t after = daysSinceEpoch(offset);
    ASSERT_TRUE(today.is_object());
    EXPECT_GE(today["id"].get<int64_t>(), before);
    EXPECT_LE(today["id"].get<int64_t>(), after);
    EXPECT_EQ(today["cost"], 80);
    EXPECT_EQ(today["try"], 4);
    EXPECT_EQ(today["blocks"], 7);
    r.signal(SIGTERM);
    EXPECT_EQ(r.exitStatus(), 0);
}

TEST_F(RankdProcess, TwoProcessesOnOnePostgresServeOneRanking) {
    PgCluster* pg = PgCluster::shared();
    if (!pg) GTEST_SKIP() << PgCluster::skipReason();
    // The cluster trusts loopback, so the password is never checked: it is here to stay unseen.
    std::string uri = pg->createDatabase();
    // 7 is the length of "zellik@", so the replacement puts a password between the user name and
    // the host and leaves the rest of the URI alone.
    uri.replace(uri.find("zellik@"), 7, "zellik:hunter2@");
    const fs::path errB = dir.path / "stderr-b.txt";
    // Both processes start before either is waited for, so they may set up the same empty database
    // at the same time. Each has its own error file, as opening a shared one would truncate the
    // other's output.
    Rankd a({"--port", "0", "--db", uri, "--multiplier", "7919"}, err);
    Rankd b({"--port", "0", "--db", uri, "--multiplier", "7919"}, errB);
    const int portA = a.listeningPort(), portB = b.listeningPort();
    ASSERT_GT(portA, 0);
    ASSERT_GT(portB, 0);

    const nlohmann::json fromA = fetch(portA, "/ranking.php?o=0");
    const nlohmann::json fromB = fetch(portB, "/ranking.php?o=0");
    ASSERT_TRUE(fromA.is_object() && fromB.is_object());
    EXPECT_EQ(fromA["id"], fromB["id"]);
    // The seed is drawn at random, so equal values show that both processes use the draw stored in
    // the database and not one of their own.
    EXPECT_EQ(fromA["seed"], fromB["seed"]);

    Result r;
    // These processes run on the real clock, so the result must name the day just served; the
    // default kDay lies in 2024 and would be refused.
    r.ranking = fromA["id"].get<int64_t>();
    httplib::Client toA("127.0.0.1", portA);
    auto posted = toA.Post("/completed.php", r.form(), "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted);
    ASSERT_EQ(posted->status, 200) << posted->body;
    // The result went to A and is read through B, so it must have travelled through the database.
    // Comparing parsed JSON ignores spacing and key order.
    EXPECT_EQ(fetch(portB, "/ranking.php?o=0")["rows"],
              nlohmann::json::parse(R"([{"id":")" + r.id + R"(", "name":"Ann", "speed":1500000}])"));

    a.signal(SIGTERM);
    b.signal(SIGTERM);
    EXPECT_EQ(a.exitStatus(), 0);
    EXPECT_EQ(b.exitStatus(), 0);
    for (const fs::path& log : {err, errB}) {
        EXPECT_EQ(readAll(log).find("hunter2"), std::string::npos) << readAll(log);
        // The masked form must be present too; otherwise an empty log would pass the check above
        // without proving that masking works.
        EXPECT_NE(readAll(log).find("zellik:***@"), std::string::npos) << readAll(log);
    }
}

TEST_F(RankdProcess, ServesHttpsWithItsCertificateOnly) {
    const zk::test::TestCa ca("zellik test CA"), stranger("someone else's CA");
    const std::string caFile = (dir.path / "ca.pem").string(), strangerFile = (dir.path / "stranger.pem").string();
    const std::string cert = (dir.path / "cert.pem").string(), key = (dir.path / "key.pem").string();
    ca.writeCert(caFile);
    stranger.writeCert(strangerFile);
    // The client connects by address and verifies the certificate, so the IP entry has to be among
    // the names; DNS:localhost alone would not match 127.0.0.1.
    ca.issue("IP:127.0.0.1,DNS:localhost", cert, key);

    Rankd r(args({"--cert", cert, "--key", key}), err);
    const int port = r.listeningPort();
    ASSERT_GT(port, 0);
    // Trusts the given CA file and returns the HTTP status, or -1 when no response came, as when
    // the handshake fails on an unknown issuer.
    auto fetchTls = [&](const std::string& trusted) {
        httplib::SSLClient c("127.0.0.1", port);
        c.set_ca_cert_path(trusted.c_str());
        c.enable_server_certificate_verification(true);
        c.set_read_timeout(10);
        auto res = c.Get("/ranking.php?o=0");
        return res ? res->status : -1;
    };
    EXPECT_EQ(fetchTls(caFile), 200);
    EXPECT_EQ(fetchTls(strangerFile), -1);
    EXPECT_EQ(fetch(port, "/ranking.php?o=0"), nullptr);  // plain http gets no answer
    r.signal(SIGTERM);
    EXPECT_EQ(r.exitStatus(), 0);

    // A key that does not belong to the certificate, or half of the pair: it does not start, and
    // says so without quoting the key.
    const std::string otherCert = (dir.path / "other.pem").string(), otherKey = (dir.path / "other-key.pem").string();
    // The key of this pair is what the first case needs: well formed, but made for another
    // certificate.
    ca.issue("DNS:localhost", otherCert, otherKey);
    struct Case {
        std::vector<std::string> extra;
        int status;
        const char* message;
    } cases[] = {
        {{"--cert", cert, "--key", otherKey}, 1, "cannot load the TLS certificate and key"},
        {{"--cert", cert}, 2, "--cert and --key go together"},
    };
    // Files that do not load end with 1, a wrong command line with 2. PEM key files carry the
    // words PRIVATE KEY in their first line, so finding them in the log would mean that key text
    // was printed.
    for (const auto& c : cases) {
        Rankd bad(args(c.extra), err);
        EXPECT_EQ(bad.exitStatus(), c.status);
        const std::string log = readAll(err);
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_EQ(log.find("PRIVATE KEY"), std::string::npos) << log;
    }
}

}  // namespace
}  // namespace zk::rankd::test
