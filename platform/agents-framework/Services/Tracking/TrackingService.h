#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "platform/agents-framework/PAC/IDisposable.h"
#include "platform/agents-framework/Services/Tracking/ITrackingContext.h"
#include "platform/agents-framework/Services/Tracking/ScreenTracking.h"

namespace ZORVPlatform
{

/// What the tracking service delivers: the event payload and the contexts that describe its
/// circumstances. The contexts are evaluated when the receiver asks for them (during delivery).
class TrackingEvent
{
public:
    using ContextList = std::vector<Tracking::TrackingContextPtr>;

    TrackingEvent(Tracking::TrackingContextPtr event, std::function<ContextList()> contexts)
        : Event(std::move(event)), _contexts(std::move(contexts))
    {
    }

    Tracking::TrackingContextPtr Event;
    ContextList TrackingContexts() const { return _contexts ? _contexts() : ContextList{}; }

private:
    std::function<ContextList()> _contexts;
};

/// The per-experience hub of usage events: experience-wide contexts grouped by the type under which
/// they were set, the screen bookkeeping, and the `TrackingEvent` subscribers.
class ITrackingService
{
public:
    using Handler = std::function<void(const TrackingEvent&)>;
    virtual ~ITrackingService() = default;

    virtual void TrackEvent(Tracking::TrackingContextPtr event) = 0;
    virtual void TrackEvent(Tracking::TrackingContextPtr event,
                            Tracking::TrackingContextPtr localContext) = 0;
    virtual void TrackEvent(Tracking::TrackingContextPtr event,
                            std::vector<Tracking::TrackingContextPtr> localContexts) = 0;
    virtual Engine::EventHandle AddTrackingEvent(Handler handler) = 0;
    virtual void RemoveTrackingEvent(Engine::EventHandle handle) = 0;
    virtual void UpdateScreen(const std::string& screen) = 0;
    virtual const ScreenState& GetScreenState() const = 0;
    /// Every experience-wide context, group by group; computed when walked.
    virtual std::vector<Tracking::TrackingContextPtr> AllContexts() const = 0;

    /// The first context of group T.
    template <class T>
    bool TryGetContext(std::shared_ptr<T>& value) const
    {
        Tracking::TrackingContextPtr first;
        const bool found = TryGetContextOf(std::type_index(typeid(T)), first);
        value = found ? std::dynamic_pointer_cast<T>(first) : nullptr;
        return found;
    }
    /// Drops group T with all its contexts.
    template <class T>
    void RemoveContext()
    {
        RemoveGroup(std::type_index(typeid(T)));
    }
    /// Adds the context to group T (nothing when the group holds that object already).
    template <class T>
    void SetContext(const std::shared_ptr<T>& context)
    {
        SetContextOf(std::type_index(typeid(T)), context);
    }
    /// Removes that one context from group T; the group stays.
    template <class T>
    void RemoveContext(const std::shared_ptr<T>& context)
    {
        RemoveContextOf(std::type_index(typeid(T)), context);
    }

protected:
    virtual bool TryGetContextOf(std::type_index group, Tracking::TrackingContextPtr& value) const = 0;
    virtual void RemoveGroup(std::type_index group) = 0;
    virtual void SetContextOf(std::type_index group, Tracking::TrackingContextPtr context) = 0;
    virtual void RemoveContextOf(std::type_index group, const Tracking::TrackingContextPtr& context) = 0;
};

class TrackingService final : public ITrackingService, public IDisposable
{
public:
    TrackingService();
    /// The screen the host was showing becomes the current screen and the screen context.
    TrackingService(const std::string& previousScreen, const std::string& previousScreenId);

    void TrackEvent(Tracking::TrackingContextPtr event) override;
    void TrackEvent(Tracking::TrackingContextPtr event, Tracking::TrackingContextPtr localContext) override;
    void TrackEvent(Tracking::TrackingContextPtr event,
                    std::vector<Tracking::TrackingContextPtr> localContexts) override;
    Engine::EventHandle AddTrackingEvent(Handler handler) override
    {
        return TrackingEventHandlers.Add(std::move(handler));
    }
    void RemoveTrackingEvent(Engine::EventHandle handle) override { TrackingEventHandlers.Remove(handle); }
    void UpdateScreen(const std::string& screen) override;
    const ScreenState& GetScreenState() const override { return _screenState; }
    std::vector<Tracking::TrackingContextPtr> AllContexts() const override;
    /// Disposes every disposable context held; the groups stay.
    void Dispose() override;

    Engine::Event<const TrackingEvent&> TrackingEventHandlers;

protected:
    bool TryGetContextOf(std::type_index group, Tracking::TrackingContextPtr& value) const override;
    void RemoveGroup(std::type_index group) override;
    void SetContextOf(std::type_index group, Tracking::TrackingContextPtr context) override;
    void RemoveContextOf(std::type_index group, const Tracking::TrackingContextPtr& context) override;

private:
    struct Group
    {
        std::type_index type;
        std::vector<Tracking::TrackingContextPtr> contexts;
    };
    Group* FindGroup(std::type_index type);
    const Group* FindGroup(std::type_index type) const;
    void Deliver(Tracking::TrackingContextPtr event, std::vector<Tracking::TrackingContextPtr> localContexts);

    // Shared with the lazily evaluated context lists of delivered events.
    std::shared_ptr<std::vector<Group>> _groups = std::make_shared<std::vector<Group>>();
    ScreenState _screenState;
};

/// The inert service: nothing is kept and no handler is ever called.
class NoTrackingService final : public ITrackingService
{
public:
    void TrackEvent(Tracking::TrackingContextPtr) override {}
    void TrackEvent(Tracking::TrackingContextPtr, Tracking::TrackingContextPtr) override {}
    void TrackEvent(Tracking::TrackingContextPtr, std::vector<Tracking::TrackingContextPtr>) override {}
    Engine::EventHandle AddTrackingEvent(Handler handler) override
    {
        return _handlers.Add(std::move(handler));
    }
    void RemoveTrackingEvent(Engine::EventHandle handle) override { _handlers.Remove(handle); }
    void UpdateScreen(const std::string&) override {}
    const ScreenState& GetScreenState() const override { return _screenState; }
    std::vector<Tracking::TrackingContextPtr> AllContexts() const override { return {}; }
    template <class TContext>
    void AddAbGroupContext(const std::shared_ptr<TContext>&)
    {
    }
    template <class TContext>
    void RemoveAbGroupContext(const std::shared_ptr<TContext>&)
    {
    }

protected:
    bool TryGetContextOf(std::type_index, Tracking::TrackingContextPtr& value) const override
    {
        value = nullptr;
        return false;
    }
    void RemoveGroup(std::type_index) override {}
    void SetContextOf(std::type_index, Tracking::TrackingContextPtr) override {}
    void RemoveContextOf(std::type_index, const Tracking::TrackingContextPtr&) override {}

private:
    Engine::Event<const TrackingEvent&> _handlers;
    ScreenState _screenState;
};

}  // namespace ZORVPlatform
