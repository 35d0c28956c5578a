#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Engine
{

struct Color32;

/// Linear-space-agnostic RGBA colour with float components (0–1, HDR above 1).
struct Color
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color grey() { return gray(); }

    /// Component-wise interpolation with `t` clamped to [0, 1].
    static Color Lerp(const Color& a, const Color& b, float t);
    static Color LerpUnclamped(const Color& a, const Color& b, float t);

    /// HSV (each 0–1) of a colour; `v` may exceed 1 for HDR colours.
    static void RGBToHSV(const Color& rgb, float& h, float& s, float& v);
    /// Colour of HSV; with `hdr` false the result is clamped to [0, 1].
    static Color HSVToRGB(float h, float s, float v, bool hdr = true);

    /// sRGB → linear and back (per channel, alpha unchanged).
    Color linear() const;
    Color gamma() const;
    float grayscale() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
    float maxColorComponent() const;

    Color operator+(const Color& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    Color operator-(const Color& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    Color operator/(float f) const { return {r / f, g / f, b / f, a / f}; }
    /// Equal when the squared difference of the four channels is below 1e-10.
    bool operator==(const Color& o) const;
    bool operator!=(const Color& o) const { return !(*this == o); }

    Color32 ToColor32() const;
};

inline Color operator*(float f, const Color& c)
{
    return c * f;
}

/// RGBA colour with 8-bit components.
struct Color32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;

    constexpr Color32() = default;
    constexpr Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha)
    {
    }
    static Color32 Lerp(const Color32& a, const Color32& b, float t);
    Color ToColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    bool operator==(const Color32& o) const = default;
};

/// HTML colour text: "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" and the colour names red, cyan,
/// blue, darkblue, lightblue, purple, yellow, lime, fuchsia, white, silver, grey, gray, black,
/// orange, brown, maroon, green, olive, navy, teal, aqua, magenta.
struct ColorUtility
{
    static std::optional<Color> TryParseHtmlString(const std::string& text);
    static bool TryParseHtmlString(const std::string& text, Color& color);
    /// "RRGGBB" in upper-case hex.
    static std::string ToHtmlStringRGB(const Color& color);
    /// "RRGGBBAA" in upper-case hex.
    static std::string ToHtmlStringRGBA(const Color& color);
};

struct GradientColorKey
{
    Color color;
    float time = 0.0f;
};

struct GradientAlphaKey
{
    float alpha = 1.0f;
    float time = 0.0f;
};

enum class GradientMode
{
    Blend = 0,
    Fixed = 1,
};

/// Colour gradient of up to eight colour keys and eight alpha keys.
class Gradient
{
public:
    Gradient();

    GradientMode mode = GradientMode::Blend;

    /// Sets the keys (sorted by time; at most eight of each kind are kept).
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& colorKeys() const { return _colorKeys; }
    const std::vector<GradientAlphaKey>& alphaKeys() const { return _alphaKeys; }

    /// The colour at `time` (clamped to [0, 1]).
    Color Evaluate(float time) const;

    static constexpr size_t MaxKeys = 8;

private:
    std::vector<GradientColorKey> _colorKeys;
    std::vector<GradientAlphaKey> _alphaKeys;
};

}  // namespace Engine
