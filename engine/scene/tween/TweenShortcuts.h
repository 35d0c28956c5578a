#pragma once

#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Transform.h"
#include "engine/scene/tween/Tween.h"

namespace Engine
{

/// How a rotation tween turns: the shortest way, or through the Euler angles as given (so more
/// than 360° turns fully).
enum class RotateMode
{
    Fast = 0,
    FastBeyond360 = 1,
};

/// A tween from 0 to 1 whose `start` runs at its first update (to read start values) and whose
/// `apply` receives the eased progress. The target is set for safe mode.
std::shared_ptr<Tweener<float>> TweenProgress(Object* target, float duration, std::function<void()> start,
                                              std::function<void(float)> apply);

// Shortcuts on transforms. Every shortcut sets its component as the tween's target.
std::shared_ptr<Tweener<Vector3>> DOMove(Transform* transform, Vector3 endValue, float duration);
std::shared_ptr<Tweener<float>> DOMoveX(Transform* transform, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOMoveY(Transform* transform, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOMoveZ(Transform* transform, float endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOLocalMove(Transform* transform, Vector3 endValue, float duration);
std::shared_ptr<Tweener<float>> DOLocalMoveX(Transform* transform, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOLocalMoveY(Transform* transform, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOLocalMoveZ(Transform* transform, float endValue, float duration);
std::shared_ptr<Tween> DORotate(Transform* transform, Vector3 endEuler, float duration,
                                RotateMode mode = RotateMode::Fast);
std::shared_ptr<Tween> DOLocalRotate(Transform* transform, Vector3 endEuler, float duration,
                                     RotateMode mode = RotateMode::Fast);
std::shared_ptr<Tween> DORotateQuaternion(Transform* transform, Quaternion endValue, float duration);
std::shared_ptr<Tween> DOLocalRotateQuaternion(Transform* transform, Quaternion endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* transform, Vector3 endValue, float duration);
std::shared_ptr<Tweener<Vector3>> DOScale(Transform* transform, float endValue, float duration);
/// Shakes the local position by `punch`, `vibrato` times, settling back where it started.
std::shared_ptr<Tween> DOPunchPosition(Transform* transform, Vector3 punch, float duration, int vibrato = 10,
                                       float elasticity = 1.0f, bool snapping = false);

// Shortcuts on UI rectangles.
std::shared_ptr<Tweener<Vector2>> DOAnchorPos(RectTransform* rect, Vector2 endValue, float duration);
std::shared_ptr<Tweener<float>> DOAnchorPosX(RectTransform* rect, float endValue, float duration);
std::shared_ptr<Tweener<float>> DOAnchorPosY(RectTransform* rect, float endValue, float duration);
std::shared_ptr<Tweener<Vector2>> DOSizeDelta(RectTransform* rect, Vector2 endValue, float duration);
std::shared_ptr<Tweener<Vector2>> DOPivot(RectTransform* rect, Vector2 endValue, float duration);

}  // namespace Engine
