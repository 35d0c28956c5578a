/*
 * Drives single assets through the request operator against a scripted transport, and checks the
 * statuses reported, the requests sent and the lines logged. A test queues the answers for an
 * address with Script, schedules the asset, then steps frames until it stops downloading. Recorder
 * collects what the handler hears, so comparing its whole list also catches a second report. Many
 * tests end on CurrentAssetDownloads and TierCount, because a slot or tier place that is not given
 * back would count against later loads. The disk cache provider and the default time-out are
 * static on Asset, so setting them affects more than one asset.
 */
#include "PipelineTestSupport.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;
using Logging::LogLevel;

class AssetTest : public PipelineFixture
{
protected:
    // Runs frames until the asset reports or the frame budget is spent.
    void RunUntilDone(const std::shared_ptr<Asset>& asset, int maxFrames = 600)
    {
        // The frame budget keeps an asset that never finishes from hanging the test run; the
        // expectations after the call then fail instead.
        for (int i = 0; i < maxFrames && asset->IsDownloading(); ++i)
            Frame();
    }
};

TEST_F(AssetTest, NotFoundIsRetriedTwiceAFifthOfASecondApartThenFailsWithFailedNetwork)
{
    auto asset = MakeAsset("http://host/missing");
    asset->DebugCallStack = "caller";
    // Three answers cover the first attempt and its two retries. The handler hears nothing about
    // the failures in between, only the final FailedNetwork.
    transport->Script("http://host/missing", {Http(404), Http(404), Http(404)});
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    RunUntilDone(asset);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedNetwork});
    ASSERT_EQ(transport->sent.size(), 3u);
    // Each retry waits 0.1 s after the failed answer.
    EXPECT_GE(transport->sent[1].time - transport->sent[0].time, 0.1);
    // The wait can end only on a frame, so the gap is checked as a range from 0.1 s to just under
    // 0.2 s and not as an exact value.
    EXPECT_LT(transport->sent[1].time - transport->sent[0].time, 0.2);
    EXPECT_EQ(transport->sent[1].timeout, transport->sent[0].timeout);  // no doubling on 404
    const auto warnings = logs.Messages(LogLevel::Warn, "ModelSDK.Asset");
    EXPECT_EQ(logs.Count("Retry attempt: 1 for http://host/missing DebugCallStack: caller"), 1);
    EXPECT_EQ(logs.Count("Retry attempt: 2 for http://host/missing DebugCallStack: caller"), 1);
    EXPECT_EQ(logs.Count("Retry attempt: 3"), 0);
    EXPECT_EQ(logs.Count("Asset Failed: URL-> http://host/missing"), 1);
    // The slot has to come back after the last failed attempt too, not only after a success.
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(AssetTest, TimeOutsDoubleTheTimeOutAndTheThirdAttemptCanSucceed)
{
    auto asset = MakeAsset("http://host/slow");
    EXPECT_FLOAT_EQ(asset->Args.Timeout, 40.0f);  // 0 became the operator's default
    // Each time-out doubles the value for the next attempt, so two of them give 40, 80 and 160.
    // The third attempt is the last one allowed, and its answer completes the asset.
    transport->Script("http://host/slow", {TimedOut(), TimedOut(), Ok("late")});
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    EXPECT_TRUE(asset->IsComplete());
    EXPECT_EQ(asset->text, "late");
    ASSERT_EQ(transport->sent.size(), 3u);
    EXPECT_EQ(transport->sent[0].timeout, 40);
    EXPECT_EQ(transport->sent[1].timeout, 80);
    EXPECT_EQ(transport->sent[2].timeout, 160);
    EXPECT_EQ(logs.Count("Retry attempt: 1 for http://host/slow"), 1);
}

TEST_F(AssetTest, AnAssetBuiltBeforeTheOperatorWokeStillGetsTheDefaultTimeOut)
{
    // The first download of a process (its configuration) is built before anything has used the
    // request operator; its request must still time out, 0 being no time-out to the transport.
    RequestOperator::DestroyInstance();
    // Kept before the default is overwritten, so that the check further down can tell that waking
    // a new operator puts the same value back.
    const float woken = Asset::DefaultTimeoutInterval;
    Asset::DefaultTimeoutInterval = 0.0f;  // as at the start of a process
    auto first = MakeAsset("http://host/first");
    // The asset was built with a time-out of 0, so the 40 seen in its first request must be filled
    // in after construction.
    EXPECT_FLOAT_EQ(first->Args.Timeout, 0.0f);
    op = RequestOperator::InstancePtr();
    // The new instance has not been given the test's clock yet; without it, its timed waits would
    // follow the engine's frame time.
    op->SetClock([this] { return transport->now; });
    EXPECT_FLOAT_EQ(Asset::DefaultTimeoutInterval, woken);
    transport->Script("http://host/first", {TimedOut(), Ok("x")});
    op->ScheduleSingle(first, nullptr, 1);
    RunUntilDone(first);
    EXPECT_TRUE(first->IsComplete());
    ASSERT_EQ(transport->sent.size(), 2u);
    // The late default also takes part in the doubling: 40 for the first request, 80 after the
    // time-out.
    EXPECT_EQ(transport->sent[0].timeout, 40);
    EXPECT_EQ(transport->sent[1].timeout, 80);
}

TEST_F(AssetTest, ForbiddenFailsAtOnceAndMarksAuthRequired)
{
    auto asset = MakeAsset("http://host/secret");
    // One 403 is enough to end the load, whereas a 404 would be tried again. AuthRequired is
    // static, so the mark belongs to Asset as a whole and not to this one object.
    transport->Script("http://host/secret", {Http(403)});
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    RunUntilDone(asset);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedNetwork});
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_TRUE(Asset::AuthRequired);
}

TEST_F(AssetTest, RescheduledAssetGetsItsRetriesAgain)
{
    auto asset = MakeAsset("http://host/flaky");
    // The first load uses up three 404s. The fourth is the second load's first answer, and its
    // first retry succeeds, which makes five requests. If the attempts carried over, the fourth
    // 404 would already end the second load.
    transport->Script("http://host/flaky", {Http(404), Http(404), Http(404), Http(404), Ok("now")});
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    EXPECT_EQ(asset->EntityStatus, S::FailedNetwork);
    op->ScheduleSingle(asset, nullptr, 1);
    // Checked before any frame runs: the scheduling call itself resets the count.
    EXPECT_EQ(asset->RetryAttempts, 0);
    RunUntilDone(asset);
    EXPECT_TRUE(asset->IsComplete());
    EXPECT_EQ(transport->sent.size(), 5u);
}

TEST_F(AssetTest, RescheduledAssetStartsItsTimeOutsOver)
{
    // Each load that times out twice doubles the time-out twice; a new scheduling starts from
    // the asset's own time-out again instead of growing it without bound.
    auto asset = MakeAsset("http://host/stalled");
    // Six time-outs feed two failed loads of three attempts each; the seventh answer completes the
    // third load.
    transport->Script("http://host/stalled",
                      {TimedOut(), TimedOut(), TimedOut(), TimedOut(), TimedOut(), TimedOut(), Ok("up")});
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    // Running out of attempts through time-outs ends in FailedData, while repeated 404s end in
    // FailedNetwork.
    ASSERT_EQ(asset->EntityStatus, S::FailedData);
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    ASSERT_EQ(asset->EntityStatus, S::FailedData);
    // A caller that sets a time-out of its own for the next load keeps it.
    asset->Args.Timeout = 5.0f;
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    EXPECT_TRUE(asset->IsComplete());
    std::vector<int> timeouts;
    for (const auto& sent : transport->sent)
        timeouts.push_back(sent.timeout);
    // The second 40 shows the doubled value being dropped on rescheduling. The closing 5 shows
    // that the same reset does not overwrite a value the caller set between two loads.
    EXPECT_EQ(timeouts, (std::vector<int>{40, 80, 160, 40, 80, 160, 5}));
}

TEST_F(AssetTest, StoppedDuringTheRetryWaitMakesNoFurtherRequest)
{
    auto asset = MakeAsset("http://host/wait");
    transport->Script("http://host/wait", {Http(404)});
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frames(2);  // the 404 arrives; the routine waits 0.1 s
    ASSERT_EQ(asset->EntityStatus, S::Progress);
    op->StopDownloads();
    // Stepping on gives a routine that outlived the stop the chance to send a second request,
    // which the count below would show.
    Frames(20);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Cancelled});
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(asset->EntityStatus, S::Cancelled);
}

TEST_F(AssetTest, StoppedDuringTheRetryWaitAndLoadedAgainKeepsOnlyTheNewLoad)
{
    // The stopped load's routine wakes from its wait while the new load is downloading: it
    // must end instead of sending a request of its own in place of the new load's.
    auto asset = MakeAsset("http://host/wait");
    // The 20 holds back the new load's answer, so that it is still downloading when the old wait
    // would end. A leftover routine would draw the third answer, and a third request or the text
    // "stale" would give it away.
    transport->Script("http://host/wait", {Http(404), Ok("new", 20), Ok("stale")});
    Recorder r;
    EntityResultHandler loadAgain = [&](S s, const std::shared_ptr<Entity>& e)
    {
        r.statuses.push_back(s);
        // The reschedule happens inside the Cancelled report, so while StopDownloads is still at
        // work. The new load reports straight to the recorder, which puts both loads into one list
        // in order.
        if (s == S::Cancelled)
            op->ScheduleSingle(e, r.Handler(), 1);
    };
    op->ScheduleSingle(asset, loadAgain, 1);
    Frames(2);  // the 404 arrives; the routine waits 0.1 s
    ASSERT_EQ(asset->EntityStatus, S::Progress);
    op->StopDownloads();
    RunUntilDone(asset);
    Frames(20);
    EXPECT_EQ(r.statuses, (std::vector<S>{S::Cancelled, S::Complete}));
    EXPECT_EQ(asset->text, "new");
    // One request for the 404 and one for the new load.
    EXPECT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(op->TierCount(1), 0u);
}

// Without SetClock the operator's timed waits follow the engine's frame time,
// so frames stepped on the virtual clock end the 0.1 s retry wait (and a time
// scale of 0 holds it, as it holds every scaled wait).
TEST_F(AssetTest, WithoutAnExplicitClockTheRetryWaitFollowsTheEnginesFrames)
{
    Engine::PlayerLoop::Reset(true);
    // Replaces the fixture's operator with one on which SetClock is never called, which is the
    // condition under test.
    RequestOperator::DestroyInstance();
    op = RequestOperator::InstancePtr();
    auto asset = MakeAsset("http://host/frames");
    transport->Script("http://host/frames", {Http(404), Ok("now")});
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    // Steps frames by hand, because the engine's loop has to advance too. Engine time moves first,
    // then the transport delivers, then the operator reacts, so a single pass can carry an answer
    // through to the operator.
    auto frames = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Engine::PlayerLoop::Instance().Tick(1.0f / 60.0f);
            transport->Tick();
            op->Update();
        }
    };
    frames(2);  // the 404 arrives; the wait starts
    ASSERT_EQ(transport->sent.size(), 1u);
    ASSERT_EQ(asset->EntityStatus, S::Progress);

    Engine::Time::SetTimeScale(0.0f);
    // At full speed 30 frames would be half a second, well past the 0.1 s wait. That no request
    // follows shows that the wait counts scaled time.
    frames(30);
    EXPECT_EQ(transport->sent.size(), 1u);
    // Put back before the rest of the wait is measured; the time scale is engine-wide, so it would
    // also outlast this test.
    Engine::Time::SetTimeScale(1.0f);

    frames(4);  // 1/15 s: still short of 0.1 s
    EXPECT_EQ(transport->sent.size(), 1u);
    // Together with the 4 frames before, 34/60 s or about 0.57 s of scaled time has now passed, so
    // the retry must have gone out.
    frames(30);
    EXPECT_EQ(transport->sent.size(), 2u);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(asset->text, "now");
}

TEST_F(AssetTest, DiskCacheDecisions)
{
    auto cache = std::make_shared<MemoryDiskCache>();
    // The provider hands out a raw pointer; the captured shared pointer keeps the cache alive for
    // as long as the provider is set.
    Asset::SetDiskCacheProvider([cache] { return cache.get(); });

    // PreferCache: the first download is stored, the second asset reads it.
    auto first = MakeAsset("http://host/cached");
    first->WithSaveToDisk(true);
    transport->Script("http://host/cached", {Ok("payload")});
    op->ScheduleSingle(first, nullptr, 1);
    RunUntilDone(first);
    ASSERT_TRUE(first->IsComplete());
    EXPECT_EQ(cache->saves, 1);
    auto second = MakeAsset("http://host/cached");
    op->ScheduleSingle(second, nullptr, 1);
    // One frame is enough for a cache hit, since no request has to be answered.
    Frame();
    EXPECT_TRUE(second->IsComplete());
    EXPECT_TRUE(second->HasCachedData);
    EXPECT_EQ(second->text, "payload");
    EXPECT_EQ(transport->sent.size(), 1u);

    // DownloadOnly still reads the cache, but saves nothing.
    cache->method = IDataDiskCache::AccessMethod::DownloadOnly;
    auto third = MakeAsset("http://host/cached");
    op->ScheduleSingle(third, nullptr, 1);
    Frame();
    EXPECT_TRUE(third->IsComplete());
    // No answer is scripted for this address, and the download is still expected to complete. The
    // save count stays at 1 although the asset asks to be saved: the access method overrides the
    // wish.
    auto fresh = MakeAsset("http://host/fresh");
    fresh->WithSaveToDisk(true);
    op->ScheduleSingle(fresh, nullptr, 1);
    RunUntilDone(fresh);
    EXPECT_TRUE(fresh->IsComplete());
    EXPECT_EQ(cache->saves, 1);

    // CacheOnly without data: FailedData and no request.
    cache->method = IDataDiskCache::AccessMethod::CacheOnly;
    // Earlier parts of this test have already sent requests, so later checks compare with this
    // count instead of with zero.
    const auto before = transport->sent.size();
    auto absent = MakeAsset("http://host/absent");
    Recorder r;
    op->ScheduleSingle(absent, r.Handler(), 1);
    Frame();
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(transport->sent.size(), before);

    // Audio is downloaded even when cached.
    cache->method = IDataDiskCache::AccessMethod::PreferCache;
    // Uses the address that is already in the cache, so that only the asset's type can explain the
    // extra request.
    auto audio = MakeAsset("http://host/cached", "", AssetTypeNames::AudioAsset);
    op->ScheduleSingle(audio, nullptr, 1);
    RunUntilDone(audio);
    EXPECT_TRUE(audio->IsComplete());
    EXPECT_EQ(transport->sent.size(), before + 1);

    // Cached bytes that cannot be read: one FailedData report, one slot released.
    cache->unreadable = true;
    auto broken = MakeAsset("http://host/cached");
    Recorder rb;
    op->ScheduleSingle(broken, rb.Handler(), 1);
    Frame();
    EXPECT_EQ(rb.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

// An upload (POST, DELETE) is always sent: an entry of its address in the data disk cache does not
// answer it, and its reply is not stored as that address's content.
TEST_F(AssetTest, UploadsAreNeverAnsweredFromOrStoredInTheDiskCache)
{
    auto cache = std::make_shared<MemoryDiskCache>();
    Asset::SetDiskCacheProvider([cache] { return cache.get(); });
    // Old content under the upload's own address makes both mistakes visible: an answer from the
    // cache would give "old" as the text, and a stored reply would replace these bytes.
    cache->entries["http://host/save"] = {'o', 'l', 'd'};
    for (const HTTPMethod method : {HTTPMethod::POST, HTTPMethod::DELETE})
    {
        const auto before = transport->sent.size();
        // The JSON type matters here, because an upload of the plain asset type is refused before
        // it is sent.
        auto upload = MakeAsset("http://host/save", "", AssetTypeNames::JsonAsset);
        upload->Args.OperationType = method;
        upload->WithSaveToDisk(true);
        // This text is what gets uploaded; the reply then takes its place, which is why "reply" is
        // expected afterwards.
        upload->text = "record";
        transport->Script("http://host/save", {Ok("reply")});
        Recorder r;
        op->ScheduleSingle(upload, r.Handler(), 1);
        RunUntilDone(upload);
        EXPECT_EQ(r.statuses, std::vector<S>{S::Complete}) << ToString(method);
        EXPECT_EQ(transport->sent.size(), before + 1) << ToString(method);
        EXPECT_EQ(upload->text, "reply") << ToString(method);
        EXPECT_FALSE(upload->HasCachedData) << ToString(method);
        EXPECT_EQ(cache->saves, 0) << ToString(method);
        EXPECT_EQ(cache->entries["http://host/save"], (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

// The cache drops an entry between the check that finds it and the read: the asset downloads it
// (with CacheOnly it fails without a request), reporting once.
TEST_F(AssetTest, CachedEntryDroppedBeforeItsReadIsDownloaded)
{
    struct DroppingCache : MemoryDiskCache
    {
        std::optional<std::vector<std::uint8_t>> LoadRawBytes(const std::string& key) override
        {
            // Erasing the entry as well as returning nothing means that any later look finds it
            // gone, so the asset cannot keep choosing the cache.
            entries.erase(key);
            return std::nullopt;
        }
    };
    struct Case
    {
        IDataDiskCache::AccessMethod method;
        std::vector<S> statuses;
        std::size_t requests;
        std::string text;
    };
    const std::vector<Case> cases = {
        {IDataDiskCache::AccessMethod::PreferCache, {S::Complete}, 1, "fresh"},
        {IDataDiskCache::AccessMethod::DownloadOnly, {S::Complete}, 1, "fresh"},
        {IDataDiskCache::AccessMethod::CacheOnly, {S::FailedData}, 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.method));
        auto cache = std::make_shared<DroppingCache>();
        cache->method = c.method;
        Asset::SetDiskCacheProvider([cache] { return cache.get(); });
        cache->entries["http://host/dropped"] = {'o', 'l', 'd'};
        // With CacheOnly this answer is never used. That case stands last in the list, so the
        // leftover cannot reach another one.
        transport->Script("http://host/dropped", {Ok("fresh")});
        const auto before = transport->sent.size();
        auto asset = MakeAsset("http://host/dropped");
        asset->WithSaveToDisk(true);
        Recorder r;
        op->ScheduleSingle(asset, r.Handler(), 1);
        RunUntilDone(asset);
        // Extra frames after the end, so that a second report would still reach the recorder.
        Frames(2);
        EXPECT_EQ(r.statuses, c.statuses);
        EXPECT_EQ(transport->sent.size() - before, c.requests);
        EXPECT_EQ(asset->text, c.text);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(op->TierCount(1), 0u);
        // The provider holds this round's cache; clearing it lets go of that cache before the next
        // round sets its own.
        Asset::SetDiskCacheProvider(nullptr);
    }
}

TEST_F(AssetTest, UrlBuilding)
{
    struct Case
    {
        std::string url;
        OrderedStringMap queries;
        bool suppress;
        std::string expected;
    };
    // The first row loses the path's trailing slash and skips b, whose value is empty. Further
    // down, scheme and host become lower case while values are percent-encoded, so the & and =
    // inside a value cannot split it into new pairs. suppressResponseCodes goes ahead of the
    // asset's own pairs.
    const std::vector<Case> cases = {
        {"http://host/path/", {{"a", "1"}, {"b", ""}}, false, "http://host/path?a=1"},
        {"http://host/path", {}, true, "http://host/path?suppressResponseCodes=true"},
        {"http://host/path", {{"a", "1"}}, true, "http://host/path?suppressResponseCodes=true&a=1"},
        {"HTTP://Host/x", {{"sku", "10 2&x=y"}}, false, "http://host/x?sku=10%202%26x%3Dy"},
        {"http://host/x", {{"rev", "a/b?c#d"}}, false, "http://host/x?rev=a%2Fb%3Fc%23d"},
        // An address from content that has a query of its own: the pairs join it.
        {"https://img.test/box.png?v=2",
         {{"autocrop", "0"}, {"width", "512"}},
         false,
         "https://img.test/box.png?v=2&autocrop=0&width=512"},
        {"https://img.test/box.png?v=2",
         {{"a", "1"}},
         true,
         "https://img.test/box.png?v=2&suppressResponseCodes=true&a=1"},
        {"https://img.test/box.png?", {{"a", "1"}}, false, "https://img.test/box.png?a=1"},
        // A fragment is never sent: the pairs go before it, not into it.
        {"https://img.test/box.png#top", {{"a", "1"}}, false, "https://img.test/box.png?a=1#top"},
        {"https://img.test/box.png?v=2#top", {{"a", "1"}}, false, "https://img.test/box.png?v=2&a=1#top"},
        // Trailing slashes go from the path only: a query or fragment keeps its own.
        {"https://img.test/i?path=/covers/", {}, false, "https://img.test/i?path=/covers/"},
        {"https://img.test/i?path=/covers/", {{"a", "1"}}, false, "https://img.test/i?path=/covers/&a=1"},
        {"https://img.test/i/#/", {}, false, "https://img.test/i/#/"},
    };
    for (const auto& c : cases)
    {
        AssetArgs args;
        args.FullUrl = c.url;
        args.Queries = c.queries;
        args.SuppressResponseCode = c.suppress;
        TestAsset asset(args);
        EXPECT_EQ(asset.BuildUrl().value_or("<none>"), c.expected) << c.url;
    }
    AssetArgs tuple;
    tuple.FullUrl = "http://host/t";
    tuple.Queries = OrderedStringMap{{"z", "1"}};
    // A list of pairs may repeat a key, which the map cannot. The map's pairs come first, then the
    // list in its order: z=1, a=2, a=3, with the empty b left out.
    tuple.QueriesTuple = std::vector<std::pair<std::string, std::string>>{{"a", "2"}, {"b", ""}, {"a", "3"}};
    EXPECT_EQ(TestAsset(tuple).BuildUrl(), "http://host/t?z=1&a=2&a=3");
}

TEST_F(AssetTest, RequestCarriesAcceptAndCustomHeadersButTheFailureReportDoesNot)
{
    auto asset = MakeAsset("http://host/h");
    asset->Args.PreferredResponseType = ResponseRequest::JSON;
    asset->Args.CustomHeaders = OrderedStringMap{{"Authorization", "Bearer s3cr3t"}, {"X-Empty", ""}};
    transport->Script("http://host/h", {Http(500)});
    op->ScheduleSingle(asset, nullptr, 1);
    RunUntilDone(asset);
    // A 500 is not tried again, unlike a 404 or a time-out.
    ASSERT_EQ(transport->sent.size(), 1u);
    const auto& headers = transport->sent[0].headers;
    EXPECT_EQ(headers.at("Accept"), "application/json");
    EXPECT_EQ(headers.at("Authorization"), "Bearer s3cr3t");
    // A header with an empty value is left out of the request altogether.
    EXPECT_EQ(headers.count("X-Empty"), 0u);
    EXPECT_EQ(logs.Count("s3cr3t"), 0);
    // Shows that a failure report was written at all; without it, the zero count for the
    // credential would prove nothing.
    EXPECT_EQ(logs.Count("HTTPCode-> 500"), 1);
}

TEST_F(AssetTest, InvalidAndUnparsableAssetsFailWithoutARequest)
{
    auto invalid = MakeAsset("http://host/invalid");
    invalid->MarkedInvalid = true;
    // This one fails when its address is built, whereas the other is turned away because of its
    // mark.
    auto unparsable = MakeAsset("not a url");
    Recorder r1, r2;
    op->ScheduleSingle(invalid, r1.Handler(), 1);
    op->ScheduleSingle(unparsable, r2.Handler(), 1);
    Frame();
    EXPECT_EQ(r1.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(r2.statuses, std::vector<S>{S::FailedData});
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    // Both assets must leave their tier although neither ever had a request.
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(logs.Count("Asset Failed: URL-> http://host/invalid"), 0);  // invalid assets fail quietly
    EXPECT_EQ(logs.Count("Could not construct URI for URL 'not a url'"), 1);
}

TEST_F(AssetTest, OptionalFailureIsLoggedAsInfoAndBundleFailuresNameTheContent)
{
    auto optional = MakeAsset("http://host/opt");
    optional->Optional = true;
    auto brick = MakeAsset("http://host/brick", "3001", AssetTypeNames::BrickGeometryAsset, true);
    brick->Args.Revision = "4";
    // Both get the same failure, so the difference in the log can come only from the Optional flag
    // and from the kind of content.
    transport->Script("http://host/opt", {Http(500)});
    transport->Script("http://host/brick", {Http(500)});
    op->ScheduleSingle(optional, nullptr, 1);
    op->ScheduleSingle(brick, nullptr, 1);
    Frames(3);
    EXPECT_EQ(logs.Messages(LogLevel::Info, "ModelSDK.Asset").size(), 1u);
    EXPECT_EQ(logs.Count("Brick with ID: '3001' in revision: '4' could not be downloaded. Check connection"), 1);
}

TEST_F(AssetTest, UndecodableContentFailsWithFailedData)
{
    auto asset = MakeAsset("http://host/garbage");
    // The request itself succeeds and only the reading of its bytes is refused, so the status is
    // FailedData and not FailedNetwork.
    asset->rejectContent = true;
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    RunUntilDone(asset);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(AssetTest, SameIdCompletionsRunOneAfterTheOther)
{
    auto a = MakeAsset("http://host/same1", "shared-id");
    auto b = MakeAsset("http://host/same2", "shared-id");
    std::vector<int> locksSeen;
    // Reads the lock from inside the callback, where the running completion holds it once. If the
    // two completions overlapped, one of them would see 2 instead of 1.
    auto record = [&](S, const std::shared_ptr<Entity>&) { locksSeen.push_back(op->GetAssetLock("shared-id")); };
    op->ScheduleSingle(a, record, 1);
    op->ScheduleSingle(b, record, 1);
    Frames(3);
    EXPECT_EQ(locksSeen, (std::vector<int>{1, 1}));
    EXPECT_EQ(op->GetAssetLock("shared-id"), 0);

    // While a completion of an id is under way (the lock is held), another asset of that id
    // finishes its download but runs no callback; it completes once the lock is released.
    auto c = MakeAsset("http://host/same3", "held-id");
    bool completed = false;
    // The test takes the lock itself, in place of a completion that is still running. Each
    // IncAssetLock needs its DecAssetLock, or assets of this id would never complete.
    op->IncAssetLock("held-id");
    op->ScheduleSingle(c, [&](S, const std::shared_ptr<Entity>&) { completed = true; }, 1);
    Frames(5);
    EXPECT_FALSE(completed);
    op->DecAssetLock("held-id");
    Frames(2);
    EXPECT_TRUE(completed);
    EXPECT_EQ(op->GetAssetLock("held-id"), 0);
}

TEST_F(AssetTest, CallbackErrorStillReleasesTheLock)
{
    auto a = MakeAsset("http://host/throws", "tid");
    // The exception must not leave the frame step: it is logged once, and the lock and the
    // download slot are still given back.
    op->ScheduleSingle(a, [](S, const std::shared_ptr<Entity>&) { throw std::runtime_error("boom"); }, 1);
    Frames(3);
    EXPECT_EQ(op->GetAssetLock("tid"), 0);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(logs.Count("boom"), 1);
}

TEST_F(AssetTest, UploadOfAnUnsupportedTypeIsRefusedAndReleasesTheSlot)
{
    auto asset = MakeAsset("http://host/post");
    asset->Args.OperationType = HTTPMethod::POST;
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    // The refusal comes in the asset's first step, so one frame is enough to see the report and
    // the released slot.
    Frame();
    EXPECT_EQ(logs.Count("We don't support upload of 'VEXO.ModelSDK.Asset' types"), 2);  // logged, then the failure
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);

    auto json = MakeAsset("http://host/post", "", AssetTypeNames::JsonAsset);
    // Same address and same method as before; only the type differs, so the type decides whether
    // an upload is accepted.
    json->Args.OperationType = HTTPMethod::POST;
    json->text = "{\"a\":1}";
    op->ScheduleSingle(json, nullptr, 1);
    RunUntilDone(json);
    EXPECT_TRUE(json->IsComplete());
}

TEST_F(AssetTest, ProgressFollowsTheRequest)
{
    auto asset = MakeAsset("http://host/progress");
    // The delay of 10 keeps the request open long enough to read a value in the middle of the
    // download.
    transport->Script("http://host/progress", {Ok("x", 10)});
    EXPECT_EQ(asset->Progress(), 0.0f);
    op->ScheduleSingle(asset, nullptr, 1);
    Frame();
    // The cast relies on the scripted transport having made the request, and the pointer is usable
    // only after the frame that started the download.
    static_cast<ScriptedRequest*>(asset->WebRequest.get())->progress = 0.3f;
    EXPECT_FLOAT_EQ(asset->Progress(), 0.3f);
    RunUntilDone(asset);
    // A complete asset reports 1 whatever its request last said, here 0.3.
    EXPECT_EQ(asset->Progress(), 1.0f);
}

// An asset whose reading of the received bytes throws.
class ThrowingAsset : public TestAsset
{
public:
    using TestAsset::TestAsset;

protected:
    // Throws instead of returning false, which takes a different way out than content that is
    // merely refused.
    bool OnFinishedSuccessful() override { throw std::runtime_error("unreadable content"); }
};

TEST_F(AssetTest, ContentThatThrowsFailsTheAssetOnceWhetherDownloadedOrCached)
{
    auto cache = std::make_shared<MemoryDiskCache>();
    Asset::SetDiskCacheProvider([cache] { return cache.get(); });
    cache->entries["http://host/cached-bad"] = {'x'};
    // The first address has no cache entry and goes through the transport; the second is answered
    // from the entry above. Both ways have to catch the exception.
    for (const char* url : {"http://host/downloaded-bad", "http://host/cached-bad"})
    {
        SCOPED_TRACE(url);
        AssetArgs args;
        args.FullUrl = url;
        // Built directly, because the test needs its own subclass with the throwing override.
        auto asset = std::make_shared<ThrowingAsset>(args);
        Recorder r;
        op->ScheduleSingle(asset, r.Handler(), 1);
        RunUntilDone(asset);
        Frames(2);
        // One report only: handling the exception must not be followed by a second failure for the
        // same load.
        EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
        EXPECT_EQ(asset->EntityStatus, S::FailedData);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(op->TierCount(1), 0u);
    }
}

}  // namespace
}  // namespace PipelineTest
