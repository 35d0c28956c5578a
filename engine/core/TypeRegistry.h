#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Engine
{

/// What the registry knows of one type: its short and full name (the system's names, never a
/// compiler's), its registered base, an optional generic definition (e.g. "ZORVPlatform.PAC.Control`2"
/// shared by every instantiation of one class template) and, for default-constructible concrete
/// types, a factory.
struct TypeInfo
{
    std::string name;
    std::string fullName;
    std::string genericDefinition;
    const TypeInfo* base = nullptr;
    std::type_index type = typeid(void);
    std::function<std::any()> create;                 // std::any holding std::shared_ptr<T>
    std::function<std::any(const std::any&)> upcast;  // shared_ptr<T> -> shared_ptr<Base>
    std::function<void*(void*)> upcastPointer;         // T* -> Base*
    /// Methods callable by name with one text argument (the method converts it), taking a T*.
    std::map<std::string, std::function<void(void*, const std::string&)>, std::less<>> methods;

    /// This type, or one it derives from through registered bases, is `other`.
    bool IsOrDerivesFrom(const TypeInfo& other) const;
    /// Walks this type and its bases for one whose generic definition is `definition`.
    const TypeInfo* FindGenericBase(std::string_view definition) const;
};

/// The process-wide type registry. Each area registers its types in its Register function, which
/// the host calls at start-up in area order (`Tavro::RegisterAreas`) and a test executable from its
/// set-up; generic classes register each instantiation on first use. Lookups are thread-safe.
class TypeRegistry
{
public:
    /// Registers T (deriving from Base, or a root when Base is void). `fullName` is the dotted name;
    /// the short name is its last segment unless given. Registering a type again returns the first
    /// record. The base must be registered first, or later under the same type; either works.
    template <class T, class Base = void>
    static const TypeInfo& Register(std::string fullName, std::string genericDefinition = {}, std::string name = {})
    {
        static_assert(std::is_void_v<Base> || std::is_base_of_v<Base, T>, "Base must be a base of T");
        TypeInfo info;
        info.fullName = std::move(fullName);
        info.name = name.empty() ? ShortName(info.fullName) : std::move(name);
        info.genericDefinition = std::move(genericDefinition);
        info.type = typeid(T);
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        {
            info.create = []() { return std::any(std::make_shared<T>()); };
        }
        if constexpr (!std::is_void_v<Base>)
        {
            info.upcast = [](const std::any& p)
            { return std::any(std::static_pointer_cast<Base>(std::any_cast<std::shared_ptr<T>>(p))); };
            info.upcastPointer = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
        }
        return Add(std::move(info), std::is_void_v<Base> ? std::type_index(typeid(void)) : std::type_index(typeid(Base)));
    }

    /// The record of exactly this static type, or null when it is not registered.
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Of()
    {
        return Find(typeid(T));
    }
    /// The record of the object's dynamic type (T must be polymorphic). When that exact type is not
    /// registered, its nearest registered ancestor is not known, so null is returned.
    template <class T>
    static const TypeInfo* OfObject(const T& object)
    {
        static_assert(std::is_polymorphic_v<T>, "OfObject needs a polymorphic type");
        return Find(typeid(object));
    }
    static const TypeInfo* FindByFullName(std::string_view fullName);
    /// The first registered type with this short name.
    static const TypeInfo* FindByName(std::string_view name);

    /// "Is or derives from": the object's dynamic type is Target or derives from it (the language's
    /// own test, so it holds for unregistered types too).
    template <class Target, class T>
    static bool Is(const T& object)
    {
        if constexpr (std::is_base_of_v<Target, T> || std::is_same_v<Target, T>)
        {
            return true;
        }
        else if constexpr (std::is_polymorphic_v<T>)
        {
            return dynamic_cast<const Target*>(&object) != nullptr;
        }
        else
        {
            return false;
        }
    }
    /// Exactly this type.
    template <class Target, class T>
    static bool IsExactly(const T& object)
    {
        return typeid(object) == typeid(Target);
    }

    /// Registered short and full names of the object's dynamic type ("" when unregistered).
    template <class T>
    static std::string NameOf(const T& object)
    {
        const TypeInfo* info = OfObject(object);
        return info ? info->name : std::string();
    }
    template <class T>
    static std::string FullNameOf(const T& object)
    {
        const TypeInfo* info = OfObject(object);
        return info ? info->fullName : std::string();
    }

    /// Creates the type registered under `fullName` with its parameterless constructor, as a
    /// Target (which must be the type itself or a registered base of it). Null when the name is
    /// unknown, the type cannot be created that way or is not a Target.
    template <class Target>
    static std::shared_ptr<Target> Create(std::string_view fullName)
    {
        const TypeInfo* info = FindByFullName(fullName);
        if (!info || !info->create)
        {
            return nullptr;
        }
        std::any object = info->create();
        for (const TypeInfo* t = info; t; t = t->base)
        {
            if (t->type == typeid(Target))
            {
                return std::any_cast<std::shared_ptr<Target>>(object);
            }
            if (!t->upcast || !t->base)
            {
                break;
            }
            object = t->upcast(object);
        }
        return nullptr;
    }

    /// Makes `method` callable by name on objects of T (and of types derived from it) through
    /// `SendMessage`. T must be registered; returns false otherwise.
    template <class T>
    static bool RegisterMethod(const std::string& name, std::function<void(T&, const std::string&)> method)
    {
        return AddMethod(typeid(T), name,
                         [method = std::move(method)](void* self, const std::string& argument)
                         { method(*static_cast<T*>(self), argument); });
    }

    /// Calls the method registered under `name` on the object's dynamic type or the nearest
    /// registered base that has one, with `argument`. Returns false when there is none (the
    /// object's dynamic type must be registered).
    template <class T>
    static bool SendMessage(T& object, std::string_view name, const std::string& argument)
    {
        static_assert(std::is_polymorphic_v<T>, "SendMessage needs a polymorphic type");
        const TypeInfo* info = OfObject(object);
        void* self = dynamic_cast<void*>(&object);
        for (; info && self; info = info->base)
        {
            if (auto method = FindMethod(*info, name))
            {
                method(self, argument);
                return true;
            }
            if (!info->base || !info->upcastPointer)
            {
                break;
            }
            self = info->upcastPointer(self);
        }
        return false;
    }

    static std::vector<const TypeInfo*> All();

private:
    static std::string ShortName(const std::string& fullName);
    static const TypeInfo& Add(TypeInfo info, std::type_index base);
    static bool AddMethod(std::type_index type, const std::string& name,
                          std::function<void(void*, const std::string&)> method);
    static std::function<void(void*, const std::string&)> FindMethod(const TypeInfo& info, std::string_view name);
};

}  // namespace Engine

#define ENGINE_TYPE_REG_CAT2(a, b) a##b
#define ENGINE_TYPE_REG_CAT(a, b) ENGINE_TYPE_REG_CAT2(a, b)

/// Registers a type at static initialisation, for a test executable's own types only (a static
/// library may drop the object file, so a library registers in its area's Register function).
/// ENGINE_REGISTER_TYPE(Tests::Foo, Tests::FooBase, "Tests.Foo"); use void as the base of a root type.
#define ENGINE_REGISTER_TYPE(Type, Base, FullName)                                                 \
    namespace                                                                                      \
    {                                                                                              \
    [[maybe_unused]] const ::Engine::TypeInfo& ENGINE_TYPE_REG_CAT(engineTypeRegistration_, __LINE__) = \
        ::Engine::TypeRegistry::Register<Type, Base>(FullName);                                    \
    }
