#pragma once
// Deep copy of object graphs. One copy run keeps a map from source to copy by identity,
// so objects reached twice are copied once and cycles stay closed inside the copy; an
// object is recorded before its members are copied. Bricks, parts, bones, builds and
// configurations are never copied: the copy refers to the same objects.
//
// Model objects are copied into a model arena (ObjectExtensions::DeepClone(obj, arena)).
// Other object graphs of the system (descriptions held by std::shared_ptr) implement
// IDeepCloneable; ObjectArray is their list of objects.
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class IDeepCloneable;

// The copy map of one copy run.
class CloneContext
{
public:
    explicit CloneContext(ModelArena* arena = nullptr) : _arena(arena) {}

    ModelArena& Arena();

    // The copy of a model object (null stays null; never-copied types give themselves).
    template <class T>
    T* Clone(T* source)
    {
        if (!source)
            return nullptr;
        const ModelObject* key = source;
        if (auto it = _models.find(key); it != _models.end())
            return static_cast<T*>(it->second);
        const Nested nested(*this);
        return static_cast<T*>(static_cast<ModelObject*>(source->CloneObject(*this)));
    }

    // Model objects copied inside one another at most this deep. Each is copied inside the call
    // for the object that refers to it; a model's own tree is a few hundred deep at most (its
    // sub-builds and explodes nest 64 deep), but references that lead out of it (a multi-build's
    // master elsewhere) can chain through any number of objects, which would run out of stack.
    static constexpr size_t MaxDepth = 2048;

    // Shallow copy of `source` in the arena, recorded before its members are copied.
    template <class T>
    T* Shallow(const T& source)
    {
        T* copy = Arena().template Make<T>(source);
        _models.emplace(static_cast<const ModelObject*>(&source), copy);
        return copy;
    }

    // Every pointer of a list replaced by its copy.
    template <class List>
    void CloneAll(List& list)
    {
        for (auto*& item : list)
            item = Clone(item);
    }

    // The copy of a shared object of another graph.
    std::shared_ptr<IDeepCloneable> CloneShared(const std::shared_ptr<IDeepCloneable>& source);
    template <class T>
    std::shared_ptr<T> CloneShared(const std::shared_ptr<T>& source)
    {
        return std::static_pointer_cast<T>(CloneShared(std::static_pointer_cast<IDeepCloneable>(source)));
    }
    // Callbacks are not copied.
    template <class F>
    void Member(std::function<F>& callback)
    {
        callback = nullptr;
    }
    template <class T>
    void Member(std::shared_ptr<T>& member)
    {
        member = CloneShared(member);
    }

private:
    // One level of Clone: fails past MaxDepth.
    class Nested
    {
    public:
        explicit Nested(CloneContext& context) : _context(context)
        {
            if (_context._depth == MaxDepth)
                TooDeep();
            ++_context._depth;
        }
        ~Nested() { --_context._depth; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        CloneContext& _context;
    };
    [[noreturn]] static void TooDeep();

    ModelArena* _arena;
    size_t _depth = 0;
    std::unordered_map<const ModelObject*, ModelObject*> _models;
    std::unordered_map<const IDeepCloneable*, std::shared_ptr<IDeepCloneable>> _shared;
};

// An object of a graph that is not part of the instruction model.
class IDeepCloneable
{
public:
    virtual ~IDeepCloneable() = default;
    // A member-by-member copy of the same runtime type.
    virtual std::shared_ptr<IDeepCloneable> ShallowCopy() const = 0;
    // Replaces the copy's reference members by their copies (context.Member(...)).
    virtual void CloneMembers(CloneContext& context) = 0;
};

// A list of objects (it may contain itself).
class ObjectArray : public IDeepCloneable
{
public:
    std::vector<std::shared_ptr<IDeepCloneable>> Items;

    std::shared_ptr<IDeepCloneable> ShallowCopy() const override { return std::make_shared<ObjectArray>(*this); }
    void CloneMembers(CloneContext& context) override
    {
        for (auto& item : Items)
            item = context.CloneShared(item);
    }
};

namespace ObjectExtensions
{
// Deep copy of a model object (null gives null); copies go into `arena`.
template <class T>
T* DeepClone(const T* source, ModelArena& arena)
{
    CloneContext context(&arena);
    return context.Clone(const_cast<T*>(source));
}

// Deep copy of a list of model objects: a new list of the copies.
template <class T>
std::vector<T*> DeepClone(const std::vector<T*>& source, ModelArena& arena)
{
    CloneContext context(&arena);
    std::vector<T*> copy = source;
    context.CloneAll(copy);
    return copy;
}

// Deep copy of a shared object graph (null gives null).
template <class T>
std::shared_ptr<T> DeepClone(const std::shared_ptr<T>& source)
{
    CloneContext context;
    return context.CloneShared(source);
}

// Deep copy of a composite value (identifiers, sticker descriptions, entry lists,
// optional values): copied as a whole; a sticker keeps its stuck-to part.
template <class T>
    requires(!std::is_pointer_v<T>)
T DeepClone(const T& value)
{
    return value;
}
}  // namespace ObjectExtensions
}  // namespace VEXO::QUIBLib
