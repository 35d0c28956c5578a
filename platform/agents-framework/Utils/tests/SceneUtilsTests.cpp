/*
 * Tests the helpers that walk object trees, measure layouts, look up scenes, drive toggles and
 * clicks, scale UI for tablets, and hook callbacks into animation clips. The tests build small
 * object trees in code, run a frame where components need one, and compare the outcome with fixed
 * numbers. They share the singleton scene runtime and static hooks such as IsTablet, which the
 * base fixture resets. The animator tests extend that fixture with an animator whose clip stays
 * reachable, so they can read the events placed on it and hand them to the catcher directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "UtilsTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents-framework/Utils/AnimatorUtils.h"
#include "platform/agents-framework/Utils/SceneUtils.h"

using namespace ZORVPlatform::Utils;

namespace
{

// Gives a test an empty scene runtime and cleared static hooks. The runtime is a singleton and the
// hooks are static members, so objects or lambdas left by one test would otherwise be seen by the
// next.
class SceneUtilsTest : public UtilsTest::UtilsFixture
{
protected:
    void SetUp() override
    {
        UtilsFixture::SetUp();
        Engine::SceneRuntime::Instance().Reset();
    }
    void TearDown() override
    {
        Engine::SceneRuntime::Instance().Reset();
        RectTransformExtensions::BaseScreenSizeProvider = nullptr;
        ScaleWithBreakpoint::IsTablet = nullptr;
        UtilsFixture::TearDown();
    }
    static Engine::RectTransform* Rect(Engine::GameObject* o)
    {
        return dynamic_cast<Engine::RectTransform*>(o->transform());
    }
    static Engine::GameObject* Child(Engine::GameObject* parent, const std::string& name,
                                     Engine::Vector2 size = {0, 0})
    {
        auto* o = Engine::GameObject::CreateUI(name, parent->transform());
        Rect(o)->SetSizeDelta(size);
        return o;
    }
    // Runs one step of 0.1 s straight on the scene runtime. Components added by a test, such as
    // SizeFitFromChildren, show their effect after this call, so measure after it and not before.
    static void Frame() { Engine::SceneRuntime::Instance().RunFrameSteps(0.1f); }
};

std::vector<std::string> Names(const std::vector<Engine::Transform*>& transforms)
{
    std::vector<std::string> names;
    for (auto* t : transforms)
        names.push_back(t->gameObject()->name);
    return names;
}

TEST_F(SceneUtilsTest, WalksInSiblingOrderWithInactiveObjects)
{
    auto* root = Engine::GameObject::Create("root");
    auto* a = Engine::GameObject::Create("ChildA", root->transform());
    Engine::GameObject::Create("A1", a->transform());
    auto* b = Engine::GameObject::Create("ChildB", root->transform());
    b->SetActive(false);
    Engine::GameObject::Create("B1", b->transform());

    // The match is a case-sensitive part of the name, so "ldB" finds ChildB even though it is
    // inactive, and "ldb" finds nothing. A1 is a grandchild, and the search stays among direct
    // children.
    EXPECT_EQ(TransformExtensions::FindChildIfItContains(root->transform(), "ldB"), b->transform());
    EXPECT_EQ(TransformExtensions::FindChildIfItContains(root->transform(), "ldb"), nullptr);
    EXPECT_EQ(TransformExtensions::FindChildIfItContains(root->transform(), "A1"), nullptr);
    // Depth first leaves the root out and finishes the subtree of ChildA before ChildB; breadth
    // first starts with the root and goes level by level. A caller that swaps the two must allow
    // for that extra first element.
    EXPECT_EQ(Names(TransformExtensions::GetRecursiveChildren(root->transform())),
              (std::vector<std::string>{"ChildA", "A1", "ChildB", "B1"}));
    EXPECT_EQ(Names(TransformExtensions::GetRecursiveChildrenBreadthFirst(root->transform())),
              (std::vector<std::string>{"root", "ChildA", "ChildB", "A1", "B1"}));
    EXPECT_EQ(TransformExtensions::GetAllChildrenDeep(root->transform()).front(), root);
    EXPECT_EQ(TransformExtensions::GetRootChildren(root->transform()).size(), 2u);
}

TEST_F(SceneUtilsTest, LayoutMeasures)
{
    auto* column = Engine::GameObject::CreateUI("column");
    auto* vertical = column->AddComponent<Engine::VerticalLayoutGroup>();
    vertical->spacing = 5;
    vertical->padding.top = 4;
    vertical->padding.bottom = 6;
    Child(column, "a", {10, 10});
    auto* b = Child(column, "b", {10, 20});
    Child(column, "c", {10, 30});
    Child(column, "hidden", {10, 1000})->SetActive(false);
    Child(column, "ignored", {10, 1000})->AddComponent<Engine::LayoutElement>()->SetIgnoreLayout(true);
    // Heights 10 + 20 + 30 make 60, padding adds 4 + 6, and spacing counts once per measured
    // child, 3 * 5 = 15, which gives 85; gaps between the children alone would give 80. The
    // inactive and the ignored child, 1000 high each, add nothing.
    EXPECT_FLOAT_EQ(VerticalLayoutExtensions::GetOccupiedHeight(vertical, nullptr), 85);
    // With b passed in, the result is lower by its height of 20 and one spacing of 5: 85 - 25 =
    // 60.
    EXPECT_FLOAT_EQ(VerticalLayoutExtensions::GetOccupiedHeight(vertical, Rect(b)), 60);

    auto* row = Engine::GameObject::CreateUI("row");
    auto* horizontal = row->AddComponent<Engine::HorizontalLayoutGroup>();
    horizontal->padding.left = 10;
    horizontal->padding.right = 10;
    Child(row, "a", {50, 1});
    Child(row, "b", {80, 1});
    Child(row, "c", {20, 1});
    // Unlike the column, the row does not add up its children: the widest one, 80, plus left and
    // right padding of 10 each gives 100. The three widths together would already be 150.
    EXPECT_FLOAT_EQ(HorizontalLayoutExtensions::GetOccupiedWidth(horizontal, nullptr), 100);
}

TEST_F(SceneUtilsTest, RectangleOffsetsAndScreenTests)
{
    auto* canvasObject = Engine::GameObject::CreateUI("canvas");
    canvasObject->AddComponent<Engine::Canvas>();
    Rect(canvasObject)->SetSizeDelta({400, 300});
    auto* panel = Child(canvasObject, "panel");
    auto* rect = Rect(panel);
    // The panel stretches with its parent, so its offsets are distances from the parent's edges.
    // Inward values of offsetMax are negative, and GetTop and GetRight turn the sign round: -12
    // becomes 12 and -3 becomes 3.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetOffsetMin({5, 7});
    rect->SetOffsetMax({-3, -12});
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetTop(rect), 12);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetLeft(rect), 5);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetBottom(rect), 7);
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetRight(rect), 3);

    auto* other = Child(canvasObject, "other", {50, 40});
    RectTransformExtensions::AlignAnchoredPositionAndSize(Rect(other), rect);
    EXPECT_FLOAT_EQ(Rect(other)->rect().width, rect->rect().width);
    EXPECT_FLOAT_EQ(Rect(other)->rect().height, rect->rect().height);

    const auto screen = RectTransformExtensions::GetScreenCoordinates(rect);
    const auto center = RectTransformExtensions::GetScreenCenterPosition(rect);
    EXPECT_FLOAT_EQ(center.x, screen.x + screen.width / 2);
    // The same rectangle is tested against a huge and a tiny screen. The two answers must differ,
    // which shows that the size comes from the provider and is not kept from an earlier call.
    RectTransformExtensions::BaseScreenSizeProvider = [] { return Engine::Vector2{10000, 10000}; };
    const bool inside = RectTransformExtensions::IsWithinScreen(rect);
    RectTransformExtensions::BaseScreenSizeProvider = [] { return Engine::Vector2{1, 1}; };
    EXPECT_NE(inside, RectTransformExtensions::IsWithinScreen(rect));
    EXPECT_TRUE(RectTransformExtensions::HasSamePosition(rect, rect));
    EXPECT_FALSE(RectTransformExtensions::HasSamePosition(rect, Rect(other)) &&
                 Rect(other)->anchoredPosition().x != rect->anchoredPosition().x);
}

TEST_F(SceneUtilsTest, ScreenTestsOfARectangleAtNaNOrFarAway)
{
    RectTransformExtensions::BaseScreenSizeProvider = [] { return Engine::Vector2{1000, 1000}; };
    auto* canvasObject = Engine::GameObject::CreateUI("canvas");
    canvasObject->AddComponent<Engine::Canvas>();
    auto* placed = Rect(Child(canvasObject, "placed", {10, 10}));
    auto* broken = Rect(Child(canvasObject, "broken", {10, 10}));
    // NaN compares unequal to every number, itself included. Both helpers have to answer false for
    // it, and HasSamePosition is tried with the broken rectangle on either side because argument
    // order must not matter.
    broken->SetAnchoredPosition({std::nanf(""), 0});
    EXPECT_FALSE(RectTransformExtensions::IsWithinScreen(broken));
    EXPECT_FALSE(RectTransformExtensions::HasSamePosition(broken, placed));
    EXPECT_FALSE(RectTransformExtensions::HasSamePosition(placed, broken));

    auto* far = Rect(Child(canvasObject, "far", {10, 10}));
    // 1e36 fits a float, whose limit is about 3.4e38, but the square of a gap that large does not.
    // Position tests must cope with such an overflow: a rectangle still matches itself and still
    // differs from one at 2e36.
    far->SetAnchoredPosition({1e36f, 0});
    auto* farther = Rect(Child(canvasObject, "farther", {10, 10}));
    farther->SetAnchoredPosition({2e36f, 0});
    EXPECT_TRUE(RectTransformExtensions::HasSamePosition(far, far));
    EXPECT_FALSE(RectTransformExtensions::HasSamePosition(far, farther));
    EXPECT_FALSE(RectTransformExtensions::IsWithinScreen(far));
}

TEST_F(SceneUtilsTest, TogglesScenesClicksAndLayers)
{
    auto* groupObject = Engine::GameObject::CreateUI("group");
    auto* group = groupObject->AddComponent<Engine::ToggleGroup>();
    std::vector<Engine::Toggle*> toggles;
    for (const char* name : {"Easy", "Hard"})
    {
        auto* t =
            Engine::GameObject::CreateUI(name, groupObject->transform())->AddComponent<Engine::Toggle>();
        t->SetIsOnWithoutNotify(false);
        t->SetGroup(group);
        toggles.push_back(t);
    }
    EXPECT_EQ(ToggleGroupExtensions::Count(group), 2);
    EXPECT_EQ(ToggleGroupExtensions::Get(group, 1), toggles[1]);
    EXPECT_THROW(ToggleGroupExtensions::Get(group, 2), std::out_of_range);
    ToggleGroupExtensions::SetActive(group, "Nothing");
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_FALSE(toggles[1]->isOn());
    ToggleGroupExtensions::SetActive(group, "Hard");
    EXPECT_TRUE(toggles[1]->isOn());

    Engine::SceneManager::SetBuildScenes({"Assets/Scenes/Boot.unity", "Assets/Scenes/ZORV Experience.unity"});
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("ZORV Experience"),
              "Assets/Scenes/ZORV Experience.unity");
    // Part of a scene name is no match. An unknown name gives an empty string and no exception, so
    // callers have to test for empty.
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("ZORV"), "");

    auto* buttonObject = Engine::GameObject::CreateUI("button");
    int clicks = 0;
    buttonObject->AddComponent<Engine::Button>()->onClick.AddListener([&] { ++clicks; });
    ScenodeExtensions::Click(buttonObject);
    // The hook answers true for the second click, and then onClick does not run, so the count
    // stays at 1. TearDown of this fixture does not reset this hook, so the test clears it itself.
    ScenodeExtensions::DesignSystemClick = [](Engine::GameObject*) { return true; };
    ScenodeExtensions::Click(buttonObject);
    ScenodeExtensions::DesignSystemClick = nullptr;
    EXPECT_EQ(clicks, 1);

    auto* top = Engine::GameObject::Create("top");
    auto* shown = Engine::GameObject::Create("shown", top->transform());
    auto* hidden = Engine::GameObject::Create("hidden", top->transform());
    hidden->SetActive(false);
    ScenodeExtensions::SetRenderingLayer(top, 9);
    EXPECT_EQ(top->layer, 9);
    EXPECT_EQ(shown->layer, 9);
    // The layer goes down to active children, while an inactive child keeps its old layer 0. A
    // child switched on later therefore still needs its layer set.
    EXPECT_EQ(hidden->layer, 0);
}

TEST_F(SceneUtilsTest, ToggleSwitchedOnByNameWhoseListenerDestroysAnotherOfTheGroupLeavesThatOneAlone)
{
    // Two toggles of one name: the first one switched on takes the second one down at once (a
    // choice that rebuilds its options, say). The second is gone and is not switched on after it
    // went; the first one stays on.
    auto* groupObject = Engine::GameObject::CreateUI("group");
    auto* group = groupObject->AddComponent<Engine::ToggleGroup>();
    std::vector<Engine::Toggle*> toggles;
    for (const char* name : {"Easy", "Hard", "Hard"})
    {
        auto* t =
            Engine::GameObject::CreateUI(name, groupObject->transform())->AddComponent<Engine::Toggle>();
        t->SetIsOnWithoutNotify(false);
        t->SetGroup(group);
        toggles.push_back(t);
    }
    toggles[0]->SetIsOnWithoutNotify(true);
    Engine::Toggle* first = toggles[1];
    Engine::GameObject* second = toggles[2]->gameObject();
    int secondSwitched = 0;
    toggles[2]->onValueChanged.AddListener([&](bool) { ++secondSwitched; });
    first->onValueChanged.AddListener(
        [&](bool on)
        {
            if (on && second != nullptr)
            {
                Engine::DestroyImmediate(std::exchange(second, nullptr));
            }
        });

    ToggleGroupExtensions::SetActive(group, "Hard");

    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(secondSwitched, 0);
    EXPECT_TRUE(first->isOn());
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_EQ(ToggleGroupExtensions::Count(group), 2);
}

TEST_F(SceneUtilsTest, ScenePathMatchesTheWholeSceneFileName)
{
    // A scene whose file name only ends with the asked name is another scene, as is every scene
    // for an empty name.
    Engine::SceneManager::SetBuildScenes(
        {"Assets/Scenes/MyMain.unity", "Assets/Scenes/Main.unity", "Main.unity", "Assets/Other/Main.unity"});
    // Three listed scenes have the file name Main.unity, and the first in build order wins.
    // MyMain.unity comes earlier but is passed over, since the match must not begin inside a file
    // name.
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("Main"),
              "Assets/Scenes/Main.unity");
    // A name may carry part of its folder as long as it begins right after a slash; "yMain" begins
    // in the middle of MyMain and finds nothing.
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("Scenes/Main"),
              "Assets/Scenes/Main.unity");
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("yMain"), "");
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings(""), "");

    Engine::SceneManager::SetBuildScenes({"Main.unity"});
    EXPECT_EQ(SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings("Main"), "Main.unity");
}

TEST_F(SceneUtilsTest, SizeFitAndBreakpointComponents)
{
    auto* box = Engine::GameObject::CreateUI("box");
    Child(box, "a", {10, 20});
    Child(box, "b", {30, 5});
    Child(box, "off", {100, 100})->SetActive(false);
    auto* fit = box->AddComponent<SizeFitFromChildren>();
    fit->padding = 2;
    Frame();
    // Both axes add up the active children plus padding on both sides: 10 + 30 + 2 * 2 = 44 wide
    // and 20 + 5 + 2 * 2 = 29 high. The inactive 100 by 100 child does not count.
    EXPECT_FLOAT_EQ(Rect(box)->rect().width, 44);
    EXPECT_FLOAT_EQ(Rect(box)->rect().height, 29);

    // The hook has to be set before the frame in which ScaleWithBreakpoint starts. Setting it
    // later does not rescale a component that has already started, as the next test shows with its
    // original.
    ScaleWithBreakpoint::IsTablet = [] { return true; };
    auto* scaled = Engine::GameObject::CreateUI("scaled");
    scaled->AddComponent<ScaleWithBreakpoint>();
    Frame();
    EXPECT_FLOAT_EQ(scaled->transform()->localScale().x, 1.25f);
    EXPECT_FLOAT_EQ(scaled->transform()->localScale().z, 1.25f);
}

// A copy of a scaled element made after it started (a list item duplicated, a panel cloned) scales
// its own rectangle when it starts, not the one it was copied from, which may be gone by then.
TEST_F(SceneUtilsTest, ScaleWithBreakpointCopyScalesItsOwnRectangle)
{
    auto* original = Engine::GameObject::CreateUI("scaled");
    original->AddComponent<ScaleWithBreakpoint>();
    Frame();
    // With no IsTablet hook the scale stays 1. That marks the original, so after the hook is set,
    // 1.25 on the copy and 1 on the original tell which rectangle was scaled.
    ASSERT_FLOAT_EQ(original->transform()->localScale().x, 1.0f);

    ScaleWithBreakpoint::IsTablet = [] { return true; };
    auto* copy = Engine::Instantiate(original);
    Frame();
    EXPECT_FLOAT_EQ(copy->transform()->localScale().x, 1.25f);
    EXPECT_FLOAT_EQ(original->transform()->localScale().x, 1.0f);

    // The copy of a copy whose original is destroyed first still reaches only its own rectangle.
    auto* second = Engine::Instantiate(copy);
    Engine::DestroyImmediate(copy);
    Frame();
    EXPECT_FLOAT_EQ(second->transform()->localScale().y, 1.25f);
}

class AnimatorUtilsTest : public SceneUtilsTest
{
protected:
    // Builds an animator with three states, of which Idle alone has a clip, and a trigger that
    // moves Ready to Flipped. The clip is also held by the fixture, so a test can change its loop
    // flag and read the events that registering callbacks adds to it.
    Engine::Animator* MakeAnimator()
    {
        auto controller = std::make_shared<Engine::AnimatorController>();
        controller->name = "Card";
        clip = std::make_shared<Engine::AnimationClip>();
        clip->name = "Flip";
        clip->length = 1.5f;
        controller->AddState("Idle", clip);
        controller->AddState("Ready", nullptr);
        controller->AddState("Flipped", nullptr);
        controller->AddParameter("go", Engine::AnimatorControllerParameterType::Trigger);
        controller->AddTransition({"Ready", "Flipped", "go"});
        auto* object = Engine::GameObject::Create("card");
        auto* animator = object->AddComponent<Engine::Animator>();
        animator->runtimeAnimatorController = controller;
        return animator;
    }
    // Is the trigger still set? Only the Ready state has a transition on it.
    static bool TriggerStillSet(Engine::Animator* animator)
    {
        // From Ready, one update with the trigger set takes the transition to Flipped; without it
        // the state stays. The check moves the animator, so it ends in Idle, which has no
        // transition on the trigger.
        animator->Play("Ready");
        animator->Update(0.01f);
        const bool set = animator->currentStateName() == "Flipped";
        animator->Play("Idle");
        return set;
    }
    void RunFrame() { Engine::PlayerLoop::Instance().Tick(0.1f); }
    std::shared_ptr<Engine::AnimationClip> clip;
};

TEST_F(AnimatorUtilsTest, PulseByNameResetsAtTheEndOfTheFrame)
{
    Engine::InstallSceneSystems();
    auto* animator = MakeAnimator();
    AnimatorExtensions::PulseTrigger(animator, std::string("go"));
    RunFrame();
    EXPECT_FALSE(TriggerStillSet(animator));
}

TEST_F(AnimatorUtilsTest, PulseByIdLastsIntoTheNextFrame)
{
    Engine::InstallSceneSystems();
    auto* animator = MakeAnimator();
    const int id = Engine::Animator::StringToHash("go");
    AnimatorExtensions::PulseTrigger(animator, id);
    // After one tick a pulse by id is still set, and after two it is clear, while a pulse by name
    // is clear after one. The argument type thus decides how long a transition has to see the
    // trigger.
    RunFrame();
    EXPECT_TRUE(TriggerStillSet(animator));
    AnimatorExtensions::PulseTrigger(animator, id);
    RunFrame();
    RunFrame();
    EXPECT_FALSE(TriggerStillSet(animator));

    animator->gameObject()->SetActive(false);
    AnimatorExtensions::PulseTrigger(animator, id);
    RunFrame();
    RunFrame();
    animator->gameObject()->SetActive(true);
    EXPECT_TRUE(TriggerStillSet(animator));  // never reset on an inactive object
}

TEST_F(AnimatorUtilsTest, ClipCallbacks)
{
    auto* animator = MakeAnimator();
    int ends = 0;
    int other = 0;
    AnimatorExtensions::RegisterCallbackOnClipEnd(animator, "Flip", {"OnFlipEnd", [&] { ++ends; }});
    // Same clip, time and key as above: the clip gets no second event and the first callback
    // stays. To replace a callback, a caller has to unregister it first.
    AnimatorExtensions::RegisterCallbackOnClipEnd(animator, "Flip", {"OnFlipEnd", [&] { ++other; }});
    ASSERT_EQ(clip->events.size(), 1u);  // the same key at the same time is one event
    EXPECT_FLOAT_EQ(clip->events[0].time, 1.5f);
    EXPECT_EQ(clip->events[0].functionName, "AnimEvent");
    EXPECT_EQ(clip->events[0].stringParameter, "CardFlip|OnFlipEnd");
    auto* catcher = animator->gameObject()->GetComponent<AnimatorEventsCatcher>();
    ASSERT_NE(catcher, nullptr);
    catcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(other, 0);  // the first registration stays

    AnimatorExtensions::UnRegisterCallbackOnClip(animator, "Flip", "OnFlipEnd");
    // The event outlives its callback: unregistering leaves it on the clip, and the catcher then
    // finds nothing to call.
    catcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(ends, 1);

    // Registered again after its removal, the callback runs once per pass of the clip's end.
    AnimatorExtensions::RegisterCallbackOnClipEnd(animator, "Flip", {"OnFlipEnd", [&] { ++ends; }});
    AnimatorExtensions::RegisterCallbackOnClipTime(animator, "Flip", 0.5f, {"OnFlipEnd", [&] { ++ends; }});
    // The end event left on the clip from before is used again and just the one at 0.5 is new, so
    // there are two events and not three.
    ASSERT_EQ(clip->events.size(), 2u);
    EXPECT_FLOAT_EQ(clip->events[1].time, 0.5f);
    const auto pass = clip->events;
    for (const auto& event : pass)
    {
        // 1.5 is exact in binary, so plain equality picks out the end event. It fires once and
        // takes ends from 1 to 2.
        if (event.time == 1.5f)
            catcher->OnAnimationEvent(event.functionName, event);
    }
    EXPECT_EQ(ends, 2);

    // An unknown clip is logged together with the object's name and does not throw, so a
    // misspelled clip name shows up in the log alone.
    AnimatorExtensions::RegisterCallbackOnClipStart(animator, "Missing", {"x", [] {}});
    bool logged = false;
    for (const auto& line : EngineLog())
        logged = logged || line.message == "Animation clip Missing not found in animator card";
    EXPECT_TRUE(logged);

    auto* bare = Engine::GameObject::Create("bare")->AddComponent<Engine::Animator>();
    AnimatorExtensions::UnRegisterCallbackOnClip(bare, "Flip", "x");  // no catcher: nothing
}

// A clip callback keeps what it holds from one event to the next (a count, a "once" flag), and one
// that removes itself finishes with its own captures.
TEST_F(AnimatorUtilsTest, ClipCallbacksKeepTheirStateAndMayRemoveThemselves)
{
    auto* animator = MakeAnimator();
    std::vector<int> counts;
    // The lambda is mutable and counts in its own capture. A catcher that ran a fresh copy for
    // each event would record 1, 1, 1 here.
    AnimatorExtensions::RegisterCallbackOnClipEnd(
        animator, "Flip", {"OnFlipEnd", [&counts, count = 0]() mutable { counts.push_back(++count); }});
    ASSERT_EQ(clip->events.size(), 1u);
    auto* catcher = animator->gameObject()->GetComponent<AnimatorEventsCatcher>();
    ASSERT_NE(catcher, nullptr);
    for (int i = 0; i < 3; ++i)
        catcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));

    AnimatorExtensions::UnRegisterCallbackOnClip(animator, "Flip", "OnFlipEnd");
    std::vector<std::string> seen;
    // The callback reads its captured copy of this after removing itself. At this length
    // std::string keeps the text on the heap, so destroying the callback while it runs would leave
    // it reading freed memory.
    const std::string name = "a name longer than any short string buffer";
    AnimatorExtensions::RegisterCallbackOnClipEnd(animator, "Flip",
                                                  {"OnFlipEnd", [&, name]
                                                   {
                                                       AnimatorExtensions::UnRegisterCallbackOnClip(
                                                           animator, "Flip", "OnFlipEnd");
                                                       seen.push_back(name);
                                                   }});
    catcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    catcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(seen, std::vector<std::string>{name});
}

// The callbacks belong to whoever registered them on the original: a copy of the animated object
// calls none of them, and the copy's own registration under the same key is the one that runs.
TEST_F(AnimatorUtilsTest, CopiedObjectKeepsNoCallbacksOfTheOriginal)
{
    auto* animator = MakeAnimator();
    int originals = 0;
    int copies = 0;
    AnimatorExtensions::RegisterCallbackOnClipEnd(animator, "Flip", {"OnFlipEnd", [&] { ++originals; }});
    ASSERT_EQ(clip->events.size(), 1u);

    auto* copy = Engine::Instantiate(animator->gameObject())->GetComponent<Engine::Animator>();
    ASSERT_NE(copy, nullptr);
    auto* copyCatcher = copy->gameObject()->GetComponent<AnimatorEventsCatcher>();
    ASSERT_NE(copyCatcher, nullptr);
    // The copy has a catcher component of its own with no callbacks in it, so the original's event
    // must leave originals at 0.
    copyCatcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(originals, 0);

    AnimatorExtensions::RegisterCallbackOnClipEnd(copy, "Flip", {"OnFlipEnd", [&] { ++copies; }});
    copyCatcher->OnAnimationEvent("AnimEvent", clip->events[0]);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(originals, 0);

    animator->gameObject()->GetComponent<AnimatorEventsCatcher>()->OnAnimationEvent("AnimEvent",
                                                                                    clip->events[0]);
    EXPECT_EQ(originals, 1);
    EXPECT_EQ(copies, 1);
}

TEST_F(AnimatorUtilsTest, FinishedStateIncludesLaterLoops)
{
    auto* animator = MakeAnimator();
    clip->loop = true;
    // The third argument is normalized time, counted in clip lengths: 1.3 is 30 percent into the
    // second loop and counts as finished, 0.5 does not. A state that is not the current one is not
    // reported as finished either.
    animator->Play("Idle", 0, 1.3f);
    EXPECT_TRUE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Idle"));
    animator->Play("Idle", 0, 0.5f);
    EXPECT_FALSE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Idle"));
    EXPECT_FALSE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Ready"));
}

// Played into its second loop frame by frame, a looping state counts the loop it finished.
TEST_F(AnimatorUtilsTest, LoopingStatePlayedIntoItsSecondLoopIsFinished)
{
    auto* animator = MakeAnimator();
    clip->loop = true;
    animator->Play("Idle");
    // 1.2 s of a 1.5 s clip is 0.8, still inside the first loop.
    animator->Update(1.2f);
    EXPECT_FALSE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Idle"));
    animator->Update(0.75f);  // 1.95 s of a 1.5 s clip
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.3f, 1e-5f);
    EXPECT_TRUE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Idle"));
    // Two more whole loops, 3.0 s, take the normalized time from 1.3 to 3.3: it keeps counting and
    // does not wrap at 1.
    animator->Update(1.5f * 2.0f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 3.3f, 1e-5f);
    // Play starts the state over even though it is already the current one, so loops finished
    // earlier no longer count.
    animator->Play("Idle");
    EXPECT_FALSE(AnimatorExtensions::IsCurrentAnimationStateAndFinished(animator, "Idle"));
}

}  // namespace
