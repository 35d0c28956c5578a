#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/EngineLog.h"
#include "engine/scene/GameObject.h"

namespace Engine
{

class BaseRaycaster;
class Canvas;

struct RaycastResult
{
    GameObject* gameObject = nullptr;
    BaseRaycaster* module = nullptr;
    float distance = 0.0f;
    int depth = 0;
    /// The sorting layer of the canvas the graphic draws in; canvases draw by layer, then order.
    int sortingLayer = 0;
    int sortingOrder = 0;
    /// Drawn by the overlay pass after every camera (a canvas in overlay mode, or set to a camera
    /// but without one).
    bool overlay = false;
    /// Where the canvas the graphic draws in (a root, or a nested canvas that overrides sorting)
    /// stands among the canvases in the order they were enabled; of two with the same sorting
    /// order, the later draws on top. -1 outside canvases.
    int renderOrder = -1;
    int index = 0;
    Vector2 screenPosition;
    bool isValid() const { return gameObject != nullptr && module != nullptr; }
};

/// One pointer's state as handlers see it. Mouse buttons have negative ids (left −1, right −2,
/// middle −3); touches use their finger id (0 and up).
class PointerEventData
{
public:
    enum class InputButton
    {
        Left = 0,
        Right = 1,
        Middle = 2,
    };

    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    int pointerId = -1;
    InputButton button = InputButton::Left;
    /// 2 is a double tap.
    int clickCount = 0;
    float clickTime = 0.0f;
    GameObject* pointerEnter = nullptr;
    GameObject* pointerPress = nullptr;
    GameObject* rawPointerPress = nullptr;
    GameObject* pointerDrag = nullptr;
    GameObject* lastPress = nullptr;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<GameObject*> hovered;
    const Object* pressEventCamera = nullptr;
    const Object* enterEventCamera = nullptr;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    Vector2 scrollDelta;

    void Use() { _used = true; }
    void Reset() { _used = false; }
    bool used() const { return _used; }
    bool IsPointerMoving() const { return delta.sqrMagnitude() > 0.0f; }
    /// Whether the pointer is over `object` or one of its children now.
    bool IsPointerOver(const GameObject* object) const;

private:
    bool _used = false;
};

class IPointerEnterHandler
{
public:
    virtual ~IPointerEnterHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnPointerEnter";
    virtual void OnPointerEnter(PointerEventData& eventData) = 0;
};
class IPointerExitHandler
{
public:
    virtual ~IPointerExitHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnPointerExit";
    virtual void OnPointerExit(PointerEventData& eventData) = 0;
};
class IPointerDownHandler
{
public:
    virtual ~IPointerDownHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnPointerDown";
    virtual void OnPointerDown(PointerEventData& eventData) = 0;
};
class IPointerUpHandler
{
public:
    virtual ~IPointerUpHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnPointerUp";
    virtual void OnPointerUp(PointerEventData& eventData) = 0;
};
class IPointerClickHandler
{
public:
    virtual ~IPointerClickHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnPointerClick";
    virtual void OnPointerClick(PointerEventData& eventData) = 0;
};
class IInitializePotentialDragHandler
{
public:
    virtual ~IInitializePotentialDragHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnInitializePotentialDrag";
    virtual void OnInitializePotentialDrag(PointerEventData& eventData) = 0;
};
class IBeginDragHandler
{
public:
    virtual ~IBeginDragHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnBeginDrag";
    virtual void OnBeginDrag(PointerEventData& eventData) = 0;
};
class IDragHandler
{
public:
    virtual ~IDragHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnDrag";
    virtual void OnDrag(PointerEventData& eventData) = 0;
};
class IEndDragHandler
{
public:
    virtual ~IEndDragHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnEndDrag";
    virtual void OnEndDrag(PointerEventData& eventData) = 0;
};
class IScrollHandler
{
public:
    virtual ~IScrollHandler() = default;
    /// The handler's name in the log when it throws.
    static constexpr const char* hookName = "OnScroll";
    virtual void OnScroll(PointerEventData& eventData) = 0;
};

/// Sends events to handler components.
struct ExecuteEvents
{
    /// The first enabled component of `object` implementing H, or null.
    template <class H>
    static H* GetHandler(GameObject* object);
    /// The nearest object, from `object` up the hierarchy, with an H handler.
    template <class H>
    static GameObject* GetEventHandler(GameObject* object);
    /// Calls `fn` on every enabled H handler of `object`; true when there was one.
    template <class H, class Fn>
    static bool Execute(GameObject* object, Fn&& fn);
    /// `Execute` on the nearest object up the hierarchy that has an H handler; returns it.
    template <class H, class Fn>
    static GameObject* ExecuteHierarchy(GameObject* object, Fn&& fn);
};

/// Finds what is under a screen point for the event system.
class BaseRaycaster : public Component
{
public:
    virtual void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) = 0;
    virtual int sortOrderPriority() const { return 0; }
    virtual int renderOrderPriority() const { return 0; }
    virtual const Object* eventCamera() const { return nullptr; }
    static const std::vector<BaseRaycaster*>& AllRaycasters();

protected:
    void OnEnable() override;
    void OnDisable() override;
};

/// Raycasts the graphics of its canvas (and of nested canvases below it that have no raycaster of
/// their own, with no other canvas that has one between): every graphic whose rectangle holds the point, that
/// is a raycast target and that its masks and canvas groups let through, top-most first (higher sorting
/// order, then later in drawing order).
class GraphicRaycaster : public BaseRaycaster
{
public:
    std::string GetTypeName() const override { return "GraphicRaycaster"; }
    bool ignoreReversedGraphics = true;
    void Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) override;
    int sortOrderPriority() const override;
    const Object* eventCamera() const override;
};

/// The current event system: raycasts every pointer each frame (from `Input`, in its Update) and
/// delivers enter, exit, down, up, click, begin drag, drag, end drag and scroll to handlers. A click
/// needs press and release on the same object.
class EventSystem : public Component
{
public:
    std::string GetTypeName() const override { return "EventSystem"; }
    static EventSystem* current();

    int pixelDragThreshold = 10;
    /// Seconds within which a second press on the same object counts as a double tap.
    float doubleClickTime = 0.3f;
    bool sendNavigationEvents = true;

    /// Every hit of every raycaster at the pointer, top-most first.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;
    bool IsPointerOverGameObject(int pointerId = -1) const;
    GameObject* currentSelectedGameObject() const { return _selected.Get(); }
    void SetSelectedGameObject(GameObject* object) { _selected = Ref<GameObject>(object); }
    /// Runs one pass over the current input (called from Update; tests may call it).
    void Process();
    /// The data of a pointer seen so far (null when none).
    const PointerEventData* GetPointerData(int pointerId) const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { Process(); }

private:
    struct PointerState
    {
        PointerEventData data;
        bool pressed = false;
        /// Handles of the objects `data` names, so that one destroyed between frames is dropped
        /// before the next pass reaches it.
        Ref<GameObject> enter, press, rawPress, drag, lastPress;
        std::vector<Ref<GameObject>> hovered;
        void Remember();
        void ForgetDestroyed();
    };
    void ProcessPointer(int pointerId, Vector2 position, bool pressedThisFrame, bool releasedThisFrame,
                        bool held, Vector2 scroll);
    void HandleEnterExit(PointerEventData& data, GameObject* newEnter);
    std::map<int, PointerState> _pointers;
    Ref<GameObject> _selected;
};

// ---- templates ----

template <class H>
H* ExecuteEvents::GetHandler(GameObject* object)
{
    if (object == nullptr || !IsAlive(object) || !object->activeInHierarchy())
    {
        return nullptr;
    }
    for (auto* c : object->GetComponents<Component>())
    {
        if (!c->isActiveAndEnabled())
        {
            continue;
        }
        if (auto* h = dynamic_cast<H*>(c))
        {
            return h;
        }
    }
    return nullptr;
}

template <class H>
GameObject* ExecuteEvents::GetEventHandler(GameObject* object)
{
    for (GameObject* go = object; go != nullptr; go = go->parent())
    {
        if (GetHandler<H>(go) != nullptr)
        {
            return go;
        }
    }
    return nullptr;
}

template <class H, class Fn>
bool ExecuteEvents::Execute(GameObject* object, Fn&& fn)
{
    if (object == nullptr || !IsAlive(object) || !object->activeInHierarchy())
    {
        return false;
    }
    std::vector<Ref<Component>> handlers;
    for (auto* c : object->GetComponents<Component>())
    {
        if (c->isActiveAndEnabled() && dynamic_cast<H*>(c) != nullptr)
        {
            handlers.emplace_back(c);
        }
    }
    // A handler that throws is logged; the other handlers, and the pointer's other events, still
    // come.
    for (auto& ref : handlers)
    {
        if (Component* c = ref.Get(); c != nullptr && c->isActiveAndEnabled())
        {
            detail::RunHook(*c, H::hookName, [&] { fn(*dynamic_cast<H*>(c)); });
        }
    }
    return !handlers.empty();
}

template <class H, class Fn>
GameObject* ExecuteEvents::ExecuteHierarchy(GameObject* object, Fn&& fn)
{
    GameObject* target = GetEventHandler<H>(object);
    if (target != nullptr)
    {
        Execute<H>(target, fn);
    }
    return target;
}

}  // namespace Engine
