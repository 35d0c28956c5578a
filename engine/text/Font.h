#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{

/// Bounds on text from content or the host, applied before anything is sized by it.
inline constexpr float MaxFontSize = 512.0f;
inline constexpr size_t MaxGlyphsPerText = 20000;

/// One glyph of a shaped run: the face's glyph index (0 is notdef), the index of the code point
/// it came from, and its unhinted advance and offset in canvas units at the size shaped for.
struct ShapedGlyph
{
    uint32_t glyph = 0;
    uint32_t cluster = 0;
    float advance = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

/// A glyph's coverage bitmap at one pixel size (8-bit alpha, rows top first) and where it sits
/// against the pen position on the baseline (left, top in pixels, y up).
struct GlyphBitmap
{
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<uint8_t> alpha;
};

/// Vertical metrics of a face at one size (canvas units; descender negative).
struct FontMetrics
{
    float ascender = 0.0f;
    float descender = 0.0f;
    float capHeight = 0.0f;
    float lineHeight = 0.0f;
};

/// A font: a family name with a regular and a bold face. Real fonts shape with HarfBuzz and
/// rasterize with FreeType; the "Deterministic" font is the fixed width model tests pin numbers
/// with (a character is a fixed fraction of the size wide, a line 1.2 × the size high) and draws
/// boxes. Advances are unhinted, so they scale linearly with the size: a text measured at canvas
/// scale 1 and drawn at scale 2 keeps its layout.
class Font
{
public:
    Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    virtual ~Font() = default;
    /// A number no other font of this run has had, so that what is kept per font (atlas glyphs)
    /// is never taken for a later font's made at the same address.
    uint64_t serial() const { return _serial; }
    virtual const std::string& name() const = 0;
    virtual bool deterministic() const { return false; }
    /// Shapes `text` (code points) at `size` (capped to `MaxFontSize`). One glyph per code point
    /// for the deterministic font; ligatures and marks may merge clusters for real ones.
    virtual std::vector<ShapedGlyph> Shape(std::u32string_view text, float size, bool bold) const = 0;
    /// The advance of one code point alone (what measurement by character sums).
    virtual float Advance(char32_t c, float size, bool bold) const = 0;
    virtual FontMetrics Metrics(float size, bool bold) const = 0;
    /// The glyph index of a code point, 0 when the face has none.
    virtual uint32_t GlyphIndex(char32_t c, bool bold) const = 0;
    /// The coverage of a glyph at `pixelSize` (size × canvas scale); empty for blanks.
    virtual GlyphBitmap Rasterize(uint32_t glyph, float pixelSize, bool bold) const = 0;

private:
    const uint64_t _serial;
};

/// The fonts by name. Names come from font assets (a JSON file naming faces of the DejaVu
/// packages by file: `resources/Fonts/Fonts.json`), never from a system font lookup, so every
/// machine measures alike. "Deterministic" is always there; "Default" is the face the assets'
/// "default" names (DejaVuSans), or the deterministic font when that is unknown.
class FontLibrary
{
public:
    static constexpr const char* DeterministicName = "Deterministic";
    static constexpr const char* DefaultName = "Default";
    /// The font of that name, loading the built-in assets on first use; null when unknown.
    static std::shared_ptr<Font> Find(std::string_view name);
    /// The deterministic width-model font.
    static const std::shared_ptr<Font>& Deterministic();
    /// Reads a font-asset file: {"fonts": [{"name", "regular", "bold"}], "folder"}; false (logged)
    /// when it cannot be read. Faces are opened on first use; a font whose faces cannot be opened
    /// measures and draws with the width model. The built-in assets are read first, so a file's
    /// faces and default override theirs even when it is loaded before any font is looked up.
    static bool LoadAssets(const std::filesystem::path& file);
    /// The built-in asset file (resources/Fonts/Fonts.json of the checkout).
    static std::filesystem::path BuiltinAssets();
    /// The names known so far (the built-in assets' among them).
    static std::vector<std::string> Names();
};

/// UTF-8 to code points (invalid bytes become U+FFFD), capped at `MaxGlyphsPerText`.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace Engine
