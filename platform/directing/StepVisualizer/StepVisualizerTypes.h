#pragma once
// The small types of the 3D step view's command surface: which gestures it answers, which way it
// may orbit, its background customization, the keyframes of a customization expand animation and
// the camera tutorial a step view hands it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

namespace Engine
{
class RectTransform;
class Sprite;
class Sequence;
}  // namespace Engine

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
class ScenePart;
}  // namespace VEXO::ModelSDK::Model

namespace ZORVPlatform
{
class FranchiseData;
}

namespace ZORVPlatform::Agents::StepVisualizer
{

enum class Gestures : std::int32_t
{
    None = 0,
    Pan = 1,
    Swipe = 2,
    Pinch = 4,
    SingleTap = 8,
    DoubleTap = 16,
    All = -1,
};
constexpr Gestures operator|(Gestures a, Gestures b)
{
    return static_cast<Gestures>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool HasGesture(Gestures set, Gestures flag)
{
    return (static_cast<std::int32_t>(set) & static_cast<std::int32_t>(flag)) != 0;
}

enum class AllowedRotationAxis : std::int32_t
{
    All = 0,
    /// Only the tilt about the camera's right axis.
    Vertical = 1,
    /// Only the turn about the model's up axis.
    Horizontal = 2,
    None = 3,
};

/// How the view's background looks; none: the camera's own clear.
class StepVisualizerCustomization
{
public:
    virtual ~StepVisualizerCustomization() = default;
    std::shared_ptr<Engine::Sprite> BackgroundTexture;
};

/// The customization of a franchise: its background image.
class FranchiseStepVisualizerCustomization : public StepVisualizerCustomization
{
public:
    explicit FranchiseStepVisualizerCustomization(FranchiseData& franchiseData);
};

}  // namespace ZORVPlatform::Agents::StepVisualizer

namespace ZORVPlatform::Agents::WhileBuildingBrowser
{

/// Where one part of a customization option ends up.
struct CustomizationBrickAnimationData
{
    Engine::Vector3 FinalPosition;
    Engine::Quaternion FinalRotation = Engine::Quaternion::identity;
    VEXO::ModelSDK::Model::ScenePart* Part = nullptr;
};

/// One keyframe of a customization option: the bricks it shows, the camera and the part poses.
struct CustomizationAnimationKeyframe
{
    bool IsInstant = false;
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> Bricks;
    std::shared_ptr<Directing::Timeline::StepCameraData> CameraData;
    std::vector<CustomizationBrickAnimationData> CustomizeBrickAnimationData;
};

}  // namespace ZORVPlatform::Agents::WhileBuildingBrowser

namespace ZORVPlatform::Agents::StepView
{

enum class TutorialAnimationType : std::int32_t
{
    Scene = 0,
    EopFullScreen = 1,
    Eop = 2,
    External = 3,
};

/// A hand image of a hand tutorial.
struct TutorialHand
{
    Engine::RectTransform* fingerTip = nullptr;
    bool IsPressed = false;
};

/// A hand tutorial: its name ("TUTORIAL_MOVE", "TUTORIAL_ZOOM", ...), where it plays, the tween
/// sequence that moves the hands and the two hands.
struct TutorialAnimation
{
    std::string Name;
    TutorialAnimationType Type = TutorialAnimationType::Scene;
    std::shared_ptr<Engine::Sequence> Sequence;
    TutorialHand LeftHand;
    TutorialHand RightHand;
};

}  // namespace ZORVPlatform::Agents::StepView
