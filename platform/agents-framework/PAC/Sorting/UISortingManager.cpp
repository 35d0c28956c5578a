#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

#include <algorithm>

#include "engine/core/ScopeExit.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents-framework/PAC/TypeNames.h"

namespace ZORVPlatform
{

namespace
{
constexpr const char* GenericCategory = "ZORVPlatform.Generic";
using VEXO::ModelSDK::VEXOLogger;
}  // namespace

SortUIObject UISortingManager::MakeEntry(PAC::IUIPresentationSortOrder* view)
{
    SortUIObject entry;
    entry.UIObject = view;
    if (auto* object = dynamic_cast<Engine::Object*>(view))
    {
        entry.life = Engine::Ref<Engine::Object>(object);
        entry.tracksLife = true;
    }
    return entry;
}

int UISortingManager::IndexOf(PAC::IUIPresentationSortOrder* view) const
{
    const auto held = _held.find(view);
    if (held == _held.end())
    {
        return -1;
    }
    if (held->second == 1)
    {
        // Held once: looked for from the top, where views come and go.
        for (std::size_t i = _entries.size(); i-- > 0;)
        {
            if (_entries[i].UIObject == view)
            {
                return _entries[i].IsNull() ? -1 : static_cast<int>(i);
            }
        }
        return -1;
    }
    for (std::size_t i = 0; i < _entries.size(); ++i)
    {
        if (_entries[i].UIObject == view && !_entries[i].IsNull())
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void UISortingManager::Insert(std::size_t at, PAC::IUIPresentationSortOrder* view)
{
    const auto it = _entries.insert(_entries.begin() + static_cast<std::ptrdiff_t>(at), MakeEntry(view));
    ++_held[view];
    if (it->tracksLife)
    {
        ++it->life.LifeRecord()->watchers;  // its destruction while listed moves WatchedDestroyedCount
        ++_tracked;
        if (!it->life)
        {
            _destroyedSeen = ~uint64_t{0};  // placed already destroyed: look at the next renumbering
        }
    }
    _nullViews += view == nullptr ? 1 : 0;
}

UISortingManager::~UISortingManager()
{
    // The views still listed are watched no more.
    for (const SortUIObject& entry : _entries)
        if (entry.tracksLife)
            --entry.life.LifeRecord()->watchers;
}

void UISortingManager::Erase(std::size_t at)
{
    Forget(_entries[at]);
    _entries.erase(_entries.begin() + static_cast<std::ptrdiff_t>(at));
}

void UISortingManager::Forget(const SortUIObject& entry)
{
    if (entry.tracksLife)
    {
        --entry.life.LifeRecord()->watchers;
    }
    if (const auto held = _held.find(entry.UIObject); held != _held.end() && --held->second == 0)
    {
        _held.erase(held);
    }
    _tracked -= entry.tracksLife ? 1 : 0;
    _nullViews -= entry.UIObject == nullptr ? 1 : 0;
    _forced -= entry.forced ? 1 : 0;
}

template <class Pred>
std::size_t UISortingManager::EraseWhere(Pred&& erase)
{
    // One pass: the entries kept close up in order.
    std::size_t from = _entries.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < _entries.size(); ++i)
    {
        if (erase(_entries[i]))
        {
            Forget(_entries[i]);
            from = std::min(from, kept);
        }
        else
        {
            if (kept != i)
            {
                _entries[kept] = std::move(_entries[i]);
            }
            ++kept;
        }
    }
    _entries.resize(kept);
    return from;
}

void UISortingManager::Renumber(std::size_t from)
{
    // Null entries leave the list; they can be there only when a null view was placed or an
    // engine object was destroyed since the last look.
    if (_nullViews > 0 || (_tracked > 0 && Engine::Object::WatchedDestroyedCount() != _destroyedSeen))
    {
        _destroyedSeen = Engine::Object::WatchedDestroyedCount();
        from = std::min(from, EraseWhere([](const SortUIObject& e) { return e.IsNull(); }));
    }
    // A forced number is replaced by the list number: every entry is looked at then.
    if (_forced > 0)
    {
        from = 0;
        _forced = 0;
    }
    from = std::min(from, _entries.size());
    // Numbers first, then the views: a view that reacts to its number sees a consistent list.
    for (std::size_t i = from; i < _entries.size(); ++i)
    {
        _entries[i].SortOrder = static_cast<int>(i) + SORTORDER_START;
        _entries[i].forced = false;
    }
    // The views are told from the live list: a change made from inside a view's SetSortOrder
    // (a view placed, moved, or destroyed and so removed) has numbered the list already and only
    // moves the position back, so every view is told its final number, and a view that left the
    // list is not told at all.
    if (_telling)
    {
        _telling = std::min(*_telling, from);
        return;
    }
    _telling = from;
    const Engine::ScopeExit done([this] { _telling.reset(); });
    while (*_telling < _entries.size())
    {
        const SortUIObject e = _entries[(*_telling)++];  // a copy: the call may change the list
        if (!e.IsNull())
        {
            e.UIObject->SetSortOrder(e.SortOrder);
        }
    }
}

void UISortingManager::InsertAt(PAC::IUIPresentationSortOrder* view, int index)
{
    const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(_entries.size())));
    Insert(at, view);
    Renumber(at);
}

void UISortingManager::InsertWithOffset(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target,
                                        int offset)
{
    const int found = target == nullptr ? -1 : IndexOf(target);
    if (target == nullptr)
    {
        VEXOLogger::LogWarning(GenericCategory, "UISorting Manager InsertWithOffset: targetItem is null");
    }
    const std::size_t at = found < 0 ? _entries.size()
                                     : static_cast<std::size_t>(
                                           std::clamp(found + offset, 0, static_cast<int>(_entries.size())));
    Insert(at, view);
    Renumber(at);
}

void UISortingManager::InsertBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target)
{
    InsertWithOffset(view, target, 0);
}

void UISortingManager::InsertAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target)
{
    InsertWithOffset(view, target, 1);
}

void UISortingManager::InsertTop(PAC::IUIPresentationSortOrder* view)
{
    Insert(_entries.size(), view);
    Renumber(_entries.size() - 1);
}

void UISortingManager::InsertBottom(PAC::IUIPresentationSortOrder* view)
{
    Insert(0, view);
    Renumber(0);
}

void UISortingManager::MoveToFront(PAC::IUIPresentationSortOrder* view)
{
    const int index = IndexOf(view);
    if (index < 0)
    {
        return;
    }
    // The entry keeps its record (and its place in the counts); only its position changes.
    const auto from = static_cast<std::size_t>(index);
    std::rotate(_entries.begin() + index, _entries.begin() + index + 1, _entries.end());
    Renumber(from);
}

void UISortingManager::MoveBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target)
{
    const int index = IndexOf(view);
    if (index < 0 || IndexOf(target) < 0)
    {
        return;
    }
    SortUIObject entry = _entries[static_cast<std::size_t>(index)];
    _entries.erase(_entries.begin() + index);
    const int at = std::max(0, IndexOf(target) - 1);
    _entries.insert(_entries.begin() + at, std::move(entry));
    Renumber(static_cast<std::size_t>(std::min(index, at)));
}

void UISortingManager::MoveAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target)
{
    const int index = IndexOf(view);
    if (index < 0 || IndexOf(target) < 0)
    {
        return;
    }
    SortUIObject entry = _entries[static_cast<std::size_t>(index)];
    _entries.erase(_entries.begin() + index);
    const int at = IndexOf(target) + 1;
    _entries.insert(_entries.begin() + at, std::move(entry));
    Renumber(static_cast<std::size_t>(std::min(index, at)));
}

void UISortingManager::Remove(PAC::IUIPresentationSortOrder* view)
{
    std::size_t from = _entries.size();
    const auto held = _held.find(view);
    const int count = held == _held.end() ? 0 : held->second;
    if (count == 1)
    {
        // Held once: looked for from the top.
        for (std::size_t i = _entries.size(); i-- > 0;)
        {
            if (_entries[i].UIObject == view)
            {
                Erase(i);
                from = i;
                break;
            }
        }
    }
    else if (count > 1)
    {
        // Every entry holding the view, in one pass.
        from = EraseWhere([view](const SortUIObject& e) { return e.UIObject == view; });
    }
    Renumber(from);
}

void UISortingManager::MarkToldApart(PAC::IUIPresentationSortOrder* view)
{
    // The list leaves the view's entry as it is, but the view now shows another number: the
    // next change tells every entry its number again, as after a forced order.
    const int index = IndexOf(view);
    if (index < 0)
    {
        return;
    }
    SortUIObject& entry = _entries[static_cast<std::size_t>(index)];
    if (!entry.forced)
    {
        entry.forced = true;
        ++_forced;
    }
}

void UISortingManager::ForceSortOrder(PAC::IUIPresentationSortOrder* view, int sortOrder)
{
    const int index = IndexOf(view);
    if (index < 0)
    {
        return;
    }
    SortUIObject& entry = _entries[static_cast<std::size_t>(index)];
    entry.OverrideSortOrder = sortOrder;
    entry.SortOrder = sortOrder;
    if (!entry.forced)
    {
        entry.forced = true;
        ++_forced;
    }
    view->SetSortOrder(sortOrder);
}

std::string UISortingManager::ClassNameOf(PAC::IUIPresentationSortOrder* view)
{
    if (view == nullptr)
    {
        return {};
    }
    if (auto* object = dynamic_cast<Engine::Object*>(view))
    {
        return object->GetTypeName();
    }
    return PAC::ShortTypeNameOf(*view);
}

std::string UISortingManager::Describe(PAC::IUIPresentationSortOrder* view)
{
    if (view == nullptr)
    {
        return {};
    }
    if (auto* component = dynamic_cast<Engine::Component*>(view))
    {
        if (!Engine::IsAlive(component))
        {
            return "null";
        }
        return component->gameObject()->name + " (" + component->GetTypeName() + ")";
    }
    return PAC::FullTypeNameOf(*view);
}

PAC::IUIPresentationSortOrder* UISortingManager::GetFirstPresentationSortOrderByTypeName(std::string_view typeName)
{
    for (const SortUIObject& e : _entries)
    {
        if (!e.IsNull() && ClassNameOf(e.UIObject) == typeName)
        {
            return e.UIObject;
        }
    }
    return nullptr;
}

void UISortingManager::PrintAllSortOrders()
{
    VEXOLogger::LogInfo(GenericCategory, "PrintAllSortOrders");
    for (const SortUIObject& e : _entries)
    {
        VEXOLogger::LogInfo(GenericCategory, "SortOrder: " + std::to_string(e.SortOrder) + " UIObject: " +
                                                 (e.IsNull() ? std::string() : Describe(e.UIObject)));
    }
}

void UISortingManager::Process(PAC::IUIPresentationSortOrder* view, const PAC::SortOrderArgument* argument)
{
    using PAC::InsertType;
    if (argument == nullptr)
    {
        InsertAt(view, static_cast<int>(_entries.size()));
        VEXOLogger::LogDebug(GenericCategory, "No Sorting Override for {0}. Inserting at: {1}", Describe(view),
                             static_cast<int>(_entries.size()));
        return;
    }
    switch (argument->Insert)
    {
    case InsertType::Bellow:
        InsertBellow(view, argument->Target);
        return;
    case InsertType::Above:
        InsertAbove(view, argument->Target);
        return;
    case InsertType::At:
        InsertAt(view, argument->Index);
        return;
    case InsertType::Bottom:
        InsertBottom(view);
        return;
    case InsertType::Top:
        InsertTop(view);
        return;
    case InsertType::NoOverride:
        if (view != nullptr)
        {
            MarkToldApart(view);
            view->SetSortOrder(SORTORDER_NO_OVERRIDE);
        }
        return;
    case InsertType::Force:
        if (view != nullptr)
        {
            MarkToldApart(view);
            view->SetSortOrder(argument->Index);
        }
        return;
    }
    VEXOLogger::LogError(GenericCategory, "Unknown InsertType: " + std::to_string(static_cast<int>(argument->Insert)));
}

int UISortingManager::MaxSortingOrder() const
{
    if (_entries.empty())
    {
        return 0;
    }
    int max = _entries.front().SortOrder;
    for (const SortUIObject& e : _entries)
    {
        max = std::max(max, e.SortOrder);
    }
    return max;
}

}  // namespace ZORVPlatform
