/*
 * Converts C++ values to Json trees and back by choosing a branch from the value's type at compile
 * time. The functions of JsonConvert and JsonUtility build a JsonContext and enter the recursion
 * at WriteValue or ReadValue. Records go on to WriteRecord or ReadRecord, which walk the tuple
 * from JsonFieldsOf and come back to the recursion for each member without a converter of its own.
 * The context passes unchanged through all levels, so nested values follow the same flavour.
 * Writing also shares a per-thread list of open records that stops reference loops, and a reading
 * error gains one path segment at each level it leaves.
 */
#pragma once

// The two JSON flavours over record types declared with ZORV_JSON_FIELDS (see JsonFields.h):
//
//  - Engine::JsonConvert, the JSON library's flavour: members matched ignoring case on reading (an exact
//    match wins), unknown members ignored, missing members keep their values, lists read into a list
//    that already holds items are appended to, absent values (empty optionals and pointers) written as
//    null unless omitNulls, enumerations as integers unless a field names JsonEnumAsName.
//  - Engine::JsonUtility, the engine utility's flavour: exact, case-sensitive names; absent text written
//    as ""; lists and maps replaced on reading; a null for a plain value keeps the value.
//
// Both write compact text in declaration order (or indented with 2 spaces), floats in their shortest
// 32-bit round-trip form, DateTime as ISO 8601 "o" text and Guid as its 36-character text.
// A custom type takes part by declaring, in its namespace:
//   void ZorvJsonWrite(const T& value, Engine::Json& out, const Engine::JsonContext& context);
//   void ZorvJsonRead(const Engine::Json& in, T& value, const Engine::JsonContext& context);

#include <algorithm>
#include <charconv>
#include <cmath>
#include <concepts>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/io/DateTime.h"
#include "engine/io/EnumNames.h"
#include "engine/io/FloatConvert.h"
#include "engine/io/Guid.h"
#include "engine/io/Json.h"
#include "engine/io/JsonFields.h"

namespace Engine
{

// The code below tests the flavour through IsLibrary alone, so a further value added here would
// behave as Utility everywhere.
enum class JsonFlavour
{
    Library,
    Utility,
};

struct JsonSettings
{
    bool indented = false;
    // Tested for record members only: an empty optional inside a list or map is still written as
    // null.
    bool omitNulls = false;          // writing: leave out absent values instead of writing null
    // Takes effect only where the record is default-constructible and the member's type has ==;
    // other members are written whatever they hold.
    bool omitDefaults = false;       // writing: leave out members equal to a default-constructed record's
    // Tested for record members only: a null inside a list or map still goes through ReadValue's
    // own null rules.
    bool ignoreNullsOnRead = false;  // reading: a null leaves the member as it is
    bool writeTypeNames = false;     // writing: "$type" first in objects of records that declare JsonTypeName
    // Used when text is parsed (ParseDocument). Populate and FromJson of JsonConvert take a tree
    // that is already parsed and do not consult it.
    JsonLimits limits;
};

// Handed by reference to converters and hooks too, so a hook that calls back into the conversion
// can pass on the same flavour and settings.
struct JsonContext
{
    JsonFlavour flavour = JsonFlavour::Library;
    JsonSettings settings;

    bool IsLibrary() const { return flavour == JsonFlavour::Library; }
};

// A converter that takes a nullable member whole (the pointer, not the object), for example to
// create the right derived type: it declares static constexpr bool takesWholeMember = true.
template <class C>
concept JsonWholeMemberConverter = requires
{
    requires C::takesWholeMember;
};

// Both hooks must be declared, even for a type that is only written or only read: with one of them
// missing the concept is false and the type falls through to the other branches.
template <class T>
concept HasJsonHooks = requires(const T& c, T& m, Json& j, const Json& cj, const JsonContext& ctx)
{
    ZorvJsonWrite(c, j, ctx);
    ZorvJsonRead(cj, m, ctx);
};

// A record may name itself for "$type": static constexpr std::string_view JsonTypeName = "...";
template <class T>
concept HasJsonTypeName = requires
{
    std::string_view(T::JsonTypeName);
};

namespace Detail
{

// The objects being written on this thread, outermost first: a shared object met again inside
// itself is a reference loop and is left out rather than written forever.
inline std::vector<const void*>& WritePath()
{
    // One list per thread, so concurrent writes need no lock and never see each other's objects.
    // It holds bare addresses and owns nothing.
    thread_local std::vector<const void*> path;
    return path;
}

// Keeps the path balanced: the pop runs on normal return and when a converter or hook throws, so a
// failed write leaves no stale address behind for the next one. A copy would pop twice, hence no
// copying.
struct WritePathGuard
{
    explicit WritePathGuard(const void* p) { WritePath().push_back(p); }
    ~WritePathGuard() { WritePath().pop_back(); }
    WritePathGuard(const WritePathGuard&) = delete;
    WritePathGuard& operator=(const WritePathGuard&) = delete;
};

// These traits match the exact template type. A const-qualified type or a class derived from one
// of them gives false, so callers pass the bare member type.
template <class T>
struct IsOptional : std::false_type
{
};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type
{
};
template <class T>
struct IsVector : std::false_type
{
};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type
{
};
template <class T>
struct IsMap : std::false_type
{
};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type
{
};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type
{
};
template <class T>
struct IsSmartPointer : std::false_type
{
};
template <class T>
struct IsSmartPointer<std::shared_ptr<T>> : std::true_type
{
};
// Matches unique_ptr with the default deleter only, which fits the plain new used to fill an empty
// pointer on reading. With another deleter the type does not count as nullable.
template <class T>
struct IsSmartPointer<std::unique_ptr<T>> : std::true_type
{
};

// Values that can be absent: written as null (or left out), read from null as empty.
template <class T>
constexpr bool IsNullable = IsOptional<T>::value || IsSmartPointer<T>::value;

// Whether writing `value` would enter an object already being written.
template <class M>
bool IsReferenceLoop(const M& value)
{
    // Only smart pointers can lead back to an open object. With A holding B and B pointing back to
    // A, the path is [A, B] when B's member is checked; A is found and the member is skipped. An
    // object shared by two siblings is written twice, because the first one's guard has popped it
    // by then.
    if constexpr (IsSmartPointer<M>::value)
    {
        const void* p = value.get();
        const auto& path = WritePath();
        return p != nullptr && std::find(path.begin(), path.end(), p) != path.end();
    }
    else
    {
        (void)value;
        return false;
    }
}

template <class T>
const char* TypeLabel()
{
    // The order of the tests matters: bool is an integral type as well and would otherwise be
    // labelled "Int32".
    if constexpr (std::is_same_v<T, bool>)
    {
        return "Boolean";
    }
    else if constexpr (std::is_enum_v<T>)
    {
        return "enumeration";
    }
    else if constexpr (std::is_integral_v<T>)
    {
        // Only the size counts, not the sign: uint8_t and uint32_t both give "Int32", uint64_t
        // gives "Int64".
        return sizeof(T) > 4 ? "Int64" : "Int32";
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        return "Single";
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        return "Double";
    }
    else if constexpr (std::is_same_v<T, std::string>)
    {
        return "String";
    }
    else if constexpr (std::is_same_v<T, DateTime>)
    {
        return "DateTime";
    }
    else if constexpr (std::is_same_v<T, Guid>)
    {
        return "Guid";
    }
    else if constexpr (IsVector<T>::value)
    {
        return "list";
    }
    else if constexpr (IsMap<T>::value)
    {
        return "dictionary";
    }
    else
    {
        return "object";
    }
}

[[noreturn]] inline void ThrowConvert(const Json& j, const char* type)
{
    // Keeps messages short when the offending value is a whole object or list: at most 60
    // characters of it are shown, followed by "...".
    std::string shown = j.is_null() ? "{null}" : ValueText(j);
    if (shown.size() > 60)
    {
        shown = shown.substr(0, 60) + "...";
    }
    throw JsonException("Error converting value " + shown + " to type '" + type + "'.");
}

// JSON has no NaN or infinities: they are written as these texts and read back from them.
template <class M>
Json NonFiniteText(M value)
{
    // Expects a value that is not finite. NaN has to be tested first: it compares false with 0 and
    // would come out as "-Infinity".
    return Json(std::isnan(value) ? "NaN" : value > 0 ? "Infinity" : "-Infinity");
}

// The match is exact, including case. Any other text gives an empty result, which ReadValue turns
// into a conversion error, so the string "1.5" is not accepted for a floating-point member.
template <class M>
std::optional<M> FromNonFiniteText(const std::string& text)
{
    if (text == "NaN")
    {
        return std::numeric_limits<M>::quiet_NaN();
    }
    if (text == "Infinity")
    {
        return std::numeric_limits<M>::infinity();
    }
    if (text == "-Infinity")
    {
        return -std::numeric_limits<M>::infinity();
    }
    return std::nullopt;
}

// Declared ahead because the conversion is mutually recursive: the key, converter and record
// helpers below call these two, whose bodies call the helpers in turn.
template <class M>
Json WriteValue(const M& value, const JsonContext& ctx);
template <class M>
void ReadValue(const Json& j, M& value, const JsonContext& ctx);

// JSON member names must be text, so each key type gets a text form that KeyFromText can turn
// back. Enumerations use EnumToString here, although as values they are written as integers.
template <class K>
std::string KeyText(const K& key)
{
    if constexpr (std::is_convertible_v<const K&, std::string_view>)
    {
        return std::string(std::string_view(key));
    }
    else if constexpr (std::is_enum_v<K>)
    {
        return EnumToString(key);
    }
    else if constexpr (std::is_same_v<K, Guid>)
    {
        return key.ToString();
    }
    else
    {
        static_assert(std::is_integral_v<K>, "JSON map keys are text, enumerations, GUIDs or integers");
        return std::to_string(key);
    }
}

template <class K>
K KeyFromText(const std::string& text, const JsonContext& ctx)
{
    if constexpr (std::is_same_v<K, std::string>)
    {
        return text;
    }
    else if constexpr (std::is_same_v<K, Guid>)
    {
        auto g = Guid::TryParse(text);
        if (!g)
        {
            ThrowConvert(Json(text), "Guid");
        }
        return *g;
    }
    else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>)
    {
        // Written as decimal text (KeyText): read back from it, whole, in the key type's range.
        K key{};
        // from_chars stops at the first character it cannot use, so both tests are needed: "12x"
        // parses as 12 but leaves end before the x, while "300" for a uint8_t key reports out of
        // range.
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), key);
        if (ec != std::errc() || end != text.data() + text.size())
        {
            ThrowConvert(Json(text), TypeLabel<K>());
        }
        return key;
    }
    else
    {
        // Enumeration keys arrive here. Wrapped as a JSON string, they take the same route as
        // enumeration values, so a name or a decimal number works.
        K key{};
        ReadValue(Json(text), key, ctx);
        return key;
    }
}

// A field's own converter replaces WriteValue entirely for that member, including its null and
// non-finite handling. For a nullable member it receives the object held, unless it takes the
// whole member.
template <class M, class Conv>
Json WriteWith(const Conv& converter, const M& value, const JsonContext& ctx)
{
    if constexpr (std::is_same_v<Conv, JsonDefaultConverter>)
    {
        return WriteValue(value, ctx);
    }
    else
    {
        return converter.Write(value, ctx);
    }
}

template <class M, class Conv>
void ReadWith(const Conv& converter, const Json& j, M& value, const JsonContext& ctx)
{
    if constexpr (std::is_same_v<Conv, JsonDefaultConverter>)
    {
        ReadValue(j, value, ctx);
    }
    else
    {
        converter.Read(j, value, ctx);
    }
}

template <class T>
void WriteRecord(const T& record, Json& out, const JsonContext& ctx)
{
    // Whatever out held before is discarded, so a record is written as an object even when no
    // member is put into it.
    out = Json::object();
    // Must be in place before the members are visited: this address is what IsReferenceLoop
    // compares pointers with further down.
    WritePathGuard guard(&record);
    if constexpr (HasJsonTypeName<T>)
    {
        // Written ahead of the members so that it comes first in the object. Reading gives it no
        // special treatment; ReadRecord sees it only if the record lists a field of that name.
        if (ctx.settings.writeTypeNames)
        {
            out["$type"] = std::string(std::string_view(T::JsonTypeName));
        }
    }
    const auto fields = JsonFieldsOf<T>();
    // The comma fold runs one lambda per field from left to right, which gives the declaration
    // order. A return inside the lambda ends that field alone, not the whole record.
    std::apply(
        [&](const auto&... field)
        {
            (
                [&]
                {
                    using Member = typename std::remove_cvref_t<decltype(field)>::MemberType;
                    const Member& value = record.*(field.member);
                    // A looping member loses its name as well: no null is written for it, whatever
                    // omitNulls says.
                    if (IsReferenceLoop(value))
                    {
                        return;
                    }
                    if constexpr (std::is_default_constructible_v<T> && std::equality_comparable<Member>)
                    {
                        if (ctx.settings.omitDefaults)
                        {
                            // Built once, on first use with omitDefaults set, and kept for the
                            // life of the program. The comparison is with the record's own initial
                            // value, not with zero: for "int count = 5" a 5 is left out and a 0 is
                            // written. Smart pointers are compared by address, not by content.
                            static const T defaults{};
                            if (value == defaults.*(field.member))
                            {
                                return;
                            }
                        }
                    }
                    using Conv = std::remove_cvref_t<decltype(field.converter)>;
                    if constexpr (JsonWholeMemberConverter<Conv>)
                    {
                        // This converter is called for an empty member too and decides what that
                        // looks like. A null it returns is subject to omitNulls.
                        Json written = field.converter.Write(value, ctx);
                        if (!(written.is_null() && ctx.settings.omitNulls))
                        {
                            out[std::string(field.name)] = std::move(written);
                        }
                    }
                    else if constexpr (IsNullable<Member>)
                    {
                        if (!value)
                        {
                            if constexpr (std::is_same_v<Member, std::optional<std::string>>)
                            {
                                // Comes before the omitNulls test, so absent text in the utility
                                // flavour yields a "" member regardless of that setting.
                                if (!ctx.IsLibrary())
                                {
                                    out[std::string(field.name)] = "";
                                    return;
                                }
                            }
                            if (!ctx.settings.omitNulls)
                            {
                                out[std::string(field.name)] = nullptr;
                            }
                            return;
                        }
                        // The converter sees the object inside, so one written for a plain type
                        // also serves an optional or a pointer to it.
                        out[std::string(field.name)] = WriteWith(field.converter, *value, ctx);
                    }
                    else
                    {
                        out[std::string(field.name)] = WriteWith(field.converter, value, ctx);
                    }
                }(),
                ...);
        },
        fields);
}

// Looks up each declared field in the document rather than walking the document, which is why
// unknown members are ignored without a check. Fields are read in declaration order, whatever the
// order in the text.
template <class T>
void ReadRecord(const Json& j, T& record, const JsonContext& ctx)
{
    if (!j.is_object())
    {
        ThrowConvert(j, "object");
    }
    const auto fields = JsonFieldsOf<T>();
    std::apply(
        [&](const auto&... field)
        {
            (
                [&]
                {
                    using Member = typename std::remove_cvref_t<decltype(field)>::MemberType;
                    Member& value = record.*(field.member);
                    const Json* member = FindMember(j, field.name, ctx.IsLibrary());
                    if (member == nullptr)
                    {
                        if constexpr (IsSmartPointer<Member>::value)
                        {
                            using Element = typename Member::element_type;
                            if constexpr (std::is_default_constructible_v<Element> &&
                                          !std::is_abstract_v<Element>)
                            {
                                // In the utility flavour a missing pointer member does not stay
                                // null: it gets a default-constructed object, while one already
                                // set is kept. An explicit null still empties it further down.
                                // Nothing is read into the new object, so a type that points to
                                // itself gains one level here, not an endless chain.
                                if (!ctx.IsLibrary() && !value)
                                {
                                    value.reset(new Element());
                                }
                            }
                        }
                        return;
                    }
                    using Conv = std::remove_cvref_t<decltype(field.converter)>;
                    // Each level catches, adds its own name and throws on, so the path in the
                    // message grows from the innermost value outwards.
                    try
                    {
                        if constexpr (IsNullable<Member> && !JsonWholeMemberConverter<Conv>)
                        {
                            // Nulls are settled here, so an ordinary converter on a nullable
                            // member is never handed one.
                            if (member->is_null())
                            {
                                if (!ctx.settings.ignoreNullsOnRead)
                                {
                                    value.reset();
                                }
                                return;
                            }
                            // An object already present is filled in place instead of being
                            // replaced. Its members that the document leaves out keep their
                            // values, and other owners of a shared_ptr see the change.
                            if (!value)
                            {
                                if constexpr (IsOptional<Member>::value)
                                {
                                    value.emplace();
                                }
                                else
                                {
                                    value.reset(new typename Member::element_type());
                                }
                            }
                            ReadWith(field.converter, *member, *value, ctx);
                        }
                        else
                        {
                            // Without ignoreNullsOnRead the null is passed on: a converter must
                            // cope with it itself, and ReadValue decides by type and flavour.
                            if (member->is_null() && ctx.settings.ignoreNullsOnRead)
                            {
                                return;
                            }
                            ReadWith(field.converter, *member, value, ctx);
                        }
                    }
                    catch (const JsonException& e)
                    {
                        throw e.WithOuterSegment(field.name);
                    }
                }(),
                ...);
        },
        fields);
}

// The first matching branch wins. Hooks come before declared fields, so a type that has both is
// written by its hooks.
template <class M>
Json WriteValue(const M& value, const JsonContext& ctx)
{
    if constexpr (std::is_same_v<M, Json>)
    {
        return value;
    }
    else if constexpr (HasJsonHooks<M>)
    {
        Json out;
        ZorvJsonWrite(value, out, ctx);
        return out;
    }
    else if constexpr (JsonRecord<M>)
    {
        Json out;
        WriteRecord(value, out, ctx);
        return out;
    }
    else if constexpr (std::is_same_v<M, bool>)
    {
        return Json(value);
    }
    else if constexpr (std::is_enum_v<M>)
    {
        // The number of the underlying type, in both flavours. Names appear only through a field
        // converter or a hook.
        return Json(static_cast<std::underlying_type_t<M>>(value));
    }
    else if constexpr (std::is_integral_v<M>)
    {
        return Json(value);
    }
    else if constexpr (std::is_same_v<M, float>)
    {
        // Widened plainly, 0.1f becomes the double 0.10000000149011612, which is far from the
        // shortest text for that float. Hence the separate path from the one for double.
        return std::isfinite(value) ? JsonFloat(value) : NonFiniteText(value);
    }
    else if constexpr (std::is_floating_point_v<M>)
    {
        return std::isfinite(value) ? Json(static_cast<double>(value)) : NonFiniteText(value);
    }
    else if constexpr (std::is_convertible_v<const M&, std::string_view>)
    {
        return Json(std::string(std::string_view(value)));
    }
    else if constexpr (std::is_same_v<M, DateTime>)
    {
        return Json(value.ToIsoString());
    }
    else if constexpr (std::is_same_v<M, Guid>)
    {
        return Json(value.ToString());
    }
    else if constexpr (IsNullable<M>)
    {
        // Reached for values outside a record's member list, such as list items. Here an absent
        // value has to give something, so there is no omitNulls test.
        if (!value)
        {
            if constexpr (std::is_same_v<M, std::optional<std::string>>)
            {
                if (!ctx.IsLibrary())
                {
                    return Json("");
                }
            }
            return Json(nullptr);
        }
        return WriteValue(*value, ctx);
    }
    else if constexpr (IsVector<M>::value)
    {
        Json out = Json::array();
        for (const auto& item : value)
        {
            // A looping item is dropped, so the array becomes shorter and later items move up. A
            // null pointer is not a loop and is written as null.
            if (!IsReferenceLoop(item))
            {
                out.push_back(WriteValue(item, ctx));
            }
        }
        return out;
    }
    else if constexpr (IsMap<M>::value)
    {
        Json out = Json::object();
        // Members follow the map's iteration order: sorted by key for std::map, unspecified for
        // std::unordered_map.
        for (const auto& [key, item] : value)
        {
            if (!IsReferenceLoop(item))
            {
                out[KeyText(key)] = WriteValue(item, ctx);
            }
        }
        return out;
    }
    else
    {
        // The condition depends on M so that it fails only when this branch is instantiated for an
        // unsupported type, not when the template is merely parsed.
        static_assert(sizeof(M) == 0,
                      "This type cannot be written as JSON: declare ZORV_JSON_FIELDS or hooks");
    }
}

template <class M>
M NarrowFloat(double d)
{
    if constexpr (std::is_same_v<M, float>)
    {
        return ToFloat(d);
    }
    else
    {
        return static_cast<M>(d);
    }
}

// Accepts a number of any JSON kind as long as M can hold it exactly, and throws instead of
// wrapping or rounding. Strings and booleans are refused in both flavours.
template <class M>
void ReadInteger(const Json& j, M& value)
{
    // Unsigned numbers are handled first because those above the int64_t maximum would not survive
    // the signed branch. 300 for a uint8_t fails here, since 300 > 255.
    if (j.is_number_unsigned())
    {
        const auto v = j.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<M>::max()))
        {
            ThrowConvert(j, TypeLabel<M>());
        }
        value = static_cast<M>(v);
    }
    else if (j.is_number_integer())
    {
        const auto v = j.get<int64_t>();
        if constexpr (std::is_unsigned_v<M>)
        {
            // The sign has to be tested before the cast: -1 becomes 18446744073709551615, which
            // equals the uint64_t maximum and would pass the second comparison.
            if (v < 0 || static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<M>::max()))
            {
                ThrowConvert(j, TypeLabel<M>());
            }
        }
        else
        {
            if (v < static_cast<int64_t>(std::numeric_limits<M>::min()) ||
                v > static_cast<int64_t>(std::numeric_limits<M>::max()))
            {
                ThrowConvert(j, TypeLabel<M>());
            }
        }
        value = static_cast<M>(v);
    }
    else if (j.is_number_float())
    {
        // For int32_t the bound is 2^31: 2147483647.0 passes, 2147483648.0 fails the range test
        // and 2.5 fails the trunc test. The range test is written as a negated "inside", so a NaN,
        // for which both comparisons are false, is refused too. The cast below relies on these
        // checks, as converting an out-of-range double is undefined.
        const double d = j.get<double>();
        // Whole numbers written with a fraction part ("3.0") are accepted. The upper bound is
        // max + 1, a power of two a double holds exactly: a 64-bit max itself rounds up to it.
        if (!(d >= static_cast<double>(std::numeric_limits<M>::min()) &&
              d < std::ldexp(1.0, std::numeric_limits<M>::digits)) ||
            std::trunc(d) != d)
        {
            ThrowConvert(j, TypeLabel<M>());
        }
        value = static_cast<M>(d);
    }
    else
    {
        ThrowConvert(j, TypeLabel<M>());
    }
}

// Mirrors the branch order of WriteValue, with the null rules placed between the nullable types
// and the rest. The value is changed in place, so what it already holds matters for records, lists
// and maps.
template <class M>
void ReadValue(const Json& j, M& value, const JsonContext& ctx)
{
    if constexpr (std::is_same_v<M, Json>)
    {
        value = j;
        return;
    }
    else if constexpr (HasJsonHooks<M>)
    {
        // Hooks receive nulls as well; none of the null rules below apply to such a type.
        ZorvJsonRead(j, value, ctx);
        return;
    }
    else if constexpr (IsNullable<M>)
    {
        if (j.is_null())
        {
            value.reset();
            return;
        }
        // As for record members, an existing object is reused and only an empty one is created.
        if (!value)
        {
            if constexpr (IsOptional<M>::value)
            {
                value.emplace();
            }
            else
            {
                value.reset(new typename M::element_type());
            }
        }
        ReadValue(j, *value, ctx);
        return;
    }
    else
    {
        if (j.is_null())
        {
            // A null for text, lists and maps empties them; a null for a plain value fails in the
            // library flavour and keeps the value in the utility flavour.
            if constexpr (std::is_same_v<M, std::string> || IsVector<M>::value || IsMap<M>::value)
            {
                value.clear();
                return;
            }
            else if constexpr (JsonRecord<M> && std::is_default_constructible_v<M> &&
                               std::is_move_assignable_v<M>)
            {
                // A null record falls between the two cases above: the library flavour resets it
                // to a default-constructed one instead of failing, and the utility flavour leaves
                // it alone.
                if (ctx.IsLibrary())
                {
                    value = M{};
                }
                return;
            }
            else
            {
                if (ctx.IsLibrary())
                {
                    ThrowConvert(j, TypeLabel<M>());
                }
                return;
            }
        }
        if constexpr (JsonRecord<M>)
        {
            ReadRecord(j, value, ctx);
        }
        else if constexpr (std::is_same_v<M, bool>)
        {
            // Only true and false are accepted, in both flavours; 0, 1 and "true" are errors.
            if (!j.is_boolean())
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            value = j.get<bool>();
        }
        else if constexpr (std::is_enum_v<M>)
        {
            // A string is tried as a name first, where the type has names, then as a decimal
            // number: "2" gives the enumerator with value 2. The whole text must be used up, so
            // "2a" fails.
            if (j.is_string())
            {
                if constexpr (HasEnumNames<M>)
                {
                    if (auto parsed = TryParseEnum<M>(j.get_ref<const std::string&>(), ctx.IsLibrary()))
                    {
                        value = *parsed;
                        return;
                    }
                }
                using U = std::underlying_type_t<M>;
                const std::string& text = j.get_ref<const std::string&>();
                U number{};
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
                if (ec != std::errc() || end != text.data() + text.size())
                {
                    ThrowConvert(j, TypeLabel<M>());
                }
                value = static_cast<M>(number);
            }
            else
            {
                // Reading into the underlying type gives enumerations the range check of
                // ReadInteger. The number is not compared with the declared enumerators.
                std::underlying_type_t<M> number{};
                ReadInteger(j, number);
                value = static_cast<M>(number);
            }
        }
        else if constexpr (std::is_integral_v<M>)
        {
            ReadInteger(j, value);
        }
        else if constexpr (std::is_floating_point_v<M>)
        {
            if (j.is_string())
            {
                const auto special = FromNonFiniteText<M>(j.get_ref<const std::string&>());
                if (!special)
                {
                    ThrowConvert(j, TypeLabel<M>());
                }
                value = *special;
                return;
            }
            // Integers are accepted here as well: a 3 in the document is read as 3.0.
            if (!j.is_number())
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            value = NarrowFloat<M>(j.get<double>());
        }
        else if constexpr (std::is_same_v<M, std::string>)
        {
            if (j.is_string())
            {
                value = j.get_ref<const std::string&>();
            }
            else if (ctx.IsLibrary() && (j.is_number() || j.is_boolean()))
            {
                value = ValueText(j);
            }
            else
            {
                ThrowConvert(j, TypeLabel<M>());
            }
        }
        else if constexpr (std::is_same_v<M, DateTime>)
        {
            // A value that is not a string and a string that does not parse both end as an empty
            // optional, so one test covers both failures.
            auto parsed = j.is_string() ? DateTime::ParseIso(j.get_ref<const std::string&>()) : std::nullopt;
            if (!parsed)
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            value = *parsed;
        }
        else if constexpr (std::is_same_v<M, Guid>)
        {
            auto parsed = j.is_string() ? Guid::TryParse(j.get_ref<const std::string&>()) : std::nullopt;
            if (!parsed)
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            value = *parsed;
        }
        else if constexpr (IsVector<M>::value)
        {
            if (!j.is_array())
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            // With [1, 2] in the list and [3] in the document, the library flavour ends with [1,
            // 2, 3] and the utility flavour with [3].
            if (!ctx.IsLibrary())
            {
                value.clear();
            }
            value.reserve(value.size() + j.size());
            for (size_t i = 0; i < j.size(); ++i)
            {
                // Each item starts from a fresh value, so nothing carries over from the one
                // before. It joins the list only after it has been read completely; if a later
                // item fails, those before it stay.
                typename M::value_type item{};
                try
                {
                    ReadValue(j[i], item, ctx);
                }
                catch (const JsonException& e)
                {
                    throw e.WithOuterSegment("[" + std::to_string(i) + "]");
                }
                value.push_back(std::move(item));
            }
        }
        else if constexpr (IsMap<M>::value)
        {
            if (!j.is_object())
            {
                ThrowConvert(j, TypeLabel<M>());
            }
            // With {a: 1, b: 2} in the map and {b: 5, c: 3} in the document, the library flavour
            // ends with a = 1, b = 5, c = 3; the utility flavour drops a.
            if (!ctx.IsLibrary())
            {
                value.clear();
            }
            for (auto it = j.begin(); it != j.end(); ++it)
            {
                try
                {
                    // The key is converted inside the try block, so a bad key is reported with its
                    // position in the document too.
                    auto key = KeyFromText<typename M::key_type>(it.key(), ctx);
                    typename M::mapped_type item{};
                    ReadValue(*it, item, ctx);
                    // Replaces the old entry as a whole instead of merging into it. If two names
                    // give the same key, such as "1" and "01" for an integer, the later one wins.
                    value.insert_or_assign(std::move(key), std::move(item));
                }
                catch (const JsonException& e)
                {
                    throw e.WithOuterSegment(it.key());
                }
            }
        }
        else
        {
            static_assert(sizeof(M) == 0,
                          "This type cannot be read from JSON: declare ZORV_JSON_FIELDS or hooks");
        }
    }
}

inline Json ParseDocument(std::string_view text, const JsonContext& ctx)
{
    Json document = ParseJson(text, ctx.settings.limits);
    // Refused at the top level because ReadValue would accept a null for many types, for example
    // by emptying a list or resetting a record, and the caller would not notice that the document
    // held no data.
    if (document.is_null())
    {
        throw JsonException("The JSON document is null.");
    }
    return document;
}

}  // namespace Detail

// The JSON library's flavour.
namespace JsonConvert
{

inline JsonContext Context(const JsonSettings& settings = {})
{
    return JsonContext{JsonFlavour::Library, settings};
}

// The settings shape the tree itself; indented matters only once SerializeObject turns the tree
// into text.
template <class T>
Json ToJson(const T& value, const JsonSettings& settings = {})
{
    return Detail::WriteValue(value, Context(settings));
}

template <class T>
std::string SerializeObject(const T& value, const JsonSettings& settings = {})
{
    return WriteJson(ToJson(value, settings), settings.indented);
}

// Reads into `target`, keeping what the document does not mention. A null document fails.
template <class T>
void Populate(const Json& document, T& target, const JsonSettings& settings = {})
{
    // The same refusal as in ParseDocument, needed again because this tree did not come through
    // it.
    if (document.is_null())
    {
        throw JsonException("The JSON document is null.");
    }
    Detail::ReadValue(document, target, Context(settings));
}

template <class T>
T FromJson(const Json& document, const JsonSettings& settings = {})
{
    // T must be default-constructible. Its initial values are what remains for members the
    // document does not mention.
    T result{};
    Populate(document, result, settings);
    return result;
}

template <class T>
void PopulateObject(std::string_view text, T& target, const JsonSettings& settings = {})
{
    const JsonContext ctx = Context(settings);
    // Parsing finishes before target is touched, so malformed text or a null document leaves it
    // unchanged. A wrong type further in is met during the reading, when earlier members already
    // have their new values.
    Detail::ReadValue(Detail::ParseDocument(text, ctx), target, ctx);
}

// Throws JsonException for malformed text, a null document or a value of the wrong type.
template <class T>
T DeserializeObject(std::string_view text, const JsonSettings& settings = {})
{
    T result{};
    PopulateObject(text, result, settings);
    return result;
}

}  // namespace JsonConvert

// The engine utility's flavour.
namespace JsonUtility
{

// Apart from indented, the settings keep their defaults in this flavour: nulls and default values
// are written, and "$type" is not added.
inline JsonContext Context(bool indented = false)
{
    JsonContext ctx{JsonFlavour::Utility, {}};
    ctx.settings.indented = indented;
    return ctx;
}

template <class T>
Json ToJsonValue(const T& value)
{
    return Detail::WriteValue(value, Context());
}

template <class T>
std::string ToJson(const T& value, bool prettyPrint = false)
{
    // The flag is used twice: in the context, where converters and hooks can see it, and in
    // WriteJson, which lays out the text.
    return WriteJson(Detail::WriteValue(value, Context(prettyPrint)), prettyPrint);
}

// Members the document leaves out keep their values, except that null pointer members may be given
// a new object (see ReadRecord). Lists and maps that it does mention are replaced, not extended.
template <class T>
void FromJsonOverwrite(std::string_view text, T& target)
{
    const JsonContext ctx = Context();
    Detail::ReadValue(Detail::ParseDocument(text, ctx), target, ctx);
}

template <class T>
T FromJson(std::string_view text)
{
    T result{};
    FromJsonOverwrite(text, result);
    return result;
}

}  // namespace JsonUtility

}  // namespace Engine
