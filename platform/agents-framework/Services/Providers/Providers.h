#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Task.h"
#include "platform/agents-framework/PAC/EventArgument.h"

namespace ZORVPlatform::Providers
{

// ---- device-support popups ------------------------------------------------------------------

class IDSPopupUserEvent
{
public:
    virtual ~IDSPopupUserEvent() = default;
};
class DSPopupUserEventContinue final : public IDSPopupUserEvent
{
};
class DSPopupUserEventExit final : public IDSPopupUserEvent
{
};

class DSPopupResult
{
public:
    std::shared_ptr<IDSPopupUserEvent> userEvent;
    bool IsExit() const { return dynamic_cast<const DSPopupUserEventExit*>(userEvent.get()) != nullptr; }
};

/// The part of the experience's popup manager the device-support popups use: its debug popup. The
/// popup-manager agent implements it (the manager lives above this library).
class IDebugPopupPresenter
{
public:
    virtual ~IDebugPopupPresenter() = default;
    /// `secondaryText` none: no secondary button.
    virtual void ShowDebugPopup(const std::string& message, const std::string& primaryText,
                                const std::optional<std::string>& secondaryText,
                                std::function<void()> onClose, std::function<void()> onPrimaryButtonClicked,
                                std::function<void()> onSecondaryButtonClicked) = 0;
};

class IDeviceSupportPopupProvider
{
public:
    virtual ~IDeviceSupportPopupProvider() = default;
    virtual void Initialize(std::shared_ptr<IDebugPopupPresenter> popupManagerControl) = 0;
    virtual Engine::Task<DSPopupResult> ShowDeviceBarelySupportedPopup() = 0;
    virtual Engine::Task<DSPopupResult> ShowDeviceUnsupportedPopup() = 0;
};

/// Shows the warnings with the popup manager, or before one exists with a plain fallback popup.
class DefaultDeviceSupportPopupProvider final : public IDeviceSupportPopupProvider
{
public:
    void Initialize(std::shared_ptr<IDebugPopupPresenter> popupManagerControl) override
    {
        _popupManager = std::move(popupManagerControl);
    }
    Engine::Task<DSPopupResult> ShowDeviceBarelySupportedPopup() override;
    Engine::Task<DSPopupResult> ShowDeviceUnsupportedPopup() override;
    static DSPopupResult CreateDSResult(bool success);

private:
    std::shared_ptr<IDebugPopupPresenter> _popupManager;
};

/// Answers Continue at once without showing anything.
class SkipDeviceSupportPopupProvider final : public IDeviceSupportPopupProvider
{
public:
    void Initialize(std::shared_ptr<IDebugPopupPresenter>) override {}
    Engine::Task<DSPopupResult> ShowDeviceBarelySupportedPopup() override;
    Engine::Task<DSPopupResult> ShowDeviceUnsupportedPopup() override;
};

// ---- photo library --------------------------------------------------------------------------

class ISaveToPhotoLibraryProvider
{
public:
    virtual ~ISaveToPhotoLibraryProvider() = default;
    virtual void SavePhotoToLibrary(const std::string& persistentDataFilePath,
                                    std::function<void(bool)> photoSaved) = 0;
};

/// Without a host photo library, pictures are copied into "<persistentDataPath>/Photos" (the
/// device's photo library stand-in). Only files inside the persistent-data folder are taken; the
/// callback receives whether the copy was written.
class DefaultSaveToPhotoLibraryProvider final : public ISaveToPhotoLibraryProvider
{
public:
    static constexpr const char* PhotosFolder = "Photos";
    void SavePhotoToLibrary(const std::string& persistentDataFilePath,
                            std::function<void(bool)> photoSaved) override;
    /// The folder the pictures go to.
    static std::filesystem::path PhotoLibraryFolder();
};

// ---- web addresses --------------------------------------------------------------------------

class IUrlHandlingProvider
{
public:
    virtual ~IUrlHandlingProvider() = default;
    virtual void OpenUrl(const std::string& url, bool useParentalGate,
                         std::function<void(bool)> urlOpened) = 0;
};

/// Opens nothing: reports false, then logs the address.
class DefaultUrlHandler final : public IUrlHandlingProvider
{
public:
    void OpenUrl(const std::string& url, bool useParentalGate, std::function<void(bool)> urlOpened) override;
};

}  // namespace ZORVPlatform::Providers

namespace ZORVPlatform::VEXOAuth
{

struct UserInfo
{
    std::optional<std::string> id;
    std::optional<std::string> nickname;
    int age = 0;
    std::optional<std::vector<std::string>> consents;
    std::optional<std::string> country;
    bool isAdult = false;
    bool isEmailVerified = false;
    bool isVPCVerified = false;
};

struct LoginResult
{
    bool success = false;
    UserInfo user;
};

class IVexoAuthHandler
{
public:
    virtual ~IVexoAuthHandler() = default;
    virtual Engine::Task<LoginResult> Login() = 0;
};

/// Waits one second of frame-loop time and reports no success.
class DefaultVexoAuthHandler final : public IVexoAuthHandler
{
public:
    Engine::Task<LoginResult> Login() override;
};

}  // namespace ZORVPlatform::VEXOAuth

namespace ZORVPlatform::Experience
{

/// An agent's request to save a picture of the persistent-data folder to the photo library.
class SavePhotoToLibraryEventArgument final : public PAC::EventArgument
{
public:
    SavePhotoToLibraryEventArgument(std::string persistentDataFilePath,
                                    std::function<void(bool)> onPhotoSaved)
        : PersistentDataFilePath(std::move(persistentDataFilePath)), OnPhotoSaved(std::move(onPhotoSaved))
    {
    }
    std::string PersistentDataFilePath;
    std::function<void(bool)> OnPhotoSaved;
};

}  // namespace ZORVPlatform::Experience
