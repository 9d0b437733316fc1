// Text layout of a full screen of labels: line wrapping alone, a frame whose 40 labels all
// change (layout and rasterising), and a frame where nothing changed (the cache path).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ui/text_layout.h"
#include "platform/ui/ui.h"

namespace {

constexpr int kLabels = 40;

// Four text shapes take turns by i % 4, and each holds the frame number, so a label's string
// differs between consecutive frames. With frame = 7, i = 5 gives "7.5s" and i = 6 gives "every
// try +13".
std::string labelText(int i, int frame) {
    switch (i % 4) {
        case 0: return "level\n" + std::to_string(frame % 100 + i);
        case 1: return std::to_string(frame % 1000) + "." + std::to_string(i % 100) + "s";
        case 2: return "every try +" + std::to_string(frame + i);
        default: return "the quick brown fox jumps over the lazy dog " + std::to_string(frame + i);
    }
}

void BM_WrapOnly(benchmark::State& state) {
    zk::ui::TextMeasure m(48, false);
    std::vector<std::string> texts;
    // The strings are made before the timed loop, so their cost stays out of the wrapping figure.
    for (int i = 0; i < kLabels; ++i) texts.push_back(labelText(i, 7));
    for (auto _ : state) {
        for (const auto& t : texts) benchmark::DoNotOptimize(zk::ui::wrapText(t, m, 400));
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_WrapOnly);

// The labels point at components in this engine's scene, so they are usable only while the Screen
// lives.
struct Screen {
    zk::Engine engine;
    std::vector<zk::Text*> labels;
    Screen() {
        engine.input().setScreenSize(1080, 1920);
        auto& c = engine.scene().create("Canvas");
        c.addComponent<zk::Canvas>();
        for (int i = 0; i < kLabels; ++i) {
            auto& o = engine.scene().create("label" + std::to_string(i), &c);
            auto& rt = o.addComponent<zk::RectTransform>();
            // Two columns 540 apart and twenty rows 95 apart: i = 5 is column 1, row 2, at x = 20
            // + 540 = 560 and y = -20 - 2 * 95 = -210.
            rt.setAnchoredRect(zk::Vec2(0, 1), zk::Vec2(0, 1), zk::Vec2(20 + (i % 2) * 540, -20 - (i / 2) * 95),
                               zk::Vec2(500, 90));
            auto& t = o.addComponent<zk::Text>();
            t.fontSize = 40;
            labels.push_back(&t);
        }
    }
};

void BM_FrameAllLabelsChange(benchmark::State& state) {
    Screen s;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Building and setting the strings counts in the measured time, along with the frame.
        for (int i = 0; i < kLabels; ++i) s.labels[i]->setText(labelText(i, frame));
        s.engine.frame();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_FrameAllLabelsChange)->Unit(benchmark::kMicrosecond);

void BM_FrameNothingChanges(benchmark::State& state) {
    Screen s;
    for (int i = 0; i < kLabels; ++i) s.labels[i]->setText(labelText(i, 1));
    // This untimed frame takes up the newly set texts, so the loop starts with no change pending.
    s.engine.frame();
    for (auto _ : state) s.engine.frame();
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_FrameNothingChanges)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
