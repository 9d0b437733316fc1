// Cost of one durable preferences write (an upsert committed as its own transaction), for both
// sync modes. The store lives under $TMPDIR (or /tmp): point TMPDIR at the disk you care about,
// since fsync on tmpfs costs nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/services/prefs.h"

namespace {

namespace fs = std::filesystem;

fs::path makeDir() {
    std::string tmpl = (fs::temp_directory_path() / "zk-bench-prefs-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return {};
    return tmpl;
}

void SetIntWrite(benchmark::State& state, zk::Prefs::Sync sync) {
    fs::path dir = makeDir();
    if (dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        zk::Prefs prefs(dir.string(), sync);
        if (!prefs.persistent()) state.SkipWithError("store fell back to memory");
        // A store holding the keys a player accumulates, so the write is not into an empty tree.
        for (int i = 0; i < 40; ++i) prefs.setString("ball" + std::to_string(i), "2024-01-01 10:00:00");
        int32_t v = 0;
        for (auto _ : state) prefs.setInt("total", ++v);
        state.SetItemsProcessed(state.iterations());
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

BENCHMARK_CAPTURE(SetIntWrite, Normal, zk::Prefs::Sync::Normal)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SetIntWrite, Full, zk::Prefs::Sync::Full)->Unit(benchmark::kMicrosecond);

// For scale: a read of the same key.
void GetIntRead(benchmark::State& state) {
    fs::path dir = makeDir();
    {
        zk::Prefs prefs(dir.string());
        prefs.setInt("total", 5);
        for (auto _ : state) benchmark::DoNotOptimize(prefs.getInt("total"));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(GetIntRead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
