#pragma once
// Metadata and behaviour entries: a named file element with its attributes in file order.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace VEXO::QUIBLib
{
struct AttributedEntry
{
    // The element name ("#comment" for a comment node, as the file's node name).
    std::string Name;
    // The element's attributes as they stand in the file, in file order.
    std::vector<std::pair<std::string, std::string>> Attributes;

    // The value of the first attribute of that exact name, or null.
    const std::string* Attribute(std::string_view name) const
    {
        for (const auto& [key, value] : Attributes)
            if (key == name)
                return &value;
        return nullptr;
    }
    bool operator==(const AttributedEntry& other) const = default;
};

struct Meta : AttributedEntry
{
};

// A behaviour tag; `Name` is the tag tested by the step flags.
struct Behavior : AttributedEntry
{
};

// True when a behaviour of exactly that name is present (in any list of behaviours).
template <class List>
bool HasBehavior(const List& behaviors, std::string_view name)
{
    for (const auto& b : behaviors)
        if (b.Name == name)
            return true;
    return false;
}
}  // namespace VEXO::QUIBLib
