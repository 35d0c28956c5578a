/*
 * Declares three transitions on top of the base sequences, which start the protected script
 * overrides, cancel them and call Cleanup. The bag opening and the overview put their whole script
 * into PlaySequence, while the change between multi-build copies fills in the phases around a
 * camera move. Widgets and services are held by shared pointer, so they live at least as long as
 * the transition. The bag service is reached through plain functions, which confines its concrete
 * type to templates.
 */
#pragma once

// The numbered-bag moment before a step whose bricks come from an unopened bag, the camera
// transition between two copies of a multi-build, and the transition into a multi-build overview.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Model/BrickInfo.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::DataModels
{
class BiStep;
class IImageService;
}

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

// Beside Complete and Kill it accepts Proceed, which passes a tap on to the bag without ending the
// script. Its Cleanup returns to the step being left, not to the target.
class BagOpeningTransitionSequence : public Base::BaseTransitionSequence, public IProceedableSequence
{
public:
    /// What the bag opening asks of the bag service.
    struct BagServiceAccess
    {
        // The three functions are empty when no service was given, so each is tested before it is
        // called.
        std::function<std::vector<VEXO::ModelSDK::Model::BrickInfo>(int bagNumber)> GetBricksForBag;
        // The result may hold equal bricks; they are counted together afterwards.
        std::function<std::vector<VEXO::ModelSDK::Model::BrickInfo>(const DataModels::BiStep& biStep)> GetLooseBricks;
        // Can be called twice for one bag, by the widget's callback and again by Cleanup.
        std::function<void(int bagNumber)> MarkBagAsOpened;
    };

    /// `bagService`: the play list's bag service (anything with `GetBricksForBag`,
    /// `GetLooseBricks` and `MarkBagAsOpened`); it is kept alive by the transition.
    template <class BagService>
    BagOpeningTransitionSequence(Base::ContextPtr context, int bagNumber, std::shared_ptr<BagService> bagService,
                                 std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
                                 std::shared_ptr<DataModels::IImageService> imageService)
        : BagOpeningTransitionSequence(std::move(context), bagNumber, MakeAccess(bagService), std::move(bagVisualizer),
                                       std::move(imageService))
    {
    }
    // The template constructor delegates here once it has wrapped its service, which keeps the
    // real construction out of the header.
    BagOpeningTransitionSequence(Base::ContextPtr context, int bagNumber, BagServiceAccess bagService,
                                 std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> bagVisualizer,
                                 std::shared_ptr<DataModels::IImageService> imageService);
    std::string GetTypeName() const override { return "BagOpeningTransitionSequence"; }

    /// With the bag on screen: one tap on it; otherwise kills the transition.
    void Proceed() override;
    int BagToOpen() const { return _bagToOpen; }

protected:
    void Cleanup() override;
    Engine::Task<void> PlaySequence() override;

private:
    template <class BagService>
    static BagServiceAccess MakeAccess(const std::shared_ptr<BagService>& service)
    {
        BagServiceAccess access;
        // A null service leaves the functions empty instead of wrapping a null pointer that would
        // only fail when called.
        if (service)
        {
            // Each lambda holds its own copy of the shared pointer, so the service lives as long
            // as any of these functions, including the copy handed to the widget's callback.
            access.GetBricksForBag = [service](int bagNumber) { return service->GetBricksForBag(bagNumber); };
            access.GetLooseBricks = [service](const DataModels::BiStep& step) { return service->GetLooseBricks(step); };
            access.MarkBagAsOpened = [service](int bagNumber) { service->MarkBagAsOpened(bagNumber); };
        }
        return access;
    }

    // The caller takes over the returned scene bricks and has to release them.
    std::vector<std::pair<VEXO::ModelSDK::Model::SceneBrick*, int>> GetLooseSceneBricks();
    std::vector<Agents::BagVisualizer::LooseElementViewInfo> GetLooseElementViewInfos();

    BagServiceAccess _bagService;
    int _bagToOpen = 0;
    // May be null; the loose elements then come without pictures.
    std::shared_ptr<DataModels::IImageService> _imageService;
    std::shared_ptr<Agents::BagVisualizer::IBagVisualizerControl> _bagVisualizer;
};

// Supplies only the phases. The final bricks, camera and explosions are set by the base class,
// also when a phase was cancelled.
class MultiBuildTransitionSequence : public Base::CameraTransitionSequence
{
public:
    MultiBuildTransitionSequence(Base::ContextPtr context,
                                 std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl);
    std::string GetTypeName() const override { return "MultiBuildTransitionSequence"; }

    /// Seconds; every fade and the camera flight.
    float FadeOutBricksTime = 0.7f;

protected:
    Engine::Task<void> PreCameraSequence() override;
    Engine::Task<void> CameraSequence() override;
    Engine::Task<void> PostCameraSequence() override;

private:
    // Last stretch of CameraSequence, entered once the preview widget has reported back.
    Engine::Task<void> AnimateCameraFromLastStepToFirstStep();
    Engine::Task<void> HideInactiveSubBuildBricks();

    std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> _multiBuildPreviewControl;
};

class MultiBuildOverviewTransition : public Base::BaseTransitionSequence
{
public:
    MultiBuildOverviewTransition(Base::ContextPtr context,
                                 std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> multiBuildPreviewControl,
                                 float duration);
    std::string GetTypeName() const override { return "MultiBuildOverviewTransition"; }

protected:
    // There is no end state to settle here, unlike in the camera transitions.
    void Cleanup() override {}
    Engine::Task<void> PlaySequence() override;

private:
    Engine::Task<void> HandleOverviewStep();

    std::shared_ptr<Agents::MultiBuildPreview::IMultiBuildPreviewControl> _multiBuildPreviewControl;
    // Length of the grid animation on a forward move; a value of about 0 also makes the widget
    // hide at once.
    float _duration = 0.0f;
};

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
