/*
 * Drives the request operator without a network, frame by frame on a virtual clock. A test queues
 * answers with Script(); Send() takes the next one for its URL and puts the request on the
 * transport's live list, and Frame() moves the clock, ticks those requests and then updates the
 * operator. The fixture sets up the operator and the static hooks of Asset anew for each test, so
 * no state carries over. The asset, cache and recorder types let a test inspect what arrived, what
 * was stored and what was reported.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Assets/Asset.h"
#include "modelsdk/Assets/CompoundEntity.h"
#include "modelsdk/Assets/RESTHelper.h"
#include "modelsdk/Assets/RequestOperator.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "testing/ModelSdkLogCapture.h"

namespace PipelineTest
{
using namespace VEXO::ModelSDK;

// One scripted answer of the transport.
struct Answer
{
    std::int64_t code = 200;
    WebRequestResult result = WebRequestResult::Success;
    std::string body;
    int frames = 1;  // transport ticks until the request is done
};

inline Answer Ok(std::string body = "ok", int frames = 1)
{
    return Answer{200, WebRequestResult::Success, std::move(body), frames};
}
inline Answer Http(std::int64_t code, int frames = 1)
{
    // The result is ProtocolError whatever code is passed, so successful answers have to come from
    // Ok().
    return Answer{code, WebRequestResult::ProtocolError, "", frames};
}
inline Answer TimedOut(int frames = 1)
{
    // Code 0 stands for no HTTP response at all, as opposed to an error answer from a server.
    return Answer{0, WebRequestResult::ConnectionError, "", frames};
}

class ScriptedTransport;

// Keeps the setters' values for tests to inspect and hides its answer until done: before that the
// result is InProgress and the code 0. It holds a reference to its transport and uses it in the
// destructor, so the transport must outlive it.
class ScriptedRequest : public IAssetWebRequest
{
public:
    ScriptedRequest(ScriptedTransport& transport, std::string method, std::string url)
        : _transport(transport), _method(std::move(method)), _url(std::move(url))
    {
    }
    ~ScriptedRequest() override;
    const std::string& Url() const override { return _url; }
    const std::string& Method() const override { return _method; }
    void SetRequestHeader(const std::string& name, const std::string& value) override { headers[name] = value; }
    void SetTimeout(int seconds) override { timeout = seconds; }
    int Timeout() const override { return timeout; }
    void SetUploadData(std::vector<std::uint8_t> body) override { upload = std::move(body); }
    void Send() override;
    bool IsDone() const override { return done; }
    WebRequestResult Result() const override { return done ? answer.result : WebRequestResult::InProgress; }
    std::int64_t ResponseCode() const override { return done ? answer.code : 0; }
    std::string Error() const override { return done && answer.result != WebRequestResult::Success ? "error" : ""; }
    float DownloadProgress() const override { return done ? 1.0f : progress; }
    float UploadProgress() const override { return done ? 1.0f : progress; }
    const std::vector<std::uint8_t>& DownloadedData() const override { return data; }
    // Only sets a flag. The request stays on the live list and its ticks go on until it is done or
    // destroyed.
    void Abort() override { aborted = true; }
    void Dispose() override { disposed = true; }

    void Tick()
    {
        if (done || !sent)
            return;
        // Counted down before the test, so answers of 0 and 1 frames both finish on the first
        // tick, and one of 3 frames on the third.
        if (--remaining <= 0)
        {
            done = true;
            data.assign(answer.body.begin(), answer.body.end());
        }
    }

    ScriptedTransport& _transport;
    std::string _method;
    std::string _url;
    std::map<std::string, std::string> headers;
    int timeout = 0;
    std::vector<std::uint8_t> upload;
    Answer answer;
    int remaining = 0;
    bool sent = false;
    bool done = false;
    bool aborted = false;
    bool disposed = false;
    float progress = 0.0f;
    std::vector<std::uint8_t> data;
};

// Requests record themselves; answers are taken per URL prefix in order (a
// URL without a scripted answer gets 200 "ok").
class ScriptedTransport : public IAssetWebRequestFactory
{
public:
    std::unique_ptr<IAssetWebRequest> Create(const std::string& method, const std::string& url) override
    {
        auto request = std::make_unique<ScriptedRequest>(*this, method, url);
        return request;
    }

    // Appends to what is already queued, so a second call for the same URL adds later answers and
    // replaces none.
    void Script(const std::string& url, std::vector<Answer> answers)
    {
        for (auto& a : answers)
            _answers[url].push_back(a);
    }

    Answer Next(const std::string& url)
    {
        for (auto& [prefix, queue] : _answers)
        {
            if (url.rfind(prefix, 0) == 0 && !queue.empty())
            {
                Answer a = queue.front();
                queue.pop_front();
                return a;
            }
        }
        return Ok();
    }

    void Tick()
    {
        // A request's Tick() changes only that request, so the list stays unchanged during the
        // loop.
        for (auto* r : _live)
            r->Tick();
    }

    // A snapshot taken in Send(), so each attempt keeps its own timeout, time and headers even if
    // the asset's arguments change before a retry.
    struct Sent
    {
        std::string url;
        int timeout;
        double time;
        std::map<std::string, std::string> headers;
    };
    std::vector<Sent> sent;
    // Not owning: Send() adds the pointer and the request's destructor removes it, so no dangling
    // entry is ticked.
    std::vector<ScriptedRequest*> _live;
    double now = 0.0;

    // Counts attempts, not assets: a request that is retried twice counts three times.
    int SentTo(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& s : sent)
            n += s.url.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

private:
    std::map<std::string, std::deque<Answer>> _answers;
};

// Defined down here because the body needs the complete ScriptedTransport.
inline ScriptedRequest::~ScriptedRequest()
{
    auto& live = _transport._live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

inline void ScriptedRequest::Send()
{
    sent = true;
    answer = _transport.Next(_url);
    remaining = answer.frames;
    _transport.sent.push_back({_url, timeout, _transport.now, headers});
    _transport._live.push_back(this);
}

// A plain asset whose content is the received text.
class TestAsset : public Asset, public ITextAsset
{
public:
    explicit TestAsset(AssetArgs args, std::string typeName = AssetTypeNames::Asset, bool bundle = false)
        : Asset(std::move(args)), typeName(std::move(typeName)), bundle(bundle)
    {
    }
    std::string TypeName() const override { return typeName; }
    bool IsBundleAsset() const override { return bundle; }
    void UnloadResources() override
    {
        text.clear();
        ++unloads;
        // The enum is fully qualified because the member EntityStatus hides its name inside the
        // class.
        EntityStatus = VEXO::ModelSDK::EntityStatus::Init;
    }
    std::string GetText() const override { return text; }
    void SetText(std::string t) override { text = std::move(t); }

    std::string typeName;
    bool bundle = false;
    bool rejectContent = false;
    std::string text;
    int unloads = 0;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    // Text changes only on success. With rejectContent a test can make received bytes count as
    // unusable, which leaves the old text in place.
    bool OnFinishedSuccessful() override
    {
        auto bytes = ReceivedBytes();
        if (!bytes || rejectContent)
            return false;
        text.assign(bytes->begin(), bytes->end());
        return true;
    }
    // The same text serves as upload body and as received content, so a download overwrites what
    // was to be posted.
    std::vector<std::uint8_t> GetPostData() override { return {text.begin(), text.end()}; }
};

inline std::shared_ptr<TestAsset> MakeAsset(const std::string& url, const std::string& id = "",
                                            std::string typeName = AssetTypeNames::Asset, bool bundle = false)
{
    AssetArgs args;
    args.FullUrl = url;
    args.ID = id;
    return std::make_shared<TestAsset>(args, std::move(typeName), bundle);
}

// An in-memory data disk cache.
class MemoryDiskCache : public IDataDiskCache
{
public:
    AccessMethod method = AccessMethod::PreferCache;
    std::map<std::string, std::vector<std::uint8_t>> entries;
    // Makes loading fail while Exists() still answers true, as with an entry that is present but
    // cannot be read.
    bool unreadable = false;
    int saves = 0;

    AccessMethod DataAccessMethod() const override { return method; }
    bool Exists(const std::string& key) override { return entries.count(key) != 0; }
    std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) override
    {
        if (unreadable || !entries.count(key))
            return std::nullopt;
        return entries[key];
    }
    void SaveRawData(const std::string& key, const std::vector<std::uint8_t>& bytes) override
    {
        ++saves;
        entries[key] = bytes;
    }
};

// Records every log line, down to Debug.
using LogCapture = ZorvTesting::ModelSdkLogCapture;

// A fresh operator on a virtual clock with a scripted transport and no cache.
class PipelineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The operator and the hooks below are static and outlive a single test, so leftovers go
        // before anything new is wired.
        RequestOperator::DestroyInstance();
        RESTHelper::Reset();
        transport = std::make_shared<ScriptedTransport>();
        Asset::SetWebRequestFactory(transport);
        Asset::SetDiskCacheProvider(nullptr);
        Asset::AuthRequired = false;
        Asset::Tracking = nullptr;
        Asset::ContentChecker = nullptr;
        op = RequestOperator::InstancePtr();
        // Reads the time through the fixture at each call, so moving transport->now is all it
        // takes to advance the operator's clock.
        op->SetClock([this] { return transport->now; });
    }
    void TearDown() override
    {
        RequestOperator::DestroyInstance();
        RESTHelper::Reset();
        Asset::SetWebRequestFactory(nullptr);
        Asset::SetDiskCacheProvider(nullptr);
    }

    // One frame of 1/60 s: the transport advances, then the operator runs.
    void Frame(double dt = 1.0 / 60.0)
    {
        transport->now += dt;
        transport->Tick();
        // A request sent in here gets its first tick in the next frame, so a one-frame answer is
        // seen one frame after sending.
        op->Update();
    }
    void Frames(int n, double dt = 1.0 / 60.0)
    {
        for (int i = 0; i < n; ++i)
            Frame(dt);
    }

    std::shared_ptr<ScriptedTransport> transport;
    std::shared_ptr<RequestOperator> op;
    LogCapture logs;
};

// Records every callback.
struct Recorder
{
    std::vector<EntityStatus> statuses;
    EntityResultHandler Handler()
    {
        // The handler points at this recorder, which therefore has to stay in place until the load
        // has reported.
        return [this](EntityStatus s, const std::shared_ptr<Entity>&) { statuses.push_back(s); };
    }
};

}  // namespace PipelineTest
