/*
 * Checks the preference-backed store and the settings controllers on top of it, largely by
 * comparing the exact text left in PlayerPrefs. A record sits under the name
 * Environment_Identifier, and the entry "Keys" holds the index, a JSON array of environment and
 * identifier pairs. A new store builds its key list from that index, so opening another one, often
 * after PlayerPrefs::Close, plays the part of a restart. A controller holds one settings record in
 * memory: setters change only that record, and Save or Replace passes it to the store and then
 * tells the handlers.
 */
#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "engine/io/PlayerPrefs.h"
#include "platform/loading/DataStorage/PersistenceFactory.h"
#include "platform/agents-framework/Services/DataStorage/PlatformAppSettingsController.h"

using namespace ZORVPlatform;
using namespace ZORVPlatform::DataStorage;
using Engine::PlayerPrefs;

namespace
{

// Small record for the store tests. An untouched Note{} is enough wherever a test looks only at
// keys, and the two fields matter where the stored text is compared.
struct Note
{
    std::string text = "default";
    int count = 0;
};
// The field order here is the member order in the JSON, as in {"text":"t","count":3}. The tests
// compare whole strings, so swapping the two names would fail them.
ZORV_JSON_FIELDS(Note, text, count)

class PersistenceTest : public ServicesTest::ServicesFixture
{
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The default environment is set through the class, not on one store, so it is fixed again
        // for each test. It supplies the "Default_" prefix that the expected keys contain.
        PrefboxPersistence::SetDefaultEnvironment("Default");
    }
    std::shared_ptr<PlatformAppSettingsController> NewSettingsController(std::shared_ptr<IPersistence> p)
    {
        // The factory makes a new record on each call. A Load that finds nothing therefore starts
        // from fresh defaults and not from an object that somebody has already changed.
        return std::make_shared<PlatformAppSettingsController>(
            std::move(p), [] { return std::make_shared<PlatformUserSettings>(); });
    }
};

TEST_F(PersistenceTest, SavingDefaultUserSettingsWritesRecordAndIndexExactly)
{
    auto controller = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    // Load reports success although nothing has been stored: the factory's defaults become the
    // record, and the Save that follows writes them out in full.
    ASSERT_TRUE(controller->Load());
    controller->Save();

    // The panel state is stored as a number. The default Fullscreen is written as 2, and a later
    // test reads 0 back as Collapsed, so changing the enumerators' values would change the meaning
    // of records already on disk.
    EXPECT_EQ(PlayerPrefs::GetString("Default_PlatformUserSettings"),
              R"({"music":true,"sfx":true,"videoAudio":true,"brickPreview":true,)"
              R"("elementOverviewPreferredState":2,"videoSubtitles":true})");
    EXPECT_EQ(PlayerPrefs::GetString("Keys"),
              R"([{"Environment":"Default","Identifier":"PlatformUserSettings"}])");

    // The store reached the disk: a restart reads the same.
    PlayerPrefs::Close();
    EXPECT_TRUE(PlayerPrefs::HasKey("Default_PlatformUserSettings"));
}

TEST_F(PersistenceTest, ScriptedStoresAndLoadsLeaveTheExpectedStore)
{
    auto store = PersistenceFactory::CreatePrefboxPersistence();
    store->Save("SkuProgressController_1234", Note{"a", 1});
    store->Save("SkuProgressController_5678", Note{"b", 2});
    EXPECT_EQ(store->Load<Note>("Never"), nullptr);  // registers the key, no record
    // Trailing underscores are cut from the name. The key adds its own separator, so the record
    // lands under Test_SkuProgressController_1234 and not under Test___SkuProgressController_1234.
    store->SetEnvironment("Test__");
    EXPECT_EQ(store->GetEnvironment(), "Test");
    store->Save("SkuProgressController_1234", Note{"t", 3});
    // Passing no value goes back to the default environment, so TutorialState is saved under
    // Default_ and the deletion below works there too.
    store->SetEnvironment(std::nullopt);
    store->Save("TutorialState", Note{"c", 4});
    // The text given is only part of an identifier, and the search stays inside the current
    // environment: both Default records go, while the Test record with the same identifier stays.
    store->DeleteAllWith("SkuProgressController");

    EXPECT_FALSE(PlayerPrefs::HasKey("Default_SkuProgressController_1234"));
    EXPECT_FALSE(PlayerPrefs::HasKey("Default_SkuProgressController_5678"));
    EXPECT_EQ(PlayerPrefs::GetString("Test_SkuProgressController_1234"), R"({"text":"t","count":3})");
    EXPECT_EQ(PlayerPrefs::GetString("Default_TutorialState"), R"({"text":"c","count":4})");
    // Never is listed although it has no record, because the failed Load above registered it.
    // Order is that of first registration, with the two deleted keys taken out.
    EXPECT_EQ(store->GetKeys(), (std::vector<std::string>{"Default_Never", "Test_SkuProgressController_1234",
                                                          "Default_TutorialState"}));
    // DeleteAllWith does not rewrite the stored index ...
    EXPECT_EQ(PlayerPrefs::GetString("Keys"),
              R"([{"Environment":"Default","Identifier":"SkuProgressController_1234"},)"
              R"({"Environment":"Default","Identifier":"SkuProgressController_5678"},)"
              R"({"Environment":"Default","Identifier":"Never"},)"
              R"({"Environment":"Test","Identifier":"SkuProgressController_1234"},)"
              R"({"Environment":"Default","Identifier":"TutorialState"}])");

    // ... the next store drops entries without records (two adjacent ones included) and writes it.
    auto next = PersistenceFactory::CreatePrefboxPersistence();
    // The first three of the five stored entries have no record. A loop that moved on after each
    // removal would drop _1234, step over _5678 and drop Never, leaving one dead entry in the
    // list.
    EXPECT_EQ(next->GetKeys(),
              (std::vector<std::string>{"Test_SkuProgressController_1234", "Default_TutorialState"}));
    // Nothing was saved through this store yet, so the shortened index was written as part of
    // opening it or reading its keys.
    EXPECT_EQ(PlayerPrefs::GetString("Keys"),
              R"([{"Environment":"Test","Identifier":"SkuProgressController_1234"},)"
              R"({"Environment":"Default","Identifier":"TutorialState"}])");
    auto note = next->Load<Note>("TutorialState");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "c");

    // Removes the records of the other environments as well as their keys, whichever environment
    // the store is currently set to.
    next->DeleteAllEnvironmentsExcept("Default");
    EXPECT_FALSE(PlayerPrefs::HasKey("Test_SkuProgressController_1234"));
    EXPECT_EQ(next->GetKeys(), (std::vector<std::string>{"Default_TutorialState"}));

    next->DeleteAll();
    // DeleteAll, unlike DeleteAllWith, brings the stored index up to date at once. It leaves an
    // empty array behind and does not remove the "Keys" entry.
    EXPECT_EQ(PlayerPrefs::GetString("Keys"), "[]");
    EXPECT_FALSE(PlayerPrefs::HasKey("Default_TutorialState"));
}

TEST_F(PersistenceTest, TwoStoresNeverDropEachOthersKeys)
{
    // Two instances over the same preferences, as the manager and the progress code hold them.
    auto first = PersistenceFactory::CreatePrefboxPersistence();
    // Both stores are opened while the index is empty. If each kept a private list, the last save
    // by the first store would write only PlatformUserSettings and TutorialState, and the progress
    // key would be lost from the index.
    auto second = PersistenceFactory::CreatePrefboxPersistence();
    first->Save("PlatformUserSettings", Note{"settings", 1});
    second->Save("SkuProgressController_1", Note{"progress", 2});
    first->Save("TutorialState", Note{"tutorial", 3});

    // The order is that in which the keys were first saved, counted across both stores and not
    // store by store.
    const std::vector<std::string> expected{"Default_PlatformUserSettings", "Default_SkuProgressController_1",
                                            "Default_TutorialState"};
    EXPECT_EQ(first->GetKeys(), expected);
    EXPECT_EQ(second->GetKeys(), expected);
    PlayerPrefs::Close();  // a restart
    EXPECT_EQ(PersistenceFactory::CreatePrefboxPersistence()->GetKeys(), expected);

    // A deletion through one is seen by the other, so the record does not come back into the index.
    auto third = PersistenceFactory::CreatePrefboxPersistence();
    // Opened before the deletion, so it starts from an index that still lists TutorialState. A
    // store opened afterwards could not show whether a stale list gets written back by the next
    // save.
    auto fourth = PersistenceFactory::CreatePrefboxPersistence();
    third->Delete("TutorialState");
    fourth->Save("Other", Note{});
    EXPECT_EQ(PersistenceFactory::CreatePrefboxPersistence()->GetKeys(),
              (std::vector<std::string>{"Default_PlatformUserSettings", "Default_SkuProgressController_1",
                                        "Default_Other"}));
}

TEST_F(PersistenceTest, DeleteEnvironmentAndDeleteAllEnvironments)
{
    // The identifier x exists in both environments. A_x disappearing while B_x stays shows that
    // the deletion goes by environment and not by identifier.
    auto store = PersistenceFactory::CreatePrefboxPersistence();
    store->SetEnvironment("A");
    store->Save("x", Note{});
    store->Save("y", Note{});
    store->SetEnvironment("B");
    store->Save("x", Note{});
    // The environment to delete is named in the call, so it need not be the current one, which is
    // B here and stays in use.
    store->DeleteEnvironment("A");
    EXPECT_EQ(store->GetKeys(), (std::vector<std::string>{"B_x"}));
    EXPECT_FALSE(PlayerPrefs::HasKey("A_x"));
    EXPECT_FALSE(PlayerPrefs::HasKey("A_y"));
    // The current environment is not spared: B_x goes as well, and the index is written as an
    // empty array.
    store->DeleteAllEnvironments();
    EXPECT_TRUE(store->GetKeys().empty());
    EXPECT_EQ(PlayerPrefs::GetString("Keys"), "[]");
}

TEST_F(PersistenceTest, UnreadableIndexOrRecordReadsAsAbsent)
{
    // The last text is valid JSON but an object where an array is expected. Parsing without an
    // error is therefore not enough; the shape has to be checked too, and a wrong one gives an
    // empty key list.
    for (const char* badIndex : {"", "{not json", R"({"Environment":1})"})
    {
        PlayerPrefs::SetString("Keys", badIndex);
        auto store = PersistenceFactory::CreatePrefboxPersistence();
        EXPECT_TRUE(store->GetKeys().empty()) << badIndex;
    }
    // A damaged record must not stop the start-up: Load still returns true, and the music switch
    // has its default value.
    PlayerPrefs::SetString("Default_PlatformUserSettings", "{broken");
    auto controller = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    ASSERT_TRUE(controller->Load());
    EXPECT_TRUE(controller->GetMusicStatus());
    // No Save has run, so it is Load itself that removed the unreadable text. The next start then
    // finds no record at all and does not meet the same error again.
    EXPECT_FALSE(PlayerPrefs::HasKey("Default_PlatformUserSettings"));
    EXPECT_FALSE(LoggedContaining("PrefboxXmlSerializer exception").empty());
}

// The preferences file cannot be written (a folder holds its name, as a full disk would refuse
// it): loading and saving the settings still work in memory, the save is still announced, and the
// next save that succeeds writes the record and its index.
TEST_F(PersistenceTest, SettingsWhoseWriteFailsAreKeptForTheNextSave)
{
    const auto file = PlayerPrefs::FilePath();
    // Closing first makes the next use of the preferences open the path again, and by then the
    // folder is in the way.
    PlayerPrefs::Close();
    std::filesystem::create_directories(file);
    auto controller = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    ASSERT_TRUE(controller->Load());
    int saved = 0;
    controller->AddSettingsSaved([&](const PlatformUserSettings&) { ++saved; });
    controller->SetMusicStatus(false);
    controller->Save();
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(LoggedContaining("could not be written").empty());

    std::filesystem::remove(file);
    // The controller is not asked to save again. The failed attempt left the record and the index
    // in the preferences' memory, and this single flush puts both on disk now that the path is
    // free.
    PlayerPrefs::Save();
    // Without this the restarted controller could be served from memory, and the test would not
    // show that the file was written.
    PlayerPrefs::Close();
    auto restarted = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    ASSERT_TRUE(restarted->Load());
    EXPECT_FALSE(restarted->GetMusicStatus());
    EXPECT_EQ(PlayerPrefs::GetString("Keys"),
              R"([{"Environment":"Default","Identifier":"PlatformUserSettings"}])");
}

TEST_F(PersistenceTest, MissingMemberKeepsItsDefaultAndUnknownMembersAreIgnored)
{
    // The text is put straight under the record's key and no index is written, so Load has to find
    // a record by its key alone. The members left out, such as videoSubtitles, keep their
    // defaults.
    PlayerPrefs::SetString("Default_PlatformUserSettings",
                           R"({"music":false,"elementOverviewPreferredState":0,"extra":5})");
    auto controller = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    controller->Load();
    EXPECT_FALSE(controller->GetMusicStatus());
    EXPECT_TRUE(controller->GetVideoSubtitlesStatus());
    EXPECT_EQ(controller->GetElementOverviewPreferredState(), ElementOverviewState::Collapsed);
}

TEST_F(PersistenceTest, PreferredPartsPanelState)
{
    auto controller = NewSettingsController(PersistenceFactory::CreateNoPersistence());
    controller->Load();
    // The two fields are set directly on the record because the setter for the state would also
    // turn brickPreview back on, as the checks further down show.
    controller->GetCurrentSettings()->brickPreview = false;
    controller->GetCurrentSettings()->elementOverviewPreferredState = ElementOverviewState::Hidden;
    // The getter is not a plain read of the field: with brickPreview off and Hidden stored, it
    // answers Open.
    EXPECT_EQ(controller->GetElementOverviewPreferredState(), ElementOverviewState::Open);
    EXPECT_FALSE(controller->GetShouldShowFullScreenElementOverview());

    controller->SetOverrideElementOverviewPreferredState(ElementOverviewState::Hidden);
    // An explicit choice does three things: it stores the state, turns brickPreview on and clears
    // the override. Had the Hidden override survived, it would mask the new choice.
    controller->SetElementOverviewPreferredState(ElementOverviewState::Collapsed);
    EXPECT_EQ(controller->GetElementOverviewPreferredState(), ElementOverviewState::Collapsed);
    EXPECT_TRUE(controller->GetCurrentSettings()->brickPreview);
    EXPECT_FALSE(controller->OverrideElementOverviewPreferredState.has_value());

    // An override wins over the stored Collapsed without replacing it, and the full-screen check
    // follows the state that results from it.
    controller->SetOverrideElementOverviewPreferredState(ElementOverviewState::Fullscreen);
    EXPECT_EQ(controller->GetElementOverviewPreferredState(), ElementOverviewState::Fullscreen);
    EXPECT_TRUE(controller->GetShouldShowFullScreenElementOverview());
}

// The manager's defaults come from an overridable hook; one that gives nothing must not leave the
// user-settings controller without a record: the root reads the sound switches right after loading,
// and every getter and setter goes through the record.
TEST_F(PersistenceTest, UserSettingsFactoryGivingNothingFallsBackToPlainDefaults)
{
    // The factory gives an empty pointer whenever it is asked, so the fallback has to hold at both
    // moments checked here: right after construction, and after a Load that finds nothing.
    PlatformAppSettingsController controller(PersistenceFactory::CreatePrefboxPersistence(),
                                             [] { return std::shared_ptr<PlatformUserSettings>(); });
    ASSERT_NE(controller.DataModel(), nullptr);  // before any load
    EXPECT_TRUE(controller.Load());              // nothing stored yet
    ASSERT_NE(controller.DataModel(), nullptr);
    EXPECT_TRUE(controller.GetMusicStatus());
    EXPECT_TRUE(controller.GetSfxStatus());
    EXPECT_TRUE(controller.GetVideoAudioStatus());
    EXPECT_TRUE(controller.GetVideoSubtitlesStatus());
    EXPECT_EQ(controller.GetElementOverviewPreferredState(), ElementOverviewState::Fullscreen);

    controller.SetMusicStatus(false);
    controller.Save();
    // The fallback is an ordinary full record: one changed switch is saved along with the defaults
    // of every other member.
    EXPECT_EQ(PlayerPrefs::GetString("Default_PlatformUserSettings"),
              R"({"music":false,"sfx":true,"videoAudio":true,"brickPreview":true,)"
              R"("elementOverviewPreferredState":2,"videoSubtitles":true})");
}

TEST_F(PersistenceTest, SaveRaisesAfterStoringOncePerSaveAndReplace)
{
    auto controller = NewSettingsController(PersistenceFactory::CreatePrefboxPersistence());
    controller->Load();
    std::vector<std::string> storedAtEvent;
    IPlatformAppSettingsController& facade = *controller;
    facade.AddSettingsSaved(
        [&](const PlatformUserSettings& s)
        {
            // Reading the store inside the handler pins the order. If the event were raised before
            // the write, the first entry would not yet contain "music":false.
            storedAtEvent.push_back(PlayerPrefs::GetString("Default_PlatformUserSettings"));
            // The handler is given the controller's own record by reference, not a copy, so the
            // addresses must match.
            EXPECT_EQ(&s, controller->GetCurrentSettings().get());
        });
    controller->SetMusicStatus(false);
    EXPECT_FALSE(PlayerPrefs::HasKey("Default_PlatformUserSettings"));  // setters change memory only
    controller->Save();
    auto replacement = std::make_shared<PlatformUserSettings>();
    replacement->sfx = false;
    // Replace swaps the record and saves it in one call, which gives the second event without
    // another Save.
    controller->Replace(replacement);
    ASSERT_EQ(storedAtEvent.size(), 2u);
    EXPECT_NE(storedAtEvent[0].find(R"("music":false)"), std::string::npos);
    EXPECT_NE(storedAtEvent[1].find(R"("sfx":false)"), std::string::npos);

    controller->Delete();
    EXPECT_FALSE(PlayerPrefs::HasKey("Default_PlatformUserSettings"));
    EXPECT_FALSE(controller->GetSfxStatus());  // memory keeps it
    controller->Save();
    EXPECT_TRUE(PlayerPrefs::HasKey("Default_PlatformUserSettings"));
}

TEST_F(PersistenceTest, EveryHandlerOfASaveGetsTheSavedRecordWhenOneReloads)
{
    auto controller = NewSettingsController(PersistenceFactory::CreateNoPersistence());
    controller->Load();
    bool reloaded = false;
    // This handler is registered first, so the record is swapped while the later handler is still
    // waiting for its call. The flag limits the reload to one.
    controller->AddSettingsSaved(
        [&](const PlatformUserSettings&)
        {
            if (!reloaded)
            {
                reloaded = true;
                controller->Load();  // nothing stored: a new default record replaces the saved one
            }
        });
    std::vector<bool> musicSeen;
    controller->AddSettingsSaved([&](const PlatformUserSettings& s) { musicSeen.push_back(s.music); });
    auto saved = std::make_shared<PlatformUserSettings>();
    saved->music = false;
    // The pointer is moved, so the test keeps no owner of its own. Once the first handler has
    // reloaded, only the save in progress can keep this record alive for the second handler.
    controller->Replace(std::move(saved));
    // Exactly one entry also shows that Load raises no saved event; otherwise the second handler
    // would have run twice.
    EXPECT_EQ(musicSeen, std::vector<bool>{false}) << "the later handler gets the record that was saved";
    EXPECT_TRUE(controller->GetMusicStatus()) << "the reload took effect";
}

TEST_F(PersistenceTest, DebugSettingsOverNoPersistenceStayInMemory)
{
    DebugSettingsController debug(PersistenceFactory::CreateNoPersistence(),
                                  [] { return std::make_shared<DebugSettings>(); });
    ASSERT_TRUE(debug.Load());
    // The answer is true with the default settings and turns false once the skip switch is set, as
    // checked below.
    EXPECT_TRUE(debug.GetShouldShowFullScreenElementOverview());
    debug.SetSkipFullscreenEop(true);
    debug.SetDisableVibrations(true);
    debug.Save();
    EXPECT_FALSE(debug.GetShouldShowFullScreenElementOverview());
    EXPECT_TRUE(debug.GetCurrentSettings()->disableVibration);
    // Not even an index is written: this kind of store leaves the preferences untouched.
    EXPECT_FALSE(PlayerPrefs::HasKey("Keys"));
    // With nothing stored, a second Load takes a new default record from the factory, and the
    // switches set above are lost.
    ASSERT_TRUE(debug.Load());
    EXPECT_FALSE(debug.GetSkipFullscreenEop());
}

TEST_F(PersistenceTest, KeyHashCombinesBothParts)
{
    PrefboxPersistence::Key a{"Default", "X"};
    PrefboxPersistence::Key b{"Default", "X"};
    // The same two parts in swapped order. A hash that only added or xored the parts would give a
    // and c the same value, so the combination has to depend on order.
    PrefboxPersistence::Key c{"X", "Default"};
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    EXPECT_NE(a.GetHashCode(), c.GetHashCode());
    EXPECT_EQ(a.ToString(), "Default_X");
}

}  // namespace
