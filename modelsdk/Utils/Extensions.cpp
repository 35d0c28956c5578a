/*
 * Implements the non-template helpers of the extension structs: UTF-8 text rules, map merging, URI
 * joining, the random source and the record envelope. Text is cut by code point, so byte positions
 * advance by whole characters. Envelope and Open form a pair: one writes the layout the other
 * reads, and the header's Save and Load templates call them around the JSON step. The random
 * generator is shared state, drawn from while its mutex is held.
 */
#include "modelsdk/Utils/Extensions.h"

#include <cstring>

#include "engine/io/Path.h"
#include "engine/io/TextCulture.h"
#include "engine/io/TextEncoding.h"
#include "modelsdk/Logging/IndexedFormat.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK
{
namespace
{
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    std::size_t pos = 0;
    while (pos < text.size())
        out.push_back(Engine::Text::NextCodePoint(text, pos));
    return out;
}

std::string Encode(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text)
        Engine::Text::AppendUtf8(out, c);
    return out;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: for a text shorter than the suffix the subtraction would wrap
    // and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Envelope writes these bytes first and Open demands them, so changing them makes existing files
// unreadable.
constexpr char kMagic[4] = {'Z', 'F', 'S', '1'};
}  // namespace

// ---- StringExtensions ----

std::string StringExtensions::FirstCharToUpper(const std::string* input)
{
    if (input == nullptr)
        throw Engine::ArgumentNullException("input");
    if (input->empty())
        throw Engine::ArgumentException(Engine::ArgumentException::WithParameter("input cannot be empty", "input"), "input");
    std::size_t pos = 0;
    // Afterwards pos is the byte length of the first character, 2 for "é", so the split falls
    // between characters.
    Engine::Text::NextCodePoint(*input, pos);
    return Engine::Text::ToUpper(std::string_view(*input).substr(0, pos)) + input->substr(pos);
}

std::string StringExtensions::GetUntilOrEmpty(const std::string* text, const std::string& stopAt)
{
    if (text == nullptr || text->find_first_not_of(" \t\r\n\v\f") == std::string::npos)
        return "";
    const auto at = text->find(stopAt);
    // With "-", "knob-01" gives "knob" and "-01" gives "". An empty stopAt is found at 0, so it
    // also gives "".
    if (at == std::string::npos || at == 0)
        return "";
    return text->substr(0, at);
}

bool StringExtensions::IsCommonPartName(const std::string& name)
{
    return EndsWith(name, "knobs") || EndsWith(name, "tubespins");
}

std::string StringExtensions::ToValidFileName(const std::string& text)
{
    return Engine::Path::CleanFileName(text, '_');
}

std::string StringExtensions::ToMayaCompatibleName(const std::string& name)
{
    if (name.empty())
        return "";
    // Accented letters lose their accents.
    std::u32string stripped;
    // Decomposition turns "é" into "e" plus a separate mark, which lets the loop drop the mark and
    // keep the letter.
    for (char32_t c : Decode(Engine::Text::NormalizeNFD(name)))
    {
        if (!Engine::Text::IsNonSpacingMark(c))
            stripped.push_back(c);
    }
    std::u32string text = Decode(Engine::Text::NormalizeNFC(Encode(stripped)));
    if (text.empty())
        return "";
    if (Engine::Text::IsDigit(text[0]))
        text.insert(text.begin(), U'_');
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // This must stay a copy: the inner loop overwrites text[i] itself, and a reference would
        // change the value being searched for midway.
        const char32_t c = text[i];
        if (Engine::Text::IsLetter(c) || Engine::Text::IsDigit(c))
            continue;
        // A colon passes unless it ends the name. A trailing one reaches the loop below, which
        // replaces every colon: "a:b" stays, "a:b:" becomes "a_b_".
        if (c == U':' && i + 1 < text.size())
            continue;
        for (auto& other : text)
        {
            if (other == c)
                other = U'_';
        }
    }
    return Encode(text);
}

std::string StringExtensions::Truncate(const std::string* value, int maxLength)
{
    // Tested before the length, so a null or empty value gives "" even when maxLength is negative.
    if (value == nullptr || value->empty())
        return value == nullptr ? std::string() : *value;
    if (maxLength < 0)
        throw std::out_of_range("maxLength must not be negative");
    std::size_t pos = 0;
    for (int i = 0; i < maxLength && pos < value->size(); ++i)
        Engine::Text::NextCodePoint(*value, pos);
    return value->substr(0, pos);
}

// ---- OtherExtensions ----

std::string OtherExtensions::FormatInvariant(const std::string& text, const std::vector<std::string>& parameters)
{
    return Logging::FormatIndexed(text, parameters);
}

// ---- DictionaryExtensions ----

OrderedStringMap DictionaryExtensions::Merge(const OrderedStringMap* first, const OrderedStringMap* second)
{
    if (first == nullptr)
        throw Engine::ArgumentNullException("first");
    if (second == nullptr)
        throw Engine::ArgumentNullException("second");
    OrderedStringMap result;
    for (const auto& [k, v] : *first)
        result.Set(k, v);
    // A shared key keeps its position from first but takes the value from second: a=1, b=2 merged
    // with b=3, c=4 gives a=1, b=3, c=4.
    for (const auto& [k, v] : *second)
        result.Set(k, v);
    return result;
}

// ---- UriExtensions ----

Engine::Uri UriExtensions::Append(const Engine::Uri& uri, const std::vector<std::string>& paths)
{
    std::string text = uri.AbsoluteUri();
    for (const auto& path : paths)
    {
        // Both sides of the joint are stripped before one slash is added: "base/" with "/a/" and
        // "b" gives "base/a/b". A slash ending the last path stays.
        while (!text.empty() && text.back() == '/')
            text.pop_back();
        std::size_t begin = 0;
        while (begin < path.size() && path[begin] == '/')
            ++begin;
        text += "/" + path.substr(begin);
    }
    return Engine::Uri(text);
}

// ---- EnumExtensions ----

std::mutex& EnumExtensions::Mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mt19937& EnumExtensions::Generator()
{
    // Seeded once, on first use. Drawing changes the engine's state, so callers must hold Mutex(),
    // as RandomEnum does.
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

// ---- FileSerializer ----

std::vector<std::uint8_t> FileSerializer::Envelope(const std::string& typeName, const std::string& payload)
{
    std::vector<std::uint8_t> bytes(kMagic, kMagic + 4);
    auto put32 = [&](std::uint32_t v)
    {
        // Lowest byte first whatever the host's byte order: 300 is stored as 44, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(typeName.size()));
    bytes.insert(bytes.end(), typeName.begin(), typeName.end());
    put32(static_cast<std::uint32_t>(payload.size()));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::optional<std::pair<std::string, std::string>> FileSerializer::Open(const std::vector<std::uint8_t>& bytes)
{
    std::size_t pos = 0;
    auto get32 = [&](std::uint32_t& v)
    {
        // Each read is checked before pos advances, so pos stays within the data and this
        // subtraction cannot wrap.
        if (bytes.size() - pos < 4)
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(bytes[pos + i]) << (8 * i);
        pos += 4;
        return true;
    };
    if (bytes.size() < 4 || std::memcmp(bytes.data(), kMagic, 4) != 0)
        throw std::runtime_error("not a serialized record file");
    pos = 4;
    std::uint32_t nameLength = 0;
    std::uint32_t payloadLength = 0;
    if (!get32(nameLength) || bytes.size() - pos < nameLength)
        throw std::runtime_error("truncated record file");
    std::string name(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                     bytes.begin() + static_cast<std::ptrdiff_t>(pos + nameLength));
    pos += nameLength;
    // The payload must fill the rest exactly, so extra trailing bytes are rejected too. Load
    // catches the exception, logs it and returns an empty optional.
    if (!get32(payloadLength) || bytes.size() - pos != payloadLength)
        throw std::runtime_error("truncated record file");
    std::string payload(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
    return std::make_pair(std::move(name), std::move(payload));
}

void FileSerializer::LogLoadFailure(const std::string& message)
{
    VEXOLogger::LogDebug(ModelSDKLogCategories::FileSerializer, message);
}

}  // namespace VEXO::ModelSDK
