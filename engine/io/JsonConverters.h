#pragma once

// Per-member converters for Engine::Field(name, &T::member, converter).

#include <algorithm>
#include <cmath>
#include <string>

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
            if (ec != std::errc() || end != text.data() + 2 * i + 2)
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

}  // namespace Engine
