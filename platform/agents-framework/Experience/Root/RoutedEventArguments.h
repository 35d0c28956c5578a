#pragma once
// Event arguments that feature agents send up to the experience root: usage events of the parts
// panel and the step view, the final blur, the elements ruler's "don't show" option and the
// developer panel's events. The root routes them (BaseZorvExperience::Notify); the agents that
// raise them live above this library.

#include <string>
#include <utility>
#include <vector>

#include "platform/agents-framework/PAC/EventArgument.h"

namespace Engine
{
class Object;
}

namespace ZORVPlatform::Experience
{

/// Time the user spent in the full-screen parts panel. The root tracks it under the launch's
/// product number; `SkuId` here is informational only.
class EopFullscreenTrackingEvent final : public PAC::EventArgument
{
public:
    EopFullscreenTrackingEvent(std::string skuId, std::string subModelName, std::string pathName, std::string stepName,
                               float timeSpent)
        : SkuId(std::move(skuId)), SubModelName(std::move(subModelName)), PathName(std::move(pathName)),
          StepName(std::move(stepName)), TimeSpent(timeSpent)
    {
    }
    std::string SkuId;
    std::string SubModelName;
    std::string PathName;
    std::string StepName;
    /// Seconds.
    float TimeSpent = 0;
};

/// Taps and swipes in the step view that changed nothing.
class InputWithoutResponseEvent final : public PAC::EventArgument
{
public:
    InputWithoutResponseEvent(std::string subModelName, std::string pathName, std::string stepName, std::string context,
                              int swipeCount, int tapCount)
        : SubModelName(std::move(subModelName)), PathName(std::move(pathName)), StepName(std::move(stepName)),
          Context(std::move(context)), SwipeCount(swipeCount), TapCount(tapCount)
    {
    }
    std::string SubModelName;
    std::string PathName;
    std::string StepName;
    std::string Context;
    int SwipeCount = 0;
    int TapCount = 0;
};

/// Switches the final blur over the root canvases on or off.
class EnableFinalBlurEventArgument final : public PAC::EventArgument
{
public:
    explicit EnableFinalBlurEventArgument(bool enable) : Enable(enable) {}
    bool Enable = false;
};

class SetFinalBlurSizeEventArgument final : public PAC::EventArgument
{
public:
    explicit SetFinalBlurSizeEventArgument(float size) : Size(size) {}
    float Size = 0;
};

/// The camera whose picture the final blur blurs (not owned).
class SetCameraForBlurEventArgument final : public PAC::EventArgument
{
public:
    explicit SetCameraForBlurEventArgument(Engine::Object* camera) : Camera(camera) {}
    Engine::Object* Camera = nullptr;
};

/// The user chose "don't show again" on the elements ruler.
class DontShowAlignmentElementsActivatedEventArgument final : public PAC::EventArgument
{
};

/// The elements ruler was seen without its "don't show again" option chosen.
class ElementsRulerSeenWithoutDontShowActivationEventArgument final : public PAC::EventArgument
{
};

// ---- developer panel ----------------------------------------------------------------------------

class DiagnosticsUpdatedEventArgument final : public PAC::EventArgument
{
public:
    DiagnosticsUpdatedEventArgument(std::string name, std::string value) : Name(std::move(name)), Value(std::move(value)) {}
    std::string Name;
    std::string Value;
};

/// A step's first and last visible step, by step number.
struct VisibilityRange
{
    int First = 0;
    int Last = 0;
};

class DebugValidateVisibilityRangesArgument final : public PAC::EventArgument
{
public:
    explicit DebugValidateVisibilityRangesArgument(std::vector<VisibilityRange> ranges) : VisibilityRanges(std::move(ranges)) {}
    std::vector<VisibilityRange> VisibilityRanges;
};

class DebugValidateExplodedPartsArgument final : public PAC::EventArgument
{
public:
    DebugValidateExplodedPartsArgument(std::vector<std::string> parts, std::vector<int> steps)
        : Parts(std::move(parts)), Steps(std::move(steps))
    {
    }
    std::vector<std::string> Parts;
    std::vector<int> Steps;
};

class DebugValidateBixArgument final : public PAC::EventArgument
{
public:
    explicit DebugValidateBixArgument(std::vector<int> steps) : Steps(std::move(steps)) {}
    std::vector<int> Steps;
};

class DebugStepChangedEventArgument final : public PAC::EventArgument
{
public:
    explicit DebugStepChangedEventArgument(int currentStep) : CurrentStep(currentStep) {}
    int CurrentStep = 0;
};

class EnableDebugPanelEventArgument final : public PAC::EventArgument
{
};

}  // namespace ZORVPlatform::Experience
