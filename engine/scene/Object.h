#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace Engine
{

/// Raised when code reaches through a handle whose object the engine has destroyed.
class MissingReferenceException : public std::runtime_error
{
public:
    explicit MissingReferenceException(const std::string& what) : std::runtime_error(what) {}
};

/// Shared liveness record of one engine object. Handles keep it alive after the object is gone,
/// so a handle can always tell whether its object still exists.
struct ObjectLife
{
    class Object* object = nullptr;
    bool destroyed = false;
    /// Holders that want to hear of this object's destruction (see WatchedDestroyedCount).
    int watchers = 0;
};

/// Base of every engine object (scene objects, components, textures, assets): a stable
/// instance id and a liveness record that weak handles (`Ref<T>`) observe.
class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&);
    Object& operator=(const Object&) = delete;

    /// Stable id, unique for the life of the process; never 0.
    int32_t GetInstanceID() const { return _instanceId; }

    /// Type name used in messages: the name registered with the engine's type registry, else
    /// what a subclass reports (the engine's own classes override it).
    virtual std::string GetTypeName() const;

    /// Destroys an asset (textures, data assets): handles see none afterwards. Scene objects and
    /// components are destroyed by the scene runtime instead.
    virtual void ReleaseAsset() { MarkDestroyed(); }

    /// The liveness record of this object (shared with handles).
    const std::shared_ptr<ObjectLife>& Life() const { return _life; }

    /// How many objects were marked destroyed so far in the process while some holder watched
    /// them (`ObjectLife::watchers` > 0): a holder of many handles that watches them looks for
    /// gone ones only when this has moved since it last looked.
    static uint64_t WatchedDestroyedCount() { return _watchedDestroyedCount; }

protected:
    friend class SceneRuntime;
    /// Marks the object as destroyed for every handle (called by the engine before it frees it).
    void MarkDestroyed();

private:
    int32_t _instanceId;
    std::shared_ptr<ObjectLife> _life;
    static inline uint64_t _watchedDestroyedCount = 0;
};

/// Weak handle to an engine object. Compares equal to none (`!ref`, `ref == nullptr`) once the
/// engine has destroyed the object; any other access then raises `MissingReferenceException`.
template <class T>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object)
    {
        if (object != nullptr)
        {
            _ptr = object;
            _life = object->Life();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.RawUnchecked()), _life(other.LifeRecord())
    {
    }

    /// True while the object exists (a deferred destroy has not happened yet counts as alive).
    bool IsAlive() const { return _life != nullptr && !_life->destroyed; }
    explicit operator bool() const { return IsAlive(); }

    /// The object, or nullptr when it is gone.
    T* Get() const { return IsAlive() ? _ptr : nullptr; }

    T* operator->() const { return &Checked(); }
    T& operator*() const { return Checked(); }

    void Reset()
    {
        _ptr = nullptr;
        _life.reset();
    }

    friend bool operator==(const Ref& a, std::nullptr_t) { return !a.IsAlive(); }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

    T* RawUnchecked() const { return _ptr; }
    const std::shared_ptr<ObjectLife>& LifeRecord() const { return _life; }

private:
    T& Checked() const
    {
        if (_life == nullptr)
        {
            throw MissingReferenceException("The object reference is not set (missing reference).");
        }
        if (_life->destroyed)
        {
            throw MissingReferenceException(
                "The object has been destroyed but you are still trying to access it (missing reference).");
        }
        return *_ptr;
    }

    T* _ptr = nullptr;
    std::shared_ptr<ObjectLife> _life;
};

/// True when `object` is non-null and not destroyed. Only meaningful for pointers whose object
/// is known to exist in memory (use `Ref<T>` to survive destruction).
inline bool IsAlive(const Object* object)
{
    return object != nullptr && !object->Life()->destroyed;
}

}  // namespace Engine
