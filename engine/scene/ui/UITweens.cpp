/*
 * Builds tweens that animate one property of a UI component through a pair of lambdas, a getter
 * and a setter. The public functions differ in that pair and in the value type; Make turns it into
 * a tween and ties the tween to the component. The lambdas capture the component as a raw pointer
 * and do not keep it alive, so it must still exist whenever the tween reads or writes the
 * property.
 */
#include "engine/scene/ui/UITweens.h"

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
}  // namespace

std::shared_ptr<Tweener<Color>> DOColor(Graphic* g, Color endValue, float duration)
{
    return Make<Color>(
        g, [g] { return g->color; }, [g](const Color& c) { g->color = c; }, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOFade(Graphic* g, float endValue, float duration)
{
    // Writes the alpha alone, so red, green and blue stay free to change meanwhile. DOColor writes
    // the whole colour, so both running on one graphic overwrite each other's alpha.
    return Make<float>(
        g, [g] { return g->color.a; }, [g](const float& a) { g->color.a = a; }, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOFade(CanvasGroup* group, float endValue, float duration)
{
    return Make<float>(
        group, [group] { return group->alpha; }, [group](const float& v) { group->alpha = v; }, endValue,
        duration);
}

std::shared_ptr<Tweener<float>> DOFillAmount(Image* image, float endValue, float duration)
{
    return Make<float>(
        image, [image] { return image->fillAmount(); }, [image](const float& v) { image->SetFillAmount(v); },
        endValue, duration);
}

std::shared_ptr<Tweener<float>> DOValue(Slider* slider, float endValue, float duration)
{
    // Goes through the notifying setter, not SetValueWithoutNotify, so the slider's onValueChanged
    // listeners can hear the animated changes.
    return Make<float>(
        slider, [slider] { return slider->value(); }, [slider](const float& v) { slider->SetValue(v); }, endValue,
        duration);
}

std::shared_ptr<Tweener<Vector2>> DONormalizedPos(ScrollRect* s, Vector2 endValue, float duration)
{
    return Make<Vector2>(
        s, [s] { return s->normalizedPosition(); }, [s](const Vector2& v) { s->SetNormalizedPosition(v); },
        endValue, duration);
}

std::shared_ptr<Tweener<float>> DOVerticalNormalizedPos(ScrollRect* s, float endValue, float duration)
{
    return Make<float>(
        s, [s] { return s->verticalNormalizedPosition(); },
        [s](const float& v) { s->SetVerticalNormalizedPosition(v); }, endValue, duration);
}

std::shared_ptr<Tweener<float>> DOHorizontalNormalizedPos(ScrollRect* s, float endValue, float duration)
{
    return Make<float>(
        s, [s] { return s->horizontalNormalizedPosition(); },
        [s](const float& v) { s->SetHorizontalNormalizedPosition(v); }, endValue, duration);
}

std::shared_ptr<Tweener<Vector2>> DOPreferredSize(LayoutElement* e, Vector2 endValue, float duration)
{
    // Width and height travel as one Vector2, which keeps both on the same duration and progress.
    return Make<Vector2>(
        e, [e] { return Vector2(e->preferredWidth(), e->preferredHeight()); },
        [e](const Vector2& v)
        {
            e->SetPreferredWidth(v.x);
            e->SetPreferredHeight(v.y);
        },
        endValue, duration);
}

}  // namespace Engine
