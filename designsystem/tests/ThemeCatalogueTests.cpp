// The theme catalogue over a loopback https server: a fixture catalogue, an empty array, a body
// that is no JSON, a cancelled load, refused addresses, the body bound and malformed colours.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "designsystem/Themes/ThemeDataManager.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/io/File.h"
#include "engine/web/WebRequestTransport.h"
#include "testing/EngineLogCapture.h"
#include "testing/LoopbackContentServer.h"
#include "testing/TempFolder.h"

using namespace Mosskit;

namespace
{

// Runs theme loads against files in a temporary folder that a loopback server hands out, then
// checks the themes returned, the lookups on the manager and the exact log messages. A load is
// asynchronous and nothing advances it in a test, so Drive pumps the web transport and the player
// loop until the task ends. What a test serves depends on the file named in the address, and
// rewriting that file changes what the next load receives. Colour parsing needs no server and is
// tested on its own at the end.
constexpr const char* Catalogue = R"([
  {"Title": "Castle", "TrackingTitle": "castle", "PrimaryImage": "castle.png", "ThemeId": "T-1",
   "CardImage": "card.png", "LogoImage": "logo.png", "IsRetired": false,
   "enrichment": {"ThemeColors": {"Identity": {"Content": {"Dark": "F9EBC1FF", "Light": "#F9EBC1"},
                                               "Layer": null},
                                  "Bx": null},
                  "Flourish": {"ImageUrl": "https://img.example/f.png", "TabletChipPosition": "left"},
                  "Character": null, "LogoImageUrl": "", "CombinedCardImageUrl": "https://img.example/c.png"}},
  {"title": "Space", "themeid": "T-2", "isretired": true, "Unknown": [1, 2, 3]},
  {"Title": "Harbour", "ThemeId": "T-3",
   "Enrichment": {"ThemeColors": null, "Flourish": null, "Character": null, "LogoImageUrl": "",
                  "CombinedCardImageUrl": null}}
])";

// The folder is declared before the server because the server is constructed from its path.
// Members are destroyed in reverse, so the server stops before the folder goes.
class ThemeCatalogueTest : public MosskitTesting::SceneFixture
{
protected:
    // The files carry no extension because their names are used directly as the last part of the
    // address.
    ThemeCatalogueTest()
    {
        Engine::File::WriteAllText(_tree / "Themes", Catalogue);
        Engine::File::WriteAllText(_tree / "Empty", "[]");
        Engine::File::WriteAllText(_tree / "Broken", "<html>not json</html>");
        // The spaces alone fill the bound and the two brackets take the body past it. It is still
        // a valid empty JSON array, so nothing but its size can make the load fail.
        Engine::File::WriteAllText(_tree / "Huge", "[" + std::string(ThemeDataManager::MaxBodyBytes, ' ') + "]");
    }

    // Runs a task to its end on the test's thread and returns its result, or throws what the task
    // ended with, such as a cancellation.
    template <class T>
    T Drive(Engine::Task<T> task)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The limit is in real time, so a load that never completes ends the loop after 20 seconds
        // and does not hang the run.
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < limit)
        {
            // The short sleep gives the server time to answer. The transport is pumped before the
            // loop ticks, so a response that arrives in this round can be picked up in the same
            // round.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Engine::WebRequestTransport::Default().Pump(0.01);
            Engine::PlayerLoop::Instance().Tick(0.01f);
        }
        return task.Result();
    }
    std::string Url(const std::string& path) const
    {
        return _server->Base() + "/" + path + "?culture=en-us&includeOldThemes=true";
    }
    // Starts a load and drives it to the end. Without a token the load cannot be cancelled from
    // outside.
    auto Load(ThemeDataManager& manager, Engine::CancellationToken token = {})
    {
        auto load = manager.LoadAllAsync(token);
        return Drive(load);
    }

    ZorvTesting::TempFolder _tree{"theme-catalogue"};
    std::unique_ptr<ZorvTesting::LoopbackContentServer> _server =
        std::make_unique<ZorvTesting::LoopbackContentServer>(_tree.path());
};

TEST_F(ThemeCatalogueTest, ReadsTheFixtureCatalogue)
{
    // Checks only the address a default manager is given. This manager is never loaded, so no
    // request leaves the machine.
    EXPECT_EQ(ThemeDataManager().url(), ThemeDataManager::DefaultHost + "/Themes?culture=en-us&includeOldThemes=true");
    ThemeDataManager manager(Url("Themes"));
    EXPECT_EQ(manager.GetThemeById("T-1"), nullptr) << "nothing before a load";
    ZorvTesting::EngineLogCapture log;
    const auto themes = Load(manager);
    ASSERT_TRUE(themes.has_value());
    ASSERT_EQ(themes->size(), 3u);
    // The whole list is compared, so an extra message at this level would fail the test as well as
    // a missing one.
    EXPECT_EQ(log.Messages(Engine::LogType::Log),
              (std::vector<std::string>{"ThemeDataManager: Successfully loaded 3 themes"}));

    const auto castle = manager.GetThemeById("T-1");
    ASSERT_NE(castle, nullptr);
    EXPECT_EQ(castle->Title(), "Castle");
    EXPECT_EQ(castle->LogoImage(), "logo.png");
    EXPECT_FALSE(castle->IsRetired());
    ASSERT_NE(castle->enrichment, nullptr);
    EXPECT_EQ(castle->enrichment->Flourish()->TabletChipPosition(), "left");
    EXPECT_EQ(castle->enrichment->Character(), nullptr);
    // The catalogue spells this key with a capital and gives it null, which is read as no object
    // and not as an empty one.
    EXPECT_EQ(castle->enrichment->themeColors->bx, nullptr);
    const auto& pair = *castle->enrichment->themeColors->identity->content;
    EXPECT_EQ(pair.Dark(), "F9EBC1FF");
    // The digits are red, green, blue and alpha in pairs: F9, EB, C1 and FF, each divided by 255.
    MosskitTesting::ExpectColor(pair.DarkColor(), {0xF9 / 255.0f, 0xEB / 255.0f, 0xC1 / 255.0f, 1.0f});
    // The light colour has a leading hash and no alpha digits. It must come out equal to the dark
    // one, so the hash is optional and a missing alpha means opaque.
    MosskitTesting::ExpectColor(pair.LightColor(), pair.DarkColor());

    const auto space = manager.GetThemeById("T-2");
    ASSERT_NE(space, nullptr) << "keys match without regard to case";
    EXPECT_EQ(space->Title(), "Space");
    EXPECT_TRUE(space->IsRetired());
    EXPECT_EQ(manager.GetThemeById("T-3")->Enrichment(), nullptr) << "empty strings and nulls are no enrichment";
    EXPECT_EQ(manager.GetThemeById("t-1"), nullptr) << "identifiers compare exactly";

    // Castle says it is not retired, Harbour does not say and counts as active, and Space is
    // retired, which leaves two of the three.
    ThemeDataCollection collection;
    collection.themes = *themes;
    ASSERT_EQ(collection.GetActiveThemes().size(), 2u);
    EXPECT_EQ(collection.FindByThemeId("T-3")->Title(), "Harbour");

    manager.ClearAll();
    EXPECT_EQ(manager.GetThemeById("T-1"), nullptr);
}

TEST_F(ThemeCatalogueTest, EmptyArraysKeepAndBrokenBodiesFail)
{
    ThemeDataManager first(Url("Empty"));
    {
        ZorvTesting::EngineLogCapture log;
        // With no earlier themes to fall back on, the empty array gives no value at all. The block
        // ends the capture here so that later messages do not mix with this one.
        EXPECT_FALSE(Load(first).has_value()) << "a first load of an empty array has nothing";
        EXPECT_EQ(log.Messages(Engine::LogType::Warning),
                  (std::vector<std::string>{"ThemeDataManager: No theme data found in JSON."}));
    }
    // A later empty array keeps the themes of the earlier load, and the load returns them.
    Engine::File::WriteAllText(_tree / "Swap", Catalogue);
    // The manager keeps one address throughout, and the file behind it is rewritten between its
    // two loads.
    ThemeDataManager manager(Url("Swap"));
    ASSERT_TRUE(Load(manager).has_value());
    Engine::File::WriteAllText(_tree / "Swap", "[]");
    const auto again = Load(manager);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->size(), 3u);
    EXPECT_NE(manager.GetThemeById("T-3"), nullptr);

    ThemeDataManager broken(Url("Broken"));
    ZorvTesting::EngineLogCapture log;
    EXPECT_FALSE(Load(broken).has_value());
    const auto errors = log.Messages(Engine::LogType::Error);
    // One failure is logged twice: first where the JSON is processed, then where the load as a
    // whole gives up.
    ASSERT_EQ(errors.size(), 2u);
    // Finding the prefix at position 0 means the message starts with it. The parser's own wording
    // after the prefix is left open.
    EXPECT_EQ(errors[0].rfind("ThemeDataManager: Error processing JSON data: ", 0), 0u);
    EXPECT_EQ(errors[1].rfind("ThemeDataManager: Exception during load: ", 0), 0u);
}

TEST_F(ThemeCatalogueTest, CancelledRefusedAndOversizedLoadsGiveNone)
{
    ThemeDataManager manager(Url("Themes"));
    Engine::CancellationTokenSource source;
    // Cancelled before the load begins. The manager turns this into an empty result and an
    // ordinary log entry, so no exception reaches the caller.
    source.Cancel();
    {
        ZorvTesting::EngineLogCapture log;
        EXPECT_FALSE(Load(manager, source.Token()).has_value());
        EXPECT_EQ(log.Messages(Engine::LogType::Log),
                  (std::vector<std::string>{"ThemeDataManager: Load operation was cancelled."}));
    }
    // A manager destroyed mid-load ends its load; the load never touches the manager again.
    auto gone = std::make_unique<ThemeDataManager>(Url("Themes"));
    auto load = gone->LoadAllAsync();
    // The task is held separately and outlives its manager. Unlike a cancelled token, this ends in
    // an exception from the task and not in an empty result.
    gone.reset();
    EXPECT_THROW(Drive(load), Engine::OperationCanceledException);

    // Cuts the port off the server's address so that the plain http address below points at a port
    // that is really listening.
    const std::string port = _server->Base().substr(std::string("https://127.0.0.1:").size());
    // The file addresses name a file that exists and holds a valid catalogue, so these loads can
    // only fail because of the form of the address. Each one must log exactly one error.
    for (const std::string& url : {"http://127.0.0.1:" + port + "/Themes", (_tree / "Themes").string(),
                                   "file://" + (_tree / "Themes").string(), std::string("ftp://host/Themes")})
    {
        ZorvTesting::EngineLogCapture log;
        ThemeDataManager refused(url);
        EXPECT_FALSE(Load(refused).has_value()) << url;
        EXPECT_EQ(log.Messages(Engine::LogType::Error).size(), 1u) << url;
    }
    EXPECT_EQ(_server->CountOf("/Themes"), 0u) << "refused addresses are never requested";

    ZorvTesting::EngineLogCapture log;
    ThemeDataManager huge(Url("Huge"));
    EXPECT_FALSE(Load(huge).has_value());
    ASSERT_EQ(log.Messages(Engine::LogType::Error).size(), 1u);
    // The prefix is that of a failed download, not of a JSON error, so the body is turned down
    // before it is parsed.
    EXPECT_EQ(log.Messages(Engine::LogType::Error)[0].rfind("ThemeDataManager: Failed to load from URL: ", 0), 0u);
}

// Neither string is a usable colour: one has no hexadecimal digits, the other too few. The dark
// side falls back to opaque black and the light side to opaque white.
TEST(ThemeColorTest, MalformedColoursFallBackOnceWithAWarning)
{
    ZorvTesting::EngineLogCapture log;
    ColorPairData pair("zzzzzz", "#12");
    MosskitTesting::ExpectColor(pair.DarkColor(), {0.0f, 0.0f, 0.0f, 1.0f});
    MosskitTesting::ExpectColor(pair.LightColor(), {1.0f, 1.0f, 1.0f, 1.0f});
    (void)pair.DarkColor();
    // Two strings give two warnings, although the dark colour has been read twice by now.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 2u) << "checked when set, not at every read";
    EXPECT_EQ(pair.Dark(), "zzzzzz") << "the string stays as the catalogue gave it";
    // Setting a new string parses it again and replaces the fallback. The blue pair 80 is 128, so
    // the colour is 128 / 255 blue and opaque.
    pair.SetDark("#000080");
    MosskitTesting::ExpectColor(pair.DarkColor(), {0.0f, 0.0f, 128 / 255.0f, 1.0f});
}

}  // namespace
