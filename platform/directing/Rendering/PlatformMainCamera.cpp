/*
 * Answers the pipeline's hooks from VisibilityManager and keeps lists of the bricks that are
 * outlined, emissive or grey. For an outline, PrepareOutline picks the colours, ApplyOutline marks
 * the bricks, moves the visible ones to the selection layers and records a reference distance, and
 * Update advances the pulse that GetOutlineColor blends by. Thickness is worked out on request
 * from how far away the outlined bricks are. The lists grow with each apply call until the
 * matching reset, and hold checked handles because bricks can be destroyed in between.
 */
#include "platform/directing/Rendering/PlatformMainCamera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Rendering/MaterialExtensions.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Rendering/PlatformCameraDebugTools.h"
#include "platform/directing/Rendering/PlatformShaders.h"
#include "platform/directing/Rendering/SceneTemplates.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Rendering
{
using VEXO::ModelSDK::RenderConstants;

namespace
{
float Luma(const Engine::Color& c)
{
    return 0.21f * c.r + 0.72f * c.g + 0.07f * c.b;
}

// Compares the squared RGBA distance, so colours within about 1e-5 of each other count as one and
// rounding adds no duplicates to the colour list.
bool SameColor(const Engine::Color& a, const Engine::Color& b)
{
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

// The fallback of 1080 equals the default referenceResolution.y, so the two cancel out in
// CalculateZoomThickness.
float BaseScreenHeight()
{
    if (auto quality = QualityManager::Instance())
        return static_cast<float>(quality->GetBaseScreenSize().second);
    return 1080.0f;
}
}  // namespace

OutlineColorData::OutlineColorData(Engine::Color c) : color(c), luma(Luma(c))
{
    float v = 0.0f;
    Engine::Color::RGBToHSV(c, hue, saturation, v);
}

// Hues lie on a circle from 0 to 1, so after sorting, the last hue's neighbour is the first plus
// 1. For 0.1, 0.2 and 0.6 the gaps are 0.1, 0.4 and 0.5; the widest starts at 0.6, which gives
// 0.85. A single hue leaves one gap of 1 and yields the hue opposite to it.
float PlatformMainCamera::BestHue(const std::vector<OutlineColorData>& colors)
{
    constexpr float grayGlowHue = 0.33f;
    std::vector<float> hues;
    // Near-grey colours have no meaningful hue and would split the gaps at random places, so they
    // are left out.
    for (const OutlineColorData& c : colors)
        if (c.saturation > 0.1f)
            hues.push_back(c.hue);
    if (hues.empty())
        return grayGlowHue;
    std::sort(hues.begin(), hues.end());
    float bestGap = -1.0f;
    float best = 0.0f;
    for (size_t i = 0; i < hues.size(); ++i)
    {
        const float next = i + 1 < hues.size() ? hues[i + 1] : hues[0] + 1.0f;
        const float gap = next - hues[i];
        // Strictly greater, so among equal gaps the one starting at the lowest hue wins.
        if (gap > bestGap)
        {
            bestGap = gap;
            best = hues[i] + gap / 2.0f;
        }
    }
    // The middle can pass 1 when the widest gap wraps around: hues 0.5 and 0.9 give 0.9 + 0.3 =
    // 1.2, brought back to 0.2.
    best -= std::floor(best);
    return best;
}

// Comparing with the smallest denormal float tests for an alpha above zero, so ghosting at alpha 0
// is reported as off even while ghosted bricks exist.
bool PlatformMainCamera::IsCurrentlyGhosting()
{
    return VisibilityManager::HasGhostedBricks() && GhostAlpha >= std::numeric_limits<float>::denorm_min();
}

bool PlatformMainCamera::IsCurrentlySilhouetting()
{
    return VisibilityManager::HasSilhouetteBricks() && SilhouetteAlpha >= std::numeric_limits<float>::denorm_min();
}

bool PlatformMainCamera::ShouldRenderTransparent()
{
    switch (ShouldRenderTransparentOverride)
    {
    case VEXO::ModelSDK::TransparentOverride::EnableTransparency: return true;
    case VEXO::ModelSDK::TransparentOverride::DisableTransparency: return false;
    default: return VisibilityManager::HasTransparentBricks();
    }
}

bool PlatformMainCamera::ShouldFlushTransparentResults()
{
    return VisibilityManager::NeedsTransparentClear();
}

void PlatformMainCamera::FlushTransparentResults()
{
    VisibilityManager::MarkAsCleared();
}

// Both parameters are ignored, so each pass gets the same mask. The selection layers have to be in
// it because ApplyOutline moves outlined bricks there.
int PlatformMainCamera::GetLayerMaskOverride(const VEXO::ModelSDK::PipelineSettings&, VEXO::ModelSDK::RenderPassType)
{
    uint32_t mask = 0;
    for (VEXO::ModelSDK::RenderingLayer* layer :
         {&RenderConstants::OPAQUE_LAYER(), &RenderConstants::OPAQUE_SELECTION_LAYER(),
          &RenderConstants::STICKER_OPAQUE_LAYER(), &RenderConstants::STICKER_OPAQUE_SELECTION_LAYER(),
          &RenderConstants::ARROW_LAYER(), &RenderConstants::LINE_LAYER(), &RenderConstants::TRANSPARENT_LAYER(),
          &RenderConstants::TRANSPARENT_SELECTION_LAYER(), &RenderConstants::GHOST_LAYER(),
          &RenderConstants::GHOST_TRANSPARENT_LAYER(), &RenderConstants::SIMPLE_TRANSPARENT_LAYER()})
        mask |= layer->Bit();
    return static_cast<int>(mask);
}

// Collects the distinct main colours of the bricks' materials, takes a hue far from them, and
// lightens it if it would look too dark. The fade colour has the same hue at half brightness and
// is not lightened.
void PlatformMainCamera::PrepareOutline(const std::vector<SceneBrick*>& bricks)
{
    _colorList.clear();
    for (SceneBrick* brick : bricks)
    {
        if (brick == nullptr)
            continue;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            if (renderer == nullptr || renderer->sharedMaterial() == nullptr)
                continue;
            const Engine::Color c = VEXO::ModelSDK::MaterialExtensions::GetMainColor(*renderer->sharedMaterial());
            const bool known = std::any_of(_colorList.begin(), _colorList.end(),
                                           [&](const OutlineColorData& d) { return SameColor(d.color, c); });
            if (!known)
                _colorList.emplace_back(c);
        }
    }
    const float hue = _colorList.empty() ? _grayGlowHue : BestHue(_colorList);
    Engine::Color color = Engine::Color::HSVToRGB(hue, 1.0f, 1.0f);
    const float luma = Luma(color);
    const float greenLuma = Luma(Engine::Color{0.0f, 1.0f, 0.0f, 1.0f});
    if (luma < greenLuma)
    {
        // Blending towards white by k raises the luma L to L + (1 - L) * k, so this k lands on
        // 0.72, the luma of pure green. Pure blue has luma 0.07, so k is 0.65 / 0.93, about 0.70,
        // and the result is (0.70, 0.70, 1). The test above keeps the divisor above 0.28.
        const float k = std::clamp((0.72f - luma) / (1.0f - luma), 0.0f, 1.0f);
        color = {color.r + (1 - color.r) * k, color.g + (1 - color.g) * k, color.b + (1 - color.b) * k,
                 color.a + (1 - color.a) * k};
    }
    outlineColor = color;
    outlineFadeColor = Engine::Color::HSVToRGB(hue, 1.0f, 0.5f);
}

void PlatformMainCamera::ApplyOutline(const std::vector<SceneBrick*>& singleBricks,
                                      const std::vector<std::vector<SceneBrick*>>& groupedBricks,
                                      std::shared_ptr<Directing::Timeline::Fitting> inBricksFitting)
{
    // Stored before the other overload runs, because that one calls GetMaxDistance, which prefers
    // the fitting's centre to the bricks' bounds. A null or invalid fitting clears the stored one.
    _currentInBricksFitting = inBricksFitting && inBricksFitting->IsValid() ? std::move(inBricksFitting) : nullptr;
    ApplyOutline(singleBricks, groupedBricks);
}

namespace
{
/// Forgets the bricks destroyed since they were remembered.
void DropDestroyed(std::vector<Engine::Ref<VEXO::ModelSDK::Model::SceneBrick>>& bricks)
{
    std::erase_if(bricks, [](const auto& brick) { return brick.Get() == nullptr; });
}
}  // namespace

std::vector<PlatformMainCamera::SceneBrick*> PlatformMainCamera::GlowableObjects() const
{
    std::vector<SceneBrick*> alive;
    for (const auto& brick : _glowableObjects)
        if (SceneBrick* b = brick.Get())
            alive.push_back(b);
    return alive;
}

// Adds to the bricks already outlined. Each remembered or single brick gets its own mark value (i
// + 1) / (n + 2), and the grouped bricks of this call share (n + 1) / (n + 2). With three singles
// the marks are 0.2, 0.4 and 0.6, and the groups get 0.8, so the values stay strictly between 0
// and 1.
void PlatformMainCamera::ApplyOutline(const std::vector<SceneBrick*>& singleBricks,
                                      const std::vector<std::vector<SceneBrick*>>& groupedBricks)
{
    // The marking loop below dereferences the handles without a check, so dead ones have to go
    // first.
    DropDestroyed(_glowableObjects);
    for (SceneBrick* brick : singleBricks)
        if (brick != nullptr)
            _glowableObjects.emplace_back(brick);
    const float n = static_cast<float>(_glowableObjects.size());
    // Bricks kept from earlier calls are marked again, because a larger n shifts the values.
    for (size_t i = 0; i < _glowableObjects.size(); ++i)
        _glowableObjects[i]->ToggleSelectionMark(true, (static_cast<float>(i) + 1.0f) / (n + 2.0f));
    for (const auto& group : groupedBricks)
        for (SceneBrick* brick : group)
            if (brick != nullptr)
                brick->ToggleSelectionMark(true, (n + 1.0f) / (n + 2.0f));
    // Grouped bricks join the list only now; added earlier, they would be counted in n and given
    // separate marks.
    for (const auto& group : groupedBricks)
        for (SceneBrick* brick : group)
            if (brick != nullptr)
                _glowableObjects.emplace_back(brick);

    // The loop below stores the whole list again, earlier bricks included, so the entries of the
    // previous call are released first.
    _layerResetScope.Dispose();
    for (const auto& ref : _glowableObjects)
    {
        SceneBrick* brick = ref.Get();
        // Only a shown brick goes on the selection layers, which draw it solid: an outlined brick
        // hidden or ghosted since (the outlines of earlier steps stay until reset) keeps its layer.
        if (brick == nullptr || brick->Visibility != VEXO::ModelSDK::Model::SceneBrickVisibility::Visible)
            continue;
        const int opaque = brick->IsStickerBrick ? RenderConstants::STICKER_OPAQUE_SELECTION_LAYER().GetMask()
                                                 : RenderConstants::OPAQUE_SELECTION_LAYER().GetMask();
        _layerResetScope.Store(*brick, opaque, RenderConstants::TRANSPARENT_SELECTION_LAYER().GetMask());
    }
    if (!_glowableObjects.empty())
    {
        // Taken once the list is complete. CalculateZoomThickness measures pixel thickness against
        // this distance, so later zooming thickens or thins the line relative to this moment.
        _refDistance = GetMaxDistance();
        HasOutlinedElements = true;
    }
    else
    {
        HasOutlinedElements = false;
    }
}

// Ends what any number of ApplyOutline calls built up. The pulse is not restarted, so the next
// outline continues from the current intensity.
void PlatformMainCamera::ResetOutline()
{
    for (const auto& ref : _glowableObjects)
        if (SceneBrick* brick = ref.Get())
            brick->ToggleSelectionStencil(false);
    _layerResetScope.Dispose();
    _glowableObjects.clear();
    HasOutlinedElements = false;
}

namespace
{
using Toggle = void (VEXO::ModelSDK::Model::SceneBrick::*)(bool);

/// Turns the effect on for the bricks and remembers them.
void ApplyTo(std::vector<Engine::Ref<VEXO::ModelSDK::Model::SceneBrick>>& remembered,
             const std::vector<VEXO::ModelSDK::Model::SceneBrick*>& bricks, Toggle toggle)
{
    // Keeps dead handles from piling up when several applies follow each other without a reset.
    DropDestroyed(remembered);
    for (auto* brick : bricks)
    {
        if (brick == nullptr)
            continue;
        // There is no check for duplicates: a brick passed twice is remembered twice and gets its
        // toggle called with false twice on reset.
        remembered.emplace_back(brick);
        (brick->*toggle)(true);
    }
}

/// Turns the effect off for every remembered brick that still exists and forgets them.
void ResetAll(std::vector<Engine::Ref<VEXO::ModelSDK::Model::SceneBrick>>& remembered, Toggle toggle)
{
    // Handles of bricks destroyed since the apply come back null and are skipped.
    for (const auto& ref : remembered)
        if (auto* brick = ref.Get())
            (brick->*toggle)(false);
    remembered.clear();
}
}  // namespace

// Emission and grayscale differ only in the list and the toggle handed to the helpers, so an apply
// and its reset must use the same pair.
void PlatformMainCamera::ApplyEmission(const std::vector<SceneBrick*>& bricks)
{
    ApplyTo(_emissiveBricks, bricks, &SceneBrick::ToggleEmission);
}

void PlatformMainCamera::ResetEmission()
{
    ResetAll(_emissiveBricks, &SceneBrick::ToggleEmission);
}

void PlatformMainCamera::ApplyGrayscale(const std::vector<SceneBrick*>& bricks)
{
    ApplyTo(_grayScaleBricks, bricks, &SceneBrick::ToggleGrayscale);
}

void PlatformMainCamera::ResetGrayscale()
{
    ResetAll(_grayScaleBricks, &SceneBrick::ToggleGrayscale);
}

// Runs a triangle wave between 0 and maxIntensity: the direction flips at each end, and the value
// is clamped there so a long frame cannot overshoot. With the default speed and maximum, a rise
// takes one second and a full cycle two. A forced intensity of zero or more holds the pulse at
// that value; the default of -1 lets it run.
void PlatformMainCamera::UpdateOutlineIntensity(float deltaTime)
{
    if (_forcedIntensity >= 0.0f)
    {
        _intensity = _forcedIntensity;
        return;
    }
    _intensity += pulseSpeed * deltaTime * _sign;
    if (_intensity > maxIntensity)
    {
        _intensity = maxIntensity;
        _sign = -_sign;
    }
    else if (_intensity < 0.0f)
    {
        _intensity = 0.0f;
        _sign = -_sign;
    }
}

// A blend of 0 gives outlineColor and 1 gives outlineFadeColor. The clamp is needed because the
// curve, a forced intensity or a maxIntensity above 1 can leave that range, and LerpUnclamped
// would then extrapolate.
Engine::Color PlatformMainCamera::GetOutlineColor()
{
    float t = outlineAnimationCurve ? outlineAnimationCurve(_intensity) : _intensity;
    t = std::clamp(t, 0.0f, 1.0f);
    return Engine::Color::LerpUnclamped(outlineColor, outlineFadeColor, t);
}

// A missing IsODROn callback counts as on. Only a callback returning false yields the stored
// thickness, which is also where CalculateZoomThickness leaves its last result.
float PlatformMainCamera::GetOutlineThickness()
{
    if (!IsODROn || IsODROn())
        return CalculateZoomThickness();
    return thickness;
}

// Measures how many pixels unitThickness covers at this depth, by projecting a point straight
// ahead and a second one shifted to the right. With a perspective camera, doubling the distance
// halves the result.
float PlatformMainCamera::GetThicknessForDistance(float distance)
{
    Engine::Camera* camera = LocalCamera();
    if (camera == nullptr)
        return 0.0f;
    const Engine::Transform& t = *transform();
    const Engine::Vector3 p = t.position() + t.forward() * distance;
    const Engine::Vector3 a = camera->WorldToScreenPoint(p);
    const Engine::Vector3 b = camera->WorldToScreenPoint(p + t.right() * unitThickness);
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float PlatformMainCamera::GetBrickDistance(const Engine::Bounds& bounds)
{
    Engine::Camera* camera = LocalCamera();
    if (camera == nullptr)
        return 0.0f;
    float best = -std::numeric_limits<float>::infinity();
    // Bits 0, 1 and 2 of i choose max or min on x, y and z, so the loop visits all eight corners;
    // i = 5 is max x, min y, max z. The largest depth wins, and it is negative when the whole box
    // lies behind the camera.
    for (int i = 0; i < 8; ++i)
    {
        const Engine::Vector3 corner{i & 1 ? bounds.max().x : bounds.min().x, i & 2 ? bounds.max().y : bounds.min().y,
                                     i & 4 ? bounds.max().z : bounds.min().z};
        best = std::max(best, camera->WorldToScreenPoint(corner).z);
    }
    return best;
}

// With nothing outlined the distance is just short of the far plane; otherwise a stored fitting
// gives the straight distance to its centre, and without one the deepest brick corner counts. That
// search starts at 0, so bricks wholly behind the camera yield 0.
float PlatformMainCamera::GetMaxDistance()
{
    Engine::Camera* camera = LocalCamera();
    DropDestroyed(_glowableObjects);
    if (_glowableObjects.empty())
        return camera != nullptr ? camera->farClipPlane - 1.0f : 0.0f;
    if (_currentInBricksFitting)
        return Engine::Vector3::Distance(transform()->position(), _currentInBricksFitting->Center());
    float best = 0.0f;
    for (const auto& ref : _glowableObjects)
    {
        SceneBrick* brick = ref.Get();
        // The handle needs no null test, because the list was purged at the top of this method.
        brick->CalculateBounds(true);
        best = std::max(best, GetBrickDistance(brick->GetBrickBounds()));
    }
    return best;
}

float PlatformMainCamera::CalculateZoomThickness()
{
    const float d = GetMaxDistance();
    if (d > 0.0f)
    {
        _thicknessAdjustment = useThicknessUnits ? 1.0f
                                                 : pixelThickness * BaseScreenHeight() /
                                                       (GetThicknessForDistance(_refDistance) * referenceResolution.y);
        thickness = GetThicknessForDistance(d) * _thicknessAdjustment;
    }
    else
    {
        // Tells the caller that there is no usable distance, as when the camera is missing or all
        // outlined bricks are behind it.
        thickness = -1.0f;
    }
    return thickness;
}

void PlatformMainCamera::SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions& options)
{
    SpecialClearMode = VEXO::ModelSDK::KRPSpecialClearMode::Material;
    const auto* radial = dynamic_cast<const Mosskit::Effects::RadialGradientBackgroundOptions*>(&options);
    if (radial == nullptr)
        return;
    // Made once and reused, so later calls only change its properties. The instance id keeps the
    // names of several cameras' materials apart.
    if (BackgroundMaterial == nullptr)
    {
        BackgroundMaterial = PlatformShaders::MakeMaterial(GradientShaderName);
        BackgroundMaterial->name = GradientMaterialPrefix + std::to_string(GetInstanceID());
    }
    BackgroundMaterial->SetColor("_Color1", radial->Color1);
    BackgroundMaterial->SetColor("_Color2", radial->Color2);
    BackgroundMaterial->SetFloat("_GradientEnd", radial->GradientEnd);
    // The gradient shader measures the centre from the top, so y is flipped: 0.25 becomes 0.75.
    BackgroundMaterial->SetVector("_Center", {radial->Center.x, 1.0f - radial->Center.y, 0.0f, 0.0f});
    BackgroundMaterial->SetVector("_GradientSize", {radial->GradientSize.x, radial->GradientSize.y, 0.0f, 0.0f});
}

void PlatformMainCamera::Update()
{
    // The plane is switched off on each update, so it shows only if something activates it again
    // afterwards.
    if (Engine::GameObject* plane = _shadowPlane.Get())
        plane->SetActive(false);
    UpdateOutlineIntensity(Engine::SceneRuntime::Instance().deltaTime());
    KRPCamera::Update();
}

void PlatformMainCamera::OnEnable()
{
    KRPCamera::OnEnable();
    // Guards against a second plane when one still exists. If no template can be found there is no
    // plane, and the other methods accept the empty handle.
    if (_shadowPlane.Get() == nullptr)
    {
        const Engine::GameObject* templet =
            shadowPlaneTemplet != nullptr ? shadowPlaneTemplet : Engine::Resources::LoadTemplate(SceneTemplates::ShadowPlane);
        if (templet != nullptr)
        {
            Engine::GameObject* plane = Engine::Instantiate(templet);
            plane->layer = RenderConstants::OPAQUE_LAYER().GetMask();
            plane->transform()->SetPosition(Engine::Vector3::zero);
            plane->SetActive(false);
            _shadowPlane = Engine::Ref<Engine::GameObject>(plane);
        }
    }
    // A conventional depth buffer loses precision quickly as the near plane approaches the camera,
    // so it is raised to the minimum. A larger value is kept, and disabling does not restore the
    // old one.
    if (Engine::Camera* camera = LocalCamera(); camera != nullptr && !Engine::SystemInfo::usesReversedZBuffer)
        camera->nearClipPlane = std::max(camera->nearClipPlane, MinNearClipPlane);
}

void PlatformMainCamera::OnDisable()
{
    if (Engine::GameObject* plane = _shadowPlane.Get())
        Engine::Destroy(plane);
    // With the handle cleared, OnDestroy finds nothing left to destroy when it runs after this.
    _shadowPlane = {};
    KRPCamera::OnDisable();
}

void PlatformMainCamera::OnDestroy()
{
    if (Engine::GameObject* plane = _shadowPlane.Get())
        Engine::Destroy(plane);
    _shadowPlane = {};
    KRPCamera::OnDestroy();
}

void PlatformMainCamera::ProcessFittings(const Directing::Timeline::StepCameraData& data)
{
    if (!IsDebugVisualizationEnabled)
        return;
    if (auto* tools = gameObject()->GetComponent<PlatformCameraDebugTools>())
        tools->SetCameraData(data);
}

}  // namespace ZORVPlatform::Rendering
