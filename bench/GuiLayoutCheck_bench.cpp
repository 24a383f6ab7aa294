// The layout check on a crowded frame: 200 texts among 4,000 rectangles (a grid of cells,
// each text on a panel of its own among them) and 40 drawn lines, a quarter of them through
// a row of labels, measured with a fixed-pitch stand-in font (10 x 20 pixels a letter) in a
// 1280 x 720 window. With `pixels:1` the presented frame's pixels are given too (a plain
// background), as the play driver's check-layout gives them. "faults" is the number of
// faults found (the same before and after a change that only makes the check cheaper).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/GuiLayoutCheck.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

guilayout::TextExtent fixedPitch(const GuiDrawCommand& c) {
    guilayout::TextExtent e;
    const float x = c.points[0].x * kWidth, y = c.points[0].y * kHeight;
    const float w = 10.0f * static_cast<float>(c.text.size());
    e.ink = {x, y, x + w, y + 20.0f};
    return e;
}

GuiDrawCommand rectangle(float x1, float y1, float x2, float y2, uint32_t fill, uint32_t edge) {
    GuiDrawCommand c;
    c.kind = GuiDrawKind::Rect;
    c.points[0] = {x1 / kWidth, y1 / kHeight};
    c.points[1] = {x2 / kWidth, y2 / kHeight};
    c.color = fill;
    c.outlineColor = edge;
    return c;
}

guilayout::Frame crowdedFrame(bool pixels) {
    guilayout::Frame frame{kWidth, kHeight, {}, {}};
    frame.items.push_back({rectangle(0, 0, kWidth, kHeight, 0xFF1A1A1Au, 0), 0});
    // 200 panels, each with 19 cells and a label: 20 rows of 10 panels.
    int rects = 1;
    for (int t = 0; t < 200; ++t) {
        const float left = static_cast<float>(t % 10) * 128.0f, top = static_cast<float>(t / 10) * 36.0f;
        frame.items.push_back({rectangle(left, top, left + 126.0f, top + 34.0f, 0xFF2A251Eu, 0), 0});
        ++rects;
        for (int cell = 0; cell < 19 && rects < 4000; ++cell, ++rects) {
            const float x = left + 2.0f + static_cast<float>(cell % 10) * 12.0f;
            const float y = top + 24.0f + static_cast<float>(cell / 10) * 5.0f;
            frame.items.push_back({rectangle(x, y, x + 10.0f, y + 4.0f, cell % 3 ? 0 : 0xFF635849u, 0xFF000000u), 0});
        }
        GuiDrawCommand label;
        label.kind = GuiDrawKind::Text;
        label.points[0] = label.points[1] = {(left + 4.0f) / kWidth, (top + 2.0f) / kHeight};
        label.text = "Label " + std::to_string(1000 + t);
        label.outlineColor = 0xFFFFFFFFu;
        frame.items.push_back({label, 0});
    }
    while (rects < 4000) {
        frame.items.push_back({rectangle(0, 0, 4, 4, 0, 0xFF000000u), 0});
        ++rects;
    }
    for (int i = 0; i < 40; ++i) {
        GuiDrawCommand line;
        line.kind = GuiDrawKind::Line;
        // Every fourth one through a row of labels, the others under the cells.
        const float y = 36.0f * static_cast<float>(i % 20) + (i % 4 == 0 ? 12.0f : 35.0f);
        line.points[0] = {0.0f, y / kHeight};
        line.points[1] = {1.0f, y / kHeight};
        line.color = 0xFFC0A060u;
        frame.items.push_back({line, 0});
    }
    if (pixels) frame.bgra.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0x1A);
    return frame;
}

void BM_LayoutCheckCrowdedFrame(benchmark::State& state) {
    const guilayout::Frame frame = crowdedFrame(state.range(0) != 0);
    size_t faults = 0;
    for (auto _ : state) {
        const std::vector<guilayout::Fault> found = guilayout::checkFrame(frame, fixedPitch);
        faults = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["faults"] = static_cast<double>(faults);
    state.counters["commands"] = static_cast<double>(frame.items.size());
}
BENCHMARK(BM_LayoutCheckCrowdedFrame)->ArgName("pixels")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
