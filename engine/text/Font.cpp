/*
 * Measures, shapes and rasterizes text through two kinds of font: a width model that needs no
 * files, and a pair of face files read with HarfBuzz and FreeType. Lookups by name go through one
 * mutex-guarded registry, filled from JSON asset files, the built-in one first. A face font opens
 * a file at the first call that needs it, under its own lock, and falls back from bold to regular
 * and then to the width model. Advances are kept in font units and scaled by the size, while
 * bitmaps are rendered at the pixel size. Glyph indices from shaping are what rasterizing takes,
 * for the same font and weight.
 */
#include "engine/text/Font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include <hb-ot.h>
#include <hb.h>

#include "engine/core/Debug.h"
#include "engine/io/Json.h"

namespace Engine
{

namespace
{

uint64_t NextFontSerial()
{
    // Atomic, so fonts made on different threads still get different numbers; counting starts at
    // 1.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

float ClampSize(float size)
{
    // The negated test also catches NaN, which compares false with everything: -3 and NaN both
    // give 0, and 600 is capped to 512 below.
    if (!(size > 0.0f))
    {
        return 0.0f;
    }
    return std::min(size, MaxFontSize);
}

/// The fixed width model: a character is a fixed fraction of the size wide (space 0.25, narrow
/// letters 0.3, wide letters 0.85, capitals 0.65, digits 0.55, others 0.5; bold × 1.05).
float DeterministicWidth(char32_t c, float size, bool bold)
{
    float factor;
    if (c == U' ' || c == U'\t')
    {
        factor = 0.25f;
    }
    else if (c == U'i' || c == U'l' || c == U'j' || c == U't' || c == U'f' || c == U'.' || c == U',' || c == U':' ||
             c == U';' || c == U'!' || c == U'|' || c == U'\'' || c == U'I')
    {
        factor = 0.3f;
    }
    else if (c == U'm' || c == U'w' || c == U'M' || c == U'W')
    {
        factor = 0.85f;
    }
    else if (c >= U'A' && c <= U'Z')
    {
        factor = 0.65f;
    }
    else if (c >= U'0' && c <= U'9')
    {
        factor = 0.55f;
    }
    else
    {
        factor = 0.5f;
    }
    // A bold A at size 20 is 0.65 × 20 × 1.05 = 13.65 wide.
    return factor * size * (bold ? 1.05f : 1.0f);
}

// Uses the code point itself as the glyph index, which lets Rasterize work out the box width from
// the index alone. It keeps no mutable state, so FaceFont can call it while holding its own lock.
class DeterministicFont final : public Font
{
public:
    const std::string& name() const override
    {
        static const std::string n = FontLibrary::DeterministicName;
        return n;
    }
    bool deterministic() const override { return true; }
    std::vector<ShapedGlyph> Shape(std::u32string_view text, float size, bool bold) const override
    {
        std::vector<ShapedGlyph> out;
        out.reserve(std::min(text.size(), MaxGlyphsPerText));
        for (size_t i = 0; i < text.size() && i < MaxGlyphsPerText; ++i)
        {
            // The cluster equals the character's index and there is no kerning or joining, so the
            // advances add up to exactly what Advance gives for each character. Advance also
            // clamps the size.
            out.push_back(ShapedGlyph{static_cast<uint32_t>(text[i]), static_cast<uint32_t>(i),
                                      Advance(text[i], size, bold), 0.0f, 0.0f});
        }
        return out;
    }
    float Advance(char32_t c, float size, bool bold) const override { return DeterministicWidth(c, ClampSize(size), bold); }
    FontMetrics Metrics(float size, bool) const override
    {
        size = ClampSize(size);
        // At size 10 this is ascender 9, descender -3, cap height 7 and line height 12: the line
        // is just ascender plus depth, with no gap.
        return FontMetrics{0.9f * size, -0.3f * size, 0.7f * size, 1.2f * size};
    }
    uint32_t GlyphIndex(char32_t c, bool) const override { return static_cast<uint32_t>(c); }
    /// A box as wide as 80 % of the advance and as high as the cap line (at least a pixel); blanks
    /// (controls and every space: the no-break, the typographic and the ideographic ones too) and
    /// glyphs at no size draw nothing.
    GlyphBitmap Rasterize(uint32_t glyph, float pixelSize, bool bold) const override
    {
        GlyphBitmap bitmap;
        pixelSize = ClampSize(pixelSize);
        if (pixelSize <= 0.0f || Blank(glyph))
        {
            return bitmap;
        }
        // An A at size 20 has an advance of 13, so its box is 10 wide (10.4 rounded), 14 high and
        // starts 1 pixel right of the pen, leaving a margin on both sides.
        bitmap.width = std::max(1, static_cast<int>(std::lround(0.8f * DeterministicWidth(glyph, pixelSize, bold))));
        bitmap.height = std::max(1, static_cast<int>(std::lround(0.7f * pixelSize)));
        bitmap.left = static_cast<int>(std::lround(0.1f * DeterministicWidth(glyph, pixelSize, bold)));
        // The top equals the height, so the box stands on the baseline.
        bitmap.top = bitmap.height;
        bitmap.alpha.assign(static_cast<size_t>(bitmap.width) * bitmap.height, 255);
        return bitmap;
    }

private:
    /// Controls and the space separators (U+1680, the ogham space mark, is drawn: it is a stroke).
    static bool Blank(uint32_t c)
    {
        return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
               c == 0x205F || c == 0x3000;
    }
};

// Initialises the library on the first call and keeps the outcome: a failure is logged once and
// leaves null for good, which makes Face::Open fail. The handle is not released here, so faces
// destroyed with the static registry at exit still have their library.
FT_Library FreeType()
{
    static FT_Library library = []
    {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
        {
            Debug::LogError("FreeType could not be initialised");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return library;
}

/// One face file opened twice: HarfBuzz shapes in font units, FreeType rasterizes.
struct Face
{
    std::filesystem::path path;
    // Both flags are false until the first attempt; afterwards exactly one is true and the files
    // are not tried again.
    bool opened = false;
    bool failed = false;
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;
    FT_Face ftFace = nullptr;
    float unitsPerEm = 1000.0f;
    FontMetrics unit;  // metrics at size 1

    // Handles may be null when the face was never opened or opening stopped halfway, hence the
    // tests. HarfBuzz objects are reference counted, so font, face and blob each need one destroy
    // for their one create.
    ~Face()
    {
        if (hbFont != nullptr)
        {
            hb_font_destroy(hbFont);
        }
        if (hbFace != nullptr)
        {
            hb_face_destroy(hbFace);
        }
        if (blob != nullptr)
        {
            hb_blob_destroy(blob);
        }
        if (ftFace != nullptr)
        {
            FT_Done_Face(ftFace);
        }
    }

    /// Opens the face on first use; `error` receives why it cannot be, the first time only.
    bool Open(std::string& error)
    {
        // `error` stays untouched on repeated calls, which is how FaceFont::Open knows that a
        // failure has already been reported.
        if (opened || failed)
        {
            return opened;
        }
        blob = hb_blob_create_from_file_or_fail(path.string().c_str());
        FT_Library library = FreeType();
        // The library is tested before FT_New_Face uses it. Whatever was created before a failure
        // stays in its field for the destructor to release.
        if (blob == nullptr || library == nullptr || FT_New_Face(library, path.string().c_str(), 0, &ftFace) != 0)
        {
            error = "Font face cannot be opened: " + path.string();
            failed = true;
            return false;
        }
        hbFace = hb_face_create(blob, 0);
        hbFont = hb_font_create(hbFace);
        const unsigned upem = hb_face_get_upem(hbFace);
        // A zero here would break the divisions below, so it is replaced by 1000.
        unitsPerEm = static_cast<float>(upem == 0 ? 1000 : upem);
        // With the scale equal to the units per em, HarfBuzz reports positions in plain font
        // units, and dividing by unitsPerEm gives values for size 1.
        hb_font_set_scale(hbFont, static_cast<int>(unitsPerEm), static_cast<int>(unitsPerEm));
        hb_font_extents_t extents{};
        hb_font_get_h_extents(hbFont, &extents);
        unit.ascender = static_cast<float>(extents.ascender) / unitsPerEm;
        unit.descender = static_cast<float>(extents.descender) / unitsPerEm;
        // The descender is negative, so subtracting it adds the depth: 1900 - (-500) + 0 over 2000
        // units gives a line height of 1.2.
        unit.lineHeight = static_cast<float>(extents.ascender - extents.descender + extents.line_gap) / unitsPerEm;
        hb_position_t cap = 0;
        // Not every face states a cap height; one without it, or with a value that is not
        // positive, gets 70 % of its ascender.
        if (hb_ot_metrics_get_position(hbFont, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap) && cap > 0)
        {
            unit.capHeight = static_cast<float>(cap) / unitsPerEm;
        }
        else
        {
            unit.capHeight = 0.7f * unit.ascender;
        }
        opened = true;
        return true;
    }
};

/// A font of face files. When its faces cannot be opened (not on disk, not a font) it measures,
/// shapes and draws with the width model, as a font of an unknown name does.
class FaceFont final : public Font
{
public:
    FaceFont(std::string name, std::filesystem::path regular, std::filesystem::path bold) : _name(std::move(name))
    {
        _faces[0].path = std::move(regular);
        // Reads the path back from the first face because `regular` has been moved from. With no
        // bold file, both weights open the same one.
        _faces[1].path = bold.empty() ? _faces[0].path : std::move(bold);
    }
    const std::string& name() const override { return _name; }

    std::vector<ShapedGlyph> Shape(std::u32string_view text, float size, bool bold) const override
    {
        std::vector<ShapedGlyph> out;
        size = ClampSize(size);
        // Text past the cap is dropped before HarfBuzz sees it, which also keeps the count within
        // the int its calls take.
        const size_t count = std::min(text.size(), MaxGlyphsPerText);
        const Locked lock(*this);
        Face* face = Open(bold);
        if (face == nullptr)
        {
            return FontLibrary::Deterministic()->Shape(text, size, bold);
        }
        if (count == 0)
        {
            return out;
        }
        hb_buffer_t* buffer = hb_buffer_create();
        // The whole run is passed as both item and context, starting at offset 0, so cluster
        // values are indices into `text`.
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(count), 0,
                            static_cast<int>(count));
        // Sets direction, script and language from the characters; hb_shape needs a direction. A
        // right-to-left run comes out in visual order, with its clusters descending.
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face->hbFont, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        // Turns font units into canvas units: with 2000 units per em, an advance of 1200 at size
        // 20 becomes 1200 × 0.01 = 12.
        const float k = size / face->unitsPerEm;
        out.reserve(n);
        bool notdef = false;
        for (unsigned i = 0; i < n; ++i)
        {
            // After shaping, `codepoint` holds a glyph index and no longer a character.
            out.push_back(ShapedGlyph{info[i].codepoint, info[i].cluster, static_cast<float>(pos[i].x_advance) * k,
                                      static_cast<float>(pos[i].x_offset) * k, static_cast<float>(pos[i].y_offset) * k});
            notdef = notdef || info[i].codepoint == 0;
        }
        // Glyph 0 is notdef. The search for the characters behind it runs only when one turned up,
        // so ordinary text doesn't pay for it.
        if (notdef)
        {
            ReportMissingInClusters(*face, text.substr(0, count), out);
        }
        hb_buffer_destroy(buffer);
        return out;
    }

    // Looks up the advance at size 1 in a cache per weight and multiplies it by the size, so one
    // entry of 0.6 serves size 20 (12) and size 40 (24). Kerning and ligatures are not seen here,
    // so a sum of advances can differ from the shaped width.
    float Advance(char32_t c, float size, bool bold) const override
    {
        size = ClampSize(size);
        const Locked lock(*this);
        auto& cache = _advances[bold ? 1 : 0];
        auto it = cache.find(c);
        if (it == cache.end())
        {
            Face* face = Open(bold);
            if (face == nullptr)
            {
                // Returned without caching, since the cache holds values of real faces only.
                return FontLibrary::Deterministic()->Advance(c, size, bold);
            }
            hb_codepoint_t glyph = 0;
            // A missing character leaves `glyph` at 0, so the width of notdef is measured,
            // matching what is drawn. Control characters below U+0020 are not reported.
            if (!hb_font_get_nominal_glyph(face->hbFont, c, &glyph) && c >= 0x20)
            {
                ReportMissing(c);
            }
            const float units =
                static_cast<float>(hb_font_get_glyph_h_advance(face->hbFont, glyph)) / face->unitsPerEm;
            it = cache.emplace(c, units).first;
        }
        return it->second * size;
    }

    FontMetrics Metrics(float size, bool bold) const override
    {
        size = ClampSize(size);
        const Locked lock(*this);
        Face* face = Open(bold);
        if (face == nullptr)
        {
            return FontLibrary::Deterministic()->Metrics(size, bold);
        }
        // The face's metrics were taken at size 1 when it was opened, so scaling them is enough.
        return FontMetrics{face->unit.ascender * size, face->unit.descender * size, face->unit.capHeight * size,
                           face->unit.lineHeight * size};
    }

    // The index belongs to the face that Open picks for this weight; the two faces may number
    // their glyphs differently, so Rasterize must be given the same `bold`.
    uint32_t GlyphIndex(char32_t c, bool bold) const override
    {
        const Locked lock(*this);
        Face* face = Open(bold);
        if (face == nullptr)
        {
            return FontLibrary::Deterministic()->GlyphIndex(c, bold);
        }
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(face->hbFont, c, &glyph) && c >= 0x20)
        {
            ReportMissing(c);
        }
        return glyph;
    }

    GlyphBitmap Rasterize(uint32_t glyph, float pixelSize, bool bold) const override
    {
        GlyphBitmap bitmap;
        pixelSize = ClampSize(pixelSize);
        // The lock must last until the pixels are copied: FreeType renders into the face's single
        // glyph slot, which the next load overwrites.
        const Locked lock(*this);
        Face* face = Open(bold);
        if (face == nullptr)
        {
            return FontLibrary::Deterministic()->Rasterize(glyph, pixelSize, bold);
        }
        if (pixelSize <= 0.0f)
        {
            return bitmap;
        }
        // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 13.25 pixels
        // become 848. A width of 0 means the same as the height.
        FT_Set_Char_Size(face->ftFace, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64.0f)), 72, 72);
        // Hinting is off to agree with the unhinted advances. A glyph that cannot be loaded gives
        // an empty bitmap.
        if (FT_Load_Glyph(face->ftFace, glyph, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0)
        {
            return bitmap;
        }
        const FT_GlyphSlot slot = face->ftFace->glyph;
        // Outlines render as 8-bit coverage; a face's own bitmaps (a bitmap font, or the bitmap
        // strikes of an outline font) may come with fewer bits a pixel, rows of fewer bytes than
        // pixels: they are converted to one byte a pixel first.
        FT_Bitmap converted;
        // Initialised even when no conversion follows, so that FT_Bitmap_Done can be called on
        // every path after it.
        FT_Bitmap_Init(&converted);
        const FT_Bitmap* b = &slot->bitmap;
        if (b->pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            if (FT_Bitmap_Convert(FreeType(), b, &converted, 1) != 0)
            {
                FT_Bitmap_Done(FreeType(), &converted);
                return bitmap;
            }
            b = &converted;
        }
        // Levels 0 … num_grays − 1 spread over 0 … 255 (two for a one-bit bitmap).
        const unsigned levels = b->num_grays > 1 ? b->num_grays : 256;
        bitmap.width = static_cast<int>(b->width);
        bitmap.height = static_cast<int>(b->rows);
        bitmap.left = slot->bitmap_left;
        bitmap.top = slot->bitmap_top;
        bitmap.alpha.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
        // A row may be padded beyond its pixels, so the source is stepped by the pitch while the
        // output is packed to the width.
        const ptrdiff_t stride = std::abs(static_cast<ptrdiff_t>(b->pitch));
        for (int y = 0; y < bitmap.height; ++y)
        {
            // A negative pitch stores the rows bottom first.
            const unsigned char* row = b->buffer + (b->pitch >= 0 ? y : bitmap.height - 1 - y) * stride;
            auto out = bitmap.alpha.begin() + static_cast<ptrdiff_t>(y) * bitmap.width;
            for (int x = 0; x < bitmap.width; ++x)
            {
                // With 2 levels a 1 becomes 255, with 4 levels a 2 becomes 170; 256 levels are
                // copied as they are.
                out[x] = static_cast<uint8_t>(levels == 256 ? row[x]
                                                            : std::min(255u, row[x] * 255u / (levels - 1)));
            }
        }
        FT_Bitmap_Done(FreeType(), &converted);
        return bitmap;
    }

private:
    /// Holds the font's lock. What the font logs meanwhile is logged once the lock is let go, so
    /// that a log handler may use the font itself (a console showing its messages in this font)
    /// instead of waiting on the lock for ever.
    class Locked
    {
    public:
        explicit Locked(const FaceFont& font) : _font(font), _lock(font._mutex) {}
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        ~Locked()
        {
            std::vector<std::pair<bool, std::string>> logs;
            // The order matters: the messages are taken while the lock still guards them, then it
            // is released, and only then are handlers called.
            logs.swap(_font._logs);
            _lock.unlock();
            for (const auto& [error, message] : logs)
            {
                if (error)
                {
                    Debug::LogError(message);
                }
                else
                {
                    Debug::LogWarning(message);
                }
            }
        }

    private:
        const FaceFont& _font;
        std::unique_lock<std::mutex> _lock;
    };

    // Returns the face to use, opening it if needed; the caller must hold the lock. A bold face
    // that fails gives way to the regular one, and null means that the regular one failed too.
    Face* Open(bool bold) const
    {
        Face& face = _faces[bold ? 1 : 0];
        std::string error;
        if (face.Open(error))
        {
            return &face;
        }
        if (!error.empty())
        {
            _logs.emplace_back(true, std::move(error));
        }
        return bold ? Open(false) : nullptr;
    }
    /// Reports the characters of the clusters shaped as notdef that the face has no glyph for. A
    /// cluster holds a letter and the marks shaping joined to it, so a notdef in it may stand for
    /// any of them: the letter is reported only when it is the one missing (or none is).
    void ReportMissingInClusters(Face& face, std::u32string_view text,
                                 const std::vector<ShapedGlyph>& shaped) const
    {
        // Sorted starts give each cluster's end whichever way the run reads: with starts 0 and 2
        // in a text of 5, the clusters cover 0 to 1 and 2 to 4.
        std::set<uint32_t> starts;
        for (const ShapedGlyph& g : shaped)
        {
            starts.insert(g.cluster);
        }
        for (const ShapedGlyph& g : shaped)
        {
            if (g.glyph != 0 || g.cluster >= text.size())
            {
                continue;
            }
            const auto next = starts.upper_bound(g.cluster);
            const size_t end = next == starts.end() ? text.size() : std::min<size_t>(*next, text.size());
            bool reported = false;
            for (size_t i = g.cluster; i < end; ++i)
            {
                hb_codepoint_t glyph = 0;
                if (!DefaultIgnorable(text[i]) && !hb_font_get_nominal_glyph(face.hbFont, text[i], &glyph))
                {
                    ReportMissing(text[i]);
                    reported = true;
                }
            }
            if (!reported)
            {
                ReportMissing(text[g.cluster]);
            }
        }
    }
    /// Characters shaping hides when the face has no glyph for them (joiners, variation
    /// selectors, format controls): they never draw as notdef.
    static bool DefaultIgnorable(char32_t c)
    {
        return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) ||
               (c >= 0x17B4 && c <= 0x17B5) || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
               (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
               (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFF8) ||
               (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
               (c >= 0xE0000 && c <= 0xE0FFF);
    }
    void ReportMissing(char32_t c) const
    {
        // The set is shared by both weights, so a character is reported once per font. The message
        // is queued because the lock is held here.
        if (_missing.insert(c).second)
        {
            // Room for "U+", up to eight hex digits and the terminator.
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            _logs.emplace_back(false,
                               "Font '" + _name + "' has no glyph for " + code + "; it draws as notdef");
        }
    }

    std::string _name;
    // Guards the mutable members below. They are mutable because const calls open faces, fill
    // caches and queue messages.
    mutable std::mutex _mutex;
    mutable Face _faces[2];
    // Advances at size 1, by the weight asked for, even where the regular face stood in for bold.
    mutable std::map<char32_t, float> _advances[2];
    mutable std::set<char32_t> _missing;
    mutable std::vector<std::pair<bool, std::string>> _logs;  // error or warning, logged after unlocking
};

struct Registry
{
    // Guards the members below.
    std::mutex mutex;
    // The transparent comparison lets Find search with a string_view without building a string.
    std::map<std::string, std::shared_ptr<Font>, std::less<>> fonts;
    std::string defaultFont;  // what "Default" names
    bool builtinLoaded = false;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

/// Loads the built-in asset file the first time fonts are looked up or other assets are loaded,
/// so that files loaded later override its faces and its default.
void LoadBuiltinOnce()
{
    Registry& registry = TheRegistry();
    {
        // The lock ends with this block because LoadAssets takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(registry.mutex);
        if (registry.builtinLoaded)
        {
            return;
        }
        // Set before loading, since LoadAssets calls this function again and would otherwise
        // recurse without end. A failed load is not repeated.
        registry.builtinLoaded = true;
    }
    FontLibrary::LoadAssets(FontLibrary::BuiltinAssets());
}

}  // namespace

Font::Font() : _serial(NextFontSerial()) {}

const std::shared_ptr<Font>& FontLibrary::Deterministic()
{
    static const std::shared_ptr<Font> font = std::make_shared<DeterministicFont>();
    return font;
}

std::filesystem::path FontLibrary::BuiltinAssets()
{
    return std::filesystem::path(ZORV_RESOURCES_DIR) / "Fonts" / "Fonts.json";
}

bool FontLibrary::LoadAssets(const std::filesystem::path& file)
{
    LoadBuiltinOnce();
    std::ifstream in(file);
    if (!in)
    {
        Debug::LogError("Font assets cannot be read: " + file.string());
        return false;
    }
    // The last argument turns parse exceptions off; malformed input comes back as a discarded
    // value, tested next.
    Json json = Json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("fonts") || !json["fonts"].is_array() ||
        (json.contains("folder") && !json["folder"].is_string()))
    {
        Debug::LogError("Font assets are not valid: " + file.string());
        return false;
    }
    const std::filesystem::path folder = json.value("folder", std::string());
    Registry& registry = TheRegistry();
    // Taken after the file is read and held to the end, so a lookup sees either none or all of its
    // fonts.
    std::lock_guard lock(registry.mutex);
    if (json.contains("default") && json["default"].is_string())
    {
        // Stored without checking that it exists; Find resolves it at each lookup, so it may name
        // a font that a later file brings.
        registry.defaultFont = json["default"].get<std::string>();
    }
    for (const Json& entry : json["fonts"])
    {
        // A malformed entry is skipped and the others still load, with true as the result.
        if (!entry.is_object() || !entry.contains("name") || !entry.contains("regular") || !entry["name"].is_string() ||
            !entry["regular"].is_string())
        {
            continue;
        }
        const std::string name = entry["name"].get<std::string>();
        // The reserved names cannot be redefined; Find answers them itself.
        if (name == DeterministicName || name == DefaultName)
        {
            continue;
        }
        const std::filesystem::path regular = folder / entry["regular"].get<std::string>();
        const std::filesystem::path bold =
            entry.contains("bold") && entry["bold"].is_string() ? folder / entry["bold"].get<std::string>() : regular;
        // Replaces a font of the same name. Whoever holds the old one keeps it alive, and the new
        // one has its own serial. No face file is opened yet.
        registry.fonts[name] = std::make_shared<FaceFont>(name, regular, bold);
    }
    return true;
}

std::shared_ptr<Font> FontLibrary::Find(std::string_view name)
{
    // Answered before the assets are loaded, so the width model needs no files.
    if (name == DeterministicName)
    {
        return Deterministic();
    }
    LoadBuiltinOnce();
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    if (name == DefaultName)
    {
        // The assets' default face; the width model when it names none that is known.
        auto it = registry.fonts.find(registry.defaultFont);
        return it == registry.fonts.end() ? Deterministic() : it->second;
    }
    auto it = registry.fonts.find(name);
    return it == registry.fonts.end() ? nullptr : it->second;
}

std::vector<std::string> FontLibrary::Names()
{
    LoadBuiltinOnce();
    // The deterministic font comes first, then the registered ones in sorted order; "Default" is
    // an alias and is not listed.
    std::vector<std::string> names{DeterministicName};
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& [name, font] : registry.fonts)
    {
        names.push_back(name);
    }
    return names;
}

// Decodes one sequence at a time. A bad one costs a single byte and yields one U+FFFD, then
// decoding resumes at the next byte: E2 82 41 gives U+FFFD, U+FFFD, A.
std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string out;
    size_t i = 0;
    while (i < text.size() && out.size() < MaxGlyphsPerText)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        if (b < 0x80)
        {
            c = b;
        }
        else if ((b & 0xE0) == 0xC0)
        {
            c = b & 0x1F;
            extra = 1;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            c = b & 0x0F;
            extra = 2;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            c = b & 0x07;
            extra = 3;
        }
        else
        {
            // A stray continuation byte, or a byte from F8 up, cannot start a sequence.
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // Checked first, so a sequence cut off by the end of the text is never read past it.
        bool valid = i + extra < text.size();
        for (int k = 1; valid && k <= extra; ++k)
        {
            const auto n = static_cast<unsigned char>(text[i + k]);
            valid = (n & 0xC0) == 0x80;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not UTF-8 either.
        const char32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (!valid || (extra > 0 && c < smallest) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

}  // namespace Engine
