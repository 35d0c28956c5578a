#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/io/Preprocessor.h"

namespace Engine
{

// Names a type in overloads found by argument-dependent lookup.
template <class T>
struct TypeTag
{
};

// An enum has a name table when ZORV_ENUM_NAMES(Enum, Member...) was written in its namespace.
template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires
{
    ZorvEnumNames(TypeTag<E>{});
};

namespace Detail
{
inline bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
        {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z')
        {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y)
        {
            return false;
        }
    }
    return true;
}
}  // namespace Detail

// The member name of `value`, or its number as text when it has no name.
template <class E>
std::string EnumToString(E value)
{
    if constexpr (HasEnumNames<E>)
    {
        for (const auto& [member, name] : ZorvEnumNames(TypeTag<E>{}))
        {
            if (member == value)
            {
                return std::string(name);
            }
        }
    }
    return std::to_string(static_cast<std::underlying_type_t<E>>(value));
}

// The member named `text` (exactly, or ignoring ASCII case); nullopt when no member has that name.
template <HasEnumNames E>
std::optional<E> TryParseEnum(std::string_view text, bool ignoreCase = false)
{
    const auto table = ZorvEnumNames(TypeTag<E>{});
    for (const auto& [member, name] : table)
    {
        if (name == text)
        {
            return member;
        }
    }
    if (ignoreCase)
    {
        for (const auto& [member, name] : table)
        {
            if (Detail::EqualsIgnoreCaseAscii(name, text))
            {
                return member;
            }
        }
    }
    return std::nullopt;
}

}  // namespace Engine

#define ZORV_ENUM_NAME_ENTRY_(Type, member) std::pair<Type, std::string_view>(Type::member, #member)

// Declares the name table of an enum, in the enum's namespace (for a nested enum, the namespace of the
// enclosing class):  ZORV_ENUM_NAMES(PartType, Brick, Decoration, Sticker)
#define ZORV_ENUM_NAMES(Type, ...)                                                     \
    [[maybe_unused]] constexpr auto ZorvEnumNames(::Engine::TypeTag<Type>)             \
    {                                                                                  \
        return std::array{ZORV_PP_FOR_EACH(ZORV_ENUM_NAME_ENTRY_, Type, __VA_ARGS__)}; \
    }
