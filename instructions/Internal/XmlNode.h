#pragma once
// The element view the model readers walk: a handle to one element of a parsed document
// (null when absent), with exact-name lookups of direct children (elements in no XML
// namespace) and of attributes, over the engine's XML layer.
//
// A reader asks one element for many attributes and children, most of them absent, so
// the view gathers the element's attributes and child elements once, on first use, and
// answers later lookups from that small table. Pass it by reference to keep the table.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

#include "engine/xml/Xml.h"

namespace VEXO::QUIBLib::Internal
{
// A name the readers look up, with the first eight bytes of its text as one word (the form
// the element view compares first; see XmlNode::PrefixOf). For a literal the word is worked
// out while compiling: most of a read's lookups name an attribute by a literal, through the
// generic parser's readers. Of() takes a name known only at run time. A null name (none given)
// is a valid value that some readers take as "not asked for".
class XmlName
{
public:
    constexpr XmlName(std::nullptr_t) {}  // NOLINT: a null name where a literal may stand
    template <std::size_t N>
    consteval XmlName(const char (&text)[N]) : _text(text), _prefix(WordOf(text))  // NOLINT: literals
    {
    }
    static XmlName Of(const char* text) { return text ? XmlName(text, WordOf(text)) : XmlName(nullptr); }

    const char* Text() const { return _text; }
    uint64_t Prefix() const { return _prefix; }
    explicit operator bool() const { return _text != nullptr; }

    // The first eight bytes of a NUL-terminated name as one word, the bytes past its end zero.
    static constexpr uint64_t WordOf(const char* name)
    {
        uint64_t word = 0;
        for (unsigned i = 0; i < 8 && name[i] != '\0'; ++i)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
        return word;
    }

private:
    constexpr XmlName(const char* text, uint64_t prefix) : _text(text), _prefix(prefix) {}

    const char* _text = nullptr;
    uint64_t _prefix = 0;
};

class XmlNode
{
public:
    // User-provided, so that a null view is not zero-filled.
    XmlNode() {}  // NOLINT(modernize-use-equals-default)
    XmlNode(Engine::XmlNode node) : _node(node) {}  // NOLINT: a plain wrapper
    // A copy refers to the same element; it gathers its own table when used.
    XmlNode(const XmlNode& other) : _node(other._node) {}
    XmlNode& operator=(const XmlNode& other)
    {
        _node = other._node;
        _attributeCount = Unread;
        _childCount = Unread;
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(_node); }
    bool IsNull() const { return !_node; }

    // The element name, or "#comment", "#text", "#cdata-section" for those kinds of node.
    std::string_view Name() const { return _node.Name(); }

    // The first child element of that exact name (null when there is none). Names given as
    // C strings (the readers' literals) are compared without measuring them first.
    XmlNode Child(std::string_view name) const { return ChildImpl(name, PrefixOf(name)); }
    XmlNode Child(const char* name) const { return ChildImpl(name, PrefixOf(name)); }

    // Calls f(XmlNode) for every child element of that exact name, in document order.
    template <class F>
    void ForEachChild(std::string_view name, F&& f) const
    {
        ForEachChildImpl(name, PrefixOf(name), f);
    }
    template <class F>
    void ForEachChild(const char* name, F&& f) const
    {
        ForEachChildImpl(name, PrefixOf(name), f);
    }

    // Calls f(XmlNode) for every child node (elements, comments, text), in document order.
    template <class F>
    void ForEachNode(F&& f) const
    {
        if (!_node)
            return;
        for (Engine::XmlNode child : _node.ChildNodes())
            f(XmlNode(child));
    }

    // Calls f(name, value) for every attribute, in document order.
    template <class F>
    void ForEachAttribute(F&& f) const
    {
        if (!_node)
            return;
        for (Engine::XmlAttribute a : _node.Attributes())
            f(a.Name(), a.Value());
    }

    // The text of the attribute of that exact name; none when the element is null or does
    // not carry it.
    std::optional<std::string_view> Attribute(std::string_view name) const
    {
        return AttributeImpl(name, PrefixOf(name));
    }
    std::optional<std::string_view> Attribute(const char* name) const
    {
        return AttributeImpl(name, PrefixOf(name));
    }
    // A null name finds nothing.
    std::optional<std::string_view> Attribute(XmlName name) const
    {
        if (!name)
            return std::nullopt;
        return AttributeImpl(name.Text(), name.Prefix());
    }
    // The same for an element asked for this one attribute only (a reference's element): its
    // attributes are walked and compared where they lie, without gathering the table that
    // further lookups would read.
    std::optional<std::string_view> SoleAttribute(XmlName name) const
    {
        if (!_node || !name)
            return std::nullopt;
        if (_attributeCount != Unread)
            return AttributeImpl(name.Text(), name.Prefix());
        for (pugi::xml_attribute a = _node.Native().first_attribute(); a; a = a.next_attribute())
            if (NameIs(a.name(), name.Text()))
                return std::string_view(a.value());
        return std::nullopt;
    }
    bool HasAttribute(std::string_view name) const { return Attribute(name).has_value(); }
    bool HasAttribute(const char* name) const { return Attribute(name).has_value(); }
    bool HasAttribute(XmlName name) const { return Attribute(name).has_value(); }

    Engine::XmlNode Native() const { return _node; }

    // Frees the child element `child` and everything under it (see Engine::XmlNode::Remove), for
    // a reader done with a section of a document that it owns. This view gathers its children
    // again on next use; handles to the freed elements are invalid. Not while this view is
    // calling f for its children.
    void ReleaseChild(const XmlNode& child) const
    {
        if (!child || child._node.ParentNode() != _node)
            return;
        _childCount = Unread;
        child._node.Remove();
    }

private:
    // `prefix` is PrefixOf(name).
    template <class Name>
    XmlNode ChildImpl(Name name, uint64_t prefix) const
    {
        if (!_node)
            return XmlNode();
        if (!GatherChildren())
            return XmlNode(MatchingFrom(_node.FirstChild(), name, prefix));
        if (!(_childMask & MaskBit(prefix)))
            return XmlNode();
        for (uint32_t i = 0; i < _childCount; ++i)
            if (_children[i].Prefix == prefix && RestIs(_children[i].Name, name, prefix))
            {
                Engine::XmlNode child = _children[i].Get();
                if (child.IsInNoNamespace())
                    return XmlNode(child);
            }
        return XmlNode();
    }

    template <class Name, class F>
    void ForEachChildImpl(Name name, uint64_t prefix, F& f) const
    {
        if (!_node)
            return;
        if (!GatherChildren())
        {
            for (Engine::XmlNode child = MatchingFrom(_node.FirstChild(), name, prefix); child;
                 child = MatchingFrom(child.NextSibling(), name, prefix))
                f(XmlNode(child));
            return;
        }
        if (!(_childMask & MaskBit(prefix)))
            return;
        for (uint32_t i = 0; i < _childCount; ++i)
            if (_children[i].Prefix == prefix && RestIs(_children[i].Name, name, prefix))
            {
                Engine::XmlNode child = _children[i].Get();
                if (child.IsInNoNamespace())
                    f(XmlNode(child));
            }
    }

    // The first of `node` and its next siblings that is an element of that exact name in no
    // namespace (null when none is): for an element with more children than the table holds,
    // the elements `ChildElements(name)` gives, with the names compared as the table does. Kept
    // out of line: the lookups that use it are inlined into their callers.
    template <class Name>
    [[gnu::noinline]] static Engine::XmlNode MatchingFrom(Engine::XmlNode node, Name name, uint64_t prefix)
    {
        for (; node; node = node.NextSibling())
        {
            const pugi::xml_node native = node.Native();
            if (native.type() != pugi::node_element)
                continue;
            const char* text = native.name();
            if (PrefixOf(text) == prefix && RestIs(text, name, prefix) && node.IsInNoNamespace())
                return node;
        }
        return {};
    }

    template <class Name>
    std::optional<std::string_view> AttributeImpl(Name name, uint64_t prefix) const
    {
        if (!_node)
            return std::nullopt;
        if (!GatherAttributes())
        {
            Engine::XmlAttribute a = _node.Attribute(std::string_view(name));
            if (!a)
                return std::nullopt;
            return a.Value();
        }
        if (!(_attributeMask & MaskBit(prefix)))
            return std::nullopt;
        for (uint32_t i = 0; i < _attributeCount; ++i)
            if (_attributes[i].Prefix == prefix && RestIs(_attributes[i].Name, name, prefix))
                return std::string_view(_attributes[i].Value);
        return std::nullopt;
    }

    static constexpr uint32_t Unread = UINT32_MAX;
    static constexpr uint32_t Overflow = UINT32_MAX - 1;
    static constexpr size_t MaxAttributes = 12;
    static constexpr size_t MaxChildren = 24;

    // Plain entries (no initialisation on construction: a view is made for every element).
    // Each entry keeps the first eight bytes of its name as one word (see PrefixOf), so that a
    // lookup compares words held in the table and reads a name's text only on a match.
    struct AttributeEntry
    {
        uint64_t Prefix;
        const char* Name;
        const char* Value;
    };
    struct ChildEntry
    {
        uint64_t Prefix;
        const char* Name;
        alignas(Engine::XmlNode) unsigned char Node[sizeof(Engine::XmlNode)];

        void Set(const Engine::XmlNode& node) { std::memcpy(Node, &node, sizeof(Engine::XmlNode)); }
        Engine::XmlNode Get() const
        {
            Engine::XmlNode node;
            std::memcpy(static_cast<void*>(&node), Node, sizeof(Engine::XmlNode));
            return node;
        }
    };
    static_assert(std::is_trivially_copyable_v<Engine::XmlNode>);

    // The first eight bytes of a name as one word, the bytes past its end zero: two names of
    // fewer than eight bytes are equal exactly when their words are, longer names when their
    // words and the rest (RestIs) are.
    static uint64_t PrefixOf(const char* name) { return XmlName::WordOf(name); }
    static uint64_t PrefixOf(std::string_view name)
    {
        uint64_t word = 0;
        const size_t n = name.size() < 8 ? name.size() : 8;
        for (size_t i = 0; i < n; ++i)
            word |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
        return word;
    }
    // One of 64 bits for a name's first word: a table's mask has the bits of the names it
    // holds, so that most lookups of an absent name (the common case) end at one test.
    static uint64_t MaskBit(uint64_t prefix) { return uint64_t{1} << ((prefix * 0x9E3779B97F4A7C15ull) >> 58); }

    // With equal words: the names are equal (the bytes past the first eight compared; a name
    // with a NUL inside the first eight equals only a name that ends there).
    static bool RestIs(const char* name, std::string_view expected, uint64_t /*prefix*/)
    {
        const std::string_view head = expected.substr(0, 8);
        if (head.find('\0') != std::string_view::npos)
            return false;  // no element or attribute name holds a NUL
        return expected.size() < 8 || NameIs(name + 8, expected.substr(8));
    }
    static bool RestIs(const char* name, const char* expected, uint64_t prefix)
    {
        // A name of fewer than eight bytes has a zero top byte in its word (names hold no NUL).
        if ((prefix >> 56) == 0)
            return true;
        return NameIs(name + 8, expected + 8);
    }

    // A NUL-terminated name equal to `expected` (no length computed).
    static bool NameIs(const char* name, std::string_view expected)
    {
        for (size_t i = 0; i < expected.size(); ++i)
            if (name[i] != expected[i] || name[i] == '\0')
                return false;
        return name[expected.size()] == '\0';
    }
    // Two NUL-terminated names.
    static bool NameIs(const char* name, const char* expected)
    {
        for (; *expected; ++name, ++expected)
            if (*name != *expected)
                return false;
        return *name == '\0';
    }

    // False when the element has too many attributes for the table (lookups then go to
    // the XML layer directly).
    bool GatherAttributes() const
    {
        if (_attributeCount == Unread)
        {
            uint32_t n = 0;
            uint64_t mask = 0;
            for (pugi::xml_attribute a = _node.Native().first_attribute(); a; a = a.next_attribute())
            {
                if (n == MaxAttributes)
                {
                    n = Overflow;
                    break;
                }
                _attributes[n].Name = a.name();
                _attributes[n].Prefix = PrefixOf(_attributes[n].Name);
                _attributes[n].Value = a.value();
                mask |= MaskBit(_attributes[n].Prefix);
                ++n;
            }
            _attributeMask = mask;
            _attributeCount = n;
        }
        return _attributeCount != Overflow;
    }

    bool GatherChildren() const
    {
        if (_childCount == Unread)
        {
            // Straight over pugixml's siblings (the same elements as `ChildElements()`).
            uint32_t n = 0;
            uint64_t mask = 0;
            for (Engine::XmlNode child = _node.FirstChild(); child; child = child.NextSibling())
            {
                const pugi::xml_node native = child.Native();
                if (native.type() != pugi::node_element)
                    continue;
                if (n == MaxChildren)
                {
                    n = Overflow;
                    break;
                }
                _children[n].Name = native.name();
                _children[n].Prefix = PrefixOf(_children[n].Name);
                _children[n].Set(child);
                mask |= MaskBit(_children[n].Prefix);
                ++n;
            }
            _childMask = mask;
            _childCount = n;
        }
        return _childCount != Overflow;
    }

    Engine::XmlNode _node;
    mutable uint32_t _attributeCount = Unread;
    mutable uint32_t _childCount = Unread;
    mutable uint64_t _attributeMask;
    mutable uint64_t _childMask;
    mutable std::array<AttributeEntry, MaxAttributes> _attributes;
    mutable std::array<ChildEntry, MaxChildren> _children;
};
}  // namespace VEXO::QUIBLib::Internal
