#include "platform/agents-framework/Experience/ExceptionHandler/BaseExceptionHandler.h"

#include <optional>
#include <vector>

#include "engine/core/Cancellation.h"
#include "instructions/Exceptions.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/Entity.h"
#include "modelsdk/Assets/EntityStatus.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/Experience/Popups/IPopupManagerControl.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/agents-framework/Utils/NetworkUtils.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"
#include "platform/loading/Product/PlatformLoadingException.h"

namespace ZORVPlatform
{
namespace
{
using VEXO::ModelSDK::VEXOLogger;
using VEXO::ModelSDK::Entity;
using VEXO::ModelSDK::Asset;
using VEXO::ModelSDK::RequestOperatorException;

constexpr const char* kCategory = ZORVPlatformLogCategories::Loaders;

// What the exception asks for: a popup (with the line logged before it), a download report, or
// nothing (a cancellation).
struct Verdict
{
    std::optional<std::string> popupName;
    std::string logText;
    std::optional<RequestOperatorException> download;
};

// The entity a failed download is reported by.
struct DownloadFailure
{
    bool fatal = false;
    std::string status;
    std::string typeName;
    std::string url;
    std::string callStack;
};

DownloadFailure Describe(const RequestOperatorException& exception)
{
    DownloadFailure failure;
    std::shared_ptr<Entity> reported;
    for (const auto& entity : exception.FailedEntities)
    {
        if (entity && entity->IsFailed())
        {
            reported = entity;
            break;
        }
    }
    if (reported)
    {
        failure.fatal = true;
    }
    else
    {
        // Nothing carries a failure flag, yet the load stopped. Only a load whose every entity was
        // optional may go on without its downloads; anything else is a failed start.
        bool allOptional = !exception.FailedEntities.empty();
        for (const auto& entity : exception.FailedEntities)
        {
            if (entity && !entity->Optional)
                allOptional = false;
            if (entity && !reported)
                reported = entity;
        }
        failure.fatal = !allOptional;
    }
    if (!reported)
    {
        failure.status = VEXO::ModelSDK::ToString(VEXO::ModelSDK::EntityStatus::None);
        return failure;
    }
    failure.status = VEXO::ModelSDK::ToString(reported->EntityStatus);
    failure.typeName = reported->TypeName();
    if (reported->IsAssetEntity())
    {
        if (const auto* asset = dynamic_cast<const Asset*>(reported.get()))
        {
            failure.url = asset->Args.FullUrl;
            failure.callStack = asset->DebugCallStack;
        }
    }
    return failure;
}

Verdict Judge(const std::exception_ptr& exception)
{
    Verdict verdict;
    if (!exception)
    {
        verdict.popupName = BaseExceptionHandler::SkuFailedPopup;
        verdict.logText = "Start experience failed: ";
        return verdict;
    }
    try
    {
        std::rethrow_exception(exception);
    }
    catch (const RequestOperatorException& e)
    {
        verdict.download = e;
    }
    catch (const VEXO::QUIBLib::VersionException& e)
    {
        verdict.popupName = BaseExceptionHandler::UpdateAppPopup;
        verdict.logText = std::string("Start experience failed: ") + e.what();
    }
    catch (const Engine::FormatException& e)
    {
        verdict.popupName = BaseExceptionHandler::SkuFailedPopup;
        verdict.logText = std::string("Start experience failed: ") + e.what();
    }
    catch (const PlatformLoadingException& e)
    {
        // A loader that names no popup still gets one the user can close.
        verdict.popupName = e.PopUpId.empty() ? std::string(BaseExceptionHandler::SkuFailedPopup) : e.PopUpId;
        verdict.logText = "Start experience failed: " + e.PopUpId;
    }
    catch (const Engine::OperationCanceledException&)
    {
        // The experience handles its own cancellation.
    }
    catch (const std::exception& e)
    {
        verdict.popupName = BaseExceptionHandler::SkuFailedPopup;
        verdict.logText = std::string("Start experience failed: ") + e.what();
    }
    catch (...)
    {
        verdict.popupName = BaseExceptionHandler::SkuFailedPopup;
        verdict.logText = "Start experience failed: ";
    }
    return verdict;
}

// Whether a fatal download failure means the device is offline. The probe decides for every
// failure: "FailedNetwork" means the service answered with an error status (a 404, a 500), so the
// content is reachable unless the probe finds otherwise; a request that reached nobody fails on its
// data and the probe finds the network down.
Engine::Task<bool> NoInternet(BaseExceptionHandler::ConnectivityProbe probe)
{
    // One await per statement: g++ 12 miscompiles a conditional with an await in each arm.
    Engine::Task<bool> probing = probe ? probe() : Utils::NetworkUtils::HasInternetConnection();
    const bool connected = co_await probing;
    co_return !connected;
}

void ClearAssetCacheInBackground()
{
    VEXO::ModelSDK::Assets::AssetCache::ClearCache(true).Forget();
}

// Tells the host side of a load-failure popup. A listener that fails is logged: the popup is
// shown (or the failure action runs) all the same, and the user must not be left in front of a
// popup whose closing leads nowhere.
void ReportLoadingError(
    const Engine::Event<const std::string&, const std::string&, const std::string&>& raiseLoadingErrorEvent,
    const std::string& title, const std::string& description, const std::string& popupName)
{
    try
    {
        raiseLoadingErrorEvent.Invoke(title, description, popupName);
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogError(kCategory, "Reporting popup {0} failed: {1}", popupName, std::string(e.what()));
    }
}

void RunLoadFailed(const BaseExceptionHandler::LoadFailedCallback& onLoadFailed)
{
    if (onLoadFailed)
        onLoadFailed();
}
}  // namespace

BaseExceptionHandler::BaseExceptionHandler(Agents::PopupManager::IPopupManagerControl* popupManager,
                                           std::shared_ptr<Localization::ILocalizationService> localizationService)
    : LocalizationService(std::move(localizationService)), PopUpManagerControl(popupManager)
{
}

BaseExceptionHandler::~BaseExceptionHandler() = default;

void BaseExceptionHandler::SetConnectivityProbe(ConnectivityProbe probe)
{
    _connectivityProbe = std::move(probe);
}

void BaseExceptionHandler::Stop()
{
    _scope.Dispose();
}

Engine::Task<void> BaseExceptionHandler::ProcessLoadException(std::exception_ptr exception,
                                                              LoadFailedCallback onLoadFailed)
{
    return Process(_scope, std::move(exception), std::move(onLoadFailed));
}

Engine::Task<void> BaseExceptionHandler::Process(Engine::InScope, std::exception_ptr exception,
                                                 LoadFailedCallback onLoadFailed)
{
    try
    {
        OnException.Invoke(exception);
    }
    catch (const std::exception& e)
    {
        // A listener's failure must not keep the user in front of a loading screen.
        VEXOLogger::LogWarning(kCategory, "OnException handler failed: {0}", std::string(e.what()));
    }

    Verdict verdict = Judge(exception);
    if (!verdict.download)
    {
        if (!verdict.popupName)
            co_return;
        VEXOLogger::LogWarning(kCategory, "{0}", verdict.logText);
        auto popup = ShowPopUp(*verdict.popupName, std::move(onLoadFailed));
        co_await popup;
        co_return;
    }

    const DownloadFailure failure = Describe(*verdict.download);
    if (!failure.fatal)
    {
        for (const auto& entity : verdict.download->FailedEntities)
        {
            if (entity && entity->IsAssetEntity())
            {
                if (const auto* asset = dynamic_cast<const Asset*>(entity.get()))
                    VEXOLogger::LogWarning(kCategory, "Optional Asset Load Failed: {0}", asset->Args.FullUrl);
            }
        }
        ClearAssetCacheInBackground();
        co_return;
    }

    auto probing = NoInternet(_connectivityProbe);
    const bool noInternet = co_await probing;
    std::string text = "Start experience failed: {0} {1} failedNetwork {2} url:{3}";
    if (!failure.callStack.empty())
        text += "\n callstack:{4}";
    VEXOLogger::LogWarning(kCategory, text, failure.status, failure.typeName,
                           std::string(noInternet ? "True" : "False"), failure.url, failure.callStack);
    auto popup = ShowPopUp(noInternet ? SkuFailedNoInternetPopup : SkuFailedPopup, std::move(onLoadFailed));
    co_await popup;
    ClearAssetCacheInBackground();
}

Engine::Task<std::optional<std::string>> BaseExceptionHandler::PopupNameFor(std::exception_ptr exception,
                                                                            ConnectivityProbe probe)
{
    Verdict verdict = Judge(exception);
    if (!verdict.download)
        co_return verdict.popupName;
    const DownloadFailure failure = Describe(*verdict.download);
    if (!failure.fatal)
        co_return std::nullopt;
    auto probing = NoInternet(std::move(probe));
    const bool noInternet = co_await probing;
    co_return std::string(noInternet ? SkuFailedNoInternetPopup : SkuFailedPopup);
}

Engine::Task<void> BaseExceptionHandler::ShowPopUp(std::string popupName, LoadFailedCallback onLoadFailed)
{
    // The wait for the popup's closing belongs to the handling: an exit that stopped the handler
    // (or the end of the experience that owned it) ends it there, and the failure action, which
    // would lead out of an experience already on its way out, does not run.
    return ShowPopUpIn(_scope, std::move(popupName), std::move(onLoadFailed));
}

Engine::Task<void> BaseExceptionHandler::ShowPopUpIn(Engine::InScope, std::string popupName,
                                                     LoadFailedCallback onLoadFailed)
{
    auto* popupManager = PopUpManagerControl;
    if (!popupManager)
    {
        // Too early for a popup; the host still hears that the load failed.
        ReportLoadingError(RaiseLoadingErrorEvent, std::string(), std::string(), popupName);
        RunLoadFailed(onLoadFailed);
        co_return;
    }

    // Only the close callback keeps the completion: a popup manager that drops the popup without
    // closing it ends the wait as cancelled instead of leaving it waiting for ever.
    Engine::Task<bool> closedTask;
    Agents::PopupManager::PopupArguments arguments;
    {
        Engine::CompletionSource<bool> closed;
        closedTask = closed.Task();
        arguments.PopupName = popupName;
        arguments.OnClose = [closed = std::move(closed)]() { closed.TrySetResult(true); };
    }
    try
    {
        popupManager->ShowPopup(arguments);
        arguments.OnClose = nullptr;
    }
    catch (const std::exception& e)
    {
        // No popup will close, so the failure action runs now rather than never.
        VEXOLogger::LogError(kCategory, "Showing popup {0} failed: {1}", popupName, std::string(e.what()));
        ReportLoadingError(RaiseLoadingErrorEvent, std::string(), std::string(), popupName);
        RunLoadFailed(onLoadFailed);
        co_return;
    }

    // The event describes the popup just requested, even when another one is still in front of it.
    std::string title;
    std::string description;
    if (auto data = popupManager->GetPopupData(popupName); data && LocalizationService)
    {
        title = LocalizationService->GetString(data->TitleTerm);
        description = LocalizationService->GetString(data->DescriptionTerm);
    }
    ReportLoadingError(RaiseLoadingErrorEvent, title, description, popupName);

    // Nothing of the handler is touched after this wait: it may be gone when the popup closes.
    if (co_await closedTask)
        RunLoadFailed(onLoadFailed);
}

}  // namespace ZORVPlatform
