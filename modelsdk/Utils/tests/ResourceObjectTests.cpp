/*
 * Checks that LoadObjectFromResources hands out either the stored resource or a fresh copy, for
 * game objects, components and text assets. The fixture registers a template and writes a text
 * file into a search folder, and the tests compare the results by pointer with what
 * Engine::Resources itself returns. The scene and the resource registry are process-wide, so both
 * are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "modelsdk/Utils/Utils.h"

using VEXO::ModelSDK::Utils;

namespace
{

// Gives the template a value that can be recognised in its copies.
struct Marker : Engine::Component
{
    int value = 0;
};

class ResourceObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        // The process id keeps test processes running side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("zorv-resobj-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Configs");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a test loads it.
        std::ofstream(folder / "Configs" / "Note.txt") << "hello";
        Engine::Resources::AddSearchPath(folder);
        // Each object built from this template carries a Marker with 5, not the default 0, so a
        // bare object would be noticed.
        Engine::Resources::RegisterTemplate(
            "Templets/Panel", [](Engine::GameObject& root) { root.AddComponent<Marker>()->value = 5; },
            Engine::TemplateRoot::Object);
    }
    void TearDown() override
    {
        Engine::Resources::ClearSearchPaths();
        Engine::Resources::Reset();
        Engine::SceneRuntime::Instance().Reset();
        std::error_code ignored;
        // The error code overload does not throw when removal fails, so cleaning up cannot break a
        // test.
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

TEST_F(ResourceObjectTest, GivesTheResourceOrANewCopyOfIt)
{
    Engine::GameObject* templ = Utils::LoadObjectFromResources<Engine::GameObject>("Templets/Panel", false);
    ASSERT_NE(templ, nullptr);
    EXPECT_EQ(templ, Engine::Resources::LoadTemplate("Templets/Panel"));
    Engine::GameObject* copy = Utils::LoadObjectFromResources<Engine::GameObject>("Templets/Panel", true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, templ);
    EXPECT_EQ(copy->GetComponent<Marker>()->value, 5);

    Marker* marker = Utils::LoadObjectFromResources<Marker>("Templets/Panel", false);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->gameObject(), templ);
    // Asking for a component with copying on copies the object that holds it, so the marker
    // belongs to a different game object.
    Marker* markerCopy = Utils::LoadObjectFromResources<Marker>("Templets/Panel", true);
    ASSERT_NE(markerCopy, nullptr);
    EXPECT_NE(markerCopy->gameObject(), templ);
    EXPECT_EQ(markerCopy->value, 5);

    const auto text = Utils::LoadObjectFromResources<Engine::TextAsset>("Configs/Note", false);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, Engine::Resources::LoadText("Configs/Note"));
    const auto textCopy = Utils::LoadObjectFromResources<Engine::TextAsset>("Configs/Note", true);
    ASSERT_NE(textCopy, nullptr);
    EXPECT_NE(textCopy, text);
    EXPECT_EQ(textCopy->text, "hello");
    // Changing the copy proves that the text is not shared with the stored asset.
    textCopy->text = "changed";
    EXPECT_EQ(Engine::Resources::LoadText("Configs/Note")->text, "hello");  // the stored one is untouched
}

TEST_F(ResourceObjectTest, NoneWithoutSuchAResource)
{
    for (const bool clone : {false, true})
    {
        EXPECT_EQ(Utils::LoadObjectFromResources<Engine::GameObject>("Templets/Missing", clone), nullptr);
        EXPECT_EQ(Utils::LoadObjectFromResources<Engine::TextAsset>("Configs/Missing", clone), nullptr);
        // A path that climbs out of the search folder is answered like an unknown name, with null.
        EXPECT_EQ(Utils::LoadObjectFromResources<Engine::TextAsset>("../escape", clone), nullptr);
    }
}

}  // namespace
