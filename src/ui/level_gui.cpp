#include "ui/level_gui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/ball.h"
#include "core/column.h"
#include "core/follow_camera.h"
#include "core/level.h"
#include "gadgets/end_tube.h"
#include "platform/loop/time.h"

namespace zk {

std::string formatF2(float v) {
    // Every frame for the HUD, twice, so in whole hundredths: a float times 100 is exact in a
    // double (24 significant bits times 7), and rounding that to the nearest integer, ties to
    // even, is printf's rounding of the exact value.
    char buf[48];
    const double a = std::fabs(static_cast<double>(v)) * 100.0;
    if (a < 1e15) {
        auto n = static_cast<unsigned long long>(std::nearbyint(a));
        char* end = buf + sizeof buf;
        char* p = end;
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
        *--p = '.';
        do {
            *--p = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n);
        if (std::signbit(v)) *--p = '-';
        return std::string(p, end);
    }
    // Huge, infinite or not a number: as printf writes them.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2);
    if (r.ec == std::errc()) return std::string(buf, r.ptr);
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

int addCounts(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

namespace {
int parseCount(const std::string& s) {
    int n = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() ? n : 0;
}
}  // namespace

void ArrowsGUI::reset() {
    banked = 0;
    totalB->setText("0");
    totalA->setText("0");
}

int ArrowsGUI::count() const { return totalA ? parseCount(totalA->text) : 0; }

void ArrowsGUI::addArrow() {
    const int count = addCounts(parseCount(totalA->text), 1);
    const std::string s = std::to_string(count);
    totalB->setText(s);
    totalA->setText(s);
    _animator->setTrigger("add");
}

void PerfecterText::show(const std::string& sentence) {
    animator->setTrigger("show");
    sentenceB->setText(sentence);
    sentenceA->setText(sentence);
}

void LevelGUI::start() {
    level->fcamera->repositionRewards();
}

void LevelGUI::play() {
    startTime = Time::time();
    clock->setText("0");
    playing = true;
    levelText->setText("level\n" + std::to_string(level->number));
    arrowsGUI->reset();
}

void LevelGUI::stop() {
    playing = false;
    startTime = Time::time();
}

void LevelGUI::showSettings() {
    level->showSettings();
}

void LevelGUI::update() {
    if (!playing) return;
    const float height = std::max(0.0f, level->column->ball->gameObject().localPosition().y);
    length->setText(formatF2(height) + "f");
    const float elapsed = Time::time() - startTime;
    clock->setText(formatF2(elapsed) + "s");
}

void TotalImage::update() {
    Column& col = *levelGUI->level->column;
    const float top = col.endTube->gameObject().position().y;
    float progress = top != 0 ? std::max(0.0f, col.ball->gameObject().position().y) / top : 0.0f;
    progress = std::clamp(progress, 0.0f, 1.0f);
    const auto r = totalImage->canvasRect();
    const float barHeight = r.max.y - r.min.y;
    const float gap = std::max(1.0f, (1 - progress) * barHeight);
    if (reached->offsetMax.y != -gap) reached->offsetMax.y = -gap;
}

}  // namespace zk
