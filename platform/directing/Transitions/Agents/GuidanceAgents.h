#pragma once

// What transitions drive of the step guidance and build-moment agents: the advanced-callout
// window, the alignment-elements panel, the bag, the choice moment and the multi-build widget.
// The agents live with step guidance; directing only codes against these surfaces.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Model/BrickInfo.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/MiscData.h"

namespace Engine
{
class Camera;
}

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::DataModels
{
class BiStep;
class ISubBuildInfo;
class IChoiceData;
}

namespace ZORVPlatform::Directing::Agents::AdvancedCallouts
{

enum class FocusAreaMode : int
{
    Main = 0,
    Widget = 1,
};

/// Brick lists a callout asks the 3D view to show; each may be absent.
struct AdvancedCalloutsVisibilityOverride
{
    std::optional<std::vector<VEXO::ModelSDK::Model::SceneBrick*>> ActiveBricks;
    std::optional<std::vector<VEXO::ModelSDK::Model::SceneBrick*>> InactiveBricks;
    std::optional<std::vector<VEXO::ModelSDK::Model::SceneBrick*>> GhostableBricks;
};

class IAdvancedCalloutsControl
{
public:
    virtual ~IAdvancedCalloutsControl() = default;
    /// Sets the callout window up from the step's callout data and the step camera (ignored
    /// without data).
    virtual void Setup(Engine::Camera* camera, const AdvCalloutsStep* callouts) = 0;
    virtual void Open() = 0;
    virtual void CreateFocusAreas(const AdvCalloutsStep* callouts, FocusAreaMode mode) = 0;
    virtual void ClearFocusAreas() = 0;
    virtual std::pair<AdvancedCalloutsVisibilityOverride, AdvancedCalloutsVisibilityOverride> ExtractVisibilityOverrides(
        std::shared_ptr<DataModels::BiStep> sourceStep, const AdvCalloutsStep* callouts) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::AdvancedCallouts

namespace ZORVPlatform::Directing::Agents::AlignmentElements
{

/// The alignment elements in step order, each with the scene brick that shows it.
using AlignmentElementMap = std::vector<std::pair<AlignmentBrick, VEXO::ModelSDK::Model::SceneBrick*>>;

class IAlignmentElementsControl
{
public:
    virtual ~IAlignmentElementsControl() = default;
    /// With autoShow only the elements not yet inspected are kept (and marked inspected); with none
    /// left the panel hides at once and runs onClosed; otherwise it opens on the selected element
    /// and runs onClosed when closed after the last one.
    virtual void ShowAlignmentElements(const AlignmentBrick& selectedAlignmentElement,
                                       const AlignmentElementMap& alignmentElements, std::function<void()> onClosed,
                                       bool autoShow) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::AlignmentElements

namespace ZORVPlatform::Directing::Agents::BagVisualizer
{

/// One loose-element picture handed to the bag agent.
struct LooseElementViewInfo
{
    std::shared_ptr<Engine::RenderTexture> Texture;
    std::string Text;
    int Amount = 0;
};

class IBagVisualizerControl
{
public:
    virtual ~IBagVisualizerControl() = default;
    /// Shows the bag; calls onComplete once the user has opened it and the agent hid itself.
    virtual void Show(int bagNumber, bool isTransparent, const std::vector<VEXO::ModelSDK::Model::BrickInfo>& brickInfos,
                      const std::vector<LooseElementViewInfo>& looseElements, std::function<void()> onComplete) = 0;
    /// One tap on the bag: shows the loose elements first when there are any, then opens the bag.
    virtual void SignalContinueInput() = 0;
    virtual bool IsShowingBag() = 0;
    virtual void Hide() = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::BagVisualizer

namespace ZORVPlatform::Directing::Agents::ChoiceMoment
{

class IChoiceMomentControl : public virtual PAC::IControl
{
public:
    ~IChoiceMomentControl() override = default;
    virtual void Show(std::shared_ptr<DataModels::IChoiceData> choices, bool immediate,
                      std::function<void()> onComplete) = 0;
    virtual void MakeChoicesInteractable(bool isInteractable) = 0;
    virtual void ToggleHighlightsAnimation(bool on) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::ChoiceMoment

namespace ZORVPlatform::Directing::Agents::MultiBuildPreview
{

/// The multi-build widget. `Hide` hides it animated; `HideImmediate` at once.
class IMultiBuildPreviewControl : public virtual PAC::IShowHideControl
{
public:
    ~IMultiBuildPreviewControl() override = default;
    virtual void ShowMultiBuild(DataModels::ISubBuildInfo* multiBuild, int index, int amount,
                                const std::string& currentStepName, std::function<void()> onComplete,
                                bool immediate) = 0;
    virtual void ShowGrid(float duration, std::function<void()> onComplete) = 0;
    /// Shrinks the grid to nothing over the duration (killing a running grid animation).
    virtual void HideGrid(float duration, std::function<void()> onComplete) = 0;
    virtual void UseEnlargedPadding(bool flag) = 0;
};

}  // namespace ZORVPlatform::Directing::Agents::MultiBuildPreview
