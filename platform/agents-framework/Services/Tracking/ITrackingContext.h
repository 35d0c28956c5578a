#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/io/EnumNames.h"
#include "engine/io/Json.h"

namespace ZORVPlatform::Tracking
{

/// The data of a payload: an insertion-ordered JSON object whose values are texts, numbers
/// (32/64-bit integers, single and double precision), booleans, null, nested maps and lists.
/// Single-precision numbers are stored with `Engine::JsonFloat` so they write in their 32-bit form.
using TrackingDataMap = Engine::Json;

/// Every usage payload, event or context alike.
class ITrackingContext
{
public:
    virtual ~ITrackingContext() = default;
    /// True when `Identifier` is a full schema identifier ("iglu:vendor/name/jsonschema/1-0-0").
    virtual bool HasFullIdentifier() const = 0;
    virtual std::string Identifier() const = 0;
    /// The payload's data, built anew on every call.
    virtual TrackingDataMap TrackingData() = 0;
};

using TrackingContextPtr = std::shared_ptr<ITrackingContext>;

/// How a marked enumeration member is written.
enum class EnumHandling
{
    AsString = 0,
    AsBackingField = 1,
};

/// One marked member of a payload: the data key (the member's own name when empty), the member and
/// the enumeration handling. A payload lists its marked members, properties first and then fields,
/// each in declaration order, in `static auto TrackingMembers()`.
template <class Owner, class Member>
struct TrackingProperty
{
    std::string_view TrackingPropertyName;
    std::string_view memberName;
    Member Owner::*member;
    EnumHandling Handling = EnumHandling::AsString;
};

template <class Owner, class Member>
constexpr TrackingProperty<Owner, Member> Tracked(std::string_view key, std::string_view memberName,
                                                  Member Owner::*member,
                                                  EnumHandling handling = EnumHandling::AsString)
{
    return TrackingProperty<Owner, Member>{key, memberName, member, handling};
}

#define ZORV_TRACKED(Owner, key, member) ::ZORVPlatform::Tracking::Tracked(key, #member, &Owner::member)
#define ZORV_TRACKED_AS(Owner, key, member, handling) \
    ::ZORVPlatform::Tracking::Tracked(key, #member, &Owner::member, handling)

template <class T>
concept HasTrackingMembers = requires
{
    T::TrackingMembers();
};

namespace Detail
{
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
struct IsPointer : std::false_type
{
};
template <class T>
struct IsPointer<std::shared_ptr<T>> : std::true_type
{
};

template <class T>
constexpr bool IsPrimitive = std::is_arithmetic_v<T> || std::is_same_v<T, std::string>;

template <class T>
bool IsNull(const T& value)
{
    if constexpr (IsOptional<T>::value || IsPointer<T>::value)
    {
        return !value;
    }
    else
    {
        return false;
    }
}
}  // namespace Detail

/// Reads a payload's data from its marked members:
///  - a null value (empty optional or pointer) leaves the key out;
///  - an enumeration is its name, or its integer with `AsBackingField`;
///  - texts, numbers and booleans are written unchanged;
///  - an empty list is null; a list of texts or numbers is a JSON array; a list of anything else
///    converts each element (records become maps, enumerations names);
///  - any other record is a nested map of its own marked members.
/// A later member with the same key replaces the value in place.
class TrackingUtility
{
public:
    template <HasTrackingMembers T>
    static TrackingDataMap BuildData(const T& payload)
    {
        TrackingDataMap data = TrackingDataMap::object();
        std::apply([&](const auto&... property) { (AddMember(data, payload, property), ...); },
                   T::TrackingMembers());
        return data;
    }

    template <class V>
    static TrackingDataMap Convert(const V& value, EnumHandling handling = EnumHandling::AsString)
    {
        if constexpr (Detail::IsOptional<V>::value || Detail::IsPointer<V>::value)
        {
            return value ? Convert(*value, handling) : TrackingDataMap(nullptr);
        }
        else if constexpr (std::is_enum_v<V>)
        {
            if (handling == EnumHandling::AsBackingField)
            {
                return TrackingDataMap(static_cast<std::int64_t>(value));
            }
            return TrackingDataMap(Engine::EnumToString(value));
        }
        else if constexpr (std::is_same_v<V, float>)
        {
            return Engine::JsonFloat(value);
        }
        else if constexpr (std::is_same_v<V, bool> || std::is_arithmetic_v<V> ||
                           std::is_same_v<V, std::string>)
        {
            return TrackingDataMap(value);
        }
        else if constexpr (Detail::IsVector<V>::value)
        {
            if (value.empty())
            {
                return TrackingDataMap(nullptr);
            }
            TrackingDataMap list = TrackingDataMap::array();
            for (const auto& element : value)
            {
                list.push_back(Convert(element));
            }
            return list;
        }
        else
        {
            static_assert(HasTrackingMembers<V>, "a tracked record needs TrackingMembers()");
            return BuildData(value);
        }
    }

private:
    template <class T, class Owner, class Member>
    static void AddMember(TrackingDataMap& data, const T& payload,
                          const TrackingProperty<Owner, Member>& property)
    {
        const Member& value = static_cast<const Owner&>(payload).*(property.member);
        if (Detail::IsNull(value))
        {
            return;
        }
        const std::string_view key =
            property.TrackingPropertyName.empty() ? property.memberName : property.TrackingPropertyName;
        data[std::string(key)] = Convert(value, property.Handling);
    }
};

/// A payload with a full schema identifier whose data comes from its marked members.
/// `Derived` declares `static constexpr const char* Schema` and `TrackingMembers()`.
template <class Derived>
class MarkedTrackingContext : public ITrackingContext
{
public:
    bool HasFullIdentifier() const override { return true; }
    std::string Identifier() const override { return Derived::Schema; }
    TrackingDataMap TrackingData() override
    {
        return TrackingUtility::BuildData(static_cast<const Derived&>(*this));
    }
};

}  // namespace ZORVPlatform::Tracking
