/*
 * Turns small shared pieces of a document into values: a nesting check, name-and-attribute entries
 * and "id;revision" identifiers, all without state, so both readers can call them.
 */
#include "instructions/Loader/KordlReaderCore.h"

#include <string>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib::Internal::Loader
{
namespace
{
// Takes children whatever their names, and copies their texts into strings that do not depend on
// the document. A null node or a missing container gives an empty list.
template <class T, class List = std::vector<T>>
List ReadEntries(const XmlNode& node, const char* containerName)
{
    List list;
    if (!node)
        return list;
    XmlNode container = node.Child(containerName);
    if (!container)
        return list;
    container.ForEachNode([&](XmlNode child) {
        T entry;
        entry.Name = std::string(child.Name());
        child.ForEachAttribute([&](std::string_view name, std::string_view value) {
            entry.Attributes.emplace_back(std::string(name), std::string(value));
        });
        list.push_back(std::move(entry));
    });
    return list;
}
}  // namespace

void CheckDepth(int depth, const char* what)
{
    if (depth > MaxNestingDepth)
        throw FormatException(std::string(what) + " nested deeper than " + std::to_string(MaxNestingDepth) +
                              " levels");
}

std::vector<Meta> ReadMetas(const XmlNode& node)
{
    return ReadEntries<Meta>(node, "Meta");
}

ModelList<Behavior> ReadBehaviors(const XmlNode& node)
{
    return ReadEntries<Behavior, ModelList<Behavior>>(node, "Behaviors");
}

// "3001;2" gives id 3001 and revision "2". "3001" and "3001;2;1" throw, having no semicolon or a
// second one.
Identifier ParseIdentifier(const XmlNode& node, XmlName idAttributeName)
{
    auto text = node.Attribute(idAttributeName);
    if (!text)
        return Identifier();
    const size_t semi = text->find(';');
    if (semi == std::string_view::npos || text->find(';', semi + 1) != std::string_view::npos)
        throw FormatException("Invalid identifier " + std::string(*text));
    return Identifier(GenericParser::ParseInt(text->substr(0, semi)), ModelText(text->substr(semi + 1)));
}
}  // namespace VEXO::QUIBLib::Internal::Loader
