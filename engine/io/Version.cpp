/*
 * Converts versions between dotted text and numbers. TryParse holds the parsing rules and gives an
 * empty result for bad text, which Parse turns into a FormatException. ToString leaves out absent
 * parts.
 */
#include "engine/io/Version.h"

#include <charconv>

#include "engine/io/IOError.h"

namespace Engine
{

std::optional<Version> Version::TryParse(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ')
    {
        text.remove_suffix(1);
    }
    // Parts the text lacks keep these values, so "1.2" gives 1, 2, -1, -1.
    int parts[4] = {0, 0, -1, -1};
    int count = 0;
    size_t start = 0;
    while (true)
    {
        const size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? text.size() - start : dot - start);
        // Stops a fifth part before it is written past the array; an empty part comes from "",
        // "1..2" or "1.".
        if (count == 4 || part.empty())
        {
            return std::nullopt;
        }
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // from_chars stops at the first non-digit, so "3b" fails on the end check and an
        // overflowing number on ec.
        if (ec != std::errc() || end != part.data() + part.size() || value < 0)
        {
            return std::nullopt;
        }
        parts[count++] = value;
        if (dot == std::string_view::npos)
        {
            break;
        }
        start = dot + 1;
    }
    if (count < 2)
    {
        return std::nullopt;
    }
    return Version{parts[0], parts[1], parts[2], parts[3]};
}

Version Version::Parse(std::string_view text)
{
    auto v = TryParse(text);
    if (!v)
    {
        throw FormatException("Version string portion was too short or too long, or not a number.");
    }
    return *v;
}

std::string Version::ToString() const
{
    std::string out = std::to_string(major);
    out += '.';
    out += std::to_string(minor);
    // Revision is written only after a build, since alone it would read back as the build.
    if (build >= 0)
    {
        out += '.';
        out += std::to_string(build);
        if (revision >= 0)
        {
            out += '.';
            out += std::to_string(revision);
        }
    }
    return out;
}

}  // namespace Engine
