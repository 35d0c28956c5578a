#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"

#include "host/CompositionRoot.h"

#include "host/AreaRegistration.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designsystem/Display/DefaultOrientationHandler.h"
#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "designsystem/Orientation/OrientationManager.h"
#include "engine/io/Application.h"
#include "engine/render/GlDevice.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/ui/UIRenderer.h"
#include "engine/scene/device/Screen.h"
#include "engine/web/WebRequestTransport.h"
#include "host/EntryPoint.h"
#include "host/ExperienceEvents.h"
#include "host/ExperienceManagers.h"
#include "host/HostServiceHandlers.h"
#include "host/QualityRuntime.h"
#include "host/ZorvExperience.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Assets/RequestOperatorHost.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Providers/QUIBUrlSanitize.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"
#include "platform/agents-framework/PAC/PresentationFactory.h"
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/agents/Audio/AudioManager.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"
#include "platform/directing/Enhancers/StepEnhancerMakers.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Snapshotting/ImageService.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/directing/Transitions/MediaTransitions.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "platform/loading/Quality/QualityManager.h"

namespace Tavro
{

namespace
{
using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::RequestOperatorHost;
using Endpoints = VEXO::ModelSDK::Storage::BaseEndpoints;
namespace Exp = ZORVPlatform::Experience;

std::shared_ptr<Engine::GlDevice>& ComposedDevice()
{
    static std::shared_ptr<Engine::GlDevice> device;
    return device;
}

/// The backend the render pipeline draws on: GL when asked for and a device can be made, else a
/// recording backend that keeps counts only (a long run would otherwise keep every operation).
void InstallRenderBackend(bool gl)
{
    auto& device = ComposedDevice();
    if (!gl)
        device.reset();
    else if (!device)
        device = Engine::GlDevice::Create();
    if (device)
    {
        Engine::RenderPipelineManager::SetBackend(std::make_shared<Engine::GlBackend>(device));
        return;
    }
    auto recording = std::make_shared<Engine::RecordingBackend>();
    recording->recordDetails = false;
    Engine::RenderPipelineManager::SetBackend(std::move(recording));
}

/// The hosts the content services are served from: the host of an https content root, none for a
/// folder or a plain http root (videos play from https content hosts only).
std::vector<std::string> ContentHostsOf(const std::string& root)
{
    constexpr std::string_view scheme = "https://";
    if (root.size() <= scheme.size() || root.compare(0, scheme.size(), scheme) != 0)
        return {};
    std::string host = root.substr(scheme.size(), root.find_first_of("/?#", scheme.size()) - scheme.size());
    if (const auto at = host.rfind('@'); at != std::string::npos)
        host = host.substr(at + 1);
    if (const auto colon = host.find(':'); colon != std::string::npos)
        host = host.substr(0, colon);
    if (host.empty())
        return {};
    return {host};
}

/// The launcher of this build: both kinds of launch go to this build's experience managers; the
/// host's answers are connected in this order: login, photo, the three popup answers.
EntryPoint::LauncherFactory HostLauncherFactory(const CompositionOptions& options)
{
    auto managers = std::make_shared<HostExperienceManagerFactory>(options.experienceLogLevel);
    return [managers] {
        auto listener = std::make_shared<ZorvExperienceEventRNBridge>();
        // The engine-screen handler; the host's own (RNBridgeOrientationHandler) is not installed.
        auto orientation = std::make_shared<Mosskit::DefaultOrientationHandler>();
        auto launcher = std::make_shared<ZorvExperience>(listener, managers);
        launcher->VexoAuthHandler = std::make_shared<RNBridgeVexoAuthHandler>();
        launcher->SaveToPhotoLibraryProvider = std::make_shared<RNSaveToPhotoLibraryHandler>();
        launcher->DeviceSupportPopupProvider = std::make_shared<RNDeviceSupportPopupHandler>();
        launcher->WithCustomOrientationHandler(orientation);
        return launcher;
    };
}
}  // namespace

std::string CompositionRoot::Compose(const CompositionOptions& options)
{
    // Every area's types, templates and agent rows first (a second call registers nothing new).
    RegisterAreas();

    // The experience runtime is the real one: the manager swaps the model SDK's render pipeline
    // into the engine's slot, the quality manager gives a launch its device's tier, and the
    // pipeline draws on the GL backend when asked for and a device exists.
    Exp::ExperienceRuntime::Set(std::make_shared<QualityRuntime>());
    VEXO::ModelSDK::PipelineQuality::Set(std::make_shared<HostPipelineQuality>());
    // The device context of every usage event names the quality manager's target tier ("None"
    // before a manager exists).
    ZORVPlatform::Tracking::DeviceContext::GraphicsTierProvider = []
    {
        const auto manager = ZORVPlatform::Rendering::QualityManager::Instance();
        return std::string(manager ? ZORVPlatform::Rendering::ToFriendlyString(manager->TargetQualityTier())
                                   : "None");
    };
    InstallRenderBackend(options.glRendering);
    // The overlay canvases draw into the screen after every camera.
    Engine::UIRenderer::InstallFrameOverlay();
    // Every root's sound goes through the engine's audio (ALSA, the null output or a WAV file,
    // as the host chose with `Engine::AudioSystem::SetOutput`).
    Exp::BaseZorvExperience::SetAudioManagerMaker([] { return std::make_shared<ZORVPlatform::Audio::AudioManager>(); });

    // The design system: the engine's screen answers orientation requests, a presentation factory
    // given no orientation manager makes one, and the interface events watch the display from the
    // next frame on (until the application quits). A batch run (`--fixed-step`) has no graphics
    // device, so the display scale factor is the external factor alone: it is the profile's
    // density, and scripted captures lay out as the profiled device does.
    Mosskit::DisplayUtility::SetOrientationHandler(std::make_shared<Mosskit::DefaultOrientationHandler>());
    Mosskit::DisplayUtility::SetExternalDisplayScaleFactor(
        Engine::Application::isBatchMode() ? Engine::Screen::density() : 1.0f);
    ZORVPlatform::PAC::PresentationFactory::SetDefaultOrientationManagerMaker(
        [](const std::vector<Engine::ScreenOrientation>& phone, const std::vector<Engine::ScreenOrientation>& tablet)
        { return std::make_shared<Mosskit::OrientationManager>(phone, tablet); });
    ZORVPlatform::Utils::ScaleWithBreakpoint::IsTablet = [] { return Mosskit::DisplayUtility::IsTablet(); };
    Mosskit::InterfaceEvents::Start();
    ZORVPlatform::SetConfigurationServiceMaker(std::make_shared<ZORVPlatform::PlatformConfigurationServices>());
    Exp::BaseZorvExperience::SetNaturalCanvasScalerMaker([](Engine::GameObject& canvas)
                                                         { canvas.AddComponent<Mosskit::NativeDeviceConstantPixelScaler>(); });
    // The step cameras keep the step navigation's height (its slider above the bottom safe area)
    // free, so the bar does not cover the model. This build has no parts-panel or multi-build
    // preview reserve to add.
    Exp::BaseZorvExperience::SetCameraPaddingSource(
        []
        {
            Exp::BaseZorvExperience::CameraPaddings paddings;
            paddings.StepNavigation = ZORVPlatform::StepNavigationPresentation::GetCameraPadding(
                ZORVPlatform::StepNavigationPresentation::ProgressVisuals::ProgressSlider);
            return paddings;
        });
    // The timeline builder's loader of a sub-model's sub-builds.
    ZORVPlatform::SkuAssetAccessor::SetSubBuildLoaderFactory(
        [](ZORVPlatform::SubBuildLoaderArgs args) -> std::shared_ptr<ZORVPlatform::ISubBuildLoader>
        { return std::make_shared<ZORVPlatform::Loaders::SubBuildLoader::SubBuildLoader>(std::move(args)); });
    // The timeline builder makes the contexts of the experiences' building instructions.
    ZORVPlatform::TimelineContextFactory::SetFactory(&ZORVPlatform::Directing::Timeline::TimelineFactory::CreateFromRequest);
    // The timeline's explosions, function arrows and alignment lines.
    ZORVPlatform::StepEnhancers::InstallStepEnhancers();
    // Media read from the shipped streaming assets map to their copies of the current product.
    VEXO::ModelSDK::QUIBUrlSanitize::InstallStreamingUrlMapper();
    // Snapshots of views (fallback choice covers) render through step visualization's service.
    ZORVPlatform::Snapshotting::InstallImageServiceFactory();

    // The content services. The bundled documents name their addresses under their own base; the
    // configuration hosts point there too, so every request is rebased onto the root.
    const std::string root = ZORVPlatform::ContentRootUrl(options.content);
    std::string placeholder = ZORVPlatform::SampleContentBase;
    placeholder.pop_back();
    Endpoints::LiveConfigurationHost = placeholder;
    Endpoints::QAConfigurationHost = placeholder;
    Endpoints::DevConfigurationHost = placeholder;
    Engine::WebRequestTransport* transport =
        options.transport ? options.transport : &Engine::WebRequestTransport::Default();
    // Besides the root itself, the only local files a request may read are the application's own
    // (streaming assets) and the data disk cache's.
    std::vector<std::string> localFolders{Engine::Application::streamingAssetsPath().string(),
                                          VEXO::ModelSDK::DataDiskCache::DataCachePath().string()};
    Asset::SetWebRequestFactory(std::make_shared<ZORVPlatform::RebasedContentWebRequestFactory>(
        std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>(transport), root,
        ZORVPlatform::SampleContentBase, std::move(localFolders)));
    // The connectivity probes ask the configuration service, rebased onto the same root.
    ZORVPlatform::SetContentRoot(root);
    // Step videos may stream from the hosts of the content services.
    ZORVPlatform::Directing::Transitions::Sequenced::VideoTransition::SetContentHosts(ContentHostsOf(root));
    Asset::SetDiskCacheProvider(options.dataDiskCache ? Asset::DiskCacheProvider(&Asset::ProcessDiskCache) : nullptr);
    if (options.requestOperatorOnFrameLoop)
        RequestOperatorHost::Install();
    else
        RequestOperatorHost::Uninstall();
    // Nothing loaded from an earlier root is reused.
    ZORVPlatform::BiLoadManager::SetCaches(nullptr, nullptr);

    // The launcher the host drives.
    EntryPoint::SetLauncherFactory(options.launcher ? HostLauncherFactory(options) : nullptr);
    return root;
}

void CompositionRoot::Reset()
{
    EntryPoint::SetLauncherFactory(nullptr);

    ZORVPlatform::BiLoadManager::SetCaches(nullptr, nullptr);
    RequestOperatorHost::Uninstall();
    Asset::SetDiskCacheProvider(&Asset::ProcessDiskCache);
    Asset::SetWebRequestFactory(std::make_shared<VEXO::ModelSDK::EngineAssetWebRequestFactory>());
    ZORVPlatform::SetContentRoot({});
    ZORVPlatform::Directing::Transitions::Sequenced::VideoTransition::SetContentHosts({});
    Endpoints::LiveConfigurationHost = Endpoints::DefaultLiveConfigurationHost;
    Endpoints::QAConfigurationHost = Endpoints::DefaultQAConfigurationHost;
    Endpoints::DevConfigurationHost = Endpoints::DefaultDevConfigurationHost;

    ZORVPlatform::SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
    ZORVPlatform::DataModels::ImageServices::SetFactory(nullptr);
    ZORVPlatform::DataModels::ImageServices::SetHostCameraLocator(nullptr);
    ZORVPlatform::TimelineContextFactory::SetFactory(nullptr);
    ZORVPlatform::StepEnhancers::UninstallStepEnhancers();
    ZORVPlatform::PAC::PresentationFactory::SetDefaultOrientationManagerMaker(nullptr);
    Mosskit::InterfaceEvents::OnApplicationQuit();
    ZORVPlatform::SetConfigurationServiceMaker(nullptr);
    Exp::BaseZorvExperience::SetNaturalCanvasScalerMaker(nullptr);
    Exp::BaseZorvExperience::SetCameraPaddingSource(nullptr);
    ZORVPlatform::Utils::ScaleWithBreakpoint::IsTablet = nullptr;
    Mosskit::DisplayUtility::SetExternalDisplayScaleFactor(1.0f);
    Mosskit::DisplayUtility::SetOrientationHandler(nullptr);
    Exp::BaseZorvExperience::SetAudioManagerMaker(nullptr);
    Exp::ExperienceRuntime::Set(nullptr);
    VEXO::ModelSDK::PipelineQuality::Set(nullptr);
    ZORVPlatform::Tracking::DeviceContext::GraphicsTierProvider = nullptr;
    Engine::RenderPipelineManager::SetFrameOverlay(nullptr);
    // A pipeline still current releases its graph's targets through the backend: it goes first.
    Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    Engine::RenderPipelineManager::SetBackend(nullptr);
    ComposedDevice().reset();
    ZORVPlatform::Rendering::QualityManager::SetInstance(nullptr);
    VEXO::ModelSDK::Assets::TextureLoader::StreamingUrlMapper = nullptr;
}

std::shared_ptr<Engine::GlDevice> CompositionRoot::GlDevice()
{
    return ComposedDevice();
}

}  // namespace Tavro
