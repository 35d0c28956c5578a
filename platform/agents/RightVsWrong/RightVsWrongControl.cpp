/*
 * Renders two extra views of a step into textures and has the presentation play them as a pair,
 * while the control owns both textures. A show runs in a fixed order: the old textures go, the two
 * snapshots render, the step's current view gets its explosions applied, then the presentation
 * takes over and reports completion. Failures thrown along the way as standard exceptions end in
 * one handler that cleans up and still calls the caller back. The lower part builds the agent on
 * request and registers its types, template and builder.
 */
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"

#include <stdexcept>

#include "engine/core/Debug.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents/RightVsWrong/RightVsWrongPresentation.h"

namespace ZORVPlatform::Agents::RightVsWrong
{

RightVsWrongControl::RightVsWrongControl(IRightVsWrongPresentation* presentation,
                                         std::unique_ptr<IRightVsWrongAbstraction> abstraction,
                                         PAC::IMediator* parent)
    : Control(presentation, std::move(abstraction), parent)
{
}

// Hides the view from the start, so that it stays inactive until a show activates it.
void RightVsWrongControl::OnConstruct()
{
    if (IRightVsWrongPresentation* view = Presentation())
        view->HideImmediate();
}

// Renders one view into a fresh texture of the given size and returns what the service handed
// back. That can be null, which the presentation later rejects by throwing.
std::shared_ptr<Engine::RenderTexture> RightVsWrongControl::GetImage(const DataModels::ViewInfo& view,
                                                                     std::pair<int, int> resolution)
{
    DataModels::SnapshotSettings settings = DataModels::SnapshotSettings::Default();
    // The snapshot size matches the texture created below; with 480 by 270 both are 480 by 270.
    settings.OverrideTextureSize = resolution;
    settings.RecalculateFitting = true;
    settings.OverrideExplosionMask = DataModels::ExplosionMask::NoArrows;
    // The render graph gives every colour target of a snapshot its own 24-bit depth.
    auto texture = std::make_shared<Engine::RenderTexture>(resolution.first, resolution.second);
    const auto& service = Abstraction()->ImageService();
    // Without a service the texture is returned unrendered, so the show still has two images to
    // work with.
    if (service == nullptr)
        return texture;
    auto image = service->GetViewInfoSnapshot(view, texture, settings);
    // The service may answer with another texture or with none. Ours would then have no owner
    // after this method, so it is destroyed here.
    if (image != texture)
        Engine::Destroy(texture.get());
    return image;
}

// The views get their white texture first, so neither still refers to a render texture when that
// is destroyed. A second call finds null pointers and does nothing more to them.
void RightVsWrongControl::DisposeDynamicContent()
{
    if (IRightVsWrongPresentation* view = Presentation())
        view->DisposeDynamicContent();
    for (auto* texture : {&_rightViewRenderTexture, &_wrongViewRenderTexture})
    {
        if (*texture != nullptr)
            Engine::Destroy(texture->get());
        texture->reset();
    }
}

void RightVsWrongControl::Show(std::shared_ptr<DataModels::BiStep> biStep, bool immediate, PAC::Callback onComplete)
{
    // This exit comes before anything is touched, so images already on display stay. Of three
    // extra views, the first two are used and the third is ignored.
    if (biStep == nullptr || !biStep->HasRightVsWrong || biStep->ExtraViews.size() < 2)
    {
        if (onComplete)
            onComplete();
        return;
    }
    DisposeDynamicContent();
    try
    {
        const auto resolution = Abstraction()->ImageResolution();
        // Each result goes straight into its field, so that if the second snapshot throws, the
        // handler below can still release the first.
        _rightViewRenderTexture = GetImage(*biStep->ExtraViews[0], resolution);
        _wrongViewRenderTexture = GetImage(*biStep->ExtraViews[1], resolution);
        // Applied after both snapshots, so the step's own view has the last word on explosions,
        // not an extra view.
        if (const auto& explosions = Abstraction()->ExplosionsManager(); explosions && biStep->CurrentView)
        {
            explosions->SetExplosions(*biStep->CurrentView);
            explosions->ApplyExplosions(DataModels::ExplosionMask::All);
        }
        if (IRightVsWrongPresentation* view = Presentation())
            view->Show(_rightViewRenderTexture, _wrongViewRenderTexture, immediate, onComplete);
        else if (onComplete)
            onComplete();
    }
    catch (const std::exception& error)
    {
        // A failed show releases what it made and lets the caller go on.
        Engine::Debug::LogError(std::string("Right versus wrong of step \"") + biStep->Name + "\" not shown: " +
                                error.what());
        DisposeDynamicContent();
        if (onComplete)
            onComplete();
    }
}

// The view hides first, which completes a running show and calls its caller back while the images
// still exist; the textures are released after that.
void RightVsWrongControl::Hide()
{
    if (IRightVsWrongPresentation* view = Presentation())
        view->Hide(nullptr);
    DisposeDynamicContent();
}

void RightVsWrongControl::OnDispose()
{
    DisposeDynamicContent();
}

namespace
{
using Request = PAC::CreateControlEventArgument<IRightVsWrongControl, RightVsWrongOptions>;

// The view comes from the presentation factory and is passed on as a plain pointer, while the
// control takes ownership of the abstraction and with it the options.
void BuildRightVsWrong(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<RightVsWrongPresentation>(
        request.PresentationRoot, request.SortOrderArgument, false);
    auto control = PAC::MakeControl<RightVsWrongControl>(
        view, std::make_unique<RightVsWrongAbstraction>(request.Options), request.Parent);
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterRightVsWrongAgent()
{
    using Engine::TypeRegistry;
    const std::string ns = "ZORVPlatform.Agents.RightVsWrong.";
    TypeRegistry::Register<IRightVsWrongControl>(ns + "IRightVsWrongControl");
    TypeRegistry::Register<IRightVsWrongPresentation>(ns + "IRightVsWrongPresentation");
    TypeRegistry::Register<IRightVsWrongAbstraction>(ns + "IRightVsWrongAbstraction");
    TypeRegistry::Register<RightVsWrongOptions>(ns + "RightVsWrongOptions");
    TypeRegistry::Register<RightVsWrongControl, RightVsWrongControl::ControlBase>(ns + "RightVsWrongControl");
    TypeRegistry::Register<RightVsWrongPresentation, PAC::Presentation>(ns + "RightVsWrongPresentation");
    TypeRegistry::Register<RightVsWrongAbstraction, PAC::Abstraction>(ns + "RightVsWrongAbstraction");
    TypeRegistry::Register<RightVsWrongView>(ns + "RightVsWrongView");
    RegisterRightVsWrongTemplates();
    PAC::AgentFactory::PlatformAgents().Add<Request>(144, &BuildRightVsWrong);
}

}  // namespace ZORVPlatform::Agents::RightVsWrong
