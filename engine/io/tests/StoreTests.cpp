/*
 * Checks the JSON-backed key-value store, and the Application and PlayerPrefs statics that work
 * with it, against real files in temporary folders. Where a test is about what lasts, it fills a
 * store or plants a file, saves, then opens a second store on the same path, so the values
 * compared have passed through the disk. Application and PlayerPrefs hold process-wide state, so
 * their fixture resets both before and after each test, and closing PlayerPrefs plays the part of
 * a restart. Other globals, such as the file replace hook, the frame rate and the player loop, are
 * put back by the test that changes them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <optional>
#include <thread>

#include "engine/core/Exceptions.h"
#include "engine/core/PlayerLoop.h"
#include "engine/io/Application.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/KeyValueStore.h"
#include "engine/io/PlayerPrefs.h"
#include "engine/io/TextEncoding.h"
#include "testing/EngineLogCapture.h"
#include "testing/TempFolder.h"

using ZorvTesting::TempFolder;

namespace fs = std::filesystem;

namespace
{
std::string Value(int i)
{
    return std::to_string(i).insert(0, "v");
}
// Key(0) gives "k0", the literal key that the threaded test reads while its first thread writes
// it.
std::string Key(int i)
{
    return std::to_string(i).insert(0, "k");
}
}  // namespace

TEST(KeyValueStore, TypedValuesAndDefaults)
{
    TempFolder tmp;
    Engine::KeyValueStore store(tmp / "prefs.json");
    EXPECT_EQ(store.GetString("missing"), "");
    EXPECT_EQ(store.GetString("missing", "d"), "d");
    EXPECT_EQ(store.GetInt("ABTestShown_x", -1), -1);
    EXPECT_FALSE(store.HasKey("k"));

    store.SetString("k", "text");
    store.SetInt("n", 7);
    store.SetFloat("f", 0.1f);
    EXPECT_TRUE(store.HasKey("k"));
    EXPECT_EQ(store.GetString("k"), "text");
    EXPECT_EQ(store.GetInt("n"), 7);
    // Exact comparison is intended: 0.1f has no exact binary form, so any rounding between set and
    // get would show here.
    EXPECT_EQ(store.GetFloat("f"), 0.1f);
    // A key stored with another type reads as the default.
    EXPECT_EQ(store.GetInt("k", 5), 5);
    // No conversion between types: "n" holds the int 7, yet it reads neither as the text "7" nor
    // as the float 7.0.
    EXPECT_EQ(store.GetString("n", "x"), "x");
    EXPECT_EQ(store.GetFloat("n", 2.0f), 2.0f);
    // Setting another type replaces the value.
    store.SetInt("k", 1);
    // A key has one type at a time. Had the old text stayed beside the new int, this would read
    // "text" and not the default.
    EXPECT_EQ(store.GetString("k", "gone"), "gone");
    EXPECT_EQ(store.GetInt("k"), 1);

    store.DeleteKey("k");
    EXPECT_FALSE(store.HasKey("k"));
    store.DeleteAll();
    EXPECT_FALSE(store.HasKey("n"));
}

TEST(KeyValueStore, SurvivesReopenWithKeysThatLookLikePaths)
{
    TempFolder tmp;
    const fs::path file = tmp / "prefs.json";
    // Keys that would break if they were used as file names or left unescaped in JSON. The
    // explicit length 7 keeps the NUL inside the third key; without it the string would end at
    // "nul".
    const std::string oddKeys[] = {"../../etc/passwd", "a/b",  std::string("nul\0key", 7),
                                   "\"quoted\"",       "ключ", ""};
    {
        Engine::KeyValueStore store(file);
        int i = 0;
        for (const auto& key : oddKeys)
        {
            store.SetString(key, Value(i++));
        }
        store.SetInt("Default_Keys", 3);
        // JSON has no number for NaN, so the store needs its own way to write it. The next value
        // is the largest finite float, where rounding up on the way through text would overflow.
        store.SetFloat("nan", std::nanf(""));
        store.SetFloat("big", 3.4028235e38f);
        EXPECT_TRUE(store.HasUnsavedChanges());
        store.Save();
        EXPECT_FALSE(store.HasUnsavedChanges());
    }
    // Keys are data only: the folder holds just the one file.
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path(), "*", true).size(), 1u);
    Engine::KeyValueStore reopened(file);
    int i = 0;
    for (const auto& key : oddKeys)
    {
        // Walks the keys in the order they were written, so the counter gives each key its own
        // value again: "v0" for the first, "v5" for the empty key.
        EXPECT_EQ(reopened.GetString(key), Value(i++));
    }
    EXPECT_EQ(reopened.GetInt("Default_Keys"), 3);
    // NaN is unequal to itself, so an equality check could never pass here.
    EXPECT_TRUE(std::isnan(reopened.GetFloat("nan")));
    EXPECT_EQ(reopened.GetFloat("big"), 3.4028235e38f);
}

// The file is JSON, which holds UTF-8 only: text that is not UTF-8 is kept as the file will hold
// it (U+FFFD in place of each bad sequence) from the moment it is set, so it reads the same before
// and after a reopen, and the key stays found.
TEST(KeyValueStore, TextThatIsNotUtf8ReadsTheSameAfterReopen)
{
    TempFolder tmp;
    const fs::path file = tmp / "prefs.json";
    // The byte 0xFF never occurs in UTF-8. The index added to the key below keeps the four entries
    // apart.
    const std::string key("k\xff", 2);
    // In order: a lead byte without its continuation, a valid byte order mark followed by a bad
    // byte, an encoded surrogate half, and valid text full of characters JSON must escape. The
    // first literal is split because "\xc3b" would be read as one hex escape. The last length, 7,
    // takes in the literal's closing NUL as well.
    const std::string values[] = {std::string("a\xc3"
                                              "b",
                                              3),
                                  std::string("\xef\xbb\xbf\xff", 4), std::string("\xed\xa0\x80", 3),
                                  std::string("ok\0\n\"\\", 7)};
    std::vector<std::string> seen;
    {
        Engine::KeyValueStore store(file);
        for (size_t i = 0; i < std::size(values); ++i)
        {
            store.SetString(key + std::to_string(i), values[i]);
            // Read back before the save, so this is the in-memory form that the reopened store has
            // to match.
            seen.push_back(store.GetString(key + std::to_string(i)));
            EXPECT_TRUE(Engine::Text::IsValidUtf8(seen.back())) << i;
        }
        store.Save();
    }
    // Just the bad byte becomes U+FFFD (EF BF BD); the "b" after it is not swallowed as part of
    // the broken sequence.
    EXPECT_EQ(seen[0],
              "a\xef\xbf\xbd"
              "b");
    EXPECT_EQ(seen[3], values[3]);  // valid text is kept byte for byte
    Engine::KeyValueStore reopened(file);
    for (size_t i = 0; i < std::size(values); ++i)
    {
        // The lookup uses the raw key with its bad byte, so reading must clean a key the same way
        // as setting does.
        EXPECT_TRUE(reopened.HasKey(key + std::to_string(i))) << i;
        EXPECT_EQ(reopened.GetString(key + std::to_string(i)), seen[i]) << i;
    }
}

TEST(KeyValueStore, CrashBetweenWriteAndRenameKeepsOldContent)
{
    TempFolder tmp;
    const fs::path file = tmp / "prefs.json";
    {
        Engine::KeyValueStore store(file);
        store.SetString("ZORV_BuildSession", "old");
        store.Save();
        store.SetString("ZORV_BuildSession", "new");
        // The hook runs once the new content is written but before it takes the place of the old
        // file, so throwing from it stops the save at its most delicate point.
        Engine::File::SetBeforeReplaceHookForTests([](const fs::path&)
                                                   { throw std::runtime_error("power cut"); });
        EXPECT_THROW(store.Save(), std::runtime_error);
        // The hook is global: left in place, it would make later saves in this process throw too.
        // The check above is an EXPECT, so a failure there still reaches this line.
        Engine::File::SetBeforeReplaceHookForTests(nullptr);
        EXPECT_TRUE(store.HasUnsavedChanges());  // nothing was lost in memory either
    }
    Engine::KeyValueStore reopened(file);
    // The first store was destroyed with "new" still unsaved, so this also relies on destruction
    // not writing to the file.
    EXPECT_EQ(reopened.GetString("ZORV_BuildSession"), "old");
}

TEST(KeyValueStore, DamagedFileIsMovedAsideNotOverwritten)
{
    TempFolder tmp;
    const fs::path file = tmp / "prefs.json";
    // JSON cut off in the middle of an entry, as a partial write would leave it.
    Engine::File::WriteAllText(file, "{\"strings\":{\"a\":");
    Engine::KeyValueStore store(file);
    // Opening a damaged file does not throw; the store starts out empty and stays usable.
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "prefs.json.corrupt"), "{\"strings\":{\"a\":");
    store.SetInt("b", 1);
    store.Save();
    EXPECT_EQ(Engine::KeyValueStore(file).GetInt("b"), 1);
}

// The copy kept beside a preferences file that only its owner may read is as private as the file.
TEST(KeyValueStore, TheCopyKeptAsideIsAsPrivateAsTheFile)
{
    TempFolder tmp;
    const fs::path file = tmp / "prefs.json";
    // This file parses, but its "bools" section makes the store keep a copy. The copy is made
    // while the store opens, so the permissions have to be narrowed before that.
    Engine::File::WriteAllText(file, R"({"strings":{"a":"secret"},"bools":{"b":true}})");
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ZorvTesting::EngineLogCapture log;
    Engine::KeyValueStore store(file);
    struct stat st
    {
    };
    ASSERT_EQ(::stat((tmp / "prefs.json.corrupt").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permission bits. A copy created with
    // default permissions would usually be readable by others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Entries of a type the store doesn't hold are left out, with a warning, and the file as it was is
// kept beside it, so the next save overwrites nothing unseen (they were dropped without a word).
TEST(KeyValueStore, EntriesOfAnotherTypeAreKeptAside)
{
    // The texts also steer the checks below: "kept" means that "a" must survive, and "n":1 that
    // the int must. 4294967296 is 2^32, which would turn into 0 if cut to 32 bits. Where "n" is
    // both a text and an int, the int is expected to win.
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"an object as a text", R"({"strings":{"a":"kept","b":{"x":1}}})"},
        {"a list as the texts", R"({"strings":["b"],"ints":{"n":1}})"},
        {"an int past 32 bits", R"({"strings":{"a":"kept"},"ints":{"n":4294967296}})"},
        {"a float that is no number", R"({"floats":{"f":"many"},"ints":{"n":1}})"},
        {"a key under two types", R"({"strings":{"a":"kept","n":"text"},"ints":{"n":1}})"},
        {"a section the store has no type for",
         R"({"strings":{"a":"kept"},"bools":{"b":true},"ints":{"n":1}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const fs::path file = tmp / "prefs.json";
        Engine::File::WriteAllText(file, c.text);
        ZorvTesting::EngineLogCapture log;
        Engine::KeyValueStore store(file);
        // Exactly one warning for the whole file. This is an ASSERT because the next line indexes
        // the first message.
        ASSERT_EQ(log.Messages(Engine::LogType::Warning).size(), 1u);
        EXPECT_NE(log.Messages(Engine::LogType::Warning)[0].find("could not be read"), std::string::npos);
        // The copy is the original text byte for byte, not the entries written out again.
        EXPECT_EQ(Engine::File::ReadAllText(tmp / "prefs.json.corrupt"), c.text);
        EXPECT_FALSE(store.HasKey("b"));
        // This save replaces the file with what the store could read plus "z", so the reopened
        // store shows that the readable entries were not lost along with the bad ones.
        store.SetInt("z", 2);
        store.Save();
        Engine::KeyValueStore reopened(file);
        EXPECT_EQ(reopened.GetInt("z"), 2);
        if (c.text.find("\"kept\"") != std::string::npos)
        {
            EXPECT_EQ(reopened.GetString("a"), "kept");
        }
        if (c.text.find("\"n\":1}") != std::string::npos)
        {
            EXPECT_EQ(reopened.GetInt("n"), 1);
        }
    }
}

// A file that cannot be put aside when it is read (here a folder at the aside name; a full disk does
// the same) neither keeps the store from being read nor is overwritten unseen: every save fails
// until it can be put aside first, and then it is.
TEST(KeyValueStore, AFileThatCannotBePutAsideYetIsPutAsideByTheSaveThatReplacesIt)
{
    const struct
    {
        const char* name;
        std::string text;
        bool keepsA;
    } cases[] = {
        {"a damaged file", "{\"strings\":{\"a\":", false},
        {"entries of another type", R"({"strings":{"a":"kept"},"bools":{"b":true}})", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const fs::path file = tmp / "prefs.json";
        const fs::path aside = tmp / "prefs.json.corrupt";
        Engine::File::WriteAllText(file, c.text);
        Engine::Directory::CreateDirectory(aside);
        // With a file inside, the folder can be cleared neither by renaming over it nor by a plain
        // remove, so putting the file aside is sure to fail.
        Engine::File::WriteAllText(aside / "in the way", "x");
        ZorvTesting::EngineLogCapture log;
        // The optional lets the store be built inside the no-throw check and still be in scope
        // afterwards.
        std::optional<Engine::KeyValueStore> store;
        ASSERT_NO_THROW(store.emplace(file));
        EXPECT_EQ(store->GetString("a"), c.keepsA ? "kept" : "");
        EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 1u);
        store->SetInt("z", 2);
        // The save has to put the old file aside before writing. As that still fails, it throws,
        // keeps the changes pending and leaves the file as it was.
        EXPECT_THROW(store->Save(), Engine::IOException);
        EXPECT_TRUE(store->HasUnsavedChanges());
        EXPECT_EQ(Engine::File::ReadAllText(file), c.text);

        Engine::Directory::Delete(aside, true);
        // The same store retries and succeeds now that the name is free, without "z" being set
        // again.
        store->Save();
        EXPECT_EQ(Engine::File::ReadAllText(aside), c.text);
        Engine::KeyValueStore reopened(file);
        EXPECT_EQ(reopened.GetInt("z"), 2);
        EXPECT_EQ(reopened.GetString("a"), c.keepsA ? "kept" : "");
    }
}

TEST(KeyValueStore, SafeFromSeveralThreads)
{
    TempFolder tmp;
    Engine::KeyValueStore store(tmp / "prefs.json");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // The thread number is captured by value because the loop goes on changing it. The store
        // is captured by reference, which holds because the threads are joined before it goes out
        // of scope.
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    // Each thread writes its own key, so the final values do not depend on
                    // scheduling, while the reads of "k0" and the saves at i = 0, 50, 100 and 150
                    // cross the other threads' writes.
                    store.SetInt(Key(t), i);
                    (void)store.GetInt("k0");
                    if (i % 50 == 0)
                    {
                        store.Save();
                    }
                }
            });
    }
    for (auto& th : threads)
    {
        th.join();
    }
    // The last save inside a thread is at i = 150, so without this one the file could hold less
    // than the final 199.
    store.Save();
    Engine::KeyValueStore reopened(tmp / "prefs.json");
    for (int t = 0; t < 4; ++t)
    {
        EXPECT_EQ(reopened.GetInt(Key(t)), 199);
    }
}

// Gives each test a fresh root folder and no open PlayerPrefs. The folder is a member, so it
// exists before SetUp and is removed after TearDown, when the preferences are already closed.
class ApplicationFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::Application::ResetForTests();
        Engine::Application::SetRootFolder(_tmp.path());
        Engine::PlayerPrefs::Close();
    }
    void TearDown() override
    {
        Engine::PlayerPrefs::Close();
        Engine::Application::ResetForTests();
    }
    TempFolder _tmp;
};

TEST_F(ApplicationFixture, FoldersUnderOneRoot)
{
    EXPECT_EQ(Engine::Application::persistentDataPath(), _tmp / "PersistentData");
    EXPECT_EQ(Engine::Application::streamingAssetsPath(), _tmp / "StreamingAssets");
    EXPECT_EQ(Engine::Application::temporaryCachePath(), _tmp / "TemporaryCache");
    EXPECT_EQ(Engine::Application::dataPath(), _tmp / "Data");
    Engine::Application::SetStreamingAssetsPath("/content");
    EXPECT_EQ(Engine::Application::streamingAssetsPath(), fs::path("/content"));
    // Setting the root derives every folder anew, so the "/content" path set above does not
    // outlive it.
    Engine::Application::SetRootFolder(_tmp / "other");
    EXPECT_EQ(Engine::Application::streamingAssetsPath(), _tmp / "other/StreamingAssets");
}

TEST_F(ApplicationFixture, FactsAndLifecycleEvents)
{
    EXPECT_EQ(Engine::Application::platform(), Engine::RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(Engine::Application::isMobilePlatform());
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    EXPECT_TRUE(Engine::Application::isMobilePlatform());
    Engine::Application::SetVersion("2.3.4");
    EXPECT_EQ(Engine::Application::version(), "2.3.4");
    EXPECT_FALSE(Engine::Application::isBatchMode());
    // Both rates are remembered and put back below, since the target rate is also passed on to the
    // shared player loop.
    const int oldRate = Engine::Application::targetFrameRate();
    const int oldVSync = Engine::Application::vSyncCount();
    Engine::Application::SetTargetFrameRate(60);
    Engine::Application::SetVSyncCount(0);
    EXPECT_EQ(Engine::Application::targetFrameRate(), 60);
    EXPECT_EQ(Engine::PlayerLoop::Instance().targetFrameRate, 60);
    EXPECT_EQ(Engine::Application::vSyncCount(), 0);
    Engine::Application::SetTargetFrameRate(oldRate);
    Engine::Application::SetVSyncCount(oldVSync);

    std::vector<std::string> seen;
    const auto focus =
        Engine::Application::focusChanged.Add([&](bool f) { seen.push_back(f ? "focus" : "blur"); });
    const auto pause =
        Engine::Application::pauseChanged.Add([&](bool p) { seen.push_back(p ? "pause" : "resume"); });
    const auto quit = Engine::Application::quitting.Add([&] { seen.push_back("quit"); });
    const auto unload = Engine::Application::unloading.Add([&] { seen.push_back("unload"); });
    const auto url =
        Engine::Application::openURLRequested.Add([&](const std::string& u) { seen.push_back(u); });
    // The app counts as focused after a reset, so this first call is a change and fires "blur".
    Engine::Application::SetFocus(false);
    Engine::Application::SetFocus(false);  // no change, no event
    Engine::Application::SetPaused(true);
    Engine::Application::SetPaused(false);
    Engine::Application::OpenURL("https://example.invalid/survey");
    Engine::Application::Quit();
    // A second Quit must not fire the event again: the expected list holds a single "quit".
    Engine::Application::Quit();
    Engine::Application::Unload();
    // The handlers hold references to the local list while the events are static, so they must be
    // removed before the test returns.
    Engine::Application::focusChanged.Remove(focus);
    Engine::Application::pauseChanged.Remove(pause);
    Engine::Application::quitting.Remove(quit);
    Engine::Application::unloading.Remove(unload);
    Engine::Application::openURLRequested.Remove(url);
    EXPECT_EQ(seen, (std::vector<std::string>{"blur", "pause", "resume", "https://example.invalid/survey",
                                              "quit", "unload"}));
    EXPECT_TRUE(Engine::Application::isQuitting());
}

TEST_F(ApplicationFixture, PlayerPrefsSavesOnPauseAndQuit)
{
    const fs::path file = Engine::Application::persistentDataPath() / "PlayerPrefs.json";
    Engine::PlayerPrefs::SetString("TutorialState", "done");
    EXPECT_EQ(Engine::PlayerPrefs::FilePath(), file);
    // Setting a value changes memory only; nothing reaches the disk until the pause below.
    EXPECT_FALSE(Engine::File::Exists(file));
    Engine::Application::SetPaused(true);
    EXPECT_TRUE(Engine::File::Exists(file));
    Engine::Application::SetPaused(false);

    // Set after the resume, so the save made on pausing cannot have included it.
    Engine::PlayerPrefs::SetInt("ABTestShown_banner", 2);
    Engine::Application::Quit();
    Engine::PlayerPrefs::Close();  // restart
    EXPECT_EQ(Engine::PlayerPrefs::GetString("TutorialState"), "done");
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("ABTestShown_banner", -1), 2);
    // The deletion is saved before the close, so a key that came back on reopening would show.
    Engine::PlayerPrefs::DeleteAll();
    Engine::PlayerPrefs::Save();
    Engine::PlayerPrefs::Close();
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("TutorialState"));
}

// What a pause handler writes while the app goes to the background must reach the disk, whichever
// subscribed first: the scene's components hear the pause through a handler that may come after
// the store was first used (a build session keeps its record there for a process that is ended
// while paused). It used to stay in memory when the store had subscribed first.
TEST_F(ApplicationFixture, PlayerPrefsOnDiskHoldWhatPauseHandlersWrote)
{
    const fs::path file = Engine::Application::persistentDataPath() / "PlayerPrefs.json";
    // Using the store here, before the handler is added, sets up the harder order, with the store
    // there first.
    Engine::PlayerPrefs::SetString("Earlier", "kept");
    const auto pause = Engine::Application::pauseChanged.Add(
        [](bool paused)
        {
            if (paused)
                Engine::PlayerPrefs::SetString("ZORV_BuildSession", "{}");
        });
    Engine::Application::SetPaused(true);
    // Left subscribed, this handler would write the key on pauses in later tests as well.
    Engine::Application::pauseChanged.Remove(pause);
    ASSERT_TRUE(Engine::File::Exists(file));
    // A separate store reads the file itself; asking PlayerPrefs could be answered from memory.
    Engine::KeyValueStore onDisk(file);
    EXPECT_EQ(onDisk.GetString("Earlier", ""), "kept");
    EXPECT_EQ(onDisk.GetString("ZORV_BuildSession", ""), "{}");
    Engine::Application::SetPaused(false);
}

TEST(ApplicationFrameHooks, BeforeRenderEveryFrame)
{
    Engine::PlayerLoop::Reset();
    // Installed after the reset, so the hooks go onto the fresh loop that runs the frames below.
    Engine::Application::InstallFrameHooks();
    int calls = 0;
    const auto handle = Engine::Application::onBeforeRender.Add([&] { ++calls; });
    Engine::PlayerLoop::Instance().RunFrames(3);
    Engine::Application::onBeforeRender.Remove(handle);
    EXPECT_EQ(calls, 3);
    Engine::PlayerLoop::Reset();
}
