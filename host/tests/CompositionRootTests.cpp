/*
 * Composes the host's module with different options and checks what the process-wide seams answer
 * afterwards, that CompositionRoot::Reset brings their defaults back, and that the composed parts
 * work together. The fixture gives each test a temporary data folder and a loaded scene, and
 * records the default answers before the test body runs. InstallFakes puts a recognisable fake in
 * the seams, and Observe turns whatever is installed into words, so that a whole state compares as
 * one text. The seams are static state: a test that composes leaves them changed until Reset,
 * which TearDown calls so that the next test starts from the defaults.
 */
#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "FakeHost.h"
#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/render/GlDevice.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "host/EntryPoint.h"
#include "host/HostServiceHandlers.h"
#include "host/QualityRuntime.h"
#include "host/ZorvExperience.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/EngineAssetWebRequest.h"
#include "modelsdk/Assets/Loaders.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Assets/RequestOperatorHost.h"
#include "modelsdk/Cache/DataDiskCache.h"
#include "modelsdk/Providers/Storage.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"
#include "platform/agents-framework/PAC/PresentationFactory.h"
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Utils/NetworkUtils.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Transitions/MediaTransitions.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/Product/BiLoadManager.h"
#include "platform/loading/Product/SkuAssetAccessor.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/TempFolder.h"

using namespace Tavro;
namespace Exp = ZORVPlatform::Experience;
using VEXO::ModelSDK::Asset;
using Endpoints = VEXO::ModelSDK::Storage::BaseEndpoints;

namespace
{

const std::string SampleContent = std::string(ZORV_SOURCE_DIR) + "/samples/content";

// DescribeLauncher recognises this launcher by its type alone, so the methods have nothing to do.
class FakeLauncher final : public IZorvExperience
{
public:
    void StartVanillaExperience(const std::string&) override {}
    void StartKonvoExperience(const std::string&) override {}
    void RequestExperienceExit() override {}
    void CancelLoading() override {}
    void Dispose() override {}
};

// Needs no members: ISubBuildLoader can be created through an empty subclass, and Observe only
// asks for the type.
class FakeSubBuildLoader final : public ZORVPlatform::ISubBuildLoader
{
};

// Create gives null, so Observe has to recognise this factory by its type and must not use a
// request from it.
class FakeWebRequests final : public VEXO::ModelSDK::IAssetWebRequestFactory
{
public:
    std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> Create(const std::string&, const std::string&) override
    {
        return nullptr;
    }
};

/// What each seam answers, in words.
struct Seams
{
    // Tests fill a Seams by position, and all fields are strings. A field added or moved in the
    // middle therefore shifts the expected values after it without a compile error.
    std::string runtime;
    std::string audioManagerMaker;
    std::string orientationManagerMaker;
    std::string subBuildLoaders;
    std::string webRequests;
    std::string diskCache;
    std::string requestOperator;
    std::string launcher;
    std::string configurationHosts;
    std::string streamingCopies;

    // Puts each seam on a line of its own, so a failed comparison shows which seam differs. The
    // tests compare this text and not the struct: a field left out here would not be checked.
    std::string Text() const
    {
        std::ostringstream out;
        out << "runtime: " << runtime << "\naudio manager maker: " << audioManagerMaker
            << "\norientation manager maker: " << orientationManagerMaker << "\nsub-build loaders: " << subBuildLoaders
            << "\nweb requests: " << webRequests << "\ndisk cache: " << diskCache
            << "\nrequest operator: " << requestOperator << "\nlauncher: " << launcher
            << "\nconfiguration hosts: " << configurationHosts << "\nstreaming copies: " << streamingCopies << "\n";
        return out.str();
    }
};

class CompositionRootTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Debug::SetConsoleOutput(false);
        // Made here but destroyed with the fixture, which is after TearDown, so the folder object
        // still exists when TearDown destroys the disk cache.
        data.emplace("zorv-composition");
        Engine::Application::SetRootFolder(data->path());
        Engine::InstallSceneSystems();
        // The scene builds nothing; it is there so that the objects which Observe and the tests
        // create or look up by name have a loaded scene.
        Engine::SceneManager::RegisterScene("Host", [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("Host");
        EntryPoint::Reset();
        // Has to come before any Compose or InstallFakes of the test, because the Reset test takes
        // this state as what the process starts with.
        processDefaults = Observe();
    }
    void TearDown() override
    {
        // Also takes out the fakes whose lambdas hold this fixture's pointer, which must not stay
        // installed once the fixture is gone.
        CompositionRoot::Reset();
        EntryPoint::Reset();
        // The disk cache is a process-wide instance; destroying it keeps the next test from
        // getting the one made during this test.
        VEXO::ModelSDK::DataDiskCache::DestroyInstance();
        Engine::Debug::SetConsoleOutput(true);
    }

    /// A fake in every seam (and caches of the test's own), so a seam that is not set again keeps
    /// answering with the fake.
    void InstallFakes()
    {
        Exp::ExperienceRuntime::Set(fakeRuntime);
        Exp::BaseZorvExperience::SetAudioManagerMaker([] { return std::make_shared<ZORVPlatform::Audio::SilentAudioManager>(); });
        // Observe reports only whether a maker is set and never calls it, so returning null is
        // enough.
        ZORVPlatform::PAC::PresentationFactory::SetDefaultOrientationManagerMaker(
            [](const auto&, const auto&) { return nullptr; });
        ZORVPlatform::SkuAssetAccessor::SetSubBuildLoaderFactory(
            [](ZORVPlatform::SubBuildLoaderArgs) { return std::make_shared<FakeSubBuildLoader>(); });
        Asset::SetWebRequestFactory(std::make_shared<FakeWebRequests>());
        // The null answer alone would look like a composition without a disk cache. Counting the
        // calls is what lets Observe tell the two apart.
        Asset::SetDiskCacheProvider([this]() -> VEXO::ModelSDK::IDataDiskCache* {
            ++fakeDiskCacheCalls;
            return nullptr;
        });
        // Installs no hook and only counts, so an operator made with this installer has no object
        // in the scene.
        VEXO::ModelSDK::RequestOperator::SetFrameHookInstaller([this](VEXO::ModelSDK::RequestOperator&) { ++fakeHooks; });
        EntryPoint::SetLauncherFactory([] { return std::make_shared<FakeLauncher>(); });
        Endpoints::LiveConfigurationHost = Endpoints::QAConfigurationHost = Endpoints::DevConfigurationHost =
            "https://fake.example";
        // These caches have no type of their own to be recognised by; EitherCacheIs compares their
        // addresses.
        ZORVPlatform::BiLoadManager::SetCaches(fakeConfigurationCache, fakeGlobalDataCache);
    }

    // Tries the seams out instead of only looking at them: it makes a loader, a request operator
    // and a launcher, and removes the operator again. That is why it can run several times in one
    // test, before and after a Compose or a Reset.
    Seams Observe()
    {
        Seams s;
        auto& runtime = Exp::ExperienceRuntime::Get();
        s.runtime = &runtime == fakeRuntime.get()                          ? "fake"
                    : dynamic_cast<Exp::NoExperienceRuntime*>(&runtime) ? "stand-in"
                    : dynamic_cast<QualityRuntime*>(&runtime)           ? "quality manager"
                                                                           : "other";
        s.streamingCopies = VEXO::ModelSDK::Assets::TextureLoader::StreamingUrlMapper ? "mapped" : "none";
        s.audioManagerMaker = Exp::BaseZorvExperience::InstalledAudioManagerMaker() ? "installed" : "none";
        s.orientationManagerMaker =
            ZORVPlatform::PAC::PresentationFactory::DefaultOrientationManagerMaker() ? "installed" : "none";
        try
        {
            // Without a factory CreateSubBuildLoader throws a logic_error, which counts as the
            // answer "none". An exception of another kind is not caught and fails the test.
            auto loader = ZORVPlatform::SkuAssetAccessor::CreateSubBuildLoader({});
            s.subBuildLoaders = std::dynamic_pointer_cast<FakeSubBuildLoader>(loader) ? "fake"
                                : std::dynamic_pointer_cast<ZORVPlatform::Loaders::SubBuildLoader::SubBuildLoader>(loader)
                                    ? "timeline builder"
                                    : "other";
        }
        catch (const std::logic_error&)
        {
            s.subBuildLoaders = "none";
        }

        const auto factory = Asset::WebRequestFactory();
        // Only the rebased factory is asked for a request. Its address shows where the content
        // really comes from: the sample base plus "a.json" has to come out as the content root
        // plus "a.json".
        if (std::dynamic_pointer_cast<FakeWebRequests>(factory))
            s.webRequests = "fake";
        else if (std::dynamic_pointer_cast<VEXO::ModelSDK::EngineAssetWebRequestFactory>(factory))
            s.webRequests = "engine";
        else if (std::dynamic_pointer_cast<ZORVPlatform::RebasedContentWebRequestFactory>(factory))
            s.webRequests = "rebased: " + factory->Create("GET", std::string(ZORVPlatform::SampleContentBase) + "a.json")->Url();
        else
            s.webRequests = factory ? "other" : "none";

        // The counter is never set back, so only its change during this call tells whether the
        // fake provider answered.
        const int fakeCallsBefore = fakeDiskCacheCalls;
        auto* cache = Asset::DiskCache();
        // The fake has to be tested first, as it answers null like a missing cache.
        // DataDiskCache::Instance() is reached only when there is a cache to compare, so observing
        // "none" does not ask for the process's instance.
        s.diskCache = fakeDiskCacheCalls != fakeCallsBefore                              ? "fake"
                      : cache == nullptr                                                 ? "none"
                      : cache == VEXO::ModelSDK::DataDiskCache::Instance().get() ? "process"
                                                                                         : "other";

        const int hooksBefore = fakeHooks;
        // The installer runs when an operator is made, so one is made here on purpose. The host
        // object found by name then means the frame loop steps it; no object and no counted call
        // mean that its owner has to.
        VEXO::ModelSDK::RequestOperator::InstancePtr();
        Engine::GameObject* operatorObject = Engine::GameObject::Find(VEXO::ModelSDK::RequestOperatorHost::ObjectName);
        s.requestOperator = fakeHooks != hooksBefore ? "fake" : operatorObject ? "frame loop" : "stepped by its owner";
        // Object and operator both have to go. A leftover object would be found by the next
        // Observe and read as "frame loop", and a leftover operator would keep the installer from
        // running again.
        if (operatorObject)
            Engine::DestroyImmediate(operatorObject);
        VEXO::ModelSDK::RequestOperator::DestroyInstance();

        s.launcher = DescribeLauncher();
        s.configurationHosts =
            Endpoints::LiveConfigurationHost + " " + Endpoints::QAConfigurationHost + " " + Endpoints::DevConfigurationHost;
        return s;
    }

    // Goes the way a real start does, through EntryPoint::InitializeExperiences, and looks at the
    // first experience it returns. No experience at all is the answer "none", which is what a
    // composition with launcher set to false gives.
    std::string DescribeLauncher()
    {
        // Declared first so that it is destroyed last, after the experiences made below.
        HostTests::FakeHost host;
        AndroidNativeAPI::Initialize();
        const auto experiences = EntryPoint::InitializeExperiences();
        if (experiences.empty())
            return "none";
        if (std::dynamic_pointer_cast<FakeLauncher>(experiences.front()))
            return "fake";
        const auto launcher = std::dynamic_pointer_cast<ZorvExperience>(experiences.front());
        if (!launcher)
            return "other";
        // All three handlers have to be the host's own types. A handler that is null or of another
        // type makes its cast null, and the whole answer becomes "without".
        const bool hostAnswers = std::dynamic_pointer_cast<RNBridgeVexoAuthHandler>(launcher->VexoAuthHandler) &&
                                 std::dynamic_pointer_cast<RNSaveToPhotoLibraryHandler>(launcher->SaveToPhotoLibraryProvider) &&
                                 std::dynamic_pointer_cast<RNDeviceSupportPopupHandler>(launcher->DeviceSupportPopupProvider);
        return hostAnswers ? "launcher with the host's answers" : "launcher without the host's answers";
    }

    /// Whether the configuration or the global-data cache is the test's own.
    static bool EitherCacheIs(const std::shared_ptr<ZORVPlatform::ConfigurationAccessorCache>& configuration,
                          const std::shared_ptr<ZORVPlatform::GlobalDataAccessorCache>& globalData)
    {
        // Joined with "or" because the tests expect false: if only the configuration cache were
        // replaced and the global-data cache kept, the result would be true and the test would
        // fail.
        return &ZORVPlatform::BiLoadManager::ConfigurationCache() == configuration.get() ||
               &ZORVPlatform::BiLoadManager::GlobalDataCache() == globalData.get();
    }

    std::optional<ZorvTesting::TempFolder> data;
    Seams processDefaults;
    // The fixture keeps its own pointer to this runtime and to the caches below. They stay alive
    // after being replaced, so a new object cannot get the same address and be taken for the fake.
    std::shared_ptr<Exp::NoExperienceRuntime> fakeRuntime = std::make_shared<Exp::NoExperienceRuntime>();
    std::shared_ptr<ZORVPlatform::ConfigurationAccessorCache> fakeConfigurationCache =
        std::make_shared<ZORVPlatform::ConfigurationAccessorCache>();
    std::shared_ptr<ZORVPlatform::GlobalDataAccessorCache> fakeGlobalDataCache =
        std::make_shared<ZORVPlatform::GlobalDataAccessorCache>();
    int fakeDiskCacheCalls = 0;
    int fakeHooks = 0;
};

}  // namespace

// Whatever was installed before, Compose sets every seam: the stand-ins of the layers this build
// lacks, the content services, and the launcher, as the desktop host and zorv-tool ask for them.
TEST_F(CompositionRootTest, ComposeSetsEverySeamToThisBuildsImplementation)
{
    Engine::WebRequestTransport ownTransport;
    const std::string root = ZORVPlatform::ContentRootUrl(SampleContent);
    // Observe joins the live, QA and dev hosts with spaces, hence the same text three times. The
    // hosts do not name the real folder; it is the web request factory that turns sample addresses
    // into addresses under root.
    const std::string placeholderHosts = "file:///samples/content file:///samples/content file:///samples/content";

    CompositionOptions desktop;
    desktop.content = SampleContent;
    // Starts as a copy, so the two cases differ only in the four options set below. The transport
    // does not show in Seams and has a test of its own.
    CompositionOptions tool = desktop;
    tool.transport = &ownTransport;
    tool.requestOperatorOnFrameLoop = false;
    tool.dataDiskCache = false;
    tool.launcher = false;

    const struct
    {
        const char* name;
        CompositionOptions options;
        Seams expected;
    } cases[] = {
        {"desktop host", desktop,
         {"quality manager", "installed", "installed", "timeline builder", "rebased: " + root + "a.json", "process", "frame loop",
          "launcher with the host's answers", placeholderHosts, "mapped"}},
        {"zorv-tool", tool,
         {"quality manager", "installed", "installed", "timeline builder", "rebased: " + root + "a.json", "none", "stepped by its owner",
          "none", placeholderHosts, "mapped"}},
    };
    for (const auto& c : cases)
    {
        // Installed again for each case, on top of the composition before. "None" therefore has to
        // be set as well: with dataDiskCache false, Compose must take the fake provider out, or
        // the answer would stay "fake".
        InstallFakes();
        EXPECT_EQ(CompositionRoot::Compose(c.options), root) << c.name;
        EXPECT_EQ(Observe().Text(), c.expected.Text()) << c.name;
        EXPECT_FALSE(EitherCacheIs(fakeConfigurationCache, fakeGlobalDataCache)) << c.name << ": the caches start afresh";
    }
}

// The assets' requests go out on the transport the program pumps, not on the engine's default.
TEST_F(CompositionRootTest, AssetRequestsGoOutOnTheTransportTheProgramChose)
{
    Engine::WebRequestTransport ownTransport;
    CompositionOptions options;
    options.content = SampleContent;
    options.transport = &ownTransport;
    options.launcher = false;
    CompositionRoot::Compose(options);

    auto request = Asset::WebRequestFactory()->Create("GET", std::string(ZORVPlatform::SampleContentBase) + "products/70001/recipe.json");
    // Checked apart from the request, so that a missing sample file is not mistaken for a request
    // that went wrong.
    ASSERT_TRUE(std::filesystem::exists(SampleContent + "/products/70001/recipe.json"));
    request->Send();
    // Only the test's own transport is pumped, so a request sent on another one would not finish
    // here. The loop ends after 200 pumps, at least 200 ms with the sleeps, instead of hanging,
    // and the assertion after it reports the failure.
    for (int pump = 0; pump < 200 && !request->IsDone(); ++pump)
    {
        ownTransport.Pump(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->IsDone());
    // The content is a local folder, yet a successful read answers 200 as a web server would.
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_FALSE(request->DownloadedData().empty());
}

// Step videos may stream from the host of an https content root only; a folder names no host, and
// Reset forgets the hosts.
TEST_F(CompositionRootTest, VideoContentHostsComeFromTheContentRoot)
{
    using ZORVPlatform::Directing::Transitions::Sequenced::VideoTransition;
    const struct
    {
        std::string content;
        std::vector<std::string> hosts;
    } cases[] = {
        {"https://cdn.example.com/tree/", {"cdn.example.com"}},
        {"https://user@Media.Example.com:8443/tree/", {"Media.Example.com"}},
        {"http://cdn.example.com/tree/", {}},
        {SampleContent, {}},
    };
    for (const auto& c : cases)
    {
        CompositionOptions options;
        options.content = c.content;
        options.launcher = false;
        CompositionRoot::Compose(options);
        EXPECT_EQ(VideoTransition::ContentHosts(), c.hosts) << c.content;
        CompositionRoot::Reset();
        EXPECT_TRUE(VideoTransition::ContentHosts().empty()) << c.content;
    }
    CompositionOptions options;
    options.content = "https://cdn.example.com/tree/";
    options.launcher = false;
    CompositionRoot::Compose(options);
    // A host below the content host is allowed. The two addresses after it each break one rule:
    // another domain, and http in place of https.
    EXPECT_TRUE(VideoTransition::IsAllowedVideoUrl("https://sub.cdn.example.com/v.mp4"));
    EXPECT_FALSE(VideoTransition::IsAllowedVideoUrl("https://cdn.example.org/v.mp4"));
    EXPECT_FALSE(VideoTransition::IsAllowedVideoUrl("http://cdn.example.com/v.mp4"));
}

// Reset puts back what the process starts with, whatever was installed after the composition.
TEST_F(CompositionRootTest, ResetPutsEverySeamBackToItsDefault)
{
    // Compared with fixed words first; otherwise a state left over from an earlier test could pass
    // as the default on both sides of the comparison below.
    EXPECT_EQ(processDefaults.Text(), (Seams{"stand-in", "none", "none", "none", "engine", "process", "stepped by its owner",
                                             "none",
                                             std::string(Endpoints::DefaultLiveConfigurationHost) + " " +
                                                 Endpoints::DefaultQAConfigurationHost + " " +
                                                 Endpoints::DefaultDevConfigurationHost,
                                             "none"}
                                           .Text()));
    CompositionOptions options;
    options.content = SampleContent;
    CompositionRoot::Compose(options);
    // The fakes go in after Compose, so Reset meets values that Compose did not set and has to
    // write the defaults whatever it finds.
    InstallFakes();
    CompositionRoot::Reset();
    EXPECT_EQ(Observe().Text(), processDefaults.Text());
    EXPECT_FALSE(EitherCacheIs(fakeConfigurationCache, fakeGlobalDataCache));
}

// A configuration loaded in the composed module carries the experiences' theme manager and its
// A/B tests as the framework's records; without the composition it has neither.
TEST_F(CompositionRootTest, TheConfigurationHoldsTheThemeManagerAndTheAbTestRecords)
{
    // The second A/B test has only a title, to show what fields missing from the text become.
    const std::string text = R"({"configuration":{"assets":[],"zorvservices":[],"customvalues":{},
        "abTests":[{"title":"one","isEnabled":true,"testAChance":30,"locales":["en-us"]},{"title":"two"}]}})";
    CompositionOptions options;
    options.content = SampleContent;
    options.launcher = false;
    CompositionRoot::Compose(options);
    auto accessor = ZORVPlatform::ConfigurationLoader::BuildAccessor(text, nullptr, nullptr);
    const auto themes = ZORVPlatform::PlatformConfigurationServices::FranchiseManagerOf(*accessor);
    // Both pointers are asserted before use, since the lines after them dereference the manager
    // and its data.
    ASSERT_TRUE(themes);
    ASSERT_TRUE(themes->CurrentFranchiseData());
    EXPECT_EQ(themes->CurrentFranchiseData()->ThemeName, "Default");
    const auto config = ZORVPlatform::PlatformConfigurationServices::AbTestFrameworkConfigOf(*accessor);
    ASSERT_EQ(config.AbTests->size(), 2u);
    EXPECT_EQ(config.AbTests->at(0).title, "one");
    EXPECT_TRUE(config.AbTests->at(0).isEnabled);
    EXPECT_EQ(config.AbTests->at(0).testAChance, 30);
    EXPECT_EQ(config.AbTests->at(0).locales, std::vector<std::string>{"en-us"});
    // A list that is missing from the text has no value at all, which is different from an empty
    // list.
    EXPECT_FALSE(config.AbTests->at(1).locales.has_value());
    accessor->Dispose();

    CompositionRoot::Reset();
    // Built from the same text after Reset, so whatever differs from the first accessor comes from
    // the composition and not from the configuration.
    auto plain = ZORVPlatform::ConfigurationLoader::BuildAccessor(text, nullptr, nullptr);
    EXPECT_FALSE(plain->FranchiseManager);
    EXPECT_EQ(ZORVPlatform::PlatformConfigurationServices::AbTestFrameworkConfigOf(*plain).AbTests->size(), 2u)
        << "the records are read from the elements all the same";
}

// The render pipeline reads the quality manager through its own seam, and the platform pipeline
// the experience manager swaps in is the model SDK's pipeline in the engine's slot.
TEST_F(CompositionRootTest, TheRuntimeInstallsTheRenderPipelineAndItsQualitySeam)
{
    // Get returns a reference, so the cast is made on its address; null would mean that a
    // different implementation is installed. The same check at the end shows that Reset brought
    // this one back.
    EXPECT_NE(dynamic_cast<VEXO::ModelSDK::FixedPipelineQuality*>(&VEXO::ModelSDK::PipelineQuality::Get()), nullptr);
    CompositionOptions options;
    options.content = SampleContent;
    CompositionRoot::Compose(options);
    EXPECT_NE(dynamic_cast<HostPipelineQuality*>(&VEXO::ModelSDK::PipelineQuality::Get()), nullptr);

    // The platform pipeline is loaded as a resource by name, so the folder has to be on the search
    // path before LoadPlatformPipeline. The path is process-wide and is cleared again below.
    Engine::Resources::AddSearchPath(std::string(ZORV_SOURCE_DIR) + "/resources");
    auto& runtime = Exp::ExperienceRuntime::Get();
    const auto previous = runtime.CurrentRenderPipeline();
    const auto platform = runtime.LoadPlatformPipeline();
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->Name(), Exp::ExperienceRuntime::PlatformPipelineResource);
    runtime.SetRenderPipeline(platform);
    EXPECT_EQ(runtime.CurrentRenderPipeline(), platform);
    EXPECT_NE(VEXO::ModelSDK::VexoRenderPipeline::Instance(), nullptr);
    // The previous pipeline goes back in before the platform one is unloaded, so the pipeline in
    // use is never the one being unloaded. There was none before, which is why the current
    // pipeline is expected to be null.
    runtime.SetRenderPipeline(previous);
    runtime.UnloadPlatformPipeline(platform);
    EXPECT_EQ(Engine::RenderPipelineManager::currentPipeline(), nullptr);
    Engine::Resources::ClearSearchPaths();

    CompositionRoot::Reset();
    EXPECT_NE(dynamic_cast<VEXO::ModelSDK::FixedPipelineQuality*>(&VEXO::ModelSDK::PipelineQuality::Get()), nullptr);
}

// The device context that every usage event carries names the quality manager's target tier
// once composed (it said "None" whatever the tier was).
TEST_F(CompositionRootTest, TheDeviceContextNamesTheQualityTier)
{
    // Made before the composition and asked again after each change. One object giving "None",
    // "High", "Low" and "None" shows that the tier is looked up at each TrackingData call and not
    // kept from construction.
    ZORVPlatform::Tracking::DeviceContext device;
    EXPECT_EQ(device.TrackingData()["graphics_tier"], "None");
    CompositionOptions options;
    options.content = SampleContent;
    CompositionRoot::Compose(options);
    auto& quality = ZORVPlatform::Rendering::QualityManager::MakeInstance();
    // The quality manager outlives this block of checks, so its tier is noted here and put back
    // before Reset.
    const auto before = quality.TargetQualityTier();
    // Two tiers are tried so that a fixed answer, or one that does not follow a change, cannot
    // pass.
    for (const auto& [tier, name] : {std::pair{ZORVPlatform::Rendering::SrpGraphicsTier::High, "High"},
                                     std::pair{ZORVPlatform::Rendering::SrpGraphicsTier::Low, "Low"}})
    {
        quality.SetTargetQualityTier(tier);
        EXPECT_EQ(device.TrackingData()["graphics_tier"], name);
    }
    quality.SetTargetQualityTier(before);
    CompositionRoot::Reset();
    EXPECT_EQ(device.TrackingData()["graphics_tier"], "None");
}

// Composed for the desktop host, the platform pipeline the runtime swaps in draws on the GL
// backend when a device can be made: a camera's clear colour is in the read-back screen. Batch runs
// and tools draw on a recording backend that keeps counts only; Reset drops the device.
TEST_F(CompositionRootTest, TheRuntimeDrawsOnTheGlBackendWhenADeviceExists)
{
    // Makes a device only to learn whether this machine can, and drops it at once. The
    // expectations below follow the answer, so the test also runs where there is no GL.
    const bool deviceExists = Engine::GlDevice::Create() != nullptr;
    Engine::Resources::AddSearchPath(std::string(ZORV_SOURCE_DIR) + "/resources");
    for (const bool glRendering : {true, false})
    {
        SCOPED_TRACE(glRendering ? "GL asked for" : "recording asked for");
        CompositionOptions options;
        options.content = SampleContent;
        options.launcher = false;
        options.glRendering = glRendering;
        CompositionRoot::Compose(options);
        // Asking for GL is not enough: without a device the composition falls back to the
        // recording backend, and GlDevice() is null.
        const bool gl = glRendering && deviceExists;
        const auto backend = Engine::RenderPipelineManager::backend();
        ASSERT_NE(backend, nullptr);
        EXPECT_EQ(backend->name(), gl ? "gl" : "recording");
        EXPECT_EQ(CompositionRoot::GlDevice() != nullptr, gl);
        if (!gl)
        {
            auto* recording = dynamic_cast<Engine::RecordingBackend*>(backend.get());
            ASSERT_NE(recording, nullptr);
            EXPECT_FALSE(recording->recordDetails) << "a long run must not keep every operation";
            continue;
        }

        auto& runtime = Exp::ExperienceRuntime::Get();
        const auto platform = runtime.LoadPlatformPipeline();
        ASSERT_NE(platform, nullptr);
        runtime.SetRenderPipeline(platform);
        // A small screen keeps the read-back cheap, and the picture must come back in exactly this
        // size.
        Engine::Screen::SetResolution(32, 24);
        auto* object = Engine::GameObject::Create("HostCamera");
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1.0f};
        // No bloom: the clear colour comes back as it was set.
        object->AddComponent<VEXO::ModelSDK::KRPCamera>()->BloomIntensity = 0.0f;
        Engine::RenderPipelineManager::RenderFrame();
        const auto picture = Engine::ReadBackbuffer(*backend);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), 32);
        EXPECT_EQ(picture->height(), 24);
        // The pixels are stored row by row, 32 to a row, so 12 * 32 + 16 = 400 is row 12, column
        // 16, the middle of the 32 by 24 picture.
        const auto centre = picture->GetPixels32()[static_cast<std::size_t>(12 * 32 + 16)];
        // The clear colour in bytes: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. The
        // tolerance of 3 leaves room for rounding on the way through the pipeline.
        EXPECT_NEAR(centre.r, 51, 3);
        EXPECT_NEAR(centre.g, 102, 3);
        EXPECT_NEAR(centre.b, 153, 3);
        // The camera goes first, then the pipeline is taken out of use, and only then is it
        // unloaded; the next pass composes anew.
        Engine::DestroyImmediate(object);
        runtime.SetRenderPipeline(nullptr);
        runtime.UnloadPlatformPipeline(platform);
    }
    Engine::Resources::ClearSearchPaths();
    CompositionRoot::Reset();
    EXPECT_EQ(CompositionRoot::GlDevice(), nullptr);
    // Reset leaves a recording backend in place and not an empty slot, so backend() can be used
    // without a check.
    EXPECT_EQ(Engine::RenderPipelineManager::backend()->name(), "recording");
}

// The connectivity probe asks the configuration service of the content root, not a host of its
// own: a probed failure then means the content cannot be reached.
TEST_F(CompositionRootTest, TheConnectivityProbeAsksTheContentRootsConfigurationService)
{
    const struct
    {
        // A plain pointer is enough here, because SampleContent is a constant that lives as long
        // as the program. The second root lacks the final slash and the third has it; both must
        // give an address with exactly one slash before "configs".
        const char* content;
        std::string probe;
    } cases[] = {
        {SampleContent.c_str(), ZORVPlatform::ContentRootUrl(SampleContent) + "configs/zorv/zorvcomponent/"},
        {"https://content.example/tree", "https://content.example/tree/configs/zorv/zorvcomponent/"},
        {"http://127.0.0.1:8123/", "http://127.0.0.1:8123/configs/zorv/zorvcomponent/"},
    };
    for (const auto& c : cases)
    {
        CompositionOptions options;
        options.content = c.content;
        options.launcher = false;
        CompositionRoot::Compose(options);
        EXPECT_EQ(ZORVPlatform::Utils::NetworkUtils::DefaultProbeAddress(), c.probe) << c.content;
    }
    CompositionRoot::Reset();
    EXPECT_EQ(ZORVPlatform::Utils::NetworkUtils::DefaultProbeAddress(),
              std::string(Endpoints::DefaultLiveConfigurationHost) + "/configs/zorv/zorvcomponent/");
}

// The design system: the interface events watch the display from the composition on and stop at
// quit or Reset; a batch run lays out at the profile's density; the tablet test reaches the
// framework's breakpoint scaler.
// The timelines the experiences build keep the step navigation's height free at the bottom of their
// step cameras (without the source, every padding of the global padding is 0 and the bar covers the
// model); Reset takes the source out again.
TEST_F(CompositionRootTest, TheStepCamerasKeepTheStepNavigationsHeightFree)
{
    // The step navigation keeps its camera padding in static state. It is cleared before and
    // after, so neither an earlier test nor this one decides a value it should not.
    ZORVPlatform::StepNavigationPresentation::ResetCameraPaddingForTests();
    CompositionOptions options;
    options.content = SampleContent;
    CompositionRoot::Compose(options);
    const auto& source = Exp::BaseZorvExperience::InstalledCameraPaddingSource();
    ASSERT_TRUE(source);
    const auto paddings = source();
    // Checked before the comparison below, which would also hold if both sides were 0.
    EXPECT_GT(paddings.StepNavigation, 0.0f);
    EXPECT_EQ(paddings.StepNavigation,
              ZORVPlatform::StepNavigationPresentation::GetCameraPadding(
                  ZORVPlatform::StepNavigationPresentation::ProgressVisuals::ProgressSlider));
    // The source fills only the step navigation's padding; the other two stay at 0.
    EXPECT_EQ(paddings.ElementOverview, 0.0f);
    EXPECT_EQ(paddings.MultiBuildPreview, 0.0f);
    CompositionRoot::Reset();
    EXPECT_FALSE(Exp::BaseZorvExperience::InstalledCameraPaddingSource());
    ZORVPlatform::StepNavigationPresentation::ResetCameraPaddingForTests();
}

TEST_F(CompositionRootTest, ComposeStartsTheInterfaceEventsAndScalesBatchRunsByTheProfile)
{
    // Quit and batch mode are process-wide, so the test starts from a fresh Application and resets
    // it again at the end, after its own Quit.
    Engine::Application::ResetForTests();
    Mosskit::DisplayUtility::ResetForTests();  // no density cached by an earlier test
    Engine::DisplayInfo display;
    // A density other than 1 is needed to tell the scale with the profile from the scale without
    // it.
    display.density = 3.0f;
    Engine::Screen::SetDisplay(display);
    CompositionOptions options;
    options.content = SampleContent;

    // Set before Compose, so that the composition is made for a batch run. The factor is then 3.0
    // while composed and 1.0 after Reset; outside batch mode it is 3.0 from the display.
    Engine::Application::SetBatchMode(true);
    CompositionRoot::Compose(options);
    EXPECT_TRUE(Mosskit::InterfaceEvents::IsStarted());
    EXPECT_FLOAT_EQ(Mosskit::DisplayUtility::GetDisplayScaleFactor(), 3.0f);
    // IsTablet is a replaceable function that is empty without a composition, so it is checked
    // before it is called.
    ASSERT_TRUE(ZORVPlatform::Utils::ScaleWithBreakpoint::IsTablet);
    EXPECT_EQ(ZORVPlatform::Utils::ScaleWithBreakpoint::IsTablet(), Mosskit::DisplayUtility::IsTablet());
    const auto& scaler = ZORVPlatform::Experience::BaseZorvExperience::InstalledNaturalCanvasScalerMaker();
    ASSERT_TRUE(scaler);
    // The maker works on an object that already exists: the canvas gets its Canvas component
    // first, and the maker then has to add the scaler.
    auto* canvas = Engine::GameObject::CreateUI("NaturalScalingCanvas");
    canvas->AddComponent<Engine::Canvas>();
    scaler(*canvas);
    EXPECT_TRUE(canvas->GetComponent<Mosskit::NativeDeviceConstantPixelScaler>());
    Engine::DestroyImmediate(canvas);

    CompositionRoot::Reset();
    EXPECT_FALSE(Mosskit::InterfaceEvents::IsStarted());
    EXPECT_FALSE(ZORVPlatform::Utils::ScaleWithBreakpoint::IsTablet);
    EXPECT_FALSE(ZORVPlatform::Experience::BaseZorvExperience::InstalledNaturalCanvasScalerMaker());
    EXPECT_FLOAT_EQ(Mosskit::DisplayUtility::GetDisplayScaleFactor(), 1.0f);  // batch mode: the factor alone

    Engine::Application::SetBatchMode(false);
    // Composed a second time because the Reset above stopped the interface events. Unless they run
    // again, finding them stopped after Quit would prove nothing.
    CompositionRoot::Compose(options);
    EXPECT_FLOAT_EQ(Mosskit::DisplayUtility::GetDisplayScaleFactor(), 3.0f);  // the density itself
    // Checked before Reset is called, so it is the quit alone that has stopped the events.
    Engine::Application::Quit();
    EXPECT_FALSE(Mosskit::InterfaceEvents::IsStarted());
    CompositionRoot::Reset();
    Engine::Application::ResetForTests();
    Engine::Screen::Reset();
}
