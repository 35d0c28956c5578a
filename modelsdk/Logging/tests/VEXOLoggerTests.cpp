/*
 * Drives the static logging calls and the instance settings of the logger, then checks which
 * records reach an in-memory target. The logging configuration, the logger instance and the
 * engine's log handler are process-wide, so the fixture resets the first two around its tests, and
 * a test that changes engine state puts it back itself. A test usually logs first, takes a copy of
 * the recorded events and compares level, logger name and text. Later tests do the same from
 * several threads, and cases that could lock up or that need a process exit run in a forked child,
 * whose exit code carries the result.
 */
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "modelsdk/Logging/IndexedFormat.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "testing/TempFolder.h"

using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::Logging;

namespace
{
class LoggerTest : public ::testing::Test
{
protected:
    // The instance is released last, so the first logging call of the test builds a new one
    // against the configuration set here. That also clears the recorded category, the table of
    // loggers and the popup action, which are fields of the instance.
    void SetUp() override
    {
        memory = std::make_shared<MemoryTarget>("memory");
        LoggingConfiguration c;
        // The pattern "*" matches every logger name. At Debug the rule passes Debug and the more
        // severe levels but not Trace, which several tests use as the message that must be
        // missing.
        c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {memory}});
        LogManager::SetConfiguration(c);
        // Removes a source that a reload would otherwise read its configuration from.
        LogManager::SetConfigurationSource(nullptr);
        VEXOLogger::ReleaseInstance();
    }
    // Leaves an empty configuration behind, so the global state keeps no rule that points to this
    // test's target.
    void TearDown() override
    {
        VEXOLogger::ReleaseInstance();
        LogManager::SetConfigurationSource(nullptr);
        LogManager::SetConfiguration(LoggingConfiguration{});
    }

    // Returns the levels in the order the messages were logged, so comparisons check order as well
    // as content.
    std::vector<LogLevel> LoggedLevels() const
    {
        std::vector<LogLevel> out;
        for (const auto& e : memory->Events())
            out.push_back(e.level);
        return out;
    }

    std::shared_ptr<MemoryTarget> memory;
};

// Listed from most to least severe. The tests log in this order, so what a minimum level lets
// through is a leading part of this list.
constexpr LogLevel kAllLevels[] = {LogLevel::Assert, LogLevel::Fatal, LogLevel::Error, LogLevel::Warn,
                                   LogLevel::Info,   LogLevel::Debug, LogLevel::Trace};

struct CategoryCase
{
    VEXOLogger::LogCategory category;
    // Has to follow the order of kAllLevels, because the comparison of the two vectors depends on
    // order.
    std::vector<LogLevel> passing;
};
}  // namespace

TEST(LogLevelMask, MinimumLevelPassesItselfAndMoreSevere)
{
    // Assert, Fatal and Error take the three lowest bits: 1 + 2 + 4 = 7. Seven levels down to
    // Trace fill seven bits, which makes 127, and None sets no bit.
    EXPECT_EQ(LevelMask(LogLevel::Error), 7u);
    EXPECT_EQ(LevelMask(LogLevel::Trace), 127u);
    EXPECT_EQ(LevelMask(LogLevel::Assert), 1u);
    EXPECT_EQ(LevelMask(LogLevel::None), 0u);
}

TEST_F(LoggerTest, EachCategoryLetsThroughItsLevels)
{
    using C = VEXOLogger::LogCategory;
    using L = LogLevel;
    // The category numbers do not follow severity at the end: Debug is 5 and Info is 6, yet Debug
    // lets through more than Info. None is 0 and passes even Trace, so a numeric comparison of
    // categories would give wrong answers.
    const std::vector<CategoryCase> cases = {
        {C::None, {L::Assert, L::Fatal, L::Error, L::Warn, L::Info, L::Debug, L::Trace}},
        {C::Assert, {L::Assert}},
        {C::Fatal, {L::Assert, L::Fatal}},
        {C::Error, {L::Assert, L::Fatal, L::Error}},
        {C::Warning, {L::Assert, L::Fatal, L::Error, L::Warn}},
        {C::Debug, {L::Assert, L::Fatal, L::Error, L::Warn, L::Info, L::Debug}},
        {C::Info, {L::Assert, L::Fatal, L::Error, L::Warn, L::Info}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.category));
        // Drops the records of the previous case. The cases share one logger name, so they also
        // show that a new level reaches a logger that was already handed out.
        memory->Clear();
        VEXOLogger::Instance()->SetLogLevel(c.category);
        for (auto level : kAllLevels)
            VEXOLogger::Log("ModelSDK.Tester", false, level, "m");
        EXPECT_EQ(LoggedLevels(), c.passing);
        EXPECT_EQ(VEXOLogger::Instance()->CurrentLogCategory(), c.category);
    }
}

TEST_F(LoggerTest, FreshLoggerRunsAtDebugUntilTheCategoryIsSet)
{
    VEXOLogger::LogDebug("ModelSDK.Asset", "debug before");
    VEXOLogger::Log("ModelSDK.Asset", false, LogLevel::Trace, "trace before");
    // Debug passes and Trace does not, which is the Debug minimum of a new instance.
    ASSERT_EQ(memory->Events().size(), 1u);
    // The recorded category starts as Info although Debug messages pass: the initial value is a
    // record and is not applied to the rules.
    EXPECT_EQ(VEXOLogger::Instance()->CurrentLogCategory(), VEXOLogger::LogCategory::Info);

    VEXOLogger::Instance()->SetLogLevel(VEXOLogger::LogCategory::Error);
    memory->Clear();
    VEXOLogger::LogDebug("ModelSDK.Asset", "d");
    VEXOLogger::LogInfo("ModelSDK.Asset", "i");
    VEXOLogger::LogWarning("ModelSDK.Asset", "w");
    VEXOLogger::LogError("ModelSDK.Asset", "e");
    EXPECT_EQ(LoggedLevels(), std::vector<LogLevel>{LogLevel::Error});

    // A value outside the table is recorded and changes nothing.
    VEXOLogger::Instance()->SetLogLevel(static_cast<VEXOLogger::LogCategory>(7));
    // The value comes back as the raw number 7. The Error minimum set earlier stays in force, so
    // the warning below is still filtered.
    EXPECT_EQ(static_cast<int>(VEXOLogger::Instance()->CurrentLogCategory()), 7);
    memory->Clear();
    VEXOLogger::LogWarning("ModelSDK.Asset", "w");
    VEXOLogger::LogError("ModelSDK.Asset", "e");
    EXPECT_EQ(LoggedLevels(), std::vector<LogLevel>{LogLevel::Error});
}

TEST_F(LoggerTest, CategoryNameParsingOnlyRecords)
{
    auto logger = VEXOLogger::Instance();
    logger->SetLogLevel("wArNiNg");
    EXPECT_EQ(logger->CurrentLogCategory(), VEXOLogger::LogCategory::Warning);
    // An unknown name is recorded as None, which would let Trace through if it were applied; the
    // missing Trace record below shows that it is not.
    logger->SetLogLevel("no such level");
    EXPECT_EQ(logger->CurrentLogCategory(), VEXOLogger::LogCategory::None);
    // Nothing was applied: the rules still pass Debug but not Trace.
    VEXOLogger::LogDebug("x", "d");
    VEXOLogger::Log("x", false, LogLevel::Trace, "t");
    EXPECT_EQ(LoggedLevels(), std::vector<LogLevel>{LogLevel::Debug});
}

TEST_F(LoggerTest, MessagesCarryTheirCategoryAndEmptyNameGoesToTheDefaultLogger)
{
    VEXOLogger::LogInfo("ZORVPlatform.Loaders", "loaded {0} of {1}", 3, 7);
    VEXOLogger::LogInfo("", "no category");
    const auto events = memory->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].loggerName, "ZORVPlatform.Loaders");
    EXPECT_EQ(events[0].message, "loaded 3 of 7");
    EXPECT_EQ(events[1].loggerName, VEXOLogger::DefaultLoggerName);
    // Compares pointers: the second request returns the kept logger and does not build another
    // one.
    EXPECT_EQ(VEXOLogger::Instance()->GetLogger("ZORVPlatform.Loaders"),
              VEXOLogger::Instance()->GetLogger("ZORVPlatform.Loaders"));
}

TEST_F(LoggerTest, BracesWithoutArgumentsAreNotPlaceholders)
{
    // Mixes a valid placeholder, a doubled brace and unclosed braces. With no arguments the text
    // must skip formatting altogether, otherwise "{{" would shrink to "{".
    const std::string text = "NullReferenceException: {0} at Foo.Bar() {{ } {x";
    VEXOLogger::LogError("VEXOExceptions", text);
    VEXOLogger::LogPopupAndWarningMessage("ModelSDK.Generic", text);
    const auto events = memory->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, text);
    EXPECT_EQ(events[1].message, text);
}

TEST(IndexedFormat, FillsIndexedPlaceholders)
{
    struct Case
    {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // A width pads the argument, so "ab" in {0,4} becomes two spaces and "ab", while -4 puts the
    // spaces after it. The part after a colon is dropped, since arguments are already text: {0:N2}
    // with "1.5" gives "1.5". An index past the arguments, a name in braces and a lone brace stay
    // as written.
    const Case cases[] = {
        {"{0}/{1}/{0}", {"a", "b"}, "a/b/a"},
        {"{{0}} is {0}", {"x"}, "{0} is x"},
        {"[{0,4}] [{0,-4}]", {"ab"}, "[  ab] [ab  ]"},
        {"{0:N2} ok", {"1.5"}, "1.5 ok"},
        {"missing {2} and {x} and {", {"a"}, "missing {2} and {x} and {"},
        {"VIDEOPLAYER - Unhandled event: {0}", {"Stall"}, "VIDEOPLAYER - Unhandled event: Stall"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatIndexed(c.format, c.args), c.expected) << c.format;
    EXPECT_EQ(ToLogArgument(true), "True");
    EXPECT_EQ(ToLogArgument(std::runtime_error("boom")), "boom");
    // A null pointer has to be handled before any string is built from it, as building a
    // std::string from null is undefined behaviour.
    EXPECT_EQ(ToLogArgument(static_cast<const char*>(nullptr)), "");
}

TEST_F(LoggerTest, ErrorLogsWithoutPrefixAndThrowsWithIt)
{
    try
    {
        VEXOLogger::Error<std::invalid_argument>("ModelSDK.Utils", "bad {0}", "thing");
        FAIL() << "no throw";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "PLUVO::ERROR::bad thing");
    }
    // Naming the exception type selects the overload that logs and then throws. There are no
    // arguments here, so "{x}" is kept as text.
    EXPECT_THROW(VEXOLogger::LogError<std::runtime_error>("ModelSDK.Utils", "plain {x}"), std::runtime_error);
    const auto events = memory->Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].level, LogLevel::Error);
    // The prefix belongs to the exception text; the record holds the formatted message alone.
    EXPECT_EQ(events[0].message, "bad thing");
    EXPECT_EQ(events[1].message, "plain {x}");
}

TEST_F(LoggerTest, FatalAndAssert)
{
    VEXOLogger::Fatal("VEXOLogger", "fatal {0}", 1);
    VEXOLogger::LogAssert(true, "ModelSDK.Tester", "not logged");
    VEXOLogger::LogAssert(false, "ModelSDK.Tester", "asserted {0}", "x");
    const auto events = memory->Events();
    // Two records from three calls: the assertion whose condition holds logs nothing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].level, LogLevel::Fatal);
    EXPECT_EQ(events[1].level, LogLevel::Assert);
    EXPECT_EQ(events[1].message, "asserted x");
}

TEST_F(LoggerTest, PopupGetsTheFormattedTextWhateverTheLevel)
{
    // Without a popup action the message is only logged.
    VEXOLogger::LogPopupAndWarningMessage("ModelSDK.PopupGUIBase", "no popup {0}", 1);
    EXPECT_EQ(memory->Events().size(), 1u);

    std::vector<std::string> shown;
    // The action refers to a local of this test. The instance holds the action, and TearDown
    // releases the instance before another test can log.
    VEXOLogger::Instance()->SetShowDebugPopupAction([&](const std::string& t) { shown.push_back(t); });
    VEXOLogger::Instance()->SetLogLevel(VEXOLogger::LogCategory::Error);  // Warn is filtered
    VEXOLogger::LogPopupAndWarningMessage("ModelSDK.PopupGUIBase", "value {0}", 42);
    VEXOLogger::LogWarning("ModelSDK.PopupGUIBase", "no popup flag");
    // The popup is independent of the level filter: the Warn message is shown although the Error
    // minimum keeps it out of the log. The plain warning has no popup flag and is not shown.
    EXPECT_EQ(shown, std::vector<std::string>{"value 42"});
    // Still the one record from before the level was raised.
    EXPECT_EQ(memory->Events().size(), 1u);
}

TEST_F(LoggerTest, ReloadReconfiguresLoggersHandedOut)
{
    // Taken before the reload and used after it, so the test fails if a reload affects newly
    // requested loggers alone.
    auto handedOut = VEXOLogger::Instance()->GetLogger("ModelSDK.Storage");
    auto second = std::make_shared<MemoryTarget>("second");
    // The source replaces the whole configuration when the reload asks for it. It holds its own
    // reference to the second target, and the first target appears in none of its rules.
    LogManager::SetConfigurationSource(
        [second]
        {
            LoggingConfiguration c;
            c.rules.push_back(LoggingRule{"ModelSDK.*", LogLevel::Info, {second}});
            return c;
        });
    VEXOLogger::Instance()->Reload();
    handedOut->LogFormat(LogLevel::Info, "after {0}", "reload");
    handedOut->LogFormat(LogLevel::Debug, "filtered");
    VEXOLogger::LogInfo("Other.Category", "no rule matches");
    // The old target gets nothing: the logger handed out earlier has moved to the new rule, and
    // "Other.Category" matches no rule at all.
    EXPECT_TRUE(memory->Events().empty());
    const auto events = second->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "after reload");
}

namespace
{
// Keeps each message as one line of level, logger name and text, such as "WARN ModelSDK.Tester w".
struct RecordingConsole : IGameConsoleController
{
    void LogMessage(LogLevel level, const std::string& message, const std::string& loggerName,
                    std::chrono::system_clock::time_point) override
    {
        // Messages can arrive from any thread that logs, so additions to the list are serialized.
        std::lock_guard lock(mutex);
        lines.push_back(std::string(LevelName(level)) + " " + loggerName + " " + message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};
}  // namespace

TEST_F(LoggerTest, GameConsoleControllerReachesConsoleTargetsAndSplitGroupChildren)
{
    auto direct = std::make_shared<GameConsoleTarget>("direct");
    auto child = std::make_shared<GameConsoleTarget>("child");
    auto nested = std::make_shared<GameConsoleTarget>("nested");
    auto inner = std::make_shared<SplitGroupTarget>("inner", std::vector<std::shared_ptr<Target>>{nested});
    // Three places for a console target: directly in a rule, in a group, and in a group inside
    // that group. The memory target sits in the outer group to count what passes through it.
    auto group = std::make_shared<SplitGroupTarget>("group", std::vector<std::shared_ptr<Target>>{child, inner, memory});
    LoggingConfiguration c;
    c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {direct}});
    c.rules.push_back(LoggingRule{"*", LogLevel::Warn, {group}});
    LogManager::SetConfiguration(c);

    auto console = std::make_shared<RecordingConsole>();
    VEXOLogger::SetIGameConsoleController(console);
    EXPECT_EQ(direct->Controller(), console);
    EXPECT_EQ(child->Controller(), console);
    EXPECT_EQ(nested->Controller(), nullptr);  // only direct children of a split group

    VEXOLogger::LogWarning("ModelSDK.Tester", "w");
    // Both rules match the warning, so the direct target and the group's child each send the same
    // line to the shared console. The nested target has no controller and adds none.
    EXPECT_EQ(console->lines, (std::vector<std::string>{"WARN ModelSDK.Tester w", "WARN ModelSDK.Tester w"}));
    EXPECT_EQ(memory->Events().size(), 1u);
}

namespace
{
// A target whose output fails, as a full disk or a closed console would.
struct FailingTarget : Target
{
    FailingTarget() : Target("failing") {}
    void Write(const LogEvent&) override { throw std::runtime_error("no space left"); }
};
}  // namespace

TEST_F(LoggerTest, FailingTargetLosesNoRecordForTheOthers)
{
    // The failing target comes first in the group, the group first in the rule: every other
    // target of the group and of the rule still gets each record, and the caller sees nothing.
    auto failing = std::make_shared<FailingTarget>();
    auto groupMember = std::make_shared<MemoryTarget>("groupMember");
    auto group = std::make_shared<SplitGroupTarget>(
        "group", std::vector<std::shared_ptr<Target>>{failing, groupMember});
    LoggingConfiguration c;
    c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {group, memory}});
    LogManager::SetConfiguration(c);

    // The write error must not reach the code that logs. The second call checks that the targets
    // keep working after the first failure.
    EXPECT_NO_THROW(VEXOLogger::LogWarning("ModelSDK.Storage", "first {0}", "A"));
    EXPECT_NO_THROW(VEXOLogger::LogError("ModelSDK.Storage", "second"));
    for (const auto& target : {groupMember, memory})
    {
        std::vector<std::string> messages;
        for (const auto& e : target->Events())
            messages.push_back(e.message);
        // Both messages in their original order, for the member behind the failing target in the
        // group and for the target behind the group in the rule.
        EXPECT_EQ(messages, (std::vector<std::string>{"first A", "second"})) << target->name;
    }
}

TEST_F(LoggerTest, SafeFromSeveralThreadsWhileTheLevelChanges)
{
    // The level then switches between Info and Debug. Both pass Info and block Trace, so the
    // expected count does not depend on when a switch happens.
    VEXOLogger::Instance()->SetLogLevel(VEXOLogger::LogCategory::Info);
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    std::atomic<bool> stop{false};
    std::thread toggler(
        [&]
        {
            while (!stop.load())
            {
                VEXOLogger::Instance()->SetLogLevel(VEXOLogger::LogCategory::Debug);
                VEXOLogger::Instance()->SetLogLevel(VEXOLogger::LogCategory::Info);
            }
        });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kPerThread; ++i)
                {
                    // The names repeat over 97 categories and the ranges of the threads overlap,
                    // so threads create and look up the same loggers at once. For example, thread
                    // 1 starts at 500 % 97 = 15, a name thread 0 also uses.
                    const std::string category = "Pool.Category" + std::to_string((t * kPerThread + i) % 97);
                    VEXOLogger::LogInfo(category, "message {0} from {1}", i, t);
                    VEXOLogger::Log(category, false, LogLevel::Trace, "never");
                }
            });
    for (auto& th : threads)
        th.join();
    // Stopped after the logging threads have finished, so the level keeps changing for as long as
    // they log.
    stop = true;
    toggler.join();
    const auto events = memory->Events();
    // 8 threads with 500 Info messages each make 4000 records; the Trace messages add none.
    EXPECT_EQ(events.size(), static_cast<std::size_t>(kThreads * kPerThread));
    for (const auto& e : events)
        ASSERT_EQ(e.level, LogLevel::Info);
}

TEST_F(LoggerTest, SafeFromSeveralThreadsWhileTheInstanceIsReleased)
{
    // Pool threads log while the instance is released and built again (the test fixtures and an
    // experience's end do so): every message arrives, none is written to a half-built instance.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<bool> stop{false};
    std::thread releaser(
        [&]
        {
            // Released without pause, so logging calls keep meeting an instance that is gone or
            // being built. A call in progress holds a shared pointer to its instance, which keeps
            // that instance alive until the call returns.
            while (!stop.load())
                VEXOLogger::ReleaseInstance();
        });
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < kPerThread; ++i)
                    VEXOLogger::LogInfo("Pool.Category", "message {0} from {1}", i, t);
            });
    for (auto& th : threads)
        th.join();
    stop = true;
    releaser.join();
    // 4 threads with 2000 messages each: all 8000 must arrive, whichever instance handled them.
    EXPECT_EQ(memory->Events().size(), static_cast<std::size_t>(kThreads * kPerThread));
}

#include "engine/core/Debug.h"
#include "instructions/Log.h"

TEST_F(LoggerTest, EngineAssertionsAndExceptionsAreCapturedUnderVEXOExceptions)
{
    VEXOLogger::Instance();  // subscribes to the engine log
    Engine::Debug::SetConsoleOutput(false);
    Engine::Debug::Log("plain line");
    Engine::Debug::LogWarning("a warning");
    Engine::Debug::LogAssert("assertion {failed}");
    Engine::Debug::LogException(std::runtime_error("boom {0}"));
    Engine::Debug::SetConsoleOutput(true);
    const auto events = memory->Events();
    // The plain line and the warning are not captured, which leaves the assertion and the
    // exception.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].loggerName, "VEXOExceptions");
    EXPECT_EQ(events[0].level, LogLevel::Assert);
    // A match at position 0 is a test for the start of the text: the condition comes first with
    // its braces untouched, then a line break and whatever follows it.
    EXPECT_EQ(events[0].message.rfind("assertion {failed}\r\n", 0), 0u);
    EXPECT_EQ(events[1].level, LogLevel::Error);
    EXPECT_NE(events[1].message.find("boom {0}"), std::string::npos);

    // A new instance does not subscribe twice.
    VEXOLogger::ReleaseInstance();
    memory->Clear();
    Engine::Debug::SetConsoleOutput(false);
    Engine::Debug::LogAssert("once");
    Engine::Debug::SetConsoleOutput(true);
    // Exactly one record: two would mean a second subscription, and none would mean that releasing
    // the instance cut the engine log off.
    EXPECT_EQ(memory->Events().size(), 1u);
}

TEST_F(LoggerTest, InstructionLibraryMessagesGoUnderVEXOLogger)
{
    VEXOLogger::Instance();
    VEXO::QUIBLib::Log::Info("info {x}");
    VEXO::QUIBLib::Log::Warning("warn");
    EXPECT_NO_THROW(VEXO::QUIBLib::Log::Fatal("fatal"));
    // Severity 9 lies outside the four known values 0 to 3, so the message is ignored and three
    // records remain.
    VEXO::QUIBLib::Log::LogMessage(static_cast<VEXO::QUIBLib::Log::Severity>(9), "dropped");
    const auto events = memory->Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].loggerName, "VEXOLogger");
    EXPECT_EQ(events[0].message, "info {x}");
    EXPECT_EQ(events[1].level, LogLevel::Warn);
    EXPECT_EQ(events[2].level, LogLevel::Fatal);
}

TEST_F(LoggerTest, PluvoLogHandlerPassesMessagesOnAndForwardsWhenAsked)
{
    VEXOLogger::Instance();
    Engine::Debug::SetConsoleOutput(false);
    auto handler = PluvoLogHandler::Install();
    Engine::Debug::LogWarning("engine warning");  // passed to the engine's handler, not forwarded
    // A check that continues on failure, because leaving the test here would skip the Uninstall
    // below and keep the handler in the engine for later tests.
    EXPECT_TRUE(memory->Events().empty());
    handler->onlyException = false;
    Engine::Debug::LogWarning("forwarded {0}");
    // Not forwarded even with forwarding on, because the text carries one of the logger's own
    // names; the single record expected below depends on this.
    Engine::Debug::LogError("[x] VEXO.ModelSDK.Asset: our own line");
    PluvoLogHandler::Uninstall();
    Engine::Debug::SetConsoleOutput(true);
    const auto events = memory->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].loggerName, "VEXO.ModelSDK.PluvoLogHandler");
    EXPECT_EQ(events[0].level, LogLevel::Warn);
    EXPECT_EQ(events[0].message, "forwarded {0}");
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TEST_F(LoggerTest, FileTargetWritesOneLinePerMessage)
{
    const ZorvTesting::TempFolder temp("zorv-log");
    // The "logs" folder is not created by the test, so the file target has to create it.
    const auto path = temp.path() / "logs" / "vexo.log";
    {
        auto file = std::make_shared<FileTarget>("file", path.string());
        LoggingConfiguration c;
        c.rules.push_back(LoggingRule{"ModelSDK.*", LogLevel::Warn, {file}});
        VEXOLogger::Instance();  // building the instance sets every rule to Debug
        // Has to come after the instance is built. In the other order the rule would drop from
        // Warn to Debug and the Info message would end up in the file.
        LogManager::SetConfiguration(c);
        VEXOLogger::LogWarning("ModelSDK.Storage", "disk {0} full", "A");
        VEXOLogger::LogInfo("ModelSDK.Storage", "filtered");
        VEXOLogger::LogError("Other", "no rule");
        // Writes out buffered lines before the file is read back. The empty configuration that
        // follows removes the rule that refers to the file target.
        LogManager::Flush();
        LogManager::SetConfiguration(LoggingConfiguration{});
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    // Searches for the end of the line instead of comparing the whole file, so text in front of
    // the level does not matter.
    EXPECT_NE(s.find("WARN ModelSDK.Storage disk A full\n"), std::string::npos) << s;
    EXPECT_EQ(s.find("filtered"), std::string::npos);
    EXPECT_EQ(s.find("no rule"), std::string::npos);
}

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace
{
// Logs from its destructor, which runs after the logging library's own statics would have been
// destroyed at exit (it is built before main, they are built on first use): the position of a pool
// thread that logs while the process exits.
struct LogsDuringExit
{
    ~LogsDuringExit()
    {
        // Null in the normal test process, where this destructor must do nothing; the forked child
        // alone sets it.
        if (target == nullptr)
            return;
        VEXOLogger::LogWarning("Exit.Category", "late {0}", "warning");
        // Takes the other way in, through the engine log hook, which must also still work at this
        // point.
        Engine::Debug::LogAssert("late assertion");
        const auto events = target->Events();
        const bool both = events.size() == 2 && events[0].message == "late warning" &&
                          events[1].loggerName == VEXOLogger::ExceptionsCategory;
        // The process is already exiting, so the result can be passed on only by ending it here
        // with its own code: 0 when both records arrived, 3 otherwise. _exit does not flush the C
        // streams, hence the explicit flush.
        std::fflush(nullptr);
        ::_exit(both ? 0 : 3);
    }
    // Not owned. It stays valid during exit because std::exit does not unwind the stack or destroy
    // the fixture that owns the target.
    MemoryTarget* target = nullptr;
};
LogsDuringExit g_logsDuringExit;
}  // namespace

TEST_F(LoggerTest, LoggingWhileTheProcessExitsStillWorks)
{
    // Builds the instance and the library's statics before the fork, so the child has them in
    // place when it exits.
    VEXOLogger::LogInfo("ModelSDK.Tester", "before");
    Engine::Debug::SetConsoleOutput(false);
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::alarm(10);
        // Removes the "before" record that the child inherited, since the destructor expects
        // exactly two events.
        memory->Clear();
        g_logsDuringExit.target = memory.get();
        std::exit(0);  // runs the static destructors, then the one above logs
    }
    Engine::Debug::SetConsoleOutput(true);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child that locks up is ended by its alarm signal instead of exiting, and is reported here.
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

namespace
{
// An on-screen console that logs when it goes away, under a category already in use and under a
// new one.
struct ConsoleLoggingOnClose : RecordingConsole
{
    explicit ConsoleLoggingOnClose(std::string newCategory) : newCategory(std::move(newCategory)) {}
    // Runs wherever the last reference to the console is dropped. If that happened while a logging
    // lock was held, these calls would wait for a lock their own thread holds. The new category
    // also forces a logger to be created, which the known one does not.
    ~ConsoleLoggingOnClose() override
    {
        VEXOLogger::LogInfo("ModelSDK.Tester", "console closed");
        VEXOLogger::LogInfo(newCategory, "console closed");
    }
    std::string newCategory;
};

// Runs `body` in a child process and returns its exit code; a child that locks up is ended by its
// alarm and gives the negated signal.
int InChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::alarm(10);
        // The code returned when the body throws, distinct from the 0 and 3 that the bodies here
        // return.
        int code = 99;
        try
        {
            code = body();
        }
        catch (...)
        {
        }
        // _exit keeps the child from going on to run the remaining tests or the static
        // destructors, but it also skips the flush of the C streams.
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit codes are not negative, so a signal cannot be mistaken for one: a child ended by
    // SIGALRM, 14 on Linux, gives -14.
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}
}  // namespace

TEST_F(LoggerTest, ConsoleThatLogsWhenReplacedOrDroppedDoesNotLockUp)
{
    // The console target is local here, so afterwards the test itself holds no reference to it.
    // The first message makes "ModelSDK.Tester" a category that is already in use.
    const auto configured = [this]
    {
        auto console = std::make_shared<GameConsoleTarget>("console");
        LoggingConfiguration c;
        c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {console, memory}});
        LogManager::SetConfiguration(c);
        VEXOLogger::LogInfo("ModelSDK.Tester", "first");
    };
    const auto closedMessages = [this]
    {
        int count = 0;
        for (const auto& e : memory->Events())
            count += e.message == "console closed" ? 1 : 0;
        return count;
    };
    // The controller replaced by another one, then by none.
    EXPECT_EQ(
        InChild(
            [&]
            {
                configured();
                VEXOLogger::SetIGameConsoleController(std::make_shared<ConsoleLoggingOnClose>("New.One"));
                VEXOLogger::SetIGameConsoleController(std::make_shared<RecordingConsole>());
                VEXOLogger::SetIGameConsoleController(std::make_shared<ConsoleLoggingOnClose>("New.Two"));
                VEXOLogger::SetIGameConsoleController(nullptr);
                // Each closing console logs two messages: "New.One" closes when the second
                // controller replaces it and "New.Two" when the controller is set to none, 2 + 2 =
                // 4.
                return closedMessages() == 4 ? 0 : 3;
            }),
        0);
    // The console target dropped with its controller by a new configuration.
    EXPECT_EQ(
        InChild(
            [&]
            {
                configured();
                VEXOLogger::SetIGameConsoleController(std::make_shared<ConsoleLoggingOnClose>("New.Three"));
                LoggingConfiguration c;
                c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {memory}});
                LogManager::SetConfiguration(c);
                // One console closes, so two messages. The memory target is in both the old and
                // the new rules, so it can receive them whichever rules are in force at that
                // moment. The first child worked on its own copy of the memory, so its four
                // messages do not count here.
                return closedMessages() == 2 ? 0 : 3;
            }),
        0);
}

TEST_F(LoggerTest, PluvoLogHandlerLogsExceptionTextsAsTheyAre)
{
    VEXOLogger::Instance();
    Engine::Debug::SetConsoleOutput(false);
    PluvoLogHandler::Install();
    // The handler is left at its initial setting, which holds back ordinary messages but still
    // logs exceptions. The texts contain braces that formatting would change, such as "{{0}} {",
    // so they must be logged as plain text.
    for (const char* text : {"Index {0} out of range", "parse error near '{\"a\": {1}}'", "{{0}} {", "plain"})
        Engine::Debug::LogException(std::runtime_error(text));
    PluvoLogHandler::Uninstall();
    Engine::Debug::SetConsoleOutput(true);
    std::vector<std::string> messages;
    for (const auto& e : memory->Events())
    {
        EXPECT_EQ(e.level, LogLevel::Error);
        // All records carry the handler's own name, so while it is installed the instance's hook
        // adds no second copy under "VEXOExceptions".
        EXPECT_EQ(e.loggerName, "VEXO.ModelSDK.PluvoLogHandler");
        messages.push_back(e.message);
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Index {0} out of range", "parse error near '{\"a\": {1}}'",
                                                  "{{0}} {", "plain"}));
}
