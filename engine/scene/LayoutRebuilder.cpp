#include "engine/scene/LayoutRebuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "engine/scene/EngineLog.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"

namespace Engine
{

namespace
{
struct RebuildState
{
    std::vector<Ref<RectTransform>> marked;
    int inProgress = 0;
};

RebuildState& State()
{
    static RebuildState state;
    return state;
}

template <class I>
std::vector<I*> InterfacesOn(GameObject& go)
{
    std::vector<I*> result;
    for (auto* c : go.GetComponents<Component>())
    {
        if (!c->isActiveAndEnabled())
        {
            continue;
        }
        if (auto* i = dynamic_cast<I*>(c))
        {
            result.push_back(i);
        }
    }
    return result;
}

// A layout part may destroy objects at once (its own, its group, a row it closes): the rebuild's
// guard keeps them in memory, and the walk passes over what is destroyed.
void PostOrder(GameObject& go, const std::function<void(GameObject&)>& fn)
{
    if (!IsAlive(&go) || !go.activeInHierarchy())
    {
        return;
    }
    for (int i = 0; i < go.childCount() && IsAlive(&go); ++i)
    {
        PostOrder(*go.GetChild(i), fn);
    }
    if (IsAlive(&go))
    {
        fn(go);
    }
}

void PreOrder(GameObject& go, const std::function<void(GameObject&)>& fn)
{
    if (!IsAlive(&go) || !go.activeInHierarchy())
    {
        return;
    }
    fn(go);
    for (int i = 0; i < go.childCount() && IsAlive(&go); ++i)
    {
        PreOrder(*go.GetChild(i), fn);
    }
}

/// Whether a layout part is still there: one an earlier part destroyed is not called.
template <class I>
bool PartAlive(I* part)
{
    const auto* component = dynamic_cast<const Component*>(part);
    return component == nullptr || IsAlive(component);
}

/// Runs one layout call of an element or controller: one that throws is logged as its hook's
/// exception, and the rebuild goes on with the other elements and controllers (and the other
/// layouts of the frame).
template <class I, class Fn>
void RunLayoutHook(I* part, const char* hook, Fn&& fn)
{
    if (const auto* component = dynamic_cast<const Component*>(part))
    {
        detail::RunHook(*component, hook, std::forward<Fn>(fn));
    }
    else
    {
        detail::RunLoggingThrows(hook, std::forward<Fn>(fn));
    }
}

void ControllersPass(GameObject& go, bool horizontal)
{
    // Self controllers before group controllers on the same object.
    auto controllers = InterfacesOn<ILayoutController>(go);
    std::stable_partition(controllers.begin(), controllers.end(),
                          [](ILayoutController* c) { return dynamic_cast<ILayoutSelfController*>(c) != nullptr; });
    for (auto* c : controllers)
    {
        if (!PartAlive(c))
        {
            continue;
        }
        if (horizontal)
        {
            RunLayoutHook(c, "SetLayoutHorizontal", [c] { c->SetLayoutHorizontal(); });
        }
        else
        {
            RunLayoutHook(c, "SetLayoutVertical", [c] { c->SetLayoutVertical(); });
        }
    }
}

void CalculateInputs(GameObject& go, bool horizontal)
{
    for (auto* e : InterfacesOn<ILayoutElement>(go))
    {
        if (!PartAlive(e))
        {
            continue;
        }
        if (horizontal)
        {
            RunLayoutHook(e, "CalculateLayoutInputHorizontal", [e] { e->CalculateLayoutInputHorizontal(); });
        }
        else
        {
            RunLayoutHook(e, "CalculateLayoutInputVertical", [e] { e->CalculateLayoutInputVertical(); });
        }
    }
}

float GetLayoutProperty(const RectTransform* rect, float (ILayoutElement::*property)() const, float defaultValue)
{
    if (rect == nullptr || rect->gameObject() == nullptr)
    {
        return 0.0f;
    }
    float best = defaultValue;
    int bestPriority = std::numeric_limits<int>::min();
    for (auto* element : InterfacesOn<ILayoutElement>(*rect->gameObject()))
    {
        const float value = (element->*property)();
        // Negative means not set; so does a value that is no finite number, which would make the
        // group's totals, and so the size and place of every child, not a number.
        if (value < 0.0f || !std::isfinite(value))
        {
            continue;
        }
        const int priority = element->layoutPriority();
        if (priority > bestPriority)
        {
            bestPriority = priority;
            best = value;
        }
        else if (priority == bestPriority && value > best)
        {
            best = value;
        }
    }
    return best;
}
}  // namespace

// ---------------------------------------------------------------- rebuilder

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* layoutRoot)
{
    if (layoutRoot == nullptr || layoutRoot->gameObject() == nullptr || !layoutRoot->gameObject()->activeInHierarchy())
    {
        return;
    }
    // Objects a layout part destroys at once stay in memory until the rebuild is over.
    SceneRuntime::WalkGuard guard;
    const Ref<RectTransform> rootAlive(layoutRoot);
    auto& state = State();
    ++state.inProgress;
    GameObject& root = *layoutRoot->gameObject();
    try
    {
        PostOrder(root, [](GameObject& go) { CalculateInputs(go, true); });
        PreOrder(root, [](GameObject& go) { ControllersPass(go, true); });
        PostOrder(root, [](GameObject& go) { CalculateInputs(go, false); });
        PreOrder(root, [](GameObject& go) { ControllersPass(go, false); });
    }
    catch (...)
    {
        --state.inProgress;
        throw;
    }
    --state.inProgress;
    if (rootAlive)
    {
        layoutRoot->NotifyDimensionsIfChanged();
    }
}

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect)
{
    if (rect == nullptr || rect->gameObject() == nullptr || rect->gameObject()->scene() == nullptr)
    {
        return;
    }
    auto& state = State();
    if (state.inProgress > 0)
    {
        return;
    }
    // The outermost chain of layout groups decides; the object itself when none is above it.
    RectTransform* root = rect;
    GameObject* go = rect->gameObject();
    for (GameObject* p = go->parent(); p != nullptr; p = p->parent())
    {
        bool isGroup = !InterfacesOn<ILayoutGroup>(*p).empty();
        if (!isGroup)
        {
            break;
        }
        if (auto* prt = dynamic_cast<RectTransform*>(p->transform()))
        {
            root = prt;
        }
    }
    for (auto& m : state.marked)
    {
        if (m.Get() == root)
        {
            return;
        }
    }
    state.marked.emplace_back(root);
}

void LayoutRebuilder::RebuildMarked()
{
    auto& state = State();
    for (int round = 0; round < 4 && !state.marked.empty(); ++round)
    {
        auto marked = std::move(state.marked);
        state.marked.clear();
        for (auto& m : marked)
        {
            if (RectTransform* rect = m.Get())
            {
                ForceRebuildLayoutImmediate(rect);
            }
        }
    }
    state.marked.clear();
}

bool LayoutRebuilder::IsRebuildInProgress()
{
    return State().inProgress > 0;
}

void LayoutRebuilder::Reset()
{
    State().marked.clear();
    State().inProgress = 0;
}

void LayoutRebuilder::SendDimensionsChanged(Component& component)
{
    // A hook that throws is logged; the change goes on to the other rectangles and the layout.
    detail::RunHook(component, "OnRectTransformDimensionsChange",
                    [&] { component.OnRectTransformDimensionsChange(); });
}

// ---------------------------------------------------------------- utility

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis)
{
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::minWidth : &ILayoutElement::minHeight, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis)
{
    const float min = GetMinSize(rect, axis);
    const float preferred = GetLayoutProperty(
        rect, axis == 0 ? &ILayoutElement::preferredWidth : &ILayoutElement::preferredHeight, 0.0f);
    return std::max(min, preferred);
}

bool LayoutUtility::IgnoresLayout(GameObject& go)
{
    for (auto* ignorer : InterfacesOn<ILayoutIgnorer>(go))
    {
        if (ignorer->ignoreLayout())
        {
            return true;
        }
    }
    return false;
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis)
{
    return GetLayoutProperty(rect, axis == 0 ? &ILayoutElement::flexibleWidth : &ILayoutElement::flexibleHeight,
                             0.0f);
}

}  // namespace Engine
