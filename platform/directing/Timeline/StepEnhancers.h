#pragma once

// What the timeline builder needs of the step enhancers that step visualization draws: the
// explosions manager (exploded parts and their arrows), the function-arrows and alignment-lines
// managers, and the line and arrow renderers they make. The timeline builds them through
// `StepEnhancerFactory`; until step visualization installs its own makers, recording stand-ins
// serve: they keep what they were asked, build one arrow renderer per exploded part with an
// arrow (so the click-icon stage finds head tips), and move no part.

#include "engine/scene/GameObject.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/graphics/Color.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Timeline
{

using DataModels::ExplosionMask;

enum class LineStyle : int
{
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
};

// One drawn line or arrow; positions in world space. Built with offsets, the start and its handle
// move together along the start's direction towards the handle by `startOffset` (the end by
// `endOffset` towards its handle), and `isValidArrowData` tells whether the curve is long enough
// for the offsets (measured before they move the points).
struct LineData
{
    LineData() = default;
    LineData(Engine::Vector3 start, Engine::Vector3 end, Engine::Vector3 startTangent, Engine::Vector3 endTangent,
             float startOffset, float endOffset, float size, Engine::Color color, LineStyle style, bool depthAware);
    virtual ~LineData() = default;

    // Whether the curve through the stored points is long enough for the offsets.
    bool IsValidArrowData(float startOffset, float endOffset) const;

    Engine::Vector3 start;
    Engine::Vector3 end;
    Engine::Vector3 startTangent;
    Engine::Vector3 endTangent;
    float size = 0.0f;
    Engine::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    LineStyle style = LineStyle::Solid;
    bool DepthAware = false;
    bool isValidArrowData = false;
};

// The component of a drawn line or arrow.
class BaseConfigureRenderer : public Engine::Component
{
public:
    static constexpr int NUMBER_OF_POINTS = 20;
    std::shared_ptr<LineData> Data;
    virtual void Show() = 0;
    virtual void SetupTransforms() = 0;
};

// The arrow of one exploded part. This form places its head tip at the data's end and shows by
// activating its object; step visualization derives its drawn arrow from it.
class ArrowConfigureRenderer : public BaseConfigureRenderer
{
public:
    std::string GetTypeName() const override { return "ArrowConfigureRenderer"; }
    // The part whose explosion the arrow shows; none when the data is not arrow data.
    virtual VEXO::QUIBLib::Part* GetExplodedPart() const
    {
        return Data && Data->isValidArrowData ? ExplodedPart : nullptr;
    }
    void Show() override;
    void SetupTransforms() override;

    VEXO::QUIBLib::Part* ExplodedPart = nullptr;
    Engine::Transform* headTip = nullptr;
};

// The exploded-view operations that snapshots and other temporary users need: undo and restore
// the step's own explosions, or show another list meanwhile.
class IExplosionsService
{
public:
    virtual ~IExplosionsService() = default;
    // Re-applies the explodes a primary apply marked since the last `SetExplosions`.
    virtual void RefreshExplosions(ExplosionMask mask) = 0;
    // Reverts without touching the marks.
    virtual void UndoExplosions(ExplosionMask mask) = 0;
    // Shows the view's explosions (none for no view) until `RevertTemporaryExplosions`; calls nest.
    virtual void SetTemporaryExplosions(const DataModels::ViewInfo* view, ExplosionMask mask) = 0;
    virtual void SetTemporaryExplosions(
        std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>> explodes, ExplosionMask mask) = 0;
    // Puts back what the latest unreverted `SetTemporaryExplosions` replaced; nothing without one.
    virtual void RevertTemporaryExplosions() = 0;
    // Switches the arrows by the visibility last chosen.
    virtual void RefreshArrows() = 0;
};

class IExplosionsManager : public IExplosionsService
{
public:
    ~IExplosionsManager() override = default;
    virtual bool HasExplode(const VEXO::QUIBLib::Explode* explode) const = 0;
    // Destroys the explosion root objects, forgets roots and marks, removes every arrow.
    virtual void Cleanup() = 0;
    // Makes the view's explosions current (reverting the current ones first when they differ).
    virtual void SetExplosions(const DataModels::ViewInfo& view) = 0;
    virtual void ApplyExplosions(ExplosionMask mask) = 0;
    virtual void RevertExplosions(ExplosionMask mask) = 0;
    // A primary revert clears the marks of the explodes it reverts; another keeps them.
    virtual void RevertExplosions(ExplosionMask mask, bool isPrimary) = 0;
    virtual void SetArrowsVisibility(bool visible) = 0;
    // The line renderers made for the explode (arrow renderers among them).
    virtual std::vector<BaseConfigureRenderer*> GetLines(const VEXO::QUIBLib::Explode* explode) const = 0;
};

class IFunctionArrowsManager
{
public:
    virtual ~IFunctionArrowsManager() = default;
    virtual void Cleanup() = 0;
    // One arrow object per entry under the arrows root; nothing for none.
    virtual void CreateFunctionArrows(const std::vector<VEXO::QUIBLib::FunctionArrow*>* arrows) = 0;
    virtual void DestroyFunctionArrows() = 0;
};

class IAlignmentLinesManager
{
public:
    virtual ~IAlignmentLinesManager() = default;
    // Draws the lines of the step's misc data (nothing without any).
    virtual void CreateAlignmentLines(const DataModels::BiStep& step) { (void)step; }
    virtual void Cleanup() = 0;
};

// Handles: a root destroyed with the bricks root reads as none.
using ExplosionRoots = std::map<const VEXO::QUIBLib::Explode*, Engine::Ref<Engine::GameObject>>;

// The makers of the step enhancer managers (installed by the composition root).
class StepEnhancerFactory
{
public:
    using ExplosionsMaker = std::function<std::shared_ptr<IExplosionsManager>(
        Engine::Transform* root, const std::set<VEXO::ModelSDK::Model::ScenePart*>& parts, const ExplosionRoots& roots,
        const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes)>;
    using FunctionArrowsMaker = std::function<std::shared_ptr<IFunctionArrowsManager>(Engine::Transform* root)>;
    using AlignmentLinesMaker = std::function<std::shared_ptr<IAlignmentLinesManager>(Engine::Transform* root)>;

    // An empty maker brings back the stand-in of its kind.
    static void SetMakers(ExplosionsMaker explosions, FunctionArrowsMaker functionArrows,
                          AlignmentLinesMaker alignmentLines);
    static std::shared_ptr<IExplosionsManager> CreateExplosionsManager(
        Engine::Transform* root, const std::set<VEXO::ModelSDK::Model::ScenePart*>& parts, const ExplosionRoots& roots,
        const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes);
    static std::shared_ptr<IFunctionArrowsManager> CreateFunctionArrowsManager(Engine::Transform* root);
    static std::shared_ptr<IAlignmentLinesManager> CreateAlignmentLinesManager(Engine::Transform* root);
};

// The stand-in explosions manager: it records the calls ("SetExplosions", "ApplyExplosions(3)",
// ...), builds the arrows of the given explodes (nested ones included) as arrow renderers under
// the root, their head tips at the arrow's position in the frame of the explode's root (the
// root's frame when the explode has none), and destroys its arrows and the explosion roots in
// `Cleanup`.
class RecordingExplosionsManager final : public IExplosionsManager
{
public:
    RecordingExplosionsManager(Engine::Transform* root, std::set<VEXO::ModelSDK::Model::ScenePart*> parts,
                               ExplosionRoots roots, const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes);
    ~RecordingExplosionsManager() override;

    void Cleanup() override;
    void SetExplosions(const DataModels::ViewInfo& view) override;
    void ApplyExplosions(ExplosionMask mask) override;
    void RevertExplosions(ExplosionMask mask) override;
    void RevertExplosions(ExplosionMask mask, bool isPrimary) override;
    void SetArrowsVisibility(bool visible) override;
    std::vector<BaseConfigureRenderer*> GetLines(const VEXO::QUIBLib::Explode* explode) const override;
    bool HasExplode(const VEXO::QUIBLib::Explode* explode) const override;
    void RefreshExplosions(ExplosionMask mask) override;
    void UndoExplosions(ExplosionMask mask) override;
    void SetTemporaryExplosions(const DataModels::ViewInfo* view, ExplosionMask mask) override;
    void SetTemporaryExplosions(std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>> explodes,
                                ExplosionMask mask) override;
    void RevertTemporaryExplosions() override;
    void RefreshArrows() override;

    std::vector<std::string> Calls;
    const ExplosionRoots& Roots() const { return _roots; }
    const std::vector<VEXO::QUIBLib::Explode*>& ArrowExplodes() const { return _arrowExplodes; }

private:
    void BuildArrows(VEXO::QUIBLib::Explode* explode, VEXO::QUIBLib::Explode* top);

    Engine::Ref<Engine::GameObject> _root;
    std::set<VEXO::ModelSDK::Model::ScenePart*> _parts;
    ExplosionRoots _roots;
    std::vector<VEXO::QUIBLib::Explode*> _arrowExplodes;
    std::map<const VEXO::QUIBLib::Explode*, std::vector<Engine::Ref<Engine::GameObject>>> _lines;
    const DataModels::ViewInfo* _current = nullptr;
};

class RecordingFunctionArrowsManager final : public IFunctionArrowsManager
{
public:
    explicit RecordingFunctionArrowsManager(Engine::Transform* root) : _root(root ? root->gameObject() : nullptr) {}
    void Cleanup() override;
    void CreateFunctionArrows(const std::vector<VEXO::QUIBLib::FunctionArrow*>* arrows) override;
    void DestroyFunctionArrows() override;
    std::vector<std::string> Calls;

private:
    Engine::Ref<Engine::GameObject> _root;
    std::vector<Engine::Ref<Engine::GameObject>> _arrows;
};

class RecordingAlignmentLinesManager final : public IAlignmentLinesManager
{
public:
    void Cleanup() override { Calls.push_back("Cleanup"); }
    std::vector<std::string> Calls;
};

}  // namespace ZORVPlatform::Directing::Timeline
