// Objects shown or hidden by breakpoint, on waking and on every breakpoint change.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "designsystem/Display/BreakpointActivator.h"
#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "designsystem/tests/EffectsFixture.h"
#include "engine/scene/ui/Canvas.h"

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

TEST_F(BreakpointActivatorTest, DisplayComponentsDestroyedByAnEarlierListenerOfTheSameChangeAreLeftAlone)
{
    // A screen that rebuilds itself on a breakpoint, orientation or resolution change, listening
    // before the components it destroys: they are gone before the change reaches them.
    Use(MosskitTesting::LandscapeTablet);  // 1024 points wide: Desktop
    // The badge goes with the breakpoint change, the canvas with the orientation change (either
    // would be a freed object when the change reached it).
    Engine::GameObject* badge = nullptr;
    Engine::GameObject* canvas = nullptr;
    auto destroy = [](Engine::GameObject*& go)
    {
        if (go != nullptr)
            Engine::DestroyImmediate(std::exchange(go, nullptr));
    };
    const Engine::EventHandle onBreakpoint =
        InterfaceEvents::BreakpointChanged.Add([&](DeviceLayout) { destroy(badge); });
    const Engine::EventHandle onOrientation =
        InterfaceEvents::OrientationChanged.Add([&](Engine::ScreenOrientation) { destroy(canvas); });
    const Engine::EventHandle onResolution =
        InterfaceEvents::ResolutionChanged.Add([&](const Resolution&) { destroy(canvas); });

    badge = Engine::GameObject::CreateUI("TabletOnly");
    badge->AddComponent<BreakpointActivator>()->SetInclude({Opt::Tablet});
    canvas = Engine::GameObject::CreateUI("Canvas");
    canvas->AddComponent<Engine::Canvas>();
    canvas->AddComponent<NativeDeviceConstantPixelScaler>();
    auto* survivor = Engine::GameObject::CreateUI("Survivor")->AddComponent<BreakpointActivator>();
    survivor->SetInclude({Opt::Tablet});
    survivor->Apply();
    ASSERT_FALSE(survivor->gameObject()->activeSelf());

    Engine::Screen::SetOrientation(Engine::ScreenOrientation::Portrait);  // 768 points: Tablet
    Frames(1);
    EXPECT_EQ(badge, nullptr);
    EXPECT_EQ(canvas, nullptr);
    EXPECT_TRUE(survivor->gameObject()->activeSelf());

    InterfaceEvents::BreakpointChanged.Remove(onBreakpoint);
    InterfaceEvents::OrientationChanged.Remove(onOrientation);
    InterfaceEvents::ResolutionChanged.Remove(onResolution);
}

}  // namespace
