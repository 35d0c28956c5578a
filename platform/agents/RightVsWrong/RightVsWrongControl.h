#pragma once
// Right versus wrong: on a step marked so, the step's first extra view (the correct placement) and
// its second (a tempting wrong one) are rendered into images and shown side by side: an eye icon,
// the wrong image fading in and sliding into place, then the right image with a bounce.

#include <memory>
#include <utility>

#include "engine/scene/graphics/RenderTexture.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Agents::RightVsWrong
{

/// The creation options: the snapshot service, the size of each image, the explosions manager.
struct RightVsWrongOptions
{
    std::shared_ptr<DataModels::IImageService> ImageService;
    std::pair<int, int> ImageResolution{0, 0};
    std::shared_ptr<Directing::Timeline::IExplosionsManager> ExplosionsManager;
};

class IRightVsWrongControl : public virtual PAC::IControl,
                             public virtual Directing::Agents::RightVsWrong::IRightVsWrongControl
{
public:
    /// Shows the step's right and wrong images; `onComplete` runs when the show has finished, at
    /// once when the step has nothing to show, and also when the show fails (logged).
    virtual void Show(std::shared_ptr<DataModels::BiStep> biStep, bool immediate, PAC::Callback onComplete) = 0;
    virtual void Hide() = 0;
};

class IRightVsWrongPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    /// Throws `std::invalid_argument` when an image is missing (nothing stays open then).
    virtual void Show(std::shared_ptr<Engine::Texture> right, std::shared_ptr<Engine::Texture> wrong, bool immediate,
                      PAC::Callback onComplete) = 0;
    using PAC::IPresentation::Show;
    /// Puts the engine's plain white texture into both views.
    virtual void DisposeDynamicContent() = 0;
};

class IRightVsWrongAbstraction : public virtual PAC::IAbstraction
{
public:
    virtual const std::shared_ptr<DataModels::IImageService>& ImageService() const = 0;
    virtual std::pair<int, int> ImageResolution() const = 0;
    virtual const std::shared_ptr<Directing::Timeline::IExplosionsManager>& ExplosionsManager() const = 0;
};

class RightVsWrongAbstraction : public PAC::Abstraction, public virtual IRightVsWrongAbstraction
{
public:
    explicit RightVsWrongAbstraction(RightVsWrongOptions options) : _options(std::move(options)) {}
    const std::shared_ptr<DataModels::IImageService>& ImageService() const override { return _options.ImageService; }
    std::pair<int, int> ImageResolution() const override { return _options.ImageResolution; }
    const std::shared_ptr<Directing::Timeline::IExplosionsManager>& ExplosionsManager() const override
    {
        return _options.ExplosionsManager;
    }

private:
    RightVsWrongOptions _options;
};

class RightVsWrongControl : public PAC::Control<IRightVsWrongPresentation, IRightVsWrongAbstraction>,
                            public virtual IRightVsWrongControl
{
public:
    RightVsWrongControl(IRightVsWrongPresentation* presentation, std::unique_ptr<IRightVsWrongAbstraction> abstraction,
                        PAC::IMediator* parent);

    void Show(std::shared_ptr<DataModels::BiStep> biStep, bool immediate, PAC::Callback onComplete) override;
    void Hide() override;

    const std::shared_ptr<Engine::RenderTexture>& RightViewRenderTexture() const { return _rightViewRenderTexture; }
    const std::shared_ptr<Engine::RenderTexture>& WrongViewRenderTexture() const { return _wrongViewRenderTexture; }

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    std::shared_ptr<Engine::RenderTexture> GetImage(const DataModels::ViewInfo& view, std::pair<int, int> resolution);
    void DisposeDynamicContent();

    std::shared_ptr<Engine::RenderTexture> _rightViewRenderTexture;
    std::shared_ptr<Engine::RenderTexture> _wrongViewRenderTexture;
};

void RegisterRightVsWrongAgent();

}  // namespace ZORVPlatform::Agents::RightVsWrong
