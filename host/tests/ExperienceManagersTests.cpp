#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "host/ExperienceManagers.h"

#include "FakeHost.h"
#include "engine/core/Debug.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/java/DisplayJavaClasses.h"
#include "engine/scene/java/JavaInterop.h"
#include "engine/scene/systems/SceneSystems.h"
#include "host/CompositionRoot.h"
#include "host/EntryPoint.h"
#include "host/HostServiceHandlers.h"
#include "modelsdk/Assets/AssetSizeMonitor.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Bundles/BundleAssets.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/Experience/Root/ExperienceDebugRequests.h"
#include "platform/agents-framework/Services/Localization/LocalizationTables.h"
#include "platform/agents/LoadingScreen/LoadingScreenPresentation.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"
#include "platform/agents/StepView/BaseTimelineViewControl.h"
#include "platform/agents/StepView/CreateTimelineViewOptions.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "platform/agents/StepView/StepViewStandIns.h"
#include "platform/agents/StepView/TimelineViewParts.h"
#include "platform/loading/Quality/QualityManager.h"
#include "testing/LoopbackContentServer.h"
#include "testing/LoopbackListener.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/TempFolder.h"

using namespace Tavro;

namespace
{

const std::string SampleContent = std::string(ZORV_SOURCE_DIR) + "/samples/content";

class ExperienceManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Debug::SetConsoleOutput(false);
        data.emplace("zorv-host-managers");
        Engine::Application::SetRootFolder(data->path());
        Engine::PlayerPrefs::Close();
        Engine::InstallSceneSystems();
        Engine::Application::InstallFrameHooks();
        Engine::SceneManager::RegisterScene("Host", [](Engine::Scene&) {});
        Engine::SceneManager::RegisterScene(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName,
                                            [](Engine::Scene&) {});
        Engine::SceneManager::LoadScene("Host");
        Engine::Screen::Reset();
        Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);
        Engine::Screen::SetSleepTimeout(30);
        _savedMemory = Engine::SystemInfo::systemMemorySize;
        EntryPoint::Reset();
        auth = std::make_shared<RNBridgeVexoAuthHandler>();
        photos = std::make_shared<RNSaveToPhotoLibraryHandler>();
        UseContent(SampleContent);
    }
    void TearDown() override
    {
        EntryPoint::Reset();
        CompositionRoot::Reset();
        VEXO::ModelSDK::RequestOperator::DestroyInstance();
        Engine::SystemInfo::systemMemorySize = _savedMemory;
        ZORVPlatform::Rendering::QualityManager::OverrideMemorySize = 0;
        Engine::Screen::Reset();
        Engine::PlayerPrefs::Close();
        Engine::Debug::SetConsoleOutput(true);
    }

    // Frames of 16 ms with a little wall-clock time for the file transfers.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000)
    {
        return Engine::PlayerLoop::Instance().AdvanceUntil(
            [&] {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                return done();
            },
            maxFrames, 0.016f);
    }
    // The module as the desktop host composes it, without the data disk cache, and a launcher
    // whose login and photo handlers the test holds.
    void UseContent(const std::string& folder)
    {
        CompositionOptions options;
        options.content = folder;
        options.dataDiskCache = false;
        CompositionRoot::Compose(options);
        EntryPoint::SetLauncherFactory([this] {
            auto launcher = std::make_shared<ZorvExperience>(std::make_shared<ZorvExperienceEventRNBridge>(),
                                                             std::make_shared<HostExperienceManagerFactory>(logLevel));
            launcher->VexoAuthHandler = auth;
            launcher->SaveToPhotoLibraryProvider = photos;
            if (devicePopups)
                launcher->DeviceSupportPopupProvider = devicePopups;
            return launcher;
        });
    }
    // A copy of the samples whose product's recipe lists no building instruction.
    std::string SamplesWithoutInstructions()
    {
        const std::filesystem::path copy = data->path() / "no-instructions";
        std::filesystem::copy(SampleContent, copy, std::filesystem::copy_options::recursive);
        const auto recipePath = copy / "products" / "70001" / "recipe.json";
        Engine::Json recipe = Engine::Json::parse(Engine::File::ReadAllText(recipePath.string()));
        recipe["BuildingInstructions"] = Engine::Json::array();
        Engine::File::WriteAllText(recipePath.string(), recipe.dump());
        return copy.string();
    }
    int Count(const std::string& name) { return static_cast<int>(host.Calls(name).size()); }
    void Boot()
    {
        EntryPoint::OnInitialized();
        ASSERT_TRUE(RunUntil([this] { return Count("OnPluvoLoaded") == 1; }, 100));
    }
    void Launch(const std::string& json) { host.Invoke("OnStartVanillaExperience", {json}); }
    Engine::Json Report(const std::string& call, std::size_t i = 0)
    {
        return Engine::ParseJson(host.Calls(call).at(i).Text());
    }

    HostTests::FakeHost host;
    // The level the launched experiences log at (none: the launch settings' default).
    std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> logLevel;
    std::optional<ZorvTesting::TempFolder> data;
    std::shared_ptr<RNBridgeVexoAuthHandler> auth;
    std::shared_ptr<RNSaveToPhotoLibraryHandler> photos;
    // The host's device-support popups; none: the launcher's default provider.
    std::shared_ptr<RNDeviceSupportPopupHandler> devicePopups;

private:
    int _savedMemory = 0;
};

}  // namespace

TEST_F(ExperienceManagersTest, TheSampleProductLoadsAndTheExitRestoresTheScreen)
{
    EntryPoint::OnInitialized();
    Engine::PlayerLoop::Instance().RunFrames(5, 0.016f);  // 80 ms
    EXPECT_EQ(Count("OnPluvoLoaded"), 0);
    ASSERT_TRUE(RunUntil([this] { return Count("OnPluvoLoaded") == 1; }, 10));
    EXPECT_EQ(host.proxiesReceived, 1) << "the callbacks were handed over before OnPluvoLoaded";

    Launch(R"({"productNumber":"70001","userId":"u-1","locale":"en-us","exitDelay":-3000})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 1; })) << ::testing::PrintToString(host.Names());
    EXPECT_EQ(host.Calls("OnSkuLoaded").at(0).Text(), "70001");
    ASSERT_GE(Count("OnLoadingProgress"), 1);
    EXPECT_FLOAT_EQ(Report("OnLoadingProgress", Count("OnLoadingProgress") - 1).value("progress", 0.0f), 1.0f);
    EXPECT_EQ(Report("OnSetLoadingScreenProductId").value("id", std::string()), "70001");
    EXPECT_EQ(Count("OnLoadingError"), 0);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), -1) << "the screen never sleeps during the experience";
    {
        // The first path opens in the step view, which takes the loading screen's place: the
        // first step opens its bag, and after Next the step's bricks fade in.
        Engine::PlayerLoop::Instance().RunFrames(60, 0.016f);
        EXPECT_EQ(Count("OnHideLoadingScreen"), 1);
        ASSERT_EQ(Engine::GameObject::FindObjectsOfType<
                      ZORVPlatform::Agents::AbstractTimelineView::BaseTimelineViewPresentation>()
                      .size(),
                  1u);
        ZORVPlatform::Agents::AbstractTimelineView::DebugRequestStepViewInput next(
            ZORVPlatform::Agents::AbstractTimelineView::DebugRequestStepViewInput::Input::Next, 0);
        EXPECT_NE(EntryPoint::HandleDebugRequest(next), nullptr) << "the step view answers";
        Engine::PlayerLoop::Instance().RunFrames(60, 0.016f);
        int visible = 0;
        for (const auto* brick : Engine::GameObject::FindObjectsOfType<VEXO::ModelSDK::Model::SceneBrick>())
            visible += brick->IsVisible() ? 1 : 0;
        EXPECT_GT(visible, 0) << "the first step's bricks are shown";
    }

    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeRight);
    auto login = auth->Login();  // an agent waits for the host's login
    std::vector<std::string> photoAnswers;
    photos->SavePhotoToLibrary(
        "first.png", [&](bool saved) { photoAnswers.push_back(saved ? "first saved" : "first not saved"); });
    host.Invoke("OnRequestExperienceExit");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 200));
    const auto exit = Report("OnExitZorv");
    EXPECT_EQ(exit.value("experienceType", std::string()), "ZORV");
    EXPECT_EQ(exit.value("skuId", std::string()), "70001") << "the host hears which product was left";
    ASSERT_TRUE(login.IsCompletedSuccessfully()) << "the leaving experience ends the login wait";
    EXPECT_FALSE(login.Result().success);
    EXPECT_EQ(photoAnswers, std::vector<std::string>{"first not saved"})
        << "the leaving experience ends the photo wait";
    EXPECT_TRUE(exit.value("isZorvSupported", false));
    EXPECT_EQ(Engine::Screen::orientation(), Engine::ScreenOrientation::Portrait);
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
    ASSERT_TRUE(Engine::SceneManager::GetActiveScene());
    EXPECT_EQ(Engine::SceneManager::GetActiveScene()->name(), "Host");
    EXPECT_EQ(Engine::SceneManager::GetSceneByName(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName),
              nullptr);
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<ZORVPlatform::Agents::LoadingScreen::LoadingScreenPresentation>()
                    .empty())
        << "the exit takes the loading screen away";

    // The finished launch no longer counts as running: the next start is taken.
    Launch(R"({"productNumber":"70001"})");
    EXPECT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 2; }));
    photos->SavePhotoToLibrary("second.png", [&](bool saved)
                               { photoAnswers.push_back(saved ? "second saved" : "second not saved"); });
    host.Invoke("OnSaveToPhotoLibraryHandled", {true});
    EXPECT_EQ(photoAnswers, (std::vector<std::string>{"first not saved", "second saved"}))
        << "the next launch's request takes the host's answer";
    host.Invoke("OnRequestExperienceExit");
    EXPECT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 2; }, 200));
}

TEST_F(ExperienceManagersTest, TheStepBarIsLaidOutInPointsInsideTheSafeArea)
{
    // The application's resources (the bar's safe-zone settings) and a display that answers
    // through the platform's classes, insets included.
    Engine::Resources::AddSearchPath(std::string(ZORV_SOURCE_DIR) + "/resources");
    Engine::RegisterDisplayJavaClasses();
    struct Profile
    {
        const char* name;
        int width, height;
        float density;
        Engine::Rect safeArea;  // pixels, origin lower left; empty: the whole screen
        float left, bottom;     // where the bar's lower-left corner belongs, in pixels
    };
    // The bar's safe zone keeps at least 24 points left and 20 points below, more where the
    // display's insets reach further (141 px = 47 points left and 63 px = 21 points below).
    const std::vector<Profile> profiles = {
        {"desktop, density 1", 1920, 1080, 1.0f, {}, 24.0f, 20.0f},
        {"phone without insets, density 3", 2532, 1170, 3.0f, {}, 72.0f, 60.0f},
        {"phone with notch and home bar, density 3",
         2532,
         1170,
         3.0f,
         {141.0f, 63.0f, 2250.0f, 1107.0f},
         141.0f,
         63.0f},
    };
    Boot();
    float pointHeight = 0.0f;
    int launches = 0;
    for (const Profile& p : profiles)
    {
        Engine::DisplayInfo display;
        display.width = p.width;
        display.height = p.height;
        display.xdpi = display.ydpi = 460.0f;
        display.density = p.density;
        display.safeArea = p.safeArea;
        Engine::Screen::SetDisplay(display);
        Launch(R"({"productNumber":"70001"})");
        ++launches;
        ASSERT_TRUE(RunUntil([&] { return Count("OnExperienceStart") == launches; })) << p.name;
        Engine::PlayerLoop::Instance().RunFrames(60, 0.016f);
        const auto bars = Engine::GameObject::FindObjectsOfType<ZORVPlatform::StepNavigationPresentation>();
        ASSERT_EQ(bars.size(), 1u) << p.name;
        ASSERT_NE(bars[0]->_previousButton, nullptr);
        // The bar (the back button's parent) spans the safe zone's width from its lower edge.
        auto* button = bars[0]->_previousButton->gameObject()->GetComponent<Engine::RectTransform>();
        const auto bar = dynamic_cast<Engine::RectTransform*>(button->parent())->GetWorldCorners();
        EXPECT_NEAR(bar[0].x, p.left, 1.0f) << p.name;
        EXPECT_NEAR(bar[0].y, p.bottom, 1.0f) << p.name;
        EXPECT_NEAR(button->GetWorldCorners()[0].x, p.left, 1.0f) << p.name;
        const float height = button->GetWorldCorners()[1].y - button->GetWorldCorners()[0].y;
        if (p.density == 1.0f)
            pointHeight = height;
        else
            EXPECT_NEAR(height, pointHeight * p.density, 1.0f)
                << p.name << ": the button keeps its size in points";
        host.Invoke("OnRequestExperienceExit");
        ASSERT_TRUE(RunUntil([&] { return Count("OnExperienceExitEnd") == launches; }, 200)) << p.name;
    }
    EXPECT_GT(pointHeight, 40.0f);
    for (const char* name :
         {"android.util.DisplayMetrics", Engine::AndroidPlayerClassName, "android.app.Activity",
          "android.view.WindowManager", "android.view.Display", "com.vexo.sdk.zorv.tools.ui.DisplayUtility"})
        Engine::JavaRegistry::UnregisterClass(name);
    Engine::Resources::ClearSearchPaths();
}

TEST_F(ExperienceManagersTest, AnUnsupportedProductEndsWithOnExitZorvOnly)
{
    Engine::SystemInfo::systemMemorySize = 1024;  // 1 GB; the sample product needs more than 2
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; }));
    Engine::PlayerLoop::Instance().RunFrames(30, 0.016f);
    const auto report = Report("OnExitZorv");
    EXPECT_FALSE(report.value("isZorvSupported", true));
    EXPECT_EQ(report.value("skuId", std::string()), "70001");
    EXPECT_TRUE(report["experienceType"].is_null());
    EXPECT_EQ(report.value("kvProgress", -1.0f), 0.0f);
    for (const char* none : {"OnExperienceExitEnd", "OnExperienceStart", "OnSkuLoaded", "OnLoadingError"})
    {
        EXPECT_EQ(Count(none), 0) << none;
    }
}

// The device check of a product whose configuration is already loaded ends before the start call
// returns. A host that starts again from that launch's refusal (before the call returns) gets a
// launch of its own: the refused start must not take the launcher's place back from it.
TEST_F(ExperienceManagersTest, AStartFromARefusalReportedDuringTheStartRuns)
{
    const int memory = Engine::SystemInfo::systemMemorySize;
    Engine::SystemInfo::systemMemorySize = 1024;  // 1 GB; the sample product needs more than 2
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; }));
    bool inStart = false;
    bool retried = false;
    host.onCall = [&](const std::string& call)
    {
        if (call == "OnExitZorv" && inStart && !retried)
        {
            retried = true;
            Engine::SystemInfo::systemMemorySize = memory;
            // The quality manager judged the device with the small memory; it judges it again.
            ZORVPlatform::Rendering::QualityManager::SetInstance(nullptr);
            Launch(R"({"productNumber":"70001"})");
        }
    };
    inStart = true;
    Launch(R"({"productNumber":"70001"})");
    inStart = false;
    ASSERT_TRUE(retried) << "the check did not end during the start";
    host.onCall = nullptr;
    EXPECT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 1; }))
        << ::testing::PrintToString(host.Names());
    host.Invoke("OnRequestExperienceExit");
    EXPECT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 300));
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<
                    ZORVPlatform::Agents::AbstractTimelineView::BaseTimelineViewPresentation>()
                    .empty())
        << "the host's exit did not reach the running experience";
}

// "http://127.0.0.1:<port>": a port nobody listens on (bound once, then closed again).
std::string RefusingServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// What the host hears when the content root given to the module can't be reached, lacks the
// product, or serves it.
struct ContentCase
{
    const char* name;
    enum class Root
    {
        Samples,
        MissingFolder,
        RefusingServer,
        LoopbackService,
        SamplesWithoutInstructions
    } root;
    const char* product;
    const char* popup;  // empty: the product loads
    bool shownInTheExperience = false;  // the experience's popup manager shows it (else the launcher reports it)
};

void PrintTo(const ContentCase& c, std::ostream* out)
{
    *out << c.name;
}

// The popups' data, templates and English texts as the desktop host has them.
class PopupTextsTest : public ExperienceManagersTest
{
protected:
    void SetUp() override
    {
        ExperienceManagersTest::SetUp();
        Engine::Resources::AddSearchPath(std::string(ZORV_SOURCE_DIR) + "/resources");
        ZORVPlatform::Localization::LocalizationTables::Instance().SetRoot(std::string(ZORV_SOURCE_DIR) +
                                                                          "/resources/Localization");
    }
    void TearDown() override
    {
        ZORVPlatform::Localization::LocalizationTables::Instance().Reset();
        Engine::Resources::ClearSearchPaths();
        ExperienceManagersTest::TearDown();
    }
};

class ContentRootLaunchTest : public PopupTextsTest, public ::testing::WithParamInterface<ContentCase>
{
};

TEST_P(ContentRootLaunchTest, TheHostHearsWhyTheProductDidNotLoad)
{
    const auto& c = GetParam();
    std::optional<ZorvTesting::LoopbackContentServer> server;
    switch (c.root)
    {
        case ContentCase::Root::Samples: UseContent(SampleContent); break;
        case ContentCase::Root::MissingFolder: UseContent(data->path().string() + "/not-mounted"); break;
        case ContentCase::Root::RefusingServer: UseContent(RefusingServer()); break;
        case ContentCase::Root::LoopbackService:
            server.emplace();
            UseContent(server->Base());
            break;
        case ContentCase::Root::SamplesWithoutInstructions:
            UseContent(SamplesWithoutInstructions());
            break;
    }
    Boot();
    Launch(std::string(R"({"productNumber":")") + c.product + R"("})");
    if (std::string(c.popup).empty())
    {
        ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 1; })) << ::testing::PrintToString(host.Names());
        EXPECT_EQ(Count("OnLoadingError"), 0);
        return;
    }
    ASSERT_TRUE(RunUntil([this] { return Count("OnLoadingError") == 1; })) << ::testing::PrintToString(host.Names());
    EXPECT_EQ(Report("OnLoadingError").value("id", std::string()), c.popup) << host.Calls("OnLoadingError").at(0).Text();
    if (c.shownInTheExperience)
    {
        // A real popup with its localized texts; the exit waits until it is closed.
        EXPECT_FALSE(Report("OnLoadingError").value("title", std::string()).empty());
        EXPECT_FALSE(Report("OnLoadingError").value("description", std::string()).empty());
        Engine::PlayerLoop::Instance().RunFrames(30, 0.016f);
        EXPECT_EQ(Count("OnExitZorv"), 0) << "the popup is still open";
        ZORVPlatform::Experience::DebugRequestHasActivePopup active;
        auto answer = std::dynamic_pointer_cast<ZORVPlatform::PAC::DebugRequestResponse<bool>>(
            EntryPoint::HandleDebugRequest(active));
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->Result);
        ZORVPlatform::Experience::DebugRequestPrimaryPopupAction primary;
        EXPECT_TRUE(EntryPoint::HandleDebugRequest(primary));
    }
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; })) << ::testing::PrintToString(host.Names());
    ASSERT_EQ(Count("OnLoadingError"), 1);
    EXPECT_EQ(Count("OnExperienceStart"), 0);

}

INSTANTIATE_TEST_SUITE_P(
    Roots, ContentRootLaunchTest,
    ::testing::Values(
        ContentCase{"SampleLoads", ContentCase::Root::Samples, "70001", ""},
        ContentCase{"ServiceLoads", ContentCase::Root::LoopbackService, "70001", ""},
        ContentCase{"FolderNotThere", ContentCase::Root::MissingFolder, "70001", "SkuFailedNoInternetPopup"},
        ContentCase{"ServerDown", ContentCase::Root::RefusingServer, "70001", "SkuFailedNoInternetPopup"},
        ContentCase{"FolderLacksProduct", ContentCase::Root::Samples, "12345", "SkuDoesNotExistPopup", true},
        // The tree served over https answers 404 for the recipe file: the content is
        // reachable, so the load failed, but not for want of internet.
        ContentCase{"ServedTreeLacksProduct", ContentCase::Root::LoopbackService, "12345", "SkuFailedPopup",
                    true},
        // Nothing to build: a popup and the way out, not an empty screen.
        ContentCase{"ProductWithoutInstructions", ContentCase::Root::SamplesWithoutInstructions, "70001",
                    "SkuFailedPopup", true}),
    [](const ::testing::TestParamInfo<ContentCase>& info) { return std::string(info.param.name); });

// A step view that can't be made for the loaded product fails the start as a load does: the
// loading screen goes, the failure popup shows, and closing it leaves.
TEST_F(PopupTextsTest, AStepViewThatCannotBeMadeIsALoadFailureThenTheExit)
{
    using TimelineViewRequest = ZORVPlatform::PAC::CreateControlEventArgument<
        ZORVPlatform::Agents::AbstractTimelineView::IBaseTimelineViewControl,
        ZORVPlatform::Agents::AbstractTimelineView::CreateTimelineViewOptions>;
    ZORVPlatform::PAC::AgentFactory::PlatformAgents().Add<TimelineViewRequest>(
        300, [](ZORVPlatform::PAC::AgentFactory&, TimelineViewRequest&)
        { throw std::runtime_error("The step view could not be made."); });
    struct RestoreStepView
    {
        ~RestoreStepView() { ZORVPlatform::Agents::StepView::RegisterStepViewStandIns(); }
    } restore;

    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnLoadingError") == 1; }))
        << ::testing::PrintToString(host.Names());
    EXPECT_EQ(Report("OnLoadingError").value("id", std::string()), "SkuFailedPopup");
    EXPECT_EQ(Count("OnHideLoadingScreen"), 1) << "the loading screen makes way for the popup";
    EXPECT_EQ(Count("OnExperienceStart"), 0);
    ZORVPlatform::Experience::DebugRequestPrimaryPopupAction primary;
    EXPECT_TRUE(EntryPoint::HandleDebugRequest(primary));
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }))
        << ::testing::PrintToString(host.Names());
    EXPECT_EQ(Count("OnExitZorv"), 1);
}

// The experience logs why its load failed as a warning: the launch settings' default level drops
// it, a launcher made with the warning level keeps it.
struct LogLevelCase
{
    const char* name;
    std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> level;
    bool causeLogged;
};

void PrintTo(const LogLevelCase& c, std::ostream* out)
{
    *out << c.name;
}

class FailedLoadLogTest : public PopupTextsTest, public ::testing::WithParamInterface<LogLevelCase>
{
};

TEST_P(FailedLoadLogTest, TheCauseIsLoggedAtTheLauncherLevel)
{
    logLevel = GetParam().level;
    UseContent(SamplesWithoutInstructions());
    ZorvTesting::ModelSdkLogCapture log;
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnLoadingError") == 1; }))
        << ::testing::PrintToString(host.Names());
    const auto warnings = log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, "ZORVPlatform.Loaders");
    const std::string cause = "Start experience failed: The product has no building instruction to show.";
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), cause), GetParam().causeLogged ? 1 : 0)
        << ::testing::PrintToString(warnings);
    ZORVPlatform::Experience::DebugRequestPrimaryPopupAction primary;
    EXPECT_TRUE(EntryPoint::HandleDebugRequest(primary));
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; }))
        << ::testing::PrintToString(host.Names());
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FailedLoadLogTest,
    ::testing::Values(LogLevelCase{"SettingsDefault", std::nullopt, false},
                      LogLevelCase{"Warning", VEXO::ModelSDK::VEXOLogger::LogCategory::Warning, true}),
    [](const ::testing::TestParamInfo<LogLevelCase>& info) { return std::string(info.param.name); });

TEST_F(ExperienceManagersTest, LaunchesThatCannotBeJudgedAreLaunchErrors)
{
    Boot();
    // A progress text that is no record.
    Launch(R"({"productNumber":"70001","zorvProgress":"{not json"})");
    Engine::PlayerLoop::Instance().RunFrames(2, 0.016f);
    EXPECT_EQ(host.Names().back(), "OnExitZorv");
    EXPECT_EQ(Count("OnLoadingError"), 1);

    // A content tree without configuration: the device check fails.
    ZorvTesting::TempFolder empty("zorv-no-content");
    UseContent(empty.path().string());
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 2; }));
    EXPECT_EQ(Count("OnLoadingError"), 2);
    EXPECT_EQ(Count("OnExperienceStart"), 0);

    // The co-build experience is not part of this build.
    host.Invoke("OnStartKonvoExperience", {std::string(R"({"productNumber":"70001","serviceBackend":"production"})")});
    Engine::PlayerLoop::Instance().RunFrames(2, 0.016f);
    EXPECT_EQ(Count("OnLoadingError"), 3);
    EXPECT_EQ(Count("OnExitZorv"), 3);
}

TEST_F(ExperienceManagersTest, AProductTheContentLacksIsALoadingErrorThenTheExit)
{
    Boot();
    Launch(R"({"productNumber":"12345"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; })) << ::testing::PrintToString(host.Names());
    std::vector<std::string> main;
    for (const auto& name : host.Names())
        if (name == "OnLoadingError" || name == "OnExitZorv" || name == "OnExperienceExitEnd" || name == "OnSkuLoaded")
            main.push_back(name);
    EXPECT_EQ(main, (std::vector<std::string>{"OnLoadingError", "OnExitZorv", "OnExperienceExitEnd"}));
    EXPECT_FALSE(Report("OnLoadingError").value("id", std::string()).empty());
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
}

TEST_F(ExperienceManagersTest, AnEngineUnloadDuringTheExperienceCleansUp)
{
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 1; }));
    Engine::Application::Unload();
    ASSERT_TRUE(RunUntil([] { return !EntryPoint::IsLoaded(); }, 100));
    Engine::PlayerLoop::Instance().RunFrames(5, 0.016f);
    EXPECT_EQ(Count("OnExperienceExitEnd"), 0) << "the unload unwires the launch; it does not run the exit";
}

TEST_F(ExperienceManagersTest, AnUnloadDuringTheDeviceCheckStartsNothing)
{
    Boot();
    Launch(R"({"productNumber":"70001"})");
    Engine::Application::Unload();  // the launcher lets go of the launch while its check waits
    ASSERT_TRUE(RunUntil([] { return !EntryPoint::IsLoaded(); }, 100));
    RunUntil([] { return false; }, 300);
    Engine::Scene* scene =
        Engine::SceneManager::GetSceneByName(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName);
    EXPECT_FALSE(scene && scene->isLoaded()) << "the experience was started after all";
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
}

TEST_F(ExperienceManagersTest, AnExitRequestedDuringTheDeviceCheckStartsNothing)
{
    Boot();
    Launch(R"({"productNumber":"70001"})");
    host.Invoke("OnRequestExperienceExit");  // the check still waits for the product's configuration
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }));
    RunUntil([] { return false; }, 300);
    const std::vector<std::string> names = host.Names();
    const auto exitEnd = std::find(names.begin(), names.end(), "OnExperienceExitEnd");
    std::vector<std::string> after;
    for (auto it = std::next(exitEnd); it != names.end(); ++it)
        if (*it != "OnPluvoLog")
            after.push_back(*it);
    EXPECT_EQ(after, std::vector<std::string>{}) << "the host hears nothing of the launch after its exit";
    EXPECT_EQ(Count("OnShowLoadingScreen"), 0);
    Engine::Scene* scene =
        Engine::SceneManager::GetSceneByName(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName);
    EXPECT_FALSE(scene && scene->isLoaded()) << "the experience was started after its exit";
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
}

// The exit the host asked for while the device check waited is the launch's one exit report,
// whatever the check then finds: a refusing verdict or a failing check adds nothing.
struct CheckOutcome
{
    const char* name;
    bool smallDevice;         // 1 GB: the check refuses the product
    bool unreachableContent;  // the check's configuration can't be fetched
};

void PrintTo(const CheckOutcome& c, std::ostream* out)
{
    *out << c.name;
}

class ExitDuringTheDeviceCheckTest : public ExperienceManagersTest,
                                     public ::testing::WithParamInterface<CheckOutcome>
{
};

TEST_P(ExitDuringTheDeviceCheckTest, TheExitIsTheLaunchsOnlyReport)
{
    const auto& c = GetParam();
    if (c.unreachableContent)
        UseContent(RefusingServer());
    if (c.smallDevice)
        Engine::SystemInfo::systemMemorySize = 1024;
    Boot();
    Launch(R"({"productNumber":"70001"})");
    host.Invoke("OnRequestExperienceExit");  // the check still waits for the product's configuration
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }));
    RunUntil([] { return false; }, 300);
    std::vector<std::string> reports;
    for (const auto& name : host.Names())
        if (name != "OnPluvoLog" && name != "OnPluvoLoaded")
            reports.push_back(name);
    EXPECT_EQ(reports, (std::vector<std::string>{"OnExitZorv", "OnExperienceExitEnd"}));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ExitDuringTheDeviceCheckTest,
                         ::testing::Values(CheckOutcome{"UnsupportedDevice", true, false},
                                           CheckOutcome{"FailingCheck", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An http content service that answers every GET with 404 (the device check's configuration is
// missing, so the check fails) and holds every HEAD (the connectivity probe that picks the failure's
// popup) until `Release`, then answers it with 200.
class HeldProbeServer
{
public:
    HeldProbeServer()
    {
        std::tie(_listener, _port) = ZorvTesting::ListenOnLoopback(16);
        _thread = std::thread([this] { Serve(); });
    }
    ~HeldProbeServer()
    {
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        _thread.join();
        ::close(_listener);
        for (int fd : _held)
            ::close(fd);
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(_port); }
    int HeldProbes() const { return _heldCount; }
    void Release() { _release = true; }

private:
    void Serve()
    {
        while (!_stop)
        {
            pollfd listening{_listener, POLLIN, 0};
            if (::poll(&listening, 1, 10) > 0 && !_stop)
            {
                const int fd = ::accept(_listener, nullptr, nullptr);
                if (fd >= 0)
                    Answer(fd);
            }
            if (_release)
            {
                for (int fd : _held)
                {
                    Write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    ::close(fd);
                }
                _held.clear();
            }
        }
    }
    void Answer(int fd)
    {
        std::string request;
        char buffer[4096];
        // A connection that sends nothing holds the server no longer than the test runs.
        timeval wait{0, 100000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EAGAIN && !_stop)
                continue;
            if (n <= 0)
            {
                ::close(fd);
                return;
            }
            request.append(buffer, static_cast<std::size_t>(n));
        }
        if (request.compare(0, 5, "HEAD ") == 0 && !_release)
        {
            _held.push_back(fd);
            ++_heldCount;
            return;
        }
        Write(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        ::close(fd);
    }
    static void Write(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    int _listener = -1;
    std::uint16_t _port = 0;
    std::thread _thread;
    std::vector<int> _held;
    std::atomic<int> _heldCount{0};
    std::atomic<bool> _release{false};
    std::atomic<bool> _stop{false};
};

// The device check has failed and the popup of its failure is still being chosen (the connectivity
// probe waits): the launch still runs until its failure is reported. An exit asked for meanwhile is
// the launch's one report, and a second start is refused as one while an experience runs.
TEST_F(ExperienceManagersTest, TheHostActsWhileAFailedDeviceCheckPicksItsPopup)
{
    HeldProbeServer server;
    UseContent(server.Root());
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([&] { return server.HeldProbes() == 1; })) << ::testing::PrintToString(host.Names());
    const auto reports = [this]
    {
        std::vector<std::string> names;
        for (const auto& name : host.Names())
            if (name != "OnPluvoLog" && name != "OnPluvoLoaded")
                names.push_back(name);
        return names;
    };
    EXPECT_EQ(reports(), std::vector<std::string>{}) << "the failure is reported once its popup is chosen";

    Launch(R"({"productNumber":"70001"})");
    Engine::PlayerLoop::Instance().RunFrames(2, 0.016f);
    ASSERT_EQ(Count("OnLoadingError"), 1);
    EXPECT_NE(Report("OnLoadingError").value("description", std::string()).find("already running"),
              std::string::npos)
        << Report("OnLoadingError").dump();

    host.Invoke("OnRequestExperienceExit");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }))
        << ::testing::PrintToString(host.Names());
    server.Release();
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(reports(),
              (std::vector<std::string>{"OnLoadingError", "OnExitZorv", "OnExitZorv", "OnExperienceExitEnd"}))
        << "nothing of the launch follows its exit";
}

// The launch's check passes, but the product's loaded parts do not fit the memory the experience
// sees: the host's unsupported-device popup waits. Leaving there, by the popup's exit answer or by
// the host's exit request, ends the start as a cancelled one: no load failure is reported.
class LeavingAtTheDevicePopupTest : public ExperienceManagersTest,
                                    public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LeavingAtTheDevicePopupTest, EndsTheLaunchWithoutALoadError)
{
    devicePopups = std::make_shared<RNDeviceSupportPopupHandler>();
    ZORVPlatform::Rendering::QualityManager::OverrideMemorySize = 512;
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnShowDeviceNotSupportedPopup") == 1; }))
        << ::testing::PrintToString(host.Names());
    host.Invoke(GetParam());
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }))
        << ::testing::PrintToString(host.Names());
    RunUntil([] { return false; }, 100);
    std::vector<std::string> reports;
    for (const auto& name : host.Names())
        if (name == "OnLoadingError" || name == "OnExitZorv" || name == "OnExperienceExitEnd" ||
            name == "OnExperienceStart")
            reports.push_back(name);
    EXPECT_EQ(reports, (std::vector<std::string>{"OnExitZorv", "OnExperienceExitEnd"}));
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
}

INSTANTIATE_TEST_SUITE_P(Answers, LeavingAtTheDevicePopupTest,
                         ::testing::Values("OnDeviceNotSupportedPopupExited", "OnRequestExperienceExit"),
                         [](const auto& info) { return std::string(info.param).substr(2); });

// The quality tier the launch ends on decides whether the decoration and sticker textures the
// product loaded are downscaled: each side halved (at least 1 pixel) at Low and Medium, kept at
// High. After the exit the experience keeps none of the assets it collected.
struct TierCase
{
    const char* name;
    ZORVPlatform::Rendering::SrpGraphicsTier tier;
    int divisor;  // 1: the textures keep their size
};

void PrintTo(const TierCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextureDownscalingTest : public ExperienceManagersTest, public ::testing::WithParamInterface<TierCase>
{
protected:
    void TearDown() override
    {
        VEXO::ModelSDK::Assets::AssetProcessorRegistry::OnRegister().Remove(_registration);
        ZORVPlatform::Rendering::QualityManager::OverrideQualityTier =
            ZORVPlatform::Rendering::SrpGraphicsTier::None;
        ExperienceManagersTest::TearDown();
    }

    // An asset announced for post-processing, with the sides of its textures at that moment.
    struct Announced
    {
        std::weak_ptr<VEXO::ModelSDK::Asset> asset;
        std::vector<std::pair<int, int>> sides;
    };
    // The sides of the textures a sticker sheet or a compound decoration holds (none for others).
    static std::vector<std::pair<int, int>> Sides(const VEXO::ModelSDK::Asset& asset)
    {
        std::vector<std::shared_ptr<Engine::Texture2D>> textures;
        if (const auto* sheet = dynamic_cast<const VEXO::ModelSDK::Assets::StickerSheetAsset*>(&asset))
            textures = sheet->StickerDecorations();
        else if (const auto* compound =
                     dynamic_cast<const VEXO::ModelSDK::Assets::CompoundDecorationAsset*>(&asset))
            textures = compound->Decorations;
        std::vector<std::pair<int, int>> sides;
        for (const auto& texture : textures)
            sides.emplace_back(texture ? texture->width() : 0, texture ? texture->height() : 0);
        return sides;
    }
    void Watch()
    {
        _registration = VEXO::ModelSDK::Assets::AssetProcessorRegistry::OnRegister().Add(
            [this](const std::shared_ptr<VEXO::ModelSDK::Asset>& asset)
            {
                if (auto sides = Sides(*asset); !sides.empty())
                    announced.push_back({asset, std::move(sides)});
            });
    }

    std::vector<Announced> announced;

private:
    Engine::EventHandle _registration = 0;
};

TEST_P(TextureDownscalingTest, TheTargetTierDividesTheLoadedDecorationAndStickerTextures)
{
    const auto& c = GetParam();
    ZORVPlatform::Rendering::QualityManager::OverrideQualityTier = c.tier;
    Watch();
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceStart") == 1; }))
        << ::testing::PrintToString(host.Names());
    ASSERT_EQ(ZORVPlatform::Rendering::QualityManager::MakeInstance().TargetQualityTier(), c.tier);
    bool sheetSeen = false;
    bool compoundSeen = false;
    for (const auto& a : announced)
    {
        const auto asset = a.asset.lock();
        ASSERT_TRUE(asset) << "the running experience still shows it";
        sheetSeen |= dynamic_cast<const VEXO::ModelSDK::Assets::StickerSheetAsset*>(asset.get()) != nullptr;
        compoundSeen |=
            dynamic_cast<const VEXO::ModelSDK::Assets::CompoundDecorationAsset*>(asset.get()) != nullptr;
        std::vector<std::pair<int, int>> expected;
        for (const auto& [width, height] : a.sides)
            expected.emplace_back(std::max(1, width / c.divisor), std::max(1, height / c.divisor));
        EXPECT_EQ(Sides(*asset), expected) << asset->TypeName() << " " << asset->Args.ID;
    }
    EXPECT_TRUE(sheetSeen) << "the sample product's sticker bricks load a sticker sheet";
    EXPECT_TRUE(compoundSeen) << "and its decorated bricks a compound decoration";

    host.Invoke("OnRequestExperienceExit");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 200));
    RunUntil([] { return false; }, 30);
    for (const auto& a : announced)
        EXPECT_TRUE(a.asset.expired()) << "nothing holds a collected asset after the exit";
}

INSTANTIATE_TEST_SUITE_P(
    Tiers, TextureDownscalingTest,
    ::testing::Values(TierCase{"Low", ZORVPlatform::Rendering::SrpGraphicsTier::Low, 2},
                      TierCase{"Medium", ZORVPlatform::Rendering::SrpGraphicsTier::Medium, 2},
                      TierCase{"High", ZORVPlatform::Rendering::SrpGraphicsTier::High, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The host's cancel is the loading screen's back button: while the device check runs or the
// product loads it ends the launch; once the experience has started there is no loading left to
// cancel and it stays.
struct CancelMoment
{
    const char* name;
    const char* after;  // the report the cancel follows
    bool leaves;
};

void PrintTo(const CancelMoment& c, std::ostream* out)
{
    *out << c.name;
}

class CancelLoadingTest : public ExperienceManagersTest, public ::testing::WithParamInterface<CancelMoment>
{
};

TEST_P(CancelLoadingTest, EndsOnlyALaunchThatStillLoads)
{
    const auto& c = GetParam();
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([&] { return Count(c.after) == 1; })) << ::testing::PrintToString(host.Names());
    host.Invoke("OnCancelLoading");
    RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 300);
    EXPECT_EQ(Count("OnExitZorv"), c.leaves ? 1 : 0) << ::testing::PrintToString(host.Names());
    EXPECT_EQ(Count("OnExperienceStart"), c.leaves ? 0 : 1);
    EXPECT_EQ(Count("OnLoadingError"), 0);
    if (!c.leaves)
    {
        host.Invoke("OnRequestExperienceExit");
        EXPECT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 200));
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelLoadingTest,
                         ::testing::Values(CancelMoment{"DuringTheDeviceCheck", "OnPluvoLoaded", true},
                                           CancelMoment{"WhileTheProductDownloads", "OnShowLoadingScreen",
                                                        true},
                                           CancelMoment{"WhileTheInstructionsLoad", "OnSkuLoaded", true},
                                           CancelMoment{"AfterTheStart", "OnExperienceStart", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Between the device check and the experience the manager sets up its start (the experience's
// scene, its initialization): a cancel there ends the launch too, and nothing of it follows.
TEST_F(ExperienceManagersTest, ACancelWhileTheManagerStartsEndsTheLaunch)
{
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil(
        [this]
        {
            return Engine::SceneManager::GetSceneByName(
                       ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName) != nullptr &&
                   Count("OnShowLoadingScreen") == 0;
        }))
        << ::testing::PrintToString(host.Names());
    host.Invoke("OnCancelLoading");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }, 300))
        << ::testing::PrintToString(host.Names());
    RunUntil([] { return false; }, 200);
    std::vector<std::string> reports;
    for (const auto& name : host.Names())
        if (name != "OnPluvoLog" && name != "OnPluvoLoaded")
            reports.push_back(name);
    EXPECT_EQ(reports, (std::vector<std::string>{"OnExitZorv", "OnExperienceExitEnd"}));
    Engine::Scene* scene =
        Engine::SceneManager::GetSceneByName(ZORVPlatform::Experience::BaseZorvManager::ExperienceSceneName);
    EXPECT_FALSE(scene && scene->isLoaded()) << "the experience was started after its cancel";
    EXPECT_EQ(Engine::Screen::sleepTimeout(), 30);
}

// The host asks for the exit while the product still loads, and the exit waits its delay behind
// the host's loading screen: the load finishing meanwhile reports nothing after "OnExitZorv" (no
// progress, no hidden loading screen, no start), also when the host's cancel comes once the exit
// has begun.
struct ExitWhileLoading
{
    const char* name;
    const char* after;  // the report the exit request follows
    bool cancelToo;
};

void PrintTo(const ExitWhileLoading& c, std::ostream* out)
{
    *out << c.name;
}

class ExitWhileLoadingTest : public ExperienceManagersTest,
                             public ::testing::WithParamInterface<ExitWhileLoading>
{
};

TEST_P(ExitWhileLoadingTest, TheExitIsTheStartsLastReport)
{
    const auto& c = GetParam();
    Boot();
    Launch(R"({"productNumber":"70001","exitDelay":3000})");
    ASSERT_TRUE(RunUntil([&] { return Count(c.after) == 1; })) << ::testing::PrintToString(host.Names());
    host.Invoke("OnRequestExperienceExit");
    if (c.cancelToo)
    {
        ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; }));
        host.Invoke("OnCancelLoading");
    }
    ASSERT_TRUE(RunUntil([this] { return Count("OnExperienceExitEnd") == 1; }))
        << ::testing::PrintToString(host.Names());
    const std::vector<std::string> names = host.Names();
    const auto exitBegin = std::find(names.begin(), names.end(), "OnExitZorv");
    ASSERT_NE(exitBegin, names.end());
    std::vector<std::string> after;
    for (auto it = std::next(exitBegin); it != names.end(); ++it)
        if (*it != "OnPluvoLog")
            after.push_back(*it);
    EXPECT_EQ(after, (std::vector<std::string>{"OnShowLoadingScreen", "OnExperienceExitEnd"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, ExitWhileLoadingTest,
                         ::testing::Values(ExitWhileLoading{"WhileTheProductDownloads", "OnShowLoadingScreen",
                                                            false},
                                           ExitWhileLoading{"WhileTheInstructionsLoad", "OnSkuLoaded", false},
                                           ExitWhileLoading{"ThenCancelled", "OnSkuLoaded", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZorvHostRun, ASampleLaunchRunsToTheExitEnd)
{
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const auto binary = std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path() / "zorv-host";
    if (!std::filesystem::exists(binary))
    {
        GTEST_SKIP() << "zorv-host is not built";
    }
    ZorvTesting::TempFolder data("zorv-host-run");
    // Time for the product and its building instructions to load and the step view to open.
    const std::string command = "ZORV_DATA_ROOT='" + data.path().string() + "' '" + binary.string() +
                                "' --experience vanilla --product 70001 --fixed-step 16 --exit-after 6 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::vector<std::string> calls;
    char line[8192];
    while (std::fgets(line, sizeof line, pipe))
    {
        if (const auto json = Engine::TryParseJson(line); json && json->is_object())
            calls.push_back(json->value("call", std::string()));
    }
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0);
    std::vector<std::string> main;
    for (const auto& c : calls)
        if (c != "OnPluvoLog" && c != "OnLoadingProgress" && c != "OnShowLoadingScreen" && c != "OnHideLoadingScreen" &&
            c != "OnSetLoadingScreenProductId")
            main.push_back(c);
    EXPECT_EQ(main, (std::vector<std::string>{"OnPluvoLoaded", "OnSkuLoaded", "OnExperienceStart", "OnExitZorv",
                                              "OnExperienceExitEnd"}));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "OnLoadingProgress"), calls.end());
}

// A launch the device check refused (an unsupported product, or a check that failed) has ended
// with its report: the host's later exit or cancel (its user leaving the host's own screen) finds
// no experience to end and reports nothing more of it.
class RefusedByTheDeviceCheckTest : public ExperienceManagersTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(RefusedByTheDeviceCheckTest, AnExitAfterTheRefusalReportsNothingMore)
{
    const bool unsupported = GetParam();
    ZorvTesting::TempFolder empty("zorv-no-content");
    if (unsupported)
        Engine::SystemInfo::systemMemorySize = 1024;  // 1 GB; the sample product needs more than 2
    else
        UseContent(empty.path().string());  // no configuration: the check fails
    Boot();
    Launch(R"({"productNumber":"70001"})");
    ASSERT_TRUE(RunUntil([this] { return Count("OnExitZorv") == 1; }));
    const int errors = Count("OnLoadingError");
    host.Invoke("OnRequestExperienceExit");
    host.Invoke("OnCancelLoading");
    Engine::PlayerLoop::Instance().RunFrames(120, 0.016f);
    EXPECT_EQ(Count("OnExitZorv"), 1) << ::testing::PrintToString(host.Names());
    EXPECT_EQ(Count("OnLoadingError"), errors);
    for (const char* none : {"OnExperienceExitEnd", "OnShowLoadingScreen"})
        EXPECT_EQ(Count(none), 0) << none;
    EXPECT_TRUE(Report("OnExitZorv")["experienceType"].is_null());
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusedByTheDeviceCheckTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "UnsupportedProduct" : "FailedCheck"; });
