/*
 * Answers whether a server can be reached, by sending one small web request and judging how it
 * ends, and turns URLs into file names. The awaitable check races the request against a timer
 * coroutine through linked cancellation tokens, then stops and awaits that timer before it
 * returns. The blocking check serves worker threads and measures real time instead. Both get their
 * request from the same helper and report a network failure as false with a logged warning, not as
 * an exception.
 */
#include "platform/agents-framework/Utils/NetworkUtils.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/PlayerLoop.h"
#include "engine/web/WebRequest.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/Storage.h"
#include "platform/loading/Config/ContentRoot.h"

namespace ZORVPlatform::Utils
{

namespace
{
// Lets an exception from creating the request pass through; both callers call it inside a try and
// turn a std::exception into false.
std::unique_ptr<Engine::WebRequest> MakeProbe(const std::string& endPoint, bool useGet)
{
    return useGet ? Engine::WebRequest::Get(endPoint) : Engine::WebRequest::Head(endPoint);
}
}  // namespace

// Serves as a default argument, so it runs again for each call that leaves the address out.
std::string NetworkUtils::DefaultProbeAddress()
{
    std::string base = VEXO::ModelSDK::Storage::BaseEndpoints::LiveConfigurationHost;
    // ProbePath begins with a slash, so trailing ones are dropped first: "host//" gives
    // "host/configs/...", not a path with empty segments. The empty() test comes first because
    // back() on an empty string is undefined.
    while (!base.empty() && base.back() == '/')
    {
        base.pop_back();
    }
    return RebaseContentAddress(base + ProbePath);
}

// The token and the address are taken by value, so the coroutine keeps its own copies while it is
// suspended and the caller's may go away.
Engine::Task<bool> NetworkUtils::HasInternetConnection(int timeout, Engine::CancellationToken cancelToken,
                                                       std::string webSiteEndPoint, bool useGet)
{
    if (UnreachableContentAddress(webSiteEndPoint))
    {
        // A content folder that is not there answers nothing, like a host that can't be reached.
        VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "Connection Error");
        co_return false;
    }
    std::unique_ptr<Engine::WebRequest> request;
    try
    {
        request = MakeProbe(webSiteEndPoint, useGet);
    }
    catch (const std::exception&)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "Connection Error");
        co_return false;
    }

    // The time-out counts scaled frame time at Update, so it stands still while frames do.
    Engine::CancellationTokenSource timeoutSource;
    // Either source ends the send: the caller's token or the timer. Both arrive as the same
    // exception, so `timedOut` is what tells them apart afterwards.
    Engine::CancellationTokenSource linked =
        Engine::CancellationTokenSource::CreateLinkedTokenSource(cancelToken, timeoutSource.Token());
    bool timedOut = false;
    Engine::CancellationTokenSource timerStop;
    auto timer = [](int seconds, Engine::CancellationToken stop, bool* fired,
                    Engine::CancellationTokenSource* target) -> Engine::Task<void>
    {
        // In milliseconds, held to what the delay takes: a time-out of many days in seconds
        // would otherwise wrap around to one below zero, which ends at once.
        const long long milliseconds =
            std::min<long long>(static_cast<long long>(seconds) * 1000, std::numeric_limits<int>::max());
        // 5 seconds give 5000; 3,000,000 seconds would be 3,000,000,000 ms and are held at
        // 2,147,483,647, about 24 days.
        const int delay = static_cast<int>(milliseconds);
        co_await Engine::Delay(delay, stop);
        *fired = true;
        // The flag is set before the cancel, so it already reads true if the cancel resumes the
        // waiting send at once.
        target->Cancel();
    }(timeout, timerStop.Token(), &timedOut, &timeoutSource);

    bool result = false;
    try
    {
        auto operation = request->SendWebRequest();
        auto sending = operation.ToTask(linked.Token());
        co_await sending;
        switch (request->result())
        {
            case Engine::WebRequestResult::Success:
                result = true;
                break;
            case Engine::WebRequestResult::ConnectionError:
                result = false;
                break;
            default:
                result = true;  // the server answered (an HTTP error, or its answer failed to process)
                break;
        }
    }
    catch (const Engine::OperationCanceledException&)
    {
        request->Abort();
        // Tested before the caller's token, so when both have fired the log reports a time-out.
        if (timedOut)
        {
            VEXO::ModelSDK::VEXOLogger::LogWarning(
                LogCategory, "HasInternetConnection timed out after {0} seconds!", timeout);
        }
        else if (cancelToken.IsCancellationRequested())
        {
            VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "HasInternetConnection canceled!");
        }
        result = false;
    }
    catch (const std::exception&)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "Connection Error");
        result = false;
    }
    // The timer writes through pointers to locals of this coroutine, so it must have ended before
    // they go. Cancelling cuts short a delay still running, and the await below then sees the
    // cancellation, which is expected and swallowed.
    timerStop.Cancel();
    try
    {
        co_await timer;
    }
    catch (const Engine::OperationCanceledException&)
    {
    }
    co_return result;
}

bool NetworkUtils::HasInternetConnectionSync(int timeout, std::string webSiteEndPoint, bool useGet)
{
    if (Engine::PlayerLoop::IsMainThread())
    {
        VEXO::ModelSDK::VEXOLogger::LogError(LogCategory,
                                             "HasInternetConnectionSync would block the main thread; await "
                                             "HasInternetConnection there");
        return false;
    }
    try
    {
        const auto limit = std::chrono::milliseconds(static_cast<long long>(timeout) * 1000);
        // Started before the request is made, so creating it counts towards the limit too. The
        // steady clock is not moved by changes to the system time.
        const auto start = std::chrono::steady_clock::now();
        auto request = MakeProbe(webSiteEndPoint, useGet);
        const bool ended = request->SendBlocking(limit);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // With a time-out of 3, an answer after 2999 ms can count and one at 3000 ms does not. A
        // time-out of 0 gives false whatever the server does.
        return ended && elapsed < limit && request->error().empty();
    }
    catch (const std::exception&)
    {
        VEXO::ModelSDK::VEXOLogger::LogWarning(LogCategory, "Connection Error");
        return false;
    }
}

std::string NetworkUtils::CleanUrl(const std::string& url)
{
    std::string text = url;
    if (const auto scheme = text.find("://"); scheme != std::string::npos)
    {
        text = text.substr(scheme + 3);
    }
    for (char& c : text)
    {
        if (c == '/' || c == '\0')
        {
            c = '_';
        }
    }
    if (text.size() >= 256)
    {
        // 255 bytes, the longest file name, cut before a character that does not fit whole: a
        // name ending in part of a character is not valid UTF-8.
        std::size_t cut = 255;
        // text[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte
        // (10xxxxxx), its character began earlier, so the cut moves back, at most three times as a
        // character has up to four bytes. A three-byte character at 254 to 256 moves the cut from
        // 255 to 254 and is dropped whole.
        for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
             ++back)
        {
            --cut;
        }
        text.resize(cut);
    }
    if (text.empty() || text == "." || text == "..")
    {
        text = "_";
    }
    return text;
}

}  // namespace ZORVPlatform::Utils
