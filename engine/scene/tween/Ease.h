#pragma once

#include <functional>

namespace Engine
{

/// Easing curves of the tween library. The library's default is `OutQuad`.
enum class Ease
{
    Unset = 0,
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
    /// A custom curve set with `SetEase(std::function<float(float)>)`.
    Custom,
};

struct EaseFunction
{
    /// Eased value of normalized time `t` (0–1). `overshootOrAmplitude` is the overshoot of the
    /// Back eases, the amplitude of the Elastic eases and the number of flashes of the Flash eases;
    /// `period` is the period of the Elastic eases (0 means 0.3).
    static float Evaluate(Ease ease, float t, float overshootOrAmplitude = 1.70158f, float period = 0.0f);
};

}  // namespace Engine
