#include <functional>
#include <tuple>

#include "engine/io/JsonSerializer.h"
#include "engine/render/Light.h"
#include "engine/scene/Colliders.h"
#include "platform/agents/StepVisualizer/tests/StepVisualizerFixture.h"
#include "platform/loading/DataModels/MiscData.h"

namespace StepVisualizerTests
{
namespace
{
using V = VEXO::ModelSDK::Model::SceneBrickVisibility;
using ZORVPlatform::AnimationDirection;
using ZORVPlatform::DataModels::SceneBrickAnimationData;

class PresentationTest : public StepVisualizerFixture
{
protected:
    void SetUp() override
    {
        StepVisualizerFixture::SetUp();
        for (int i = 0; i < 3; ++i)
        {
            MakeBrick("brick" + std::to_string(i), Vector3{static_cast<float>(i) * 2.0f, 0.0f, 0.0f});
        }
        control->Setup(bricks);
        Frame(0.02f);
    }
    float Ghost() const { return view->_krpCamera->GhostAlpha; }
    /// Lets the view stand still until it reuses its last frame, makes `change`, and checks that the
    /// frame after it is drawn anew.
    void ExpectDrawnOnAStillCamera(const std::function<void()>& change)
    {
        using Mode = VEXO::ModelSDK::KRPCameraRenderMode;
        Run(3.0f);
        ASSERT_EQ(view->_krpCamera->RenderMode(), Mode::Reuse) << "a still view reuses its frame";
        change();
        Frame(0.05f);
        EXPECT_EQ(view->_krpCamera->RenderMode(), Mode::Generate);
    }
    /// Shows the bricks and starts each one's move-in from 2 units up; `completed` counts the
    /// completions raised.
    void PlayMoveInsFromAbove(int& completed)
    {
        control->ShowBricks(bricks, 0.0f, nullptr);
        std::vector<SceneBrickAnimationData> data;
        for (SceneBrick* b : bricks)
        {
            data.push_back(SceneBrickAnimationData{b, AnimationDirection::Up, 2.0f});
        }
        view->AddBrickAnimationCompleted([&completed] { ++completed; });
        control->SetBrickAnimations(data);
        control->PlayBrickAnimations();
    }
};
}  // namespace

// The ghost alpha of the camera ramps from 0 to 1 over the second of a show fade while the bricks
// are ghosted; they end Visible and the alpha stays 1. Bricks already visible complete at once.
TEST_F(PresentationTest, ShowFadeRampsTheGhostAlphaOverItsDuration)
{
    control->HideBricks(bricks, 0.0f, nullptr);
    int done = 0;
    control->ShowBricks(bricks, 1.0f, [&] { ++done; });
    EXPECT_EQ(OpenClips(), 1);
    Run(0.5f, 0.05f);
    EXPECT_NEAR(Ghost(), 0.5f, 0.06f);
    for (SceneBrick* b : bricks)
    {
        EXPECT_EQ(b->Visibility, V::Ghosted);
    }
    Run(0.6f, 0.05f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Ghost(), 1.0f);
    EXPECT_EQ(OpenClips(), 0);
    for (SceneBrick* b : bricks)
    {
        EXPECT_EQ(b->Visibility, V::Visible);
    }
    view->_krpCamera->GhostAlpha = 0.3f;
    control->ShowBricks(bricks, 1.0f, [&] { ++done; });
    EXPECT_EQ(done, 2) << "all visible: at once";
    EXPECT_FLOAT_EQ(Ghost(), 0.3f) << "no alpha set";
}

// The bricks to show are kept once each in the order first shown (repeats within a call and across
// calls add nothing); hiding drops just the bricks it names and keeps the order of the rest.
TEST_F(PresentationTest, ShownBricksAreHeldOnceInOrderAndHidingDropsOnlyThoseNamed)
{
    control->HideBricks(bricks, 0.0f, nullptr);
    EXPECT_TRUE(view->ShouldShowBricks().empty());
    control->ShowBricks({bricks[2], bricks[0], bricks[2]}, 0.0f, nullptr);
    control->ShowBricks({bricks[1], bricks[0]}, 0.0f, nullptr);
    EXPECT_EQ(view->ShouldShowBricks(), (std::vector<SceneBrick*>{bricks[2], bricks[0], bricks[1]}));
    control->HideBricks({bricks[0], bricks[0]}, 0.0f, nullptr);
    EXPECT_EQ(view->ShouldShowBricks(), (std::vector<SceneBrick*>{bricks[2], bricks[1]}));
    EXPECT_EQ(bricks[0]->Visibility, V::Hidden);
    EXPECT_EQ(bricks[1]->Visibility, V::Visible);
    control->HideBricks(0.0f, nullptr);
    EXPECT_TRUE(view->ShouldShowBricks().empty());
}

// A fade stopped by the next call of the same operation still calls its callback and ends its
// high-refresh clip, so a caller waiting on it goes on and the view can slow down again.
TEST_F(PresentationTest, AStoppedFadeCallsBackAndEndsItsClip)
{
    control->HideBricks(bricks, 0.0f, nullptr);
    int first = 0;
    int second = 0;
    control->ShowBricks({bricks[0]}, 1.0f, [&] { ++first; });
    Run(0.3f);
    control->ShowBricks({bricks[1]}, 1.0f, [&] { ++second; });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(OpenClips(), 1);
    Run(1.2f);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(OpenClips(), 0);
}

// The scene destroys a brick while a fade of it runs (its model unloaded during a step change):
// every kind of fade ends on the bricks still there, calls back and ends its clip.
TEST_F(PresentationTest, AFadeEndsOnTheBricksTheSceneLeft)
{
    struct Case
    {
        const char* name;
        std::function<void(std::function<void()>)> fade;
        V before;
        V after;
    };
    const std::vector<Case> cases = {
        {"show", [&](auto done) { control->ShowBricks(bricks, 1.0f, done); }, V::Hidden, V::Visible},
        {"hide", [&](auto done) { control->HideBricks(bricks, 1.0f, done); }, V::Visible, V::Hidden},
        {"ghost", [&](auto done) { control->GhostBricks(bricks, 1.0f, done); }, V::Hidden, V::Ghosted},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (bricks.size() < 3)
        {
            MakeBrick("brick-again", Vector3{4.0f, 0.0f, 0.0f});
            control->Setup(bricks);
            Frame(0.02f);
        }
        if (c.before == V::Visible)
            control->ShowBricks(bricks, 0.0f, nullptr);
        else
            control->HideBricks(bricks, 0.0f, nullptr);
        int done = 0;
        c.fade([&] { ++done; });
        Run(0.3f, 0.05f);
        Engine::DestroyImmediate(bricks[0]->gameObject());
        bricks.erase(bricks.begin());
        Run(1.0f, 0.05f);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(OpenClips(), 0);
        for (SceneBrick* b : bricks)
        {
            EXPECT_EQ(b->Visibility, c.after);
        }
    }
}

// A step left while its ghost bricks fade out: the next step hides everything, then shows or
// ghosts the same bricks at once. The fade that was running neither takes the new step's ghost
// alpha down nor hides those bricks when its second is up; it still calls back and ends its clip.
TEST_F(PresentationTest, TheNextStepEndsARunningGhostFadeOut)
{
    struct Case
    {
        const char* name;
        std::function<void()> nextStep;
        V visibility;
        float alpha;
    };
    const std::vector<Case> cases = {
        {"shown", [&] { control->ShowBricks(bricks, 0.0f, nullptr); }, V::Visible, 0.25f},
        {"ghosted", [&] { control->GhostBricks(bricks, 0.0f, nullptr); }, V::Ghosted, 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        control->GhostBricks(bricks, 0.0f, nullptr);
        int faded = 0;
        control->HideGhostBricks(bricks, 1.0f, [&] { ++faded; });
        Run(0.3f);
        control->HideBricks(0.0f, nullptr);
        c.nextStep();
        view->_krpCamera->GhostAlpha = 0.25f;
        Run(1.2f);
        EXPECT_EQ(faded, 1);
        EXPECT_EQ(OpenClips(), 0);
        EXPECT_FLOAT_EQ(Ghost(), c.alpha);
        for (SceneBrick* b : bricks)
        {
            EXPECT_EQ(b->Visibility, c.visibility);
        }
    }
}

// A fade still running when a later call gives the same bricks another visibility: the later
// call wins. The fade gives its end visibility to none of those bricks, and once it has none of its
// bricks left it stops (calling back, ending its clip) instead of driving the ghost alpha on.
TEST_F(PresentationTest, ALaterCallOnTheBricksOfARunningFadeWins)
{
    struct Case
    {
        const char* name;
        std::function<void(std::function<void()>)> fade;
        std::function<void()> later;
        V visibility;
        float alpha;  // a negative alpha is not checked
    };
    const std::vector<Case> cases = {
        {"hide during a show", [&](auto done) { control->ShowBricks(bricks, 1.0f, done); },
         [&] { control->HideBricks(0.0f, nullptr); }, V::Hidden, -1.0f},
        {"show during a hide", [&](auto done) { control->HideBricks(bricks, 1.0f, done); },
         [&] { control->ShowBricks(bricks, 0.0f, nullptr); }, V::Visible, -1.0f},
        {"ghosting during a hide", [&](auto done) { control->HideBricks(bricks, 1.0f, done); },
         [&] { control->GhostBricks(bricks, 0.0f, nullptr); }, V::Ghosted, 0.25f},
        {"ghosting during a show", [&](auto done) { control->ShowBricks(bricks, 1.0f, done); },
         [&] { control->GhostBricks(bricks, 0.0f, nullptr); }, V::Ghosted, 0.25f},
        {"hide during a ghosting", [&](auto done) { control->GhostBricks(bricks, 1.0f, done); },
         [&] { control->HideBricks(0.0f, nullptr); }, V::Hidden, -1.0f},
        {"show during a ghosting", [&](auto done) { control->GhostBricks(bricks, 1.0f, done); },
         [&] { control->ShowBricks(bricks, 0.0f, nullptr); }, V::Visible, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hidden for a show or a ghosting, visible for a hide, so that every fade runs.
        const bool hide = std::string(c.name).ends_with("a hide");
        hide ? control->ShowBricks(bricks, 0.0f, nullptr) : control->HideBricks(bricks, 0.0f, nullptr);
        int faded = 0;
        c.fade([&] { ++faded; });
        Run(0.3f);
        c.later();
        Run(1.2f);
        EXPECT_EQ(faded, 1);
        EXPECT_EQ(OpenClips(), 0);
        if (c.alpha >= 0.0f)
        {
            EXPECT_FLOAT_EQ(Ghost(), c.alpha);
        }
        for (SceneBrick* b : bricks)
        {
            EXPECT_EQ(b->Visibility, c.visibility);
        }
    }
}

// A later call on some of a running fade's bricks leaves the fade the others: it runs to its end
// and gives them its end visibility.
TEST_F(PresentationTest, AFadeKeepsTheBricksNoLaterCallTook)
{
    control->HideBricks(bricks, 0.0f, nullptr);
    int done = 0;
    control->ShowBricks(bricks, 1.0f, [&] { ++done; });
    Run(0.3f);
    control->HideBricks({bricks[1]}, 0.0f, nullptr);
    EXPECT_EQ(done, 0);
    Run(1.2f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Ghost(), 1.0f);
    EXPECT_EQ(bricks[0]->Visibility, V::Visible);
    EXPECT_EQ(bricks[1]->Visibility, V::Hidden);
    EXPECT_EQ(bricks[2]->Visibility, V::Visible);
}

// A view hidden while a fade runs stops its routines: the fade ends there at once, so its bricks
// are not left half faded when the view comes back, its clip ends and its caller is told. A fade
// asked of a hidden view ends at once the same way.
TEST_F(PresentationTest, HidingTheViewEndsItsRunningFades)
{
    struct Case
    {
        const char* name;
        std::function<void(std::function<void()>)> fade;
        V visibility;
        float alpha;
    };
    const std::vector<Case> cases = {
        {"show", [&](auto done) { control->ShowBricks(bricks, 1.0f, done); }, V::Visible, 1.0f},
        {"hide", [&](auto done) { control->HideBricks(bricks, 1.0f, done); }, V::Hidden, 0.0f},
        {"ghosting", [&](auto done) { control->GhostBricks(bricks, 1.0f, done); }, V::Ghosted, 0.25f},
        {"ghost fade-out", [&](auto done) { control->HideGhostBricks(bricks, 1.0f, done); }, V::Hidden, 0.0f},
    };
    const auto startFrom = [&](const std::string& name)
    {
        name == "hide"             ? control->ShowBricks(bricks, 0.0f, nullptr)
        : name == "ghost fade-out" ? control->GhostBricks(bricks, 0.0f, nullptr)
                                   : control->HideBricks(bricks, 0.0f, nullptr);
    };
    const auto expectEnded = [&](const Case& c)
    {
        EXPECT_FLOAT_EQ(Ghost(), c.alpha);
        for (SceneBrick* b : bricks)
        {
            EXPECT_EQ(b->Visibility, c.visibility);
        }
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        startFrom(c.name);
        int faded = 0;
        c.fade([&] { ++faded; });
        Run(0.3f);
        root->SetActive(false);
        EXPECT_EQ(faded, 1);
        EXPECT_EQ(OpenClips(), 0);
        Frame();
        root->SetActive(true);
        Run(1.2f);
        EXPECT_EQ(faded, 1);
        expectEnded(c);

        // Asked of a view already hidden, the fade cannot run across frames: it ends at once.
        startFrom(c.name);
        root->SetActive(false);
        EXPECT_NO_THROW(c.fade([&] { ++faded; }));
        EXPECT_EQ(faded, 2);
        EXPECT_EQ(OpenClips(), 0);
        expectEnded(c);
        root->SetActive(true);
    }
}

// A fade stopped by the next call of its operation calls back at once, and its caller may go on
// with another fade of that operation from the callback, inside that next call. The chained fade
// stays within reach: a hidden view ends it (callback, clip, end visibility), and a later call on
// its brick wins over it.
TEST_F(PresentationTest, AFadeChainedFromTheCallbackOfAStoppedOneStaysInReach)
{
    using Fade = std::function<void(const std::vector<SceneBrick*>&, std::function<void()>)>;
    struct Case
    {
        const char* name;
        std::function<void()> startFrom;
        Fade fade;
        V visibility;
        std::function<void()> later;  // a later call on bricks[1]
        V laterVisibility;
    };
    const std::vector<Case> cases = {
        {"show", [&] { control->HideBricks(bricks, 0.0f, nullptr); },
         [&](const auto& b, auto done) { control->ShowBricks(b, 1.0f, done); }, V::Visible,
         [&] { control->HideBricks({bricks[1]}, 0.0f, nullptr); }, V::Hidden},
        {"hide", [&] { control->ShowBricks(bricks, 0.0f, nullptr); },
         [&](const auto& b, auto done) { control->HideBricks(b, 1.0f, done); }, V::Hidden,
         [&] { control->ShowBricks({bricks[1]}, 0.0f, nullptr); }, V::Visible},
        {"ghosting", [&] { control->HideBricks(bricks, 0.0f, nullptr); },
         [&](const auto& b, auto done) { control->GhostBricks(b, 1.0f, done); }, V::Ghosted,
         [&] { control->HideBricks({bricks[1]}, 0.0f, nullptr); }, V::Hidden},
        {"ghost fade-out", [&] { control->GhostBricks(bricks, 0.0f, nullptr); },
         [&](const auto& b, auto done) { control->HideGhostBricks(b, 1.0f, done); }, V::Hidden,
         [&] { control->ShowBricks({bricks[1]}, 0.0f, nullptr); }, V::Visible},
    };
    for (const Case& c : cases)
    {
        for (const bool hideView : {true, false})
        {
            SCOPED_TRACE(std::string(c.name) + (hideView ? ", view hidden" : ", later call"));
            c.startFrom();
            bool chained = false;
            int first = 0;
            int second = 0;
            int third = 0;
            c.fade({bricks[0]},
                   [&]
                   {
                       ++first;
                       if (!chained)
                       {
                           chained = true;
                           c.fade({bricks[1]}, [&] { ++second; });
                       }
                   });
            Run(0.3f);
            c.fade({bricks[2]}, [&] { ++third; });
            EXPECT_EQ(first, 1);
            Run(0.1f);
            if (hideView)
            {
                root->SetActive(false);
                EXPECT_EQ(second, 1);
                EXPECT_EQ(third, 1);
                EXPECT_EQ(OpenClips(), 0);
                EXPECT_EQ(bricks[2]->Visibility, c.visibility);
                Frame();
                root->SetActive(true);
            }
            else
            {
                c.later();
                Run(1.2f);
                EXPECT_EQ(second, 1);
                EXPECT_EQ(third, 1);
                EXPECT_EQ(OpenClips(), 0);
                EXPECT_EQ(bricks[1]->Visibility, c.laterVisibility);
            }
        }
    }
}

// Ghosting: at once sets Ghosted and 0.25; over 0.5 s the alpha ramps from 0 to 0.25.
TEST_F(PresentationTest, GhostFadeEndsAtTheGhostAlpha)
{
    control->GhostBricks(bricks, 0.0f, nullptr);
    EXPECT_EQ(bricks[0]->Visibility, V::Ghosted);
    EXPECT_FLOAT_EQ(Ghost(), 0.25f);
    control->HideBricks(bricks, 0.0f, nullptr);
    control->GhostBricks(bricks, 0.5f, nullptr);
    Run(0.25f);
    EXPECT_NEAR(Ghost(), 0.125f, 0.03f);
    Run(0.35f);
    EXPECT_FLOAT_EQ(Ghost(), 0.25f);
    EXPECT_EQ(bricks[2]->Visibility, V::Ghosted);
}

// The expand animation switches the visible bricks per keyframe and moves parts to their poses;
// the high-refresh clip it begins ends with it.
TEST_F(PresentationTest, ExpandAnimationSwitchesBricksAndEndsItsClip)
{
    using ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationAnimationKeyframe;
    auto* partObject = bricks[2]->transform()->GetChild(0)->gameObject();
    auto* movingPart = partObject->AddComponent<VEXO::ModelSDK::Model::ScenePart>();
    CustomizationAnimationKeyframe first;
    first.IsInstant = true;
    first.Bricks = {bricks[0]};
    CustomizationAnimationKeyframe second;
    second.Bricks = {bricks[1], bricks[2]};
    second.CustomizeBrickAnimationData.push_back({Vector3{0.0f, 3.0f, 0.0f}, Engine::Quaternion::identity, movingPart});
    control->DoExpandAnimation({first, second});
    Frame(0.01f);
    EXPECT_EQ(OpenClips(), 1);
    Run(0.1f, 0.01f);
    EXPECT_EQ(bricks[0]->Visibility, V::Hidden);
    EXPECT_EQ(bricks[1]->Visibility, V::Visible);
    Run(0.4f, 0.01f);
    EXPECT_NEAR(partObject->transform()->position().y, 3.0f, 1e-3f);
    Run(1.2f, 0.05f);
    EXPECT_EQ(OpenClips(), 0);
}

// A brick of a later keyframe the scene destroys while the expand animation runs (the view set up
// again without it): that keyframe shows the bricks still there and the animation ends its clip.
TEST_F(PresentationTest, ExpandAnimationPassesOverABrickTheSceneDestroyed)
{
    using ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationAnimationKeyframe;
    CustomizationAnimationKeyframe first;
    first.Bricks = {bricks[0]};
    CustomizationAnimationKeyframe second;
    second.Bricks = {bricks[1], bricks[2]};
    control->DoExpandAnimation({first, second});
    Run(0.2f, 0.01f);
    control->Setup({bricks[0], bricks[1]});
    Engine::DestroyImmediate(bricks[2]->gameObject());
    bricks.pop_back();
    Run(3.0f, 0.05f);
    EXPECT_EQ(bricks[0]->Visibility, V::Hidden);
    EXPECT_EQ(bricks[1]->Visibility, V::Visible);
    EXPECT_EQ(OpenClips(), 0);
}

// Each keyframe's parts move as that keyframe begins (with its brick switch and camera move), after
// the keyframes before it moved and paused, not all together with the first keyframe's moves.
TEST_F(PresentationTest, ExpandAnimationMovesEachKeyframesPartsWhenItBegins)
{
    using ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationAnimationKeyframe;
    auto* firstObject = bricks[1]->transform()->GetChild(0)->gameObject();
    auto* secondObject = bricks[2]->transform()->GetChild(0)->gameObject();
    auto* firstPart = firstObject->AddComponent<VEXO::ModelSDK::Model::ScenePart>();
    auto* secondPart = secondObject->AddComponent<VEXO::ModelSDK::Model::ScenePart>();
    const float secondStartY = secondObject->transform()->position().y;
    CustomizationAnimationKeyframe first;
    first.Bricks = {bricks[1]};
    first.CustomizeBrickAnimationData.push_back(
        {Vector3{0.0f, 3.0f, 0.0f}, Engine::Quaternion::identity, firstPart});
    CustomizationAnimationKeyframe second;
    second.Bricks = {bricks[1], bricks[2]};
    second.CustomizeBrickAnimationData.push_back(
        {Vector3{0.0f, 5.0f, 0.0f}, Engine::Quaternion::identity, secondPart});
    control->DoExpandAnimation({first, second});
    // The first keyframe moves over 0.35 s and pauses 1 s; the second begins at 1.35 s.
    Run(0.6f, 0.01f);
    EXPECT_NEAR(firstObject->transform()->position().y, 3.0f, 1e-3f);
    EXPECT_FLOAT_EQ(secondObject->transform()->position().y, secondStartY);
    EXPECT_EQ(bricks[2]->Visibility, V::Hidden);
    Run(0.9f, 0.01f);
    EXPECT_EQ(bricks[2]->Visibility, V::Visible);
    const float y = secondObject->transform()->position().y;
    EXPECT_GT(y, secondStartY);
    EXPECT_LT(y, 5.0f);
    Run(0.4f, 0.01f);
    EXPECT_NEAR(secondObject->transform()->position().y, 5.0f, 1e-3f);
}

// Shadows fade in over a second, and switching them on again restarts from 0; a silhouette fade
// over bricks that are not silhouettes changes only the camera's silhouette alpha.
TEST_F(PresentationTest, ShadowsAndSilhouettesRamp)
{
    auto* camera = view->_krpCamera;
    control->EnableShadows(true);
    Run(0.5f);
    const float half = camera->ShadowStrength;
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.8f);
    control->EnableShadows(true);
    EXPECT_FLOAT_EQ(camera->ShadowStrength, 0.0f);
    Run(1.1f);
    EXPECT_FLOAT_EQ(camera->ShadowStrength, 1.0f);
    control->EnableShadows(false);
    EXPECT_FLOAT_EQ(camera->ShadowStrength, 0.0f);

    camera->SilhouetteAlpha = 0.0f;
    int done = 0;
    control->ApplySilhouette(bricks, 0.8f, 0.5f, [&] { ++done; });
    Run(0.25f);
    EXPECT_NEAR(camera->SilhouetteAlpha, 0.4f, 0.05f);
    Run(0.35f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(camera->SilhouetteAlpha, 0.8f);
    EXPECT_EQ(bricks[0]->Visibility, V::Visible);
    control->ApplySilhouette(bricks, 0.5f, 0.0f, nullptr);
    EXPECT_EQ(bricks[0]->Visibility, V::Silhouette);
}

// A silhouette ramp is a routine of the view like a fade: the view hidden during it brings it to its
// end at once (end alpha, clip ended, caller called back), and one asked of a hidden view ends at
// once, instead of the call failing out to its caller. Neither changes the bricks' visibility.
TEST_F(PresentationTest, HidingTheViewEndsASilhouetteRamp)
{
    auto* camera = view->_krpCamera;
    for (const bool hiddenFirst : {false, true})
    {
        SCOPED_TRACE(hiddenFirst ? "asked of a hidden view" : "hidden during the ramp");
        camera->SilhouetteAlpha = 0.0f;
        int done = 0;
        if (hiddenFirst)
        {
            root->SetActive(false);
            EXPECT_NO_THROW(control->ApplySilhouette(bricks, 0.8f, 0.5f, [&] { ++done; }));
        }
        else
        {
            control->ApplySilhouette(bricks, 0.8f, 0.5f, [&] { ++done; });
            Run(0.2f);
            EXPECT_EQ(OpenClips(), 1);
            root->SetActive(false);
        }
        EXPECT_EQ(done, 1);
        EXPECT_EQ(OpenClips(), 0);
        EXPECT_FLOAT_EQ(camera->SilhouetteAlpha, 0.8f);
        EXPECT_EQ(bricks[0]->Visibility, V::Visible);
        root->SetActive(true);
        Run(1.0f);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(OpenClips(), 0);
    }
}

// The latest silhouette call decides the camera's silhouette alpha: a ramp still running when the
// next call comes stops where it stands (its clip ends, its caller is called back once) instead of
// ramping on and setting its own end alpha over the later call's.
TEST_F(PresentationTest, TheNextSilhouetteEndsARunningRamp)
{
    auto* camera = view->_krpCamera;
    bool first = true;
    // The later call: its bricks, target and duration.
    const std::vector<std::tuple<const char*, bool, float, float>> cases = {
        {"instant", true, 0.1f, 0.0f},
        {"shorter ramp", true, 0.1f, 0.3f},
        {"no bricks", false, 0.2f, 0.5f},
    };
    for (const auto& [name, withBricks, target, duration] : cases)
    {
        SCOPED_TRACE(name);
        if (!first)
        {
            Run(0.1f);
        }
        first = false;
        camera->SilhouetteAlpha = 0.0f;
        int earlier = 0;
        int later = 0;
        control->ApplySilhouette(bricks, 1.0f, 1.0f, [&] { ++earlier; });
        Run(0.2f);
        const float reached = camera->SilhouetteAlpha;
        EXPECT_GT(reached, 0.1f);
        control->ApplySilhouette(withBricks ? bricks : std::vector<SceneBrick*>{}, target, duration,
                                 [&] { ++later; });
        EXPECT_EQ(earlier, 1) << "the running ramp stops and calls back";
        Run(1.5f);
        EXPECT_FLOAT_EQ(camera->SilhouetteAlpha, target);
        EXPECT_EQ(earlier, 1);
        EXPECT_EQ(later, 1);
        EXPECT_EQ(OpenClips(), 0);
    }
}

// A ramp stopped by the next silhouette call calls back at once; a ramp its caller starts from
// that callback is stopped too, so the next call still sets the alpha, whether it ramps or not.
TEST_F(PresentationTest, ARampChainedFromTheCallbackOfAStoppedOneDoesNotOutlastTheNextCall)
{
    auto* camera = view->_krpCamera;
    for (const float duration : {0.0f, 0.3f})
    {
        SCOPED_TRACE(duration);
        camera->SilhouetteAlpha = 0.0f;
        bool chained = false;
        int chainedDone = 0;
        int later = 0;
        control->ApplySilhouette(bricks, 1.0f, 1.0f,
                                 [&]
                                 {
                                     if (!chained)
                                     {
                                         chained = true;
                                         control->ApplySilhouette(bricks, 0.9f, 2.0f, [&] { ++chainedDone; });
                                     }
                                 });
        Run(0.2f);
        control->ApplySilhouette(bricks, 0.1f, duration, [&] { ++later; });
        EXPECT_EQ(chainedDone, 1) << "the chained ramp is stopped by the call it ran inside";
        Run(2.5f);
        EXPECT_FLOAT_EQ(camera->SilhouetteAlpha, 0.1f);
        EXPECT_EQ(chainedDone, 1);
        EXPECT_EQ(later, 1);
        EXPECT_EQ(OpenClips(), 0);
    }
}

// Colliders follow the wanted flag: shown bricks get a box per renderer; a second AddColliders
// over a brick that has them still gives the bricks after it theirs; hiding one brick removes all.
TEST_F(PresentationTest, CollidersAreAddedPastBricksThatHaveThem)
{
    view->AddColliders({bricks[1]});
    view->AddColliders(bricks);
    EXPECT_EQ(view->Colliders().size(), 3u);
    view->SetShouldCreateBrickColliders(true);
    view->HideBricks({bricks[0]}, 0.0f, nullptr);
    EXPECT_TRUE(view->Colliders().empty());
}

// A brick destroyed with its tap colliders (its model unloaded) leaves nothing for the next
// removal to reach: a full removal and a removal by brick pass over what is gone and remove the
// rest, and a new brick made where the destroyed one lay gets colliders of its own.
TEST_F(PresentationTest, CollidersOfADestroyedBrickAreNotReachedAgain)
{
    for (const bool full : {true, false})
    {
        SCOPED_TRACE(full ? "full removal" : "removal by brick");
        SceneBrick* doomed = MakeBrick("doomed", Vector3{0.0f, 4.0f, 0.0f});
        view->AddColliders({doomed, bricks[0]});
        ASSERT_EQ(view->Colliders().size(), 2u);
        Engine::DestroyImmediate(doomed->gameObject());
        bricks.pop_back();
        if (full)
        {
            view->RemoveColliders();
        }
        else
        {
            view->RemoveColliders({doomed, bricks[0]});
        }
        EXPECT_TRUE(view->Colliders().empty());
        EXPECT_EQ(bricks[0]->Renderers[0]->gameObject()->GetComponent<Engine::BoxCollider>(), nullptr);
    }
    SceneBrick* doomed = MakeBrick("doomed", Vector3{0.0f, 4.0f, 0.0f});
    view->AddColliders({doomed});
    Engine::DestroyImmediate(doomed->gameObject());
    bricks.pop_back();
    for (int i = 0; i < 64; ++i)
    {
        SceneBrick* fresh = MakeBrick("fresh" + std::to_string(i), Vector3{0.0f, 4.0f, 0.0f});
        view->AddColliders({fresh});
        EXPECT_NE(fresh->Renderers[0]->gameObject()->GetComponent<Engine::BoxCollider>(), nullptr);
    }
    view->RemoveColliders();
    EXPECT_TRUE(view->Colliders().empty());
}

// The tap colliders of a fade operation are placed or removed when it is called, before its
// completion runs: a hide whose completion shows the next bricks (at once, or on a hidden view
// where every fade ends at once) leaves those bricks tappable, and a show whose completion hides
// its bricks leaves none of them tappable.
TEST_F(PresentationTest, TapCollidersFollowWhatTheCompletionOfAFadeShowsOrHides)
{
    view->SetShouldCreateBrickColliders(true);
    const std::vector<SceneBrick*> shown{bricks[0]};
    const std::vector<SceneBrick*> next{bricks[1], bricks[2]};
    using Operation = std::function<void(float, std::function<void()>)>;
    const std::vector<std::tuple<const char*, Operation>> hides{
        {"hide", [&](float d, std::function<void()> done) { view->HideBricks(shown, d, std::move(done)); }},
        {"hide ghosts",
         [&](float d, std::function<void()> done) { view->HideGhostBricks(shown, d, std::move(done)); }},
    };
    for (const bool hidden : {false, true})
    {
        const float duration = hidden ? 1.0f : 0.0f;
        for (const auto& [name, hide] : hides)
        {
            SCOPED_TRACE(std::string(name) + (hidden ? ", hidden view" : ", at once"));
            view->RemoveColliders();
            view->ShowBricks(shown, 0.0f, nullptr);
            ASSERT_EQ(view->Colliders().size(), 1u);
            view->gameObject()->SetActive(!hidden);
            hide(duration, [&] { view->ShowBricks(next, duration, nullptr); });
            EXPECT_EQ(view->Colliders().size(), 2u);
            EXPECT_TRUE(view->Colliders().contains(bricks[1]));
            EXPECT_TRUE(view->Colliders().contains(bricks[2]));
            view->gameObject()->SetActive(true);
        }
        SCOPED_TRACE(hidden ? "show, hidden view" : "show, at once");
        view->RemoveColliders();
        view->HideBricks(bricks, 0.0f, nullptr);
        view->gameObject()->SetActive(!hidden);
        view->ShowBricks(next, duration, [&] { view->HideBricks(next, 0.0f, nullptr); });
        EXPECT_TRUE(view->Colliders().empty());
        view->gameObject()->SetActive(true);
    }
}

// Three animated bricks start at 0, 0.5 and 1.0 s, each lands 0.6 s later, and the completion
// comes at 2.1 s. The replay ends its clip at 2.35 s and raises no completion.
TEST_F(PresentationTest, BrickAnimationsKeepTheirTimetable)
{
    int completed = 0;
    PlayMoveInsFromAbove(completed);
    const auto height = [&](int i) { return bricks[static_cast<size_t>(i)]->transform()->position().y; };
    const float dt = 0.01f;
    float t = 0.0f;
    std::vector<float> started(3, -1.0f), landed(3, -1.0f);
    float completion = -1.0f;
    while (t < 3.0f)
    {
        Frame(dt);
        t += dt;
        for (int i = 0; i < 3; ++i)
        {
            if (started[static_cast<size_t>(i)] < 0.0f && height(i) > 0.5f)
            {
                started[static_cast<size_t>(i)] = t;
            }
            if (started[static_cast<size_t>(i)] >= 0.0f && landed[static_cast<size_t>(i)] < 0.0f && height(i) < 1e-4f)
            {
                landed[static_cast<size_t>(i)] = t;
            }
        }
        if (completion < 0.0f && completed > 0)
        {
            completion = t;
        }
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(started[static_cast<size_t>(i)], 0.5f * static_cast<float>(i), 0.03f) << i;
        EXPECT_NEAR(landed[static_cast<size_t>(i)], 0.5f * static_cast<float>(i) + 0.6f, 0.03f) << i;
        EXPECT_EQ(bricks[static_cast<size_t>(i)]->Visibility, V::Visible);
    }
    EXPECT_NEAR(completion, 2.1f, 0.03f);
    EXPECT_EQ(completed, 1);

    control->ReplayBrickAnimations();
    Frame(0.01f);
    EXPECT_EQ(OpenClips(), 1);
    Run(2.3f, 0.01f);
    EXPECT_EQ(OpenClips(), 1);
    Run(0.1f, 0.01f);
    EXPECT_EQ(OpenClips(), 0);
    EXPECT_EQ(completed, 1) << "a replay raises no completion";
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(height(i), 0.0f, 1e-4f);
    }
}

// A brick destroyed while it waits for its move-in (its model swapped) is not reached when its
// turn comes; the others land and the completion comes (AddressSanitizer shows the freed brick
// the turn would show).
TEST_F(PresentationTest, ABrickDestroyedBeforeItsMoveInIsNotReached)
{
    int completed = 0;
    PlayMoveInsFromAbove(completed);
    Run(0.2f, 0.01f);
    Engine::DestroyImmediate(bricks[2]->gameObject());
    Run(2.5f, 0.01f);
    EXPECT_EQ(completed, 1);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NEAR(bricks[static_cast<size_t>(i)]->transform()->position().y, 0.0f, 1e-4f) << i;
        EXPECT_EQ(bricks[static_cast<size_t>(i)]->Visibility, V::Visible) << i;
    }
}

// The control keeps a step's brick animation data until the next step sets its own. A brick the
// scene destroys meanwhile (its model unloaded) is passed over when a tap replays the animations
// or a play starts them again; the other bricks still move (AddressSanitizer shows the freed
// brick the replay or play would read).
TEST_F(PresentationTest, StoredBrickAnimationsPassOverABrickTheSceneDestroyed)
{
    for (const bool replay : {true, false})
    {
        SCOPED_TRACE(replay ? "replay" : "play");
        control->ShowBricks(bricks, 0.0f, nullptr);
        std::vector<SceneBrickAnimationData> data;
        for (SceneBrick* b : bricks)
        {
            data.push_back(SceneBrickAnimationData{b, AnimationDirection::Up, 2.0f});
        }
        control->SetBrickAnimations(data);
        control->PlayBrickAnimations();
        Run(2.5f, 0.01f);
        Engine::DestroyImmediate(bricks[2]->gameObject());
        bricks.pop_back();
        replay ? control->ReplayBrickAnimations() : control->PlayBrickAnimations();
        Run(0.3f, 0.01f);
        // The play moves the first brick first, the replay the last one still there.
        EXPECT_GT(bricks[replay ? 1 : 0]->transform()->position().y, 0.1f) << "the bricks still there move";
        Run(3.0f, 0.01f);
        for (SceneBrick* b : bricks)
        {
            EXPECT_NEAR(b->transform()->position().y, 0.0f, 1e-4f);
            EXPECT_EQ(b->Visibility, V::Visible);
        }
        MakeBrick("brick2", Vector3{4.0f, 0.0f, 0.0f});
        control->Setup(bricks);
        Frame(0.02f);
    }
}

// The control keeps the bricks of its set-up and of the last show for later calls: hiding all,
// placing the tap colliders again, re-initialising the camera. A brick the scene destroyed since
// (its model unloaded) is passed over; the others are still reached (AddressSanitizer shows the
// freed brick each call would read).
TEST_F(PresentationTest, KeptBrickListsPassOverABrickTheSceneDestroyed)
{
    struct Case
    {
        const char* name;
        std::function<void(StepVisualizerControl&)> call;
        std::function<void(const std::vector<SceneBrick*>&)> check;
    };
    const std::vector<Case> cases = {
        {"hide all", [](StepVisualizerControl& c) { c.HideBricks(0.0f, nullptr); },
         [](const std::vector<SceneBrick*>& left)
         {
             for (SceneBrick* b : left)
             {
                 EXPECT_TRUE(b->IsHidden());
             }
         }},
        {"colliders", [](StepVisualizerControl& c) { c.ToggleColliders(true); },
         [this](const std::vector<SceneBrick*>& left)
         {
             EXPECT_EQ(view->Colliders().size(), left.size());
             for (SceneBrick* b : left)
             {
                 EXPECT_NE(b->Renderers[0]->gameObject()->GetComponent<Engine::BoxCollider>(), nullptr);
             }
         }},
        {"set up camera",
         [](StepVisualizerControl& c) {
             c.SetupCamera(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
         },
         [this](const std::vector<SceneBrick*>&)
         { EXPECT_NEAR(view->_camera->transform()->position().z, -10.0f, 1e-4f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        control->ShowBricks(bricks, 0.0f, nullptr);
        Engine::DestroyImmediate(bricks[2]->gameObject());
        bricks.pop_back();
        c.call(*control);
        Frame(0.02f);
        c.check(bricks);
        control->ToggleColliders(false);
        MakeBrick("brick2", Vector3{4.0f, 0.0f, 0.0f});
        control->Setup(bricks);
        Frame(0.02f);
    }
}

// Stopping half way puts every brick home, shown, and raises nothing.
TEST_F(PresentationTest, StoppedMoveInRaisesNoCompletion)
{
    control->ShowBricks(bricks, 0.0f, nullptr);
    std::vector<SceneBrickAnimationData> data{{bricks[0], AnimationDirection::Left, 3.0f},
                                              {bricks[1], AnimationDirection::None, 0.0f}};
    int completed = 0;
    view->AddBrickAnimationCompleted([&] { ++completed; });
    control->SetBrickAnimations(data);
    control->PlayBrickAnimations();
    Run(0.3f);
    control->StopBrickAnimations();
    Run(2.0f);
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(bricks[0]->transform()->position().x, 0.0f, 1e-4f);
    EXPECT_EQ(bricks[0]->Visibility, V::Visible);
    EXPECT_EQ(bricks[1]->Visibility, V::Visible);
}

TEST_F(PresentationTest, UnknownDirectionMovesNothing)
{
    // Authoring data may carry a direction this build does not know: it reads as None.
    for (const char* text : {R"({"AnimationDirection":"Sideways","BrickId":"a"})",
                             R"({"AnimationDirection":42,"BrickId":"a"})"})
    {
        ZORVPlatform::BrickAnimationData read;
        EXPECT_NO_THROW(read = Engine::JsonConvert::DeserializeObject<ZORVPlatform::BrickAnimationData>(text)) << text;
        EXPECT_EQ(read.AnimationDirection, AnimationDirection::None) << text;
        EXPECT_EQ(read.BrickId, "a") << text;
    }
    EXPECT_EQ(Engine::JsonConvert::DeserializeObject<ZORVPlatform::BrickAnimationData>(R"({"AnimationDirection":"Up"})")
                  .AnimationDirection,
              AnimationDirection::Up);
    EXPECT_EQ(StepVisualizerPresentation::GetDirection(*bricks[0]->transform(), static_cast<AnimationDirection>(42)),
              Vector3::zero);
}

// Darkening, then a reset while it runs: the darkening's callback still comes, and the reset
// restores the lit look: outline on, no emission marks, the background from before.
TEST_F(PresentationTest, ResetDarkeningRestoresTheLitScene)
{
    auto* camera = view->_krpCamera;
    camera->EnableOutline = true;
    view->_camera->backgroundColor = Engine::Color{0.2f, 0.3f, 0.4f, 1.0f};
    const Engine::Color sky = Engine::RenderSettings::ambientLight;
    int darkened = 0;
    control->DoDarkenSceneAnimation({bricks[0]}, [&] { ++darkened; });
    EXPECT_FALSE(camera->EnableOutline);
    Run(1.0f);
    EXPECT_LT(Engine::RenderSettings::ambientIntensity, 0.5f);
    control->ResetDarkenAnimation();
    EXPECT_EQ(darkened, 1);
    EXPECT_TRUE(camera->EnableOutline);
    EXPECT_FLOAT_EQ(view->_camera->backgroundColor.r, 0.2f);
    EXPECT_FLOAT_EQ(Engine::RenderSettings::ambientIntensity, 1.0f);
    EXPECT_FLOAT_EQ(Engine::RenderSettings::ambientLight.r, sky.r);
    EXPECT_FLOAT_EQ(camera->EmissiveStrength, 0.0f);

    // A full darkening lasts 3 s; lightening with d = 0.75 lasts 1.5 s and turns the outline on.
    control->DoDarkenSceneAnimation({bricks[0]}, [&] { ++darkened; });
    Run(2.9f);
    EXPECT_EQ(darkened, 1);
    Run(0.2f);
    EXPECT_EQ(darkened, 2);
    EXPECT_NEAR(camera->EmissiveStrength, 1.5f, 1e-3f);
    int lightened = 0;
    control->DoLightenSceneAnimation([&] { ++lightened; }, 0.75f);
    Run(1.4f);
    EXPECT_EQ(lightened, 0);
    Run(0.2f);
    EXPECT_EQ(lightened, 1);
    EXPECT_TRUE(camera->EnableOutline);
}

// The ambient colours saved by a darkening are the lit scene's. A darkening that replaces a running
// one, or follows a finished one without a lightening between, must not save the dimmed colours in
// their place: a reset, or the lightening, brings back the lit scene's colours.
TEST_F(PresentationTest, RepeatedDarkeningKeepsTheLitColours)
{
    struct Case
    {
        const char* name;
        float firstRun;  // how long the first darkening runs before the second starts
        bool lighten;    // end with a full lightening instead of a reset
    };
    const Case cases[] = {
        {"replaced, then reset", 1.0f, false},
        {"finished, darkened again, then reset", 3.2f, false},
        {"finished, darkened again, then lightened", 3.2f, true},
    };
    const Engine::Color sky{0.8f, 0.7f, 0.6f, 1.0f};
    const Engine::Color equator{0.5f, 0.4f, 0.3f, 1.0f};
    const Engine::Color ground{0.3f, 0.2f, 0.1f, 1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Engine::RenderSettings::ambientLight = sky;
        Engine::RenderSettings::ambientEquatorColor = equator;
        Engine::RenderSettings::ambientGroundColor = ground;
        control->DoDarkenSceneAnimation({bricks[0]}, nullptr);
        Run(c.firstRun);
        control->DoDarkenSceneAnimation({bricks[0]}, nullptr);
        Run(1.0f);
        if (c.lighten)
        {
            Run(2.2f);
            control->DoLightenSceneAnimation(nullptr, 0.5f);
            Run(1.2f);
        }
        else
        {
            control->ResetDarkenAnimation();
        }
        EXPECT_FLOAT_EQ(Engine::RenderSettings::ambientIntensity, 1.0f);
        for (const auto& [name, now, lit] :
             {std::tuple{"sky", Engine::RenderSettings::ambientLight, sky},
              std::tuple{"equator", Engine::RenderSettings::ambientEquatorColor, equator},
              std::tuple{"ground", Engine::RenderSettings::ambientGroundColor, ground}})
        {
            EXPECT_NEAR(now.r, lit.r, 1e-4f) << name;
            EXPECT_NEAR(now.g, lit.g, 1e-4f) << name;
            EXPECT_NEAR(now.b, lit.b, 1e-4f) << name;
        }
    }
}

// A lightening started while the scene darkens takes over: the darkening's tweens no longer dim
// the scene or light the glowing bricks under it; its caller is still told it ended.
TEST_F(PresentationTest, LighteningDuringADarkeningTakesOver)
{
    auto* camera = view->_krpCamera;
    int darkened = 0;
    control->DoDarkenSceneAnimation({bricks[0]}, [&] { ++darkened; });
    Run(1.0f);
    int lightened = 0;
    control->DoLightenSceneAnimation([&] { ++lightened; }, 0.75f);
    EXPECT_EQ(darkened, 1);
    Run(3.2f);
    EXPECT_EQ(darkened, 1);
    EXPECT_EQ(lightened, 1);
    EXPECT_TRUE(camera->EnableOutline);
    EXPECT_NEAR(Engine::RenderSettings::ambientIntensity, 1.0f, 1e-3f);
    EXPECT_NEAR(camera->EmissiveStrength, 0.0f, 1e-3f);
    EXPECT_NEAR(camera->BloomIntensity, 0.0f, 1e-3f);
}

// A darkening started while the scene lightens takes over: the lightening's end no longer comes
// and turns the outlines back on or lights the scene under the new darkening; its caller is still
// told it ended.
TEST_F(PresentationTest, DarkeningDuringALighteningTakesOver)
{
    auto* camera = view->_krpCamera;
    control->DoDarkenSceneAnimation({bricks[0]}, nullptr);
    Run(3.2f);
    int lightened = 0;
    control->DoLightenSceneAnimation([&] { ++lightened; }, 1.5f);
    Run(1.0f);
    int darkened = 0;
    control->DoDarkenSceneAnimation({bricks[0]}, [&] { ++darkened; });
    EXPECT_EQ(lightened, 1);
    Run(3.2f);
    EXPECT_EQ(darkened, 1);
    EXPECT_EQ(lightened, 1);
    EXPECT_FALSE(camera->EnableOutline);
    EXPECT_NEAR(Engine::RenderSettings::ambientIntensity, 0.05f, 1e-3f);
    EXPECT_NEAR(camera->EmissiveStrength, 1.5f, 1e-3f);
    EXPECT_NEAR(camera->BloomIntensity, 1.0f, 1e-3f);
}

// A darkening or lightening ended by the next call calls back at once; one its caller starts from
// that callback is ended by the call it ran inside as well: its callback comes, and the call's own
// callback comes when the call's tweens end, not when the chained ones would have.
TEST_F(PresentationTest, AGlowChangeChainedFromTheCallbackOfAnEndedOneIsEndedToo)
{
    struct Case
    {
        const char* name;
        std::function<void(std::function<void()>)> chained;
        std::function<void(std::function<void()>)> next;
        float nextLasts;
    };
    const auto darken = [&](std::function<void()> done)
    { control->DoDarkenSceneAnimation({bricks[0]}, done); };
    const auto lighten = [&](std::function<void()> done) { control->DoLightenSceneAnimation(done, 1.5f); };
    const std::vector<Case> cases = {
        {"darkening in a darkening", darken, darken, 3.0f},
        {"lightening in a darkening", lighten, darken, 3.0f},
        {"darkening in a lightening", darken, lighten, 3.0f},
        {"lightening in a lightening", lighten, lighten, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool chained = false;
        int first = 0;
        int second = 0;
        int next = 0;
        const auto firstDone = [&]
        {
            ++first;
            if (!chained)
            {
                chained = true;
                c.chained([&] { ++second; });
            }
        };
        // The first runs the kind the next call ends: a darkening before a darkening, else the
        // other kind.
        std::string(c.name).ends_with("a darkening") ? darken(firstDone) : lighten(firstDone);
        Run(0.5f);
        c.next([&] { ++next; });
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1) << "the chained change is ended by the call it ran inside";
        Run(c.nextLasts - 0.2f);
        EXPECT_EQ(next, 0) << "the call's callback waits for its own tweens";
        Run(0.5f);
        EXPECT_EQ(next, 1);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
        control->ResetDarkenAnimation();
    }
}

// A reset tells the callers of the darkening and lightening it kills that they ended; a lightening
// that the darkening's caller starts from that callback is not one of them: it runs, and its
// callback comes at its end.
TEST_F(PresentationTest, ALighteningStartedFromTheCallbackOfAResetRunsToItsEnd)
{
    auto* camera = view->_krpCamera;
    int darkened = 0;
    int lightened = 0;
    control->DoDarkenSceneAnimation({bricks[0]},
                                    [&]
                                    {
                                        ++darkened;
                                        control->DoLightenSceneAnimation([&] { ++lightened; }, 1.5f);
                                    });
    Run(0.5f);
    control->ResetDarkenAnimation();
    EXPECT_EQ(darkened, 1);
    EXPECT_EQ(lightened, 0) << "the lightening has only begun";
    camera->EnableOutline = false;
    Run(3.2f);
    EXPECT_EQ(darkened, 1);
    EXPECT_EQ(lightened, 1);
    EXPECT_TRUE(camera->EnableOutline) << "the lightening ran to its end";
}

// The diagnostics processor runs each frame as it was set: what it keeps in its captures (a count)
// carries over, and one that replaces itself or clears itself runs on with what it holds.
TEST_F(PresentationTest, TheDiagnosticsProcessorKeepsWhatItHoldsAndMayReplaceItself)
{
    std::vector<int> counts;
    view->SetDiagnosticsProcessor([&counts, count = 0]() mutable { counts.push_back(++count); });
    Frame();
    Frame();
    Frame();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));

    for (const bool clear : {false, true})
    {
        SCOPED_TRACE(clear ? "clears" : "replaces");
        std::vector<std::string> seen;
        auto token = std::make_shared<int>(0);
        const std::string name = "a name longer than any short string buffer";
        view->SetDiagnosticsProcessor(
            [this, &seen, clear, name, token]
            {
                view->SetDiagnosticsProcessor(clear ? std::function<void()>()
                                                    : [&seen] { seen.push_back("next"); });
                seen.push_back(name + " " + (token.use_count() > 1 ? "held" : "lost"));
            });
        Frame();
        Frame();
        const std::vector<std::string> expected = clear ? std::vector<std::string>{name + " held"}
                                                        : std::vector<std::string>{name + " held", "next"};
        EXPECT_EQ(seen, expected);
        view->SetDiagnosticsProcessor(nullptr);
    }
}

// On a still camera the view soon reuses its last frame; a show, hide or ghost with no duration
// changes the picture all the same, so the frame after it is drawn anew.
TEST_F(PresentationTest, AnInstantBrickChangeOnAStillCameraIsDrawn)
{
    control->SetupCamera(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    struct Case
    {
        const char* name;
        V before;
        std::function<void(StepVisualizerControl&, const std::vector<SceneBrick*>&)> call;
        V after;
    };
    const std::vector<Case> cases = {
        {"show", V::Hidden, [](StepVisualizerControl& c, const auto& b) { c.ShowBricks(b, 0.0f, nullptr); },
         V::Visible},
        {"hide", V::Visible, [](StepVisualizerControl& c, const auto& b) { c.HideBricks(b, 0.0f, nullptr); },
         V::Hidden},
        {"ghost", V::Visible,
         [](StepVisualizerControl& c, const auto& b) { c.GhostBricks(b, 0.0f, nullptr); }, V::Ghosted},
        {"hide ghosts", V::Ghosted,
         [](StepVisualizerControl& c, const auto& b) { c.HideGhostBricks(b, 0.0f, nullptr); }, V::Hidden},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZORVPlatform::Rendering::VisibilityManager::SetVisibility(bricks, c.before, false);
        ExpectDrawnOnAStillCamera([&] { c.call(*control, bricks); });
        EXPECT_EQ(bricks[0]->Visibility, c.after);
    }
}

// A darkened scene that has stood still long enough to reuse its frame is drawn lit again on the
// frame after its darkening is reset.
TEST_F(PresentationTest, ResettingADarkeningOnAStillCameraIsDrawn)
{
    control->SetupCamera(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    int darkened = 0;
    control->DoDarkenSceneAnimation({bricks[0]}, [&] { ++darkened; });
    Run(3.2f);
    ASSERT_EQ(darkened, 1);
    ExpectDrawnOnAStillCamera([&] { control->ResetDarkenAnimation(); });
    EXPECT_FLOAT_EQ(Engine::RenderSettings::ambientIntensity, 1.0f);
}

// Outlines and grayscale are drawn by the camera: applied or reset on a still camera that reuses
// its frame, they show on the next frame.
TEST_F(PresentationTest, AnOutlineOrGrayscaleChangeOnAStillCameraIsDrawn)
{
    control->SetupCamera(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    control->ShowBricks(bricks, 0.0f, nullptr);
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"outline",
         [this] {
             control->ApplyOutline({bricks[0]}, {{bricks[1], bricks[2]}}, nullptr);
         }},
        {"outline reset", [this] { control->ResetOutline(); }},
        {"grayscale", [this] { control->ApplyGrayscale({bricks[1]}); }},
        {"grayscale reset", [this] { control->ResetGrayscaleBricks(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectDrawnOnAStillCamera(c.call);
    }
}

// A background colour or gradient set on a still camera that reuses its frame shows on the next
// frame.
TEST_F(PresentationTest, ABackgroundChangeOnAStillCameraIsDrawn)
{
    control->SetupCamera(CameraData(Vector3{0.0f, 0.0f, -10.0f}, Vector3::zero));
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"colour",
         [this] {
             control->SetBackgroundColor(Engine::Color{0.1f, 0.6f, 0.2f, 1.0f});
         }},
        {"gradient",
         [this] { control->SetBackgroundGradientOptions(Mosskit::Effects::GradientBackgroundOptions{}); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectDrawnOnAStillCamera(c.call);
    }
}
}  // namespace StepVisualizerTests
