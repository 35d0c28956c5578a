#pragma once

#include <memory>
#include <cstdint>
#include <string>
#include <optional>
#include <unordered_map>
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
    /// `SortOrder` was forced and is not the entry's list number.
    bool forced = false;

    bool IsNull() const { return UIObject == nullptr || (tracksLife && !life); }
};

/// Keeps the views of one experience in one list, bottom first, and after every change numbers
/// them 1, 2, 3 … from the bottom, telling each view its number. Views are matched by identity.
/// Make it with `std::make_shared` (views keep a shared reference to it).
///
/// A change costs what it touches: the entries below the changed position keep their numbers
/// and are not told again (a view given another number by `ForceSortOrder` is told its list
/// number at the next change); views are found from the top of the list, where the changes
/// happen; the list is searched for destroyed views only when one of the engine objects it
/// lists was destroyed since the last look (it watches them), and swept in one pass.
class UISortingManager : public IUISortingManager, public std::enable_shared_from_this<UISortingManager>
{
public:
    UISortingManager() = default;
    UISortingManager(const UISortingManager&) = delete;
    UISortingManager& operator=(const UISortingManager&) = delete;
    ~UISortingManager() override;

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
    /// For a listed view that shows something other than its number (told a number from outside
    /// the list, or its canvas override switched off): the next change tells every view its
    /// number again, as a full renumbering does.
    void MarkToldApart(PAC::IUIPresentationSortOrder* view);

    /// "Name (Type)" for a view on a scene object, else its registered type name.
    static std::string Describe(PAC::IUIPresentationSortOrder* view);
    /// The short class name of a view's runtime class.
    static std::string ClassNameOf(PAC::IUIPresentationSortOrder* view);

private:
    void InsertWithOffset(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target, int offset);
    int IndexOf(PAC::IUIPresentationSortOrder* view) const;
    static SortUIObject MakeEntry(PAC::IUIPresentationSortOrder* view);
    /// Renumbers from position `from` up (the entries below it are unchanged), after dropping
    /// null entries, and tells the views whose number changed.
    void Renumber(std::size_t from);
    void Insert(std::size_t at, PAC::IUIPresentationSortOrder* view);
    void Erase(std::size_t at);
    /// The counts of an entry that leaves the list (`Erase` and the sweep of null entries).
    void Forget(const SortUIObject& entry);
    /// Erases every entry for which `erase(entry)` holds, in one pass, and returns the lowest
    /// position that changed (the list's length when none did).
    template <class Pred>
    std::size_t EraseWhere(Pred&& erase);

    std::vector<SortUIObject> _entries;
    /// Entries per view (null views included), to know when a view is held once.
    std::unordered_map<PAC::IUIPresentationSortOrder*, int> _held;
    /// Entries whose number was forced (`ForceSortOrder`, or told from outside the list) since
    /// the last renumbering.
    std::size_t _forced = 0;
    /// Entries whose view is an engine object (they turn null when it is destroyed), and
    /// entries of a null view.
    std::size_t _tracked = 0;
    std::size_t _nullViews = 0;
    uint64_t _destroyedSeen = 0;
    /// While views are told their numbers: the next position to tell. A change made from inside
    /// a view's `SetSortOrder` renumbers the list and only moves this back.
    std::optional<std::size_t> _telling;
};

}  // namespace ZORVPlatform
