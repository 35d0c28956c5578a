#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Object.h"
#include "platform/agents-framework/PAC/Sorting/IUISortingManager.h"

namespace ZORVPlatform
{

/// One entry of the draw order.
struct SortUIObject
{
    PAC::IUIPresentationSortOrder* UIObject = nullptr;
    int SortOrder = 0;
    int OverrideSortOrder = 0;
    /// Liveness of a view that is an engine object: a destroyed one counts as null.
    Engine::Ref<Engine::Object> life;
    bool tracksLife = false;

    bool IsNull() const { return UIObject == nullptr || (tracksLife && !life); }
};

/// Keeps the views of one experience in one list, bottom first, and after every change numbers
/// them 1, 2, 3 … from the bottom, telling each view its number. Views are matched by identity.
/// Make it with `std::make_shared` (views keep a shared reference to it).
class UISortingManager : public IUISortingManager, public std::enable_shared_from_this<UISortingManager>
{
public:
    static constexpr int SORTORDER_START = 1;
    static constexpr int SORTORDER_NO_OVERRIDE = 0;

    void Remove(PAC::IUIPresentationSortOrder* view) override;
    void MoveToFront(PAC::IUIPresentationSortOrder* view) override;
    void InsertBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) override;
    void InsertAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) override;
    void InsertTop(PAC::IUIPresentationSortOrder* view) override;
    void InsertBottom(PAC::IUIPresentationSortOrder* view) override;
    /// Keeps the established placement: the view ends one entry further below the target than
    /// `InsertBellow` would put it (directly below only when the target is the lowest entry).
    void MoveBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) override;
    void MoveAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) override;
    void ForceSortOrder(PAC::IUIPresentationSortOrder* view, int sortOrder) override;
    PAC::IUIPresentationSortOrder* GetFirstPresentationSortOrderByTypeName(std::string_view typeName) override;
    void PrintAllSortOrders() override;
    void Process(PAC::IUIPresentationSortOrder* view, const PAC::SortOrderArgument* argument) override;

    /// Inserts at `index` clamped to 0 … count, then renumbers.
    void InsertAt(PAC::IUIPresentationSortOrder* view, int index);
    /// The largest number held (0 when the list is empty).
    int MaxSortingOrder() const;
    const std::vector<SortUIObject>& Entries() const { return _entries; }

    /// "Name (Type)" for a view on a scene object, else its registered type name.
    static std::string Describe(PAC::IUIPresentationSortOrder* view);
    /// The short class name of a view's runtime class.
    static std::string ClassNameOf(PAC::IUIPresentationSortOrder* view);

private:
    void InsertWithOffset(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target, int offset);
    int IndexOf(PAC::IUIPresentationSortOrder* view) const;
    static SortUIObject MakeEntry(PAC::IUIPresentationSortOrder* view);
    void Renumber();

    std::vector<SortUIObject> _entries;
};

}  // namespace ZORVPlatform
