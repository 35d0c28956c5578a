/*
 * Declares shortcuts that take a component, an end value and a duration in one call and return the
 * tween as a shared pointer, so the caller can go on working with it.
 */
#pragma once

#include <memory>

#include "engine/scene/graphics/Color.h"
#include "engine/scene/tween/Tween.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/ui/Selectable.h"

namespace Engine
{

// Tween shortcuts of the UI widgets; each sets its component as the target.
std::shared_ptr<Tweener<Color>> DOColor(Graphic* graphic, Color endValue, float duration);
std::shared_ptr<Tweener<float>> DOFade(Graphic* graphic, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOFade(CanvasGroup* group, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOFillAmount(Image* image, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOValue(Slider* slider, float endValue, float duration);
std::shared_ptr<Tweener<Vector2>> DONormalizedPos(ScrollRect* scrollRect, Vector2 endValue, float duration);
// The end value is a normalized position, 1 at the top and 0 at the bottom: content 300 high in a
// viewport 100 high has moved up 200 at 0.
std::shared_ptr<Tweener<float>> DOVerticalNormalizedPos(ScrollRect* scrollRect, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOHorizontalNormalizedPos(ScrollRect* scrollRect, float endValue, float duration);
std::shared_ptr<Tweener<Vector2>> DOPreferredSize(LayoutElement* element, Vector2 endValue, float duration);

}  // namespace Engine
