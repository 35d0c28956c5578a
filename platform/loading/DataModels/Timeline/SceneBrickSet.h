#pragma once

// A set of scene bricks that keeps the order in which its members were added: the end-of-page
// list and the multi-build resolution walk the sets in that order.

#include <cstddef>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
class ScenePart;
}

namespace ZORVPlatform::DataModels
{

template <class T>
class InsertionOrderedSet
{
public:
    InsertionOrderedSet() = default;
    InsertionOrderedSet(std::initializer_list<T> items)
    {
        for (const T& item : items)
        {
            insert(item);
        }
    }
    template <class It>
    InsertionOrderedSet(It first, It last)
    {
        for (; first != last; ++first)
        {
            insert(*first);
        }
    }

    /// True when the item was not in the set yet.
    bool insert(const T& item)
    {
        if (!_index.insert(item).second)
        {
            return false;
        }
        _items.push_back(item);
        return true;
    }
    template <class Range>
    void insert_range(const Range& range)
    {
        for (const auto& item : range)
        {
            insert(item);
        }
    }
    bool erase(const T& item)
    {
        if (_index.erase(item) == 0)
        {
            return false;
        }
        std::erase(_items, item);
        return true;
    }
    bool contains(const T& item) const { return _index.count(item) != 0; }
    void clear()
    {
        _items.clear();
        _index.clear();
    }
    std::size_t size() const { return _items.size(); }
    bool empty() const { return _items.empty(); }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }
    const std::vector<T>& items() const { return _items; }

private:
    std::vector<T> _items;
    std::unordered_set<T> _index;
};

using SceneBrickSet = InsertionOrderedSet<VEXO::ModelSDK::Model::SceneBrick*>;

}  // namespace ZORVPlatform::DataModels
