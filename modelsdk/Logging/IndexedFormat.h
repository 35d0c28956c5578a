#pragma once
// Indexed placeholders for log texts: "{0}", "{1}" ... filled from an argument list.
// "{{" and "}}" stand for single braces. An alignment ("{0,8}", "{0,-8}") pads the
// argument; a format part ("{0:N2}") is accepted and ignored, since arguments arrive as
// text. A malformed placeholder or an index without an argument is copied unchanged: the
// logger never throws because of a message text.
#include <concepts>
#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

namespace VEXO::ModelSDK::Logging
{
std::string FormatIndexed(std::string_view format, const std::vector<std::string>& args);

template <class T>
concept StreamWritable = requires(std::ostream& os, const T& v) { os << v; };

// The text of one log argument.
template <class T>
std::string ToLogArgument(const T& value)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return value ? "True" : "False";
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
        return value ? std::string(value) : std::string();
    else if constexpr (std::is_convertible_v<const U&, std::string_view>)
        return std::string(std::string_view(value));
    else if constexpr (std::is_enum_v<U>)
        return fmt::format("{}", static_cast<std::underlying_type_t<U>>(value));
    else if constexpr (std::is_base_of_v<std::exception, U>)
        return value.what();
    else if constexpr (fmt::is_formattable<U>::value)
        return fmt::format("{}", value);
    else if constexpr (StreamWritable<U>)
    {
        std::ostringstream os;
        os << value;
        return os.str();
    }
    else
        static_assert(sizeof(U) == 0, "no text form for this log argument");
}

template <class... Args>
std::vector<std::string> ToLogArguments(const Args&... args)
{
    std::vector<std::string> out;
    out.reserve(sizeof...(Args));
    (out.push_back(ToLogArgument(args)), ...);
    return out;
}
}  // namespace VEXO::ModelSDK::Logging
