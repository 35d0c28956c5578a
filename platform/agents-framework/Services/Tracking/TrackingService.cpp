/*
 * Keeps shared contexts grouped by type and sends usage events to the subscribed handlers. The
 * TrackEvent overloads all end in Deliver, which wraps the payload with a function that gathers
 * the shared contexts, then the local ones, when a handler asks. The group list sits behind a
 * shared_ptr: delivered records watch it through a weak_ptr, and UpdateScreen uses its expiry to
 * notice that the service was destroyed during a call.
 */
#include "platform/agents-framework/Services/Tracking/TrackingService.h"

#include <algorithm>

#include "engine/io/Guid.h"

namespace ZORVPlatform
{

using Tracking::TrackingContextPtr;

TrackingService::TrackingService() = default;

// Fills the screen state without sending a view. After ("menu", "7"), UpdateScreen("build")
// therefore reports "menu" and "7" as the previous screen.
TrackingService::TrackingService(const std::string& previousScreen, const std::string& previousScreenId)
{
    _screenState.CurrentScreen = TrackingScreen{previousScreen, previousScreenId};
    auto context = std::make_shared<Tracking::ScreenContext>();
    context->Id = previousScreenId;
    context->Name = previousScreen;
    // The group follows from the pointer's static type. Held as a TrackingContextPtr, the context
    // would land in another group and UpdateScreen would not find it.
    SetContext(context);
}

// The returned pointer points into the vector, so adding or removing a group invalidates it.
TrackingService::Group* TrackingService::FindGroup(std::type_index type)
{
    for (auto& group : *_groups)
    {
        if (group.type == type)
        {
            return &group;
        }
    }
    return nullptr;
}

const TrackingService::Group* TrackingService::FindGroup(std::type_index type) const
{
    return const_cast<TrackingService*>(this)->FindGroup(type);
}

bool TrackingService::TryGetContextOf(std::type_index group, TrackingContextPtr& value) const
{
    const Group* found = FindGroup(group);
    // A group emptied by RemoveContextOf counts as not found, the same as a missing one.
    if (!found || found->contexts.empty())
    {
        value = nullptr;
        return found != nullptr && !found->contexts.empty();
    }
    value = found->contexts.front();
    return true;
}

void TrackingService::RemoveGroup(std::type_index group)
{
    auto& groups = *_groups;
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [&](const Group& g) { return g.type == group; }),
        groups.end());
}

void TrackingService::SetContextOf(std::type_index group, TrackingContextPtr context)
{
    // Ignoring null here keeps null entries and needless empty groups out of the list.
    if (!context)
    {
        return;
    }
    if (Group* found = FindGroup(group))
    {
        // Compares pointers, not contents: two separate objects with equal data are both kept.
        if (std::find(found->contexts.begin(), found->contexts.end(), context) == found->contexts.end())
        {
            found->contexts.push_back(std::move(context));
        }
        return;
    }
    _groups->push_back(Group{group, {std::move(context)}});
}

void TrackingService::RemoveContextOf(std::type_index group, const TrackingContextPtr& context)
{
    if (Group* found = FindGroup(group))
    {
        auto it = std::find(found->contexts.begin(), found->contexts.end(), context);
        if (it != found->contexts.end())
        {
            found->contexts.erase(it);
        }
    }
}

std::vector<TrackingContextPtr> TrackingService::AllContexts() const
{
    std::vector<TrackingContextPtr> all;
    for (const auto& group : *_groups)
    {
        all.insert(all.end(), group.contexts.begin(), group.contexts.end());
    }
    return all;
}

void TrackingService::Deliver(TrackingContextPtr event, std::vector<TrackingContextPtr> localContexts)
{
    // Without subscribers the event is dropped, not queued for a later handler.
    if (TrackingEventHandlers.Empty())
    {
        return;
    }
    // A strong pointer would keep the groups alive after the service and defeat the expiry check
    // in UpdateScreen. Once they are gone, a stored record yields its local contexts alone.
    std::weak_ptr<std::vector<Group>> groups = _groups;
    TrackingEvent record(std::move(event),
                         [groups, local = std::move(localContexts)]()
                         {
                             std::vector<TrackingContextPtr> all;
                             if (auto held = groups.lock())
                             {
                                 for (const auto& group : *held)
                                 {
                                     all.insert(all.end(), group.contexts.begin(), group.contexts.end());
                                 }
                             }
                             all.insert(all.end(), local.begin(), local.end());
                             return all;
                         });
    TrackingEventHandlers.Invoke(record);
}

void TrackingService::TrackEvent(TrackingContextPtr event)
{
    Deliver(std::move(event), {});
}

void TrackingService::TrackEvent(TrackingContextPtr event, TrackingContextPtr localContext)
{
    Deliver(std::move(event), {std::move(localContext)});
}

void TrackingService::TrackEvent(TrackingContextPtr event, std::vector<TrackingContextPtr> localContexts)
{
    Deliver(std::move(event), std::move(localContexts));
}

void TrackingService::UpdateScreen(const std::string& screen)
{
    std::shared_ptr<Tracking::ScreenContext> context;
    if (!TryGetContext(context) || !context)
    {
        // Clears the group first, because SetContext appends and lookups return the front entry.
        // This first call leaves the screen state untouched, so a default-constructed service
        // sends its first view on the third call.
        RemoveContext<Tracking::ScreenContext>();
        auto created = std::make_shared<Tracking::ScreenContext>();
        created->Id = screen;
        SetContext(created);
        return;
    }
    _screenState.PreviousScreen = _screenState.CurrentScreen;
    // Each call draws a new id, so showing the same screen twice gives two distinct visits. The
    // old value must be copied to PreviousScreen before this line.
    _screenState.CurrentScreen = TrackingScreen{screen, Engine::Guid::NewGuid().ToString()};
    if (_screenState.PreviousScreen && _screenState.CurrentScreen)
    {
        auto view = std::make_shared<Tracking::ScreenView>();
        view->Id = _screenState.CurrentScreen->Id;
        view->Name = _screenState.CurrentScreen->Name;
        view->PreviousId = _screenState.PreviousScreen->Id;
        view->PreviousName = _screenState.PreviousScreen->Name;
        // A handler may drop the service on the view it receives: the groups die with the
        // service, and nothing of it is touched after that.
        const std::weak_ptr<std::vector<Group>> alive = _groups;
        // Sent before the context is updated, so handlers that read contexts during delivery still
        // see the screen being left.
        TrackEvent(view);
        if (alive.expired())
        {
            return;
        }
    }
    context->Id = _screenState.CurrentScreen->Id;
    context->Name = _screenState.CurrentScreen->Name;
}

void TrackingService::Dispose()
{
    for (const auto& group : *_groups)
    {
        for (const auto& context : group.contexts)
        {
            // Contexts need not be disposable; the cast skips those that are not. An object set
            // under two types is reached twice.
            if (auto* disposable = dynamic_cast<IDisposable*>(context.get()))
            {
                disposable->Dispose();
            }
        }
    }
}

}  // namespace ZORVPlatform
