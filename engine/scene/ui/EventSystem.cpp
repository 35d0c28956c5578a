#include "engine/scene/ui/EventSystem.h"

#include <algorithm>
#include <functional>

#include "engine/core/Time.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"

namespace Engine
{

namespace
{
std::vector<BaseRaycaster*>& Raycasters()
{
    static std::vector<BaseRaycaster*> list;
    return list;
}

std::vector<EventSystem*>& Systems()
{
    static std::vector<EventSystem*> list;
    return list;
}

Canvas* NearestCanvas(const GameObject* object)
{
    for (const GameObject* go = object; go != nullptr; go = go->parent())
    {
        for (Canvas* c : go->GetComponents<Canvas>())
        {
            if (c->isActiveAndEnabled())
            {
                return c;
            }
        }
    }
    return nullptr;
}

/// The canvas whose drawing order `canvas` takes part in: itself when it is a root or overrides
/// sorting, else the nearest such canvas above it.
Canvas* SortingCanvas(Canvas* canvas)
{
    for (GameObject* go = canvas->gameObject(); go != nullptr; go = go->parent())
    {
        for (Canvas* c : go->GetComponents<Canvas>())
        {
            if (c->isActiveAndEnabled() && (c->overrideSorting || c->isRootCanvas()))
            {
                return c;
            }
        }
    }
    return canvas;
}

/// The canvas's place in the order the canvases were enabled, the order in which canvases of the
/// same sorting order draw.
int RenderOrder(const Canvas* canvas)
{
    const auto& all = Canvas::AllCanvases();
    const auto it = std::find(all.begin(), all.end(), canvas);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

/// Whether the canvas carries a raycaster, switched on or off: one switched off is how a view
/// ignores the pointer, so the canvas above must not cover its graphics instead.
bool HasOwnRaycaster(const Canvas* canvas)
{
    return !canvas->gameObject()->GetComponents<BaseRaycaster>().empty();
}

/// The canvas whose raycaster covers the graphics of `object`: the nearest canvas above (or at) it
/// that carries a raycaster. Canvases without one between are hit through it, once, and not at
/// all while it is switched off.
const Canvas* RaycastingCanvas(const GameObject* object)
{
    for (const GameObject* go = object; go != nullptr; go = go->parent())
    {
        for (const Canvas* c : go->GetComponents<Canvas>())
        {
            if (c->isActiveAndEnabled() && HasOwnRaycaster(c))
            {
                return c;
            }
        }
    }
    return nullptr;
}
}  // namespace

bool PointerEventData::IsPointerOver(const GameObject* object) const
{
    for (GameObject* go : hovered)
    {
        if (go == object)
        {
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- raycasters

void BaseRaycaster::OnEnable()
{
    Raycasters().push_back(this);
}

void BaseRaycaster::OnDisable()
{
    auto& list = Raycasters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<BaseRaycaster*>& BaseRaycaster::AllRaycasters()
{
    return Raycasters();
}

int GraphicRaycaster::sortOrderPriority() const
{
    Canvas* c = GetComponent<Canvas>();
    return c != nullptr ? c->effectiveSortingOrder() : 0;
}

const Object* GraphicRaycaster::eventCamera() const
{
    Canvas* c = GetComponent<Canvas>();
    if (c == nullptr || c->renderMode == RenderMode::ScreenSpaceOverlay)
    {
        return nullptr;
    }
    return c->worldCamera;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results)
{
    Canvas* own = GetComponent<Canvas>();
    if (own == nullptr || !own->isActiveAndEnabled())
    {
        return;
    }
    // Drawing order: depth-first over the canvas that sorts this one (the root, or the nearest
    // canvas that overrides sorting); later graphics draw on top. Counting from there keeps the
    // depths of nested canvases that have raycasters of their own comparable with each other.
    std::vector<std::pair<Graphic*, int>> ordered;
    int depth = 0;
    std::function<void(GameObject&, bool)> walk = [&](GameObject& go, bool inside)
    {
        if (!go.activeInHierarchy())
        {
            return;
        }
        inside = inside || &go == gameObject();
        for (Graphic* g : go.GetComponents<Graphic>())
        {
            if (g->isActiveAndEnabled())
            {
                if (inside)
                {
                    ordered.emplace_back(g, depth);
                }
                ++depth;
            }
        }
        for (int i = 0; i < go.childCount(); ++i)
        {
            walk(*go.GetChild(i), inside);
        }
    };
    walk(*SortingCanvas(own)->gameObject(), false);
    const Canvas* root = own->rootCanvas() != nullptr ? own->rootCanvas() : own;
    const bool overlay = root->renderMode == RenderMode::ScreenSpaceOverlay ||
                         (root->renderMode == RenderMode::ScreenSpaceCamera && root->worldCamera == nullptr);
    for (auto& [graphic, graphicDepth] : ordered)
    {
        if (RaycastingCanvas(graphic->gameObject()) != own)
        {
            continue;
        }
        Canvas* canvas = NearestCanvas(graphic->gameObject());
        if (!graphic->raycastTarget || !graphic->ContainsScreenPoint(eventData.position) ||
            !graphic->Raycast(eventData.position, eventCamera()))
        {
            continue;
        }
        RaycastResult r;
        r.gameObject = graphic->gameObject();
        r.module = this;
        r.depth = graphicDepth;
        r.sortingLayer = canvas != nullptr ? SortingCanvas(canvas)->sortingLayerID : 0;
        r.sortingOrder = canvas != nullptr ? canvas->effectiveSortingOrder() : 0;
        r.overlay = overlay;
        r.renderOrder = canvas != nullptr ? RenderOrder(SortingCanvas(canvas)) : -1;
        r.screenPosition = eventData.position;
        results.push_back(r);
    }
}

// ---------------------------------------------------------------- event system

EventSystem* EventSystem::current()
{
    auto& list = Systems();
    return list.empty() ? nullptr : list.back();
}

void EventSystem::OnEnable()
{
    Systems().push_back(this);
}

void EventSystem::OnDisable()
{
    auto& list = Systems();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const
{
    results.clear();
    auto raycasters = Raycasters();
    for (BaseRaycaster* r : raycasters)
    {
        if (r->isActiveAndEnabled())
        {
            r->Raycast(eventData, results);
        }
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const RaycastResult& a, const RaycastResult& b)
                     {
                         // Overlay canvases draw after the cameras, over what those draw.
                         if (a.overlay != b.overlay)
                         {
                             return a.overlay;
                         }
                         // Then the sorting layer and order of the canvas a graphic draws in
                         // (a higher layer draws on top whatever the orders): a
                         // nested canvas that overrides sorting and has no raycaster of its own
                         // is hit through its root's, but draws at its own order.
                         if (a.sortingLayer != b.sortingLayer)
                         {
                             return a.sortingLayer > b.sortingLayer;
                         }
                         if (a.sortingOrder != b.sortingOrder)
                         {
                             return a.sortingOrder > b.sortingOrder;
                         }
                         // Depths count over one sorting canvas; across two of the same order
                         // the one enabled later draws on top (hits outside canvases, -1, stay
                         // behind them, as they draw before).
                         if (a.renderOrder != b.renderOrder)
                         {
                             return a.renderOrder > b.renderOrder;
                         }
                         if (a.module != b.module)
                         {
                             const int pa = a.module->sortOrderPriority();
                             const int pb = b.module->sortOrderPriority();
                             if (pa != pb)
                             {
                                 return pa > pb;
                             }
                         }
                         if (a.depth != b.depth)
                         {
                             return a.depth > b.depth;
                         }
                         return a.distance < b.distance;
                     });
    for (size_t i = 0; i < results.size(); ++i)
    {
        results[i].index = static_cast<int>(i);
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const
{
    auto it = _pointers.find(pointerId);
    return it != _pointers.end() && it->second.data.pointerEnter != nullptr;
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const
{
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second.data;
}

void EventSystem::PointerState::Remember()
{
    enter = Ref<GameObject>(data.pointerEnter);
    press = Ref<GameObject>(data.pointerPress);
    rawPress = Ref<GameObject>(data.rawPointerPress);
    drag = Ref<GameObject>(data.pointerDrag);
    lastPress = Ref<GameObject>(data.lastPress);
    hovered.assign(data.hovered.begin(), data.hovered.end());
}

void EventSystem::PointerState::ForgetDestroyed()
{
    data.pointerEnter = enter.Get();
    data.pointerPress = press.Get();
    data.rawPointerPress = rawPress.Get();
    data.pointerDrag = drag.Get();
    data.lastPress = lastPress.Get();
    data.hovered.clear();
    for (const Ref<GameObject>& go : hovered)
    {
        if (GameObject* alive = go.Get())
        {
            data.hovered.push_back(alive);
        }
    }
    if (data.pointerDrag == nullptr)
    {
        data.dragging = false;
    }
}

void EventSystem::HandleEnterExit(PointerEventData& data, GameObject* newEnter)
{
    // Nothing entered and nothing left, unless the pointer now reaches nothing while the chain
    // above an element destroyed under it is still hovered: that chain is left now.
    if (data.pointerEnter == newEnter && (newEnter != nullptr || data.hovered.empty()))
    {
        return;
    }
    std::vector<GameObject*> newChain;
    for (GameObject* go = newEnter; go != nullptr; go = go->parent())
    {
        newChain.push_back(go);
    }
    // Exit what the pointer left (deepest first), enter what it reached (outermost first).
    auto oldChain = data.hovered;
    for (GameObject* go : oldChain)
    {
        if (IsAlive(go) && std::find(newChain.begin(), newChain.end(), go) == newChain.end())
        {
            ExecuteEvents::Execute<IPointerExitHandler>(go, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
        }
    }
    for (auto it = newChain.rbegin(); it != newChain.rend(); ++it)
    {
        if (std::find(oldChain.begin(), oldChain.end(), *it) == oldChain.end())
        {
            ExecuteEvents::Execute<IPointerEnterHandler>(*it,
                                                         [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
        }
    }
    data.hovered = newChain;
    data.pointerEnter = newEnter;
}

void EventSystem::ProcessPointer(int pointerId, Vector2 position, bool pressedThisFrame, bool releasedThisFrame,
                                 bool held, Vector2 scroll)
{
    Ref<EventSystem> self(this);
    PointerState& state = _pointers[pointerId];
    state.ForgetDestroyed();
    PointerEventData& data = state.data;
    data.Reset();
    data.pointerId = pointerId;
    data.delta = position - data.position;
    if (pressedThisFrame && !state.pressed)
    {
        data.delta = Vector2::zero;
    }
    data.position = position;
    data.scrollDelta = scroll;
    data.button = pointerId == -2   ? PointerEventData::InputButton::Right
                  : pointerId == -3 ? PointerEventData::InputButton::Middle
                                    : PointerEventData::InputButton::Left;

    std::vector<RaycastResult> hits;
    RaycastAll(data, hits);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* current = data.pointerCurrentRaycast.gameObject;

    if (pressedThisFrame)
    {
        data.eligibleForClick = true;
        data.pressPosition = position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        data.pressEventCamera = data.pointerCurrentRaycast.module != nullptr
                                    ? data.pointerCurrentRaycast.module->eventCamera()
                                    : nullptr;
        HandleEnterExit(data, current);
        GameObject* newPressed = ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(
            current, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
        if (newPressed == nullptr)
        {
            newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        }
        const float now = Time::unscaledTime();
        if (newPressed != nullptr && newPressed == data.lastPress && now - data.clickTime < doubleClickTime)
        {
            ++data.clickCount;
        }
        else
        {
            data.clickCount = 1;
        }
        data.clickTime = now;
        data.pointerPress = newPressed;
        data.rawPointerPress = current;
        data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
        // A handler may waive the threshold for its own press (a slider); the next press starts
        // with it again, as the mouse's data lives on from press to press.
        data.useDragThreshold = true;
        if (data.pointerDrag != nullptr)
        {
            ExecuteEvents::Execute<IInitializePotentialDragHandler>(
                data.pointerDrag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
        }
        state.pressed = true;
    }
    else if (!(state.pressed && releasedThisFrame))
    {
        // Also while held: moving off the pressed element is its exit (the release below
        // updates the hover itself, after the pointer-up and click).
        HandleEnterExit(data, current);
    }
    if (!self)
    {
        return;
    }

    if (state.pressed && (held || releasedThisFrame))
    {
        if (data.pointerDrag != nullptr && !data.dragging && IsAlive(data.pointerDrag))
        {
            const float threshold = static_cast<float>(pixelDragThreshold);
            if (!data.useDragThreshold ||
                (position - data.pressPosition).sqrMagnitude() >= threshold * threshold)
            {
                ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag,
                                                          [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
                data.dragging = true;
                if (data.pointerPress != nullptr && data.pointerPress != data.pointerDrag)
                {
                    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress,
                                                              [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
                    data.eligibleForClick = false;
                    data.pointerPress = nullptr;
                    data.rawPointerPress = nullptr;
                }
            }
        }
        if (data.dragging && data.pointerDrag != nullptr && IsAlive(data.pointerDrag) && data.IsPointerMoving())
        {
            ExecuteEvents::Execute<IDragHandler>(data.pointerDrag, [&](IDragHandler& h) { h.OnDrag(data); });
        }
    }

    if (releasedThisFrame && state.pressed)
    {
        if (data.pointerPress != nullptr && IsAlive(data.pointerPress))
        {
            ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress,
                                                      [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        }
        GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
        if (data.pointerPress != nullptr && data.pointerPress == clickHandler && data.eligibleForClick)
        {
            ExecuteEvents::Execute<IPointerClickHandler>(data.pointerPress,
                                                         [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
        }
        if (data.dragging && data.pointerDrag != nullptr && IsAlive(data.pointerDrag))
        {
            ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
        }
        data.lastPress = data.pointerPress;
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
        data.pointerDrag = nullptr;
        data.dragging = false;
        state.pressed = false;
        HandleEnterExit(data, current);
        if (pointerId >= 0)
        {
            HandleEnterExit(data, nullptr);  // a lifted finger hovers nothing
        }
    }
    if (scroll.sqrMagnitude() > 0.0f && current != nullptr)
    {
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(current, [&](IScrollHandler& h) { h.OnScroll(data); });
    }
}

void EventSystem::Process()
{
    if (!isActiveAndEnabled() || current() != this)
    {
        return;
    }
    // Objects a handler destroys at once stay in memory until the pass is over. A handler that
    // destroys this system ends the pass: the other pointers get nothing more from it.
    SceneRuntime::WalkGuard guard;
    const Ref<EventSystem> self(this);
    const auto remember = [this](int pointerId)
    {
        if (auto it = _pointers.find(pointerId); it != _pointers.end())
        {
            it->second.Remember();
        }
    };
    if (Input::touchCount() > 0 || !_pointers.empty())
    {
        for (const Touch& t : Input::touches())
        {
            const bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            // A finger that began and lifted between two frames arrives as lifted only: it is
            // pressed and released in this pass.
            const bool began = t.phase == TouchPhase::Began || (ended && _pointers.count(t.fingerId) == 0);
            ProcessPointer(t.fingerId, t.position, began, ended, !ended, Vector2::zero);
            if (!self)
            {
                return;
            }
            if (ended)
            {
                _pointers.erase(t.fingerId);
            }
            else
            {
                remember(t.fingerId);
            }
        }
    }
    const Vector3 mouse = Input::mousePosition();
    const bool mouseUsed = Input::GetMouseButton(0) || Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0) ||
                           _pointers.count(-1) != 0 || Input::mouseScrollDelta().sqrMagnitude() > 0.0f;
    if (mouseUsed && Input::touchCount() == 0)
    {
        const Vector2 at(mouse.x, mouse.y);
        const bool down = Input::GetMouseButtonDown(0);
        const bool up = Input::GetMouseButtonUp(0);
        const bool held = Input::GetMouseButton(0);
        const auto known = _pointers.find(-1);
        const bool wasPressed = known != _pointers.end() && known->second.pressed;
        if (down && up && (wasPressed || held))
        {
            // Released and pressed again since the last frame: the press held until now (or a
            // click made and done between the frames) ends first, its drag with it, where the
            // pointer is now; then the new press begins, and is released too when the button is
            // up again.
            ProcessPointer(-1, at, !wasPressed, true, false, Vector2::zero);
            if (!self)
            {
                return;
            }
            remember(-1);
            ProcessPointer(-1, at, true, !held, held, Input::mouseScrollDelta());
        }
        else
        {
            ProcessPointer(-1, at, down, up, held, Input::mouseScrollDelta());
        }
        remember(-1);
    }
}

}  // namespace Engine
