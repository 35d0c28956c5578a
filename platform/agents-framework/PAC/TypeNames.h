#pragma once
// Type names for messages and type tests of the agent framework, always taken from the engine's
// type registry (never from the compiler). Generic classes register each instantiation on first
// use under "<definition>[<argument full names>]", e.g.
// "ZORVPlatform.PAC.CreateControlEventArgument`1[ZORVPlatform.Agents.TopPanel.ITopPanelControl]".

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace ZORVPlatform::PAC
{

/// Text used where a type was never registered (a programming error that must not crash a message).
inline constexpr const char* UnregisteredTypeName = "(unregistered type)";

std::string FullTypeName(std::type_index type);
std::string ShortTypeName(std::type_index type);

template <class T>
std::string FullTypeName()
{
    return FullTypeName(std::type_index(typeid(T)));
}
template <class T>
std::string ShortTypeName()
{
    return ShortTypeName(std::type_index(typeid(T)));
}
/// Names of an object's runtime class.
template <class T>
std::string FullTypeNameOf(const T& object)
{
    return FullTypeName(std::type_index(typeid(object)));
}
template <class T>
std::string ShortTypeNameOf(const T& object)
{
    return ShortTypeName(std::type_index(typeid(object)));
}

/// The name a type argument contributes: handles (pointers, shared pointers) name their pointee.
template <class T>
struct TypeArgument
{
    using type = std::remove_cv_t<T>;
};
template <class T>
struct TypeArgument<T*>
{
    using type = typename TypeArgument<T>::type;
};
template <class T>
struct TypeArgument<std::shared_ptr<T>>
{
    using type = typename TypeArgument<T>::type;
};
template <class T>
std::string TypeArgumentName()
{
    return FullTypeName<typename TypeArgument<T>::type>();
}

/// "Definition[Arg1,Arg2]".
std::string GenericTypeName(const std::string& definition, const std::vector<std::string>& argumentFullNames);

/// Registers one instantiation of a generic class (idempotent; returns the record).
template <class T, class Base, class... Args>
const Engine::TypeInfo& RegisterGenericType(const std::string& definition)
{
    if (const Engine::TypeInfo* existing = Engine::TypeRegistry::Of<T>())
    {
        return *existing;
    }
    return Engine::TypeRegistry::Register<T, Base>(GenericTypeName(definition, {TypeArgumentName<Args>()...}),
                                                   definition);
}

/// `IsSubTypeOfGenericTypeDefinition` needs a type that is either one class or one generic class
/// definition ("ZORVPlatform.PAC.Control`2"). An empty reference is "no type"; a reference made by
/// `Of<T>()` for a class that was never registered is not empty and matches nothing.
struct TypeReference
{
    const Engine::TypeInfo* type = nullptr;
    std::string genericDefinition;
    /// Made by `Of<T>()`: it names a class, registered or not.
    bool namesClass = false;

    template <class T>
    static TypeReference Of()
    {
        return TypeReference{Engine::TypeRegistry::Of<T>(), {}, true};
    }
    static TypeReference GenericDefinition(std::string definition) { return TypeReference{nullptr, std::move(definition)}; }

    bool IsNull() const { return !namesClass && type == nullptr && genericDefinition.empty(); }
    bool IsGenericDefinition() const { return type == nullptr && !genericDefinition.empty(); }
};

}  // namespace ZORVPlatform::PAC
