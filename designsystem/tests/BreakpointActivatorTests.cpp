// Objects shown or hidden by breakpoint, on waking and on every breakpoint change.

#include <gtest/gtest.h>

#include <vector>

#include "designsystem/Display/BreakpointActivator.h"
#include "designsystem/tests/EffectsFixture.h"

using namespace Mosskit;
using Opt = Mosskit::DeviceLayoutOptions;

namespace
{

class BreakpointActivatorTest : public MosskitTesting::SceneFixture
{
};

TEST_F(BreakpointActivatorTest, IncludeAndExcludeListsDecideVisibility)
{
    struct Case
    {
        MosskitTesting::DeviceProfile profile;
        std::vector<Opt> include;
        std::vector<Opt> exclude;
        bool visible;
    };
    const std::vector<Case> cases = {
        {MosskitTesting::NotchedPhone, {Opt::Tablet}, {}, false},
        {MosskitTesting::NotchedPhone, {Opt::Phone}, {}, true},
        {MosskitTesting::LandscapeTablet, {}, {Opt::Phone}, true},   // 1024 points: Desktop
        {MosskitTesting::LandscapeTablet, {}, {Opt::Desktop}, false},
        {MosskitTesting::LandscapeTablet, {Opt::Desktop}, {Opt::Desktop}, false},
        {MosskitTesting::LandscapeTablet, {Opt::Tablet, Opt::Desktop}, {Opt::Phone}, true},
        {MosskitTesting::NotchedPhone, {}, {}, false},
    };
    for (const Case& c : cases)
    {
        Use(c.profile);
        auto* activator = Engine::GameObject::CreateUI("Badge")->AddComponent<BreakpointActivator>();
        activator->SetInclude(c.include);
        activator->SetExclude(c.exclude);
        EXPECT_EQ(activator->IsVisible(), c.visible) << static_cast<int>(DisplayUtility::GetLayout());
        activator->Apply();
        EXPECT_EQ(activator->gameObject()->activeSelf(), c.visible);
        Engine::DestroyImmediate(activator->gameObject());
    }
}

TEST_F(BreakpointActivatorTest, AppliesOnWakingAndFollowsBreakpointChangesUntilDestroyed)
{
    Use(MosskitTesting::LandscapeTablet);  // 1024 points wide: Desktop
    auto detached = Engine::GameObject::CreateDetached("TabletOnly", true);
    auto* activator = detached->AddComponent<BreakpointActivator>();
    activator->SetInclude({Opt::Tablet});
    Engine::GameObject* go = Engine::GameObject::Attach(std::move(detached), nullptr);
    EXPECT_FALSE(go->activeSelf());

    Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);  // 768 points: Tablet
    Frames(1);
    EXPECT_TRUE(go->activeSelf());
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::LandscapeLeft);
    Frames(1);
    EXPECT_FALSE(go->activeSelf());

    // A destroyed activator no longer listens (a later change would touch a freed object).
    Engine::DestroyImmediate(go);
    Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);
    Frames(1);
    SUCCEED();
}

}  // namespace
