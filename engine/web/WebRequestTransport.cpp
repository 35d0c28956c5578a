#include "engine/web/WebRequestTransport.h"

#include <algorithm>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/web/CurlLibrary.h"
#include "engine/web/WebTransfer.h"

namespace Engine
{

// A server that writes a response in two pieces (headers, then the body) with Nagle's algorithm on
// holds the second piece back until the first is acknowledged, and on a connection in the
// request/response rhythm the kernel delays that acknowledgement (about 40 ms on Linux). The
// transport knows the sockets of its connections (curl reports each one it opens and closes) and
// asks for prompt acknowledgements on them after every step: a pending one goes out at once and the
// next one is prompt, so such a server answers within a step or two instead of a delayed-ACK time.
struct WebRequestTransport::Multi
{
    Multi() : handle(Curl::Library().multi_init()) {}
    // Closes the pooled connections through OnSocketClosed.
    ~Multi() { Curl::Library().multi_cleanup(handle); }

    static int OnSocketOpened(void* user, curl_socket_t socket, curlsocktype purpose)
    {
        if (purpose == CURLSOCKTYPE_IPCXN)
        {
            static_cast<Multi*>(user)->sockets.push_back(socket);
        }
        return CURL_SOCKOPT_OK;
    }

    static int OnSocketClosed(void* user, curl_socket_t socket)
    {
        auto& sockets = static_cast<Multi*>(user)->sockets;
        sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
        return close(socket);
    }

    void Watch(CURL* easy)
    {
        Curl::Library().easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &OnSocketOpened);
        Curl::Library().easy_setopt(easy, CURLOPT_SOCKOPTDATA, this);
        Curl::Library().easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &OnSocketClosed);
        Curl::Library().easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }

    void AcknowledgePromptly() const
    {
#ifdef TCP_QUICKACK
        const int on = 1;
        for (const curl_socket_t socket : sockets)
        {
            setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        }
#endif
    }

    CURLM* handle;
    std::vector<curl_socket_t> sockets;  // open connection sockets, in use or pooled
};

struct WebRequestTransport::LoopLink
{
    WebRequestTransport* transport;
    bool active = true;  // false once the item has returned false
    std::uint64_t loopGeneration = 0;  // the loop reset count the item was added under
};

WebRequestTransport::WebRequestTransport(bool driveFromPlayerLoop) : _driveFromPlayerLoop(driveFromPlayerLoop)
{
    if (_driveFromPlayerLoop)
    {
        // Made first, so the loop outlives a transport that is itself a static (the default one).
        PlayerLoop::Instance();
    }
    _multi = std::make_unique<Multi>();  // loads curl, or throws when it cannot
}

WebRequestTransport::~WebRequestTransport()
{
    if (auto link = _loopLink.lock())
    {
        link->transport = nullptr;  // the item ends at its next step
    }
    // Completion callbacks may start requests here (a retry): they end the same way, so that none is
    // left running on this transport once it is gone.
    // Destroyed by a completion callback inside Pump: the requests that ended in that pump and are
    // still to complete end here too, as nothing of the transport is left for the pump to use.
    while (!_active.empty() || !_starting.empty() || !_completing.empty())
    {
        auto active = std::move(_active);
        _active.clear();
        active.insert(active.end(), _starting.begin(), _starting.end());
        _starting.clear();
        active.insert(active.end(), _completing.begin(), _completing.end());
        _completing.clear();
        for (auto& transfer : active)
        {
            if (transfer->stage == WebTransfer::Stage::Done)
            {
                continue;  // its completion ran before the transport was destroyed
            }
            if (transfer->easy)
            {
                Curl::Library().multi_remove_handle(_multi->handle, transfer->easy);
            }
            WebTransferOps::Fail(*transfer, WebRequestResult::ConnectionError, "Request aborted");
            WebTransferOps::Complete(transfer);
        }
    }
}

WebRequestTransport& WebRequestTransport::Default()
{
    static WebRequestTransport transport(true);
    return transport;
}

void WebRequestTransport::EnsureLoopItem()
{
    if (!_driveFromPlayerLoop)
    {
        return;
    }
    // An item of a loop that has since been reset never runs again: add a new one.
    if (const auto current = _loopLink.lock();
        current && current->active && current->loopGeneration == PlayerLoop::ResetCount())
    {
        return;
    }
    auto link = std::make_shared<LoopLink>(LoopLink{this});
    link->loopGeneration = PlayerLoop::ResetCount();
    _loopLink = link;
    PlayerLoop::Instance().AddItem(PlayerLoopTiming::Update,
                                   [link]
                                   {
                                       if (link->transport)
                                       {
                                           try
                                           {
                                               link->transport->Pump(Time::unscaledDeltaTime());
                                           }
                                           catch (...)
                                           {
                                               link->active = false;  // the loop drops a throwing item
                                               throw;
                                           }
                                       }
                                       link->active = link->transport && link->transport->activeCount() > 0;
                                       return link->active;
                                   });
}

void WebRequestTransport::Start(const std::shared_ptr<WebTransfer>& transfer)
{
    transfer->transport = this;
    WebTransferOps::Begin(*transfer);
    // Handler code run by a pump may start requests: they join after the pump's own steps (curl
    // takes no new handle from inside its callbacks).
    if (_stepping)
    {
        _starting.push_back(transfer);
    }
    else
    {
        Activate(transfer);
    }
    EnsureLoopItem();
}

void WebRequestTransport::Activate(const std::shared_ptr<WebTransfer>& transfer)
{
    if (transfer->easy)
    {
        _multi->Watch(transfer->easy);
        if (Curl::Library().multi_add_handle(_multi->handle, transfer->easy) != CURLM_OK)
        {
            Curl::Library().easy_cleanup(transfer->easy);
            transfer->easy = nullptr;
            transfer->failEarly = true;
            transfer->earlyResult = WebRequestResult::ConnectionError;
            transfer->earlyError = "Failed to start the request";
        }
    }
    else if (!transfer->isFile && !transfer->failEarly)
    {
        transfer->failEarly = true;
        transfer->earlyError = "Failed to start the request";
    }
    _active.push_back(transfer);
}

void WebRequestTransport::Stop(const std::shared_ptr<WebTransfer>& transfer, WebRequestResult result,
                               const char* error)
{
    if (_stepping)
    {
        // Called from handler code inside curl or a file step: stopped right after the steps.
        if (!transfer->stopRequested)
        {
            transfer->stopRequested = true;
            transfer->stopResult = result;
            transfer->stopError = error;
        }
        return;
    }
    if (const auto pending = std::find(_starting.begin(), _starting.end(), transfer); pending != _starting.end())
    {
        _starting.erase(pending);
    }
    else
    {
        const auto it = std::find(_active.begin(), _active.end(), transfer);
        if (it == _active.end())
        {
            if (transfer->stage == WebTransfer::Stage::Running && transfer->transport == this)
            {
                // It ended in this pump and completes after the callback that stops it (another
                // request's completion): the stop its caller asked for wins there too.
                WebTransferOps::Fail(*transfer, result, error);
            }
            return;
        }
        _active.erase(it);
    }
    if (transfer->easy)
    {
        Curl::Library().multi_remove_handle(_multi->handle, transfer->easy);
    }
    WebTransferOps::Fail(*transfer, result, error);
    WebTransferOps::Complete(transfer);
}

void WebRequestTransport::Pump(double unscaledDeltaSeconds)
{
    if (_stepping)
    {
        // Handler code inside a step: the read it would step again is still under way (and curl
        // takes no call of its own from inside its callbacks).
        throw WebRequestException("Pump: called from handler code inside the transport's step");
    }
    std::vector<std::shared_ptr<WebTransfer>> finished;
    _stepping = true;
    for (auto& transfer : _active)
    {
        transfer->elapsedSeconds += std::max(0.0, unscaledDeltaSeconds);
    }

    if (std::any_of(_active.begin(), _active.end(), [](const auto& t) { return t->easy != nullptr; }))
    {
        int running = 0;
        Curl::Library().multi_perform(_multi->handle, &running);
        int left = 0;
        while (CURLMsg* message = Curl::Library().multi_info_read(_multi->handle, &left))
        {
            if (message->msg != CURLMSG_DONE)
            {
                continue;
            }
            WebTransfer* raw = nullptr;
            Curl::Library().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE,
                                         reinterpret_cast<char**>(&raw));
            const CURLcode code = message->data.result;
            Curl::Library().multi_remove_handle(_multi->handle, message->easy_handle);
            const auto it = std::find_if(_active.begin(), _active.end(),
                                         [raw](const auto& t) { return t.get() == raw; });
            if (it != _active.end())
            {
                if (WebTransferOps::FinishCurl(**it, code))
                {
                    // A redirect: the next hop runs on a new handle (curl takes one added here,
                    // outside its callbacks).
                    _multi->Watch((*it)->easy);
                    if (Curl::Library().multi_add_handle(_multi->handle, (*it)->easy) == CURLM_OK)
                    {
                        continue;
                    }
                    WebTransferOps::Fail(**it, WebRequestResult::ConnectionError,
                                         "Failed to start the request");
                }
                finished.push_back(*it);
                _active.erase(it);
            }
        }
        _multi->AcknowledgePromptly();
    }

    for (auto it = _active.begin(); it != _active.end();)
    {
        auto& transfer = **it;
        bool done = false;
        if (transfer.isFile || transfer.failEarly)
        {
            done = WebTransferOps::StepLocal(transfer, kFileChunkBytes);
        }
        else if (transfer.timeoutSeconds > 0 && transfer.elapsedSeconds >= transfer.timeoutSeconds)
        {
            Curl::Library().multi_remove_handle(_multi->handle, transfer.easy);
            WebTransferOps::Fail(transfer, WebRequestResult::ConnectionError, "Request timeout");
            done = true;
        }
        if (done)
        {
            finished.push_back(*it);
            it = _active.erase(it);
        }
        else
        {
            ++it;
        }
    }
    _stepping = false;

    // Stops asked for by handler code during the steps.
    for (auto it = _active.begin(); it != _active.end();)
    {
        auto& transfer = **it;
        if (!transfer.stopRequested)
        {
            ++it;
            continue;
        }
        if (transfer.easy)
        {
            Curl::Library().multi_remove_handle(_multi->handle, transfer.easy);
        }
        WebTransferOps::Fail(transfer, transfer.stopResult, transfer.stopError);
        finished.push_back(*it);
        it = _active.erase(it);
    }
    for (auto& transfer : finished)
    {
        if (transfer->stopRequested)
        {
            // It also ended in this step; the stop its caller asked for wins.
            WebTransferOps::Fail(*transfer, transfer->stopResult, transfer->stopError);
        }
    }
    auto starting = std::move(_starting);
    _starting.clear();
    for (auto& transfer : starting)
    {
        if (transfer->stopRequested)
        {
            WebTransferOps::Fail(*transfer, transfer->stopResult, transfer->stopError);
            finished.push_back(transfer);
        }
        else
        {
            Activate(transfer);
        }
    }

    // A callback may destroy the transport: it then ends the requests still to complete here, and
    // the loop only skips them.
    const std::weak_ptr<const bool> alive = _lifetime;
    _completing.insert(_completing.end(), finished.begin(), finished.end());
    for (const auto& transfer : finished)
    {
        if (transfer->stage != WebTransfer::Stage::Done)
        {
            WebTransferOps::Complete(transfer);
        }
    }
    if (!alive.expired())
    {
        std::erase_if(_completing,
                      [](const auto& transfer) { return transfer->stage == WebTransfer::Stage::Done; });
    }
}

}  // namespace Engine
