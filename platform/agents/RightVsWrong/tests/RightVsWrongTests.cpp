// Right versus wrong through its own control, with a fake snapshot service: which views are
// rendered and at what settings, the two images shown and replaced, the textures destroyed, the
// explosions put back, and the frame-rate request that ends with the show, on disposal and when
// the show fails.
#include <gtest/gtest.h>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/RightVsWrong/RightVsWrongPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/EngineLogCapture.h"
#include "testing/SceneFixture.h"
#include "testing/StepFakes.h"

// Drives the real control and presentation with a fake snapshot service and fake explosions, on a
// player loop that the tests step by hand. Both fakes write to one shared log, so a single
// comparison checks the calls and their order. The remaining checks read the view's state, count
// callbacks and ask about open refresh requests. Destroyed textures are followed through engine
// references, which turn empty even while a shared pointer still holds the object.
ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::RightVsWrong;
using ZORVPlatform::DataModels::ExplosionMask;
using ZORVPlatform::HighRefreshRateType;

namespace
{

/// Renders nothing; logs each request and hands back the given texture (none for `failView`).
class FakeImageService final : public ZORVPlatform::DataModels::NoImageService
{
public:
    explicit FakeImageService(std::shared_ptr<std::vector<std::string>> log) : _log(std::move(log)) {}
    std::shared_ptr<Engine::RenderTexture> GetViewInfoSnapshot(const ZORVPlatform::DataModels::ViewInfo& view,
                                                               std::shared_ptr<Engine::RenderTexture> texture,
                                                               const ZORVPlatform::DataModels::SnapshotSettings& s) override
    {
        const std::string id = view.PersistentId().value_or("?");
        // Size and settings become part of the text, so a lost setting changes the line: a full
        // one reads "snapshot a-extra0 480x270 fit no-arrows".
        _log->push_back("snapshot " + id + " " + std::to_string(texture->width()) + "x" +
                        std::to_string(texture->height()) + (s.RecalculateFitting ? " fit" : "") +
                        (s.OverrideExplosionMask == ExplosionMask::NoArrows ? " no-arrows" : ""));
        return id == failView ? nullptr : texture;
    }
    std::string failView;

private:
    std::shared_ptr<std::vector<std::string>> _log;
};

// Logs the two calls the control makes and leaves the rest inert. A mask other than All is logged
// as "apply some", which fails the comparison in the test.
class FakeExplosions final : public ZORVPlatform::Directing::Timeline::IExplosionsManager
{
public:
    explicit FakeExplosions(std::shared_ptr<std::vector<std::string>> log) : _log(std::move(log)) {}
    void Cleanup() override {}
    void SetExplosions(const ZORVPlatform::DataModels::ViewInfo& view) override
    {
        _log->push_back("explosions of " + view.PersistentId().value_or("?"));
    }
    void ApplyExplosions(ExplosionMask mask) override
    {
        _log->push_back(mask == ExplosionMask::All ? "apply all" : "apply some");
    }
    void RevertExplosions(ExplosionMask) override {}
    void RevertExplosions(ExplosionMask, bool) override {}
    bool HasExplode(const VEXO::QUIBLib::Explode*) const override { return false; }
    void RefreshExplosions(ExplosionMask) override {}
    void UndoExplosions(ExplosionMask) override {}
    void SetTemporaryExplosions(const ZORVPlatform::DataModels::ViewInfo*, ExplosionMask) override {}
    void SetTemporaryExplosions(std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>,
                                ExplosionMask) override
    {
    }
    void RevertTemporaryExplosions() override {}
    void RefreshArrows() override {}
    void SetArrowsVisibility(bool) override {}
    std::vector<ZORVPlatform::Directing::Timeline::BaseConfigureRenderer*> GetLines(
        const VEXO::QUIBLib::Explode*) const override
    {
        return {};
    }

private:
    std::shared_ptr<std::vector<std::string>> _log;
};

// Holds one control with its view for each test. Members are destroyed in reverse order, so the
// control goes before the parent it was given.
class RightVsWrongTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Starts each test on a reset loop, so tweens and frames of an earlier test cannot reach
        // this one.
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(RightVsWrongPresentation::TemplatePath));
        view = root->GetComponent<RightVsWrongPresentation>();
        // The view needs this manager before the first show, as that opens a request on it.
        view->SetHighRefreshRateManager(refresh);
        RightVsWrongOptions options;
        options.ImageService = images;
        options.ImageResolution = {480, 270};
        options.ExplosionsManager = std::make_shared<FakeExplosions>(log);
        control = ZORVPlatform::PAC::MakeControl<RightVsWrongControl>(
            view, std::make_unique<RightVsWrongAbstraction>(options), &parent);
    }
    void TearDown() override
    {
        // The control is disposed while the scene still exists. One test has already released it
        // by then, hence the check.
        if (control)
            control->Dispose();
        control.reset();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // Turns seconds into frames of 0.02 s. Adding 0.5 rounds to the nearest count, so 0.2 s gives
    // 10 frames even if the division lands just below 10.
    void Run(float seconds) { Engine::PlayerLoop::Instance().RunFrames(static_cast<int>(seconds / 0.02f + 0.5f), 0.02f); }
    int OpenRequests() const { return view->GetRefreshable().OpenRequests(HighRefreshRateType::TwoDimensional); }
    // The helper's views carry ids built from the step name, such as "a-main" and "a-extra0",
    // which the log lines are compared with.
    std::shared_ptr<ZORVPlatform::DataModels::CustomBiStep> Step(const std::string& name, int extras)
    {
        auto step = ZorvTesting::MakeStep(name, extras);
        step->HasRightVsWrong = true;
        return step;
    }

    ZorvTesting::RecordingParent parent;
    std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
    // Takes the log in its initializer, so the log has to be declared above it.
    std::shared_ptr<FakeImageService> images = std::make_shared<FakeImageService>(log);
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> refresh =
        std::make_shared<ZORVPlatform::HighRefreshRateManager>();
    RightVsWrongPresentation* view = nullptr;
    std::unique_ptr<RightVsWrongControl> control;
};

TEST_F(RightVsWrongTest, StepsWithoutTwoExtraViewsShowNothingAndCallBackAtOnce)
{
    EXPECT_FALSE(view->gameObject()->activeSelf()) << "created hidden";
    struct Row
    {
        bool marked;
        int extras;
    };
    // Each row fails one condition: a step not marked, one extra view too few, and none at all.
    for (const Row& row : {Row{false, 2}, Row{true, 1}, Row{true, 0}})
    {
        auto step = Step("s", row.extras);
        step->HasRightVsWrong = row.marked;
        int done = 0;
        control->Show(step, false, [&] { ++done; });
        EXPECT_EQ(done, 1);
    }
    // Covers a missing step and a missing callback together; neither may be dereferenced.
    control->Show(nullptr, false, nullptr);
    EXPECT_TRUE(log->empty());
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_EQ(OpenRequests(), 0);
}

// Follows one control through a full show, an immediate replacement and a hide in mid-play, since
// each stage depends on the textures the previous one left.
TEST_F(RightVsWrongTest, ShowsTheFirstTwoExtraViewsReplacesAndDestroysTheTexturesAndCloses)
{
    // Three extra views, so the log also proves that the third is not rendered.
    auto first = Step("a", 3);
    int done = 0;
    control->Show(first, false, [&] { ++done; });
    // The explosions come after both snapshots, and they are those of the step's main view.
    EXPECT_EQ(*log, (std::vector<std::string>{"snapshot a-extra0 480x270 fit no-arrows",
                                               "snapshot a-extra1 480x270 fit no-arrows", "explosions of a-main",
                                               "apply all"}));
    EXPECT_TRUE(view->gameObject()->activeSelf());
    EXPECT_EQ(view->rightView->Image->texture, control->RightViewRenderTexture());
    EXPECT_EQ(view->wrongView->Image->texture, control->WrongViewRenderTexture());
    EXPECT_FLOAT_EQ(view->rightView->aspectRatioFitter->aspectRatio, 480.0f / 270.0f);
    EXPECT_EQ(OpenRequests(), 1) << "while the show plays";
    EXPECT_EQ(view->rightView->CanvasGroup->alpha, 0.0f);
    // Well past the end of the sequence, which lasts 2.2 s with the default timings.
    Run(5.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(OpenRequests(), 0);
    EXPECT_FLOAT_EQ(view->rightView->CanvasGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(view->wrongView->CanvasGroup->alpha, 1.0f);
    EXPECT_FLOAT_EQ(view->wrongView->RectTransform()->anchoredPosition().x, 0.0f) << "slid into place";
    // Its place is beside the right image, on the left, not over it.
    const float wrongX = view->wrongView->RectTransform()->position().x;
    const float rightX = view->rightView->RectTransform()->position().x;
    const float centreX = view->contentRectTransform->position().x;
    EXPECT_LT(wrongX, centreX);
    EXPECT_GT(rightX, centreX);
    // Half of each width is the least distance between centres at which the images do not overlap;
    // the small margin allows for float rounding.
    EXPECT_GE(rightX - wrongX, view->wrongView->RectTransform()->rect().width * 0.5f +
                                   view->rightView->RectTransform()->rect().width * 0.5f - 1e-3f)
        << "the two images side by side";

    // A second step: the first step's two textures are destroyed before the new ones render.
    Engine::Ref<Engine::RenderTexture> oldRight(control->RightViewRenderTexture().get());
    Engine::Ref<Engine::RenderTexture> oldWrong(control->WrongViewRenderTexture().get());
    // Keeps the old object's memory in use, so the new texture cannot get the same address and the
    // inequality check below means something.
    auto keepRight = control->RightViewRenderTexture();
    auto second = Step("b", 2);
    int immediate = 0;
    control->Show(second, true, [&] { ++immediate; });
    EXPECT_EQ(immediate, 1) << "immediate: done before it returns";
    // Completing at once still leaves the final state: the right image is fully visible, as after
    // a show played in full.
    EXPECT_FLOAT_EQ(view->rightView->CanvasGroup->alpha, 1.0f);
    EXPECT_EQ(OpenRequests(), 0);
    // One frame lets the requested destruction take effect before the references are checked.
    Run(0.02f);
    EXPECT_FALSE(oldRight);
    EXPECT_FALSE(oldWrong);
    EXPECT_NE(control->RightViewRenderTexture(), keepRight);

    // Hide during the animation completes it first, then releases both images.
    Engine::Ref<Engine::RenderTexture> right(control->RightViewRenderTexture().get());
    int third = 0;
    control->Show(Step("c", 2), false, [&] { ++third; });
    // Ten frames end at 0.2 s, while the eye icon is still animating, so the callback is not yet
    // due.
    Run(0.2f);
    EXPECT_EQ(third, 0);
    control->Hide();
    // Hide returns with the callback already made, without another frame.
    EXPECT_EQ(third, 1);
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_EQ(control->RightViewRenderTexture(), nullptr);
    EXPECT_EQ(view->rightView->Image->texture, Engine::Texture2D::whiteTexture());
    EXPECT_EQ(OpenRequests(), 0);
    Run(0.02f);
    EXPECT_FALSE(right);
}

// Checks that each caller hears back exactly once when shows overlap, first with an animated
// replacement and then with an immediate one.
TEST_F(RightVsWrongTest, AShowReplacedWhileItPlaysStillCallsItsCallerBackOnce)
{
    // The first caller waits for its show; a second step shown before it ends replaces it.
    int first = 0;
    int second = 0;
    control->Show(Step("a", 2), false, [&] { ++first; });
    Run(0.2f);
    ASSERT_EQ(first, 0);
    // The presentation completes the old sequence before it takes the new callback, which is why
    // the first count rises inside this call and the second does not.
    control->Show(Step("b", 2), false, [&] { ++second; });
    EXPECT_EQ(first, 1) << "the replaced show is over for its caller";
    EXPECT_EQ(second, 0);
    EXPECT_EQ(OpenRequests(), 1) << "the new show keeps the frame rate up while it plays";
    // Completing the first show raised this alpha to 1; the new show has to set it back to 0.
    EXPECT_EQ(view->rightView->CanvasGroup->alpha, 0.0f) << "the new show starts from the beginning";
    Run(5.0f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(OpenRequests(), 0);
    EXPECT_FLOAT_EQ(view->rightView->CanvasGroup->alpha, 1.0f);

    // Immediate, replacing a running one: both callers hear, the later one before it returns.
    int third = 0;
    int fourth = 0;
    control->Show(Step("c", 2), false, [&] { ++third; });
    Run(0.2f);
    // Two completions happen inside this call: the running show's and then the immediate one's.
    control->Show(Step("d", 2), true, [&] { ++fourth; });
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 1);
    EXPECT_EQ(OpenRequests(), 0);
    // More frames would expose a late second call to either caller.
    Run(1.0f);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(fourth, 1);
}

// Covers two ways for a show to end early: an exception on the way to the view, and disposal while
// the sequence runs.
TEST_F(RightVsWrongTest, TheFrameRateRequestEndsOnDisposalAndWhenTheShowFails)
{
    // A view that renders no image: logged, nothing shown, the caller goes on, nothing left open.
    images->failView = "f-extra1";
    int done = 0;
    {
        // The capture is limited to this block, so the one expected error is counted for this show
        // alone.
        ZorvTesting::EngineLogCapture capture;
        control->Show(Step("f", 2), false, [&] { ++done; });
        ASSERT_EQ(capture.Messages(Engine::LogType::Error).size(), 1u);
        // The step's name in quotes must appear in the message, so the log tells which step
        // failed.
        EXPECT_NE(capture.Messages(Engine::LogType::Error)[0].find("\"f\""), std::string::npos);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(OpenRequests(), 0);
    EXPECT_FALSE(view->gameObject()->activeSelf());
    EXPECT_EQ(control->RightViewRenderTexture(), nullptr) << "the image that did render is released";

    // Disposed while a show plays.
    images->failView.clear();
    control->Show(Step("g", 2), false, [&] { ++done; });
    EXPECT_EQ(OpenRequests(), 1);
    // Taken before disposal, because the control gives up its pointer then.
    Engine::Ref<Engine::RenderTexture> right(control->RightViewRenderTexture().get());
    control->Dispose();
    control.reset();
    Run(0.04f);
    EXPECT_FALSE(right);
    // Asks the manager, which the fixture keeps, so the answer does not depend on the view after
    // disposal.
    EXPECT_EQ(refresh->NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional), false);
}

}  // namespace

namespace
{

TEST_F(RightVsWrongTest, AShowOfAViewThatNeverWokeEndsWithTheView)
{
    // A view made under a switched-off canvas never wakes, and the engine tells a component that
    // never woke nothing when it goes. Its show sequence, never killed, stayed with the tweens for
    // good and called the freed view back when it ended.
    auto* canvas = Engine::GameObject::CreateUI("HiddenCanvas");
    // Switched off before the view is created beneath it, so activating the view's own object
    // during the show cannot wake it.
    canvas->SetActive(false);
    auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(RightVsWrongPresentation::TemplatePath),
                                     canvas->transform());
    auto* hidden = root->GetComponent<RightVsWrongPresentation>();
    auto hiddenRefresh = std::make_shared<ZORVPlatform::HighRefreshRateManager>();
    hidden->SetHighRefreshRateManager(hiddenRefresh);
    RightVsWrongOptions options;
    // No explosions manager is set, so this show also takes the path that skips the explosions.
    options.ImageService = images;
    options.ImageResolution = {480, 270};
    auto hiddenControl = ZORVPlatform::PAC::MakeControl<RightVsWrongControl>(
        hidden, std::make_unique<RightVsWrongAbstraction>(options), &parent);
    int done = 0;
    hiddenControl->Show(Step("h", 2), false, [&] { ++done; });
    // A shared pointer of the test's own, so the sequence can still be examined after the view has
    // let go of it.
    const std::shared_ptr<Engine::Sequence> sequence = hidden->ShowSequence();
    ASSERT_NE(sequence, nullptr);
    // Makes sure there is a running sequence to end; without it the later check would prove
    // nothing.
    ASSERT_TRUE(sequence->IsPlaying());
    hiddenControl->Dispose();
    hiddenControl.reset();
    // The view's object is a child of the canvas and goes with it; the frames that follow let the
    // destruction happen.
    Engine::Destroy(canvas);
    Run(0.04f);
    EXPECT_FALSE(sequence->IsActive()) << "the show sequence outlived its view";
    EXPECT_FALSE(hiddenRefresh->NeedsHighRefreshRate(HighRefreshRateType::TwoDimensional));
    // The sequence was killed with its callback removed, so the caller is not told of a
    // completion.
    EXPECT_EQ(done, 0);
}

}  // namespace
