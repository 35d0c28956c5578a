#include <gtest/gtest.h>

#include "engine/io/JsonConverters.h"
#include "engine/scene/graphics/Color.h"
#include "platform/agents-framework/Services/Accessibility/AccessibilityFacade.h"
#include "platform/agents-framework/Services/Franchise/FranchiseManager.h"

using namespace ZORVPlatform;
using namespace ZORVPlatform::Franchise;

namespace
{

/// A theme record of the shape product loading provides.
struct Theme
{
    std::string ThemeName;
    Engine::Color PrimaryColor{0, 0, 0, 0};
    Engine::Color SecondaryColor{0, 0, 0, 0};
    int Music = 0;
    bool disposed = false;

    static std::shared_ptr<Theme> Default()
    {
        auto theme = std::make_shared<Theme>();
        theme->ThemeName = "Default";
        theme->PrimaryColor = Engine::Color(0, 0, 1, 1);
        theme->SecondaryColor = Engine::Color(0, 1, 0, 1);
        theme->Music = 3;
        return theme;
    }
    void Dispose() { disposed = true; }

    static auto JsonFields()
    {
        return std::tuple{Engine::Field("ThemeName", &Theme::ThemeName),
                          Engine::Field("PrimaryColor", &Theme::PrimaryColor, Engine::JsonHexColor{}),
                          Engine::Field("SecondaryColor", &Theme::SecondaryColor, Engine::JsonHexColor{}),
                          Engine::Field("Music", &Theme::Music)};
    }
};

using Manager = FranchiseManagerT<Theme>;

TEST(FranchiseManager, ApplyingJsonMergesOverTheDefault)
{
    Manager manager;
    std::vector<std::shared_ptr<Theme>> changes;
    manager.AddFranchiseChanged([&](const std::shared_ptr<Theme>& t) { changes.push_back(t); });

    manager.ApplyFranchiseData(
        Engine::ParseJson(R"({"PrimaryColor":"FF0000FF","ThemeName":"","Music":null})"));
    ASSERT_EQ(changes.size(), 1u);
    const auto& current = *manager.CurrentFranchiseData();
    EXPECT_EQ(current.ThemeName, "Default");
    EXPECT_FLOAT_EQ(current.PrimaryColor.r, 1);
    EXPECT_FLOAT_EQ(current.PrimaryColor.b, 0);
    EXPECT_FLOAT_EQ(current.SecondaryColor.g, 1);
    EXPECT_EQ(current.Music, 3);
    EXPECT_NE(manager.CurrentFranchiseData(), manager.DefaultFranchiseData());
}

TEST(FranchiseManager, ApplyingAThemeDropsItsDefaultValuedMembers)
{
    Manager manager;
    Theme partial;  // empty name, transparent colours, music 0: none of them overrides
    partial.SecondaryColor = Engine::Color(1, 1, 1, 1);
    manager.ApplyFranchiseData(partial);
    const auto& current = *manager.CurrentFranchiseData();
    EXPECT_EQ(current.ThemeName, "Default");
    EXPECT_EQ(current.Music, 3);
    EXPECT_FLOAT_EQ(current.PrimaryColor.b, 1);
    EXPECT_FLOAT_EQ(current.SecondaryColor.r, 1);
}

TEST(FranchiseManager, SetRevertAndDispose)
{
    auto theme = Theme::Default();
    Manager manager(theme);
    int raised = 0;
    manager.AddFranchiseChanged([&](const std::shared_ptr<Theme>&) { ++raised; });
    manager.SetFranchiseData(theme);
    EXPECT_EQ(raised, 0);
    auto step = std::make_shared<Theme>();
    manager.SetFranchiseData(step);
    manager.RevertToDefaultFranchise();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(manager.CurrentFranchiseData(), theme);
    auto other = Theme::Default();
    manager.SetDefaultFranchiseData(other);
    EXPECT_EQ(raised, 2);
    manager.Dispose();
    EXPECT_TRUE(theme->disposed);
    EXPECT_TRUE(other->disposed);
}

TEST(Accessibility, HookWithoutSubscribersAndAfterTearDown)
{
    AccessibilityFacade::NotifyAccessibilityUpdate();
    AccessibilityFacade::NotifyInteractionTriggered();
    int heard = 0;
    const auto handle = AccessibilityFacade::InteractionTriggered.Add([&] { ++heard; });
    AccessibilityFacade::NotifyInteractionTriggered();
    AccessibilityFacade::InteractionTriggered.Remove(handle);
    AccessibilityFacade::NotifyInteractionTriggered();
    EXPECT_EQ(heard, 1);
}

}  // namespace

#include "platform/agents-framework/Services/Franchise/PlatformFranchiseManager.h"

namespace
{
TEST(FranchiseManager, WorksOverTheProductThemeRecord)
{
    FranchiseManager manager;
    ASSERT_NE(manager.CurrentFranchiseData(), nullptr);
    int raised = 0;
    manager.AddFranchiseChanged([&](const std::shared_ptr<ZORVPlatform::FranchiseData>&) { ++raised; });
    const auto defaults = *manager.DefaultFranchiseData();
    manager.ApplyFranchiseData(Engine::ParseJson(R"({"PrimaryColor":"FF0000FF","ThemeName":""})"));
    EXPECT_EQ(raised, 1);
    const auto& current = *manager.CurrentFranchiseData();
    EXPECT_FLOAT_EQ(current.PrimaryColor.r, 1);
    EXPECT_FLOAT_EQ(current.PrimaryColor.g, 0);
    EXPECT_EQ(current.ThemeName, defaults.ThemeName);
    EXPECT_FLOAT_EQ(current.SecondaryColor.r, defaults.SecondaryColor.r);
    EXPECT_NE(manager.CurrentFranchiseData(), manager.DefaultFranchiseData());
    manager.Dispose();
}
}  // namespace
