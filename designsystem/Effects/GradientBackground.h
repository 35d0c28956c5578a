#pragma once
// Two-colour gradients on the raw image of their own object, linear or radial, each with its own
// material.

#include <memory>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Effects
{

struct GradientBackgroundOptions
{
    Engine::Color Color1 = Engine::Color::white();
    Engine::Color Color2 = Engine::Color::white();
    float GradientEnd = 1.0f;
    virtual ~GradientBackgroundOptions() = default;
};

struct LinearGradientBackgroundOptions : GradientBackgroundOptions
{
    float GradientStart = 0.0f;
    int Direction = 1;
};

struct RadialGradientBackgroundOptions : GradientBackgroundOptions
{
    Engine::Vector2 Center{0.5f, 0.5f};
    Engine::Vector2 GradientSize{1.0f, 1.0f};
};

/// Base of the gradients. `T` is the options type; options may be of a type derived from it
/// (they are kept as given).
template <class T>
class GradientBackground : public Engine::Component
{
public:
    GradientBackground() : _options(std::make_shared<T>()) {}
    GradientBackground(const GradientBackground& other) : Component(other), _options(std::make_shared<T>(*other._options))
    {
    }

    /// The raw image of its object, added when the object has none (looked up once, and again
    /// when that one is destroyed; the gradient's material goes on the new one).
    Engine::RawImage* RawImage()
    {
        if (_rawImage == nullptr)
        {
            _rawImage = gameObject()->template GetOrAddComponent<Engine::RawImage>();
            if (_material)
                _rawImage->material = _material;
        }
        return _rawImage.Get();
    }
    /// The component's material, made on first use and set on the raw image.
    virtual std::shared_ptr<Engine::Material> Material() = 0;
    /// Writes the options into the material.
    virtual void UpdateOptions() = 0;

    T& options() { return *_options; }
    void SetOptions(std::shared_ptr<T> options)
    {
        _options = options ? std::move(options) : std::make_shared<T>();
        UpdateOptions();
    }
    void SetOptions(const T& options) { SetOptions(std::make_shared<T>(options)); }
    void SetColor1(const Engine::Color& color)
    {
        _options->Color1 = color;
        UpdateOptions();
    }
    void SetColor2(const Engine::Color& color)
    {
        _options->Color2 = color;
        UpdateOptions();
    }
    bool IsDirty() const { return _dirty; }

protected:
    void Awake() override { UpdateOptions(); }
    void OnEnable() override { UpdateOptions(); }
    void OnRectTransformDimensionsChange() override { _dirty = true; }
    void Update() override
    {
        if (!_dirty)
            return;
        _dirty = false;
        UpdateOptions();
    }

    /// Colours and end on the material (nothing without one).
    void UpdateBaseOptions(Engine::Material& material)
    {
        static const int color1 = Engine::Shader::PropertyToID("_Color1");
        static const int color2 = Engine::Shader::PropertyToID("_Color2");
        static const int gradientEnd = Engine::Shader::PropertyToID("_GradientEnd");
        material.SetColor(color1, _options->Color1);
        material.SetColor(color2, _options->Color2);
        material.SetFloat(gradientEnd, _options->GradientEnd);
    }
    /// The material, made from `shader` and named `prefix` + instance id on first use.
    std::shared_ptr<Engine::Material> MaterialFrom(const char* shader, const char* prefix);

    std::shared_ptr<T> _options;
    std::shared_ptr<Engine::Material> _material;
    Engine::Ref<Engine::RawImage> _rawImage;
    bool _dirty = false;
};

class LinearGradientBackground : public GradientBackground<LinearGradientBackgroundOptions>
{
public:
    std::string GetTypeName() const override { return "LinearGradientBackground"; }
    std::shared_ptr<Engine::Material> Material() override;
    /// Also "_GradientStart" and the integer "_GradientDirection".
    void UpdateOptions() override;
};

class RadialGradientBackground : public GradientBackground<RadialGradientBackgroundOptions>
{
public:
    std::string GetTypeName() const override { return "RadialGradientBackground"; }
    std::shared_ptr<Engine::Material> Material() override;
    /// Also "_Center" (x, 1 − y: the shader's y runs downwards) and "_GradientSize".
    void UpdateOptions() override;
    void SetCenter(Engine::Vector2 center);
    void SetGradientSize(Engine::Vector2 size);
};

}  // namespace Mosskit::Effects
