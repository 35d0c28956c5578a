#pragma once

// Per-member converters for Engine::Field(name, &T::member, converter).

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/io/JsonSerializer.h"

namespace Engine
{

// An enumeration written by member name (number text when the value has no name); read from a name
// (ignoring case in the library flavour) or from a number.
struct JsonEnumAsName
{
    template <class E>
    Json Write(const E& value, const JsonContext&) const
    {
        static_assert(std::is_enum_v<E>, "JsonEnumAsName is for enumerations");
        return Json(EnumToString(value));
    }
    template <class E>
    void Read(const Json& j, E& value, const JsonContext& ctx) const
    {
        Detail::ReadValue(j, value, ctx);
    }
};

// A colour with float members r, g, b, a in [0, 1] as "RRGGBBAA" hex text (upper case); transparent
// black writes as "". Reads "RRGGBB" or "RRGGBBAA", with or without '#'; "" reads as transparent black.
struct JsonHexColor
{
    template <class C>
    Json Write(const C& color, const JsonContext&) const
    {
        if (color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0)
        {
            return Json("");
        }
        static constexpr char digits[] = "0123456789ABCDEF";
        std::string out;
        for (float channel : {color.r, color.g, color.b, color.a})
        {
            const int v = static_cast<int>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
            out += digits[v >> 4];
            out += digits[v & 0xF];
        }
        return Json(out);
    }

    template <class C>
    void Read(const Json& j, C& color, const JsonContext&) const
    {
        if (!j.is_string())
        {
            Detail::ThrowConvert(j, "Color");
        }
        std::string_view text = j.get_ref<const std::string&>();
        if (!text.empty() && text.front() == '#')
        {
            text.remove_prefix(1);
        }
        if (text.empty())
        {
            color.r = color.g = color.b = color.a = 0.0f;
            return;
        }
        if (text.size() != 6 && text.size() != 8)
        {
            Detail::ThrowConvert(j, "Color");
        }
        float channels[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < text.size() / 2; ++i)
        {
            int v = 0;
            const auto [end, ec] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, v, 16);
            // from_chars reads a '-', and "-0" as 0
            if (text[2 * i] == '-' || ec != std::errc() || end != text.data() + 2 * i + 2)
            {
                Detail::ThrowConvert(j, "Color");
            }
            channels[i] = static_cast<float>(v) / 255.0f;
        }
        color.r = channels[0];
        color.g = channels[1];
        color.b = channels[2];
        color.a = channels[3];
    }
};

// A list that also reads from a single value (as a one-item list); written as an array.
struct JsonSingleOrArray
{
    template <class V>
    Json Write(const V& list, const JsonContext& ctx) const
    {
        return Detail::WriteValue(list, ctx);
    }
    template <class V>
    void Read(const Json& j, V& list, const JsonContext& ctx) const
    {
        if (j.is_array() || j.is_null())
        {
            Detail::ReadValue(j, list, ctx);
            return;
        }
        if (!ctx.IsLibrary())
        {
            list.clear();
        }
        typename V::value_type item{};
        Detail::ReadValue(j, item, ctx);
        list.push_back(std::move(item));
    }
};

// The derived record types of a polymorphic base, each under the exact text of its type key:
//   Engine::JsonSubtypes<StoryItem>::Register<VideoItem>("Video");
// Register at start-up (before reading); lookups are safe from any thread.
template <class Base>
class JsonSubtypes
{
public:
    struct Entry
    {
        std::string name;
        std::type_index type;
        std::function<std::shared_ptr<Base>()> create;
        std::function<Json(const Base&, const JsonContext&)> write;
        std::function<void(const Json&, Base&, const JsonContext&)> read;
    };

    template <class Derived>
    static void Register(std::string name)
    {
        static_assert(std::is_base_of_v<Base, Derived>, "Register derived types of the base");
        std::lock_guard lock(Mutex());
        Entries().push_back(Entry{std::move(name), std::type_index(typeid(Derived)),
                                  [] { return std::shared_ptr<Base>(std::make_shared<Derived>()); },
                                  [](const Base& b, const JsonContext& c)
                                  { return Detail::WriteValue(static_cast<const Derived&>(b), c); },
                                  [](const Json& j, Base& b, const JsonContext& c)
                                  { Detail::ReadValue(j, static_cast<Derived&>(b), c); }});
    }

    static std::optional<Entry> ByName(std::string_view name)
    {
        std::lock_guard lock(Mutex());
        for (const auto& e : Entries())
        {
            if (e.name == name)
            {
                return e;
            }
        }
        return std::nullopt;
    }

    static std::optional<Entry> ByType(std::type_index type)
    {
        std::lock_guard lock(Mutex());
        for (const auto& e : Entries())
        {
            if (e.type == type)
            {
                return e;
            }
        }
        return std::nullopt;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }
};

// A std::shared_ptr<Base> member (or a std::vector of them) whose derived type is chosen by the exact
// text of a key in the object ("Type" by default; matched case-sensitively). Writing uses the dynamic
// type's registered writer. An unknown or missing type name fails the read.
template <class Base>
struct JsonByTypeKey
{
    static constexpr bool takesWholeMember = true;
    std::string_view key = "Type";

    Json Write(const std::shared_ptr<Base>& value, const JsonContext& ctx) const
    {
        if (!value)
        {
            return Json(nullptr);
        }
        auto entry = JsonSubtypes<Base>::ByType(std::type_index(typeid(*value)));
        if (!entry)
        {
            throw JsonException("No JSON type is registered for this object.");
        }
        return entry->write(*value, ctx);
    }

    Json Write(const std::vector<std::shared_ptr<Base>>& list, const JsonContext& ctx) const
    {
        Json out = Json::array();
        for (const auto& item : list)
        {
            if (!Detail::IsReferenceLoop(item))  // an item that holds this list is left out
            {
                out.push_back(Write(item, ctx));
            }
        }
        return out;
    }

    void Read(const Json& j, std::shared_ptr<Base>& value, const JsonContext& ctx) const
    {
        if (j.is_null())
        {
            value.reset();
            return;
        }
        const Json* type = FindMember(j, key);
        if (type == nullptr || !type->is_string())
        {
            throw JsonException("The object has no \"" + std::string(key) + "\" text naming its type.");
        }
        auto entry = JsonSubtypes<Base>::ByName(type->get_ref<const std::string&>());
        if (!entry)
        {
            throw JsonException("Unknown type \"" + type->get<std::string>() + "\".");
        }
        value = entry->create();
        entry->read(j, *value, ctx);
    }

    void Read(const Json& j, std::vector<std::shared_ptr<Base>>& list, const JsonContext& ctx) const
    {
        if (j.is_null())
        {
            list.clear();
            return;
        }
        if (!j.is_array())
        {
            Detail::ThrowConvert(j, "list");
        }
        if (!ctx.IsLibrary())
        {
            list.clear();
        }
        for (size_t i = 0; i < j.size(); ++i)
        {
            std::shared_ptr<Base> item;
            try
            {
                Read(j[i], item, ctx);
            }
            catch (const JsonException& e)
            {
                throw e.WithOuterSegment("[" + std::to_string(i) + "]");
            }
            list.push_back(std::move(item));
        }
    }
};

}  // namespace Engine
