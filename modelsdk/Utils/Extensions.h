#pragma once

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Exceptions.h"
#include "engine/io/EnumNames.h"
#include "engine/io/File.h"
#include "engine/io/JsonSerializer.h"
#include "engine/web/Uri.h"
#include "modelsdk/Utils/OrderedStringMap.h"

namespace VEXO::ModelSDK
{

// Text rules. Texts are UTF-8; "characters" are code points.
struct StringExtensions
{
    // The first character upper-cased by the current culture's rules.
    static std::string FirstCharToUpper(const std::string* input);
    static std::string FirstCharToUpper(const std::string& input) { return FirstCharToUpper(&input); }
    // The text before the first stopAt when that is not at the start; else "".
    static std::string GetUntilOrEmpty(const std::string* text, const std::string& stopAt = "-");
    static bool IsCommonPartName(const std::string& name);
    static std::string ToValidFileName(const std::string& text);
    // A name acceptable as a node name in a 3D modelling tool; "" stays "".
    static std::string ToMayaCompatibleName(const std::string& name);
    // The first min(length, maxLength) characters; throws std::out_of_range for a
    // negative maxLength.
    static std::string Truncate(const std::string* value, int maxLength);
};

struct OtherExtensions
{
    // Composite formatting ({0}, {1}, ...) under the invariant culture.
    static std::string FormatInvariant(const std::string& text, const std::vector<std::string>& parameters);

    // At least two elements; reads at most two.
    template <typename Iterator>
    static bool IsMultiple(Iterator first, Iterator last)
    {
        if (first == last)
            return false;
        ++first;
        return first != last;
    }
    template <typename Range>
    static bool IsMultiple(const Range& source)
    {
        return IsMultiple(std::begin(source), std::end(source));
    }

    // Every element whose key occurs more than once: groups of equal keys in
    // the order each key first occurs, elements in source order.
    template <typename T, typename Selector>
    static std::vector<T> Duplicates(const std::vector<T>& source, Selector selector)
    {
        using Key = std::decay_t<decltype(selector(source.front()))>;
        std::vector<Key> order;
        std::map<Key, std::vector<T>> groups;
        for (const auto& item : source)
        {
            Key key = selector(item);
            auto [it, inserted] = groups.try_emplace(key);
            if (inserted)
                order.push_back(key);
            it->second.push_back(item);
        }
        std::vector<T> result;
        for (const auto& key : order)
        {
            const auto& group = groups[key];
            if (group.size() > 1)
                result.insert(result.end(), group.begin(), group.end());
        }
        return result;
    }

    // A lazy sequence holding one item; every enumeration yields it once.
    template <typename T>
    class SingleItemSequence
    {
    public:
        explicit SingleItemSequence(T item) : _item(std::move(item)) {}
        class iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = T;
            using difference_type = std::ptrdiff_t;
            using pointer = const T*;
            using reference = const T&;
            iterator() = default;
            iterator(const T* item, bool end) : _item(item), _end(end) {}
            reference operator*() const { return *_item; }
            pointer operator->() const { return _item; }
            iterator& operator++()
            {
                _end = true;
                return *this;
            }
            iterator operator++(int)
            {
                iterator copy = *this;
                _end = true;
                return copy;
            }
            friend bool operator==(const iterator& a, const iterator& b) { return a._end == b._end; }

        private:
            const T* _item = nullptr;
            bool _end = true;
        };
        iterator begin() const { return iterator(&_item, false); }
        iterator end() const { return iterator(&_item, true); }

    private:
        T _item;
    };

    template <typename T>
    static SingleItemSequence<T> ToIEnumarable(T item)
    {
        return SingleItemSequence<T>(std::move(item));
    }
};

struct DictionaryExtensions
{
    // Every entry of first, then every entry of second assigned over it.
    static OrderedStringMap Merge(const OrderedStringMap* first, const OrderedStringMap* second);

    template <typename K, typename V>
    static std::map<K, V> Merge(const std::map<K, V>* first, const std::map<K, V>* second)
    {
        if (first == nullptr)
            throw Engine::ArgumentNullException("first");
        if (second == nullptr)
            throw Engine::ArgumentNullException("second");
        std::map<K, V> result = *first;
        for (const auto& [k, v] : *second)
            result[k] = v;
        return result;
    }
};

struct UriExtensions
{
    // The URI's text joined with each path by exactly one "/".
    static Engine::Uri Append(const Engine::Uri& uri, const std::vector<std::string>& paths);
};

struct EnumExtensions
{
    // One of the declared values, picked uniformly; safe from several threads.
    template <typename T>
    static T RandomEnum()
    {
        static_assert(Engine::HasEnumNames<T>, "RandomEnum needs a ZORV_ENUM_NAMES table");
        const auto table = ZorvEnumNames(Engine::TypeTag<T>{});
        std::lock_guard<std::mutex> lock(Mutex());
        std::uniform_int_distribution<std::size_t> index(0, table.size() - 1);
        return table[index(Generator())].first;
    }

private:
    static std::mutex& Mutex();
    static std::mt19937& Generator();
};

struct NodeExtensions
{
    // True when parentId has a value equal to id.
    template <typename TId>
    static bool IsSameId(const TId& id, const std::optional<TId>& parentId)
    {
        if (!parentId.has_value())
            return false;
        return parentId.value() == id;
    }

    // The Value of each node, in order.
    template <typename NodePtr>
    static auto Values(const std::vector<NodePtr>& nodes)
    {
        using V = std::decay_t<decltype(nodes.front()->Value)>;
        std::vector<V> values;
        values.reserve(nodes.size());
        for (const auto& n : nodes)
            values.push_back(n->Value);
        return values;
    }
};

// A node of a doubly linked list bounded by two sentinel nodes.
template <typename T>
class DoubleLinkedListNode
{
public:
    DoubleLinkedListNode(DoubleLinkedListNode* left, DoubleLinkedListNode* right, T data)
        : left(left), right(right), data(std::move(data))
    {
        if (left != nullptr)
            left->right = this;
        if (right != nullptr)
            right->left = this;
    }

    // Treats this node as the head sentinel: the data of every node up to
    // (not including) the tail sentinel. A node without a right neighbour
    // gives an empty list.
    std::vector<T> ToStandardList() const
    {
        std::vector<T> list;
        for (const DoubleLinkedListNode* n = right; n != nullptr && n->right != nullptr; n = n->right)
            list.push_back(n->data);
        return list;
    }

    DoubleLinkedListNode* left = nullptr;
    DoubleLinkedListNode* right = nullptr;
    T data;
};

// A file store for records: a small binary envelope (magic, type name,
// payload length) around the record's JSON form. Records take part through
// the engine's JSON serializer and name themselves with JsonTypeName.
struct FileSerializer
{
    template <typename T>
    static void Save(const std::string& filename, const T& data)
    {
        const std::string payload = Engine::JsonConvert::SerializeObject(data);
        Engine::File::WriteAllBytes(filename, Envelope(TypeNameOf<T>(), payload));
    }

    template <typename T>
    static std::optional<T> Load(const std::string& filename)
    {
        try
        {
            if (!Engine::File::Exists(filename))
                return std::nullopt;
            const auto bytes = Engine::File::ReadAllBytes(filename);
            auto content = Open(bytes);
            if (!content || content->first != TypeNameOf<T>())
                return std::nullopt;
            return Engine::JsonConvert::DeserializeObject<T>(content->second);
        }
        catch (const std::exception& error)
        {
            LogLoadFailure(error.what());
            return std::nullopt;
        }
    }

private:
    template <typename T>
    static std::string TypeNameOf()
    {
        if constexpr (requires { std::string_view(T::JsonTypeName); })
            return std::string(T::JsonTypeName);
        else
            return "record";
    }
    static std::vector<std::uint8_t> Envelope(const std::string& typeName, const std::string& payload);
    static std::optional<std::pair<std::string, std::string>> Open(const std::vector<std::uint8_t>& bytes);
    static void LogLoadFailure(const std::string& message);
};

}  // namespace VEXO::ModelSDK
