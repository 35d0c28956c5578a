/*
 * Fills numbered placeholders such as {0} in a format text with strings from a list. FormatIndexed
 * copies the text in one pass from left to right and hands each single opening brace to
 * ParsePlaceholder, which reports the index, the alignment and where to go on. A placeholder that
 * cannot be used is not an error but stays in the output as plain text. Inserted arguments are not
 * scanned again, so braces inside them come out unchanged.
 */
#include "modelsdk/Logging/IndexedFormat.h"

#include <cctype>
#include <cstdlib>

namespace VEXO::ModelSDK::Logging
{
namespace
{
// Parses "{index[,alignment][:format]}" starting at `open` (the '{'). Returns the position
// after the closing '}' or npos when the placeholder is malformed.
std::size_t ParsePlaceholder(std::string_view f, std::size_t open, std::size_t& index, long& alignment)
{
    std::size_t i = open + 1;
    std::size_t digits = 0;
    index = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
    {
        // Six digits at most keep the index far from overflow; a seventh makes the placeholder
        // malformed, even with leading zeros.
        if (digits >= 6)
            return std::string_view::npos;
        index = index * 10 + static_cast<std::size_t>(f[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0)
        return std::string_view::npos;
    while (i < f.size() && f[i] == ' ')
        ++i;
    alignment = 0;
    if (i < f.size() && f[i] == ',')
    {
        ++i;
        while (i < f.size() && f[i] == ' ')
            ++i;
        bool negative = false;
        if (i < f.size() && f[i] == '-')
        {
            negative = true;
            ++i;
        }
        std::size_t alignDigits = 0;
        long value = 0;
        while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i])))
        {
            // Four digits limit the padding to 9999 characters, so a format text cannot ask for a
            // huge output.
            if (alignDigits >= 4)
                return std::string_view::npos;
            value = value * 10 + (f[i] - '0');
            ++i;
            ++alignDigits;
        }
        if (alignDigits == 0)
            return std::string_view::npos;
        alignment = negative ? -value : value;
        while (i < f.size() && f[i] == ' ')
            ++i;
    }
    // The format part is stepped over and has no effect: "{0:N2}" gives the same as "{0}".
    if (i < f.size() && f[i] == ':')
    {
        ++i;
        while (i < f.size() && f[i] != '}')
        {
            if (f[i] == '{')
                return std::string_view::npos;
            ++i;
        }
    }
    if (i >= f.size() || f[i] != '}')
        return std::string_view::npos;
    return i + 1;
}
}  // namespace

std::string FormatIndexed(std::string_view f, const std::vector<std::string>& args)
{
    std::string out;
    out.reserve(f.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < f.size())
    {
        const char c = f[i];
        if (c == '{')
        {
            // Doubled braces are tested before placeholders, so "{{0}}" gives the text {0} and not
            // the first argument.
            if (i + 1 < f.size() && f[i + 1] == '{')
            {
                out += '{';
                i += 2;
                continue;
            }
            std::size_t index = 0;
            long alignment = 0;
            const std::size_t end = ParsePlaceholder(f, i, index, alignment);
            if (end == std::string_view::npos || index >= args.size())
            {
                // Only the brace is copied and the scan goes on right after it, so in "{0:{1}" the
                // {1} is still replaced.
                out += c;
                ++i;
                continue;
            }
            const std::string& arg = args[index];
            const std::size_t width = static_cast<std::size_t>(std::labs(alignment));
            // A positive alignment pads on the left, a negative one on the right: with "ab",
            // "{0,5}" puts three spaces before it and "{0,-5}" three after. Width is counted in
            // bytes, and a longer argument is never cut.
            if (alignment > 0 && arg.size() < width)
                out.append(width - arg.size(), ' ');
            out += arg;
            if (alignment < 0 && arg.size() < width)
                out.append(width - arg.size(), ' ');
            i = end;
            continue;
        }
        // A lone closing brace is no error and falls through to the plain copy below.
        if (c == '}' && i + 1 < f.size() && f[i + 1] == '}')
        {
            out += '}';
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}
}  // namespace VEXO::ModelSDK::Logging
