#include "designsystem/Resources/DefaultResourceFiles.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "designsystem/Resources/MossKitResources.h"
#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Mosskit
{

namespace
{
using Engine::Vector2;

/// Distance from p to the segment a–b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b)
{
    const Vector2 ab{b.x - a.x, b.y - a.y};
    const Vector2 ap{p.x - a.x, p.y - a.y};
    const float len = ab.x * ab.x + ab.y * ab.y;
    const float t = len > 0.0f ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len, 0.0f, 1.0f) : 0.0f;
    const float dx = ap.x - ab.x * t;
    const float dy = ap.y - ab.y * t;
    return std::sqrt(dx * dx + dy * dy);
}

/// A shape in unit coordinates (−1 … 1 on both axes, y up): covered or not.
using Shape = std::function<bool(Vector2)>;

Shape Strokes(std::vector<std::pair<Vector2, Vector2>> segments, float width = 0.16f)
{
    return [segments = std::move(segments), width](Vector2 p)
    {
        for (const auto& [a, b] : segments)
            if (SegmentDistance(p, a, b) <= width / 2.0f)
                return true;
        return false;
    };
}

Shape Ring(float radius, float width)
{
    return [radius, width](Vector2 p) { return std::abs(std::hypot(p.x, p.y) - radius) <= width / 2.0f; };
}

Shape Disc(float radius)
{
    return [radius](Vector2 p) { return std::hypot(p.x, p.y) <= radius; };
}

Shape Union(std::vector<Shape> shapes)
{
    return [shapes = std::move(shapes)](Vector2 p)
    { return std::any_of(shapes.begin(), shapes.end(), [p](const Shape& s) { return s(p); }); };
}

/// Turns a shape by `degrees` (counter-clockwise).
Shape Turned(Shape shape, float degrees)
{
    const float a = -degrees * std::numbers::pi_v<float> / 180.0f;
    return [shape = std::move(shape), c = std::cos(a), s = std::sin(a)](Vector2 p)
    { return shape({p.x * c - p.y * s, p.x * s + p.y * c}); };
}

/// White coverage of the shape, 4 × 4 samples a pixel, on a transparent square of `size` pixels.
std::vector<std::uint8_t> Draw(const Shape& shape, int width, int height)
{
    Engine::Texture2D texture(width, height, Engine::TextureFormat::RGBA32, false);
    const float scale = static_cast<float>(std::max(width, height)) / 2.0f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const float px = (x + (sx + 0.5f) / 4.0f - width / 2.0f) / scale;
                    const float py = (y + (sy + 0.5f) / 4.0f - height / 2.0f) / scale;
                    covered += shape({px, py}) ? 1 : 0;
                }
            texture.SetPixel(x, y, Engine::Color(1.0f, 1.0f, 1.0f, covered / 16.0f));
        }
    texture.Apply();
    return texture.EncodeToPNG();
}

// Simple glyphs.
Shape Arrow(float degrees)  // pointing right, then turned
{
    return Turned(Strokes({{{-0.6f, 0.0f}, {0.6f, 0.0f}}, {{0.6f, 0.0f}, {0.2f, 0.4f}}, {{0.6f, 0.0f}, {0.2f, -0.4f}}}),
                  degrees);
}
Shape Chevron(float degrees)
{
    return Turned(Strokes({{{-0.2f, 0.5f}, {0.3f, 0.0f}}, {{0.3f, 0.0f}, {-0.2f, -0.5f}}}), degrees);
}
Shape Check()
{
    return Strokes({{{-0.55f, 0.0f}, {-0.15f, -0.4f}}, {{-0.15f, -0.4f}, {0.6f, 0.45f}}});
}
Shape Cross()
{
    return Strokes({{{-0.5f, -0.5f}, {0.5f, 0.5f}}, {{-0.5f, 0.5f}, {0.5f, -0.5f}}});
}
Shape Box()
{
    return Strokes({{{-0.5f, -0.5f}, {0.5f, -0.5f}},
                    {{0.5f, -0.5f}, {0.5f, 0.4f}},
                    {{0.5f, 0.4f}, {-0.5f, 0.4f}},
                    {{-0.5f, 0.4f}, {-0.5f, -0.5f}},
                    {{-0.2f, 0.4f}, {-0.2f, 0.65f}},
                    {{0.2f, 0.4f}, {0.2f, 0.65f}},
                    {{-0.2f, 0.65f}, {0.2f, 0.65f}}});
}
/// The part of a ring between two angles (degrees, counter-clockwise from +x, `from` < `to`).
Shape Arc(float radius, float width, float from, float to)
{
    return [ring = Ring(radius, width), from, to](Vector2 p)
    {
        float degrees = std::atan2(p.y, p.x) * 180.0f / std::numbers::pi_v<float>;
        if (degrees < from)
            degrees += 360.0f;
        return degrees <= to && ring(p);
    };
}
/// Two arcs chasing each other counter-clockwise, each with an arrowhead at its end.
Shape RotateArrows()
{
    constexpr float radius = 0.55f;
    std::vector<Shape> parts{Arc(radius, 0.16f, 25.0f, 160.0f), Arc(radius, 0.16f, 205.0f, 340.0f)};
    for (float end : {160.0f, 340.0f})
    {
        const float a = end * std::numbers::pi_v<float> / 180.0f;
        const Vector2 out{std::cos(a), std::sin(a)};
        const Vector2 along{-out.y, out.x};
        const Vector2 tip{radius * out.x + 0.08f * along.x, radius * out.y + 0.08f * along.y};
        auto wing = [&](float side) -> Vector2 {
            return {tip.x - 0.3f * along.x + side * 0.25f * out.x,
                    tip.y - 0.3f * along.y + side * 0.25f * out.y};
        };
        parts.push_back(Strokes({{tip, wing(1.0f)}, {tip, wing(-1.0f)}}));
    }
    return Union(std::move(parts));
}
/// A wheel with eight teeth.
Shape Cog()
{
    std::vector<std::pair<Vector2, Vector2>> teeth;
    for (int i = 0; i < 8; ++i)
    {
        const float a = std::numbers::pi_v<float> * static_cast<float>(i) / 4.0f;
        teeth.push_back(
            {{0.5f * std::cos(a), 0.5f * std::sin(a)}, {0.68f * std::cos(a), 0.68f * std::sin(a)}});
    }
    return Union({Ring(0.4f, 0.2f), Strokes(std::move(teeth), 0.2f)});
}
/// A pencil's outline, its tip down to the left.
Shape Pencil()
{
    return Turned(Strokes({{{-0.3f, -0.15f}, {0.7f, -0.15f}},
                           {{-0.3f, 0.15f}, {0.7f, 0.15f}},
                           {{0.7f, -0.15f}, {0.7f, 0.15f}},
                           {{0.45f, -0.15f}, {0.45f, 0.15f}},
                           {{-0.3f, -0.15f}, {-0.7f, 0.0f}},
                           {{-0.3f, 0.15f}, {-0.7f, 0.0f}}},
                          0.12f),
                  45.0f);
}
/// A ring with `n` dots around it: the shape of icons that have no glyph of their own.
Shape Dotted(int n)
{
    std::vector<Shape> parts{Ring(0.55f, 0.14f)};
    for (int i = 0; i < n; ++i)
    {
        const float a = 2.0f * std::numbers::pi_v<float> * i / static_cast<float>(std::max(n, 1));
        const float cx = 0.25f * std::sin(a);
        const float cy = 0.25f * std::cos(a);
        parts.push_back([cx, cy](Vector2 p) { return std::hypot(p.x - cx, p.y - cy) <= 0.1f; });
    }
    return Union(std::move(parts));
}

Shape IconShape(Foundation::Types::Icon icon)
{
    using Foundation::Types::Icon;
    switch (icon)
    {
    case Icon::ArrowRight: return Arrow(0.0f);
    case Icon::ArrowUp: return Arrow(90.0f);
    case Icon::ArrowLeft: return Arrow(180.0f);
    case Icon::ArrowDown: return Arrow(270.0f);
    case Icon::ArrowDownLine:
        return Union({Arrow(270.0f), Strokes({{{-0.5f, -0.8f}, {0.5f, -0.8f}}})});
    case Icon::ChevronArrowRight: return Chevron(0.0f);
    case Icon::ChevronArrowUp: return Chevron(90.0f);
    case Icon::ChevronArrowLeft: return Chevron(180.0f);
    case Icon::ChevronArrowDown: return Chevron(270.0f);
    case Icon::Close: return Cross();
    case Icon::ArrowsRotate:
        return RotateArrows();
    case Icon::Gear:
        return Cog();
    case Icon::Pen:
        return Pencil();
    case Icon::Checkmark:
    case Icon::CheckedWhite: return Check();
    case Icon::Bag:
    case Icon::BagFlat: return Box();
    case Icon::MediaPause:
    case Icon::MediaPauseSolid: return Strokes({{{-0.25f, -0.5f}, {-0.25f, 0.5f}}, {{0.25f, -0.5f}, {0.25f, 0.5f}}}, 0.25f);
    case Icon::MediaPlaySolid:
        return [](Vector2 p) { return p.x >= -0.4f && std::abs(p.y) <= (0.55f - p.x) * 0.6f; };
    default: return Dotted(static_cast<int>(icon) % 7 + 1);
    }
}

// The tutorial hands: a pointing right hand seen from its back (index finger up, the other fingers
// curled, the thumb out to the left) in white with a dark outline and a soft shadow, so that it reads
// over bricks and over a white ground. Drawn in the units of the hand's 160 × 200 rectangle (y up) at
// two pixels a unit; the finger tip is at (48, 190), the rectangle's pivot (0.3, 0.95).
constexpr int HandWidth = 160;
constexpr int HandHeight = 200;
constexpr Vector2 HandTip{48.0f, 190.0f};

float Capsule(Vector2 p, Vector2 a, Vector2 b, float radius)
{
    return SegmentDistance(p, a, b) - radius;
}
float RoundedBox(Vector2 p, Vector2 centre, Vector2 half, float radius)
{
    const float qx = std::abs(p.x - centre.x) - (half.x - radius);
    const float qy = std::abs(p.y - centre.y) - (half.y - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

/// Signed distances (negative inside) of the hand's outline and of the lines drawn inside it.
struct HandDistances
{
    float outside;
    float lines;
};
HandDistances Hand(Vector2 p)
{
    const float index = Capsule(p, {48, 176}, {48, 108}, 14);
    const float palm = RoundedBox(p, {83, 66}, {47, 46}, 22);
    const float thumb = Capsule(p, {44, 58}, {16, 88}, 12);
    const float cuff = RoundedBox(p, {83, 10}, {42, 12}, 5);
    // The curled middle, ring and little fingers: knuckles along the top of the palm.
    const float middle = Capsule(p, {76, 110}, {80, 96}, 13);
    const float ring = Capsule(p, {100, 104}, {103, 92}, 12);
    const float little = Capsule(p, {120, 96}, {121, 84}, 10.5f);
    const float outside = std::min({index, palm, thumb, cuff, middle, ring, little});
    // Inside lines: the curled fingers' tops, the thumb's and the index finger's base, the cuff's top.
    float lines = std::min({p.y > 90.0f ? std::abs(middle) : 1e9f, p.y > 86.0f ? std::abs(ring) : 1e9f,
                            p.y > 79.0f ? std::abs(little) : 1e9f});
    lines = std::min(lines, p.y < 100.0f ? std::abs(index) : 1e9f);
    lines = std::min(lines, p.x < 48.0f ? std::abs(thumb) : 1e9f);
    lines = std::min(lines, std::abs(cuff));
    return {outside, lines};
}

/// The open hand, or the pressing one: a little smaller around the finger tip, a shade darker, with
/// two short arcs beside the finger tip for the press.
std::vector<std::uint8_t> DrawHand(bool pressed)
{
    constexpr int scale = 2;
    constexpr float outline = 4.5f;
    constexpr float line = 1.5f;
    const Engine::Color ink(0.15f, 0.17f, 0.21f, 1.0f);
    const float fill = pressed ? 0.9f : 1.0f;
    const float size = pressed ? 0.92f : 1.0f;
    auto hand = [size](Vector2 p)
    {
        const HandDistances d =
            Hand({HandTip.x + (p.x - HandTip.x) / size, HandTip.y + (p.y - HandTip.y) / size});
        return HandDistances{d.outside * size, d.lines * size};
    };
    auto press = [](Vector2 p)
    {
        const float dx = p.x - HandTip.x;
        const float dy = p.y - HandTip.y;
        const float degrees = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
        const bool beside =
            (degrees >= -45.0f && degrees <= 15.0f) || degrees >= 165.0f || degrees <= -135.0f;
        return beside && std::abs(std::hypot(dx, dy) - 23.0f) <= 2.25f;
    };
    const int width = HandWidth * scale;
    const int height = HandHeight * scale;
    Engine::Texture2D texture(width, height, Engine::TextureFormat::RGBA32, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The hand (and the press arcs below it), 4 × 4 samples a pixel, premultiplied.
            float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                {
                    const Vector2 p{(x + (sx + 0.5f) / 4.0f) / scale, (y + (sy + 0.5f) / 4.0f) / scale};
                    const HandDistances d = hand(p);
                    if (d.outside <= 0.0f)
                    {
                        const bool dark = d.outside > -outline || d.lines <= line;
                        r += dark ? ink.r : fill;
                        g += dark ? ink.g : fill;
                        b += dark ? ink.b : fill;
                        a += 1.0f;
                    }
                    else if (pressed && press(p))
                    {
                        r += ink.r;
                        g += ink.g;
                        b += ink.b;
                        a += 1.0f;
                    }
                }
            r /= 16.0f, g /= 16.0f, b /= 16.0f, a /= 16.0f;
            // The soft shadow under it all, offset down and to the right.
            const Vector2 centre{(x + 0.5f) / scale, (y + 0.5f) / scale};
            const float shadowDistance = hand({centre.x - 3.0f, centre.y + 4.0f}).outside;
            const float shadow = 0.35f * std::clamp(0.5f - shadowDistance / 8.0f, 0.0f, 1.0f);
            const float alpha = a + shadow * (1.0f - a);
            const Engine::Color colour = alpha > 0.0f ? Engine::Color(r / alpha, g / alpha, b / alpha, alpha)
                                                      : Engine::Color(0, 0, 0, 0);
            texture.SetPixel(x, y, colour);
        }
    texture.Apply();
    return texture.EncodeToPNG();
}

Engine::Json SpriteEntry(const std::string& path, float defaultWidth = 20.0f)
{
    Engine::Json entry = Engine::Json::object();
    entry["sprite"] = path;
    entry["rotation"] = 0;
    entry["defaultWidth"] = defaultWidth;
    entry["offsets"] = Engine::Json::array({0, 0, 0, 0});
    return entry;
}
}  // namespace

std::map<std::string, std::vector<std::uint8_t>> DefaultResourceFiles::Files()
{
    using Foundation::Types::Icon;
    std::map<std::string, std::vector<std::uint8_t>> files;
    Engine::Json asset = Engine::Json::object();
    Engine::Json icons = Engine::Json::object();
    for (int i = static_cast<int>(Icon::AddBuilder); i <= static_cast<int>(Icon::BrickDetails); ++i)
    {
        const auto icon = static_cast<Icon>(i);
        const std::string field = MossKitResources::IconFieldName(icon);
        const std::string path = "MossKit/Icons/" + field;
        files[path + ".png"] = Draw(IconShape(icon), 48, 48);
        icons[field] = SpriteEntry(path, 24.0f);
    }
    asset["icons"] = std::move(icons);

    files["MossKit/Spinners/Default.png"] =
        Draw([](Vector2 p) { return Ring(0.7f, 0.2f)(p) && !(p.x > 0.0f && p.y > 0.0f); }, 64, 64);
    asset["spinners"] = Engine::Json{{"Default", SpriteEntry("MossKit/Spinners/Default", 32.0f)}};

    files["MossKit/Knobs/Default.png"] = Draw(Disc(0.9f), 40, 40);
    files["MossKit/Knobs/Sparkle.png"] =
        Draw(Union({Disc(0.55f), Strokes({{{0.0f, -0.95f}, {0.0f, 0.95f}}, {{-0.95f, 0.0f}, {0.95f, 0.0f}}}, 0.12f)}), 40,
             40);
    files["MossKit/Knobs/Complete.png"] = Draw(Union({Ring(0.8f, 0.16f), Check()}), 40, 40);
    Engine::Json knobs = Engine::Json::object();
    for (const char* name : {"Default", "Sparkle", "Complete"})
        knobs[name] = SpriteEntry(std::string("MossKit/Knobs/") + name, 20.0f);
    asset["knobs"] = std::move(knobs);

    // The pointer: a triangle pointing down from its top edge, twice as wide as high.
    files["MossKit/SpeechBubblePointer.png"] =
        Draw([](Vector2 p) { return p.y <= 0.5f && p.y >= -0.5f && std::abs(p.x) <= (p.y + 0.5f); }, 32, 16);
    asset["speechBubblePointer"] = SpriteEntry("MossKit/SpeechBubblePointer", 20.0f);
    asset["defaultFont"] = "Default";

    // The tutorial's hands; the tutorial template loads them by path.
    files["MossKit/Tutorial/HandDefault.png"] = DrawHand(false);
    files["MossKit/Tutorial/HandPressed.png"] = DrawHand(true);

    const std::string text = asset.dump(2) + "\n";
    files[std::string(MossKitResources::ResourceName) + ".json"] = std::vector<std::uint8_t>(text.begin(), text.end());
    return files;
}

bool DefaultResourceFiles::WriteTo(const std::filesystem::path& root)
{
    return Engine::File::WriteFilesUnder(root, Files());
}

}  // namespace Mosskit
