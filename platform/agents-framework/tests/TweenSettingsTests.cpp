/*
 * Checks the tween settings in three steps, as plain values, as JSON and as applied to the tween
 * library, and then the component that switches a scroll view's vertical scrolling. The settings
 * tests start each from a fresh ZorvTweenSettings, but the library behind them is reached through
 * static calls, so its tweens and capacities outlive the settings object. The scroll test builds
 * its own small hierarchy and lets a frame run before reading each result.
 */
#include "AgentTestSupport.h"

#include "engine/io/JsonSerializer.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents-framework/Tweening/ScrollViewHandler.h"
#include "platform/agents-framework/Tweening/ZorvTweenSettings.h"

using namespace AgentTests;
using ZORVPlatform::TweenLogBehaviour;
using ZORVPlatform::ZorvTweenSettings;

TEST(ZorvTweenSettingsTest, DefaultsAndDeveloperSettings)
{
    ZorvTweenSettings s;
    EXPECT_FALSE(s.ClearOnExperienceExit);
    EXPECT_FALSE(s.RecycleTweens);
    EXPECT_TRUE(s.EnableSafeMode);
    EXPECT_EQ(s.TweenCapacity, 800);
    EXPECT_EQ(s.SequenceCapacity, 200);
    EXPECT_EQ(s.LogBehaviour, TweenLogBehaviour::Default);
    EXPECT_FALSE(s.EnableDebugMode);
    EXPECT_FALSE(s.ShowPluvoEditorReport);

    // Safe mode is turned off first so that the next check proves the call with false puts it back
    // on, not that it was left at its default.
    s.EnableSafeMode = false;
    s.SetDevSettings(false);
    EXPECT_TRUE(s.EnableSafeMode);
    s.SetDevSettings(true);
    EXPECT_EQ(s.LogBehaviour, TweenLogBehaviour::Verbose);
    EXPECT_TRUE(s.EnableDebugMode);
    EXPECT_TRUE(s.ShowPluvoEditorReport);
}

TEST(ZorvTweenSettingsTest, StoredByFieldName)
{
    ZorvTweenSettings s;
    s.TweenCapacity = 42;
    // One changed field among defaults shows that fields keep their declared order and that the
    // enum is written as its number.
    const std::string json = Engine::JsonConvert::SerializeObject(s);
    EXPECT_EQ(json, R"({"ClearOnExperienceExit":false,"RecycleTweens":false,"EnableSafeMode":true,"TweenCapacity":42,)"
                    R"("SequenceCapacity":200,"LogBehaviour":0,"EnableDebugMode":false,"ShowPluvoEditorReport":false})");
    // Fields absent from the JSON keep their defaults: TweenCapacity is not given, so it stays
    // 800.
    auto back = Engine::JsonConvert::DeserializeObject<ZorvTweenSettings>(R"({"SequenceCapacity": 7, "LogBehaviour": 2})");
    EXPECT_EQ(back.SequenceCapacity, 7);
    EXPECT_EQ(back.LogBehaviour, TweenLogBehaviour::ErrorsOnly);
    EXPECT_EQ(back.TweenCapacity, 800);
}

TEST(ZorvTweenSettingsTest, AppliesToTheTweenLibrary)
{
    ZorvTweenSettings s;
    s.TweenCapacity = 123;
    s.SequenceCapacity = 45;
    s.EnableSafeMode = false;
    float v = 0.0f;
    // This tween is running when the settings are applied, so the count of 0 below shows that
    // applying them drops running tweens.
    Engine::Tweens::To([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 1.0f);
    s.ApplyToTweenLibrary();
    EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 0);
    EXPECT_EQ(Engine::Tweens::tweenersCapacity(), 123);
    EXPECT_EQ(Engine::Tweens::sequencesCapacity(), 45);
    EXPECT_FALSE(Engine::Tweens::useSafeMode());

    // The same exit call runs twice on one tween: with the flag off it survives, with the flag on
    // it is removed.
    Engine::Tweens::To([&] { return v; }, [&](const float& x) { v = x; }, 1.0f, 1.0f);
    s.ApplyOnExperienceExit();
    EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 1);
    s.ClearOnExperienceExit = true;
    s.ApplyOnExperienceExit();
    EXPECT_EQ(Engine::Tweens::TotalActiveTweens(), 0);
    Engine::Tweens::Clear();
}

class ScrollViewHandlerTest : public AgentFixture
{
};

TEST_F(ScrollViewHandlerTest, ScrollsVerticallyOnlyWhileTheContentIsTaller)
{
    auto* go = Engine::GameObject::CreateUI("List", rootRect);
    auto* scroll = go->AddComponent<Engine::ScrollRect>();
    auto* visible = go->GetComponent<Engine::RectTransform>();
    visible->SetSizeDelta({100.0f, 300.0f});
    auto* contentObject = Engine::GameObject::CreateUI("Content", visible);
    auto* content = contentObject->GetComponent<Engine::RectTransform>();
    auto* handler = go->AddComponent<ZORVPlatform::ScrollViewHandler>();
    handler->scrollRect = scroll;
    handler->scrollRectTransform = visible;
    handler->content = content;

    struct Case
    {
        float contentHeight;
        bool vertical;
    };
    // The visible height is 300, so 300 is the boundary: equal heights do not scroll, one unit
    // more does.
    for (const Case& c : {Case{300.0f, false}, Case{301.0f, true}, Case{120.0f, false}})
    {
        SCOPED_TRACE(c.contentHeight);
        content->SetSizeDelta({100.0f, c.contentHeight});
        // Starting from the opposite value makes the handler write the flag in each case; a
        // leftover value could not pass.
        scroll->vertical = !c.vertical;
        Frame();
        EXPECT_EQ(scroll->vertical, c.vertical);
    }
}
