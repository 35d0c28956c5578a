// CPU cost of turning canvases into draws: 500 graphics (images and texts, 2,000 glyphs in all)
// recorded into a command list, for an unchanged frame (goal: under 0.5 ms) and for a frame where
// every graphic changed (every mesh and text laid out and built again).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/render/CommandBuffer.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"

namespace
{
using namespace Engine;

constexpr int Graphics = 500;
constexpr int Texts = 100;  // 20 glyphs each: 2,000 glyphs

// Holds plain pointers to components that live in the scene, so they are usable only until the
// scene runtime is reset.
struct Screenful
{
    std::vector<Graphic*> graphics;
};

// Resets the scene and fills one canvas with the same graphics each time, so both benchmarks
// measure equal content.
Screenful Build()
{
    SceneRuntime::Instance().Reset();
    Screen::SetResolution(1920, 1080);
    GameObject* root = GameObject::CreateUI("Canvas");
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    Screenful s;
    for (int i = 0; i < Graphics; ++i)
    {
        GameObject* go = GameObject::CreateUI("G" + std::to_string(i), root->transform());
        auto* rt = go->transform()->rectTransform();
        // Both anchors sit at the same corner, so the size delta is the full size of the rectangle
        // and the position is an offset from that corner.
        rt->SetAnchorMin({0, 0});
        rt->SetAnchorMax({0, 0});
        rt->SetSizeDelta({180, 30});
        // Ten columns by fifty rows: graphic 123 is in column 3, row 12, at x = 100 + 3 * 190 =
        // 670 and y = 20 + 12 * 20 = 260. The row step of 20 is less than the height of 30, so
        // neighbouring rows overlap by 10.
        rt->SetAnchoredPosition({100.0f + static_cast<float>(i % 10) * 190.0f, 20.0f + static_cast<float>(i / 10) * 20.0f});
        if (i < Texts)
        {
            auto* text = go->AddComponent<Text>();
            text->font = "DejaVuSans";
            text->fontSize = 14;
            // Exactly 20 characters without a space, which the glyph total relies on.
            text->SetText("Twenty_glyphs_here!!");
            s.graphics.push_back(text);
        }
        else
        {
            auto* image = go->AddComponent<Image>();
            image->color = Color(0.2f, 0.4f, 0.8f, 1.0f);
            s.graphics.push_back(image);
        }
    }
    // Canvas updates are forced now, so that they do not fall into the first recording.
    Canvas::ForceUpdateCanvases();
    return s;
}

void BM_UnchangedFrame(benchmark::State& state)
{
    Screenful s = Build();
    UIRenderer ui;
    CommandBuffer cmd("UI");
    // The first recording builds the meshes and text outside the timed loop, leaving the loop to
    // measure recording of graphics that have not changed.
    ui.RecordOverlay(cmd, 1920, 1080);
    for (auto _ : state)
    {
        // The command list is emptied before each recording, otherwise the commands of earlier
        // iterations would pile up in it.
        cmd.Clear();
        ui.RecordOverlay(cmd, 1920, 1080);
    }
    // The statistics are read once after the loop and describe the latest recording, not a sum
    // over the iterations.
    state.counters["graphics"] = ui.stats().graphics;
    state.counters["glyphs"] = ui.stats().glyphs;
    state.counters["batches"] = ui.stats().batches;
    state.counters["rebuilt"] = ui.stats().graphicsRebuilt;
    SceneRuntime::Instance().Reset();
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

void BM_EveryGraphicChanged(benchmark::State& state)
{
    Screenful s = Build();
    UIRenderer ui;
    CommandBuffer cmd("UI");
    ui.RecordOverlay(cmd, 1920, 1080);
    for (auto _ : state)
    {
        for (Graphic* g : s.graphics)
        {
            // Marking the graphics is inside the timed loop, so its cost is part of the result. It
            // has to be repeated per iteration because a recording uses up the change.
            g->SetVerticesDirty();
        }
        cmd.Clear();
        ui.RecordOverlay(cmd, 1920, 1080);
    }
    state.counters["rebuilt"] = ui.stats().graphicsRebuilt;
    SceneRuntime::Instance().Reset();
}
BENCHMARK(BM_EveryGraphicChanged)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
