#include "modelsdk/Utils/Utils.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/io/File.h"
#include "engine/io/FloatConvert.h"
#include "engine/io/Path.h"

namespace VEXO::ModelSDK
{
namespace
{
std::vector<std::string> SplitComma(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return parts;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string& DataFolderSlot()
{
    static std::string folder = ".";
    return folder;
}
}  // namespace

// ---- Version ----

Version::Version(std::vector<int> components) : _components(std::move(components)) {}

std::optional<Version> Version::TryParse(const std::string& text)
{
    const std::string trimmed = Utils::Trim(text);
    std::vector<int> components;
    std::size_t start = 0;
    for (;;)
    {
        const auto dot = trimmed.find('.', start);
        const std::string part =
            trimmed.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        int value = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (ec != std::errc() || ptr != part.data() + part.size())
            return std::nullopt;
        components.push_back(value);
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    if (components.size() < 2 || components.size() > 4)
        return std::nullopt;
    return Version(std::move(components));
}

Version Version::Parse(const std::string& text)
{
    auto parsed = TryParse(text);
    if (!parsed)
        throw Engine::FormatException("Version string portion was too short or too long: '" + text + "'");
    return *parsed;
}

std::string Version::ToString() const
{
    std::string text;
    for (std::size_t i = 0; i < _components.size(); ++i)
    {
        if (i > 0)
            text += '.';
        text += std::to_string(_components[i]);
    }
    return text;
}

// ---- text and numbers ----

std::string Utils::Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::optional<long long> Utils::TryParseInteger(const std::string& text)
{
    std::string t = Trim(text);
    if (t.empty())
        return std::nullopt;
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // One '+' may stand where a '-' could; from_chars takes the '-' itself, so a '-' after
    // the '+' would be a second sign.
    if (*first == '+')
    {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    long long value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last || first == last)
        return std::nullopt;
    return value;
}

float Utils::ParseFloat(const std::string& text)
{
    std::string t = Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    bool secondSign = false;
    if (first != last && *first == '+')
    {
        ++first;
        secondSign = first != last && *first == '-';
    }
    float value = 0.0f;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (secondSign || first == last || ptr != last ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        throw Engine::FormatException("Input string was not in a correct format: '" + text + "'");
    if (ec == std::errc::result_out_of_range)
    {
        // from_chars leaves the value alone out of range: read it as a double, whose infinity or
        // zero (with the sign) the float takes; beyond a double's range too, an exponent below
        // zero means a value too small and any other one too large.
        double wide = 0.0;
        if (std::from_chars(first, last, wide).ec != std::errc())
        {
            const std::string_view number(first, static_cast<std::size_t>(last - first));
            const auto e = number.find_first_of("eE");
            const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
            wide = std::copysign(tiny ? 0.0 : HUGE_VAL, number.front() == '-' ? -1.0 : 1.0);
        }
        value = Engine::ToFloat(wide);
    }
    return value;
}

std::int32_t Utils::ParseInt(const std::string& text)
{
    auto number = TryParseInteger(text);
    if (!number)
        throw Engine::FormatException("Input string was not in a correct format: '" + text + "'");
    if (*number < INT32_MIN || *number > INT32_MAX)
        throw Engine::FormatException("Value was either too large or too small for an Int32: '" + text + "'");
    return static_cast<std::int32_t>(*number);
}

std::vector<float> Utils::StringToFloatArray(const std::string& text)
{
    std::vector<float> values;
    for (const auto& part : SplitComma(text))
        values.push_back(ParseFloat(part));
    return values;
}

std::vector<std::int32_t> Utils::StringToIntArray(const std::string& text)
{
    std::vector<std::int32_t> values;
    for (const auto& part : SplitComma(text))
        values.push_back(ParseInt(part));
    return values;
}

std::string Utils::FloatToString(float value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, ptr);
    // Exponent form as the invariant culture writes it: "1E-05", "1E+20".
    const auto e = text.find('e');
    if (e != std::string::npos)
        text[e] = 'E';
    return text;
}

std::string Utils::FloatArrayToString(const std::vector<float>* values)
{
    if (values == nullptr || values->empty())
        return "";
    std::string text;
    for (std::size_t i = 0; i < values->size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += FloatToString((*values)[i]);
    }
    return text;
}

std::string Utils::IntArrayToString(const std::vector<std::int32_t>* values)
{
    if (values == nullptr || values->empty())
        return "";
    std::string text;
    for (std::size_t i = 0; i < values->size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += std::to_string((*values)[i]);
    }
    return text;
}

std::string Utils::FormatFixed(double value, int decimals)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // to_chars, unlike printf, writes a '.' whatever the process's locale. A negative count means
    // six decimals, as it did for printf.
    const int precision = decimals < 0 ? 6 : decimals;
    std::string text(330 + static_cast<std::size_t>(precision), '\0');
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, precision);
    text.resize(static_cast<std::size_t>(written.ptr - text.data()));
    // A value that rounds to zero is written without a sign.
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string Utils::TrunkFloat(float value)
{
    // Fixed ten decimals, "." point and no group separator whatever the
    // device's culture: these texts are joined by "," in transformation data.
    return TruncateDecimalString(FormatFixed(static_cast<double>(value), 10));
}

std::string Utils::TruncateDecimalString(const std::string& text)
{
    // Only zeros after a decimal point are insignificant.
    if (text.find('.') == std::string::npos)
        return text;
    std::size_t i = text.size();
    while (i > 0 && text[i - 1] == '0')
        --i;
    if (i == 0)
        return text;
    if (text[i - 1] == '.')
        return text.substr(0, i - 1);
    return text.substr(0, i);
}

std::string Utils::SubstringNoQuotes(const std::string& text)
{
    if (text.size() < 2)
        return "";
    return text.substr(1, text.size() - 2);
}

bool Utils::ConvertStringToBool(const std::string* text)
{
    if (text == nullptr || text->size() != 4)
        return false;
    std::string lower = *text;
    for (auto& c : lower)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower == "true";
}

float Utils::Remap(float value, float from1, float to1, float from2, float to2)
{
    return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

// ---- vectors ----

Engine::Vector3 Utils::FloatArrayToVector3(const std::vector<float>* values)
{
    if (values == nullptr || values->size() != 3)
        return Engine::Vector3(0.0f, 0.0f, 0.0f);
    return Engine::Vector3((*values)[0], (*values)[1], (*values)[2]);
}

Engine::Vector2 Utils::ReadVector2(const std::string& text)
{
    const auto parts = SplitComma(text);
    if (parts.size() != 2)
        return Engine::Vector2(0.0f, 0.0f);
    return Engine::Vector2(ParseFloat(parts[0]), ParseFloat(parts[1]));
}

Engine::Vector3 Utils::ReadVector3(const std::string& text)
{
    const auto parts = SplitComma(text);
    if (parts.size() != 3)
        return Engine::Vector3(0.0f, 0.0f, 0.0f);
    return Engine::Vector3(ParseFloat(parts[0]), ParseFloat(parts[1]), ParseFloat(parts[2]));
}

std::string Utils::WriteVector2(const Engine::Vector2& value)
{
    return FormatFixed(value.x, 5) + "," + FormatFixed(value.y, 5);
}

std::string Utils::Vector3ToString(const Engine::Vector3& value, bool truncate)
{
    if (truncate)
        return TrunkFloat(value.x) + "," + TrunkFloat(value.y) + "," + TrunkFloat(value.z);
    return FormatFixed(value.x, 5) + "," + FormatFixed(value.y, 5) + "," + FormatFixed(value.z, 5);
}

// ---- names and geometry helpers ----

std::string Utils::SanitizeName(const std::string& name)
{
    static const std::string suffix = "(Clone)";
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

float Utils::ScaleTowardsCentre(float w, float c, float e, float byPercent)
{
    if (!(std::fabs(e) > 0.0f))
        return w;
    return c + (1.0f - byPercent / (2.0f * e)) * (w - c);
}

// ---- dictionary packing ----

std::string Utils::JsonQuote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        switch (c)
        {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20)
                {
                    char buffer[8];
                    std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                    out += buffer;
                }
                else
                {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

std::string Utils::PackDictionaryToString(const std::vector<std::string>* keys,
                                          const std::vector<std::string>* values)
{
    if (keys == nullptr || values == nullptr || keys->empty())
        return "";
    if (values->size() < keys->size())
        throw std::out_of_range("PackDictionaryToString: fewer values than keys");
    std::string text = "{";
    for (std::size_t i = 0; i < keys->size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += JsonQuote((*keys)[i]) + ":" + JsonQuote((*values)[i]);
    }
    return text + "}";
}

std::string Utils::PackDictionaryToString(const OrderedStringMap* dictionary)
{
    if (dictionary == nullptr || dictionary->empty())
        return "";
    std::string text = "{";
    bool first = true;
    for (const auto& [key, value] : *dictionary)
    {
        if (!first)
            text += ',';
        first = false;
        text += JsonQuote(key) + ":" + JsonQuote(value);
    }
    return text + "}";
}

OrderedStringMap Utils::PackToDictionary(const std::vector<std::string>* keys, const std::vector<std::string>* values)
{
    OrderedStringMap result;
    if (keys == nullptr || values == nullptr || keys->size() != values->size() || keys->empty())
        return result;
    for (std::size_t i = 0; i < keys->size(); ++i)
        result.Set((*keys)[i], (*values)[i]);
    return result;
}

OrderedStringMap Utils::PairToDictionary(const std::string& key, const std::string& value)
{
    OrderedStringMap result;
    result.Set(key, value);
    return result;
}

// ---- URLs ----

std::string Utils::UrlCombine(const std::string& url1, const std::string& url2)
{
    if (url1.empty())
        return url2;
    if (url2.empty())
        return url1;
    std::size_t end = url1.size();
    while (end > 0 && (url1[end - 1] == '/' || url1[end - 1] == '\\'))
        --end;
    std::size_t begin = 0;
    while (begin < url2.size() && (url2[begin] == '/' || url2[begin] == '\\'))
        ++begin;
    return url1.substr(0, end) + "/" + url2.substr(begin);
}

std::optional<std::string> Utils::JoinUriSegments(const std::string* uri, const std::vector<std::string>* segments)
{
    if (uri == nullptr || Trim(*uri).empty())
        return std::nullopt;
    if (segments == nullptr || segments->empty())
        return *uri;
    std::string text = *uri;
    for (const auto& segment : *segments)
    {
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        std::size_t begin = 0;
        while (begin < segment.size() && segment[begin] == '/')
            ++begin;
        text += "/" + segment.substr(begin);
    }
    return text;
}

// ---- lists ----

std::mt19937& Utils::RandomEngine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

float Utils::RandomTimeFromVector2(const Engine::Vector2& randomValues)
{
    std::uniform_real_distribution<float> draw(std::min(randomValues.x, randomValues.y),
                                               std::max(randomValues.x, randomValues.y));
    return Engine::Time::time() + draw(RandomEngine());
}

// ---- files and streams ----

std::unique_ptr<Engine::XmlWriter> Utils::CreateXmlWriter(bool writeStartDocument)
{
    Engine::XmlWriterSettings settings;
    settings.indent = true;
    settings.indentChars = "\t";
    settings.writeDeclaration = writeStartDocument;
    return std::make_unique<Engine::XmlWriter>(settings);
}

void Utils::SetDataFolder(std::string folder)
{
    DataFolderSlot() = std::move(folder);
}

const std::string& Utils::DataFolder()
{
    return DataFolderSlot();
}

void Utils::WriteMemoryStreamToFile(const std::vector<std::uint8_t>& bytes, const std::string& path)
{
    // Replaced whole: deleting the old file first would lose it when the write then fails.
    Engine::File::WriteAllBytes(path, bytes);
}

std::vector<std::uint8_t> Utils::GenerateStreamFromString(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void Utils::WriteXmlToFile(const std::vector<std::uint8_t>& bytes, const std::string& fileName)
{
    const auto folder = std::filesystem::path(DataFolder()) / "Resources";
    const auto path = Engine::Path::SafeJoinRelative(folder, fileName + ".xml");
    std::filesystem::create_directories(path.parent_path());
    WriteMemoryStreamToFile(bytes, path.string());
}

std::vector<std::uint8_t> Utils::LoadFileBytes(const std::string& path)
{
    const auto folder = std::filesystem::path(DataFolder()) / "OfflineFiles";
    return Engine::File::ReadAllBytes(Engine::Path::SafeJoinRelative(folder, path));
}

}  // namespace VEXO::ModelSDK
