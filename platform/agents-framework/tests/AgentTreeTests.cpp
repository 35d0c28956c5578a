#include "AgentTestSupport.h"

#include <algorithm>
#include <stdexcept>

using namespace AgentTests;

namespace
{
TestControl* AsTest(IControl* c)
{
    return dynamic_cast<TestControl*>(c);
}
}  // namespace

class AgentTreeTest : public AgentFixture
{
};

TEST_F(AgentTreeTest, ThreeLevelTreeDisposesInExactOrderAndClearsParents)
{
    ITestControl* a = root->Make("a", rootRect);
    ASSERT_NE(a, nullptr);
    a->MakeChild("b1");
    a->MakeChild("b2");
    a->MakeChild("b3");
    auto children = a->Children();
    ASSERT_EQ(children.size(), 3u);
    AsTest(children[0])->MakeChild("c1");
    AsTest(children[0])->MakeChild("c2");
    AsTest(children[2])->MakeChild("c3");
    ITestControl* c1 = AsTest(AsTest(children[0])->Children()[0]);
    ITestControl* b2 = AsTest(children[1]);
    ASSERT_EQ(c1->ParentMediator(), children[0]);
    ASSERT_EQ(b2->ParentMediator(), a);

    Journal().clear();
    a->Dispose();

    const std::vector<std::string> expected{
        "a.OnDispose",
        "b1.OnDispose", "c1.OnDispose", "c1.view.Destroy", "c1.data.Dispose",
        "c2.OnDispose", "c2.view.Destroy", "c2.data.Dispose", "b1.view.Destroy", "b1.data.Dispose",
        "b2.OnDispose", "b2.view.Destroy", "b2.data.Dispose",
        "b3.OnDispose", "c3.OnDispose", "c3.view.Destroy", "c3.data.Dispose", "b3.view.Destroy", "b3.data.Dispose",
        "a.view.Destroy", "a.data.Dispose"};
    EXPECT_EQ(Journal(), expected);

    // The disposed controls are still in memory until the end of the frame: their references are cleared.
    EXPECT_EQ(a->ParentMediator(), nullptr);
    EXPECT_EQ(b2->ParentMediator(), nullptr);
    EXPECT_EQ(c1->ParentMediator(), nullptr);
    EXPECT_TRUE(a->Children().empty());
    EXPECT_EQ(AsTest(a)->GetControlFactory(), nullptr);
    // Disposing does not take the control out of its owner's list.
    EXPECT_EQ(root->controlFactory.GetChildren().size(), 1u);

    // The views go at the end of the frame.
    Frame();
    EXPECT_EQ(AsTest(a)->Presentation(), nullptr);
    EXPECT_EQ(sorting->Entries().size(), 0u);
    EXPECT_EQ(refresh->Count(), 0u);
}

TEST_F(AgentTreeTest, CreateRequestTravelsUpPastTheCreatorToTheRootFactory)
{
    ITestControl* a = root->Make("a", rootRect);
    a->MakeChild("b");
    auto* b = AsTest(a->Children()[0]);

    ITestControl* received = nullptr;
    int calls = 0;
    b->CreateChild<ITestControl, TestOptions>(
        [&](ITestControl& c)
        {
            received = &c;
            ++calls;
            // When the callback runs the new child is already the last one.
            EXPECT_EQ(b->Children().back(), &c);
        },
        TestOptions{"c"}, nullptr);

    ASSERT_NE(received, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received->Name(), "c");
    EXPECT_EQ(received->ParentMediator(), b);
    EXPECT_EQ(b->Children().size(), 1u);
    // The creator's own Notify never saw the request; its ancestors did.
    EXPECT_TRUE(std::none_of(b->Seen().begin(), b->Seen().end(), [](const std::string& s) { return s == "create"; }));
    // b's own request went from a's factory to a's parent; c's request passed a.
    EXPECT_EQ(std::count(a->Seen().begin(), a->Seen().end(), "create"), 1);
    // Without a root rectangle the new view goes under the creator's own view.
    EXPECT_EQ(AsTest(received)->Presentation()->GetRectTransform()->gameObject()->parent(),
              b->Presentation()->GetRectTransform()->gameObject());
}

TEST_F(AgentTreeTest, NullCompletionStillJoinsTheList)
{
    ITestControl* a = root->Make("a", rootRect);
    AsTest(a)->CreateChild<ITestControl, TestOptions>(nullptr, TestOptions{"b"}, nullptr);
    ASSERT_EQ(a->Children().size(), 1u);
    EXPECT_EQ(AsTest(a->Children()[0])->Name(), "b");
}

/// A mediator that swallows everything (answers nothing).
class Swallower : public IMediator
{
public:
    int seen = 0;
    void Notify(const EventArgumentPtr&) override { ++seen; }
};

TEST_F(AgentTreeTest, AgentNobodyTakesFromItsRequestIsDisposedWhole)
{
    // A request sent as it was made (its completion does nothing) or with its completion cleared:
    // nobody owns the new agent, so it goes whole instead of leaving its view behind in the scene
    // and in the managers.
    for (const bool cleared : {false, true})
    {
        SCOPED_TRACE(cleared ? "completion cleared" : "completion as made");
        Journal().clear();
        CreateControlEventArgument<ITestControl, TestOptions> request(TestOptions{"stray"});
        request.PresentationRoot = rootRect;
        if (cleared)
        {
            request.OnComplete = nullptr;
        }
        agents->Create(request);
        EXPECT_EQ(Journal(),
                  (std::vector<std::string>{"stray.OnDispose", "stray.view.Destroy", "stray.data.Dispose"}));
        ControlFactory::FlushReleased();
        Frame();
        EXPECT_EQ(sorting->Entries().size(), 0u);
        EXPECT_EQ(refresh->Count(), 0u);
    }
}

TEST_F(AgentTreeTest, UnansweredCreateRequestHasNoEffect)
{
    Swallower swallower;
    ControlFactory factory(&swallower, &swallower);
    bool called = false;
    factory.Create<ITestControl, TestOptions>([&](ITestControl&) { called = true; }, TestOptions{"x"}, nullptr, rootRect);
    EXPECT_EQ(swallower.seen, 1);
    EXPECT_FALSE(called);
    EXPECT_TRUE(factory.GetChildren().empty());

    // A control without a parent drops every event, its own create requests included.
    auto view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    auto orphan = MakeControl<TestControl>(view, std::make_unique<TestAbstraction>(), nullptr, "orphan");
    orphan->MakeChild("never");
    orphan->Notify(std::make_shared<PingEventArgument>("lost"));
    EXPECT_TRUE(orphan->Children().empty());
    EXPECT_TRUE(root->events.empty());
    orphan->Dispose();
}

TEST_F(AgentTreeTest, UnknownAgentFailsWithTheFullTypeName)
{
    ControlFactory& factory = root->controlFactory;
    bool called = false;
    try
    {
        factory.Create<IUnknownControl>([&](IUnknownControl&) { called = true; }, nullptr, rootRect);
        FAIL() << "expected out_of_range";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(),
                     "Received unexpected create control event of type: "
                     "ZORVPlatform.PAC.CreateControlEventArgument`1[AgentTests.IUnknownControl]");
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(factory.GetChildren().empty());
    EXPECT_EQ(sorting->Entries().size(), 0u);  // no view was made
}

/// An experience's factory: its own agents first, every other request to the platform's.
class ExperienceAgentFactory : public AgentFactory
{
public:
    using AgentFactory::AgentFactory;
    AgentTable own;
    void Create(CreateControlEventArgument<>& request) override
    {
        if (own.TryCreate(*this, request))
        {
            return;
        }
        AgentFactory::Create(request);
    }
};

class ExperienceOnlyControl : public Control<ITestPresentation, ITestAbstraction>, public virtual IExperienceOnlyControl
{
public:
    using Control::Control;
};

TEST_F(AgentTreeTest, DerivedFactoryAnswersItsOwnAgentsAndPassesTheRest)
{
    auto derived = std::make_shared<ExperienceAgentFactory>(presentations, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            container, nullptr);
    derived->own.Add<CreateControlEventArgument<IExperienceOnlyControl>>(
        1,
        [](AgentFactory& f, CreateControlEventArgument<IExperienceOnlyControl>& request)
        {
            auto* view = f.GetPresentationFactory().Create<TestPresentation>(request.PresentationRoot,
                                                                              request.SortOrderArgument, false);
            AgentFactory::Complete(request, MakeControl<ExperienceOnlyControl>(view, std::make_unique<TestAbstraction>(),
                                                                              request.Parent));
        });
    TestRoot experience(derived);
    IExperienceOnlyControl* own = nullptr;
    experience.controlFactory.Create<IExperienceOnlyControl>([&](IExperienceOnlyControl& c) { own = &c; }, nullptr,
                                                             rootRect);
    EXPECT_NE(own, nullptr);
    EXPECT_NE(experience.Make("platform", rootRect), nullptr);

    // The platform's factory on its own does not know the experience's agent.
    EXPECT_THROW(root->controlFactory.Create<IExperienceOnlyControl>(nullptr, nullptr, rootRect), std::out_of_range);
    experience.controlFactory.Dispose();
}

struct NeedyOptions
{
    std::string name;
    bool makesAChildFirst = false;  // the control is made, with a child of its own, before the failure
};

/// A service nobody binds in the test container.
class IUnboundService
{
public:
    virtual ~IUnboundService() = default;
};

/// Makes the view, then takes a service the container does not hold (as a row does before the
/// experience bound its services).
void BuildNeedyAgent(AgentFactory& factory, CreateControlEventArgument<ITestControl, NeedyOptions>& request)
{
    auto* view = factory.GetPresentationFactory().Create<TestPresentation>(request.PresentationRoot,
                                                                           request.SortOrderArgument, false);
    view->label = request.Options.name;
    auto control = MakeControl<TestControl>(view, std::make_unique<TestAbstraction>(), request.Parent,
                                            request.Options.name);
    if (request.Options.makesAChildFirst)
    {
        control->MakeChild(request.Options.name + ".child");
    }
    factory.GetDependencyContainer().Get<IUnboundService>();
    AgentFactory::Complete(request, std::move(control));
}

TEST_F(AgentTreeTest, ViewOfAnAgentWhoseBuildFailsDoesNotStayBehind)
{
    AgentFactory::PlatformAgents().Add<CreateControlEventArgument<ITestControl, NeedyOptions>>(
        0, &BuildNeedyAgent);
    ITestControl* a = root->Make("a", rootRect);
    Frame();
    const std::size_t before = sorting->Entries().size();

    // The build fails after the view was made (and, in the second case, after the control made a
    // child of its own): the failure reaches the creator and every view made for it goes.
    for (const bool makesAChildFirst : {false, true})
    {
        SCOPED_TRACE(makesAChildFirst ? "with a child" : "view only");
        const auto makeNeedy = [&]
        {
            AsTest(a)->CreateChild<ITestControl, NeedyOptions>(
                nullptr, NeedyOptions{"needy", makesAChildFirst}, nullptr);
        };
        EXPECT_THROW(makeNeedy(), std::runtime_error);
        EXPECT_TRUE(a->Children().empty());
        ControlFactory::FlushReleased();
        Frame();
        EXPECT_EQ(sorting->Entries().size(), before);
        EXPECT_EQ(refresh->Count(), before);
        EXPECT_EQ(AsTest(a)->Presentation()->GetRectTransform()->childCount(), 0);
    }

    // A build that handed its control over keeps its view, even when the creator's callback fails.
    const auto makeWithFailingCallback = [&]
    {
        AsTest(a)->CreateChild<ITestControl, TestOptions>(
            [](ITestControl&) { throw std::logic_error("creator failed"); }, TestOptions{"kept"}, nullptr);
    };
    EXPECT_THROW(makeWithFailingCallback(), std::logic_error);
    ASSERT_EQ(a->Children().size(), 1u);
    Frame();
    EXPECT_NE(AsTest(a->Children()[0])->Presentation(), nullptr);
    EXPECT_EQ(sorting->Entries().size(), before + 1);
}

TEST_F(AgentTreeTest, AgentTableKeepsRowOrderWhateverTheOrderOfAdding)
{
    AgentTable table;
    std::vector<std::string> built;
    // Row 2 (the form with options) derives from row 3's request class; it must be tried first.
    table.Add<CreateControlEventArgument<ITestControl>>(3, [&](AgentFactory&, CreateControlEventArgument<ITestControl>&)
                                                         { built.push_back("plain"); });
    table.Add<CreateControlEventArgument<ITestControl, TestOptions>>(
        2, [&](AgentFactory&, CreateControlEventArgument<ITestControl, TestOptions>&) { built.push_back("options"); });
    EXPECT_EQ(table.RowNumbers(), (std::vector<int>{2, 3}));

    CreateControlEventArgument<ITestControl, TestOptions> withOptions;
    CreateControlEventArgument<ITestControl> plain;
    EXPECT_TRUE(table.TryCreate(*agents, withOptions));
    EXPECT_TRUE(table.TryCreate(*agents, plain));
    EXPECT_EQ(built, (std::vector<std::string>{"options", "plain"}));
    CreateControlEventArgument<IUnknownControl> unknown;
    EXPECT_FALSE(table.TryCreate(*agents, unknown));
}

TEST_F(AgentTreeTest, ChildListCopiesAndRemoval)
{
    ITestControl* a = root->Make("a", rootRect);
    for (const char* n : {"b1", "b2", "b3"})
    {
        a->MakeChild(n);
    }
    auto copy = a->Children();
    copy.pop_back();
    copy.push_back(nullptr);
    EXPECT_EQ(a->Children().size(), 3u);
    EXPECT_NE(a->Children()[2], nullptr);

    auto* t = AsTest(a);
    IControl* b1 = a->Children()[0];
    IControl* b2 = a->Children()[1];
    EXPECT_FALSE(t->RemoveChild(a));  // not a child
    EXPECT_EQ(a->Children().size(), 3u);

    // b1 disposed early and removed: not disposed again with the parent. b2 disposed early
    // without removal: disposed again.
    b1->Dispose();
    EXPECT_TRUE(t->RemoveChild(b1));
    b2->Dispose();
    Journal().clear();
    t->GetControlFactory()->DisposeChildren();
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b1.OnDispose"), 0);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b2.OnDispose"), 1);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b3.OnDispose"), 1);
    EXPECT_TRUE(a->Children().empty());
    EXPECT_GT(ControlFactory::PendingReleases(), 0u);
    ControlFactory::FlushReleased();
    EXPECT_EQ(ControlFactory::PendingReleases(), 0u);
}

TEST_F(AgentTreeTest, ControlsLeavingAListAreFreedByTheFrameLoopAlsoAfterItWasReset)
{
    // A reset of the frame loop sets aside the flush queued for the end of the frame; controls
    // that leave a list afterwards are still freed at the end of the next frame.
    const auto closeOne = [&](const char* name)
    {
        ITestControl* a = root->Make(name, rootRect);
        a->Dispose();
        EXPECT_TRUE(root->controlFactory.RemoveChild(a));
    };
    closeOne("before");
    EXPECT_EQ(ControlFactory::PendingReleases(), 1u);
    Engine::PlayerLoop::Reset(true);
    closeOne("after");
    EXPECT_EQ(ControlFactory::PendingReleases(), 2u);
    Engine::PlayerLoop::Instance().Tick(0.1f);
    EXPECT_EQ(ControlFactory::PendingReleases(), 0u);
}

/// Closes the child that pings it, from inside the child's own event handling.
class ClosingParent : public TestControl
{
public:
    using TestControl::TestControl;
    void Notify(const EventArgumentPtr& argument) override
    {
        if (dynamic_cast<PingEventArgument*>(argument.get()) != nullptr)
        {
            for (IControl* child : GetChildren())
            {
                child->Dispose();
                RemoveChild(child);
                Journal().push_back("closed");
            }
            return;
        }
        TestControl::Notify(argument);
    }
};

TEST_F(AgentTreeTest, AgentClosedFromInsideItsOwnEventIsDisposedAfterTheHandlingReturns)
{
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    auto parent = MakeControl<ClosingParent>(view, std::make_unique<TestAbstraction>(), root.get(), "p");
    parent->MakeChild("child");
    auto* child = AsTest(parent->Children()[0]);
    Journal().clear();
    child->Notify(std::make_shared<PingEventArgument>("close me"));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"closed", "child.OnDispose", "child.view.Destroy", "child.data.Dispose"}));
    EXPECT_TRUE(parent->Children().empty());
    parent->Dispose();
}

struct FarewellOptions
{
    std::string name;
};

/// Tells its parent "bye" while it is disposed.
class FarewellChild : public TestControl
{
public:
    using TestControl::TestControl;

protected:
    void OnDispose() override
    {
        TestControl::OnDispose();
        Notify(std::make_shared<PingEventArgument>("bye"));
    }
};

/// A row's build of a named child of kind `TChild`: its view and data labelled with the name.
template <class TChild, class TOptions>
void BuildNamedChild(AgentFactory& factory, CreateControlEventArgument<ITestControl, TOptions>& request)
{
    auto* view = factory.GetPresentationFactory().Create<TestPresentation>(request.PresentationRoot,
                                                                           request.SortOrderArgument, false);
    view->label = request.Options.name;
    auto data = std::make_unique<TestAbstraction>();
    data->label = request.Options.name;
    AgentFactory::Complete(request,
                           MakeControl<TChild>(view, std::move(data), request.Parent, request.Options.name));
}

/// Reacts to a child's "bye": opens a new child (a popup queue showing the next one) or closes
/// itself (a frame that goes with its content).
class FarewellParent : public TestControl
{
public:
    FarewellParent(ITestPresentation* presentation, IMediator* parent, bool closesWithItsContent)
        : TestControl(presentation, MakeData(), parent, "p"), _closesWithItsContent(closesWithItsContent)
    {
    }
    void Notify(const EventArgumentPtr& argument) override
    {
        if (auto* ping = dynamic_cast<PingEventArgument*>(argument.get());
            ping != nullptr && ping->text == "bye")
        {
            if (_closesWithItsContent)
            {
                Dispose();
            }
            else
            {
                CreateChild<ITestControl, TestOptions>([this](ITestControl&) { ++refills; },
                                                       TestOptions{"next"}, nullptr);
            }
            return;
        }
        TestControl::Notify(argument);
    }
    void MakeFarewellChild(const std::string& name)
    {
        CreateChild<ITestControl, FarewellOptions>(nullptr, FarewellOptions{name}, nullptr);
    }
    int refills = 0;

private:
    static std::unique_ptr<ITestAbstraction> MakeData()
    {
        auto data = std::make_unique<TestAbstraction>();
        data->label = "p";
        return data;
    }
    bool _closesWithItsContent;
};

class FarewellTest : public AgentTreeTest
{
protected:
    void SetUp() override
    {
        AgentTreeTest::SetUp();
        AgentFactory::PlatformAgents().Add<CreateControlEventArgument<ITestControl, FarewellOptions>>(
            0, &BuildNamedChild<FarewellChild, FarewellOptions>);
    }
    std::unique_ptr<FarewellParent> MakeParent(bool closesWithItsContent)
    {
        auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
        view->label = "p";
        auto parent = MakeControl<FarewellParent>(view, root.get(), closesWithItsContent);
        parent->MakeFarewellChild("b1");
        parent->MakeFarewellChild("b2");
        Journal().clear();
        return parent;
    }
};

TEST_F(FarewellTest, NoChildJoinsWhileTheChildrenAreDisposed)
{
    for (const bool wholeControl : {true, false})
    {
        SCOPED_TRACE(wholeControl ? "Dispose" : "DisposeChildren");
        auto parent = MakeParent(false);
        if (wholeControl)
        {
            parent->Dispose();
        }
        else
        {
            parent->GetControlFactory()->DisposeChildren();
            EXPECT_TRUE(parent->Children().empty());
        }
        // The requests made in answer to the disposals were not sent: no child was left to be freed
        // undisposed with the parent's factory.
        EXPECT_EQ(parent->refills, 0);
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "b2.data.Dispose"), 1);
        if (!wholeControl)
        {
            // Afterwards the parent makes children again.
            parent->MakeChild("later");
            EXPECT_EQ(parent->Children().size(), 1u);
            parent->Dispose();
        }
        ControlFactory::FlushReleased();
        Frame();
        EXPECT_EQ(sorting->Entries().size(), 0u);
        EXPECT_EQ(refresh->Count(), 0u);
    }
}

TEST_F(FarewellTest, ControlClosedFromInsideItsOwnDisposalIsDisposedOnce)
{
    auto parent = MakeParent(true);
    parent->Dispose();
    const std::vector<std::string> expected{"p.OnDispose",     "b1.OnDispose",   "b1.view.Destroy",
                                            "b1.data.Dispose", "b2.OnDispose",   "b2.view.Destroy",
                                            "b2.data.Dispose", "p.view.Destroy", "p.data.Dispose"};
    EXPECT_EQ(Journal(), expected);
    EXPECT_TRUE(parent->IsDisposed());
    EXPECT_EQ(parent->GetControlFactory(), nullptr);
    // Disposed again later (not taken out of a list), it runs the whole disposal again.
    Journal().clear();
    parent->Dispose();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"p.OnDispose", "p.view.Destroy", "p.data.Dispose"}));
    ControlFactory::FlushReleased();
}

TEST_F(FarewellTest, ControlClosedByAChildWhileItDisposesItsChildrenLeavesTheWalkWhole)
{
    // The parent's own disposal frees its factory while that factory is still walking the
    // children; the walk ends over its own list without touching the freed factory.
    auto parent = MakeParent(true);
    parent->GetControlFactory()->DisposeChildren();
    for (const char* child : {"b1", "b2"})
    {
        for (const char* step : {".OnDispose", ".view.Destroy", ".data.Dispose"})
        {
            const std::string entry = std::string(child) + step;
            EXPECT_EQ(std::count(Journal().begin(), Journal().end(), entry), 1) << entry;
        }
    }
    EXPECT_TRUE(parent->IsDisposed());
    EXPECT_EQ(parent->GetControlFactory(), nullptr);
    EXPECT_TRUE(parent->Children().empty());
    ControlFactory::FlushReleased();
    Frame();
    EXPECT_EQ(sorting->Entries().size(), 0u);
    EXPECT_EQ(refresh->Count(), 0u);
}

struct FailingOptions
{
    std::string name;
};

/// Fails in its own disposal hook.
class FailingControl : public TestControl
{
public:
    using TestControl::TestControl;

protected:
    void OnDispose() override
    {
        TestControl::OnDispose();
        throw std::runtime_error(Name() + " failed to let go");
    }
};

TEST_F(AgentTreeTest, DisposalThatFailsPartWayStillTakesDownTheWholeTree)
{
    // A hook that throws (the frame loop logs it and goes on) must not leave the rest of the tree
    // undisposed: views in the scene and in the managers, controls freed with them, or a control
    // that can never be disposed again. The first failure is reported once everything went.
    AgentFactory::PlatformAgents().Add<CreateControlEventArgument<ITestControl, FailingOptions>>(
        0, &BuildNamedChild<FailingControl, FailingOptions>);
    struct Case
    {
        const char* name;
        bool parentFails;
        bool onlyChildren;  // DisposeChildren instead of the parent's Dispose
    };
    const Case cases[] = {
        {"a child fails", false, false},
        {"the parent fails", true, false},
        {"a child fails in DisposeChildren", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
        view->label = "p";
        auto data = std::make_unique<TestAbstraction>();
        data->label = "p";
        std::unique_ptr<TestControl> parent =
            c.parentFails ? std::unique_ptr<TestControl>(
                                MakeControl<FailingControl>(view, std::move(data), root.get(), "p"))
                          : MakeControl<TestControl>(view, std::move(data), root.get(), "p");
        parent->MakeChild("b1");
        if (c.parentFails)
        {
            parent->MakeChild("b2");
        }
        else
        {
            parent->CreateChild<ITestControl, FailingOptions>(nullptr, FailingOptions{"b2"}, nullptr);
        }
        parent->MakeChild("b3");
        ASSERT_EQ(parent->Children().size(), 3u);
        Journal().clear();

        if (c.onlyChildren)
        {
            EXPECT_THROW(parent->GetControlFactory()->DisposeChildren(), std::runtime_error);
            EXPECT_TRUE(parent->Children().empty());
            parent->MakeChild("later");  // the factory makes children again afterwards
            EXPECT_EQ(parent->Children().size(), 1u);
            EXPECT_NO_THROW(parent->Dispose());
        }
        else
        {
            EXPECT_THROW(parent->Dispose(), std::runtime_error);
            EXPECT_TRUE(parent->IsDisposed());
            EXPECT_EQ(parent->GetControlFactory(), nullptr);
        }
        for (const char* agent : {"b1", "b2", "b3", "p"})
        {
            for (const char* step : {".OnDispose", ".view.Destroy", ".data.Dispose"})
            {
                const std::string entry = std::string(agent) + step;
                EXPECT_EQ(std::count(Journal().begin(), Journal().end(), entry), 1) << entry;
            }
        }
        ControlFactory::FlushReleased();
        Frame();
        EXPECT_EQ(sorting->Entries().size(), 0u);
        EXPECT_EQ(refresh->Count(), 0u);
    }
}

TEST_F(AgentTreeTest, EventsRouteUpByRuntimeType)
{
    ITestControl* a = root->Make("a", rootRect);
    a->MakeChild("b");
    auto* b = AsTest(a->Children()[0]);
    b->Notify(std::make_shared<LoudPingEventArgument>("x"));
    b->Notify(std::make_shared<PingEventArgument>("y"));
    // b's and a's overrides saw both (a subclass passes the base test), the root told them apart.
    EXPECT_EQ(b->Seen(), (std::vector<std::string>{"ping:x", "ping:y"}));
    EXPECT_EQ(root->events, (std::vector<std::string>{"loud:x", "ping:y"}));
}

TEST_F(AgentTreeTest, SecondPhaseOfConstructionRunsDerivedHooksInOrder)
{
    struct Base : Control<ITestPresentation, ITestAbstraction>
    {
        Base(ITestPresentation* p) : Control(p, std::make_unique<TestAbstraction>(), nullptr) { order.push_back("base ctor"); }
        std::vector<std::string> order;

    protected:
        void OnConstruct() override
        {
            order.push_back("base phase 2");
            Hook();
        }
        virtual void Hook() { order.push_back("base hook"); }
    };
    struct Derived : Base
    {
        using Base::Base;

    protected:
        void OnConstruct() override
        {
            Base::OnConstruct();
            order.push_back("derived phase 2");
        }
        void Hook() override { order.push_back("derived hook"); }
    };
    auto* view = presentations->Create<TestPresentation>(rootRect, nullptr, false);
    auto made = MakeControl<Derived>(view);
    made->CompleteConstruction();  // runs once
    EXPECT_EQ(made->order, (std::vector<std::string>{"base ctor", "base phase 2", "derived hook", "derived phase 2"}));
    made->Dispose();
}

TEST_F(AgentTreeTest, MissingAbTestFrameworkIsReplaced)
{
    EXPECT_NE(agents->GetAbTestFramework(), nullptr);
}

#include "platform/agents-framework/Experience/ParentalGate/ParentalGateEventArguments.h"

TEST_F(AgentTreeTest, FrameworkTypesCarryTheirRegisteredNames)
{
    using namespace ZORVPlatform::Experience::ParentalGate;
    EXPECT_EQ(FullTypeName<EventArgument>(), "ZORVPlatform.PAC.EventArgument");
    EXPECT_EQ(FullTypeName<CloseParentalGateEventArgument>(), "ZORVPlatform.Experience.ParentalGate.CloseParentalGateEventArgument");
    EXPECT_EQ(ShortTypeName<ShowParentalGateEventArgument>(), "ShowParentalGateEventArgument");
    EXPECT_TRUE(Engine::TypeRegistry::Is<EventArgument>(CloseParentalGateEventArgument(true)));
    using WithOptions = CreateControlEventArgument<ITestControl, TestOptions>;
    EXPECT_EQ(FullTypeName<WithOptions>(),
              "ZORVPlatform.PAC.CreateControlEventArgument`2[AgentTests.ITestControl,AgentTests.TestOptions]");
    EXPECT_EQ(ShortTypeName<CreateControlEventArgument<ITestControl>>(), "CreateControlEventArgument`1");
    WithOptions request;
    EXPECT_TRUE(Engine::TypeRegistry::Is<CreateControlEventArgument<ITestControl>>(request));
    EXPECT_TRUE(Engine::TypeRegistry::Is<CreateControlEventArgument<>>(request));
    // Instantiations of generic classes are named from their first use.
    DebugRequestResponse<IControl*>::RegisterType();
    EXPECT_EQ(FullTypeName<DebugRequestResponse<IControl*>>(), "ZORVPlatform.PAC.DebugRequestResponse`1[ZORVPlatform.PAC.IControl]");
    EXPECT_EQ(FullTypeName<IUnknownControl*>(), UnregisteredTypeName);
}
