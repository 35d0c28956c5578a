#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Selectable.h"

namespace ZORVPlatform::Utils
{

/// Scene walks; inactive objects included, children in sibling order.
struct TransformExtensions
{
    /// The first direct child whose name contains `name` (case-sensitive), or null.
    static Engine::Transform* FindChildIfItContains(const Engine::Transform* transform,
                                                    const std::string& name);
    static std::vector<Engine::Transform*> GetRootChildren(const Engine::Transform* transform);
    /// All descendants depth first (a child, its descendants, then the next child), without `transform`.
    static std::vector<Engine::Transform*> GetRecursiveChildren(const Engine::Transform* transform);
    /// `transform` first, then its descendants level by level.
    static std::vector<Engine::Transform*> GetRecursiveChildrenBreadthFirst(Engine::Transform* transform);
    static std::vector<Engine::GameObject*> GetAllChildrenDeep(Engine::Transform* aParent);
};

struct RectTransformExtensions
{
    /// The base screen size in pixels (the quality manager's; the screen's until one is installed).
    static inline std::function<Engine::Vector2()> BaseScreenSizeProvider;

    static Engine::Rect GetScreenCoordinates(const Engine::RectTransform* uiElement);
    static Engine::Vector2 GetScreenCenterPosition(const Engine::RectTransform* uiElement);
    static float GetLeft(const Engine::RectTransform* uiElement) { return uiElement->offsetMin().x; }
    static float GetBottom(const Engine::RectTransform* uiElement) { return uiElement->offsetMin().y; }
    static float GetRight(const Engine::RectTransform* uiElement) { return -uiElement->offsetMax().x; }
    static float GetTop(const Engine::RectTransform* uiElement) { return -uiElement->offsetMax().y; }
    /// Copies `from`'s anchored position, then its current width and height (keeping `to`'s anchors).
    static void AlignAnchoredPositionAndSize(Engine::RectTransform* to, const Engine::RectTransform* from);
    /// All four world corners, rounded to 3 decimals, inside (0,0)–(base screen size); the border counts.
    static bool IsWithinScreen(const Engine::RectTransform* rectTransform);
    static bool HasSamePosition(const Engine::RectTransform* rectTransform,
                                const Engine::RectTransform* other);
};

struct VerticalLayoutExtensions
{
    /// Σ(child height + spacing) over the active, laid-out children except `exceptRt`, plus the
    /// top and bottom padding.
    static float GetOccupiedHeight(const Engine::VerticalLayoutGroup* verticalLayoutGroup,
                                   const Engine::RectTransform* exceptRt = nullptr);
};

struct HorizontalLayoutExtensions
{
    /// The widest such child plus the left and right padding.
    static float GetOccupiedWidth(const Engine::HorizontalLayoutGroup* horizontalLayoutGroup,
                                  const Engine::RectTransform* exceptRt = nullptr);
};

struct ToggleGroupExtensions
{
    static std::vector<Engine::Toggle*> GetToggles(const Engine::ToggleGroup* grp);
    static int Count(const Engine::ToggleGroup* grp) { return static_cast<int>(GetToggles(grp).size()); }
    /// Throws std::out_of_range outside the list.
    static Engine::Toggle* Get(const Engine::ToggleGroup* grp, int index);
    /// Switches on every toggle named `toggleName`; the group switches the others off.
    static void SetActive(const Engine::ToggleGroup* grp, const std::string& toggleName);
};

struct SceneManagerExtensions
{
    static constexpr const char* SceneFileExtension = ".unity";
    /// The first build-scene path ending with `sceneName` + the scene-file extension, where the name
    /// starts the path or follows a folder separator; "" when none.
    static std::string GetScenePathBySceneNameFromBuildSettings(const std::string& sceneName);
};

struct ScenodeExtensions
{
    /// Clicks the design system's button on the object when it handles it (installed by the design
    /// system, which lives above this library); returns whether it did.
    static inline std::function<bool(Engine::GameObject*)> DesignSystemClick;

    /// The design-system button's action, else the engine button's click event, else nothing.
    static void Click(Engine::GameObject* gameObject);
    /// Puts the object and every active object below it on the engine layer `engineLayer`.
    static void SetRenderingLayer(Engine::GameObject* gameObject, int engineLayer);
};

/// Sizes its rectangle to the sum of its active children's sizes plus twice the padding, at start
/// and every frame.
class SizeFitFromChildren final : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "SizeFitFromChildren"; }
    bool fitWidth = true;
    bool fitHeight = true;
    float padding = 0;
    void AdjustSize();

protected:
    void Start() override { AdjustSize(); }
    void Update() override { AdjustSize(); }
};

/// Scales its rectangle by `_tabletScale` on tablets, once at start.
class ScaleWithBreakpoint final : public Engine::Component
{
public:
    /// The design system's tablet test (installed by the design system); false until then.
    static inline std::function<bool()> IsTablet;

    std::string GetTypeName() const override { return "ScaleWithBreakpoint"; }
    float _tabletScale = 1.25f;
    void ApplyScale();

protected:
    void Start() override { ApplyScale(); }
    /// A copy made after the original started scales its own rectangle, not the original's.
    void OnCloned(const Engine::CloneMap& map) override { map.Remap(_rectTransform); }

private:
    Engine::RectTransform* _rectTransform = nullptr;
};

}  // namespace ZORVPlatform::Utils
