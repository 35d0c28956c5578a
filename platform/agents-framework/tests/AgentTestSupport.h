#pragma once
// Test agents, a test experience root and a fixture with a clean engine and a captured log.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/RectTransform.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Logging/LogTargets.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents-framework/PAC/PresentationFactory.h"

namespace AgentTests
{

using namespace ZORVPlatform;
using namespace ZORVPlatform::PAC;

/// What the test agents did, in order ("a.OnDispose", "a.view.Destroy", "a.data.Dispose", ...).
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

struct TestOptions
{
    std::string name;
};

class ITestControl : public virtual IControl
{
public:
    virtual const std::string& Name() const = 0;
    virtual void MakeChild(const std::string& name) = 0;
    virtual std::vector<IControl*> Children() const = 0;
    virtual IMediator* ParentMediator() const = 0;
    /// Events that reached this control's own `Notify`.
    virtual const std::vector<std::string>& Seen() const = 0;
};

class ITestPresentation : public virtual IPresentation, public virtual IUIPresentationSortOrder
{
};

class ITestAbstraction : public virtual IAbstraction
{
};

/// A view that records its destruction and layouts.
class TestPresentation : public Presentation, public virtual ITestPresentation
{
public:
    std::string label;
    int layouts = 0;
    int localizations = 0;
    bool naturalScale = false;

    void Destroy() override
    {
        Journal().push_back(label + ".view.Destroy");
        Presentation::Destroy();
    }
    using Presentation::HasPendingSortOrder;

protected:
    void UpdateLayout() override { ++layouts; }
    void UpdateLocalizations() override { ++localizations; }
};

/// A subclass, to test the search by exact type name.
class DerivedTestPresentation : public TestPresentation
{
};

class TestAbstraction : public Abstraction, public virtual ITestAbstraction
{
public:
    std::string label;
    void Dispose() override { Journal().push_back(label + ".data.Dispose"); }
};

/// A control that records its hooks and the events it sees, and answers one kind of event.
class TestControl : public Control<ITestPresentation, ITestAbstraction>, public virtual ITestControl
{
public:
    TestControl(ITestPresentation* presentation, std::unique_ptr<ITestAbstraction> abstraction, IMediator* parent,
                std::string name)
        : Control(presentation, std::move(abstraction), parent), _name(std::move(name))
    {
    }

    const std::string& Name() const override { return _name; }
    void MakeChild(const std::string& name) override
    {
        CreateChild<ITestControl, TestOptions>(nullptr, TestOptions{name}, nullptr);
    }
    std::vector<IControl*> Children() const override { return GetChildren(); }
    IMediator* ParentMediator() const override { return Parent(); }
    const std::vector<std::string>& Seen() const override { return _seen; }

    void Notify(const EventArgumentPtr& argument) override;

    using Control::CreateChild;
    using Control::GetControlFactory;
    using Control::Presentation;
    using Control::RemoveChild;

    /// What `OnHandleDebugRequest` answers (null: not handled).
    DebugResponsePtr ownAnswer;

protected:
    void OnDispose() override { Journal().push_back(_name + ".OnDispose"); }
    DebugResponsePtr OnHandleDebugRequest(DebugRequest& /*request*/) override { return ownAnswer; }

private:
    std::string _name;
    std::vector<std::string> _seen;
};

/// An event the test controls raise.
class PingEventArgument : public EventArgument
{
public:
    std::string text;
    explicit PingEventArgument(std::string t = {}) : text(std::move(t)) {}
};
/// A subclass of it, to test "is" routing.
class LoudPingEventArgument : public PingEventArgument
{
public:
    using PingEventArgument::PingEventArgument;
};

inline void TestControl::Notify(const EventArgumentPtr& argument)
{
    if (auto* create = dynamic_cast<CreateControlEventArgument<>*>(argument.get()))
    {
        (void)create;
        _seen.push_back("create");
    }
    else if (auto* ping = dynamic_cast<PingEventArgument*>(argument.get()))
    {
        _seen.push_back("ping:" + ping->text);
    }
    Control::Notify(argument);
}

/// A control class that only the test "experience" builds.
class IExperienceOnlyControl : public virtual IControl
{
};
class IUnknownControl : public virtual IControl
{
};

/// The root of a test agent tree: answers create requests with its agent factory and records the
/// other events.
class TestRoot : public IMediator
{
public:
    explicit TestRoot(std::shared_ptr<IAgentFactory> factory) : agentFactory(std::move(factory)), controlFactory(this, this) {}

    void Notify(const EventArgumentPtr& argument) override
    {
        if (auto* create = dynamic_cast<CreateControlEventArgument<>*>(argument.get()))
        {
            agentFactory->Create(*create);
            return;
        }
        if (auto* ping = dynamic_cast<PingEventArgument*>(argument.get()))
        {
            events.push_back((dynamic_cast<LoudPingEventArgument*>(ping) ? "loud:" : "ping:") + ping->text);
        }
    }

    ITestControl* Make(const std::string& name, Engine::RectTransform* root)
    {
        ITestControl* made = nullptr;
        controlFactory.Create<ITestControl, TestOptions>([&](ITestControl& c) { made = &c; }, TestOptions{name}, nullptr,
                                                         root);
        return made;
    }

    std::shared_ptr<IAgentFactory> agentFactory;
    ControlFactory controlFactory;
    std::vector<std::string> events;
};

/// Builds a test agent: the view from the default set, or the natural-scale one for names that
/// start with "natural".
void BuildTestAgent(AgentFactory& factory, CreateControlEventArgument<ITestControl, TestOptions>& request);

/// A clean engine, a scene with a root canvas, the factories, and a captured log.
class AgentFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// One frame of the scene and the tween library.
    void Frame(float dt = 0.1f);
    std::vector<std::string> LogMessages(VEXO::ModelSDK::Logging::LogLevel level) const;

    std::shared_ptr<VEXO::ModelSDK::Logging::MemoryTarget> memory;
    Engine::GameObject* canvasObject = nullptr;
    Engine::RectTransform* rootRect = nullptr;
    std::shared_ptr<UISortingManager> sorting;
    std::shared_ptr<HighRefreshRateManager> refresh;
    std::shared_ptr<DependencyContainer> container;
    std::shared_ptr<PresentationFactory> presentations;
    std::shared_ptr<AgentFactory> agents;
    std::unique_ptr<TestRoot> root;
};

}  // namespace AgentTests
