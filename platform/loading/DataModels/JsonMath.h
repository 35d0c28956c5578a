/*
 * Converts the engine's vectors, quaternions and colours, and lists of them, to and from JSON for
 * the field tables that name Value as their converter. Overload resolution on the C++ type picks
 * the Write or Read, and the list templates hand each element back to those overloads. Reading
 * checks the shape of the JSON before it takes the components, and a mismatch goes to
 * ThrowConvert. Value holds no state, so one instance can serve many fields.
 */
#pragma once

// JSON forms of the engine's math values in content documents: vectors and quaternions as objects
// with "x", "y", "z" ("w"), colours as objects with "r", "g", "b", "a". Missing members read as 0.

#include <vector>

#include "engine/io/JsonSerializer.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/graphics/Color.h"

namespace ZORVPlatform::JsonMath
{

namespace Detail
{
// Null counts as missing, while a present value of another kind, such as the text "1", goes to
// ThrowConvert.
inline float Member(const Engine::Json& j, const char* name)
{
    const Engine::Json* v = Engine::FindMember(j, name, true);
    if (v == nullptr || v->is_null())
    {
        return 0.0f;
    }
    if (!v->is_number())
    {
        Engine::Detail::ThrowConvert(*v, "float");
    }
    return v->get<float>();
}
inline void Check(const Engine::Json& j)
{
    if (!j.is_object())
    {
        Engine::Detail::ThrowConvert(j, "vector");
    }
}
}  // namespace Detail

// One converter for every math value and lists of them.
struct Value
{
    Engine::Json Write(const Engine::Vector2& v, const Engine::JsonContext&) const
    {
        // Each inner pair starts with a string, so the braces build an object and not an array of
        // arrays.
        return Engine::Json{{"x", v.x}, {"y", v.y}};
    }
    Engine::Json Write(const Engine::Vector3& v, const Engine::JsonContext&) const
    {
        return Engine::Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
    }
    Engine::Json Write(const Engine::Quaternion& q, const Engine::JsonContext&) const
    {
        return Engine::Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
    }
    Engine::Json Write(const Engine::Color& c, const Engine::JsonContext&) const
    {
        return Engine::Json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}};
    }
    template <class T>
    Engine::Json Write(const std::vector<T>& list, const Engine::JsonContext& ctx) const
    {
        // Starting from an explicit array makes an empty list write as [] and not as null.
        Engine::Json out = Engine::Json::array();
        for (const auto& item : list)
        {
            out.push_back(Write(item, ctx));
        }
        return out;
    }

    void Read(const Engine::Json& j, Engine::Vector2& v, const Engine::JsonContext&) const
    {
        Detail::Check(j);
        v = {Detail::Member(j, "x"), Detail::Member(j, "y")};
    }
    void Read(const Engine::Json& j, Engine::Vector3& v, const Engine::JsonContext&) const
    {
        Detail::Check(j);
        v = {Detail::Member(j, "x"), Detail::Member(j, "y"), Detail::Member(j, "z")};
    }
    void Read(const Engine::Json& j, Engine::Quaternion& q, const Engine::JsonContext&) const
    {
        Detail::Check(j);
        // An empty object gives 0, 0, 0, 0, which is not the identity rotation; that needs w = 1
        // in the document.
        q = {Detail::Member(j, "x"), Detail::Member(j, "y"), Detail::Member(j, "z"), Detail::Member(j, "w")};
    }
    void Read(const Engine::Json& j, Engine::Color& c, const Engine::JsonContext&) const
    {
        Detail::Check(j);
        c = {Detail::Member(j, "r"), Detail::Member(j, "g"), Detail::Member(j, "b"), Detail::Member(j, "a")};
    }
    template <class T>
    void Read(const Engine::Json& j, std::vector<T>& list, const Engine::JsonContext& ctx) const
    {
        if (!j.is_array())
        {
            Engine::Detail::ThrowConvert(j, "list");
        }
        list.clear();
        for (const auto& item : j)
        {
            T value{};
            // A null element is not an object, so for the math types it is refused instead of read
            // as zeros.
            Read(item, value, ctx);
            list.push_back(value);
        }
    }
};

}  // namespace ZORVPlatform::JsonMath
