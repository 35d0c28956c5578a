/*
 * Helpers for walking object trees, measuring and comparing UI rectangles, driving toggles and
 * buttons and finding scene paths, followed by two components that resize or rescale their own
 * rectangle. The helpers are static and take the object to work on; the pointers they return are
 * not owned by the caller. Screen size, design-system clicks and the tablet test come from static
 * function hooks that other code installs, and each has a fallback while it is empty. The
 * components apply their work from Start, and the size fitter repeats it in Update.
 */
#include "platform/agents-framework/Utils/SceneUtils.h"

#include <cmath>
#include <deque>
#include <stdexcept>

#include "engine/scene/SceneManager.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/Utils/ValueUtils.h"

namespace ZORVPlatform::Utils
{

namespace
{
// Asked anew on each call, so a provider installed later counts from the next check on.
Engine::Vector2 BaseScreenSize()
{
    if (RectTransformExtensions::BaseScreenSizeProvider)
    {
        return RectTransformExtensions::BaseScreenSizeProvider();
    }
    return {static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}

// Takes out the small float errors of layout arithmetic, so that corners can be compared with
// exact limits.
Engine::Vector3 Rounded(Engine::Vector3 v)
{
    return Vector3Extensions::Round(v, 3);
}

// Children that take part in a layout measure: active in the hierarchy, not ignored, not excepted.
template <class F>
void ForLaidOutChildren(const Engine::Component* group, const Engine::RectTransform* exceptRt, F&& visit)
{
    const Engine::Transform* transform = group->gameObject()->transform();
    for (int i = 0; i < transform->childCount(); ++i)
    {
        // A child with a plain Transform has no rectangle to measure; the cast gives null and the
        // child is skipped before its object is touched.
        auto* child = dynamic_cast<Engine::RectTransform*>(transform->GetChild(i));
        if (child == nullptr || child == exceptRt || !child->gameObject()->activeInHierarchy())
        {
            continue;
        }
        // A child without a LayoutElement takes part; one that has it drops out only by asking to
        // be ignored.
        if (const auto* element = child->gameObject()->GetComponent<Engine::LayoutElement>();
            element != nullptr && element->ignoreLayout())
        {
            continue;
        }
        visit(*child);
    }
}
}  // namespace

// ---- transforms -------------------------------------------------------------------------------

Engine::Transform* TransformExtensions::FindChildIfItContains(const Engine::Transform* transform,
                                                              const std::string& name)
{
    for (int i = 0; i < transform->childCount(); ++i)
    {
        Engine::Transform* child = transform->GetChild(i);
        // A match anywhere in the name counts: "Button" finds "OkButton2". Sibling order decides
        // between several matches.
        if (child->gameObject()->name.find(name) != std::string::npos)
        {
            return child;
        }
    }
    return nullptr;
}

std::vector<Engine::Transform*> TransformExtensions::GetRootChildren(const Engine::Transform* transform)
{
    std::vector<Engine::Transform*> children;
    for (int i = 0; i < transform->childCount(); ++i)
    {
        children.push_back(transform->GetChild(i));
    }
    return children;
}

std::vector<Engine::Transform*> TransformExtensions::GetRecursiveChildren(const Engine::Transform* transform)
{
    // For a root with children A and D, where A holds B and C, this gives A, B, C, D; the
    // breadth-first walk gives root, A, D, B, C.
    std::vector<Engine::Transform*> all;
    for (Engine::Transform* child : GetRootChildren(transform))
    {
        all.push_back(child);
        const auto below = GetRecursiveChildren(child);
        all.insert(all.end(), below.begin(), below.end());
    }
    return all;
}

std::vector<Engine::Transform*> TransformExtensions::GetRecursiveChildrenBreadthFirst(
    Engine::Transform* transform)
{
    std::vector<Engine::Transform*> all{transform};
    // The vector is both result and queue: children appended here are visited later by the same
    // loop. It goes by index and reads size() again each time because push_back may move the
    // storage, which would break iterators.
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        for (Engine::Transform* child : GetRootChildren(all[i]))
        {
            all.push_back(child);
        }
    }
    return all;
}

std::vector<Engine::GameObject*> TransformExtensions::GetAllChildrenDeep(Engine::Transform* aParent)
{
    std::vector<Engine::GameObject*> objects;
    for (Engine::Transform* t : GetRecursiveChildrenBreadthFirst(aParent))
    {
        // The first entry is aParent's own object, as the walk starts with it; callers that want
        // descendants alone must skip it.
        objects.push_back(t->gameObject());
    }
    return objects;
}

// ---- rectangles -------------------------------------------------------------------------------

Engine::Rect RectTransformExtensions::GetScreenCoordinates(const Engine::RectTransform* uiElement)
{
    const auto corners = uiElement->GetWorldCorners();
    // Corner 0 is the origin and corner 2 the opposite one: (100, 50) and (300, 150) give x 100, y
    // 50, width 200, height 100. World coordinates are used as they are, with no camera
    // conversion.
    return Engine::Rect(corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
}

Engine::Vector2 RectTransformExtensions::GetScreenCenterPosition(const Engine::RectTransform* uiElement)
{
    const Engine::Rect r = GetScreenCoordinates(uiElement);
    return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

void RectTransformExtensions::AlignAnchoredPositionAndSize(Engine::RectTransform* to,
                                                           const Engine::RectTransform* from)
{
    to->SetAnchoredPosition(from->anchoredPosition());
    // The size comes from the laid-out rectangle, so the two may be anchored differently and still
    // end up equally large.
    const Engine::Rect size = from->rect();
    to->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, size.width);
    to->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, size.height);
}

bool RectTransformExtensions::IsWithinScreen(const Engine::RectTransform* rectTransform)
{
    const Engine::Vector2 screen = BaseScreenSize();
    for (const auto& corner : rectTransform->GetWorldCorners())
    {
        // Asked as "inside", so a corner at NaN (a rectangle laid out from a broken size) is not.
        const Engine::Vector3 c = Rounded(corner);
        // On a screen 1920 wide, a corner at 1920.0004 rounds to 1920 and passes, while 1920.001
        // fails. Depth must round to 0 as well.
        if (!(c.x >= 0 && c.y >= 0 && c.x <= screen.x && c.y <= screen.y && c.z == 0))
        {
            return false;
        }
    }
    return true;
}

bool RectTransformExtensions::HasSamePosition(const Engine::RectTransform* rectTransform,
                                              const Engine::RectTransform* other)
{
    const auto a = rectTransform->GetWorldCorners();
    const auto b = other->GetWorldCorners();
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const Engine::Vector3 d = Rounded(a[i]) - Rounded(b[i]);
        // Compares the squared distance, so the limit is 0.00001 in length. Rounded corners are
        // equal or about 0.001 or more apart, which squares to 0.000001 and is well over it.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f))
        {
            return false;  // also a corner at NaN, which is at no position
        }
    }
    return true;
}

// ---- layout -----------------------------------------------------------------------------------

float VerticalLayoutExtensions::GetOccupiedHeight(const Engine::VerticalLayoutGroup* group,
                                                  const Engine::RectTransform* exceptRt)
{
    // Each counted child brings one spacing, the last included: heights 40 and 60, spacing 10 and
    // paddings 5 and 5 give 50 + 70 + 10 = 130. With no counted child the paddings alone remain.
    float height = 0;
    ForLaidOutChildren(group, exceptRt,
                       [&](const Engine::RectTransform& child)
                       { height += child.rect().height + group->spacing; });
    return height + static_cast<float>(group->padding.top + group->padding.bottom);
}

float HorizontalLayoutExtensions::GetOccupiedWidth(const Engine::HorizontalLayoutGroup* group,
                                                   const Engine::RectTransform* exceptRt)
{
    // Widths are compared, not added, so spacing plays no part: 80 and 120 with paddings 5 and 5
    // give 130.
    float widest = 0;
    ForLaidOutChildren(group, exceptRt,
                       [&](const Engine::RectTransform& child)
                       { widest = std::max(widest, child.rect().width); });
    return widest + static_cast<float>(group->padding.left + group->padding.right);
}

// ---- toggles ----------------------------------------------------------------------------------

std::vector<Engine::Toggle*> ToggleGroupExtensions::GetToggles(const Engine::ToggleGroup* grp)
{
    return grp->toggles();
}

Engine::Toggle* ToggleGroupExtensions::Get(const Engine::ToggleGroup* grp, int index)
{
    const auto toggles = GetToggles(grp);
    // An empty group throws for index 0 too, so callers should look at Count first.
    if (index < 0 || static_cast<std::size_t>(index) >= toggles.size())
    {
        throw std::out_of_range(
            "Index was out of range. Must be non-negative and less than the size of the collection.");
    }
    return toggles[static_cast<std::size_t>(index)];
}

void ToggleGroupExtensions::SetActive(const Engine::ToggleGroup* grp, const std::string& toggleName)
{
    // Handles: a toggle switched here (or one the group switches off) may have a listener that
    // destroys other toggles of the group at once; those are passed over.
    const std::vector<Engine::Toggle*> toggles = GetToggles(grp);
    // Made before the first switch, while the listed toggles have not yet been touched by a
    // listener.
    const std::vector<Engine::Ref<Engine::Toggle>> handles(toggles.begin(), toggles.end());
    for (const Engine::Ref<Engine::Toggle>& handle : handles)
    {
        // Fetched anew for each toggle, since an earlier SetIsOn may have destroyed it; the null
        // test must come before the name is read.
        Engine::Toggle* toggle = handle.Get();
        if (toggle != nullptr && toggle->gameObject()->name == toggleName)
        {
            toggle->SetIsOn(true);
        }
    }
}

// ---- scenes and objects -----------------------------------------------------------------------

std::string SceneManagerExtensions::GetScenePathBySceneNameFromBuildSettings(const std::string& sceneName)
{
    const std::string ending = sceneName + SceneFileExtension;
    for (const auto& path : Engine::SceneManager::BuildScenePaths())
    {
        // The name ends at the extension and starts a file name: "Main" is not the scene "MyMain".
        if (!path.ends_with(ending))
        {
            continue;
        }
        // For "Main", the path "Scenes/Main.unity" has 17 characters and the ending 10, so start
        // is 7 and the character before it is '/': a match. "Scenes/MyMain.unity" gives start 9
        // with 'y' before it and is passed over. Testing start == 0 first keeps start - 1 from
        // wrapping around.
        const std::size_t start = path.size() - ending.size();
        if (start == 0 || path[start - 1] == '/' || path[start - 1] == '\\')
        {
            return path;
        }
    }
    return "";
}

void ScenodeExtensions::Click(Engine::GameObject* gameObject)
{
    if (gameObject == nullptr)
    {
        return;
    }
    // A hook that returns true has done the click; going on would also fire the engine button's
    // event for the same click.
    if (DesignSystemClick && DesignSystemClick(gameObject))
    {
        return;
    }
    if (auto* button = gameObject->GetComponent<Engine::Button>())
    {
        button->onClick.Invoke();
    }
}

void ScenodeExtensions::SetRenderingLayer(Engine::GameObject* gameObject, int engineLayer)
{
    if (gameObject == nullptr)
    {
        return;
    }
    gameObject->layer = engineLayer;
    for (int i = 0; i < gameObject->childCount(); ++i)
    {
        Engine::GameObject* child = gameObject->GetChild(i);
        // An inactive child is skipped with everything below it and keeps its old layer, so call
        // this again after activating it. The object passed in by the caller is set even when
        // inactive.
        if (child->activeSelf())
        {
            SetRenderingLayer(child, engineLayer);
        }
    }
}

// ---- components -------------------------------------------------------------------------------

void SizeFitFromChildren::AdjustSize()
{
    // Adds up widths and heights alike: children of 100 by 30 and 50 by 20 with padding 10 give
    // 170 by 70. With no active child, twice the padding remains. A LayoutElement that asks to be
    // ignored is not consulted here, unlike in the layout measures above.
    auto* own = dynamic_cast<Engine::RectTransform*>(gameObject()->transform());
    if (own == nullptr)
    {
        return;
    }
    float width = 0;
    float height = 0;
    for (int i = 0; i < own->childCount(); ++i)
    {
        auto* child = dynamic_cast<Engine::RectTransform*>(own->GetChild(i));
        if (child != nullptr && child->gameObject()->activeInHierarchy())
        {
            width += child->sizeDelta().x;
            height += child->sizeDelta().y;
        }
    }
    // The two axes are independent; one whose flag is off keeps the size it has.
    if (fitWidth)
    {
        own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, width + 2 * padding);
    }
    if (fitHeight)
    {
        own->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, height + 2 * padding);
    }
}

void ScaleWithBreakpoint::ApplyScale()
{
    // Looked up on first use and kept. The stored pointer is what OnCloned remaps, so any further
    // cached pointer needs the same treatment there.
    if (_rectTransform == nullptr)
    {
        _rectTransform = dynamic_cast<Engine::RectTransform*>(gameObject()->transform());
    }
    if (_rectTransform == nullptr)
    {
        return;
    }
    // An IsTablet hook that is not installed counts as no tablet. As the scale is applied at
    // Start, a hook installed later has no effect until ApplyScale is called again.
    const float scale = IsTablet && IsTablet() ? _tabletScale : 1.0f;
    // Sets the scale rather than multiplying it, so repeated calls stay at 1.25 and do not grow; a
    // local scale set before is overwritten, with 1 when not on a tablet.
    _rectTransform->SetLocalScale({scale, scale, scale});
}

}  // namespace ZORVPlatform::Utils
