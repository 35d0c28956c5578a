/*
 * Builds ready-made tweens for transforms and UI rectangles, each from a getter that reads the
 * current value and a setter that writes the animated one. Plain values go through `Make`, single
 * position axes through `Axis`, while quaternion turns and the punch run a 0 to 1 progress through
 * `TweenProgress` and compute the pose themselves. Nothing is written to the component here; the
 * getters and setters run later, when the tween plays. They capture the component as a raw
 * pointer, so each tween also gets it as its target, which lets safe mode drop the tween once the
 * component is destroyed.
 */
#include "engine/scene/tween/TweenShortcuts.h"

#include <cmath>

namespace Engine
{

namespace
{
template <class T, class Get, class Set>
std::shared_ptr<Tweener<T>> Make(Object* target, Get get, Set set, T endValue, float duration)
{
    auto tween = Tweens::To<T>(std::function<T()>(get), std::function<void(const T&)>(set), endValue, duration);
    tween->SetTarget(target);
    return tween;
}

// Tweens one position component, `axis` being 0, 1 or 2 for x, y or z, in world or local space.
std::shared_ptr<Tweener<float>> Axis(Transform* t, int axis, bool world, float endValue, float duration)
{
    return Make<float>(
        t,
        [t, axis, world] { return (world ? t->position() : t->localPosition())[axis]; },
        [t, axis, world](const float& v)
        {
            // Read the position afresh on every write and replace one component, so the other two
            // keep what other code or a parallel tween on another axis gave them. A position
            // stored at the start would undo those changes.
            Vector3 p = world ? t->position() : t->localPosition();
            p[axis] = v;
            world ? t->SetPosition(p) : t->SetLocalPosition(p);
        },
        endValue, duration);
}

// Returns the base `Tween` because the modes build different types: a `Tweener<Vector3>` over the
// angles or a `Tweener<float>` over progress.
std::shared_ptr<Tween> Rotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode, bool world)
{
    if (mode == RotateMode::FastBeyond360)
    {
        // Interpolates the angles as plain numbers, so whole turns survive: from 0 to 720 on one
        // axis, half progress is 360, one full turn done.
        return Make<Vector3>(
            t, [t, world] { return world ? t->eulerAngles() : t->localEulerAngles(); },
            [t, world](const Vector3& v) { world ? t->SetEulerAngles(v) : t->SetLocalEulerAngles(v); }, endEuler,
            duration);
    }
    // A quaternion holds only an orientation, so whole turns are lost here: 370 degrees ends like
    // 10, and 360 like 0.
    Quaternion end = Quaternion::Euler(endEuler);
    return world ? DORotateQuaternion(t, end, duration) : DOLocalRotateQuaternion(t, end, duration);
}

std::shared_ptr<Tween> RotateQuaternion(Transform* t, Quaternion end, float duration, bool world)
{
    // Shared, because the two lambdas are stored separately: the first fills in the starting
    // rotation and the second reads it on each update.
    auto start = std::make_shared<Quaternion>();
    return TweenProgress(
        t, duration, [t, start, world] { *start = world ? t->rotation() : t->localRotation(); },
        [t, start, end, world](float p)
        {
            // Unclamped, so an ease that overshoots 1, such as `OutBack`, turns past the end and
            // comes back.
            Quaternion q = Quaternion::SlerpUnclamped(*start, end, p);
            world ? t->SetRotation(q) : t->SetLocalRotation(q);
        });
}
}  // namespace

// Uses the getter as a hook: when the tween asks for its start value, `start` runs and 0 is
// returned. `start` may be empty, but `apply` is called unchecked, and an empty `std::function`
// throws.
std::shared_ptr<Tweener<float>> TweenProgress(Object* target, float duration, std::function<void()> start,
                                              std::function<void(float)> apply)
{
    auto tween = Tweens::To<float>(
        [start]
        {
            if (start)
            {
                start();
            }
            return 0.0f;
        },
        [apply](const float& v) { apply(v); }, 1.0f, duration);
    tween->SetTarget(target);
    return tween;
}

std::shared_ptr<Tweener<Vector3>> DOMove(Transform* t, Vector3 endValue, float duration)
{
    return Make<Vector3>(
        t, [t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOMoveX(Transform* t, float endValue, float duration)
{
    return Axis(t, 0, true, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOMoveY(Transform* t, float endValue, float duration)
{
    return Axis(t, 1, true, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOMoveZ(Transform* t, float endValue, float duration)
{
    return Axis(t, 2, true, endValue, duration);
}

std::shared_ptr<Tweener<Vector3>> DOLocalMove(Transform* t, Vector3 endValue, float duration)
{
    return Make<Vector3>(
        t, [t] { return t->localPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); }, endValue,
        duration);
}

std::shared_ptr<Tweener<float>> DOLocalMoveX(Transform* t, float endValue, float duration)
{
    return Axis(t, 0, false, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOLocalMoveY(Transform* t, float endValue, float duration)
{
    return Axis(t, 1, false, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOLocalMoveZ(Transform* t, float endValue, float duration)
{
    return Axis(t, 2, false, endValue, duration);
}

std::shared_ptr<Tween> DORotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode)
{
    return Rotate(t, endEuler, duration, mode, true);
}

std::shared_ptr<Tween> DOLocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode)
{
    return Rotate(t, endEuler, duration, mode, false);
}

std::shared_ptr<Tween> DORotateQuaternion(Transform* t, Quaternion endValue, float duration)
{
    return RotateQuaternion(t, endValue, duration, true);
}

std::shared_ptr<Tween> DOLocalRotateQuaternion(Transform* t, Quaternion endValue, float duration)
{
    return RotateQuaternion(t, endValue, duration, false);
}

std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, Vector3 endValue, float duration)
{
    return Make<Vector3>(
        t, [t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, endValue, duration);
}

std::shared_ptr<Tweener<Vector3>> DOScale(Transform* t, float endValue, float duration)
{
    return DOScale(t, Vector3(endValue, endValue, endValue), duration);
}

// Each swing is half a sine period, so odd swings go out and even ones back. With vibrato 5 and a
// punch of 2 on z, p = 0.1 gives sin(π/2) · 0.9 · 2 = 1.8; p = 0.3 gives -1.4 at elasticity 1.
std::shared_ptr<Tween> DOPunchPosition(Transform* t, Vector3 punch, float duration, int vibrato, float elasticity,
                                       bool snapping)
{
    auto start = std::make_shared<Vector3>();
    // Zero or a negative vibrato counts as one swing: a single move out and back.
    const float swings = static_cast<float>(vibrato > 0 ? vibrato : 1);
    auto tween = TweenProgress(
        t, duration, [t, start] { *start = t->localPosition(); },
        [t, start, punch, swings, elasticity, snapping](float p)
        {
            // A decaying sine: out along the punch, back past the start scaled by the elasticity.
            float wave = std::sin(p * swings * 3.14159265f);
            if (wave < 0.0f)
            {
                // Elasticity 0 holds the object at its start during the backward swings; values
                // above 1 act as 1.
                wave *= std::clamp(elasticity, 0.0f, 1.0f);
            }
            // The factor 1 - p reaches exactly 0 at the end, so the offset vanishes there whatever
            // the sine's rounding error.
            Vector3 offset = punch * (wave * (1.0f - p));
            Vector3 value = *start + offset;
            if (snapping)
            {
                // Rounds the final position, not the offset, so a start of 1.4 settles at 1 when
                // snapping.
                value = Vector3(std::round(value.x), std::round(value.y), std::round(value.z));
            }
            t->SetLocalPosition(value);
        });
    // The swings and their decay are already shaped in p; another ease would space them unevenly.
    tween->SetEase(Ease::Linear);
    return tween;
}

std::shared_ptr<Tweener<Vector2>> DOAnchorPos(RectTransform* r, Vector2 endValue, float duration)
{
    return Make<Vector2>(
        r, [r] { return r->anchoredPosition(); }, [r](const Vector2& v) { r->SetAnchoredPosition(v); }, endValue,
        duration);
}

// Takes y from the rectangle at each write, so this can run beside `DOAnchorPosY` without either
// overwriting the other's axis.
std::shared_ptr<Tweener<float>> DOAnchorPosX(RectTransform* r, float endValue, float duration)
{
    return Make<float>(
        r, [r] { return r->anchoredPosition().x; },
        [r](const float& v) { r->SetAnchoredPosition({v, r->anchoredPosition().y}); }, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOAnchorPosY(RectTransform* r, float endValue, float duration)
{
    return Make<float>(
        r, [r] { return r->anchoredPosition().y; },
        [r](const float& v) { r->SetAnchoredPosition({r->anchoredPosition().x, v}); }, endValue, duration);
}

std::shared_ptr<Tweener<Vector2>> DOSizeDelta(RectTransform* r, Vector2 endValue, float duration)
{
    return Make<Vector2>(
        r, [r] { return r->sizeDelta(); }, [r](const Vector2& v) { r->SetSizeDelta(v); }, endValue, duration);
}

std::shared_ptr<Tweener<Vector2>> DOPivot(RectTransform* r, Vector2 endValue, float duration)
{
    return Make<Vector2>(
        r, [r] { return r->pivot(); }, [r](const Vector2& v) { r->SetPivot(v); }, endValue, duration);
}

}  // namespace Engine
