#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VEXO::ModelSDK
{

/// A named render layer. Its engine slot (`mask`, an index 0..31, not a bit mask) is found the
/// first time any layer's index is asked for: every layer created so far is placed on the
/// engine's 32 slots in one go (`RenderConstants::PrepareLayers`). Layers with the same name
/// share a slot. Render code addresses layers only through these objects, never by number.
class RenderingLayer
{
public:
    using LayerFunction = std::function<void(RenderingLayer&)>;

    explicit RenderingLayer(std::string newName);
    RenderingLayer(const RenderingLayer&) = delete;
    RenderingLayer& operator=(const RenderingLayer&) = delete;
    ~RenderingLayer();

    std::string name;
    int mask = -1;

    /// The engine slot, preparing the table on first use; 33 for a name without a slot.
    int GetMask();
    operator int() { return GetMask(); }
    /// 1 << slot, for culling masks (0 for a name without a slot).
    uint32_t Bit() { const int m = GetMask(); return m >= 0 && m < 32 ? (1u << m) : 0u; }

    static void ForEachLayer(const LayerFunction& fn);
    /// Every layer object alive, in creation order.
    static const std::vector<RenderingLayer*>& Registered();
};

/// The prepared slot table: names in registration order placed on 32 slots. Every slot the
/// engine's layer table names is occupied by that name (whether or not a layer registers it);
/// the other names take the free slots in order.
class RenderingLayers
{
public:
    static constexpr int MAX_LAYERS = 32;

    void Init();
    void AddLayer(const std::string& name);
    void PrepareLayers();
    /// The slot of a placed name, or MAX_LAYERS + 1.
    int GetLayer(const std::string& name) const;
    /// Slot labels: the names on each slot joined with " / ", "--unused_<i>" for a free slot.
    std::array<std::string, MAX_LAYERS> GetSupportedLayers() const;

private:
    std::vector<std::string> _names;
    std::array<std::string, MAX_LAYERS> _layers;
    std::vector<std::pair<std::string, int>> _layerData;  // insertion order
    std::map<std::string, int> _slotOf;
};

/// The layers the model SDK draws with, and the shared render values.
class RenderConstants
{
public:
    static constexpr float PERSPECTIVE_MAIN_LIGHT_ROTATION = 30.0f;
    static constexpr float ORTHOGRAPHIC_MAIN_LIGHT_ROTATION = 65.0f;
    static constexpr float DEFAULT_GHOST_ALPHA = 0.25f;
    static constexpr float DEFAULT_SILHOUETTE_ALPHA = 0.25f;

    // The layer constants, created in this order on first use of any of them.
    static RenderingLayer& DEFAULT_LAYER();  // "Default"
    static RenderingLayer& DEFAULT_TRANSPARENT_LAYER();  // "DefaultTransparent"
    static RenderingLayer& DEFAULT_DP_LAYER();  // "DefaultDepthPeeling"
    static RenderingLayer& BACKGROUND_LAYER();  // "Opaque"
    static RenderingLayer& OPAQUE_LAYER();  // "Opaque"
    static RenderingLayer& TRANSPARENT_LAYER();  // "TransparentBrick"
    static RenderingLayer& SIMPLE_TRANSPARENT_LAYER();  // "TransparentSimple"
    static RenderingLayer& STICKER_OPAQUE_LAYER();  // "StickerOpaque"
    static RenderingLayer& STICKER_OPAQUE_SELECTION_LAYER();  // "StickerSelectedBrick0"
    static RenderingLayer& GHOST_LAYER();  // "GhostBrick"
    static RenderingLayer& ARROW_LAYER();  // "Arrows"
    static RenderingLayer& LINE_LAYER();  // "Lines"
    static RenderingLayer& OPAQUE_SELECTION_LAYER();  // "SelectedBrickO"
    static RenderingLayer& TRANSPARENT_SELECTION_LAYER();  // "SelectedBrickT"
    static RenderingLayer& EOP_UI_LAYER();  // "EopBakedUI"
    static RenderingLayer& EOP_LAYER();  // "Eop"
    static RenderingLayer& EOP_OPAQUE_LAYER();  // "Eop"
    static RenderingLayer& EOP_TRANSPARENT_LAYER();  // "EopTransparent"
    static RenderingLayer& ONBOARDING_LAYER();  // "OnboardingBkg"
    static RenderingLayer& ONBOARDING_UI_LAYER();  // "Onboarding"
    static RenderingLayer& SPECIAL_LAYER();  // "Special"
    static RenderingLayer& SHADOW_BASE_LAYER();  // "ShadowBase"
    static RenderingLayer& EOP_BACKGROUND_LAYER();  // "EopBkg"
    static RenderingLayer& GHOST_TRANSPARENT_LAYER();  // "GhostTransparent"
    static RenderingLayer& SNAPSHOT_LAYER();  // "Snapshot"
    static RenderingLayer& SNAPSHOT_TRANSPARENT_LAYER();  // "SnapshotTransparent"
    static RenderingLayer& INVISIBLE_LAYER();  // "INVISIBLE"
    static RenderingLayer& SILHOUETTE_LAYER();  // "SilhouetteBrick"
    static RenderingLayer& TOP_LINE_LAYER();  // "LinesNoDepth"
    static RenderingLayer& TOP_BILLBOARD_LAYER();  // "BillboardNoDepth"
    static RenderingLayer& UI_PARTICLE_LAYER();  // "UIParticleLayer"
    static RenderingLayer& DEBUG_LAYER();  // "Debug"

    /// Builds the slot table once and resolves every registered layer.
    static void PrepareLayers();
    /// Prepares, then the 32 slot labels (for tools that list the layers).
    static std::array<std::string, RenderingLayers::MAX_LAYERS> GetSupportedLayers();
    /// The label of one slot ("" before preparation).
    static std::string SlotLabel(int slot);
    /// Forgets the prepared table and every layer's slot, so the next request places them again
    /// (tests that change the engine's layer table).
    static void ResetPlacement();

private:
    friend class RenderingLayer;
    struct Layers;
    static Layers& All();
    static RenderingLayers* Prepared();
};

}  // namespace VEXO::ModelSDK
