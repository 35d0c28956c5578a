#include "instructions/Internal/GenericParser.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace VEXO::QUIBLib::Internal
{
namespace
{
bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

[[noreturn]] void ThrowNumberFormat(std::string_view text)
{
    throw FormatException("Input string was not in a correct format: '" + std::string(text) + "'");
}

// Number of comma-separated pieces (an empty text is one piece).
size_t PieceCount(std::string_view text)
{
    size_t n = 1;
    for (char c : text)
        if (c == ',')
            ++n;
    return n;
}

// Calls f(piece) for every comma-separated piece, empty pieces included.
template <class F>
void ForEachPiece(std::string_view text, char separator, F&& f)
{
    size_t start = 0;
    while (true)
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
        {
            f(text.substr(start));
            return;
        }
        f(text.substr(start, end - start));
        start = end + 1;
    }
}

// Digits with at most one point and at most 7 significant digits ("1.25", "0.5", "40"), from
// p up to the first comma or `end`: the integer of the digits and the power of ten are exact
// floats, so one float division gives the correctly rounded value. False for anything else (a
// sign, white space, an exponent, more digits), which the callers parse the general way; on
// success p is at the comma or at `end`.
bool ScanPlainDecimal(const char*& p, const char* end, float& value)
{
    static constexpr float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // Seven significant digits are a mantissa below ten million (zeros before the first other
    // digit add nothing to it), so the limit is one compare a digit, and it keeps the sum in range.
    constexpr uint32_t limit = 10000000;
    const char* q = p;
    uint32_t mantissa = 0;
    // The digits from q on into the mantissa; false past the limit.
    const auto digits = [&]
    {
        for (; q != end && static_cast<unsigned char>(*q - '0') < 10; ++q)
        {
            mantissa = mantissa * 10 + static_cast<uint32_t>(*q - '0');
            if (mantissa >= limit)
                return false;
        }
        return true;
    };
    if (!digits())
        return false;
    bool any = q != p;
    long fraction = 0;  // digits after the point
    if (q != end && *q == '.')
    {
        const char* const first = ++q;
        if (!digits())
            return false;
        fraction = q - first;
        any = any || fraction > 0;
    }
    if (!any || fraction > 10 || (q != end && *q != ','))
        return false;
    p = q;
    value = static_cast<float>(mantissa);
    if (fraction > 0)
        value /= powers[fraction];
    return true;
}

// N comma-separated plain decimals, each with an optional sign, parsed in the one scan that
// splits them: the values ParseFloat gives for each piece. False when any piece is not of that
// form or the count differs (the caller then takes the general way, which gives the errors).
template <size_t N>
bool ReadPlainFloats(std::string_view text, std::array<float, N>& out)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (size_t i = 0; i < N; ++i)
    {
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+'))
        {
            negative = *p == '-';
            ++p;
        }
        float value = 0.0f;
        if (!ScanPlainDecimal(p, end, value))
            return false;
        out[i] = negative ? -value : value;
        if (i + 1 < N)
        {
            if (p == end)
                return false;
            ++p;  // the comma
        }
    }
    return p == end;
}

// N comma-separated floats; false (nothing parsed) when the text is absent or has another
// number of pieces. Plain decimals are parsed as they are split; otherwise the pieces are split
// in one scan, then parsed in order.
template <size_t N>
bool ReadFloats(std::optional<std::string_view> text, std::array<float, N>& out)
{
    if (!text)
        return false;
    if (ReadPlainFloats(*text, out))
        return true;
    std::array<std::string_view, N> pieces;
    size_t count = 0;
    size_t start = 0;
    const std::string_view t = *text;
    for (size_t i = 0; i < t.size(); ++i)
    {
        if (t[i] != ',')
            continue;
        if (count + 1 == N)
            return false;
        pieces[count++] = t.substr(start, i - start);
        start = i + 1;
    }
    if (count + 1 != N)
        return false;
    pieces[count] = t.substr(start);
    for (size_t i = 0; i < N; ++i)
        out[i] = GenericParser::ParseFloat(pieces[i]);
    return true;
}

// A prefix and a suffix joined into one attribute name, in a buffer of its own for the
// readers' short names (a read asks for them at every explode); a longer name goes in a string.
class JoinedName
{
public:
    JoinedName(const char* prefix, const char* suffix)
    {
        const size_t p = std::strlen(prefix);
        const size_t s = std::strlen(suffix);
        if (p + s < sizeof _buffer)
        {
            std::memcpy(_buffer, prefix, p);
            std::memcpy(_buffer + p, suffix, s + 1);
            _text = _buffer;
        }
        else
        {
            _long = std::string(prefix) + suffix;
            _text = _long.c_str();
        }
    }
    JoinedName(const JoinedName&) = delete;
    JoinedName& operator=(const JoinedName&) = delete;

    const char* c_str() const { return _text; }

private:
    char _buffer[48];
    std::string _long;
    const char* _text;
};
}  // namespace

bool GenericParser::EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Files write the names as they are spelled (a compare of the bytes), rarely in another case.
    if (a == b)
        return true;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

namespace
{
enum class IntResult
{
    Ok,
    Format,
    Overflow
};

IntResult ParseIntCore(std::string_view text, int32_t& value)
{
    // Most numbers of a model file are bare digits, at most nine of them, which cannot overflow:
    // those in one loop, anything else (a sign, white space, more digits) the general way.
    if (!text.empty() && text.size() <= 9)
    {
        uint32_t digits = 0;
        size_t i = 0;
        for (; i < text.size(); ++i)
        {
            const auto d = static_cast<unsigned char>(text[i] - '0');
            if (d > 9)
                break;
            digits = digits * 10 + d;
        }
        if (i == text.size())
        {
            value = static_cast<int32_t>(digits);
            return IntResult::Ok;
        }
    }
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
    {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return IntResult::Format;
    uint64_t magnitude = 0;
    bool overflow = false;
    for (char c : t)
    {
        if (c < '0' || c > '9')
            return IntResult::Format;
        if (!overflow)
        {
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
            if (magnitude > 2147483648ULL)
                overflow = true;
        }
    }
    if (overflow || (!negative && magnitude > 2147483647ULL))
        return IntResult::Overflow;
    value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
    return IntResult::Ok;
}
}  // namespace

bool GenericParser::TryParseInt(std::string_view text, int32_t& value)
{
    return ParseIntCore(text, value) == IntResult::Ok;
}

int32_t GenericParser::ParseInt(std::string_view text)
{
    int32_t value = 0;
    switch (ParseIntCore(text, value))
    {
        case IntResult::Ok:
            return value;
        case IntResult::Overflow:
            throw OverflowException("Value was either too large or too small for an Int32: '" + std::string(text) +
                                    "'");
        case IntResult::Format:
            break;
    }
    ThrowNumberFormat(text);
}

namespace
{
// Whether a decimal that std::from_chars read whole ("12.5e-3", no sign) is below one, from its
// digits and exponent alone: its first digit other than zero stands at the power of ten
// (the integer digits from there) - 1 + exponent, or -(zeros after the point) - 1 + exponent.
bool BelowOne(std::string_view t)
{
    auto digit = [&](std::size_t i) { return i < t.size() && t[i] >= '0' && t[i] <= '9'; };
    std::size_t i = 0;
    long long integerDigits = 0;  // from the first digit other than zero
    for (; digit(i); ++i)
        if (integerDigits > 0 || t[i] != '0')
            ++integerDigits;
    long long zerosAfterPoint = 0;  // before the first digit other than zero
    if (i < t.size() && t[i] == '.')
    {
        bool seen = integerDigits > 0;
        for (++i; digit(i); ++i)
        {
            if (!seen && t[i] == '0')
                ++zerosAfterPoint;
            else
                seen = true;
        }
    }
    long long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E'))
    {
        ++i;
        const bool negative = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            ++i;
        for (; digit(i); ++i)
            exponent = std::min(exponent * 10 + (t[i] - '0'), 1LL << 40);  // far past any digit count
        if (negative)
            exponent = -exponent;
    }
    const long long magnitude = (integerDigits > 0 ? integerDigits : -zerosAfterPoint) + exponent;
    return magnitude <= 0;
}

// A plain decimal (see ScanPlainDecimal) without a sign; anything else goes to std::from_chars.
bool FastParseFloat(std::string_view t, float& value)
{
    const char* p = t.data();
    const char* const end = p + t.size();
    return ScanPlainDecimal(p, end, value) && p == end;
}
}  // namespace

float GenericParser::ParseFloat(std::string_view text)
{
    std::string_view t = Trim(text);
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-'))
    {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    // from_chars takes no sign of its own here (a second sign is malformed) and no
    // leading point-less forms such as ".5" are lost: it accepts them. It also reads "inf",
    // "infinity" and "nan" in any case, which are no decimal numbers: a number starts with a
    // digit or the point.
    if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.'))
        ThrowNumberFormat(text);
    float value = 0.0f;
    if (FastParseFloat(t, value))
        return negative ? -value : value;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
    if (ptr != t.data() + t.size())
        ThrowNumberFormat(text);
    if (ec == std::errc::result_out_of_range)
    {
        // Beyond the float range: infinity, or zero for a value too small to represent (beyond
        // a double's range too, the text's own magnitude tells which).
        double d = 0.0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), d, std::chars_format::general);
        const bool small = r.ec == std::errc() ? std::fabs(d) < 1.0 : BelowOne(t);
        value = small ? 0.0f : std::numeric_limits<float>::infinity();
    }
    else if (ec != std::errc())
        ThrowNumberFormat(text);
    return negative ? -value : value;
}

Text GenericParser::ReadString(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return std::nullopt;
    return std::string(*a);
}

TextView GenericParser::ReadStringView(const XmlNode& node, XmlName attributeName)
{
    return node.Attribute(attributeName);
}

TextView GenericParser::ReadUuidReference(const XmlNode& node, XmlName attributeName)
{
    return ReadStringView(node, attributeName);
}

std::optional<int32_t> GenericParser::ReadOptionalInt(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return std::nullopt;
    return ParseInt(*a);
}

int32_t GenericParser::ReadInt(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    return a ? ParseInt(*a) : 0;
}

int32_t GenericParser::ReadReference(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    return a ? ParseInt(*a) : -1;
}

std::vector<int32_t> GenericParser::ReadIntList(const XmlNode& node, XmlName attributeName)
{
    std::vector<int32_t> list;
    auto a = node.Attribute(attributeName);
    if (!a || a->empty())
        return list;
    size_t count = PieceCount(*a);
    if (count > MaxIntListEntries)
        throw FormatException("Integer list of attribute " + std::string(attributeName.Text()) +
                              " has more than " + std::to_string(MaxIntListEntries) + " entries");
    list.reserve(count);
    ForEachPiece(*a, ',', [&](std::string_view piece) { list.push_back(ParseInt(piece)); });
    return list;
}

std::optional<float> GenericParser::ReadOptionalFloat(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return std::nullopt;
    return ParseFloat(*a);
}

float GenericParser::ReadFloat(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    return a ? ParseFloat(*a) : 0.0f;
}

std::optional<Vector2> GenericParser::ReadOptionalVector2(const XmlNode& node, XmlName attributeName)
{
    std::array<float, 2> v{};
    if (!ReadFloats(node.Attribute(attributeName), v))
        return std::nullopt;
    return Vector2{v[0], v[1]};
}

Vector2 GenericParser::ReadVector2(const XmlNode& node, XmlName attributeName)
{
    return ReadOptionalVector2(node, attributeName).value_or(Vector2{0.0f, 0.0f});
}

Vector3 GenericParser::ReadVector3(const XmlNode& node, XmlName attributeName, const Vector3& defaultValue)
{
    std::array<float, 3> v{};
    if (!ReadFloats(node.Attribute(attributeName), v))
        return defaultValue;
    return Vector3{v[0], v[1], v[2]};
}

Quaternion GenericParser::ReadQuaternion(const XmlNode& node, XmlName attributeName)
{
    std::array<float, 4> v{};
    if (!ReadFloats(node.Attribute(attributeName), v))
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    return Quaternion{v[0], v[1], v[2], v[3]};
}

Matrix4x4 GenericParser::ReadMatrix(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return Matrix4x4::Identity();
    std::array<float, 12> v{};
    if (a->empty() || !ReadFloats(a, v))
        return Matrix4x4::Zero();
    return Matrix4x4::FromRows3x4(v.data());
}

Transformation GenericParser::ReadTransformation(const XmlNode& node, const char* prefix)
{
    if (!node)
        return Transformation(Vector3{0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f});
    const bool plain = !prefix || !*prefix;
    if (plain)
    {
        if (node.HasAttribute("transformation"))
            return Transformation(ReadMatrix(node, "transformation"));
        return Transformation(ReadVector3(node, "position", Vector3{0.0f, 0.0f, 0.0f}),
                              ReadQuaternion(node, "rotation"));
    }
    const JoinedName t(prefix, "Transformation");
    const XmlName transformation = XmlName::Of(t.c_str());
    if (node.HasAttribute(transformation))
        return Transformation(ReadMatrix(node, transformation));
    const JoinedName p(prefix, "Position");
    const JoinedName r(prefix, "Rotation");
    return Transformation(ReadVector3(node, XmlName::Of(p.c_str()), Vector3{0.0f, 0.0f, 0.0f}),
                          ReadQuaternion(node, XmlName::Of(r.c_str())));
}

std::optional<Box> GenericParser::ReadOptionalBox(const XmlNode& node, XmlName attributeName)
{
    std::array<float, 6> v{};
    if (!ReadFloats(node.Attribute(attributeName), v))
        return std::nullopt;
    return Box(v[0], v[1], v[2], v[3], v[4], v[5]);
}

Box GenericParser::ReadBox(const XmlNode& node, XmlName attributeName)
{
    return ReadOptionalBox(node, attributeName).value_or(Box{});
}

ModelList<SurfaceDescription> GenericParser::ReadSurfaceDescriptions(const XmlNode& node,
                                                                     XmlName attributeName)
{
    ModelList<SurfaceDescription> list;
    auto a = node.Attribute(attributeName);
    if (!a || a->empty())
        return list;
    ForEachPiece(*a, ',', [&](std::string_view piece) {
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos)
            return;
        SurfaceDescription s;
        s.ColorId = ParseInt(piece.substr(0, colon));
        s.ShaderId = ParseEnum<SurfaceDescription::Shader>(piece.substr(colon + 1));
        list.push_back(s);
    });
    return list;
}

ModelList<DecorationDescription> GenericParser::ReadDecorationDescriptions(const XmlNode& node,
                                                                           XmlName attributeName)
{
    ModelList<DecorationDescription> list;
    auto a = node.Attribute(attributeName);
    if (!a || a->empty())
        return list;
    ForEachPiece(*a, ',', [&](std::string_view piece) {
        size_t colon = piece.find(':');
        if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos)
            return;
        std::string_view left = piece.substr(0, colon);
        DecorationDescription& d = list.emplace_back();  // filled in place
        d.ImageId = left;
        d.SurfaceName = piece.substr(colon + 1);
        size_t semi = left.find(';');
        if (semi != std::string_view::npos && left.find(';', semi + 1) == std::string_view::npos)
        {
            d.Name = left.substr(0, semi);
            d.Revision = left.substr(semi + 1);
        }
        else
        {
            d.Name = left;
            d.Revision = std::string_view();
        }
    });
    return list;
}

bool GenericParser::ReadBoolean(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a || a->empty())
        return false;
    static constexpr std::pair<std::string_view, bool> forms[] = {
        {"0", false}, {"1", true}, {"no", false}, {"yes", true}, {"false", false}, {"true", true}};
    for (const auto& [form, value] : forms)
        if (EqualsIgnoreCase(*a, form))
            return value;
    return false;
}

std::optional<bool> GenericParser::ReadOptionalBoolean(const XmlNode& node, XmlName attributeName)
{
    if (!node.HasAttribute(attributeName))
        return std::nullopt;
    return ReadBoolean(node, attributeName);
}

BIOrientation* GenericParser::ReadBIOrientation(const XmlNode& node, bool isStep, ModelArena& arena)
{
    if (isStep && !node.HasAttribute("pivot") && !node.HasAttribute("rotation") && !node.HasAttribute("position"))
        return nullptr;
    constexpr float degToRad = 0.017453292f;
    const Vector3 zero{0.0f, 0.0f, 0.0f};
    auto* o = arena.Make<BIOrientation>();
    o->Pivot = ReadVector3(node, "pivot", zero);
    Vector3 r = ReadVector3(node, "rotation", zero);
    o->Rotation = Vector3{r.X * degToRad, r.Y * degToRad, r.Z * degToRad};
    o->Translation = ReadVector3(node, "position", zero);
    return o;
}

std::optional<BICamera::Type> GenericParser::ReadBICameraType(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return std::nullopt;
    return ParseEnum<BICamera::Type>(a);
}

Part::Type GenericParser::ReadPartType(const XmlNode& node, XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return Part::Type::Rigid;
    return ParseEnum<Part::Type>(a);
}

std::optional<PreferredFitting> GenericParser::ReadOptionalPreferredFitting(const XmlNode& node,
                                                                            XmlName attributeName)
{
    auto a = node.Attribute(attributeName);
    if (!a)
        return std::nullopt;
    return ParseEnum<PreferredFitting>(a);
}

PreferredFitting GenericParser::ReadPreferredFitting(const XmlNode& node, XmlName attributeName)
{
    return ReadOptionalPreferredFitting(node, attributeName).value_or(PreferredFitting::subBuild);
}

CameraFittingRange* GenericParser::ReadCameraFittingRange(const XmlNode& node, ModelArena& arena)
{
    Text name = ReadString(node, "name");
    auto range = node.Attribute("range");
    if (!range)
        throw FormatException("Required Attribute not found range");
    std::vector<int32_t> values;
    values.reserve(PieceCount(*range));
    ForEachPiece(*range, ',', [&](std::string_view piece) { values.push_back(ParseInt(piece)); });
    return arena.Make<CameraFittingRange>(std::move(name), values);
}
}  // namespace VEXO::QUIBLib::Internal
