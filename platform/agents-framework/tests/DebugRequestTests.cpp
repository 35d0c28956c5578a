/*
 * Sends debug requests into small trees of test agents and checks which control or view answers.
 * Each test builds its tree with root->Make or MakeAgent, hands a request to one control and casts
 * the response to the type it expects; a null response means that nobody asked had an answer. An
 * addressed request names the class it is meant for and, as a second type, the class its parent
 * must have, where an empty type sets no condition. Agents from MakeAgent belong to the test body,
 * which disposes them before it ends, children ahead of their parents.
 */
#include "AgentTestSupport.h"

#include <optional>

#include "platform/agents-framework/PAC/Debug/DebugRequests.h"
#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"

using namespace AgentTests;
using namespace DebugHelper::DebugRequests;

namespace
{
// The tests get children through their interfaces but need members of the concrete class, such as
// ownAnswer. A control of another class would come back as null, and the callers use the result at
// once, so pass only controls known to be TestControls.
TestControl* AsTest(IControl* c)
{
    return dynamic_cast<TestControl*>(c);
}

/// A control that can be shown and hidden on command.
class ShowHideTestControl : public TestControl, public IShowHideControl
{
public:
    using TestControl::TestControl;
    // Holds the names of the calls in the order they came in. The overrides drop their callback
    // without running it, so nothing that waits for the end of a show or hide would be told.
    std::vector<std::string> calls;
    void Show(Callback) override { calls.push_back("Show"); }
    void ShowImmediate(Callback) override { calls.push_back("ShowImmediate"); }
    void Hide(Callback) override { calls.push_back("Hide"); }
    void HideImmediate(Callback) override { calls.push_back("HideImmediate"); }
};

/// A generic control class, to address by its generic definition.
template <class T>
class GenericParentControl : public TestControl
{
public:
    using TestControl::TestControl;
    // Registers one instance at a time, so a test calls this for each T it uses before it makes
    // agents. All instances share one definition name, which lets a single request address them
    // together.
    static void RegisterType()
    {
        RegisterGenericType<GenericParentControl<T>, TestControl, T>("AgentTests.GenericParentControl`1");
    }
};

// An addressed request that adds no behaviour to its base. AnsweringView recognises it by its
// class, so an answer to it shows that the request got as far as the view.
class RequestOnlyTheViewKnows : public DebugRequestControl
{
public:
    using DebugRequestControl::DebugRequestControl;
};

// A view that answers one kind of request with its label. MakeAgent sets the label to the agent's
// name, so the answer also tells which view gave it. Null for other requests means "no answer" and
// leaves the search free to go on.
class AnsweringView : public TestPresentation
{
protected:
    DebugResponsePtr OnHandleDebugRequest(DebugRequest& request) override
    {
        if (dynamic_cast<RequestOnlyTheViewKnows*>(&request) != nullptr)
        {
            return std::make_shared<DebugRequestResponse<std::string>>(label);
        }
        return nullptr;
    }
};
}  // namespace

// The second argument names the base class that a walk up the registered types follows. That is
// how a request addressed to TestControl also fits a ShowHideTestControl.
ENGINE_REGISTER_TYPE(ShowHideTestControl, AgentTests::TestControl, "AgentTests.ShowHideTestControl")
ENGINE_REGISTER_TYPE(AnsweringView, AgentTests::TestPresentation, "AgentTests.AnsweringView")
ENGINE_REGISTER_TYPE(RequestOnlyTheViewKnows, DebugHelper::DebugRequests::DebugRequestControl,
                     "AgentTests.RequestOnlyTheViewKnows")

class DebugRequestTest : public AgentFixture
{
protected:
    // Builds an agent on its own game object instead of using the view factory, so a test can
    // choose both the control and the view class. The name goes to the game object, the view, the
    // data and the control. The caller owns the result and has to dispose it; the parent is passed
    // as a bare pointer, so it must stay alive as long as the agent does.
    template <class TCtl, class TView = TestPresentation>
    std::unique_ptr<TCtl> MakeAgent(const std::string& name, IMediator* parent)
    {
        auto* go = Engine::GameObject::CreateUI(name, rootRect);
        go->AddComponent<Engine::Canvas>();
        auto* view = go->AddComponent<TView>();
        view->label = name;
        auto data = std::make_unique<TestAbstraction>();
        data->label = name;
        return MakeControl<TCtl>(view, std::move(data), parent, name);
    }
};

TEST_F(DebugRequestTest, FirstNonNullAnswerOfADepthFirstSearchWins)
{
    ITestControl* a = root->Make("a", rootRect);
    a->MakeChild("b1");
    a->MakeChild("b2");
    auto* b1 = AsTest(a->Children()[0]);
    auto* b2 = AsTest(a->Children()[1]);
    b1->MakeChild("c");
    auto* c = AsTest(b1->Children()[0]);

    // This request addresses no class, so the outcome depends only on which controls have an
    // ownAnswer set.
    DebugRequestGeneric<int> request;
    EXPECT_EQ(a->HandleDebugRequest(request), nullptr);  // nobody answers

    // Now c, two levels down, and b2, one level down, both have an answer. Depth first, the order
    // is b1, c, b2, so "c" comes back; a search level by level would meet b2 first. The answers
    // hold strings although the request is for an int: the search only looks at whether an answer
    // is null and passes it on as it is.
    c->ownAnswer = std::make_shared<DebugRequestResponse<std::string>>("c");
    b2->ownAnswer = std::make_shared<DebugRequestResponse<std::string>>("b2");
    auto answer = std::dynamic_pointer_cast<DebugRequestResponse<std::string>>(a->HandleDebugRequest(request));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Result, "c");  // b1's subtree comes before b2

    // The generic request's default answer is the empty answer of its type.
    auto empty = std::dynamic_pointer_cast<DebugRequestResponse<int>>(request.GetDefaultResponse());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Result, 0);
    // This compares the pointers, not the contents: the default answer has to be the one shared
    // empty instance, so treat it as read-only.
    EXPECT_EQ(empty, DebugRequestResponse<int>::Empty());
    DebugRequestGoToStep goTo("Step 3");
    auto defaultAnswer = std::dynamic_pointer_cast<DebugRequestResponse<bool>>(goTo.GetDefaultResponse());
    ASSERT_NE(defaultAnswer, nullptr);
    EXPECT_FALSE(defaultAnswer->Result);
}

TEST_F(DebugRequestTest, ActiveInstanceSkipsAHiddenAgentOfTheSameClass)
{
    ITestControl* a = root->Make("a", rootRect);
    a->MakeChild("hidden");
    a->MakeChild("shown");
    auto* hidden = AsTest(a->Children()[0]);
    auto* shown = AsTest(a->Children()[1]);
    // Only the view's object is switched off. The control stays in the tree and still fits the
    // addressed class, as the status request at the end of this test shows.
    hidden->Presentation()->GetRectTransform()->gameObject()->SetActive(false);

    // The empty parent type accepts any parent. "hidden" has the right class but does not show,
    // and it has no children to pass the request to, so nothing is left to answer.
    DebugRequestControlActiveInstance request(TypeReference::Of<TestControl>(), {});
    auto answer = std::dynamic_pointer_cast<DebugRequestResponse<IControl*>>(hidden->HandleDebugRequest(request));
    EXPECT_EQ(answer, nullptr);
    // From the top: "a" is a TestControl too and shows; ask for the parent's class to skip it.
    DebugRequestControlActiveInstance underA(TypeReference::Of<TestControl>(), TypeReference::Of<TestControl>());
    answer = std::dynamic_pointer_cast<DebugRequestResponse<IControl*>>(a->HandleDebugRequest(underA));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->Result, static_cast<IControl*>(shown));

    // The same search with the same two types, but the answer is the view of the control that was
    // found.
    DebugRequestPresentationActiveInstance viewRequest(TypeReference::Of<TestControl>(), TypeReference::Of<TestControl>());
    auto view = std::dynamic_pointer_cast<DebugRequestResponse<IPresentation*>>(a->HandleDebugRequest(viewRequest));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Result, static_cast<IPresentation*>(shown->Presentation()));

    // Whether a control shows is the answer here, not a condition for answering. "hidden" comes
    // before "shown", so it replies false where the two requests above passed it over.
    DebugRequestControlStatus status(TypeReference::Of<TestControl>(), TypeReference::Of<TestControl>());
    auto state = std::dynamic_pointer_cast<DebugRequestResponse<bool>>(a->HandleDebugRequest(status));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->Result);  // the first addressed child is hidden
}

TEST_F(DebugRequestTest, GenericDefinitionAddressesEveryInstanceAndParentFilterApplies)
{
    GenericParentControl<int>::RegisterType();
    GenericParentControl<float>::RegisterType();
    auto stepView = MakeAgent<GenericParentControl<int>>("stepView", root.get());
    auto other = MakeAgent<TestControl>("other", root.get());
    auto panelUnderStepView = MakeAgent<TestControl>("panel1", stepView.get());
    auto panelElsewhere = MakeAgent<TestControl>("panel2", other.get());

    const TypeReference stepViews = TypeReference::GenericDefinition("AgentTests.GenericParentControl`1");
    // Both panels have the addressed class and differ only in their parent. "panel1" sits under a
    // GenericParentControl<int>, which fits the definition without its type argument being named;
    // "panel2" sits under a plain TestControl and stays silent.
    DebugRequestControlActiveInstance request(TypeReference::Of<TestControl>(), stepViews);
    EXPECT_NE(panelUnderStepView->HandleDebugRequest(request), nullptr);
    EXPECT_EQ(panelElsewhere->HandleDebugRequest(request), nullptr);

    // The walk compares instances of generic classes by their definition, other classes by themselves.
    const Engine::TypeInfo* info = Engine::TypeRegistry::OfObject(*stepView);
    EXPECT_TRUE(IsSubTypeOfGenericTypeDefinition(info, stepViews));
    EXPECT_TRUE(IsSubTypeOfGenericTypeDefinition(info, TypeReference::Of<TestControl>()));
    // The walk does not end at TestControl: a generic base further up is found by its definition
    // too.
    EXPECT_TRUE(IsSubTypeOfGenericTypeDefinition(info, TypeReference::GenericDefinition("ZORVPlatform.PAC.Control`2")));
    EXPECT_FALSE(IsSubTypeOfGenericTypeDefinition(Engine::TypeRegistry::OfObject(*other), stepViews));
    EXPECT_FALSE(IsSubTypeOfGenericTypeDefinition(info, TypeReference::Of<ShowHideTestControl>()));
    // An empty reference fits no class here, while an empty parent type in a request accepts any
    // parent. Code that filters by parent has to handle the empty case apart from this walk.
    EXPECT_FALSE(IsSubTypeOfGenericTypeDefinition(info, TypeReference{}));

    // A class from which no agent derives.
    DebugRequestControlStatus nobody(TypeReference::Of<ShowHideTestControl>(), {});
    EXPECT_EQ(stepView->HandleDebugRequest(nobody), nullptr);
    // "panel2" goes before its parent "other", and stepView, the parent of "panel1", is left for
    // last.
    for (auto* c : {panelUnderStepView.get(), panelElsewhere.get(), other.get()})
    {
        c->Dispose();
    }
    stepView->Dispose();
}

TEST_F(DebugRequestTest, ParentFilterNamingAnUnregisteredClassMatchesNoParent)
{
    // A class the type registry never heard of: naming it as the parent filter must not turn the
    // filter off.
    class NeverRegisteredControl : public TestControl
    {
    public:
        using TestControl::TestControl;
    };
    auto parent = MakeAgent<TestControl>("parent", root.get());
    auto child = MakeAgent<TestControl>("child", parent.get());
    struct Case
    {
        const char* name;
        TypeReference parentType;
        bool answered;
    };
    // The first and last rows look alike to code that only asks whether a registered class was
    // found, since neither has one. Yet the first has to be answered and the last must not be.
    for (const Case& c :
         {Case{"any parent", {}, true}, Case{"registered parent", TypeReference::Of<TestControl>(), true},
          Case{"other parent", TypeReference::Of<ShowHideTestControl>(), false},
          Case{"unregistered parent", TypeReference::Of<NeverRegisteredControl>(), false}})
    {
        SCOPED_TRACE(c.name);
        DebugRequestControlActiveInstance request(TypeReference::Of<TestControl>(), c.parentType);
        EXPECT_EQ(child->HandleDebugRequest(request) != nullptr, c.answered);
    }
    child->Dispose();
    parent->Dispose();
}

TEST_F(DebugRequestTest, SetStateDrivesShowHideControlsOnly)
{
    auto plain = MakeAgent<TestControl>("plain", root.get());
    auto showHide = MakeAgent<ShowHideTestControl>("sh", root.get());
    struct Case
    {
        bool enable;
        bool immediate;
        const char* call;
    };
    // The two flags pick one of four calls. Both agents serve all the rows, so the recorded calls
    // pile up and only the latest is compared in each round.
    for (const Case& c : {Case{true, false, "Show"}, Case{true, true, "ShowImmediate"}, Case{false, false, "Hide"},
                          Case{false, true, "HideImmediate"}})
    {
        DebugRequestControlSetState request(TypeReference::Of<TestControl>(), {}, c.enable, c.immediate);
        EXPECT_NE(showHide->HandleDebugRequest(request), nullptr);
        EXPECT_EQ(showHide->calls.back(), c.call);
        // "plain" fits the addressed class as well, but it does not implement IShowHideControl. It
        // gives null rather than an empty success, so a caller can tell that no state was set.
        EXPECT_EQ(plain->HandleDebugRequest(request), nullptr);
    }
    plain->Dispose();
    showHide->Dispose();
}

TEST_F(DebugRequestTest, SendEventReachesTheAddressedControlsOwnNotifyFirst)
{
    ITestControl* a = root->Make("a", rootRect);
    a->MakeChild("b");
    auto* b = AsTest(a->Children()[0]);
    // Naming TestControl as the parent class rules out "a" itself and leaves "b" as the addressed
    // control, although the request is handed to "a".
    DebugRequestControlSendEventArgument request(TypeReference::Of<TestControl>(), TypeReference::Of<TestControl>(),
                                                 std::make_shared<PingEventArgument>("debug"));
    EXPECT_NE(a->HandleDebugRequest(request), nullptr);
    // The event has to reach "b" and also the agents above it. For "b" and root the whole list is
    // compared, so a second delivery would fail the test; for "a" only the latest entry is.
    EXPECT_EQ(b->Seen(), (std::vector<std::string>{"ping:debug"}));
    EXPECT_EQ(a->Seen().back(), "ping:debug");
    EXPECT_EQ(root->events, (std::vector<std::string>{"ping:debug"}));
}

TEST_F(DebugRequestTest, OtherAddressedRequestsReachViewsAndChildren)
{
    auto parent = MakeAgent<TestControl, AnsweringView>("parent", root.get());
    RequestOnlyTheViewKnows request(TypeReference::Of<TestControl>(), {});
    auto answer = std::dynamic_pointer_cast<DebugRequestResponse<std::string>>(parent->HandleDebugRequest(request));
    ASSERT_NE(answer, nullptr);
    // The text is the label of the view, so the addressed control has handed a request it does not
    // know itself to its view.
    EXPECT_EQ(answer->Result, "parent");
    parent->Dispose();
}

TEST_F(DebugRequestTest, StatusFollowsTheShowHideAnimator)
{
    auto agent = MakeAgent<TestControl>("animated", root.get());
    auto* go = agent->Presentation()->GetRectTransform()->gameObject();
    // The animator joins the object after the agent was built, so the status cannot rest on
    // something looked up at construction.
    auto* animator = go->AddComponent<ShowHideAnimator>();
    float value = 0.0f;
    auto sequence = Engine::Tweens::NewSequence();
    // Moves value from 0 to 1 within one second. The value itself is not checked; the tween only
    // gives the sequence a length to play through.
    sequence->Append(Engine::Tweens::To([&] { return value; }, [&](const float& v) { value = v; }, 1.0f, 1.0f));
    // Keeps the sequence after it has finished, because the last check reads the status from its
    // completed state.
    sequence->SetAutoKill(false);
    sequence->Pause();
    animator->SetHideSequence(sequence);

    DebugRequestControlStatus status(TypeReference::Of<TestControl>(), {});
    // Keeps three outcomes apart: showing, hidden and no answer at all. A plain bool would turn a
    // missing response into "hidden".
    auto state = [&]() -> std::optional<bool>
    {
        auto r = std::dynamic_pointer_cast<DebugRequestResponse<bool>>(agent->HandleDebugRequest(status));
        return r ? std::optional<bool>(r->Result) : std::nullopt;
    };
    EXPECT_EQ(state(), std::optional<bool>(true));  // at rest, shown
    animator->AnimateHide(nullptr, 1.0f);
    Frame(0.5f);
    EXPECT_EQ(state(), std::optional<bool>(true));  // playing counts as showing
    sequence->Pause();
    EXPECT_EQ(state(), std::nullopt);  // standing still part way: no answer
    sequence->Play();
    // With the 0.5 s from before this makes 1.1 s, past the end of the one-second tween, so the
    // hide is complete. No frame ran while the sequence was paused, so the pause adds nothing to
    // the sum.
    Frame(0.6f);
    EXPECT_EQ(state(), std::optional<bool>(false));
    agent->Dispose();
}
