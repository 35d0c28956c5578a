#pragma once
// The element view the model readers walk: a handle to one element of a parsed document
// (null when absent), with exact-name lookups of direct children (elements in no XML
// namespace) and of attributes, over the engine's XML layer.
#include <optional>
#include <string_view>

#include "engine/xml/Xml.h"

namespace VEXO::QUIBLib::Internal
{
class XmlNode
{
public:
    XmlNode() = default;
    XmlNode(Engine::XmlNode node) : _node(node) {}  // NOLINT: a plain wrapper

    explicit operator bool() const { return static_cast<bool>(_node); }
    bool IsNull() const { return !_node; }

    // The element name, or "#comment", "#text", "#cdata-section" for those kinds of node.
    std::string_view Name() const { return _node.Name(); }

    // The first child element of that exact name (null when there is none).
    XmlNode Child(std::string_view name) const { return _node ? XmlNode(_node.Child(name)) : XmlNode(); }

    // Calls f(XmlNode) for every child element of that exact name, in document order.
    template <class F>
    void ForEachChild(std::string_view name, F&& f) const
    {
        if (!_node)
            return;
        for (Engine::XmlNode child : _node.ChildElements(name))
            f(XmlNode(child));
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
        if (!_node)
            return std::nullopt;
        Engine::XmlAttribute a = _node.Attribute(name);
        if (!a)
            return std::nullopt;
        return a.Value();
    }
    bool HasAttribute(std::string_view name) const { return _node && _node.HasAttribute(name); }

    Engine::XmlNode Native() const { return _node; }

private:
    Engine::XmlNode _node;
};
}  // namespace VEXO::QUIBLib::Internal
