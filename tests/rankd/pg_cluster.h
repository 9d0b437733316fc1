#pragma once
// A throwaway PostgreSQL cluster for the tests: initdb and pg_ctl into a folder of its own under
// /tmp, listening on 127.0.0.1 at a free port, one per test process, stopped and removed at exit.
// PostgreSQL refuses to run as root, so as root the cluster runs as the "postgres" user that
// Debian's package creates, in a folder that user owns. Where it cannot start, `shared()` is null
// and `skipReason()` says why, in one line.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pqxx/pqxx>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zk::rankd::test {

class PgCluster {
public:
    // The process's cluster, started on first use; null when it could not start.
    static PgCluster* shared() {
        static std::unique_ptr<PgCluster> cluster = start();
        return cluster.get();
    }
    static const std::string& skipReason() {
        shared();
        return reason();
    }

    ~PgCluster() {
        run({pgCtl(), "-D", data(), "-m", "immediate", "-w", "stop"});
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    int port() const { return port_; }

    // Stops the server and starts it again on the same port: every open connection breaks.
    bool restart() const {
        return run({pgCtl(), "-D", data(), "-m", "fast", "-w", "stop"}) &&
               run({pgCtl(), "-D", data(), "-l", dir_ + "/server.log", "-w", "-t", "60", "-o", options(), "start"});
    }

    // A fresh, empty database of this cluster; its URI.
    std::string createDatabase() {
        static std::atomic<int> next{0};
        const std::string name = "rankd_" + std::to_string(++next);
        pqxx::connection c(uri("postgres"));
        pqxx::nontransaction tx(c);
        tx.exec("CREATE DATABASE " + tx.quote_name(name));
        return uri(name);
    }
    std::string uri(const std::string& db) const {
        return "postgresql://zellik@127.0.0.1:" + std::to_string(port_) + "/" + db;
    }

private:
    static std::string& reason() {
        static std::string r;
        return r;
    }

    static std::unique_ptr<PgCluster> start() {
        auto c = std::unique_ptr<PgCluster>(new PgCluster);
        std::string why = c->setUp();
        if (why.empty()) return c;
        reason() = "PostgreSQL tests skipped: " + why;
        c->started_ = false;
        return nullptr;
    }

    PgCluster() = default;

    std::string data() const { return dir_ + "/data"; }
    // fsync off: a throwaway cluster needs no durability, and the tests run on busy machines.
    std::string options() const {
        return "-k " + dir_ + " -c listen_addresses=127.0.0.1 -p " + std::to_string(port_) +
               " -c fsync=off -c synchronous_commit=off -c max_connections=200";
    }
    std::string pgCtl() const { return bin_ + "/pg_ctl"; }

    // Runs `argv` (as the cluster's user when we are root) in the cluster's folder, its output
    // going to the folder's log; true when it exits 0.
    bool run(std::vector<std::string> argv) const {
        if (asUser_) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const std::string log = dir_ + "/tools.log";
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            // The test's own folder may be private to root; the cluster's user must stand somewhere it may.
            if (chdir(dir_.c_str()) != 0) _exit(126);
            execv(args[0], args.data());
            _exit(127);
        }
        int st = 0;
        if (pid < 0 || waitpid(pid, &st, 0) != pid) return false;
        return WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    static int freePort() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = -1;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        return port;
    }

    std::string lastLog() const {
        std::ifstream in(dir_ + "/tools.log");
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        return last;
    }

    std::string setUp() {
        for (const char* b : {"/usr/lib/postgresql/15/bin", "/usr/lib/postgresql/16/bin", "/usr/bin"})
            if (access((std::string(b) + "/initdb").c_str(), X_OK) == 0 && access((std::string(b) + "/pg_ctl").c_str(), X_OK) == 0) {
                bin_ = b;
                break;
            }
        if (bin_.empty()) return "no initdb and pg_ctl (the postgresql package)";
        char tmpl[] = "/tmp/zk-pg-XXXXXX";
        if (!mkdtemp(tmpl)) return "cannot make a folder under /tmp";
        dir_ = tmpl;
        if (geteuid() == 0) {
            const passwd* pw = getpwnam("postgres");
            if (!pw) return "running as root and there is no postgres user to run the cluster";
            if (chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) return "cannot hand the cluster folder to postgres";
            asUser_ = true;
        }
        if (!run({bin_ + "/initdb", "-D", data(), "-A", "trust", "-U", "zellik", "-E", "UTF8", "--locale=C", "-N"}))
            return "initdb failed: " + lastLog();
        port_ = freePort();
        if (port_ <= 0) return "no free port on 127.0.0.1";
        if (!run({pgCtl(), "-D", data(), "-l", dir_ + "/server.log", "-w", "-t", "60", "-o", options(), "start"}))
            return "pg_ctl start failed: " + lastLog();
        started_ = true;
        return "";
    }

    std::string bin_;
    std::string dir_;
    bool asUser_ = false;
    bool started_ = false;
    int port_ = -1;
};

}  // namespace zk::rankd::test
