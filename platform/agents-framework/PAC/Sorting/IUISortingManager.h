#pragma once

#include <string_view>

#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"

namespace ZORVPlatform
{

/// The draw order of one experience's canvases (bottom first, numbered from 1).
class IUISortingManager
{
public:
    virtual ~IUISortingManager() = default;
    virtual void Remove(PAC::IUIPresentationSortOrder* view) = 0;
    virtual void MoveToFront(PAC::IUIPresentationSortOrder* view) = 0;
    virtual void InsertBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) = 0;
    virtual void InsertAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) = 0;
    virtual void InsertTop(PAC::IUIPresentationSortOrder* view) = 0;
    virtual void InsertBottom(PAC::IUIPresentationSortOrder* view) = 0;
    virtual void MoveBellow(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) = 0;
    virtual void MoveAbove(PAC::IUIPresentationSortOrder* view, PAC::IUIPresentationSortOrder* target) = 0;
    virtual void ForceSortOrder(PAC::IUIPresentationSortOrder* view, int sortOrder) = 0;
    virtual PAC::IUIPresentationSortOrder* GetFirstPresentationSortOrderByTypeName(std::string_view typeName) = 0;
    virtual void PrintAllSortOrders() = 0;
    /// Places a new view; `argument` may be null (the view goes on top).
    virtual void Process(PAC::IUIPresentationSortOrder* view, const PAC::SortOrderArgument* argument) = 0;
};

}  // namespace ZORVPlatform
