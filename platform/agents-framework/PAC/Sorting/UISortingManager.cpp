#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

#include <algorithm>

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
    for (std::size_t i = 0; i < _entries.size(); ++i)
    {
        if (_entries[i].UIObject == view && !_entries[i].IsNull())
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void UISortingManager::Renumber()
{
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const SortUIObject& e) { return e.IsNull(); }),
                   _entries.end());
    // Numbers first, then the views: a view that reacts to its number sees a consistent list.
    for (std::size_t i = 0; i < _entries.size(); ++i)
    {
        _entries[i].SortOrder = static_cast<int>(i) + SORTORDER_START;
    }
    const std::vector<SortUIObject> snapshot = _entries;
    for (const SortUIObject& e : snapshot)
    {
        if (!e.IsNull())
        {
            e.UIObject->SetSortOrder(e.SortOrder);
        }
    }
}

void UISortingManager::InsertAt(PAC::IUIPresentationSortOrder* view, int index)
{
    const int clamped = std::clamp(index, 0, static_cast<int>(_entries.size()));
    _entries.insert(_entries.begin() + clamped, MakeEntry(view));
    Renumber();
}

void UISortingManager::InsertWithOffset(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target,
                                        int offset)
{
    const int found = target == nullptr ? -1 : IndexOf(target);
    if (target == nullptr)
    {
        VEXOLogger::LogWarning(GenericCategory, "UISorting Manager InsertWithOffset: targetItem is null");
    }
    if (found < 0)
    {
        _entries.push_back(MakeEntry(view));
    }
    else
    {
        const int at = std::clamp(found + offset, 0, static_cast<int>(_entries.size()));
        _entries.insert(_entries.begin() + at, MakeEntry(view));
    }
    Renumber();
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
    _entries.push_back(MakeEntry(view));
    Renumber();
}

void UISortingManager::InsertBottom(PAC::IUIPresentationSortOrder* view)
{
    _entries.insert(_entries.begin(), MakeEntry(view));
    Renumber();
}

void UISortingManager::MoveToFront(PAC::IUIPresentationSortOrder* view)
{
    const int index = IndexOf(view);
    if (index < 0)
    {
        return;
    }
    SortUIObject entry = _entries[static_cast<std::size_t>(index)];
    _entries.erase(_entries.begin() + index);
    _entries.push_back(entry);
    Renumber();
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
    const int targetIndex = IndexOf(target);
    const int at = std::max(0, targetIndex - 1);
    _entries.insert(_entries.begin() + at, entry);
    Renumber();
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
    _entries.insert(_entries.begin() + at, entry);
    Renumber();
}

void UISortingManager::Remove(PAC::IUIPresentationSortOrder* view)
{
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const SortUIObject& e) { return e.UIObject == view; }),
                   _entries.end());
    Renumber();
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
        view->SetSortOrder(SORTORDER_NO_OVERRIDE);
        return;
    case InsertType::Force:
        view->SetSortOrder(argument->Index);
        return;
    }
    VEXOLogger::LogError(GenericCategory, "Unknown InsertType: " + std::to_string(static_cast<int>(argument->Insert)));
}

int UISortingManager::MaxSortingOrder() const
{
    int max = 0;
    for (const SortUIObject& e : _entries)
    {
        max = std::max(max, e.SortOrder);
    }
    return max;
}

}  // namespace ZORVPlatform
