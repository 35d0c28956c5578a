#pragma once

#include <map>
#include <memory>
#include <string>

namespace VEXO::ModelSDK
{

class Asset;

// The outside party that performs authenticated requests. Nothing in the
// system implements it; a host or tool registers one.
class IRESTRequestListener
{
public:
    virtual ~IRESTRequestListener() = default;
    virtual void SendRESTRequest(const std::string& guid, const std::string& url, const std::string& requestType,
                                 const std::string& postData) = 0;
};

// Hands authenticated requests to the outside request listener and completes
// the waiting asset when the listener replies ("guid|status|data").
class RESTHelper
{
public:
    // Stores the listener when none is stored yet.
    static void SetRequestListener(std::shared_ptr<IRESTRequestListener> listener);
    static std::shared_ptr<IRESTRequestListener> RequestListener();

    // Sends the asset's request through the listener. Without a listener
    // nothing can answer: the asset is not registered and false is returned,
    // so the asset fails at once instead of waiting forever.
    static bool WrapSendRESTRequest(const std::string& url, const std::string& postData,
                                    const std::shared_ptr<Asset>& asset);

    // Completes the asset named by the reply's GUID.
    static void CompleteRESTRequest(const std::string& receivedData);

    static std::size_t PendingCount();
    // Forgets the listener and every pending asset (host shutdown, tests).
    static void Reset();

private:
    static std::map<std::string, std::shared_ptr<Asset>>& assetsInProgress();
    static std::shared_ptr<IRESTRequestListener>& ListenerSlot();
};

}  // namespace VEXO::ModelSDK
