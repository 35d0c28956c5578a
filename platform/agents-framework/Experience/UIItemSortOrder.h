#pragma once

#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/ui/Canvas.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

namespace ZORVPlatform::Experience
{

/// Lets one UI item (not a whole view) take part in the draw order: the sorting manager hands it a
/// number and the component gives it to the canvas on its scene object.
class UIItemSortOrder : public Engine::Component, public PAC::IUIPresentationSortOrder
{
public:
    UIItemSortOrder() = default;
    UIItemSortOrder(const UIItemSortOrder& other);
    /// An item whose object never became active gets no OnDestroy: it leaves its manager here, so
    /// the manager keeps no entry of a freed item.
    ~UIItemSortOrder() override { Destroy(); }

    /// -1 turns the canvas's override off at order 0; any other value turns it on at that order.
    void SetSortOrder(int sortOrder) override;
    int GetSortOrder() override { return _sortOrder; }
    std::shared_ptr<IUISortingManager> GetSortingManager() override { return _sortingManager; }
    void SetSortingManager(std::shared_ptr<UISortingManager> sortingManager) { _sortingManager = std::move(sortingManager); }
    /// Turns the override off at order 0; the remembered order stays.
    void DisableSortOrder();
    /// Leaves the sorting manager, when it has one.
    void Destroy();
    /// The canvas on the same scene object, looked up on first use.
    Engine::Canvas* Canvas();

protected:
    void OnEnable() override;
    /// Destroyed, the item leaves its manager (as a view does), so the items above move down at once.
    void OnDestroy() override { Destroy(); }

private:
    Engine::Ref<Engine::Canvas> _canvas;
    int _sortOrder = 0;
    std::shared_ptr<UISortingManager> _sortingManager;
};

}  // namespace ZORVPlatform::Experience
