/*
 * Keeps one item's sort order number and applies it to a canvas, which is looked up on demand and
 * cached. The number is stored first and the canvas updated after, so a number set while there is
 * no canvas is applied again when the component is enabled.
 */
#include "platform/agents-framework/Experience/UIItemSortOrder.h"

#include "engine/scene/GameObject.h"

namespace ZORVPlatform::Experience
{

// A copy takes only the number: it finds its own canvas and starts without a sorting manager.
UIItemSortOrder::UIItemSortOrder(const UIItemSortOrder& other)
    : Engine::Component(other), PAC::IUIPresentationSortOrder(other), _sortOrder(other._sortOrder)
{
}

Engine::Canvas* UIItemSortOrder::Canvas()
{
    if (!_canvas && gameObject() != nullptr)
    {
        // A failed lookup stays null, so the next call searches again.
        _canvas = Engine::Ref<Engine::Canvas>(GetComponent<Engine::Canvas>());
    }
    return _canvas.Get();
}

void UIItemSortOrder::SetSortOrder(int sortOrder)
{
    _sortOrder = sortOrder;
    Engine::Canvas* canvas = Canvas();
    if (canvas == nullptr)
    {
        return;
    }
    if (sortOrder == -1)
    {
        canvas->overrideSorting = false;
        canvas->sortingOrder = 0;
        return;
    }
    canvas->overrideSorting = true;
    canvas->sortingOrder = sortOrder;
}

void UIItemSortOrder::DisableSortOrder()
{
    if (Engine::Canvas* canvas = Canvas())
    {
        canvas->overrideSorting = false;
        canvas->sortingOrder = 0;
    }
    // The canvas no longer shows the number: the next change of the draw order tells it again.
    if (_sortingManager != nullptr)
    {
        _sortingManager->MarkToldApart(this);
    }
}

void UIItemSortOrder::Destroy()
{
    if (_sortingManager != nullptr)
    {
        _sortingManager->Remove(this);
    }
}

void UIItemSortOrder::OnEnable()
{
    SetSortOrder(_sortOrder);
}

}  // namespace ZORVPlatform::Experience
