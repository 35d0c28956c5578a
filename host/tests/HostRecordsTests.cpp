/*
 * Feeds launch JSON to the readers and the log redactor, and checks the exact texts sent back to
 * the host. The launch tests call free functions and share no state, so each stands alone. The
 * writer test compares whole strings, so member order, number format and null handling all count
 * as part of the contract. The listener test is the one that uses the fake host: it installs the
 * fake bridge class, initializes the native API, fires the listeners and then reads the recorded
 * calls in order.
 */
#include <gtest/gtest.h>

#include "engine/io/JsonSerializer.h"
#include "host/ExperienceEvents.h"
#include "host/HostRecords.h"
#include "FakeHost.h"

using namespace Tavro;
using namespace Tavro::LaunchArgs;

TEST(LaunchArgs, ReadsMembersIgnoringCaseAndSkipsUnknownOnes)
{
    // The two raw literals join into one JSON object. The progress value is itself JSON held in a
    // string, so reading removes one level of escaping and yields {"step":4} as text, not as a
    // parsed object.
    const LaunchArgsVanilla args = ReadVanilla(
        R"({"ProductNumber":"60337","USERID":"u-1","locale":"de-DE","exitDelay":1500,"continue":true,)"
        R"("zorvProgress":"{\"step\":4}","somethingElse":[1,2]})");
    EXPECT_EQ(args.ProductNumber, "60337");
    EXPECT_EQ(args.UserId, "u-1");
    EXPECT_EQ(args.Locale, "de-DE");
    EXPECT_EQ(args.ExitDelay, 1500);
    EXPECT_TRUE(args.Continue);
    EXPECT_EQ(args.ZorvProgress, R"({"step":4})");

    const LaunchArgsKonvo konvo =
        ReadKonvo(R"({"productNumber":"1","sessionId":"s","serviceBackend":"qa","resetSession":true})");
    EXPECT_EQ(konvo.SessionId, "s");
    EXPECT_TRUE(konvo.ResetSession);
    // The reader keeps the backend as plain text and the parser turns it into the enum. Lower-case
    // "qa" must match, so the parse ignores case here too.
    EXPECT_EQ(ParseServiceBackend(konvo.ServiceBackend), ServiceBackend::QA);
    // A member absent from the launch text takes its default, here a delay of 0.
    EXPECT_EQ(konvo.ExitDelay, 0);
}

TEST(LaunchArgs, ExitDelayIsClampedToZeroToTenSeconds)
{
    // Covers a missing value, one below the range, one inside, the upper bound itself and one
    // above. For instance, -500 becomes 0 and 600000 becomes 10000, while 2500 passes unchanged.
    const struct
    {
        const char* json;
        int expected;
    } cases[] = {{R"({})", 0}, {R"({"exitDelay":-500})", 0}, {R"({"exitDelay":2500})", 2500},
                 {R"({"exitDelay":10000})", 10000}, {R"({"exitDelay":600000})", 10000}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReadVanilla(c.json).ExitDelay, c.expected) << c.json;
    }
}

TEST(LaunchArgs, UnreadableTextFailsTheRead)
{
    // Valid JSON is not enough: the root must be an object, so null, an array and a bare string
    // all fail. The last three entries have a proper root but a member of the wrong type, such as
    // progress given as an object instead of a string.
    for (const char* json : {"", "not json", "null", "[1]", "\"text\"", R"({"zorvProgress":{"step":4}})",
                             R"({"exitDelay":"soon"})", R"({"continue":{}})"})
    {
        EXPECT_THROW(ReadVanilla(json), LaunchArgsException) << json;
    }
    EXPECT_THROW(ParseServiceBackend(""), LaunchArgsException);
    EXPECT_THROW(ParseServiceBackend("staging"), LaunchArgsException);
    EXPECT_EQ(ParseServiceBackend("Production"), ServiceBackend::PRODUCTION);
}

TEST(LaunchArgs, AMemberOfTheWrongTypeIsNamedWithoutItsValue)
{
    // The failure's text is logged as an error and sent to the host: it names the member, never
    // what the member held (a user id or a progress record given as an object, for instance).
    const std::pair<const char*, const char*> cases[] = {
        {"userId", R"({"email":"jane.doe@example.com"})"},
        {"zorvProgress", R"({"lastPathEntered":"jane.doe@example.com"})"},
        {"sessionId", R"(["jane.doe@example.com"])"},
        {"exitDelay", R"("jane.doe@example.com")"},
    };
    for (const auto& [member, value] : cases)
    {
        // The first literal ends with an opening quote, which the member name and the following
        // quote and colon complete. The other members are valid, so only the tested one can make a
        // read fail.
        const std::string json =
            std::string(R"({"productNumber":"60337","serviceBackend":"QA",")") + member + "\":" + value + "}";
        try
        {
            // Each member belongs to at least one kind of launch, whose read fails.
            ReadKonvo(json);
            ReadVanilla(json);
            // Reached only when both reads accept the text; without it, a read that stopped
            // throwing would let the row pass unnoticed.
            ADD_FAILURE() << json << " was read";
        }
        catch (const LaunchArgsException& e)
        {
            const std::string text = e.what();
            EXPECT_EQ(text.find("jane.doe"), std::string::npos) << text;
            // The name is looked for in single quotes and in the spelling of the table, so
            // changing the message format breaks this check.
            EXPECT_NE(text.find(std::string("'") + member + "'"), std::string::npos) << text;
        }
    }
}

TEST(LaunchArgs, LogTextHidesTheUserAndTheProgress)
{
    const std::string text = RedactForLog(R"({"productNumber":"60337","UserId":"secret-user","zorvProgress":"{\"x\":1}"})");
    EXPECT_EQ(text.find("secret-user"), std::string::npos);
    EXPECT_EQ(text.find("\\\"x\\\""), std::string::npos);
    EXPECT_NE(text.find("60337"), std::string::npos);
    // This text is not valid JSON, so redaction can't depend on a successful parse: the user id
    // must stay out even when the launch text is broken.
    EXPECT_EQ(RedactForLog("{\"userId\":\"abc\" broken").find("abc"), std::string::npos);
}

TEST(LaunchArgs, LogTextHidesEveryMemberThatIdentifiesAUserOrASession)
{
    // Each row: a launch member that may identify someone, with a value that must not reach the log.
    const std::pair<const char*, const char*> hidden[] = {
        {"sessionId", "\"session-4711\""},     {"SESSIONID", "\"session-4712\""},
        {"userId", "\"user-0815\""},           {"zorvProgress", "\"progress-77\""},
        {"deviceToken", "\"token-99\""},       {"productNumber", "{\"nested\":\"user-0816\"}"},
    };
    for (const auto& [name, value] : hidden)
    {
        // In the productNumber row the key occurs twice, first with a plain number text and then
        // with an object. The nested text must be hidden even though the name is normally fit for
        // the log.
        const std::string launch =
            std::string(R"({"productNumber":"60337","locale":"de-DE","serviceBackend":"QA",")") + name + "\":" + value + "}";
        const std::string text = RedactForLog(launch);
        // Skips the opening quote, or the 11 characters of {"nested":" for the object row, then
        // takes nine characters. The object row thus gives user-0816.
        const std::string secret = std::string(value).substr(value[0] == '{' ? 11 : 1, 9);
        EXPECT_EQ(text.find(secret), std::string::npos) << name << ": " << text;
        // Harmless members must survive, so replacing the whole text with a placeholder would fail
        // the test.
        EXPECT_NE(text.find("de-DE"), std::string::npos) << text;
        EXPECT_NE(text.find("QA"), std::string::npos) << text;
    }
}

TEST(HostRecords, WritersProduceTheHostTexts)
{
    ExitArgs::ExperienceExitEndArgs unsupported;
    unsupported.isZorvSupported = false;
    // The two serializers differ on unset strings: SerializeObject writes null, while ToJson below
    // writes an empty string. Swapping one for the other changes what the host receives.
    EXPECT_EQ(Engine::JsonConvert::SerializeObject(unsupported),
              R"({"experienceType":null,"npsUrl":null,"kvProgress":0.0,"skuId":null,"sessionId":null,"isZorvSupported":false})");
    ExitArgs::ExperienceExitEndArgs vanilla;
    vanilla.experienceType = ExitArgs::VanillaExperienceType;
    EXPECT_EQ(Engine::JsonUtility::ToJson(vanilla),
              R"({"experienceType":"ZORV","npsUrl":"","kvProgress":0.0,"skuId":"","sessionId":"","isZorvSupported":true})");
    // The enum goes out as its number, so reordering its values would change the text.
    EXPECT_EQ(Engine::JsonUtility::ToJson(ShowLoadingScreenEvent{true, ProgressIndicatorType::Bar}),
              R"({"immediate":true,"indicator":1})");
    EXPECT_EQ(Engine::JsonUtility::ToJson(LoadingErrorEvent{"T", "D", "SkuFailedPopup"}),
              R"({"title":"T","description":"D","id":"SkuFailedPopup"})");
    // An unset optional is written as an empty string, not null or left out, and a whole float
    // keeps its ".0".
    EXPECT_EQ(Engine::JsonUtility::ToJson(ExitArgs::KVSkuProgressSettings{-1.0f, std::string("6"), std::nullopt}),
              R"({"kvProgress":-1.0,"skuId":"6","sessionId":""})");
}

namespace
{
// Minimal tracking context with constant data; only the identifier varies, which lets the checks
// tell an event from its attached context.
class Payload final : public ZORVPlatform::Tracking::ITrackingContext
{
public:
    explicit Payload(std::string id) : _id(std::move(id)) {}
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return _id; }
    ZORVPlatform::Tracking::TrackingDataMap TrackingData() override { return {{"k", 1}}; }

private:
    std::string _id;
};
}  // namespace

TEST(HostListeners, SendTheReportsThroughTheBridge)
{
    // Must come before Initialize: its constructor resets the native API and registers the bridge
    // class that records the calls. Being declared first, it also outlives both listeners.
    HostTests::FakeHost host;
    AndroidNativeAPI::Initialize();
    ZorvExperienceEventRNBridge listener;
    listener.OnSkuLoaded("60337");
    listener.OnSkuProgressUpdated(Engine::Json{{"step", 3}});
    listener.OnExperienceExitBegin({});
    listener.OnExperienceExitEnd();

    TrackingEventRNBridge tracking;
    // With no context provider, the second argument sent to the host is an empty array. The next
    // event supplies a provider that returns one context, which gives an array of one.
    tracking.OnTrackEvent(ZORVPlatform::TrackingEvent(std::make_shared<Payload>("iglu:e"), nullptr));
    tracking.OnTrackEvent(ZORVPlatform::TrackingEvent(std::make_shared<Payload>("iglu:e"), [] {
        return ZORVPlatform::TrackingEvent::ContextList{std::make_shared<Payload>("iglu:c")};
    }));

    const auto calls = host.Calls();
    // Four listener reports plus two tracking events make six, so initialization itself must
    // record no call. ASSERT stops the test here on a mismatch, before the indexing below could
    // run past the end.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, "OnSkuLoaded");
    EXPECT_EQ(calls[0].Text(), "60337");
    EXPECT_EQ(calls[1].Text(), R"({"step":3})");
    // The host's name for the call differs from the listener method: OnExperienceExitBegin arrives
    // as OnExitZorv.
    EXPECT_EQ(calls[2].name, "OnExitZorv");
    EXPECT_EQ(calls[3].name, "OnExperienceExitEnd");
    // A tracking event is a single call with two texts: the event itself, then the array of its
    // contexts.
    EXPECT_EQ(calls[4].Text(0), R"({"hasFullIdentifier":true,"identifier":"iglu:e","trackingData":{"k":1}})");
    EXPECT_EQ(calls[4].Text(1), "[]");
    EXPECT_EQ(calls[5].Text(1), R"([{"hasFullIdentifier":true,"identifier":"iglu:c","trackingData":{"k":1}}])");
}
