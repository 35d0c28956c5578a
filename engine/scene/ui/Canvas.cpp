/*
 * Keeps a list of enabled canvases, fits root canvases to the screen, and works out the scale and
 * group settings that apply to UI objects. ForceUpdateCanvases drives the frame: a canvas's scaler
 * picks a factor, the canvas resizes its rectangle with it, then marked layouts are rebuilt and
 * listeners are told. Parent links decide the rest: they tell whether a canvas is a root, which
 * sorting order it takes, and how group alpha and input flags combine. Canvases enter and leave
 * the shared list through OnEnable and OnDisable.
 */
#include "engine/scene/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/Layout.h"

namespace Engine
{

namespace
{
std::vector<Canvas*>& Registry()
{
    // Being local to the function, the list is built on first use, so callers do not depend on the
    // order in which globals are initialised.
    static std::vector<Canvas*> canvases;
    return canvases;
}
}  // namespace

// A rejected value leaves the previous factor in place; an accepted one refits the rectangle at
// once.
void Canvas::SetScaleFactor(float value)
{
    // Zero, negative, infinite and not-a-number factors would leave the canvas without a size.
    if (!(value > 0.0f) || !std::isfinite(value))
    {
        return;
    }
    _scaleFactor = value;
    UpdateRootRect();
}

void Canvas::OnEnable()
{
    Registry().push_back(this);
    UpdateRootRect();
}

void Canvas::OnDisable()
{
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// This is the live list, not a copy: enabling or disabling a canvas while looping over it
// invalidates the iterators.
const std::vector<Canvas*>& Canvas::AllCanvases()
{
    return Registry();
}

bool Canvas::isRootCanvas() const
{
    GameObject* go = gameObject();
    // The search starts at the parent, so another canvas on the same object does not stop this one
    // from being a root.
    for (GameObject* p = go->parent(); p != nullptr; p = p->parent())
    {
        for (Canvas* c : p->GetComponents<Canvas>())
        {
            if (c->isActiveAndEnabled())
            {
                return false;
            }
        }
    }
    return true;
}

Canvas* Canvas::rootCanvas() const
{
    // With no enabled canvas above, the result is this canvas itself. The loop runs to the top
    // without stopping, so the outermost match wins.
    Canvas* root = const_cast<Canvas*>(this);
    for (GameObject* p = gameObject()->parent(); p != nullptr; p = p->parent())
    {
        if (Canvas* c = p->GetComponent<Canvas>(); c != nullptr && c->enabled())
        {
            root = c;
        }
    }
    return root;
}

// A nested canvas without an override takes the order of the nearest enabled canvas above, which
// resolves its own the same way. Under a root with order 5, it reports 5 whatever its own
// sortingOrder says.
int Canvas::effectiveSortingOrder() const
{
    if (overrideSorting || isRootCanvas())
    {
        return sortingOrder;
    }
    for (GameObject* p = gameObject()->parent(); p != nullptr; p = p->parent())
    {
        if (Canvas* c = p->GetComponent<Canvas>(); c != nullptr && c->enabled())
        {
            return c->effectiveSortingOrder();
        }
    }
    return sortingOrder;
}

// Size times scale always covers the screen: at 1920 by 1080 with factor 2, the rectangle is 960
// by 540 units, scaled by 2 and centred at (960, 540). World-space and nested canvases keep their
// own rectangle.
void Canvas::UpdateRootRect()
{
    RectTransform* rect = rectTransform();
    if (rect == nullptr || renderMode == RenderMode::WorldSpace || !isRootCanvas())
    {
        return;
    }
    const float w = static_cast<float>(Screen::width());
    const float h = static_cast<float>(Screen::height());
    const float s = _scaleFactor;
    const Vector2 size(w / s, h / s);
    const Vector3 scale(s, s, s);
    const Vector3 position(w / 2.0f, h / 2.0f, 0.0f);
    if (rect->anchorMin() == Vector2::zero && rect->anchorMax() == Vector2::zero &&
        rect->pivot() == Vector2(0.5f, 0.5f) && rect->sizeDelta() == size && rect->localScale() == scale &&
        rect->localRotation() == Quaternion::identity && rect->localPosition() == position)
    {
        return;  // already fitted: no change notifications
    }
    // Each change tells the rectangles, whose hooks may destroy this canvas at once: the guard
    // keeps it in memory until the refit is over, and the refit ends there.
    SceneRuntime::WalkGuard guard;
    const Ref<RectTransform> alive(rect);
    rect->SetRaw(Vector2::zero, Vector2::zero, Vector2(w / 2.0f, h / 2.0f), size, Vector2(0.5f, 0.5f));
    rect->SetLocalRotation(Quaternion::identity);
    if (!alive)
    {
        return;
    }
    rect->SetLocalScale(scale);
    if (!alive)
    {
        return;
    }
    rect->SetLocalPosition(position);
}

void Canvas::ForceUpdateCanvases()
{
    // A refit tells the rectangles, whose hooks may destroy or disable canvases at once: the guard
    // keeps those in memory until the refit is over, and they are passed over.
    SceneRuntime::WalkGuard guard;
    // The list is copied because hooks that enable or disable canvases change the registry during
    // the loop.
    std::vector<Ref<Canvas>> canvases;
    canvases.reserve(Registry().size());
    for (Canvas* c : Registry())
    {
        canvases.emplace_back(c);
    }
    for (const Ref<Canvas>& ref : canvases)
    {
        Canvas* c = ref.Get();
        if (c == nullptr || !c->isActiveAndEnabled())
        {
            continue;
        }
        // The scaler goes first so that the refit below uses the new factor; when it has already
        // fitted the rectangle, that refit finds nothing to change.
        if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler != nullptr && scaler->isActiveAndEnabled())
        {
            scaler->Handle();
        }
        c->UpdateRootRect();
    }
    // Layout needs the final canvas sizes, and listeners need the final layout, so these two steps
    // come last and in this order.
    LayoutRebuilder::RebuildMarked();
    willRenderCanvases().Invoke();
}

Event<>& Canvas::willRenderCanvases()
{
    static Event<> event;
    return event;
}

// ---------------------------------------------------------------- scaler

float CanvasScaler::ComputeScaleFactor() const
{
    switch (uiScaleMode)
    {
        case ScaleMode::ConstantPixelSize:
            return scaleFactor;
        case ScaleMode::ScaleWithScreenSize:
        {
            const float w = static_cast<float>(Screen::width());
            const float h = static_cast<float>(Screen::height());
            if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f || w <= 0.0f || h <= 0.0f)
            {
                return 1.0f;
            }
            const float rw = w / referenceResolution.x;
            const float rh = h / referenceResolution.y;
            switch (screenMatchMode)
            {
                case ScreenMatchMode::MatchWidthOrHeight:
                {
                    // The ratios are blended as powers, so opposite deviations cancel: with ratios
                    // 2 and 0.5 and a match of 0.5 the factor is 1, where a plain average would
                    // give 1.25.
                    const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
                    return std::pow(rw, 1.0f - m) * std::pow(rh, m);
                }
                case ScreenMatchMode::Expand:
                    // The smaller ratio leaves the canvas at least as large as the reference on
                    // both axes; the larger one, below, leaves it no larger on either.
                    return std::min(rw, rh);
                case ScreenMatchMode::Shrink:
                    return std::max(rw, rh);
            }
            return 1.0f;
        }
        case ScaleMode::ConstantPhysicalSize:
        {
            const float screenDpi = Screen::dpi() > 0.0f ? Screen::dpi() : fallbackScreenDPI;
            // The target is the number of units in an inch, so the quotient is pixels per unit:
            // 144 dpi in points gives a factor of 2.
            float target = 72.0f;
            switch (physicalUnit)
            {
                case Unit::Centimeters:
                    target = 2.54f;
                    break;
                case Unit::Millimeters:
                    target = 25.4f;
                    break;
                case Unit::Inches:
                    target = 1.0f;
                    break;
                case Unit::Points:
                    target = 72.0f;
                    break;
                case Unit::Picas:
                    target = 6.0f;
                    break;
            }
            return screenDpi / target;
        }
    }
    return 1.0f;
}

void CanvasScaler::Handle()
{
    Canvas* canvas = GetComponent<Canvas>();
    if (canvas == nullptr || !canvas->isRootCanvas())
    {
        return;
    }
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
    if (canvas->renderMode == RenderMode::WorldSpace)
    {
        return;
    }
    const float factor = ComputeScaleFactor();
    if (factor != canvas->scaleFactor())
    {
        canvas->SetScaleFactor(factor);
    }
    else
    {
        // The screen can change size while the factor stays equal, as with a constant pixel size,
        // so the rectangle still has to be checked.
        canvas->UpdateRootRect();
    }
}

// ---------------------------------------------------------------- groups

namespace
{
// Visits enabled groups from the object upwards. A group that ignores its parents is still applied
// itself, as are the others on its object; only the objects above are skipped. Disabled groups
// neither count nor stop the walk.
template <class Fn>
void WalkGroups(const GameObject* object, Fn&& fn)
{
    for (const GameObject* go = object; go != nullptr; go = go->parent())
    {
        bool stop = false;
        for (CanvasGroup* group : go->GetComponents<CanvasGroup>())
        {
            if (!group->enabled())
            {
                continue;
            }
            fn(*group);
            stop = stop || group->ignoreParentGroups;
        }
        if (stop)
        {
            return;
        }
    }
}
}  // namespace

// Alphas multiply: 0.5 under a parent of 0.8 gives 0.4, or 0.5 if the inner group ignores its
// parents. A null object or one without groups gives 1.
float CanvasGroup::EffectiveAlpha(const GameObject* object)
{
    float alpha = 1.0f;
    WalkGroups(object, [&](const CanvasGroup& g) { alpha *= g.alpha; });
    return alpha;
}

bool CanvasGroup::IsInteractable(const GameObject* object)
{
    // One group that says no is enough; a group further up cannot turn interaction back on.
    bool result = true;
    WalkGroups(object, [&](const CanvasGroup& g) { result = result && g.interactable; });
    return result;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* object)
{
    bool result = true;
    WalkGroups(object, [&](const CanvasGroup& g) { result = result && g.blocksRaycasts; });
    return result;
}

}  // namespace Engine
