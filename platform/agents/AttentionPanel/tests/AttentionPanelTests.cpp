// The attention panel through its own control: icon flags, placement, the rotation tap, and the
// fades, where a replaced fade still calls back once.
#include <gtest/gtest.h>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/AttentionPanel/AttentionPanelPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "testing/AgentFakes.h"
#include "testing/AreaRegistration.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::AttentionPanel;

namespace
{

// Builds the panel from its template under a plain UI parent and drives it through its control;
// the tests read the view's public fields to see the effect.
class AttentionPanelTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The loop is reset and the scene systems are installed before the panel exists. TearDown
        // undoes these steps in reverse, once the control and the scene have gone.
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        parentObject = Engine::GameObject::CreateUI("Parent");
        // Off the origin and unlike the (1, 2, 3) used below, so that a return to the parent's
        // place differs from a reset to zero and from no move at all.
        parentObject->transform()->SetPosition({5, 6, 7});
        auto* root = Engine::Instantiate(Engine::Resources::LoadTemplate(AttentionPanelPresentation::TemplatePath),
                                         parentObject->transform(), false);
        view = root->GetComponent<AttentionPanelPresentation>();
        control = ZORVPlatform::PAC::MakeControl<AttentionPanelControl>(
            view, std::make_unique<AttentionPanelAbstraction>(), &parent);
    }
    void TearDown() override
    {
        // A test may have disposed the control already, or destroyed the panel with its parent, so
        // Dispose must bear a second call and a view whose object is gone.
        if (control)
            control->Dispose();
        control.reset();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // Adding 0.5 before the cast rounds to the nearest frame, as the float quotient may fall just
    // short of a whole number: 0.25 s gives 25 frames of 0.01 s.
    void Run(float seconds) { Engine::PlayerLoop::Instance().RunFrames(static_cast<int>(seconds / 0.01f + 0.5f), 0.01f); }
    std::string Shown() const
    {
        return std::string(view->_dontShootIcon->activeSelf() ? "D" : "-") + (view->_rotationIcon->activeSelf() ? "R" : "-") +
               (view->_clickIcon->activeSelf() ? "C" : "-");
    }

    ZorvTesting::RecordingParent parent;
    Engine::GameObject* parentObject = nullptr;
    AttentionPanelPresentation* view = nullptr;
    std::unique_ptr<AttentionPanelControl> control;
};

TEST_F(AttentionPanelTest, TheFlagsPickTheIconsAndThePanelMovesAndComesBack)
{
    // The flags are bits, so 6 is 2 + 4 and shows two icons. The rows run on one panel in turn:
    // going from 1 to 2 also checks that the first icon is switched off.
    const std::vector<std::pair<int, std::string>> rows = {
        {0, "---"}, {1, "D--"}, {2, "-R-"}, {4, "--C"}, {6, "-RC"}, {7, "DRC"}};
    for (const auto& [flags, shown] : rows)
    {
        control->SetAttentionIcons(static_cast<AttentionIcon>(flags));
        EXPECT_EQ(Shown(), shown) << flags;
        EXPECT_EQ(static_cast<int>(control->ActiveAttentionIcons()), flags);
    }

    control->SetPosition({1, 2, 3});
    EXPECT_EQ(view->componentRect->position(), (Engine::Vector3{1, 2, 3}));
    control->SetDefaultPosition();
    EXPECT_EQ(view->componentRect->position(), view->componentRect->parent()->position());

    // The rotation tap runs the callback set last; none set, nothing.
    auto* rotate = view->_rotationIcon->GetComponent<Mosskit::Button::ConfigurableButton>();
    rotate->OnClick.Invoke();
    int taps = 0;
    control->SetRotateCallback([&] { ++taps; });
    rotate->OnClick.Invoke();
    control->SetRotateCallback(nullptr);
    rotate->OnClick.Invoke();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(parent.events.empty());
}

TEST_F(AttentionPanelTest, TheRotateCallbackKeepsWhatItHoldsFromOneTapToTheNext)
{
    // A callback with state of its own (a count) keeps it from tap to tap; one that clears itself
    // runs on with what it holds.
    auto* rotate = view->_rotationIcon->GetComponent<Mosskit::Button::ConfigurableButton>();
    std::vector<int> counts;
    // The count lives inside the closure, so a control that ran a fresh copy for each tap would
    // give 1, 1, 1.
    control->SetRotateCallback([&counts, count = 0]() mutable { counts.push_back(++count); });
    rotate->OnClick.Invoke();
    rotate->OnClick.Invoke();
    rotate->OnClick.Invoke();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));

    std::vector<std::string> seen;
    auto token = std::make_shared<int>(0);
    // Too long for a string's inline buffer, so the closure's copy owns heap memory that goes as
    // soon as the closure is destroyed.
    const std::string name = "a name longer than any short string buffer";
    control->SetRotateCallback(
        [this, &seen, name, token]
        {
            // Clearing comes first, so name and token are read after the control has let go of the
            // callback. The token then counts above 1 only if the running closure still holds its
            // copy beside the local one.
            control->SetRotateCallback(nullptr);
            seen.push_back(name + " " + (token.use_count() > 1 ? "held" : "lost"));
        });
    rotate->OnClick.Invoke();
    rotate->OnClick.Invoke();
    EXPECT_EQ(seen, (std::vector<std::string>{name + " held"}));
}

TEST_F(AttentionPanelTest, ATapAfterTheDisposalRunsNoCallback)
{
    // The owner's callback drives the owner's 3D view, which goes with the panel; the panel's
    // view stays until the end of the frame.
    int taps = 0;
    control->SetRotateCallback([&] { ++taps; });
    control->Dispose();
    view->_rotationIcon->GetComponent<Mosskit::Button::ConfigurableButton>()->OnClick.Invoke();
    EXPECT_EQ(taps, 0);
}

TEST_F(AttentionPanelTest, AHideDuringAShowFadesFromWhereItIsAndTheShowStillCallsBackOnce)
{
    control->HideImmediate(nullptr);
    int shown = 0, hidden = 0;
    control->Show([&] { ++shown; });
    // Half of the 0.5 s fade. The bounds below are wide, so they don't depend on the exact curve.
    Run(0.25f);
    const float halfway = view->_canvasGroup->alpha;
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f);
    control->Hide([&] { ++hidden; });
    // No frame has run since Hide, so the show's callback must have run inside that call.
    EXPECT_EQ(shown, 1) << "the interrupted show is told once";
    Run(0.02f);
    EXPECT_LT(view->_canvasGroup->alpha, halfway) << "from the current alpha";
    // This makes 0.32 s since Hide. A hide shortened to suit the alpha left, about half of 0.5 s,
    // would have ended by now.
    Run(0.3f);
    EXPECT_EQ(hidden, 0) << "the hide takes its full 0.5 s";
    Run(0.25f);
    EXPECT_EQ(hidden, 1);
    EXPECT_FLOAT_EQ(view->_canvasGroup->alpha, 0.0f);
    EXPECT_EQ(shown, 1);

    // An immediate hide during a fade: alpha 0 at once, both callbacks once.
    control->Show([&] { ++shown; });
    Run(0.1f);
    int immediate = 0;
    control->HideImmediate([&] { ++immediate; });
    EXPECT_FLOAT_EQ(view->_canvasGroup->alpha, 0.0f);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(immediate, 1);
    // Longer than a whole fade, so a show that was still running would have called back again by
    // now.
    Run(0.6f);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(view->FadeSequence(), nullptr);
}

TEST_F(AttentionPanelTest, AFadeStopsWhenThePanelsObjectIsDestroyedWithItsParent)
{
    control->HideImmediate(nullptr);
    int shown = 0;
    control->Show([&] { ++shown; });
    Run(0.1f);
    // The canvas the panel lives in goes (its parent), not through the agent's own disposal.
    Engine::Destroy(parentObject);
    parentObject = nullptr;
    // Runs past the 0.4 s the show had left. Destruction goes through StopFade, which drops the
    // waiting callback, whereas a replaced fade runs it.
    Run(0.6f);
    EXPECT_EQ(shown, 0) << "the fade of a destroyed panel calls nobody back";
}

}  // namespace
