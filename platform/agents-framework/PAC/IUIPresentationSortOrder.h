#pragma once

#include <memory>

namespace ZORVPlatform
{
class IUISortingManager;
}

namespace ZORVPlatform::PAC
{

/// What a sortable view (or a single UI item) offers the UI sorting manager.
class IUIPresentationSortOrder
{
public:
    virtual ~IUIPresentationSortOrder() = default;
    virtual void SetSortOrder(int sortOrder) = 0;
    virtual int GetSortOrder() = 0;
    virtual std::shared_ptr<IUISortingManager> GetSortingManager() = 0;
};

/// Where a new view goes in the draw order.
enum class InsertType : int
{
    Bellow = 0,
    Above = 1,
    At = 2,
    Bottom = 3,
    Top = 4,
    NoOverride = 5,
    Force = 6,
};

/// The placement of a new view, carried by create requests and read by the UI sorting manager.
/// `Target` is non-owning: the view to place relative to.
class SortOrderArgument
{
public:
    IUIPresentationSortOrder* Target = nullptr;
    InsertType Insert = InsertType::NoOverride;
    int Index = 0;

    SortOrderArgument() = default;
    SortOrderArgument(IUIPresentationSortOrder* target, InsertType insert, int index = 0)
        : Target(target), Insert(insert), Index(index)
    {
    }
    virtual ~SortOrderArgument() = default;
};

using SortOrderArgumentPtr = std::shared_ptr<SortOrderArgument>;

}  // namespace ZORVPlatform::PAC
