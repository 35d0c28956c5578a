/*
 * Converts colours between float, byte, HSV, sRGB, linear and HTML text forms, and evaluates
 * gradients. Float colours may exceed 1 and most of the arithmetic leaves them so; clamping
 * happens on the way to bytes, and in HSV conversion on request. HTML output therefore goes
 * through `ToColor32`, while HTML input is parsed straight to floats. A gradient sorts and trims
 * its keys when they are set, and evaluation relies on that order, running one shared search
 * separately over colour and alpha keys.
 */
#include "engine/scene/graphics/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Engine
{

namespace
{
float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

float ToLinear(float c)
{
    // Dark values use a straight line, which also keeps negative input away from `pow`, where it
    // would give NaN. Above it, 0.5 becomes about 0.214, and HDR values are not clamped.
    if (c <= 0.04045f)
    {
        return c / 12.92f;
    }
    return std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float ToGamma(float c)
{
    // This limit is the other function's limit seen from the linear side: 0.0031308 * 12.92 is
    // about 0.04045, so both switch at the same colour.
    if (c <= 0.0031308f)
    {
        return c * 12.92f;
    }
    return 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

uint8_t ToByte(float c)
{
    // Clamping comes first so that 1.2 gives 255 instead of wrapping round in the byte; 0.5 gives
    // 127.5, rounded to 128.
    return static_cast<uint8_t>(std::lround(Clamp01(c) * 255.0f));
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    // The cast to unsigned char matters because `tolower` is undefined for negative values other
    // than EOF, which a plain char can hold.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}
}  // namespace

Color Color::Lerp(const Color& a, const Color& b, float t)
{
    return LerpUnclamped(a, b, Clamp01(t));
}

Color Color::LerpUnclamped(const Color& a, const Color& b, float t)
{
    // Outside 0..1 this extrapolates: from 0 to 1 with t = 2 gives 2.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Color::operator==(const Color& o) const
{
    const float dr = r - o.r, dg = g - o.g, db = b - o.b, da = a - o.a;
    // A single channel may differ by just under 1e-5. Such equality is not transitive, so it does
    // not suit keys or grouping.
    return dr * dr + dg * dg + db * db + da * da < 1e-10f;
}

float Color::maxColorComponent() const
{
    return std::max({r, g, b});
}

Color Color::linear() const
{
    return {ToLinear(r), ToLinear(g), ToLinear(b), a};
}

Color Color::gamma() const
{
    return {ToGamma(r), ToGamma(g), ToGamma(b), a};
}

Color32 Color::ToColor32() const
{
    return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
}

void Color::RGBToHSV(const Color& rgb, float& h, float& s, float& v)
{
    const float max = std::max({rgb.r, rgb.g, rgb.b});
    const float min = std::min({rgb.r, rgb.g, rgb.b});
    const float delta = max - min;
    v = max;
    // Greys and black have no hue, and the divisions below would be by zero.
    if (max <= 0.0f || delta <= 0.0f)
    {
        h = 0.0f;
        s = 0.0f;
        return;
    }
    s = delta / max;
    float hue;
    // The largest channel picks a third of the colour wheel and the other two the offset within
    // it. Exact comparison works because `max` is a copy of one channel; on a tie either formula
    // agrees, as yellow gives 1 through red or green.
    if (rgb.r >= max)
    {
        hue = (rgb.g - rgb.b) / delta;
    }
    else if (rgb.g >= max)
    {
        hue = 2.0f + (rgb.b - rgb.r) / delta;
    }
    else
    {
        hue = 4.0f + (rgb.r - rgb.g) / delta;
    }
    hue /= 6.0f;
    // Hues between magenta and red come out negative: (1, 0, 0.5) gives -0.5 / 6, about -0.083,
    // which wraps to 0.917.
    if (hue < 0.0f)
    {
        hue += 1.0f;
    }
    h = hue;
}

Color Color::HSVToRGB(float h, float s, float v, bool hdr)
{
    // Without saturation this grey stands and the hue is ignored.
    Color result(v, v, v, 1.0f);
    if (s > 0.0f)
    {
        // A hue that is no number or is endless names no sector (its conversion to int would be
        // undefined): it reads as hue 0.
        h = std::isfinite(h) ? h - std::floor(h) : 0.0f;
        const float scaled = h * 6.0f;
        // The remainder catches a tiny negative hue whose wrapped value rounds up to exactly 1:
        // sector 6 becomes 0, which is red again.
        const int sector = static_cast<int>(std::floor(scaled)) % 6;
        const float f = scaled - std::floor(scaled);
        // p is the lowest channel, q falls across a sector and t rises. Hue 0.25 at full s and v
        // scales to 1.5: sector 1, f = 0.5, q = 0.5, giving (0.5, 1, 0).
        const float p = v * (1.0f - s);
        const float q = v * (1.0f - s * f);
        const float t = v * (1.0f - s * (1.0f - f));
        switch (sector)
        {
            case 0:
                result = {v, t, p, 1};
                break;
            case 1:
                result = {q, v, p, 1};
                break;
            case 2:
                result = {p, v, t, 1};
                break;
            case 3:
                result = {p, q, v, 1};
                break;
            case 4:
                result = {t, p, v, 1};
                break;
            default:
                result = {v, p, q, 1};
                break;
        }
    }
    if (!hdr)
    {
        result.r = Clamp01(result.r);
        result.g = Clamp01(result.g);
        result.b = Clamp01(result.b);
    }
    return result;
}

Color32 Color32::Lerp(const Color32& a, const Color32& b, float t)
{
    t = Clamp01(t);
    // With t clamped the result lies between x and y, so it fits a byte; 10 to 20 at 0.25 is 12.5,
    // rounded to 13.
    auto mix = [t](uint8_t x, uint8_t y)
    { return static_cast<uint8_t>(std::lround(static_cast<float>(x) + (static_cast<float>(y) - x) * t)); };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

// ---------------------------------------------------------------- HTML colours

std::optional<Color> ColorUtility::TryParseHtmlString(const std::string& text)
{
    if (text.empty())
    {
        return std::nullopt;
    }
    if (text[0] == '#')
    {
        const std::string hex = text.substr(1);
        // Every digit is checked before the lambdas run, so they need not handle the -1 of
        // `HexValue`.
        for (char c : hex)
        {
            if (HexValue(c) < 0)
            {
                return std::nullopt;
            }
        }
        // Times 17 repeats the digit: 8 becomes 0x88 = 136, and F becomes 255, so short and long
        // forms agree.
        auto nibble = [&](size_t i) { return static_cast<float>(HexValue(hex[i]) * 17) / 255.0f; };
        auto byte = [&](size_t i) { return static_cast<float>(HexValue(hex[i]) * 16 + HexValue(hex[i + 1])) / 255.0f; };
        // The length alone decides the form; a lone "#" has length 0 and is refused.
        switch (hex.size())
        {
            case 3:
                return Color(nibble(0), nibble(1), nibble(2), 1.0f);
            case 4:
                return Color(nibble(0), nibble(1), nibble(2), nibble(3));
            case 6:
                return Color(byte(0), byte(2), byte(4), 1.0f);
            case 8:
                return Color(byte(0), byte(2), byte(4), byte(6));
            default:
                return std::nullopt;
        }
    }
    std::string lower;
    lower.reserve(text.size());
    for (char c : text)
    {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // These are not the constants of `Color`: "green" is half as bright as `Color::green()`, which
    // matches "lime" here, and "yellow" has full green.
    static const std::pair<const char*, const char*> names[] = {
        {"red", "#FF0000"},     {"cyan", "#00FFFF"},   {"blue", "#0000FF"},    {"darkblue", "#0000A0"},
        {"lightblue", "#ADD8E6"}, {"purple", "#800080"}, {"yellow", "#FFFF00"},  {"lime", "#00FF00"},
        {"fuchsia", "#FF00FF"}, {"white", "#FFFFFF"},  {"silver", "#C0C0C0"},  {"grey", "#808080"},
        {"gray", "#808080"},    {"black", "#000000"},  {"orange", "#FFA500"},  {"brown", "#A52A2A"},
        {"maroon", "#800000"},  {"green", "#008000"},  {"olive", "#808000"},   {"navy", "#000080"},
        {"teal", "#008080"},    {"aqua", "#00FFFF"},   {"magenta", "#FF00FF"},
    };
    for (const auto& [name, hex] : names)
    {
        if (lower == name)
        {
            // The recursion stops after one step, since each value in the table starts with '#'.
            return TryParseHtmlString(hex);
        }
    }
    return std::nullopt;
}

bool ColorUtility::TryParseHtmlString(const std::string& text, Color& color)
{
    auto parsed = TryParseHtmlString(text);
    if (!parsed)
    {
        return false;
    }
    // Written only on success, so a caller can preset a default and ignore the result.
    color = *parsed;
    return true;
}

std::string ColorUtility::ToHtmlStringRGB(const Color& color)
{
    Color32 c = color.ToColor32();
    char buffer[8];
    // Six digits and the terminator fit in 8 bytes. Padding keeps the columns fixed, so 5 prints
    // as "05".
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X", c.r, c.g, c.b);
    return buffer;
}

std::string ColorUtility::ToHtmlStringRGBA(const Color& color)
{
    Color32 c = color.ToColor32();
    char buffer[12];
    std::snprintf(buffer, sizeof buffer, "%02X%02X%02X%02X", c.r, c.g, c.b, c.a);
    return buffer;
}

// ---------------------------------------------------------------- gradients

Gradient::Gradient()
{
    _colorKeys = {{Color::white(), 0.0f}, {Color::white(), 1.0f}};
    _alphaKeys = {{1.0f, 0.0f}, {1.0f, 1.0f}};
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys)
{
    // Stable sorting keeps keys of equal time in the order given, which decides the two sides of a
    // hard step. It must precede the trimming, so that the keys dropped are the latest ones.
    std::stable_sort(colorKeys.begin(), colorKeys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    if (colorKeys.size() > MaxKeys)
    {
        colorKeys.resize(MaxKeys);
    }
    if (alphaKeys.size() > MaxKeys)
    {
        alphaKeys.resize(MaxKeys);
    }
    _colorKeys = std::move(colorKeys);
    _alphaKeys = std::move(alphaKeys);
}

namespace
{
// Needs keys in rising time order. `Value` needs only +, - and * by a float, which lets float and
// `Color` share it.
template <class Key, class Value, class Get>
Value EvaluateKeys(const std::vector<Key>& keys, float t, GradientMode mode, Value fallback, Get get)
{
    if (keys.empty())
    {
        return fallback;
    }
    if (t <= keys.front().time)
    {
        return get(keys.front());
    }
    for (size_t i = 1; i < keys.size(); ++i)
    {
        if (t <= keys[i].time)
        {
            if (mode == GradientMode::Fixed)
            {
                // Fixed mode holds the colour of the key ahead, not the one behind: with keys at
                // 0, 0.5 and 1, time 0.2 gives the key at 0.5.
                return get(keys[i]);
            }
            const float span = keys[i].time - keys[i - 1].time;
            // Between keys at 0.2 and 0.6, time 0.3 gives f = 0.25, a quarter of the way to the
            // later key.
            const float f = span > 0.0f ? (t - keys[i - 1].time) / span : 1.0f;
            return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * f;
        }
    }
    return get(keys.back());
}
}  // namespace

Color Gradient::Evaluate(float time) const
{
    time = Clamp01(time);
    Color rgb = EvaluateKeys(_colorKeys, time, mode, Color::white(), [](const GradientColorKey& k) { return k.color; });
    float alpha = EvaluateKeys(_alphaKeys, time, mode, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    // Alpha comes from the alpha keys alone; the alpha stored in a colour key is ignored.
    return {rgb.r, rgb.g, rgb.b, alpha};
}

}  // namespace Engine
