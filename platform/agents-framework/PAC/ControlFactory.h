#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/agents-framework/PAC/CreateControlEventArgument.h"
#include "platform/agents-framework/PAC/IControl.h"

namespace ZORVPlatform::PAC
{

/// The child registry and create-request sender of one mediator (a control, or the experience
/// root). Children are owned here, in the order their creation completed.
///
/// Controls leaving the registry (`RemoveChild`, `DisposeChildren`, a late answer for a factory
/// that is gone) are not freed at once: their code may still be on the stack (an agent closed from
/// inside its own event handling). They are freed at the end of the frame (`FlushReleased`).
class ControlFactory
{
public:
    /// A control passes itself and its parent; the experience root passes itself twice.
    ControlFactory(IMediator* owner, IMediator* parent);
    ~ControlFactory();
    ControlFactory(const ControlFactory&) = delete;
    ControlFactory& operator=(const ControlFactory&) = delete;

    template <class TControl>
    void Create(std::function<void(TControl&)> onComplete, SortOrderArgumentPtr sortOrderArgument,
                Engine::RectTransform* presentationRoot)
    {
        auto request = std::make_shared<CreateControlEventArgument<TControl>>();
        Prepare<TControl>(*request, std::move(onComplete), std::move(sortOrderArgument), presentationRoot);
        Send(request);
    }

    template <class TControl, class TOptions>
    void Create(std::function<void(TControl&)> onComplete, TOptions options, SortOrderArgumentPtr sortOrderArgument,
                Engine::RectTransform* presentationRoot)
    {
        auto request = std::make_shared<CreateControlEventArgument<TControl, TOptions>>(std::move(options));
        Prepare<TControl>(*request, std::move(onComplete), std::move(sortOrderArgument), presentationRoot);
        Send(request);
    }

    /// Takes the child out of the registry without disposing it; true when it was there. The
    /// control is freed at the end of the frame (dispose it first, or use `TakeChild` to keep it).
    bool RemoveChild(IControl* child);
    /// Takes the child out of the registry and hands it over (null when it was not there).
    std::unique_ptr<IControl> TakeChild(IControl* child);
    /// Disposes every child in list order (each one's subtree before the next), then empties the
    /// list. Children removed meanwhile are not seen; the list being walked never changes. Create
    /// requests made meanwhile are not sent (nothing joins a list that is being disposed).
    void DisposeChildren();
    /// `DisposeChildren`, then forgets owner and parent.
    void Dispose();
    /// A copy of the children in order.
    std::vector<IControl*> GetChildren() const;
    std::size_t ChildCount() const { return _immediateChildren.size(); }

    IMediator* Owner() const { return _owner; }
    IMediator* Parent() const { return _parent; }

    /// Hands a control over to be freed at the end of the frame.
    static void ReleaseLater(std::unique_ptr<IControl> control);
    /// Frees every control handed over so far (the frame loop calls it at the end of the frame;
    /// tests may call it).
    static void FlushReleased();
    static std::size_t PendingReleases();

private:
    template <class TControl>
    void Prepare(CreateControlEventArgument<TControl>& request, std::function<void(TControl&)> onComplete,
                 SortOrderArgumentPtr sortOrderArgument, Engine::RectTransform* presentationRoot)
    {
        request.Parent = _owner;
        request.SortOrderArgument = std::move(sortOrderArgument);
        request.PresentationRoot = presentationRoot;
        std::weak_ptr<ControlFactory*> self = _self;
        request.OnComplete = [self, onComplete = std::move(onComplete)](std::unique_ptr<TControl> control)
        {
            if (control == nullptr)
            {
                return;
            }
            auto factory = self.lock();
            if (factory == nullptr || *factory == nullptr || (*factory)->_disposed ||
                (*factory)->_disposingChildren)
            {
                // Nobody can own it any more.
                Abandon(std::move(control));
                return;
            }
            TControl& created = *control;
            (*factory)->Append(std::move(control));
            if (onComplete)
            {
                onComplete(created);
            }
        };
    }
    void Send(const EventArgumentPtr& request);
    void Append(std::unique_ptr<IControl> child);
    static void Abandon(std::unique_ptr<IControl> control);

    std::vector<std::unique_ptr<IControl>> _immediateChildren;
    IMediator* _owner = nullptr;
    IMediator* _parent = nullptr;
    bool _disposed = false;
    /// Set while `DisposeChildren` runs: no child joins then.
    bool _disposingChildren = false;
    /// Lifetime token seen by completion callbacks of requests this factory sent.
    std::shared_ptr<ControlFactory*> _self;
};

}  // namespace ZORVPlatform::PAC
