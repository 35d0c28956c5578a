#pragma once

// Lines drawn in the step scene: the arc-length measure of a line's curve, the line controllers
// that instantiate one drawn object per line and file them under integer ids, the alignment-line
// variant and the manager that draws a step's alignment lines, and the drawn line component.

#include "engine/scene/GameObject.h"

#include <map>
#include <memory>
#include <vector>

#include "engine/scene/graphics/LineRenderer.h"
#include "engine/scene/graphics/Material.h"
#include "platform/directing/Timeline/StepEnhancers.h"

namespace ZORVPlatform::Rendering::Core
{

class ArrowUtils
{
public:
    // Arc length of the cubic Hermite curve from `start` to `end` with the tangent vectors
    // `startTangent` and `endTangent` (five-point Gauss-Legendre quadrature of its speed).
    static float ComputeSplineLength(Engine::Vector3 start, Engine::Vector3 startTangent, Engine::Vector3 end,
                                     Engine::Vector3 endTangent);
    // The point at u of that curve (u from 0 to 1).
    static Engine::Vector3 Hermite(Engine::Vector3 start, Engine::Vector3 startTangent, Engine::Vector3 end,
                                   Engine::Vector3 endTangent, float u);
    // v divided by its length, or zero when the length is at most 0.00001 or a component is not a
    // finite number.
    static Engine::Vector3 SafeNormalize(Engine::Vector3 v);
};

}  // namespace ZORVPlatform::Rendering::Core

namespace ZORVPlatform::StepEnhancers
{

using Directing::Timeline::BaseConfigureRenderer;
using Directing::Timeline::LineData;
using Directing::Timeline::LineStyle;

class AlignmentLineData : public LineData
{
public:
    using LineData::LineData;
};

class ILineController
{
public:
    virtual ~ILineController() = default;
    // Instantiates a drawn line for the data and files it under `id`; returns its object.
    virtual Engine::GameObject* AddLine(int id, std::shared_ptr<LineData> lineData, Engine::Transform* parent) = 0;
    // Switches the container on and shows every line of the id.
    virtual void Show(int lineToShow) = 0;
    virtual void HideAll() = 0;
    virtual void Toggle(bool on) = 0;
    virtual void Clear() = 0;
    // The lines filed under the id; none (null) for an id without lines.
    virtual const std::vector<BaseConfigureRenderer*>* GetLines(int lineToShow) const = 0;
};

class LineController : public ILineController
{
public:
    LineController(Engine::Transform* root, const std::string& name);
    void Show(int lineToShow) override;
    void HideAll() override;
    void Toggle(bool on) override;
    void Clear() override;
    const std::vector<BaseConfigureRenderer*>* GetLines(int lineToShow) const override;
    Engine::GameObject* Container() const { return _container.Get(); }

protected:
    void File(int id, BaseConfigureRenderer* renderer);

    Engine::Ref<Engine::GameObject> _container;
    // The lines of each id in filing order, and a checked handle for each: a line may be destroyed
    // outside the controller (with the scene it is in), and is then forgotten, never touched.
    mutable std::map<int, std::vector<BaseConfigureRenderer*>> _objects;
    mutable std::map<int, std::vector<Engine::Ref<BaseConfigureRenderer>>> _handles;

private:
    // Drops the lines destroyed meanwhile (and the ids left without lines).
    void ForgetDestroyed() const;
};

class AlignmentLineController final : public LineController
{
public:
    explicit AlignmentLineController(Engine::Transform* root) : LineController(root, "AlignmentLines") {}
    // The parent is not used: lines go into the container.
    Engine::GameObject* AddLine(int id, std::shared_ptr<LineData> lineData, Engine::Transform* parent) override;
};

class AlignmentLinesManager final : public Directing::Timeline::IAlignmentLinesManager
{
public:
    explicit AlignmentLinesManager(Engine::Transform* root) : _lineController(root) {}
    void CreateAlignmentLines(const DataModels::BiStep& step) override;
    void Cleanup() override { _lineController.Clear(); }
    AlignmentLineController& Controller() { return _lineController; }

private:
    AlignmentLineController _lineController;
};

// A process-wide unique id for a drawn line group (ids never repeat, unlike address hashes).
int NextLineId();

}  // namespace ZORVPlatform::StepEnhancers

namespace ZORVPlatform::Rendering::Core
{

// The drawn alignment line: a 20-point Hermite curve through its four handles with the material
// of its dash style.
class LineConfigureRenderer : public Directing::Timeline::BaseConfigureRenderer
{
public:
    std::string GetTypeName() const override { return "LineConfigureRenderer"; }
    void Show() override;
    void SetupTransforms() override;
    void SetMaterial(Directing::Timeline::LineStyle style, Engine::Color color, bool depthAware);
    void SetupCurveGradient();
    void OnCloned(const Engine::CloneMap& map) override;

    Engine::LineRenderer* curveRenderer = nullptr;
    Engine::Transform* start = nullptr;
    Engine::Transform* end = nullptr;
    Engine::Transform* startTangent = nullptr;
    Engine::Transform* endTangent = nullptr;
    std::shared_ptr<Engine::Material> solidMaterial;
    std::shared_ptr<Engine::Material> dashMaterial;
    std::shared_ptr<Engine::Material> dotMaterial;
    std::shared_ptr<Engine::Material> dashDotMaterial;
    std::shared_ptr<Engine::Material> dashDotDotMaterial;
};

}  // namespace ZORVPlatform::Rendering::Core
