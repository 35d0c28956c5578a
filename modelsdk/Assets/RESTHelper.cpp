#include "modelsdk/Assets/RESTHelper.h"

#include "engine/io/Guid.h"
#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/Utils.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::RESTHelper;

std::string NewGuidText()
{
    return Engine::Guid::NewGuid().ToString();
}
}  // namespace

std::map<std::string, std::shared_ptr<Asset>>& RESTHelper::assetsInProgress()
{
    static std::map<std::string, std::shared_ptr<Asset>> pending;
    return pending;
}

std::shared_ptr<IRESTRequestListener>& RESTHelper::ListenerSlot()
{
    static std::shared_ptr<IRESTRequestListener> listener;
    return listener;
}

void RESTHelper::SetRequestListener(std::shared_ptr<IRESTRequestListener> listener)
{
    if (!ListenerSlot())
        ListenerSlot() = std::move(listener);
}

std::shared_ptr<IRESTRequestListener> RESTHelper::RequestListener()
{
    return ListenerSlot();
}

bool RESTHelper::WrapSendRESTRequest(const std::string& url, const std::string& postData,
                                     const std::shared_ptr<Asset>& asset)
{
    auto listener = ListenerSlot();
    if (!listener || !asset)
        return false;
    // A new request of the asset replaces one it made before it was stopped: the reply to that
    // one answers a load that is over, so it is dropped when it comes.
    auto& pending = assetsInProgress();
    std::erase_if(pending, [&asset](const auto& entry) { return entry.second == asset; });
    const std::string guid = NewGuidText();
    pending[guid] = asset;
    listener->SendRESTRequest(guid, url, ToString(asset->Args.OperationType), postData);
    return true;
}

void RESTHelper::CompleteRESTRequest(const std::string& receivedData)
{
    // guid|status|data: only the first two separators split; the body may hold "|".
    const auto first = receivedData.find('|');
    const std::string guid = receivedData.substr(0, first);
    std::string statusText;
    std::string data;
    if (first != std::string::npos)
    {
        const auto second = receivedData.find('|', first + 1);
        statusText = receivedData.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                  : second - first - 1);
        if (second != std::string::npos)
            data = receivedData.substr(second + 1);
    }

    auto& pending = assetsInProgress();
    auto it = pending.find(guid);
    if (it == pending.end())
    {
        VEXOLogger::LogWarning(kCategory, "Asset not found in REST Helper. This should never happen");
        return;
    }
    const std::shared_ptr<Asset> asset = it->second;
    pending.erase(it);

    // An asset stopped while it waited has been reported as cancelled already;
    // a late reply must not report it a second time.
    if (asset->EntityStatus != EntityStatus::Progress)
        return;

    // Only a final status ends the asset as it says; anything else (unreadable, or a status that
    // is no end such as Progress) is a failed reply, so the asset never stays loading.
    auto status = Utils::TryParseEnum<EntityStatus>(statusText);
    if (status != EntityStatus::Complete && status != EntityStatus::FailedNetwork &&
        status != EntityStatus::FailedData)
    {
        VEXOLogger::LogWarning(kCategory, "A reply with the status '{0}' fails its asset", statusText);
        status = EntityStatus::FailedData;
    }
    asset->EntityStatus = status;
    if (status == EntityStatus::Complete)
    {
        if (auto* text = dynamic_cast<ITextAsset*>(asset.get()))
            text->SetText(data);
    }
    std::shared_ptr<Entity> entity = asset;
    if (RequestOperator::HasInstance())
        RequestOperator::Instance().OnEntityComplete(status, entity);
    const EntityResultHandler callback = asset->FinishedCallback;
    asset->FinishedCallback.Clear();
    callback.Invoke(status, entity);
}

std::size_t RESTHelper::PendingCount()
{
    return assetsInProgress().size();
}

void RESTHelper::Reset()
{
    assetsInProgress().clear();
    ListenerSlot().reset();
}

}  // namespace VEXO::ModelSDK
