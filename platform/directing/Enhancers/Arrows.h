#pragma once

// Explosion arrows: their data (a line with tips, a palette colour and the part they belong to),
// the controller that instantiates and files them, and the drawn arrow, a line renderer whose
// width profile forms the arrowheads.

#include "engine/scene/GameObject.h"

#include <array>
#include <cstdint>
#include <memory>

#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/LineRenderer.h"
#include "platform/directing/Enhancers/Lines.h"

namespace ZORVPlatform::StepEnhancers
{

enum class ArrowColor : int32_t
{
    Default = 0,
    Red = 1,
    Green = 2,
    LightGreen = 3,
    Yellow = 4,
    LightBlue = 5,
    White = 6,
    Blue = 7,
    Pink = 8,
    Orange = 9,
    Black = 10,
};

class ArrowData : public LineData
{
public:
    static constexpr float LINE_WIDTH = 0.1f;

    ArrowData(Engine::Vector3 start, Engine::Vector3 end, Engine::Vector3 startTangent, Engine::Vector3 endTangent,
              float startOffset, float endOffset, bool startTip, bool endTip, ArrowColor arrowColor,
              VEXO::QUIBLib::Part* partReference, bool depthAware);
    ArrowData(Engine::Vector3 start, Engine::Vector3 end, Engine::Vector3 startTangent, Engine::Vector3 endTangent,
              float startOffset, float endOffset, bool startTip, bool endTip, Engine::Color32 color,
              VEXO::QUIBLib::Part* partReference, bool depthAware);

    // The palette entry (values outside 2 to 10 give the default red), alpha 255.
    static Engine::Color32 ArrowColorToColor(ArrowColor arrowColor);
    // The same with each channel divided by 255.
    static Engine::Color PaletteColor(int32_t arrowColor);

    bool startTip = false;
    bool endTip = false;
    VEXO::QUIBLib::Part* Part = nullptr;
};

class ArrowController final : public LineController
{
public:
    explicit ArrowController(Engine::Transform* root) : LineController(root, "Arrows") {}
    // Instantiates "Templets/Arrow" under the parent (the container for none) on the arrows layer;
    // the arrow is shown by `Show(id)`.
    Engine::GameObject* AddLine(int id, std::shared_ptr<LineData> lineData, Engine::Transform* parent) override;
};

}  // namespace ZORVPlatform::StepEnhancers

namespace ZORVPlatform::Rendering::Core
{

// The drawn explosion arrow.
class ArrowConfigureRenderer : public Directing::Timeline::ArrowConfigureRenderer
{
public:
    static constexpr float ARROW_TIP_SIZE = 0.9f;
    static constexpr float ROUNDNESS_PERCENT = 0.05f;
    static constexpr float ARROW_BASE_WIDTH = 0.35f;

    std::string GetTypeName() const override { return "ArrowConfigureRenderer"; }
    void Show() override;
    void SetupTransforms() override;
    VEXO::QUIBLib::Part* GetExplodedPart() const override;
    Engine::Transform* GetHeadTip() const { return headTip; }
    void Toggle(bool on) { gameObject()->SetActive(on); }
    // The curve with the arrowheads made by its width profile (stretched texture).
    void SetupCurveGradient();
    // The same points at a constant width of 0.35 (repeated texture).
    void SetupCurveCones();
    void OnCloned(const Engine::CloneMap& map) override;

    // The width keys of an arrow of total length `length` (time, width), in increasing time. When
    // the tips take more than the length they share it (each at most half with two tips), so the
    // keys stay in order, and a zero length gives no division.
    static std::vector<Engine::Keyframe> WidthKeys(float length, bool startTip, bool endTip, float size);

    Engine::LineRenderer* curveRenderer = nullptr;
    Engine::Transform* tailTip = nullptr;
    Engine::Transform* headTangent = nullptr;
    Engine::Transform* tailTangent = nullptr;
    std::shared_ptr<Engine::Material> curveMaterialGradient;
    std::shared_ptr<Engine::Material> curveMaterialCones;

private:
    // The points of the arrow and its total length; false without arrow data or handles.
    bool BuildPoints(std::vector<Engine::Vector3>& points, float& length) const;
};

}  // namespace ZORVPlatform::Rendering::Core
