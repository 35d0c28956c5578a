#pragma once

// How record types declare their JSON members once, for both JSON flavours.
//
//   struct PartInfo { std::string id; int count = 0; std::optional<float> scale; };
//   ZORV_JSON_FIELDS(PartInfo, id, count, scale)      // in PartInfo's namespace
//
// or, for JSON names that differ from member names and per-member converters, a static member:
//
//   static auto JsonFields()
//   {
//       return std::tuple{Engine::Field("$type", &Foo::type), Engine::Field("tint", &Foo::tint,
//       Engine::JsonHexColor{})};
//   }
//
// A derived record lists its base's members first: ZORV_JSON_FIELDS_DERIVED(Derived, Base, extra1, extra2).

#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/io/EnumNames.h"
#include "engine/io/Preprocessor.h"

namespace Engine
{

// The converter used when a field names none: it picks the conversion by the member's type.
struct JsonDefaultConverter
{
};

template <class Owner, class Member, class Converter>
struct JsonField
{
    using OwnerType = Owner;
    using MemberType = Member;
    std::string_view name;
    Member Owner::*member;
    Converter converter;
};

template <class Owner, class Member>
constexpr auto Field(std::string_view name, Member Owner::*member)
{
    return JsonField<Owner, Member, JsonDefaultConverter>{name, member, {}};
}

template <class Owner, class Member, class Converter>
constexpr auto Field(std::string_view name, Member Owner::*member, Converter converter)
{
    return JsonField<Owner, Member, Converter>{name, member, converter};
}

template <class T>
concept HasStaticJsonFields = requires
{
    T::JsonFields();
};

template <class T>
concept HasAdlJsonFields = requires
{
    ZorvJsonFields(TypeTag<T>{});
};

// A record type: one that declared its JSON members.
template <class T>
concept JsonRecord = HasStaticJsonFields<T> || HasAdlJsonFields<T>;

template <JsonRecord T>
auto JsonFieldsOf()
{
    if constexpr (HasStaticJsonFields<T>)
    {
        return T::JsonFields();
    }
    else
    {
        return ZorvJsonFields(TypeTag<T>{});
    }
}

}  // namespace Engine

#define ZORV_JSON_FIELD_ENTRY_(Type, member) ::Engine::Field(#member, &Type::member)

#define ZORV_JSON_FIELDS(Type, ...)                                                          \
    [[maybe_unused]] inline auto ZorvJsonFields(::Engine::TypeTag<Type>)                     \
    {                                                                                        \
        return std::make_tuple(ZORV_PP_FOR_EACH(ZORV_JSON_FIELD_ENTRY_, Type, __VA_ARGS__)); \
    }

#define ZORV_JSON_FIELDS_DERIVED(Type, Base, ...)                                                            \
    [[maybe_unused]] inline auto ZorvJsonFields(::Engine::TypeTag<Type>)                                     \
    {                                                                                                        \
        return std::tuple_cat(::Engine::JsonFieldsOf<Base>(),                                                \
                              std::make_tuple(ZORV_PP_FOR_EACH(ZORV_JSON_FIELD_ENTRY_, Type, __VA_ARGS__))); \
    }
