/*
 * Tests the path of a message from a Debug call through the installed handler to the subscribers
 * of the log event, along with the placeholder formatting on the way. The fixture's hook
 * subscribes before any test code does and fills logs, which most cases compare. Handler and
 * subscribers are global, so cases that change them put them back before they end. Later cases
 * place throwing handlers and listeners in the path and check that logging, the frame loop and
 * Cancel all carry on.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/core/Cancellation.h"
#include "engine/core/Debug.h"
#include "engine/core/Format.h"
#include "engine/core/PlayerLoop.h"

using namespace Engine;

TEST(FormatTest, IndexedPlaceholders)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // The width in {0,5} is the total: "ab" gets three spaces on the left, and with -5 on the
    // right. A suffix such as F2 has no effect on arguments that are already text. Doubled braces
    // become single ones, while an index without an argument, a name or a lone brace stays as
    // written. Inserted text is not scanned again, so an argument "{1}" comes out unchanged.
    const Case cases[] = {
        {"VIDEOPLAYER - Unhandled event: {0}", {"Stall"}, "VIDEOPLAYER - Unhandled event: Stall"},
        {"{1}-{0}-{1}", {"a", "b"}, "b-a-b"},
        {"{{literal}} {0}", {"x"}, "{literal} x"},
        {"[{0,5}] [{0,-5}]", {"ab"}, "[   ab] [ab   ]"},
        {"{0:F2} kept", {"1.5"}, "1.5 kept"},
        {"{2} missing", {"a"}, "{2} missing"},
        {"{x} {0} {", {"a"}, "{x} a {"},
        {"json {\"a\":1}", {}, "json {\"a\":1}"},
        {"{0}", {"{1}"}, "{1}"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatIndexed(c.format, c.args), c.expected) << c.format;
    }
    // Format turns typed arguments into text first; a bool is written as True, with a capital.
    EXPECT_EQ(Format("{0} {1} {2}", 3, true, std::string("s")), "3 True s");
    EXPECT_EQ(Format("{0}", 2.5), "2.5");
    // A null C string counts as empty text instead of being read, which gives "[]".
    const char* noText = nullptr;
    EXPECT_EQ(Format("[{0}] {1}", noText, "text"), "[] text");
}

class DebugTest : public Testing::LoopTest
{
};

TEST_F(DebugTest, HookCarriesMessageTypeAndThread)
{
    Debug::Log("ElementListControl ShowBricks");
    Debug::LogWarning("w");
    Debug::LogError("e");
    Debug::LogAssert("a");
    Debug::LogException(std::runtime_error("x"));
    Debug::LogFormat(LogType::Warning, "VIDEOPLAYER - Unhandled event: {0}", 7);
    // Joined at once, so this message is the seventh and nothing else writes to logs while it is
    // read below.
    std::thread([] { Debug::LogError("from worker"); }).join();

    ASSERT_EQ(logs.size(), 7u);
    // In the order of the calls above. LogFormat reports the type it was given, hence the second
    // Warning.
    const LogType types[] = {LogType::Log, LogType::Warning, LogType::Error, LogType::Assert, LogType::Exception,
                             LogType::Warning, LogType::Error};
    for (std::size_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(logs[i].type, types[i]) << i;
    }
    EXPECT_EQ(logs[0].message, "ElementListControl ShowBricks");
    EXPECT_EQ(logs[4].message, "x");
    EXPECT_EQ(logs[5].message, "VIDEOPLAYER - Unhandled event: 7");
    EXPECT_TRUE(logs[0].onMainThread);
    EXPECT_FALSE(logs[6].onMainThread);
    // Pins the number itself, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(LogType::Exception), 4);
}

TEST_F(DebugTest, BracesWithoutArgumentsAreNotFormatted)
{
    // Without arguments the text passes through verbatim, so messages holding JSON or stray braces
    // survive. Even "{{" keeps both braces, where formatting with arguments would leave one.
    Debug::LogFormat(LogType::Error, "Failed {0} at {\"key\": 1}");
    Debug::LogError("text {0} {{");
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].message, "Failed {0} at {\"key\": 1}");
    EXPECT_EQ(logs[1].message, "text {0} {{");
}

namespace
{
// Notes what it receives and passes messages on to the handler it wraps. Exceptions stop here, so
// the fixture's hook does not hear them while this handler is installed.
class Capture final : public ILogHandler
{
public:
    explicit Capture(std::shared_ptr<ILogHandler> previous) : _previous(std::move(previous)) {}
    void LogFormat(LogType type, const Object* context, const std::string& format,
                   const std::vector<std::string>& args) override
    {
        seen.push_back(FormatIndexed(format, args));
        if (type != LogType::Exception)
        {
            _previous->LogFormat(type, context, format, args);
        }
    }
    void LogException(const std::exception& e, const Object*) override { seen.push_back(std::string("ex:") + e.what()); }
    std::vector<std::string> seen;

private:
    std::shared_ptr<ILogHandler> _previous;
};
}  // namespace

TEST_F(DebugTest, HandlerCanBeReplacedAndRestored)
{
    // Kept for two uses: the capture forwards to it, and it is put back afterwards.
    auto previous = Debug::GetLogHandler();
    auto capture = std::make_shared<Capture>(previous);
    Debug::SetLogHandler(capture);
    Debug::Log("one");
    Debug::LogException(std::runtime_error("two"));
    Debug::SetLogHandler(previous);
    Debug::Log("three");
    // "three" is logged after the restore, so the capture must not have seen it. "two" shows up
    // here but not in logs, because LogException does not forward.
    EXPECT_EQ(capture->seen, (std::vector<std::string>{"one", "ex:two"}));
    ASSERT_EQ(logs.size(), 2u);  // "one" forwarded by the capture, "three" by the default
    EXPECT_EQ(logs[1].message, "three");
    EXPECT_EQ(Debug::GetLogHandler(), Debug::DefaultLogHandler());
}

namespace
{
// Called by several threads at once, hence the atomic counter. It forwards nothing.
class Counting final : public ILogHandler
{
public:
    void LogFormat(LogType, const Object*, const std::string&, const std::vector<std::string>&) override
    {
        ++count;
    }
    void LogException(const std::exception&, const Object*) override { ++count; }
    std::atomic<int> count{0};
};
}  // namespace

TEST_F(DebugTest, HandlerCanBeReplacedWhileOtherThreadsLog)
{
    // A handler installed or taken away (as the logger's is at exit) while pool threads log: each
    // message reaches one of the handlers, and a ThreadSanitizer build sees no race.
    auto previous = Debug::GetLogHandler();
    // The test keeps its own pointers, so both counters can still be read once the handlers have
    // been replaced.
    auto first = std::make_shared<Counting>();
    auto second = std::make_shared<Counting>();
    Debug::SetLogHandler(first);
    std::atomic<bool> stop{false};
    constexpr int threads = 4;
    constexpr int perThread = 2000;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back(
            []
            {
                // Asks for the current handler on each message, so the calls land on whichever one
                // is installed at that moment.
                for (int i = 0; i < perThread; ++i)
                    Debug::GetLogHandler()->LogFormat(LogType::Log, nullptr, "{0}", {"m"});
            });
    std::thread swapper(
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
                Debug::SetLogHandler(i % 2 == 0 ? std::shared_ptr<ILogHandler>(first) : second);
        });
    for (auto& t : loggers)
        t.join();
    // Set only after the loggers are done, so swapping goes on for as long as they log. The
    // swapper must be joined before the restore below, or a late swap could overwrite it.
    stop = true;
    swapper.join();
    Debug::SetLogHandler(previous);
    // How the messages split between the two depends on timing; only the sum is fixed, 4 * 2000 =
    // 8000.
    EXPECT_EQ(first->count + second->count, threads * perThread);
}

namespace
{
// Fails on both entry points, so plain messages and exceptions alike meet a throwing handler.
class Throwing final : public ILogHandler
{
public:
    void LogFormat(LogType, const Object*, const std::string&, const std::vector<std::string>&) override
    {
        throw std::runtime_error("handler");
    }
    void LogException(const std::exception&, const Object*) override { throw std::runtime_error("handler"); }
};
}  // namespace

TEST_F(DebugTest, ThrowingSubscriberOrHandlerNeverReachesTheCodeThatLogs)
{
    // A subscriber that throws sits between the fixture's capture and a later one.
    const auto throwing = Debug::logMessageReceived.Add([](const std::string&, const std::string&, LogType,
                                                           bool) { throw std::runtime_error("subscriber"); });
    int later = 0;
    // Added after the throwing subscriber, so it hears a message only if delivery goes on past the
    // throw.
    const auto counting = Debug::logMessageReceived.Add(
        [&](const std::string&, const std::string&, LogType, bool) { ++later; });

    EXPECT_NO_THROW(Debug::Log("plain"));
    EXPECT_NO_THROW(Debug::LogFormat(LogType::Warning, "formatted {0}", 1));
    EXPECT_NO_THROW(Debug::LogException(std::runtime_error("exception")));
    // The frame loop logs what its systems throw and goes on with the next frame.
    int frames = 0;
    // Throws on each frame. The loop must keep the system registered and log one exception per
    // frame, so three frames run it three times.
    Loop().RegisterSystem(PlayerLoopTiming::Update, 0,
                          [&]
                          {
                              ++frames;
                              throw std::runtime_error("system");
                          });
    EXPECT_NO_THROW(Loop().RunFrames(3));
    EXPECT_EQ(frames, 3);
    // Three direct calls plus three failed frames make 6 messages. Of these, the one LogException
    // and the three frames are exceptions, which gives the 4 below.
    EXPECT_EQ(later, 6);
    EXPECT_EQ(LogsOfType(LogType::Exception).size(), 4u);

    Debug::SetLogHandler(std::make_shared<Throwing>());
    EXPECT_NO_THROW(Debug::LogError("through a failing handler"));
    EXPECT_NO_THROW(Debug::LogException(std::runtime_error("through a failing handler")));
    // Here the system throws and logging that throw fails as well; the frame must still complete
    // and bring the count to 4.
    EXPECT_NO_THROW(Loop().RunFrames(1));
    EXPECT_EQ(frames, 4);
    Debug::SetLogHandler(nullptr);

    Debug::logMessageReceived.Remove(throwing);
    Debug::logMessageReceived.Remove(counting);
}

TEST_F(DebugTest, AListenerThatThrowsDoesNotMakeLoggingThrow)
{
    // A listener of the log that throws (here on every message) must not turn the log calls of the
    // frame loop and of cancellation into throws of their own.
    const EventHandle throwing = Debug::logMessageReceived.Add(
        [](const std::string&, const std::string&, LogType, bool) { throw std::runtime_error("listener"); });

    EXPECT_NO_THROW(Debug::LogError("e"));
    EXPECT_NO_THROW(Debug::LogException(std::runtime_error("x")));

    int laterItem = 0;
    // Added before the counting item, which therefore runs only if a throw ends just this item and
    // not the whole pass. The explicit return type is needed because a body that only throws would
    // deduce void.
    Loop().AddItem(PlayerLoopTiming::Update, []() -> bool { throw std::runtime_error("item"); });
    Loop().AddItem(PlayerLoopTiming::Update,
                   [&]()
                   {
                       ++laterItem;
                       return false;
                   });
    bool frameEnded = false;
    // Queued for a later phase of the same frame, so it shows that the tick went on past Update.
    Loop().QueueOnce(PlayerLoopTiming::PostLateUpdate, [&]() { frameEnded = true; });
    EXPECT_NO_THROW(Loop().Tick(0.016f));
    EXPECT_EQ(laterItem, 1);
    EXPECT_TRUE(frameEnded);

    CancellationTokenSource source;
    int laterCallback = 0;
    // Registered first, so the second callback runs only if Cancel goes on after a throw.
    auto first = source.Token().Register([]() { throw std::runtime_error("callback"); });
    auto second = source.Token().Register([&]() { ++laterCallback; });
    EXPECT_NO_THROW(source.Cancel());
    EXPECT_EQ(laterCallback, 1);

    Debug::logMessageReceived.Remove(throwing);
    // The listeners added before the throwing one heard every message.
    EXPECT_EQ(LogsOfType(LogType::Error).size(), 1u);
    // One from the direct LogException, one from the throwing item and one from the throwing
    // callback.
    EXPECT_EQ(LogsOfType(LogType::Exception).size(), 3u);
}

TEST_F(DebugTest, ASubscriberKeepsWhatItHoldsInItsCapturesFromOneMessageToTheNext)
{
    // A subscriber that counts in its own captures and remembers the message before this one.
    std::vector<std::pair<int, std::string>> heard;
    // The counter and the previous text live inside the lambda itself. Delivery must call the same
    // stored object each time: with a fresh copy per message, each entry would read {1, ""}.
    const EventHandle counting = Debug::logMessageReceived.Add(
        [&heard, count = 0, previous = std::string()](const std::string& message, const std::string&, LogType,
                                                      bool) mutable
        {
            heard.emplace_back(++count, previous);
            previous = message;
        });

    Debug::Log("first");
    Debug::LogWarning("second");
    Debug::LogFormat(LogType::Error, "third {0}", 3);
    // Joined before the next step, because heard has no lock of its own.
    std::thread([] { Debug::Log("fourth"); }).join();
    Debug::logMessageReceived.Remove(counting);

    // Each entry pairs the running number with the message before it, so "fourth" never appears
    // and the third shows up in its formatted form, "third 3".
    const std::vector<std::pair<int, std::string>> expected{
        {1, ""}, {2, "first"}, {3, "second"}, {4, "third 3"}};
    EXPECT_EQ(heard, expected);
}
