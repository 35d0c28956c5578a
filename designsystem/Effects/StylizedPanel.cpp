/*
 * Draws a rounded rectangle and, when the options ask for it, a soft shadow behind it, as two
 * images under a root object that is a child of the panel. Setters change the stored options and
 * raise the dirty flag; Update lowers it, resolves the options, writes sizes, colours and
 * rounding, then restores the sibling order. Awake and OnEnable do the same write without waiting
 * for the flag. The root and images are held as handles, looked up by name or made when empty,
 * while the two materials are made per panel and destroyed with it.
 */
#include "designsystem/Effects/StylizedPanel.h"

#include <algorithm>

#include "designsystem/Effects/Shaders.h"
#include "designsystem/Utils/Extensions.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"

namespace Mosskit::Effects
{

namespace
{
struct Ids
{
    int Color = Engine::Shader::PropertyToID("_Color");
    int SecondaryColor = Engine::Shader::PropertyToID("_SecondaryColor");
    int Rounding = Engine::Shader::PropertyToID("_Rounding");
    int WidthHeight = Engine::Shader::PropertyToID("_WidthHeight");
    int Insets = Engine::Shader::PropertyToID("_Insets");
    int ShadowSize = Engine::Shader::PropertyToID("_ShadowSize");
};
// The ids are looked up once, at the first call, rather than during static initialisation.
const Ids& PropertyIds()
{
    static const Ids ids;
    return ids;
}

/// The material a graphic renders with, when it is a material other than `assigned`.
Engine::Material* RenderingMaterial(const Engine::Graphic& graphic)
{
    return dynamic_cast<Engine::Material*>(graphic.materialForRendering().get());
}

/// Whether `parent` has a direct child of that name that is not about to be destroyed.
bool HasLiveChild(const Engine::GameObject& parent, const char* name)
{
    for (int i = 0; i < parent.childCount(); ++i)
    {
        const Engine::GameObject* child = parent.GetChild(i);
        if (child->name == name && !child->IsDestroyRequested())
            return true;
    }
    return false;
}

// Fixed for every panel: of the options, only the extents, the rounding, the switch and the
// primary's alpha affect the shadow.
constexpr Engine::Color ShadowColor{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Engine::Color ShadowSecondaryColor{0.0f, 1.0f, 1.0f, 1.0f};
}  // namespace

// Materials and handles are not copied, so the copy makes its own materials and never writes to
// those of its source.
StylizedPanel::StylizedPanel(const StylizedPanel& other) : Component(other), _options(other._options), _dirty(true)
{
}

void StylizedPanel::EnableShadow(bool enabled)
{
    _options.SetShadowEnabled(enabled);
    _dirty = true;
}

void StylizedPanel::SetPrimaryColor(const Engine::Color& color)
{
    _options.SetPrimaryColor(color);
    _dirty = true;
}

void StylizedPanel::SetSecondaryColor(const Engine::Color& color)
{
    _options.SetSecondaryColor(color);
    _dirty = true;
}

void StylizedPanel::SetRounding(Foundation::BorderRadius rounding)
{
    _options.SetRounding(rounding);
    _dirty = true;
}

void StylizedPanel::SetRounding(float rounding)
{
    _options.SetRounding(rounding);
    _dirty = true;
}

void StylizedPanel::SetPadding(const BorderWidthVector4& padding)
{
    _options.SetPadding(padding);
    _dirty = true;
}

void StylizedPanel::SetPadding(float x, float y, float z, float w)
{
    _options.SetPadding(x, y, z, w);
    _dirty = true;
}

void StylizedPanel::SetShadowSize(const ShadowSizeVector4& shadowSize)
{
    _options.SetShadowSize(shadowSize);
    _dirty = true;
}

void StylizedPanel::SetShadowSize(float x, float y, float z, float w)
{
    _options.SetShadowSize(x, y, z, w);
    _dirty = true;
}

void StylizedPanel::SetOptions(const StylizedPanelMossKitOptions& options)
{
    _options.SetOptions(options);
    _dirty = true;
}

void StylizedPanel::SetOptions(const StylizedPanelOptions& options)
{
    _options.SetOverrides(options);
    _dirty = true;
}

// Tokens arrive here already turned into numbers, so `Round` is recognised by its converted value,
// and a raw rounding equal to that number is treated the same way. For `Round`, a 200 by 48 panel
// gives 48.
float StylizedPanel::EffectiveRounding(float rounding, Engine::Vector2 size)
{
    if (rounding == StylizedPanelMossKitOptionsExtensions::ToRounding(Foundation::BorderRadius::Round))
        return std::min(size.x, size.y);
    return rounding;
}

// A primary of (1, 0.5, 0.25, 1) with a white secondary gives (0.8, 0.4, 0.2, 1); alpha is kept.
// White is therefore a marker: an explicit white secondary cannot be drawn as white.
Engine::Color StylizedPanel::EffectiveSecondaryColor(const StylizedPanelOptions& options)
{
    if (options.SecondaryColor == Engine::Color::white())
    {
        const Engine::Color& p = options.PrimaryColor;
        return {p.r * 0.8f, p.g * 0.8f, p.b * 0.8f, p.a};
    }
    return options.SecondaryColor;
}

bool StylizedPanel::HasShadow(const StylizedPanelOptions& options)
{
    const Engine::Vector4& s = options.ShadowSize;
    // Tested against zero and not for being positive, so a negative extent such as (0, -5, 0, 0)
    // counts too.
    const bool extent = s.x != 0.0f || s.y != 0.0f || s.z != 0.0f || s.w != 0.0f;
    return extent && options.ShadowEnabled && !(options.PrimaryColor.a < 1.0f);
}

void StylizedPanel::Awake()
{
    if (_options.IsOverridingDefaults())
    {
        _options.SetOverrides(_options.GetOptions());
        _dirty = true;
    }
    SetShaderPropertiesFromTransform();
}

void StylizedPanel::OnEnable()
{
    SetShaderPropertiesFromTransform();
    EnsureGraphicsOrder();
}

void StylizedPanel::Update()
{
    if (!_dirty)
        return;
    // Lowered first, so that a size change reported while the write resizes things raises it again
    // and is handled in the next frame.
    _dirty = false;
    SetShaderPropertiesFromTransform();
    EnsureGraphicsOrder();
}

void StylizedPanel::OnDestroy()
{
    // Both materials were made for this panel alone, named with its instance id, so they go when
    // it goes.
    Engine::DestroyImmediate(_baseMaterial.get());
    Engine::DestroyImmediate(_shadowMaterial.get());
}

// Finds or makes the named child, brings it under the graphics root and gives it an image with the
// panel's material. The graphics root must exist, so ValidateReferences has to run first.
Engine::Image* StylizedPanel::CreateGraphic(const char* name, const std::shared_ptr<Engine::Material>& material)
{
    Engine::GameObject* go = Utils::RectTransformExtensions::SearchOrCreateScenode(*_graphicsRoot, name);
    if (go->IsDestroyRequested())  // a shadow dropped earlier this frame: draw with a new one
        go = Engine::GameObject::CreateUI(name);
    if (go->parent() != _graphicsRoot->gameObject())
        go->SetParent(_graphicsRoot->gameObject(), false);
    Utils::ComponentExtensions::GetOrCreateComponent<Engine::RectTransform>(*go);
    auto* image = Utils::ComponentExtensions::GetOrCreateComponent<Engine::Image>(*go);
    image->maskable = true;
    image->material = material;
    return image;
}

// Runs at the start of each write and fills in only what is absent: an existing root and existing
// materials are kept, and a root that has been destroyed is found or made again.
void StylizedPanel::ValidateReferences()
{
    Engine::RectTransform* panel = rectTransform();
    if (!_graphicsRoot)
    {
        Engine::GameObject* root = Utils::RectTransformExtensions::SearchOrCreateScenode(*panel, GraphicsRootName);
        _graphicsRoot = Utils::ComponentExtensions::GetOrCreateComponent<Engine::RectTransform>(*root);
    }
    Engine::GameObject* root = _graphicsRoot->gameObject();
    if (root->parent() != gameObject())
        root->SetParent(gameObject(), false);
    // This leaves the root last among the panel's children; EnsureGraphicsOrder, which OnEnable
    // and Update call after the write, moves it to the front of the list.
    root->SetAsLastSibling();
    _graphicsRoot->SetSizeDelta(panel->sizeDelta());
    const std::string id = std::to_string(GetInstanceID());
    if (_shadowMaterial == nullptr)
        _shadowMaterial = Shaders::NewMaterial(Shaders::SoftShadow, "ShadowMaterial_" + id);
    if (_baseMaterial == nullptr)
        _baseMaterial = Shaders::NewMaterial(Shaders::Rectangle, "BaseMaterial_" + id);
}

// Brings the objects, sizes and materials in line with the current options and panel size. The
// base is always written; the shadow part returns early when there is no shadow to draw.
void StylizedPanel::SetShaderPropertiesFromTransform()
{
    Engine::RectTransform* panel = rectTransform();
    if (panel == nullptr)
        return;
    const Ids& ids = PropertyIds();
    ValidateReferences();

    _graphicsRoot->SetSizeDelta(panel->sizeDelta());
    const Engine::Rect rect = panel->rect();
    const Engine::Vector2 size{rect.width, rect.height};
    if (!_baseImage)
        _baseImage = CreateGraphic(BaseGraphicName, _baseMaterial);
    _baseImage->rectTransform()->SetSizeDelta(size);

    // Resolved once, so the base and the shadow are drawn from the same options and rounding.
    const StylizedPanelOptions r = _options.GetOptions();
    const float rounding = EffectiveRounding(r.Rounding, size);
    const Engine::Color secondary = EffectiveSecondaryColor(r);
    const Engine::Vector4 widthHeight{size.x, size.y, 0.0f, 0.0f};

    auto writeBase = [&](Engine::Material& m)
    {
        m.SetVector(ids.WidthHeight, widthHeight);
        m.SetVector(ids.Insets, r.Padding);
        m.SetFloat(ids.Rounding, rounding);
        m.SetColor(ids.Color, r.PrimaryColor);
        m.SetColor(ids.SecondaryColor, secondary);
    };
    writeBase(*_baseMaterial);
    // Assigned on each write and not just at creation, so the image goes back to the panel's
    // material if another was put on it. It also precedes the question of which material it
    // renders with.
    _baseImage->material = _baseMaterial;
    if (Engine::Material* rendering = RenderingMaterial(*_baseImage); rendering != nullptr && rendering != _baseMaterial.get())
        writeBase(*rendering);

    const bool shadow = HasShadow(r);
    // A shadow graphic the panel did not make itself (the one a copy was made with) is taken
    // over: redrawn with the panel's own material, or dropped when the options want no shadow.
    if (!_shadowImage && (r.ShadowEnabled || HasLiveChild(*_graphicsRoot->gameObject(), ShadowGraphicName)))
        _shadowImage = CreateGraphic(ShadowGraphicName, _shadowMaterial);
    // Reached without an image when the switch is off and no earlier shadow graphic is there to
    // take over.
    if (!_shadowImage)
        return;
    if (!shadow)
    {
        Engine::Destroy(_shadowImage->gameObject());
        // The object can still be found by name until it is really gone, so the handle is emptied
        // at once, and CreateGraphic turns away an object whose destruction was requested.
        _shadowImage.Reset();
        return;
    }

    const Engine::Vector4& s = r.ShadowSize;
    // The shadow is the panel's size grown by its extents: a 200 by 100 panel with (0, 0, 0, 5)
    // gives 200 by 105, and its lower offset becomes -5.
    const Engine::Vector2 shadowSize{size.x + s.x + s.y, size.y + s.z + s.w};
    Engine::RectTransform* shadowRect = _shadowImage->rectTransform();
    shadowRect->SetSizeDelta(shadowSize);
    shadowRect->SetOffsetMax({s.x, s.z});
    shadowRect->SetOffsetMin({-s.y, -s.w});
    // Moving the offsets also changes the size, so the size is set again after them.
    shadowRect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, shadowSize.x);
    shadowRect->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical, shadowSize.y);

    const Engine::Vector4 shadowWidthHeight{shadowSize.x, shadowSize.y, 0.0f, 0.0f};
    // The panel's own material gets all five properties; a separate rendering material gets the
    // same values except the secondary colour.
    auto writeShadow = [&](Engine::Material& m, bool secondaryToo)
    {
        m.SetVector(ids.WidthHeight, shadowWidthHeight);
        m.SetVector(ids.ShadowSize, s);
        m.SetFloat(ids.Rounding, rounding);
        m.SetColor(ids.Color, ShadowColor);
        if (secondaryToo)
            m.SetColor(ids.SecondaryColor, ShadowSecondaryColor);
    };
    writeShadow(*_shadowMaterial, true);
    _shadowImage->material = _shadowMaterial;
    if (Engine::Material* rendering = RenderingMaterial(*_shadowImage);
        rendering != nullptr && rendering != _shadowMaterial.get())
        writeShadow(*rendering, false);
}

// Later siblings draw over earlier ones, so the order of the calls matters: the shadow is moved to
// the end first, then the base after it. The root goes first to stay behind the panel's other
// children.
void StylizedPanel::EnsureGraphicsOrder()
{
    if (!_graphicsRoot)
        return;
    _graphicsRoot->gameObject()->SetAsFirstSibling();
    if (_shadowImage)
        _shadowImage->gameObject()->SetAsLastSibling();
    if (_baseImage)
        _baseImage->gameObject()->SetAsLastSibling();
}

}  // namespace Mosskit::Effects
