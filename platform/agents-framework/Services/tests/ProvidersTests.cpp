/*
 * Covers the default providers for device-support popups, photo saving, opening URLs and login.
 * The popup provider returns a task that a button callback completes; the buttons come from an
 * injected presenter if Initialize was called, and otherwise from a panel the provider builds in
 * the scene. The tests press those buttons themselves and read the task's result at once. Photo
 * and URL results come back through callbacks, while login needs the player loop to run frames.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "ServicesTestSupport.h"
#include "engine/io/File.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents-framework/Services/Providers/Providers.h"

using namespace ZORVPlatform::Providers;

namespace
{

// Shows nothing: it keeps the texts and callbacks of the latest popup so that a test can act as
// the user by calling one of them.
class FakePopupManager final : public IDebugPopupPresenter
{
public:
    void ShowDebugPopup(const std::string& m, const std::string& p, const std::optional<std::string>& s,
                        std::function<void()> close, std::function<void()> primary,
                        std::function<void()> secondary) override
    {
        message = m;
        primaryText = p;
        secondaryText = s;
        onClose = std::move(close);
        onPrimary = std::move(primary);
        onSecondary = std::move(secondary);
    }
    std::string message, primaryText;
    std::optional<std::string> secondaryText;
    std::function<void()> onClose, onPrimary, onSecondary;
};

class ProvidersTest : public ServicesTest::ServicesFixture
{
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The scene is shared by the whole process, and the tests look up popups by name. A panel
        // left over from an earlier test could be found in place of the new one.
        Engine::SceneRuntime::Instance().Reset();
    }
    void TearDown() override
    {
        // The reverse of SetUp: scene objects go first, while what the base fixture set up is
        // still there.
        Engine::SceneRuntime::Instance().Reset();
        ServicesFixture::TearDown();
    }
    bool LoggedEngine(Engine::LogType type, const std::string& text)
    {
        // Compares the type and the whole message, so a changed prefix or a different log level
        // makes the check fail.
        for (const auto& line : EngineLog())
            if (line.type == type && line.message == text)
                return true;
        return false;
    }
};

TEST_F(ProvidersTest, BarelySupportedWithAPopupManager)
{
    enum Way
    {
        Close,
        Primary,
        Secondary
    };
    // Each way of answering is paired with whether the app must exit. Only Continue goes on;
    // closing the popup counts as Cancel.
    const std::pair<Way, bool> cases[] = {{Close, true}, {Primary, false}, {Secondary, true}};
    for (const auto& [way, exits] : cases)
    {
        auto manager = std::make_shared<FakePopupManager>();
        DefaultDeviceSupportPopupProvider provider;
        provider.Initialize(manager);
        auto task = provider.ShowDeviceBarelySupportedPopup();
        EXPECT_EQ(manager->message,
                  "Proceed with caution!\nYour device might not be able to handle this model.\n");
        EXPECT_EQ(manager->primaryText, "Continue");
        EXPECT_EQ(manager->secondaryText, "Cancel");
        (way == Close ? manager->onClose : way == Primary ? manager->onPrimary : manager->onSecondary)();
        // For Close and Secondary this second call carries the opposite answer, Continue. The task
        // must keep its first result, so the callbacks have to tolerate being called after it has
        // completed.
        manager->onPrimary();  // a second click changes nothing
        ASSERT_TRUE(task.IsCompletedSuccessfully());
        EXPECT_EQ(task.Result().IsExit(), exits) << way;
    }
}

TEST_F(ProvidersTest, UnsupportedAlwaysExits)
{
    auto manager = std::make_shared<FakePopupManager>();
    DefaultDeviceSupportPopupProvider provider;
    provider.Initialize(manager);
    auto task = provider.ShowDeviceUnsupportedPopup();
    // No secondary text means a popup with a single button, since there is no choice to offer.
    EXPECT_FALSE(manager->secondaryText.has_value());
    EXPECT_EQ(manager->primaryText, "Got it");
    manager->onPrimary();
    EXPECT_TRUE(task.Result().IsExit());

    // Never initialised with a presenter, so the provider builds its own panel.
    DefaultDeviceSupportPopupProvider alone;
    auto fallback = alone.ShowDeviceUnsupportedPopup();
    // The panel's object name is its title followed by "Popup", here "Device Not Supported" plus
    // "Popup", so a new title also changes the name to look for.
    auto* popup = Engine::GameObject::Find("Device Not SupportedPopup");
    ASSERT_NE(popup, nullptr);
    auto* ok = popup->FindDeep("OkButton")->GetComponent<Engine::Button>();
    ok->onClick.Invoke();
    EXPECT_TRUE(fallback.Result().IsExit());
}

TEST_F(ProvidersTest, BarelySupportedFallbackPanel)
{
    DefaultDeviceSupportPopupProvider provider;
    auto task = provider.ShowDeviceBarelySupportedPopup();
    auto* popup = Engine::GameObject::Find("Your device might not be able to handle this model.Popup");
    ASSERT_NE(popup, nullptr);
    auto* ok = popup->FindDeep("OkButton")->GetComponent<Engine::Button>();
    // The same OkButton means continue here, whereas on the unsupported panel it means exit.
    ok->onClick.Invoke();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_FALSE(task.Result().IsExit());
    // The popup is only marked for destruction at this point, which is why it and its button can
    // still be read. The listener is already gone, so another click has no handler to reach.
    EXPECT_TRUE(popup->IsDestroyRequested());
    EXPECT_EQ(ok->onClick.GetListenerCount(), 0);
}

TEST_F(ProvidersTest, SkipProviderContinuesAtOnce)
{
    SkipDeviceSupportPopupProvider provider;
    auto a = provider.ShowDeviceUnsupportedPopup();
    auto b = provider.ShowDeviceBarelySupportedPopup();
    EXPECT_FALSE(a.Result().IsExit());
    EXPECT_FALSE(b.Result().IsExit());
}

TEST_F(ProvidersTest, PhotoIsCopiedIntoThePhotosFolder)
{
    const auto picture = Engine::Application::persistentDataPath() / "shots" / "photo.png";
    std::filesystem::create_directories(picture.parent_path());
    Engine::File::WriteAllText(picture, "first");
    DefaultSaveToPhotoLibraryProvider provider;
    std::vector<bool> results;
    provider.SavePhotoToLibrary(picture.string(), [&](bool ok) { results.push_back(ok); });
    Engine::File::WriteAllText(picture, "second");
    // The source has the same name but new content. The copy gets a numbered name, "photo
    // (1).png", and the first picture stays as it was.
    provider.SavePhotoToLibrary(picture.string(), [&](bool ok) { results.push_back(ok); });
    // A relative path is taken from the persistent data folder, not from the working directory.
    provider.SavePhotoToLibrary("shots/photo.png", [&](bool ok) { results.push_back(ok); });  // relative
    EXPECT_EQ(results, (std::vector<bool>{true, true, true}));
    const auto folder = DefaultSaveToPhotoLibraryProvider::PhotoLibraryFolder();
    EXPECT_EQ(Engine::File::ReadAllText(folder / "photo.png"), "first");
    EXPECT_EQ(Engine::File::ReadAllText(folder / "photo (1).png"), "second");
    EXPECT_TRUE(LoggedEngine(Engine::LogType::Log, "Save Photo To Library: " + picture.string()));
}

TEST_F(ProvidersTest, PhotoOutsideTheDataFolderOrMissingIsRefused)
{
    DefaultSaveToPhotoLibraryProvider provider;
    const auto missing = (Engine::Application::persistentDataPath() / "nothing.png").string();
    std::vector<bool> results;
    provider.SavePhotoToLibrary(missing, [&](bool ok) { results.push_back(ok); });
    const auto outside = root / "outside.png";
    Engine::File::WriteAllText(outside, "x");
    provider.SavePhotoToLibrary(outside.string(), [&](bool ok) { results.push_back(ok); });
    // The text begins with the data folder, but its ".." leads out again. Comparing the start of
    // the raw path would accept it, so the path has to be resolved before the comparison.
    const auto sneaky = (Engine::Application::persistentDataPath() / ".." / "outside.png").string();
    provider.SavePhotoToLibrary(sneaky, [&](bool ok) { results.push_back(ok); });
    provider.SavePhotoToLibrary("../outside.png", [&](bool ok) { results.push_back(ok); });
    provider.SavePhotoToLibrary("", nullptr);  // null callback: only the log line
    // Five calls but four results, because the last call had no callback to report to.
    EXPECT_EQ(results, (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(LoggedEngine(Engine::LogType::Error, "File does not exist at path: " + missing));
    EXPECT_FALSE(
        std::filesystem::exists(DefaultSaveToPhotoLibraryProvider::PhotoLibraryFolder() / "outside.png"));
}

TEST_F(ProvidersTest, UrlHandlerReportsFalseBeforeLogging)
{
    DefaultUrlHandler handler;
    // A start value that differs from the expected zero, so a callback that never ran cannot pass
    // for one that ran before any logging.
    std::size_t logLinesAtCallback = 99;
    handler.OpenUrl("https://example.com", true,
                    [&](bool opened)
                    {
                        EXPECT_FALSE(opened);
                        logLinesAtCallback = EngineLog().size();
                    });
    EXPECT_EQ(logLinesAtCallback, 0u);
    EXPECT_TRUE(LoggedEngine(Engine::LogType::Log, "Open URL: https://example.com"));
}

TEST_F(ProvidersTest, DefaultLoginWaitsOneSecondAndFails)
{
    ZORVPlatform::VEXOAuth::DefaultVexoAuthHandler auth;
    auto login = auth.Login();
    // Five frames of 0.1 s make 0.5 s, short of the one-second wait. The six that follow bring the
    // total to about 1.1 s, which leaves room for rounding in the summed frame times.
    Engine::PlayerLoop::Instance().RunFrames(5, 0.1f);
    EXPECT_FALSE(login.IsCompleted());
    Engine::PlayerLoop::Instance().RunFrames(6, 0.1f);
    ASSERT_TRUE(login.IsCompleted());
    // The failure arrives as an ordinary result without a user id, so a caller has to look at
    // success and not wait for an exception.
    EXPECT_FALSE(login.Result().success);
    EXPECT_FALSE(login.Result().user.id.has_value());
}

}  // namespace
