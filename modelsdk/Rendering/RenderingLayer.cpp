/*
 * Resolves named render layers to engine layer slots. Constructing a layer adds its pointer to a
 * process-wide registry, and the first slot request builds one table from all the names registered
 * by then and writes the result back into each layer. That table and the slot cached in each layer
 * are shared state that must change together, which is why building and resetting touch both.
 * Placement depends on registration order, so the order in which layers are created decides which
 * free slots they take. A layer created after the build is only looked up, never placed, until the
 * placement is reset.
 */
#include "modelsdk/Rendering/RenderingLayer.h"

#include <algorithm>
#include <memory>

#include "engine/scene/Layers.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{

namespace
{
// Non-owning pointers in creation order. As a function-local static first used inside a layer's
// constructor, it is ready before that constructor finishes and so outlives layers with static
// storage, whose destructors still need it.
std::vector<RenderingLayer*>& Registry()
{
    static std::vector<RenderingLayer*> registry;
    return registry;
}

// Null until the first preparation and again after a reset; this null state is the only sign that
// placement still has to happen.
std::unique_ptr<RenderingLayers>& Table()
{
    static std::unique_ptr<RenderingLayers> table;
    return table;
}
}  // namespace

RenderingLayer::RenderingLayer(std::string newName) : name(std::move(newName))
{
    Registry().push_back(this);
}

// Removes the pointer from the registry, since later preparations and resets write through every
// pointer found there. The table is left alone, so the name keeps its slot until a reset.
RenderingLayer::~RenderingLayer()
{
    auto& registry = Registry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

int RenderingLayer::GetMask()
{
    // A missing name resolves to 33, which is also non-negative, so a failed lookup is cached just
    // like a real slot and is not retried before a reset.
    if (mask >= 0)
        return mask;
    // Does nothing when the table exists. A layer created late then gets a slot only if its name
    // was already placed; otherwise the lookup below yields 33.
    RenderConstants::PrepareLayers();
    mask = Table()->GetLayer(name);
    return mask;
}

void RenderingLayer::ForEachLayer(const LayerFunction& fn)
{
    // Iterates over a copy because the callback may construct a layer, which would grow the
    // registry and invalidate the iterators. Layers added that way are not visited in this pass.
    const auto layers = Registry();
    for (RenderingLayer* layer : layers)
        fn(*layer);
}

// Returns the live registry, so creating or destroying a layer changes what a caller is iterating
// over.
const std::vector<RenderingLayer*>& RenderingLayer::Registered()
{
    return Registry();
}

void RenderingLayers::Init()
{
    _names.clear();
    _layers.fill(std::string());
    _layerData.clear();
    _slotOf.clear();
}

// Only queues the name. Empty and repeated names are accepted here and skipped when the slots are
// assigned.
void RenderingLayers::AddLayer(const std::string& name)
{
    _names.push_back(name);
}

void RenderingLayers::PrepareLayers()
{
    // Keeps the three views of a placement in step: slot to name, name to slot, and the ordered
    // list from which the labels are built.
    auto place = [this](const std::string& name, int slot)
    {
        _layers[static_cast<size_t>(slot)] = name;
        _slotOf[name] = slot;
        _layerData.emplace_back(name, slot);
    };
    // Every slot the engine names is taken by that name, registered or not: a layer of ours must
    // never land on a slot the engine uses for something else ("UI").
    for (int slot = 0; slot < MAX_LAYERS; ++slot)
    {
        const std::string engineName = Engine::LayerMask::LayerToName(slot);
        // A name the engine repeats stays on its lowest slot, because it is already in the map
        // when the higher one is reached.
        if (!engineName.empty() && _slotOf.count(engineName) == 0)
            place(engineName, slot);
    }
    // The cursor only moves forward, since everything behind it is already filled. With engine
    // names on slots 0 and 5, new names take 1, 2, 3, 4 and then 6.
    int cursor = 0;
    for (const std::string& name : _names)
    {
        // Covers names the engine has placed as well as layers sharing a name, such as the two
        // called "Eop"; the first occurrence decides the slot.
        if (name.empty() || _slotOf.count(name) != 0)
            continue;
        while (cursor < MAX_LAYERS && !_layers[static_cast<size_t>(cursor)].empty())
            ++cursor;
        if (cursor >= MAX_LAYERS)
        {
            VEXOLogger::LogError(ModelSDKLogCategories::Rendering, "Maximum number of layers exceeded");
            // Stopping here leaves this name and the later unplaced ones out of the map, so they
            // resolve to 33 and add no bit to a culling mask.
            return;
        }
        place(name, cursor);
        ++cursor;
    }
}

int RenderingLayers::GetLayer(const std::string& name) const
{
    auto it = _slotOf.find(name);
    return it == _slotOf.end() ? MAX_LAYERS + 1 : it->second;
}

std::array<std::string, RenderingLayers::MAX_LAYERS> RenderingLayers::GetSupportedLayers() const
{
    std::array<std::string, MAX_LAYERS> labels;
    for (const auto& [name, slot] : _layerData)
    {
        if (slot < 0 || slot >= MAX_LAYERS)
            continue;
        auto& label = labels[static_cast<size_t>(slot)];
        label = label.empty() ? name : label + " / " + name;
    }
    // Every label ends up non-empty, for example "--unused_7", so an empty result from SlotLabel
    // can only mean an unprepared table or a slot out of range.
    for (int i = 0; i < MAX_LAYERS; ++i)
        if (labels[static_cast<size_t>(i)].empty())
            labels[static_cast<size_t>(i)] = "--unused_" + std::to_string(i);
    return labels;
}

// Members are constructed, and so registered, in declaration order; moving one can shift the slots
// of those after it. The 32 members carry 30 distinct names, because "Opaque" and "Eop" each occur
// twice. That leaves room for only two other names on the 32 slots, whether from the engine or
// from further layers.
struct RenderConstants::Layers
{
    RenderingLayer DEFAULT_LAYER{"Default"};
    RenderingLayer DEFAULT_TRANSPARENT_LAYER{"DefaultTransparent"};
    RenderingLayer DEFAULT_DP_LAYER{"DefaultDepthPeeling"};
    RenderingLayer BACKGROUND_LAYER{"Opaque"};
    RenderingLayer OPAQUE_LAYER{"Opaque"};
    RenderingLayer TRANSPARENT_LAYER{"TransparentBrick"};
    RenderingLayer SIMPLE_TRANSPARENT_LAYER{"TransparentSimple"};
    RenderingLayer STICKER_OPAQUE_LAYER{"StickerOpaque"};
    RenderingLayer STICKER_OPAQUE_SELECTION_LAYER{"StickerSelectedBrick0"};
    RenderingLayer GHOST_LAYER{"GhostBrick"};
    RenderingLayer ARROW_LAYER{"Arrows"};
    RenderingLayer LINE_LAYER{"Lines"};
    RenderingLayer OPAQUE_SELECTION_LAYER{"SelectedBrickO"};
    RenderingLayer TRANSPARENT_SELECTION_LAYER{"SelectedBrickT"};
    RenderingLayer EOP_UI_LAYER{"EopBakedUI"};
    RenderingLayer EOP_LAYER{"Eop"};
    RenderingLayer EOP_OPAQUE_LAYER{"Eop"};
    RenderingLayer EOP_TRANSPARENT_LAYER{"EopTransparent"};
    RenderingLayer ONBOARDING_LAYER{"OnboardingBkg"};
    RenderingLayer ONBOARDING_UI_LAYER{"Onboarding"};
    RenderingLayer SPECIAL_LAYER{"Special"};
    RenderingLayer SHADOW_BASE_LAYER{"ShadowBase"};
    RenderingLayer EOP_BACKGROUND_LAYER{"EopBkg"};
    RenderingLayer GHOST_TRANSPARENT_LAYER{"GhostTransparent"};
    RenderingLayer SNAPSHOT_LAYER{"Snapshot"};
    RenderingLayer SNAPSHOT_TRANSPARENT_LAYER{"SnapshotTransparent"};
    RenderingLayer INVISIBLE_LAYER{"INVISIBLE"};
    RenderingLayer SILHOUETTE_LAYER{"SilhouetteBrick"};
    RenderingLayer TOP_LINE_LAYER{"LinesNoDepth"};
    RenderingLayer TOP_BILLBOARD_LAYER{"BillboardNoDepth"};
    RenderingLayer UI_PARTICLE_LAYER{"UIParticleLayer"};
    RenderingLayer DEBUG_LAYER{"Debug"};
};

// The first call constructs the whole group at once, so asking for any single layer registers all
// of them.
RenderConstants::Layers& RenderConstants::All()
{
    static Layers layers;
    return layers;
}

RenderingLayer& RenderConstants::DEFAULT_LAYER() { return All().DEFAULT_LAYER; }
RenderingLayer& RenderConstants::DEFAULT_TRANSPARENT_LAYER() { return All().DEFAULT_TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::DEFAULT_DP_LAYER() { return All().DEFAULT_DP_LAYER; }
RenderingLayer& RenderConstants::BACKGROUND_LAYER() { return All().BACKGROUND_LAYER; }
RenderingLayer& RenderConstants::OPAQUE_LAYER() { return All().OPAQUE_LAYER; }
RenderingLayer& RenderConstants::TRANSPARENT_LAYER() { return All().TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::SIMPLE_TRANSPARENT_LAYER() { return All().SIMPLE_TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::STICKER_OPAQUE_LAYER() { return All().STICKER_OPAQUE_LAYER; }
RenderingLayer& RenderConstants::STICKER_OPAQUE_SELECTION_LAYER() { return All().STICKER_OPAQUE_SELECTION_LAYER; }
RenderingLayer& RenderConstants::GHOST_LAYER() { return All().GHOST_LAYER; }
RenderingLayer& RenderConstants::ARROW_LAYER() { return All().ARROW_LAYER; }
RenderingLayer& RenderConstants::LINE_LAYER() { return All().LINE_LAYER; }
RenderingLayer& RenderConstants::OPAQUE_SELECTION_LAYER() { return All().OPAQUE_SELECTION_LAYER; }
RenderingLayer& RenderConstants::TRANSPARENT_SELECTION_LAYER() { return All().TRANSPARENT_SELECTION_LAYER; }
RenderingLayer& RenderConstants::EOP_UI_LAYER() { return All().EOP_UI_LAYER; }
RenderingLayer& RenderConstants::EOP_LAYER() { return All().EOP_LAYER; }
RenderingLayer& RenderConstants::EOP_OPAQUE_LAYER() { return All().EOP_OPAQUE_LAYER; }
RenderingLayer& RenderConstants::EOP_TRANSPARENT_LAYER() { return All().EOP_TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::ONBOARDING_LAYER() { return All().ONBOARDING_LAYER; }
RenderingLayer& RenderConstants::ONBOARDING_UI_LAYER() { return All().ONBOARDING_UI_LAYER; }
RenderingLayer& RenderConstants::SPECIAL_LAYER() { return All().SPECIAL_LAYER; }
RenderingLayer& RenderConstants::SHADOW_BASE_LAYER() { return All().SHADOW_BASE_LAYER; }
RenderingLayer& RenderConstants::EOP_BACKGROUND_LAYER() { return All().EOP_BACKGROUND_LAYER; }
RenderingLayer& RenderConstants::GHOST_TRANSPARENT_LAYER() { return All().GHOST_TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::SNAPSHOT_LAYER() { return All().SNAPSHOT_LAYER; }
RenderingLayer& RenderConstants::SNAPSHOT_TRANSPARENT_LAYER() { return All().SNAPSHOT_TRANSPARENT_LAYER; }
RenderingLayer& RenderConstants::INVISIBLE_LAYER() { return All().INVISIBLE_LAYER; }
RenderingLayer& RenderConstants::SILHOUETTE_LAYER() { return All().SILHOUETTE_LAYER; }
RenderingLayer& RenderConstants::TOP_LINE_LAYER() { return All().TOP_LINE_LAYER; }
RenderingLayer& RenderConstants::TOP_BILLBOARD_LAYER() { return All().TOP_BILLBOARD_LAYER; }
RenderingLayer& RenderConstants::UI_PARTICLE_LAYER() { return All().UI_PARTICLE_LAYER; }
RenderingLayer& RenderConstants::DEBUG_LAYER() { return All().DEBUG_LAYER; }

RenderingLayers* RenderConstants::Prepared()
{
    return Table().get();
}

void RenderConstants::PrepareLayers()
{
    if (Table())
        return;
    // Forces the built-in layers into the registry before the names are collected. Without it, a
    // table triggered by a custom layer could be built without them.
    All();
    auto table = std::make_unique<RenderingLayers>();
    table->Init();
    for (RenderingLayer* layer : Registry())
        table->AddLayer(layer->name);
    table->PrepareLayers();
    // Published only once complete, and before the loop below, which reads the slots back through
    // it.
    Table() = std::move(table);
    for (RenderingLayer* layer : Registry())
        layer->mask = Table()->GetLayer(layer->name);
}

std::array<std::string, RenderingLayers::MAX_LAYERS> RenderConstants::GetSupportedLayers()
{
    PrepareLayers();
    return Table()->GetSupportedLayers();
}

// Unlike GetSupportedLayers this does not trigger preparation, so asking for a label cannot fix
// the placement too early.
std::string RenderConstants::SlotLabel(int slot)
{
    if (!Table() || slot < 0 || slot >= RenderingLayers::MAX_LAYERS)
        return {};
    return Table()->GetSupportedLayers()[static_cast<size_t>(slot)];
}

// Both halves are needed: a kept table would be reused by the next preparation, and kept slot
// values would make GetMask return before asking for one.
void RenderConstants::ResetPlacement()
{
    Table().reset();
    for (RenderingLayer* layer : Registry())
        layer->mask = -1;
}

}  // namespace VEXO::ModelSDK
