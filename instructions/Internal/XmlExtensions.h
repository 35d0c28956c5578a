#pragma once
#include <string>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlNode.h"

namespace VEXO::QUIBLib::Internal
{
class XmlExtensions
{
public:
    // The first child element of that exact name; FormatException
    // "Required XML tag not found {0}" when there is none.
    static XmlNode SelectRequiredNode(const XmlNode& node, const char* nodeName)
    {
        XmlNode child = node.Child(nodeName);
        if (!child)
            throw FormatException(std::string("Required XML tag not found ") + nodeName);
        return child;
    }

    // The text of the named attribute; FormatException "Required Attribute not found {0}".
    static std::string_view SelectRequiredAttribute(const XmlNode& node, const char* attributeName)
    {
        auto a = node.Attribute(attributeName);
        if (!a)
            throw FormatException(std::string("Required Attribute not found ") + attributeName);
        return *a;
    }
};
}  // namespace VEXO::QUIBLib::Internal
