#pragma once
// Create requests: a control asks for a child by sending one of these up the tree; the experience
// root answers it with its agent factory. `CreateControlEventArgument<>` is the untyped base,
// `CreateControlEventArgument<TControl>` names the agent by its control interface and
// `CreateControlEventArgument<TControl, TOptions>` adds its creation options.

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/agents-framework/PAC/EventArgument.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/TypeNames.h"

namespace Engine
{
class RectTransform;
}

namespace ZORVPlatform::PAC
{

template <class... T>
class CreateControlEventArgument;

template <>
class CreateControlEventArgument<> : public EventArgument
{
public:
    /// The UI rectangle under which the new view is placed (non-owning).
    Engine::RectTransform* PresentationRoot = nullptr;
    /// Where the new view's canvas goes in the draw order; may be null.
    SortOrderArgumentPtr SortOrderArgument;

    ~CreateControlEventArgument() override = default;

protected:
    CreateControlEventArgument() = default;
};

namespace detail
{
/// Disposes a new control that no one took from its request (its view leaves the scene) and
/// frees it at the end of the frame.
void DisposeUnclaimedControl(std::unique_ptr<IControl> control);
}  // namespace detail

template <class TControl>
class CreateControlEventArgument<TControl> : public CreateControlEventArgument<>
{
    static_assert(std::is_base_of_v<IControl, TControl>, "TControl must be a control interface");

public:
    /// Receives the new control and takes ownership of it.
    using Completion = std::function<void(std::unique_ptr<TControl>)>;

    /// The mediator that becomes the new control's parent (non-owning).
    IMediator* Parent = nullptr;
    /// A new request starts with one shared callback that keeps nothing: the control it receives
    /// is disposed and freed at the end of the frame, as no one owns it.
    Completion OnComplete = DoNothing();

    CreateControlEventArgument() { RegisterType(); }

    static const Completion& DoNothing()
    {
        static const Completion nothing = [](std::unique_ptr<TControl> control)
        { detail::DisposeUnclaimedControl(std::move(control)); };
        return nothing;
    }
    static const Engine::TypeInfo& RegisterType()
    {
        static const Engine::TypeInfo& info =
            RegisterGenericType<CreateControlEventArgument<TControl>, CreateControlEventArgument<>, TControl>(
                "ZORVPlatform.PAC.CreateControlEventArgument`1");
        return info;
    }
};

template <class TControl, class TOptions>
class CreateControlEventArgument<TControl, TOptions> : public CreateControlEventArgument<TControl>
{
public:
    TOptions Options{};

    CreateControlEventArgument() { RegisterType(); }
    explicit CreateControlEventArgument(TOptions options) : Options(std::move(options)) { RegisterType(); }

    static const Engine::TypeInfo& RegisterType()
    {
        CreateControlEventArgument<TControl>::RegisterType();
        static const Engine::TypeInfo& info =
            RegisterGenericType<CreateControlEventArgument<TControl, TOptions>, CreateControlEventArgument<TControl>,
                                TControl, TOptions>("ZORVPlatform.PAC.CreateControlEventArgument`2");
        return info;
    }
};

}  // namespace ZORVPlatform::PAC
