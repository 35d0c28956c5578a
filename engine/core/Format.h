#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

namespace Engine
{

/// Fills indexed placeholders: "{0}", "{1}", with an optional alignment "{0,-8}" and an optional
/// format part "{0:F2}" (the part after ':' is accepted and ignored; arguments arrive as text).
/// "{{" and "}}" stand for single braces. A placeholder whose index has no argument, or that is
/// malformed, is left as written. With no arguments the text is returned unchanged, so texts that
/// merely contain braces are never mangled.
std::string FormatIndexed(std::string_view format, const std::vector<std::string>& args);

/// The text form of one format argument.
template <class T>
std::string ToFormatArgument(const T& value)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        return value ? "True" : "False";
    }
    else if constexpr (std::is_pointer_v<T> && std::is_convertible_v<const T&, std::string_view>)
    {
        return value ? std::string(value) : std::string();  // a null text prints as nothing
    }
    else if constexpr (std::is_convertible_v<const T&, std::string_view>)
    {
        return std::string(std::string_view(value));
    }
    else if constexpr (std::is_enum_v<T>)
    {
        return fmt::format("{}", static_cast<std::underlying_type_t<T>>(value));
    }
    else
    {
        return fmt::format("{}", value);
    }
}

template <class... Args>
std::vector<std::string> ToFormatArguments(const Args&... args)
{
    std::vector<std::string> out;
    out.reserve(sizeof...(Args));
    (out.push_back(ToFormatArgument(args)), ...);
    return out;
}

/// `FormatIndexed` with arguments of any printable type.
template <class... Args>
std::string Format(std::string_view format, const Args&... args)
{
    if constexpr (sizeof...(Args) == 0)
    {
        return std::string(format);
    }
    else
    {
        return FormatIndexed(format, ToFormatArguments(args...));
    }
}

}  // namespace Engine
