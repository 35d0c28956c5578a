/*
 * Exercises the channel that passes authenticated requests to a registered listener and not to the
 * web transport. A typical test schedules an asset with AddAuthentication set, runs one frame to
 * hand the request over, and replies through CompleteRESTRequest with "guid|status|body", using
 * the guid the listener recorded. The checks cover what a reply does to the asset, that its
 * handler runs once and its download slot is freed, and that replies to stopped requests have no
 * effect.
 */
#include "PipelineTestSupport.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

// Records requests and never replies by itself, so each test decides when a reply comes and what
// it says.
struct Listener : IRESTRequestListener
{
    struct Call
    {
        std::string guid, url, type, body;
    };
    std::vector<Call> calls;
    void SendRESTRequest(const std::string& guid, const std::string& url, const std::string& requestType,
                         const std::string& postData) override
    {
        calls.push_back({guid, url, requestType, postData});
    }
};

class RESTHelperTest : public PipelineFixture
{
protected:
    // The type name makes the asset eligible: the same class under the default name is refused in
    // the last test. The preset text is the body sent out, and it also shows later whether a reply
    // has overwritten it.
    std::shared_ptr<TestAsset> AuthenticatedJson(const std::string& url)
    {
        auto asset = MakeAsset(url, "", AssetTypeNames::JsonAsset);
        asset->Args.AddAuthentication = true;
        asset->text = "{\"q\":1}";
        return asset;
    }
};

// The fixture's RESTHelper::Reset() leaves no listener registered, so this test needs no setup for
// that.
TEST_F(RESTHelperTest, WithoutAListenerTheRequestFailsAtOnceAndFreesItsSlot)
{
    auto asset = AuthenticatedJson("http://host/auth");
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedNetwork});
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(RESTHelper::PendingCount(), 0u);
    // Without a listener the request does not fall back to the web transport.
    EXPECT_TRUE(transport->sent.empty());
}

TEST_F(RESTHelperTest, ReplyCompletesTheAssetAndKeepsABodyWithSeparators)
{
    auto listener = std::make_shared<Listener>();
    RESTHelper::SetRequestListener(listener);
    // The first listener stays in place; a second registration does not replace it.
    RESTHelper::SetRequestListener(std::make_shared<Listener>());  // ignored
    EXPECT_EQ(RESTHelper::RequestListener(), listener);

    auto asset = AuthenticatedJson("http://host/auth?x=1");
    std::vector<std::string> order;
    op->ScheduleSingle(asset, [&](S s, const std::shared_ptr<Entity>&)
                       {
                           // The operator has already released the asset when its own callback runs.
                           order.push_back(op->TierContains(1, asset.get()) ? "queued" : "released");
                           order.push_back(ToString(s));
                       }, 1);
    Frame();
    ASSERT_EQ(listener->calls.size(), 1u);
    const auto call = listener->calls[0];
    EXPECT_EQ(call.guid.size(), 36u);
    EXPECT_EQ(call.type, "GET");
    EXPECT_EQ(call.body, "{\"q\":1}");
    // Once handed over, the asset counts as a running download and keeps its slot until the reply.
    EXPECT_EQ(asset->EntityStatus, S::Progress);
    EXPECT_EQ(op->CurrentAssetDownloads(), 1);

    // Only the first two bars separate fields. Everything after the second one is the body, so the
    // text becomes {"a":"x|y"}|z with both later bars kept. The lower-case "complete" shows that
    // the case of the status does not matter.
    RESTHelper::CompleteRESTRequest(call.guid + "|complete|{\"a\":\"x|y\"}|z");
    EXPECT_EQ(asset->EntityStatus, S::Complete);
    EXPECT_EQ(asset->text, "{\"a\":\"x|y\"}|z");
    EXPECT_EQ(order, (std::vector<std::string>{"released", "Complete"}));
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);

    // The first reply used up the guid. This one is logged and changes nothing: order keeps the
    // two entries of the single callback.
    RESTHelper::CompleteRESTRequest(call.guid + "|Complete|again");
    EXPECT_EQ(logs.Count("Asset not found in REST Helper. This should never happen"), 1);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(RESTHelperTest, FailureStatusLeavesTheTextAlone)
{
    auto listener = std::make_shared<Listener>();
    RESTHelper::SetRequestListener(listener);
    auto asset = AuthenticatedJson("http://host/auth");
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    RESTHelper::CompleteRESTRequest(listener->calls.at(0).guid + "|FailedNetwork|ignored");
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedNetwork});
    // The body of a failure reply is not stored; the asset keeps the text it sent.
    EXPECT_EQ(asset->text, "{\"q\":1}");
}

TEST_F(RESTHelperTest, AReplyWithoutAFinalStatusFailsTheAssetWithFailedData)
{
    auto listener = std::make_shared<Listener>();
    RESTHelper::SetRequestListener(listener);
    // Besides garbage and an empty status, the list holds real status names that a reply may not
    // end with. Each gives the same FailedData.
    for (const char* status :
         {"garbage", "", "Progress", "Scheduled", "Init", "None", "Partial", "Cancelled", "MissingCacheData"})
    {
        SCOPED_TRACE(status);
        auto asset = AuthenticatedJson("http://host/auth");
        Recorder r;
        op->ScheduleSingle(asset, r.Handler(), 1);
        Frame();
        // The listener is shared by all rounds, so the newest call belongs to this round's asset.
        RESTHelper::CompleteRESTRequest(listener->calls.back().guid + "|" + status + "|{}");
        EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
        EXPECT_EQ(asset->EntityStatus, S::FailedData);
        EXPECT_EQ(asset->text, "{\"q\":1}");
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(op->TierCount(1), 0u);
        // Further frames must neither retry the asset nor report it again.
        Frames(3);
        EXPECT_EQ(r.statuses.size(), 1u);
    }
}

TEST_F(RESTHelperTest, LateReplyForAStoppedAssetIsDropped)
{
    auto listener = std::make_shared<Listener>();
    RESTHelper::SetRequestListener(listener);
    auto asset = AuthenticatedJson("http://host/auth");
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    op->StopDownloads();
    RESTHelper::CompleteRESTRequest(listener->calls.at(0).guid + "|Complete|late");
    // The only report comes from StopDownloads(); the late "Complete" adds none and leaves the
    // status at Cancelled.
    EXPECT_EQ(r.statuses, std::vector<S>{S::Cancelled});
    EXPECT_EQ(asset->EntityStatus, S::Cancelled);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(logs.Count("Trying to stop an orphaned entity!"), 0);
}

TEST_F(RESTHelperTest, ReplyToAStoppedRequestIsDroppedWhenTheAssetIsLoadedAgain)
{
    auto listener = std::make_shared<Listener>();
    RESTHelper::SetRequestListener(listener);
    auto asset = AuthenticatedJson("http://host/auth");
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    op->StopDownloads();
    // Loading the same asset again creates a second request with its own guid, which is how the
    // two replies below are told apart.
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    ASSERT_EQ(listener->calls.size(), 2u);
    // Only the newer request is still waited for.
    EXPECT_EQ(RESTHelper::PendingCount(), 1u);

    // The asset is in Progress again, so its status alone could not reveal that this reply is
    // stale; it is the old guid that no longer matches.
    RESTHelper::CompleteRESTRequest(listener->calls[0].guid + "|Complete|\"stale\"");
    EXPECT_EQ(asset->EntityStatus, S::Progress);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Cancelled});
    RESTHelper::CompleteRESTRequest(listener->calls[1].guid + "|Complete|\"fresh\"");
    EXPECT_EQ(r.statuses, (std::vector<S>{S::Cancelled, S::Complete}));
    EXPECT_EQ(asset->text, "\"fresh\"");
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(RESTHelper::PendingCount(), 0u);
}

TEST_F(RESTHelperTest, NonTextAssetsCannotUseTheChannel)
{
    auto asset = MakeAsset("http://host/auth");
    asset->Args.AddAuthentication = true;
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 1);
    Frame();
    // One load logs the refusal twice, yet the handler runs once.
    EXPECT_EQ(logs.Count("We don't support authenticated upload/download of non-text assets"), 2);
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

}  // namespace
}  // namespace PipelineTest
