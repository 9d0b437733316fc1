#include "rankd/store.h"

namespace zk::rankd {

bool isPostgresUri(const std::string& db) {
    return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

std::string redactedDb(const std::string& db) {
    if (!isPostgresUri(db)) return db;
    std::string out = db;
    // postgresql://user:secret@host/...: the user part ends at the last '@' before the path.
    const size_t from = out.find("://") + 3;
    const size_t pathAt = out.find_first_of("/?", from);
    const size_t at = out.rfind('@', pathAt == std::string::npos ? std::string::npos : pathAt);
    if (at != std::string::npos && at >= from) {
        const size_t colon = out.find(':', from);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    // ...?password=secret&...
    for (size_t q = out.find('?'); q != std::string::npos;) {
        const size_t key = q + 1;
        const size_t end = out.find('&', key);
        if (out.compare(key, 9, "password=") == 0) {
            const size_t value = key + 9;
            out.replace(value, (end == std::string::npos ? out.size() : end) - value, "***");
        }
        q = out.find('&', key);
    }
    return out;
}

std::unique_ptr<Store> Store::open(const std::string& db, std::string& error) {
    return isPostgresUri(db) ? openPostgresStore(db, error) : openSqliteStore(db, error);
}

}  // namespace zk::rankd
