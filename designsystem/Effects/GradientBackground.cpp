/*
 * Turns gradient options into shader properties on a material owned by each component. Setters and
 * enabling both lead to UpdateOptions, which obtains the material, writes the shared colours and
 * end, then adds the values of its own shape. The first call creates the material; later ones
 * rewrite its properties.
 */
#include "designsystem/Effects/GradientBackground.h"

#include "designsystem/Effects/Shaders.h"

namespace Mosskit::Effects
{

template <class T>
std::shared_ptr<Engine::Material> GradientBackground<T>::MaterialFrom(const char* shader, const char* prefix)
{
    // A null result is not remembered as a failure, so the next call tries to create the material
    // again.
    if (_material == nullptr)
    {
        _material = Shaders::NewMaterial(shader, prefix + std::to_string(GetInstanceID()));
        RawImage()->material = _material;
    }
    return _material;
}

// The template's body lives in this source file, so a gradient defined elsewhere with another
// options type needs its own instantiation here to link.
template class GradientBackground<LinearGradientBackgroundOptions>;
template class GradientBackground<RadialGradientBackgroundOptions>;

std::shared_ptr<Engine::Material> LinearGradientBackground::Material()
{
    return MaterialFrom(Shaders::LinearGradient, "LinearGradient_");
}

void LinearGradientBackground::UpdateOptions()
{
    static const int gradientStart = Engine::Shader::PropertyToID("_GradientStart");
    static const int gradientDirection = Engine::Shader::PropertyToID("_GradientDirection");
    auto material = Material();
    if (material == nullptr)
        return;
    UpdateBaseOptions(*material);
    material->SetFloat(gradientStart, _options->GradientStart);
    material->SetInt(gradientDirection, _options->Direction);
}

std::shared_ptr<Engine::Material> RadialGradientBackground::Material()
{
    return MaterialFrom(Shaders::RadialGradient, "RadialGradientCSS_");
}

void RadialGradientBackground::UpdateOptions()
{
    static const int center = Engine::Shader::PropertyToID("_Center");
    static const int gradientSize = Engine::Shader::PropertyToID("_GradientSize");
    auto material = Material();
    if (material == nullptr)
        return;
    UpdateBaseOptions(*material);
    // A Center of (0.25, 0.2) is sent as (0.25, 0.8); the stored option keeps 0.2.
    material->SetVector(center, {_options->Center.x, 1.0f - _options->Center.y, 0.0f, 0.0f});
    material->SetVector(gradientSize, {_options->GradientSize.x, _options->GradientSize.y, 0.0f, 0.0f});
}

void RadialGradientBackground::SetCenter(Engine::Vector2 value)
{
    _options->Center = value;
    UpdateOptions();
}

void RadialGradientBackground::SetGradientSize(Engine::Vector2 value)
{
    _options->GradientSize = value;
    UpdateOptions();
}

}  // namespace Mosskit::Effects
