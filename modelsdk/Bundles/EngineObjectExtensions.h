#pragma once

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Transform.h"
#include "engine/scene/animation/AnimationCurve.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/RectTransform.h"

namespace VEXO
{

enum class AnchorPresets
{
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottonCenter = 7,
    BottomRight = 8,
    BottomStretch = 9,
    VerticalStretchLeft = 10,
    VerticalStretchRight = 11,
    VerticalStretchCenter = 12,
    HorizontalStretchTop = 13,
    HorizontalStretchMiddle = 14,
    HorizontalStretchBottom = 15,
    StretchAll = 16,
};

enum class PivotPresets
{
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

struct RectTransformExtensions
{
    static void SetLeft(Engine::RectTransform& source, float left);
    static void SetRight(Engine::RectTransform& source, float right);
    static void SetTop(Engine::RectTransform& source, float top);
    static void SetBottom(Engine::RectTransform& source, float bottom);
    /// Anchored position (offsetX, offsetY), then the preset's anchors (BottomStretch has none).
    static void SetAnchor(Engine::RectTransform& source, AnchorPresets align, int offsetX = 0, int offsetY = 0);
    static void SetPivot(Engine::RectTransform& source, PivotPresets preset);
    static Engine::Rect GetScreenSpaceRect(const Engine::RectTransform& rectTransform);
    static bool Overlaps(const Engine::RectTransform& rectTransform, const Engine::RectTransform& other);
    /// True when a corner of the element's screen rectangle grown by its own size on each side
    /// lies on the screen (screen-space elements: no camera is needed).
    static bool IsPartlyVisible(const Engine::RectTransform& rectTransform);
};

/// The vector members of the other extensions; the text and collection members are
/// `VEXO::ModelSDK::OtherExtensions` in modelsdk/Utils/Extensions.h.
struct OtherExtensions
{
    static bool IsNaN(Engine::Vector3 value)
    {
        return std::isnan(value.x) || std::isnan(value.y) || std::isnan(value.z);
    }
    static Engine::Vector2 Flip(Engine::Vector2 value) { return Engine::Vector2(value.y, value.x); }
};

struct TransformExtensions
{
    static Engine::RectTransform* GetRectTransform(Engine::Transform* transform)
    {
        return dynamic_cast<Engine::RectTransform*>(transform);
    }
    /// Breadth first from the root (itself first, then each level in child order, active or not):
    /// the first component of type T of every object that has one.
    template <class T>
    static std::vector<T*> GetAllComponents(Engine::GameObject& root)
    {
        std::vector<T*> result;
        std::deque<Engine::GameObject*> queue{&root};
        while (!queue.empty())
        {
            Engine::GameObject* object = queue.front();
            queue.pop_front();
            if (T* component = object->GetComponent<T>())
                result.push_back(component);
            for (int i = 0; i < object->childCount(); ++i)
                queue.push_back(object->GetChild(i));
        }
        return result;
    }
};

}  // namespace VEXO

namespace VEXO::ModelSDK
{

struct CanvasGroupExtensions
{
    /// Fades the group's alpha along the curve over `animationTime` seconds of frame time.
    static Engine::Routine AnimateAlpha(Engine::CanvasGroup* canvasGroup, float startValue, float endValue,
                                        Engine::AnimationCurve animationCurve, float animationTime);
};

struct ImageExtensions
{
    static void UpdateAlpha(Engine::Graphic& image, float alpha)
    {
        Engine::Color c = image.color;
        c.a = alpha;
        image.color = c;
    }
};

struct ScenodeExtensions
{
    static Engine::RectTransform* GetRectTransform(Engine::GameObject& object)
    {
        return dynamic_cast<Engine::RectTransform*>(object.transform());
    }
    /// Copies shared materials from the left object's mesh renderers to the same-named renderers of
    /// the right one; objects of a different renderer structure are left alone (warning).
    static void MatchObjectsMaterials(Engine::GameObject& left, Engine::GameObject& right);
    /// Bakes curvature into every mesh of the object's active hierarchy that has none yet.
    static void AddCurvatureRadius(Engine::GameObject& templet, float maxRadius);
};

}  // namespace VEXO::ModelSDK
