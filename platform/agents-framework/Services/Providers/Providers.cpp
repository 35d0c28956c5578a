/*
 * Provides default behaviour for device warnings, photo saving, web addresses and login. A device
 * warning goes to the popup presenter if one was given, otherwise to a popup built here; either
 * way the button callbacks complete a source that a coroutine awaits, and the boolean answer
 * becomes a Continue or Exit event. Saving a photo copies a file within the persistent-data folder
 * and reports through a callback before returning. The address and login handlers do no real work
 * and report no success.
 */
#include "platform/agents-framework/Services/Providers/Providers.h"

#include <system_error>

#include "engine/core/Debug.h"
#include "engine/io/Application.h"
#include "engine/io/File.h"
#include "engine/io/Path.h"
#include "platform/agents-framework/Utils/DefaultPopupBuilder.h"

namespace ZORVPlatform::Providers
{

namespace
{
using ZORVPlatform::Utils::DefaultPopupBuilder;

// One button of the fallback popup; answer is what the popup yields when this button is clicked,
// with true meaning Continue.
struct FallbackButton
{
    std::string text;
    Engine::Vector2 position;
    bool answer;
};

// Shows the fallback popup and waits for the first answer; the popup is removed afterwards.
Engine::Task<DSPopupResult> ShowFallback(std::string title, std::vector<FallbackButton> buttons)
{
    Engine::CompletionSource<bool> source;
    Engine::GameObject* panel = nullptr;
    Engine::GameObject* popup = DefaultPopupBuilder::CreatePopupPanel(title, panel);
    std::vector<Engine::Button*> created;
    for (const auto& b : buttons)
    {
        Engine::Button* button = DefaultPopupBuilder::CreateButton(panel, b.text, b.position);
        // Copied to a local so that the listener owns the value; it runs long after the loop
        // variable b is gone.
        const bool answer = b.answer;
        button->onClick.AddListener([source, answer] { source.TrySetResult(answer); });
        created.push_back(button);
    }
    // The popup may be gone by the time the answer comes (its scene was unloaded): clean up only
    // what still exists.
    const Engine::Ref<Engine::GameObject> popupRef(popup);
    // Has to be built before the wait, while the raw pointers in created are still known to be
    // valid.
    std::vector<Engine::Ref<Engine::Button>> buttonRefs(created.begin(), created.end());
    const bool answer = co_await source.Task();
    std::vector<Engine::Button*> alive;
    for (const auto& ref : buttonRefs)
    {
        if (ref)
        {
            alive.push_back(ref.Get());
        }
    }
    DefaultPopupBuilder::CleanupPopup(popupRef.Get(), alive);
    co_return DefaultDeviceSupportPopupProvider::CreateDSResult(answer);
}

// Closing the popup and the secondary button both answer false; only the primary button's answer
// is chosen by the caller. The parameters are taken by value so that the coroutine keeps the
// presenter and the texts alive while it is suspended.
Engine::Task<DSPopupResult> ShowDebug(std::shared_ptr<IDebugPopupPresenter> manager, std::string message,
                                      std::string primary, std::optional<std::string> secondary,
                                      bool primaryAnswer)
{
    Engine::CompletionSource<bool> source;
    manager->ShowDebugPopup(
        message, primary, secondary, [source] { source.TrySetResult(false); },
        [source, primaryAnswer] { source.TrySetResult(primaryAnswer); },
        [source] { source.TrySetResult(false); });
    const bool answer = co_await source.Task();
    co_return DefaultDeviceSupportPopupProvider::CreateDSResult(answer);
}
}  // namespace

// The two event types carry no data, so the type alone is the answer; DSPopupResult::IsExit finds
// it with a dynamic cast.
DSPopupResult DefaultDeviceSupportPopupProvider::CreateDSResult(bool success)
{
    DSPopupResult result;
    if (success)
    {
        result.userEvent = std::make_shared<DSPopupUserEventContinue>();
    }
    else
    {
        result.userEvent = std::make_shared<DSPopupUserEventExit>();
    }
    return result;
}

// The user may go on here: "Continue" or "Ok" gives true, while "Cancel" or closing the debug
// popup gives false and so an Exit event.
Engine::Task<DSPopupResult> DefaultDeviceSupportPopupProvider::ShowDeviceBarelySupportedPopup()
{
    if (_popupManager)
    {
        return ShowDebug(_popupManager,
                         "Proceed with caution!\nYour device might not be able to handle this model.\n",
                         "Continue", std::string("Cancel"), true);
    }
    return ShowFallback("Your device might not be able to handle this model.",
                        {{"Ok", {-100, -30}, true}, {"Cancel", {100, -30}, false}});
}

// Every way out of this popup answers false, including the primary button, so the result is an
// Exit event whatever the user clicks.
Engine::Task<DSPopupResult> DefaultDeviceSupportPopupProvider::ShowDeviceUnsupportedPopup()
{
    if (_popupManager)
    {
        return ShowDebug(_popupManager,
                         "Device not supported\n3D building instructions are not supported by your device.\n"
                         "Build with PDF Instructions instead.\n",
                         "Got it", std::nullopt, false);
    }
    return ShowFallback("Device Not Supported", {{"Ok", {-100, -30}, false}});
}

Engine::Task<DSPopupResult> SkipDeviceSupportPopupProvider::ShowDeviceBarelySupportedPopup()
{
    return Engine::FromResult(DefaultDeviceSupportPopupProvider::CreateDSResult(true));
}

// Even an unsupported device gets Continue here, where the default provider would give Exit.
Engine::Task<DSPopupResult> SkipDeviceSupportPopupProvider::ShowDeviceUnsupportedPopup()
{
    return Engine::FromResult(DefaultDeviceSupportPopupProvider::CreateDSResult(true));
}

// ---- photo library --------------------------------------------------------------------------

std::filesystem::path DefaultSaveToPhotoLibraryProvider::PhotoLibraryFolder()
{
    return Engine::Application::persistentDataPath() / PhotosFolder;
}

// Both paths are made canonical before they are compared, so ".." parts and symbolic links are
// resolved first. With the base /data/app, "shots/a.png" becomes /data/app/shots/a.png and is
// accepted, while "../app2/a.png" becomes /data/app2/a.png, whose relative form starts with ".."
// and is refused.
void DefaultSaveToPhotoLibraryProvider::SavePhotoToLibrary(const std::string& persistentDataFilePath,
                                                           std::function<void(bool)> photoSaved)
{
    bool saved = false;
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::weakly_canonical(Engine::Application::persistentDataPath(), ec);
    // A relative path names a file below the persistent-data folder.
    std::filesystem::path given(persistentDataFilePath);
    if (given.is_relative())
    {
        given = Engine::Application::persistentDataPath() / given;
    }
    const std::filesystem::path source = std::filesystem::weakly_canonical(given, ec);
    const auto relative = source.lexically_relative(base);
    // ec reflects only the second canonical call; if the first one failed, base is empty, which
    // leaves relative empty for an absolute source. The empty test must also come before
    // relative.begin() is dereferenced. A result of "." is the folder itself.
    const bool inside = !ec && !persistentDataFilePath.empty() && !relative.empty() &&
                        *relative.begin() != ".." && relative != ".";
    if (!inside)
    {
        Engine::Debug::LogError("Photo is not in the persistent data folder: " + persistentDataFilePath);
    }
    else if (!std::filesystem::is_regular_file(source, ec))
    {
        // Also reached for a directory, since only regular files are copied.
        Engine::Debug::LogError("File does not exist at path: " + persistentDataFilePath);
    }
    else
    {
        // Creating the folder, testing for the target and copying can throw; catching here leaves
        // saved false and still lets the callback run.
        try
        {
            std::filesystem::create_directories(PhotoLibraryFolder());
            // Never replace an earlier picture: "name (1).png", "name (2).png" ... when taken.
            const std::string stem = source.stem().string();
            // Only the last suffix counts as the extension, so a taken "trip.final.png" becomes
            // "trip.final (1).png".
            const std::string extension = source.extension().string();
            auto target = Engine::Path::SafeJoin(PhotoLibraryFolder(), source.filename().string());
            for (int n = 1; std::filesystem::exists(target); ++n)
            {
                target = Engine::Path::SafeJoin(PhotoLibraryFolder(),
                                                stem + " (" + std::to_string(n) + ")" + extension);
            }
            Engine::File::Copy(source, target, false);
            saved = true;
            Engine::Debug::Log("Save Photo To Library: " + persistentDataFilePath);
        }
        catch (const std::exception& error)
        {
            Engine::Debug::LogError("Save Photo To Library failed: " + persistentDataFilePath + ": " +
                                    error.what());
        }
    }
    // Runs on success and failure alike, and outside the try block, so an exception from the
    // callback is not logged as a failed copy.
    if (photoSaved)
    {
        photoSaved(saved);
    }
}

// ---- web addresses --------------------------------------------------------------------------

void DefaultUrlHandler::OpenUrl(const std::string& url, bool /*useParentalGate*/,
                                std::function<void(bool)> urlOpened)
{
    // Tested first because calling an empty std::function throws.
    if (urlOpened)
    {
        urlOpened(false);
    }
    Engine::Debug::Log("Open URL: " + url);
}

}  // namespace ZORVPlatform::Providers

namespace ZORVPlatform::VEXOAuth
{

Engine::Task<LoginResult> DefaultVexoAuthHandler::Login()
{
    co_await Engine::Delay(1000);
    co_return LoginResult{};
}

}  // namespace ZORVPlatform::VEXOAuth
