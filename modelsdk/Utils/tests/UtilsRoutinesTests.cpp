/*
 * Steps the timed routines by hand, with Engine::Time standing in for the frame loop: BeginFrame
 * sets the frame time and Step runs a routine to its next wait, returning false once it has ended.
 * The tests cover waiting, fading and shaking, including what happens when the target is destroyed
 * midway. Time and the scene are process-wide, so tests reset what they use before starting.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/ui/Graphic.h"
#include "modelsdk/Utils/UtilsRoutines.h"

namespace
{
using VEXO::ModelSDK::UtilsRoutines;

// Counts the steps after which the routine still wants to go on; the final step that ends it is
// not counted. A frame is begun before every step so that the routine sees dt, and the limit stops
// a routine that would never end.
int StepsUntilDone(Engine::Routine& routine, float dt, int limit = 1000)
{
    int steps = 0;
    Engine::Time::BeginFrame(dt);
    while (routine.Step() && steps < limit)
    {
        ++steps;
        Engine::Time::BeginFrame(dt);
    }
    return steps;
}

TEST(UtilsRoutinesTest, WaitsCountFrameTime)
{
    Engine::Time::Reset();
    auto none = UtilsRoutines::WaitCO(0.0f);
    EXPECT_EQ(StepsUntilDone(none, 0.1f), 0);  // ends without waiting a frame

    bool acted = false;
    auto immediate = UtilsRoutines::WaitAndActionCo(0.0f, [&] { acted = true; });
    immediate.Step();
    EXPECT_TRUE(acted);

    auto half = UtilsRoutines::WaitCO(0.45f);
    // Four frames add up to 0.4 and the fifth passes 0.45. A length between two multiples keeps
    // float rounding from changing the count.
    EXPECT_EQ(StepsUntilDone(half, 0.1f), 5);

    int calls = 0;
    auto later = UtilsRoutines::WaitAndActionCo(Engine::RoutineInstruction(Engine::NextFrame{}), [&] { ++calls; });
    // The first step hands out the instruction to wait for; only the second runs the action and
    // ends.
    EXPECT_TRUE(later.Step());
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(later.Step());
    EXPECT_EQ(calls, 1);
}

TEST(UtilsRoutinesTest, FadeKeepsTheColourItStartedWith)
{
    Engine::Time::Reset();
    Engine::Color color{0.2f, 0.4f, 0.6f, 1.0f};
    auto fade = UtilsRoutines::LerpImageAlhpa([&] { return color; }, [&](const Engine::Color& c) { color = c; }, 0.0f,
                                              1.0f, 0.4f);
    Engine::Time::BeginFrame(0.1f);
    // The first step reads the colour and sets the start alpha, before any progress is made.
    fade.Step();
    EXPECT_FLOAT_EQ(color.a, 0.0f);
    color.r = 0.9f;  // changed while the fade runs
    StepsUntilDone(fade, 0.1f);
    // The fade writes back the whole colour it read at the start, so the change to red is lost.
    EXPECT_FLOAT_EQ(color.r, 0.2f);
    EXPECT_FLOAT_EQ(color.b, 0.6f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);

    auto instant = UtilsRoutines::LerpImageAlhpa([&] { return color; }, [&](const Engine::Color& c) { color = c; },
                                                 1.0f, 0.25f, 0.0f);
    // With no time to fade over, the first step sets the target alpha and ends.
    EXPECT_FALSE(instant.Step());
    EXPECT_FLOAT_EQ(color.a, 0.25f);
}

TEST(UtilsRoutinesTest, ShakeAndFadeEndWhenTheirTargetIsDestroyed)
{
    Engine::SceneRuntime::Instance().Reset();
    Engine::Time::Reset();

    auto* shaken = Engine::GameObject::Create("Shaken");
    // Ten seconds are far more than the frames stepped here, so the end below can only come from
    // the destruction.
    auto shake = UtilsRoutines::ShakeTransformCo(shaken->transform(), 10.0f, 1.0f, 5.0f);
    Engine::Time::BeginFrame(0.1f);
    EXPECT_TRUE(shake.Step());
    EXPECT_TRUE(shake.Step());
    Engine::DestroyImmediate(shaken);
    EXPECT_FALSE(shake.Step());  // ends instead of turning a transform that is gone

    auto* image = Engine::GameObject::CreateUI("Faded")->AddComponent<Engine::Image>();
    image->color = Engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
    auto fade = UtilsRoutines::LerpImageAlhpa(image, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(fade.Step());
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    image->color.g = 0.9f;  // changed while the fade runs
    // The frame time of 0.1 set above still holds, so this step moves the alpha below 1.
    EXPECT_TRUE(fade.Step());
    EXPECT_FLOAT_EQ(image->color.g, 0.4f);
    EXPECT_LT(image->color.a, 1.0f);
    Engine::DestroyImmediate(image->gameObject());
    EXPECT_FALSE(fade.Step());

    Engine::SceneRuntime::Instance().Reset();
}

}  // namespace
