#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Color.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Layout.h"
#include "engine/text/Font.h"

namespace Engine
{

class Canvas;

/// A component that lets a ray through or not at a screen point (masks, custom filters).
class ICanvasRaycastFilter
{
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Object* eventCamera) const = 0;
};

/// Base of the UI graphics. Nothing is drawn; a graphic has a colour, a material and takes part
/// in raycasts.
class Graphic : public Component
{
public:
    Color color = Color::white();
    bool raycastTarget = true;
    /// Shrinks (positive) or grows (negative) the raycast area: left, bottom, right, top.
    Vector4 raycastPadding;
    bool maskable = true;
    /// The material set on the graphic (owned by whoever made it); null means the default.
    std::shared_ptr<Object> material;
    /// The material drawn with: a mask may substitute a copy.
    std::shared_ptr<Object> materialForRendering() const { return _materialForRendering ? _materialForRendering : material; }
    void SetMaterialForRendering(std::shared_ptr<Object> value) { _materialForRendering = std::move(value); }
    /// Called by `SetMaterialDirty` so modifiers can replace the rendering material.
    std::function<std::shared_ptr<Object>(std::shared_ptr<Object>)> materialModifier;

    /// The nearest enabled canvas above (or at) this graphic.
    Canvas* canvas() const;
    /// Whether the screen point hits this graphic once its rectangle was hit: canvas groups that
    /// block no raycasts and masks or filters up the hierarchy say no.
    virtual bool Raycast(Vector2 screenPoint, const Object* eventCamera) const;
    /// The graphic's rectangle (with the raycast padding) contains the screen point.
    bool ContainsScreenPoint(Vector2 screenPoint) const;

    void SetMaterialDirty();
    void SetVerticesDirty() { ++_vertexVersion; }
    void SetLayoutDirty();
    void SetAllDirty()
    {
        SetMaterialDirty();
        SetVerticesDirty();
        SetLayoutDirty();
    }
    int vertexVersion() const { return _vertexVersion; }

    /// Enabled graphics in enable order (raycasting).
    static const std::vector<Graphic*>& AllGraphics();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Object> _materialForRendering;
    int _vertexVersion = 0;
};

/// A graphic that draws nothing but catches rays.
class Touchable : public Graphic
{
public:
    std::string GetTypeName() const override { return "Touchable"; }
};

class Image : public Graphic, public ILayoutElement
{
public:
    enum class Type
    {
        Simple = 0,
        Sliced = 1,
        Tiled = 2,
        Filled = 3,
    };
    enum class FillMethod
    {
        Horizontal = 0,
        Vertical = 1,
        Radial90 = 2,
        Radial180 = 3,
        Radial360 = 4,
    };
    /// Radial-360 origins (Bottom 0, Right 1, Top 2, Left 3).
    enum class Origin360
    {
        Bottom = 0,
        Right = 1,
        Top = 2,
        Left = 3,
    };
    std::string GetTypeName() const override { return "Image"; }

    std::shared_ptr<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = static_cast<int>(Origin360::Top);
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;
    float pixelsPerUnitMultiplier = 1.0f;

    float fillAmount() const { return _fillAmount; }
    void SetFillAmount(float value);
    /// Sprite pixels per canvas unit.
    float pixelsPerUnit() const;
    /// Sizes the rectangle to the sprite's pixel size.
    void SetNativeSize();

    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0.0f; }
    float minHeight() const override { return 0.0f; }
    int layoutPriority() const override { return 0; }

private:
    float _fillAmount = 1.0f;
};

class RawImage : public Graphic
{
public:
    std::string GetTypeName() const override { return "RawImage"; }
    std::shared_ptr<Texture> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};
    void SetNativeSize();
};

enum class TextAlignment
{
    TopLeft = 0,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight,
    CaplineLeft,
    Capline,
    CaplineRight,
};

/// UI text measured and drawn with one font of `FontLibrary` (engine/text). `font` names a font
/// asset ("DejaVuSans", ...; "Default" is DejaVuSans); "Deterministic" and unknown names use the
/// deterministic width model (see docs/architecture.md): a character is a fixed fraction of the font size wide
/// (space 0.25, narrow letters 0.3, wide letters 0.85, capitals 0.65, digits 0.55, others 0.5;
/// bold ×1.05) and a line is 1.2 × the font size high. Real fonts advance by their unhinted
/// advances and a line is the face's line height. Rich-text tags (<b>, <i>, <color=…>, <size=…>,
/// <link=…>, <br>) take no width; <br> breaks. The font size is capped at `MaxFontSize` and the
/// text at `MaxGlyphsPerText` characters.
class Text : public Graphic, public ILayoutElement
{
public:
    std::string GetTypeName() const override { return "Text"; }

    std::string font = "Default";
    float fontSize = 36.0f;
    /// 400 normal, 700 bold.
    int fontWeight = 400;
    TextAlignment alignment = TextAlignment::TopLeft;
    bool enableWordWrapping = true;
    bool enableAutoSizing = false;
    float fontSizeMin = 18.0f;
    float fontSizeMax = 72.0f;
    bool richText = true;

    const std::string& text() const { return _text; }
    void SetText(const std::string& value);
    /// The size used after auto-sizing.
    float fontSizeUsed() const;
    /// Width and height of `value` at the current size, wrapped at `width` (no wrapping when
    /// `width` is 0 or wrapping is off).
    Vector2 GetPreferredValues(const std::string& value, float width = 0.0f) const;
    Vector2 GetPreferredValues() const { return GetPreferredValues(_text); }
    /// Re-measures now (auto-size and the laid-out lines).
    void ForceMeshUpdate();
    int lineCount() const { return static_cast<int>(_lines.size()); }

    /// The link whose text lies under `screenPoint`, or −1; `linkId` receives its id.
    int FindIntersectingLink(Vector2 screenPoint, std::string* linkId = nullptr) const;
    /// The text with every rich-text tag removed (<br> as a line break).
    static std::string StripTags(const std::string& value);

    float preferredWidth() const override;
    float preferredHeight() const override;
    float minWidth() const override { return 0.0f; }
    float minHeight() const override { return 0.0f; }
    int layoutPriority() const override { return 0; }

    static float CharacterWidth(char32_t c, float fontSize, bool bold);

    /// A glyph of a character's cluster beyond those its characters take, with its pen against
    /// the character's `x` and the baseline.
    struct ClusterGlyph
    {
        uint32_t glyph = 0;
        float offsetX = 0.0f;
        float offsetY = 0.0f;
    };
    /// One laid-out character: its pen position and advance on the line (local units).
    struct Glyph
    {
        float x = 0.0f;
        float width = 0.0f;
        int link = -1;
        char32_t c = 0;
        bool bold = false;
        /// The font's glyph: the first of the character's cluster, `None` for a character that
        /// shaping merged into the one before it (the second letter of a ligature); a later
        /// character of a cluster of several glyphs (a letter and its combining marks) takes the
        /// cluster's glyph of the same rank.
        static constexpr uint32_t None = 0xFFFFFFFFu;
        uint32_t glyph = None;
        /// Where the glyph's pen lies against `x` and the baseline: a mark that shaping put in
        /// the cluster of the letter before it carries that letter's glyph of its own, drawn
        /// over the letter.
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        /// On the first character of a cluster of more glyphs than characters (a precomposed
        /// letter the face draws as the letter and its marks): the glyphs no character takes,
        /// drawn after `glyph`.
        std::vector<ClusterGlyph> moreGlyphs;
    };
    struct Line
    {
        std::vector<Glyph> glyphs;
        float width = 0.0f;
    };
    /// The font measured and drawn with (the deterministic one when `font` names none).
    std::shared_ptr<Font> fontAsset() const;
    /// The height of one line at `size`.
    float LineHeight(float size) const;
    /// The lines of the last `ForceMeshUpdate`, and where line `i` starts: its left edge and top,
    /// in the rectangle's local space.
    const std::vector<Line>& lines() const { return _lines; }
    Vector2 LineOrigin(size_t i) const;
    /// The font size those lines are laid out at (after auto-sizing, capped at `MaxFontSize`).
    float sizeUsedByLines() const { return _sizeUsed; }

private:
    std::vector<Line> Layout(const std::string& value, float size, float wrapWidth) const;
    float FitSize() const;

    std::string _text;
    std::vector<Line> _lines;
    std::vector<std::string> _linkIds;
    float _sizeUsed = 36.0f;
    mutable std::string _fontName;
    mutable std::shared_ptr<Font> _font;
};

/// Clips raycasts (and drawing) of the graphics below it to its rectangle.
class Mask : public Component, public ICanvasRaycastFilter
{
public:
    std::string GetTypeName() const override { return "Mask"; }
    bool showMaskGraphic = true;
    bool IsRaycastLocationValid(Vector2 screenPoint, const Object* eventCamera) const override;
};

class RectMask2D : public Mask
{
public:
    std::string GetTypeName() const override { return "RectMask2D"; }
    /// Shrinks (positive) or grows (negative) the clip rectangle: left, bottom, right, top.
    Vector4 padding;
    Vector2Int softness;
    /// Raycasts clip to the padded rectangle, as drawing does.
    bool IsRaycastLocationValid(Vector2 screenPoint, const Object* eventCamera) const override;
};

/// A mask that fades the graphics below it towards its edges; raycasts clip as with `Mask`.
class SoftMask : public Mask
{
public:
    std::string GetTypeName() const override { return "SoftMask"; }
    std::shared_ptr<Sprite> sprite;
    float softness = 0.35f;
    bool downSample = false;
    SoftMask() { showMaskGraphic = false; }
};

/// Marks a graphic as masked by the soft mask above it.
class SoftMaskable : public Component
{
public:
    std::string GetTypeName() const override { return "SoftMaskable"; }
};

}  // namespace Engine
