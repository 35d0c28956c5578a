// Fonts: the deterministic width model keeps its numbers, real faces shape with unhinted advances
// that scale linearly, measurement by character agrees with shaping, missing glyphs fall back to
// notdef once, untrusted sizes and lengths are capped, and the atlas packs and caps its pages
// and copies a glyph onto its newest page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>

#include "engine/core/Debug.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

using namespace Engine;

namespace
{
std::shared_ptr<Font> Sans()
{
    auto font = FontLibrary::Find("DejaVuSans");
    EXPECT_NE(font, nullptr) << "resources/Fonts/Fonts.json names DejaVuSans";
    return font;
}
}  // namespace

TEST(Fonts, DeterministicWidthModelKeepsItsNumbers)
{
    const auto& font = FontLibrary::Deterministic();
    struct Case
    {
        char32_t c;
        bool bold;
        float width;  // at size 20
    };
    for (const Case& c : {Case{U' ', false, 5.0f}, Case{U'i', false, 6.0f}, Case{U'M', false, 17.0f},
                          Case{U'A', false, 13.0f}, Case{U'7', false, 11.0f}, Case{U'a', false, 10.0f},
                          Case{U'a', true, 10.5f}})
    {
        EXPECT_FLOAT_EQ(font->Advance(c.c, 20.0f, c.bold), c.width) << static_cast<uint32_t>(c.c);
    }
    const auto shaped = font->Shape(U"Ab c", 20.0f, false);
    ASSERT_EQ(shaped.size(), 4u);
    EXPECT_FLOAT_EQ(shaped[0].advance + shaped[1].advance + shaped[2].advance + shaped[3].advance, 13 + 10 + 5 + 10);
    EXPECT_FLOAT_EQ(font->Metrics(20.0f, false).lineHeight, 24.0f);
    EXPECT_EQ(FontLibrary::Find("Deterministic"), font);
}

TEST(Fonts, RealFaceShapesWithUnhintedAdvancesThatScaleLinearly)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    const std::u32string text = U"Hello, World";
    const auto at12 = font->Shape(text, 12.0f, false);
    const auto at24 = font->Shape(text, 24.0f, false);
    ASSERT_EQ(at12.size(), text.size());
    ASSERT_EQ(at24.size(), at12.size());
    float sum12 = 0.0f, sumByChar = 0.0f;
    for (size_t i = 0; i < at12.size(); ++i)
    {
        EXPECT_NE(at12[i].glyph, 0u);
        EXPECT_NEAR(at24[i].advance, 2.0f * at12[i].advance, 1e-4f);
        sum12 += at12[i].advance;
        sumByChar += font->Advance(text[i], 12.0f, false);
    }
    // Shaping kerns ("Wo"), so a run is narrower than its characters summed.
    EXPECT_LT(sum12, sumByChar - 0.05f);
    EXPECT_NE(font->Advance(U'W', 20.0f, false), 17.0f);  // not the width model
    EXPECT_GT(font->Advance(U'a', 20.0f, true), font->Advance(U'a', 20.0f, false));
    const FontMetrics m = font->Metrics(20.0f, false);
    EXPECT_GT(m.ascender, m.capHeight);
    EXPECT_LT(m.descender, 0.0f);
    EXPECT_GT(m.lineHeight, m.ascender - m.descender - 1e-3f);
}

TEST(Fonts, MissingGlyphDrawsAsNotdefAndIsLoggedOnce)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    int warnings = 0;
    std::string warning;
    auto token = Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, LogType, bool)
        {
            if (message.find("no glyph") != std::string::npos)
            {
                ++warnings;
                warning = message;
            }
        });
    const std::u32string text = U"a\U000F0001b\U000F0001";  // a private-use code point no face has
    const auto shaped = font->Shape(text, 16.0f, false);
    font->Shape(text, 16.0f, false);
    ASSERT_EQ(shaped.size(), 4u);
    EXPECT_EQ(shaped[1].glyph, 0u);
    EXPECT_GT(shaped[1].advance, 0.0f);  // notdef takes room
    EXPECT_FALSE(font->Rasterize(0, 16.0f, false).alpha.empty());
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(warning.find("U+F0001"), std::string::npos) << warning;  // the code point in hexadecimal
    Debug::logMessageReceived.Remove(token);
}

// A mark the face lacks after a letter it has shapes in the letter's cluster: the warning names
// the mark, never the letter, and the letter alone is not reported later either.
TEST(Fonts, AMissingMarkIsLoggedAsTheMarkNotTheLetterOfItsCluster)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    std::vector<std::string> warnings;
    auto token = Debug::logMessageReceived.Add(
        [&](const std::string& message, const std::string&, LogType, bool)
        {
            if (message.find("no glyph") != std::string::npos)
            {
                warnings.push_back(message);
            }
        });
    // U+094D (a Devanagari virama) is in no DejaVu face; the letters are.
    const auto shaped = font->Shape(U"\u00E9\u094D x", 16.0f, false);
    ASSERT_EQ(shaped.size(), 4u);
    EXPECT_EQ(shaped[0].cluster, shaped[1].cluster);  // the mark joined the letter's cluster
    EXPECT_EQ(shaped[1].glyph, 0u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("U+094D"), std::string::npos) << warnings[0];
    // The letter draws with its own glyph, so it is not missing: measured or shaped alone it
    // logs nothing, and neither does the joiner that shaping hides inside a cluster.
    font->GlyphIndex(U'\u00E9', false);
    font->Shape(U"\u00E9", 16.0f, false);
    font->Shape(U"\u00E9\u200D\u094D", 16.0f, false);
    EXPECT_EQ(warnings.size(), 1u) << warnings.back();
    Debug::logMessageReceived.Remove(token);
}

TEST(Fonts, UntrustedSizesAndLengthsAreCapped)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->Advance(U'a', 1e9f, false), font->Advance(U'a', MaxFontSize, false));
    EXPECT_FLOAT_EQ(font->Advance(U'a', std::nanf(""), false), 0.0f);
    EXPECT_FLOAT_EQ(font->Advance(U'a', -5.0f, false), 0.0f);
    const std::u32string huge(MaxGlyphsPerText + 100, U'x');
    EXPECT_EQ(font->Shape(huge, 10.0f, false).size(), MaxGlyphsPerText);
    EXPECT_EQ(DecodeUtf8(std::string(MaxGlyphsPerText + 5, 'a')).size(), MaxGlyphsPerText);
    EXPECT_LE(font->Rasterize(font->GlyphIndex(U'a', false), 1e9f, false).width, static_cast<int>(MaxFontSize));
}

TEST(Fonts, Utf8DecodingReplacesInvalidBytes)
{
    EXPECT_EQ(DecodeUtf8("a\xC3\xA9z"), U"a\u00E9z");
    EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC"), U"\u20AC");
    EXPECT_EQ(DecodeUtf8("a\xC3"), U"a\uFFFD");
    EXPECT_EQ(DecodeUtf8("\xFF" "b"), U"\uFFFDb");
}

TEST(Fonts, Utf8DecodingReplacesOverlongFormsAndSurrogates)
{
    // Each byte that is not part of a character becomes one U+FFFD.
    struct Case
    {
        std::string bytes;
        std::u32string decoded;
    };
    for (const Case& c : {Case{"\xC0\xBC"
                               "b",
                               U"\uFFFD\uFFFDb"},                                 // '<' in two bytes
                          Case{"\xE0\x80\xBC", U"\uFFFD\uFFFD\uFFFD"},            // '<' in three bytes
                          Case{"\xF0\x80\x80\xBC", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // '<' in four bytes
                          Case{"\xED\xA0\x80z", U"\uFFFD\uFFFD\uFFFDz"},          // a lone surrogate
                          Case{"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
                          Case{"\xF4\x8F\xBF\xBF", U"\U0010FFFF"}, Case{"\xEF\xBF\xBD", U"\uFFFD"},
                          Case{"\xE2\x82\xAC", U"\u20AC"}})
    {
        EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded) << c.bytes;
    }
}

TEST(Fonts, AssetFilesNameFacesAndBadFilesAreRefused)
{
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_assets";
    std::filesystem::create_directories(dir);
    {
        std::ofstream(dir / "good.json") << R"({"folder": "/usr/share/fonts/truetype/dejavu",
            "fonts": [{"name": "TestSerif", "regular": "DejaVuSerif.ttf"}, {"name": 5}]})";
        std::ofstream(dir / "bad.json") << "{not json";
        std::ofstream(dir / "folder.json") << R"({"folder": 5, "fonts": []})";
    }
    EXPECT_TRUE(FontLibrary::LoadAssets(dir / "good.json"));
    auto serif = FontLibrary::Find("TestSerif");
    ASSERT_NE(serif, nullptr);
    EXPECT_NE(serif->Advance(U'a', 20.0f, false), Sans()->Advance(U'a', 20.0f, false));
    EXPECT_FALSE(FontLibrary::LoadAssets(dir / "bad.json"));
    EXPECT_FALSE(FontLibrary::LoadAssets(dir / "folder.json"));  // a folder that is no text
    EXPECT_FALSE(FontLibrary::LoadAssets(dir / "missing.json"));
    EXPECT_EQ(FontLibrary::Find("NoSuchFont"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(Fonts, DefaultIsTheAssetsDefaultFaceOrTheWidthModelWhenItIsUnknown)
{
    const auto font = FontLibrary::Find(FontLibrary::DefaultName);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->name(), "DejaVuSans");
    EXPECT_FALSE(font->deterministic());
    EXPECT_FLOAT_EQ(font->Advance(U'W', 20.0f, false), Sans()->Advance(U'W', 20.0f, false));
    // An asset file naming an unknown default: "Default" measures with the width model, never
    // with nothing.
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_default";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fonts.json") << R"({"folder": "/nowhere", "default": "NoSuchFace", "fonts": []})";
    ASSERT_TRUE(FontLibrary::LoadAssets(dir / "fonts.json"));
    const auto fallback = FontLibrary::Find(FontLibrary::DefaultName);
    ASSERT_NE(fallback, nullptr);
    EXPECT_TRUE(fallback->deterministic());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(FontLibrary::LoadAssets(FontLibrary::BuiltinAssets()));
    EXPECT_EQ(FontLibrary::Find(FontLibrary::DefaultName)->name(), "DejaVuSans");
}

TEST(Fonts, AtlasPacksGlyphsOncePerPixelSizeAndCapsItsPages)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas;
    const uint32_t a = font->GlyphIndex(U'a', false);
    const GlyphAtlas::Entry first = atlas.Get(*font, a, 20.0f, false);
    EXPECT_EQ(first.page, 0);
    EXPECT_GT(first.width, 0);
    EXPECT_EQ(&atlas.Get(*font, a, 20.0f, false), &atlas.Get(*font, a, 20.0f, false));
    const GlyphAtlas::Entry twice = atlas.Get(*font, a, 40.0f, false);
    EXPECT_NEAR(twice.width, 2 * first.width, 2);
    EXPECT_EQ(atlas.glyphCount(), 2u);
    EXPECT_EQ(atlas.Get(*font, font->GlyphIndex(U' ', false), 20.0f, false).page, -1);  // blank
    // Coverage lands where the entry says.
    const auto& page = atlas.pages()[0].alpha;
    int covered = 0;
    for (int y = first.y; y < first.y + first.height; ++y)
    {
        for (int x = first.x; x < first.x + first.width; ++x)
        {
            covered += page[static_cast<size_t>(y) * GlyphAtlas::PageSize + x] > 128 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, first.width * first.height / 5);
    // Large glyphs fill the capped pages; then nothing more is placed.
    for (int size = 200; size < 512 && !atlas.full(); size += 1)
    {
        atlas.Get(*font, font->GlyphIndex(U'W', false), static_cast<float>(size), false);
    }
    EXPECT_TRUE(atlas.full());
    EXPECT_EQ(static_cast<int>(atlas.pages().size()), GlyphAtlas::MaxPages);
}

TEST(Fonts, AGlyphCopiedOntoTheNewestPageKeepsItsCoverage)
{
    auto font = Sans();
    ASSERT_NE(font, nullptr);
    GlyphAtlas atlas;
    const uint32_t a = font->GlyphIndex(U'a', false);
    const GlyphAtlas::Entry held = atlas.Get(*font, a, 20.0f, false);
    EXPECT_EQ(&atlas.GetOnNewestPage(*font, a, 20.0f, false), &atlas.Get(*font, a, 20.0f, false));
    for (int size = 200; size < 512 && atlas.pages().size() < 2; ++size)
    {
        atlas.Get(*font, font->GlyphIndex(U'W', false), static_cast<float>(size), false);
    }
    ASSERT_EQ(atlas.pages().size(), 2u);
    const GlyphAtlas::Entry copy = atlas.GetOnNewestPage(*font, a, 20.0f, false);
    EXPECT_EQ(copy.page, 1);
    EXPECT_EQ(std::tie(copy.width, copy.height, copy.left, copy.top),
              std::tie(held.width, held.height, held.left, held.top));
    for (int y = 0; y < held.height; ++y)
    {
        for (int x = 0; x < held.width; ++x)
        {
            ASSERT_EQ(
                atlas.pages()[1].alpha[static_cast<size_t>(copy.y + y) * GlyphAtlas::PageSize + copy.x + x],
                atlas.pages()[0].alpha[static_cast<size_t>(held.y + y) * GlyphAtlas::PageSize + held.x + x]);
        }
    }
    // Copied once; the glyph's own place stays where it was.
    EXPECT_EQ(&atlas.GetOnNewestPage(*font, a, 20.0f, false), &atlas.GetOnNewestPage(*font, a, 20.0f, false));
    EXPECT_EQ(atlas.Get(*font, a, 20.0f, false).page, 0);
}

// A font whose face files are not on disk measures, shapes and draws with the width model, as an
// unknown font name does, instead of measuring every text as nothing wide and drawing nothing.
TEST(Fonts, AFontWhoseFacesAreMissingOnDiskUsesTheWidthModel)
{
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_missing_face";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fonts.json") << R"({"folder": "/nowhere",
        "fonts": [{"name": "GoneSans", "regular": "GoneSans.ttf", "bold": "GoneSans-Bold.ttf"}]})";
    ASSERT_TRUE(FontLibrary::LoadAssets(dir / "fonts.json"));
    std::filesystem::remove_all(dir);
    const auto font = FontLibrary::Find("GoneSans");
    ASSERT_NE(font, nullptr);
    const auto& model = FontLibrary::Deterministic();
    for (const bool bold : {false, true})
    {
        for (const char32_t c : {U'W', U'a', U' ', U'\u00E9'})
        {
            EXPECT_FLOAT_EQ(font->Advance(c, 20.0f, bold), model->Advance(c, 20.0f, bold)) << bold;
        }
        const auto shaped = font->Shape(U"Ab c", 20.0f, bold);
        const auto expected = model->Shape(U"Ab c", 20.0f, bold);
        ASSERT_EQ(shaped.size(), expected.size()) << bold;
        for (size_t i = 0; i < shaped.size(); ++i)
        {
            EXPECT_EQ(std::tie(shaped[i].glyph, shaped[i].cluster),
                      std::tie(expected[i].glyph, expected[i].cluster));
            EXPECT_FLOAT_EQ(shaped[i].advance, expected[i].advance);
        }
        EXPECT_FLOAT_EQ(font->Metrics(20.0f, bold).lineHeight, model->Metrics(20.0f, bold).lineHeight);
        // The shaped glyph draws: a box, as the width model draws it.
        const GlyphBitmap box = font->Rasterize(shaped[0].glyph, 20.0f, bold);
        EXPECT_GT(box.width, 0) << bold;
        EXPECT_EQ(box.width, model->Rasterize(expected[0].glyph, 20.0f, bold).width);
        EXPECT_EQ(font->GlyphIndex(U'A', bold), model->GlyphIndex(U'A', bold));
    }
}

// Asset files loaded before any font is looked up add to the built-in assets and override them:
// the first look-up, which loads the built-in file, does not replace their faces or their default.
TEST(Fonts, AssetsLoadedBeforeTheFirstLookUpKeepTheirFacesAndDefault)
{
    // The check runs in a fresh run of this binary, where nothing has looked a font up yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_first_assets";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fonts.json") << R"({"folder": "/usr/share/fonts/truetype/dejavu", "default": "Body",
        "fonts": [{"name": "Body", "regular": "DejaVuSerif.ttf"}, {"name": "DejaVuSans", "regular": "DejaVuSerif.ttf"}]})";
    EXPECT_EXIT(
        {
            if (!FontLibrary::LoadAssets(dir / "fonts.json"))
            {
                std::exit(1);
            }
            const auto fallback = FontLibrary::Find(FontLibrary::DefaultName);
            if (fallback == nullptr || fallback->name() != "Body")
            {
                std::exit(2);  // the built-in default replaced the loaded one
            }
            const auto sans = FontLibrary::Find("DejaVuSans");
            if (sans == nullptr || sans->Advance(U'a', 20.0f, false) != fallback->Advance(U'a', 20.0f, false))
            {
                std::exit(3);  // the built-in face replaced the loaded one of the same name
            }
            if (FontLibrary::Find("DejaVuSansMono") == nullptr)
            {
                std::exit(4);  // the built-in fonts are still there
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

// A glyph larger than a page can never be placed: it is not drawn, but it does not report the
// atlas full either (clearing would make no room for it and only throw the other glyphs away).
TEST(Fonts, AGlyphLargerThanAPageLeavesTheAtlasNotFull)
{
    struct HugeGlyphFont final : Font
    {
        const std::string& name() const override
        {
            static const std::string n = "HugeGlyph";
            return n;
        }
        std::vector<ShapedGlyph> Shape(std::u32string_view, float, bool) const override { return {}; }
        float Advance(char32_t, float, bool) const override { return 0.0f; }
        FontMetrics Metrics(float, bool) const override { return {}; }
        uint32_t GlyphIndex(char32_t c, bool) const override { return static_cast<uint32_t>(c); }
        // Glyph 1 is wider than a page, glyph 2 higher; others are small.
        GlyphBitmap Rasterize(uint32_t glyph, float, bool) const override
        {
            GlyphBitmap b;
            b.width = glyph == 1 ? GlyphAtlas::PageSize + 40 : 10;
            b.height = glyph == 2 ? GlyphAtlas::PageSize - 1 : 10;
            b.alpha.assign(static_cast<size_t>(b.width) * b.height, 200);
            return b;
        }
    };
    const HugeGlyphFont font;
    GlyphAtlas atlas;
    for (const uint32_t glyph : {1u, 2u})
    {
        EXPECT_EQ(atlas.Get(font, glyph, 500.0f, false).page, -1) << glyph;
        EXPECT_FALSE(atlas.full()) << glyph;
    }
    const GlyphAtlas::Entry small = atlas.Get(font, 3, 500.0f, false);
    EXPECT_EQ(small.page, 0);
    EXPECT_FALSE(atlas.full());
}

// The names list the built-in fonts also when nothing has looked a font up yet.
TEST(Fonts, NamesBeforeAnyLookUpListTheBuiltInFonts)
{
    // The check runs in a fresh run of this binary, where nothing has looked a font up yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto names = FontLibrary::Names();
            const bool deterministic =
                std::find(names.begin(), names.end(), FontLibrary::DeterministicName) != names.end();
            const bool sans = std::find(names.begin(), names.end(), "DejaVuSans") != names.end();
            std::exit(deterministic && sans ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A glyph at no size (0, negative, not a number) draws nothing with any font, as it measures
// nothing: the width model drew a one-pixel box for every character of a text sized 0.
TEST(Fonts, AGlyphAtNoSizeDrawsNothing)
{
    auto sans = Sans();
    ASSERT_NE(sans, nullptr);
    for (const auto& font : {FontLibrary::Deterministic(), sans})
    {
        const uint32_t glyph = font->GlyphIndex(U'W', false);
        EXPECT_GT(font->Rasterize(glyph, 10.0f, false).width, 0) << font->name();
        for (const float size : {0.0f, -4.0f, std::nanf("")})
        {
            const GlyphBitmap bitmap = font->Rasterize(glyph, size, false);
            EXPECT_EQ(bitmap.width, 0) << font->name() << " " << size;
            EXPECT_TRUE(bitmap.alpha.empty()) << font->name() << " " << size;
        }
    }
}

// The width model draws every space as a blank, as a face does: a no-break space (French
// punctuation, a number and its unit) or a wide space left a filled box between the words.
// Letters and symbols still draw their box.
TEST(Fonts, TheWidthModelDrawsEverySpaceAsABlank)
{
    const auto& model = FontLibrary::Deterministic();
    for (const char32_t c : {U' ', U'\t', U'\u00A0', U'\u2002', U'\u2009', U'\u202F', U'\u3000'})
    {
        const GlyphBitmap bitmap = model->Rasterize(model->GlyphIndex(c, false), 20.0f, false);
        EXPECT_EQ(bitmap.width, 0) << static_cast<unsigned>(c);
        EXPECT_TRUE(bitmap.alpha.empty()) << static_cast<unsigned>(c);
    }
    for (const char32_t c : {U'a', U'W', U'\u00E9', U'\u1680', U'%'})
    {
        EXPECT_GT(model->Rasterize(model->GlyphIndex(c, false), 20.0f, false).width, 0)
            << static_cast<unsigned>(c);
    }
}

// The atlas keeps a font's glyphs apart from those of a font made later at the same address (a
// font replaced by loading assets again and freed): the later font's glyphs are its own.
TEST(Fonts, AtlasGlyphsOfAFreedFontAreNotTakenForThoseOfALaterOne)
{
    struct BoxFont final : Font
    {
        explicit BoxFont(int width) : width(width) {}
        const std::string& name() const override
        {
            static const std::string n = "Box";
            return n;
        }
        std::vector<ShapedGlyph> Shape(std::u32string_view, float, bool) const override { return {}; }
        float Advance(char32_t, float, bool) const override { return 0.0f; }
        FontMetrics Metrics(float, bool) const override { return {}; }
        uint32_t GlyphIndex(char32_t c, bool) const override { return static_cast<uint32_t>(c); }
        GlyphBitmap Rasterize(uint32_t, float, bool) const override
        {
            GlyphBitmap b;
            b.width = width;
            b.height = 4;
            b.alpha.assign(static_cast<size_t>(b.width) * b.height, 255);
            return b;
        }
        int width;
    };
    GlyphAtlas atlas;
    const void* first = nullptr;
    {
        const auto font = std::make_unique<BoxFont>(3);
        first = font.get();
        EXPECT_EQ(atlas.Get(*font, 7, 20.0f, false).width, 3);
    }
    // Freed and made again: the allocator hands the same memory out again.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto font = std::make_unique<BoxFont>(5);
        if (font.get() == first)
        {
            EXPECT_EQ(atlas.Get(*font, 7, 20.0f, false).width, 5);
        }
    }
}

// A face's own bitmaps may be one bit a pixel, their rows fewer bytes than pixels (a bitmap font,
// or the bitmap strikes of an outline font at some sizes): they draw as the same coverage an
// outline's would, full where the bitmap is set and none where it is not, instead of reading the
// packed bits as bytes, past the end of the bitmap.
TEST(Fonts, AOneBitBitmapOfAFaceDrawsAsFullAndNoCoverage)
{
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_one_bit";
    std::filesystem::create_directories(dir);
    {
        // A 16 x 16 glyph: a frame one pixel wide.
        std::ofstream bdf(dir / "Frame.bdf");
        bdf << "STARTFONT 2.1\nFONT -zorv-frame-medium-r-normal--16-160-75-75-c-160-iso10646-1\nSIZE 16 75 "
               "75\n"
               "FONTBOUNDINGBOX 16 16 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 16\nFONT_DESCENT 0\nENDPROPERTIES\n"
               "CHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 16 0\nBBX 16 16 0 0\nBITMAP\nFFFF\n";
        for (int row = 1; row < 15; ++row)
        {
            bdf << "8001\n";
        }
        bdf << "FFFF\nENDCHAR\nENDFONT\n";
    }
    std::ofstream(dir / "fonts.json") << R"({"folder": ")" << dir.string()
                                      << R"(", "fonts": [{"name": "FrameBitmap", "regular": "Frame.bdf"}]})";
    ASSERT_TRUE(FontLibrary::LoadAssets(dir / "fonts.json"));
    const auto font = FontLibrary::Find("FrameBitmap");
    ASSERT_NE(font, nullptr);
    const GlyphBitmap frame = font->Rasterize(1, 16.0f, false);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(frame.width, 16);
    ASSERT_EQ(frame.height, 16);
    ASSERT_EQ(frame.alpha.size(), 256u);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(frame.alpha[static_cast<size_t>(y) * 16 + x], edge ? 255 : 0) << x << ", " << y;
        }
    }
}

// A log handler may use the font that logs (a console showing its messages in a text of that
// font): the font logs once it has let go of its lock, so the handler does not wait on it for
// ever. Both of the font's messages: a face that cannot be opened and a glyph the face lacks.
TEST(Fonts, ALogHandlerMayUseTheFontThatLogs)
{
    const auto dir = std::filesystem::temp_directory_path() / "zorv_font_log_reentry";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "fonts.json") << R"({"folder": "/usr/share/fonts/truetype/dejavu",
        "fonts": [{"name": "EchoSans", "regular": "DejaVuSans.ttf"},
                  {"name": "EchoGone", "regular": "EchoGone.ttf", "bold": "EchoGone-Bold.ttf"}]})";
    ASSERT_TRUE(FontLibrary::LoadAssets(dir / "fonts.json"));
    std::filesystem::remove_all(dir);
    // Handlers left behind by a hung call must not touch the fonts again.
    auto active = std::make_shared<std::atomic<bool>>(true);
    auto heard = std::make_shared<std::atomic<int>>(0);
    auto token = Debug::logMessageReceived.Add(
        [active, heard](const std::string& message, const std::string&, LogType, bool)
        {
            if (!*active)
            {
                return;
            }
            for (const char* name : {"EchoSans", "EchoGone"})
            {
                if (message.find(name) != std::string::npos)
                {
                    ++*heard;
                    FontLibrary::Find(name)->Advance(U'a', 10.0f, false);
                }
            }
        });
    bool allFinished = true;
    for (const char* name : {"EchoSans", "EchoGone"})
    {
        const auto font = FontLibrary::Find(name);
        ASSERT_NE(font, nullptr);
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        // Each call meets a code point no face has, so each logs.
        std::thread(
            [font, done]
            {
                font->Shape(U"a\U000F0101", 10.0f, false);
                font->Advance(U'\U000F0102', 10.0f, true);
                font->GlyphIndex(U'\U000F0103', false);
                done->set_value();
            })
            .detach();
        const bool ready = finished.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        EXPECT_TRUE(ready) << name << " still waits on its own lock";
        allFinished = allFinished && ready;
    }
    *active = false;
    EXPECT_GE(*heard, 5);
    if (allFinished)
    {
        // A hung call is still inside the handler: it stays, switched off.
        Debug::logMessageReceived.Remove(token);
    }
}
