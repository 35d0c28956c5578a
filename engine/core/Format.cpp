/*
 * Expands indexed placeholders in one left-to-right pass, copying other text through. At a single
 * '{' the pass asks a parser for a whole placeholder; if that is refused, or its index has no
 * argument, only the brace is copied and scanning goes on with the next character. Argument text
 * is appended and never scanned again, so braces inside a value stay as they are.
 */
#include "engine/core/Format.h"

#include <cctype>
#include <cstdlib>

namespace Engine
{

namespace
{
// The out parameters count only when this returns true, since a refused placeholder may already
// have changed index and width. With open at 0, "{1,-8:F2}" gives index 1, width -8 and close 8.
bool ParsePlaceholder(std::string_view format, std::size_t open, std::size_t& close, std::size_t& index, int& width)
{
    std::size_t i = open + 1;
    const std::size_t n = format.size();
    while (i < n && format[i] == ' ')
    {
        ++i;
    }
    if (i >= n || !std::isdigit(static_cast<unsigned char>(format[i])))
    {
        return false;
    }
    index = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(format[i])))
    {
        index = index * 10 + static_cast<std::size_t>(format[i] - '0');
        // Checked after each digit, so a long run of digits is refused before the multiplication
        // can overflow.
        if (index > 1000000)
        {
            return false;
        }
        ++i;
    }
    while (i < n && format[i] == ' ')
    {
        ++i;
    }
    width = 0;
    if (i < n && format[i] == ',')
    {
        ++i;
        while (i < n && format[i] == ' ')
        {
            ++i;
        }
        bool negative = false;
        if (i < n && format[i] == '-')
        {
            negative = true;
            ++i;
        }
        if (i >= n || !std::isdigit(static_cast<unsigned char>(format[i])))
        {
            return false;
        }
        int w = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(format[i])))
        {
            w = w * 10 + (format[i] - '0');
            if (w > 10000)
            {
                return false;
            }
            ++i;
        }
        while (i < n && format[i] == ' ')
        {
            ++i;
        }
        width = negative ? -w : w;
    }
    if (i < n && format[i] == ':')
    {
        while (i < n && format[i] != '}')
        {
            // Refusing here lets the caller still expand the later placeholder in "{0:{1}".
            if (format[i] == '{')
            {
                return false;
            }
            ++i;
        }
    }
    if (i >= n || format[i] != '}')
    {
        return false;
    }
    close = i;
    return true;
}
}  // namespace

std::string FormatIndexed(std::string_view format, const std::vector<std::string>& args)
{
    if (args.empty())
    {
        return std::string(format);
    }
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    const std::size_t n = format.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const char c = format[i];
        if (c == '{')
        {
            if (i + 1 < n && format[i + 1] == '{')
            {
                out.push_back('{');
                ++i;
                continue;
            }
            std::size_t close = 0;
            std::size_t index = 0;
            int width = 0;
            if (ParsePlaceholder(format, i, close, index, width) && index < args.size())
            {
                const std::string& value = args[index];
                // Compared before subtracting, because the unsigned difference would wrap for a
                // value longer than the width. Width -8 with "abc" gives 5 trailing spaces;
                // lengths are in bytes.
                const std::size_t pad =
                    static_cast<std::size_t>(std::abs(width)) > value.size() ? std::abs(width) - value.size() : 0;
                if (width > 0)
                {
                    out.append(pad, ' ');
                }
                out += value;
                if (width < 0)
                {
                    out.append(pad, ' ');
                }
                i = close;
                continue;
            }
            out.push_back(c);
        }
        else if (c == '}')
        {
            out.push_back('}');
            if (i + 1 < n && format[i + 1] == '}')
            {
                ++i;
            }
        }
        else
        {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace Engine
