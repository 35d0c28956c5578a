#include "engine/io/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/io/EnumNames.h"
#include "engine/io/FloatConvert.h"

namespace Engine
{

JsonException JsonException::WithOuterSegment(std::string_view segment) const
{
    std::string path(segment);
    if (!_path.empty())
    {
        if (_path.front() != '[')
        {
            path += '.';
        }
        path += _path;
    }
    return JsonException(_message, std::move(path));
}

namespace
{
// The deepest nesting of arrays and objects in the text, outside strings. The library's callback
// parser would bound it too, but it rescans the parent container at every value it ends, which
// makes long arrays quadratic; one pass here keeps the parse linear. False when it is deeper than
// maxDepth.
bool NestingWithin(std::string_view text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                inString = false;
            }
            continue;
        }
        switch (c)
        {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth)
                {
                    return false;
                }
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return true;
}

// Builds the document as the library's own parser does (a repeated member name keeps its first
// place and takes its last value), but without its search of an object's members at every member:
// past a few members they are appended, and repeats are resolved once, when the object ends, by
// sorting its names. The library's search made an object of n members cost n^2 (80,000 members of
// 1 MB took 5 s).
class DocumentBuilder
{
public:
    explicit DocumentBuilder(Json& root) : _root(root) {}

    bool null() { return Put(nullptr), true; }
    bool boolean(bool value) { return Put(value), true; }
    bool number_integer(Json::number_integer_t value) { return Put(value), true; }
    bool number_unsigned(Json::number_unsigned_t value) { return Put(value), true; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return Put(value), true; }
    bool string(Json::string_t& value) { return Put(std::move(value)), true; }
    bool binary(Json::binary_t& value) { return Put(Json::binary(std::move(value))), true; }
    bool start_object(std::size_t) { return _open.push_back(Put(Json::object())), true; }
    bool start_array(std::size_t) { return _open.push_back(Put(Json::array())), true; }
    bool end_array() { return _open.pop_back(), true; }
    bool end_object()
    {
        ResolveRepeats(_open.back()->get_ref<Json::object_t&>());
        _open.pop_back();
        return true;
    }
    bool key(Json::string_t& name)
    {
        auto& object = _open.back()->get_ref<Json::object_t&>();
        if (object.size() <= SearchedMembers)
            for (auto& member : object)
                if (member.first == name)
                {
                    _member = &member.second;
                    return true;
                }
        object.Json::object_t::Container::emplace_back(std::move(name), nullptr);
        _member = &object.back().second;
        return true;
    }
    // The parse stops here and the reason is kept: a malformed text costs no exception, so a caller
    // that only tries (a journal read line by line) pays for none.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e)
    {
        _error = e.what();
        return false;
    }
    const std::optional<std::string>& Error() const { return _error; }

private:
    // Objects up to this many members are searched at each member, as the library does.
    static constexpr size_t SearchedMembers = 16;

    // Where a value goes: the document, the end of the open array, or the open object's member.
    template <class V>
    Json* Put(V&& value)
    {
        if (_open.empty())
        {
            _root = Json(std::forward<V>(value));
            return &_root;
        }
        Json& container = *_open.back();
        if (container.is_array())
        {
            auto& array = container.get_ref<Json::array_t&>();
            array.emplace_back(std::forward<V>(value));
            return &array.back();
        }
        *_member = Json(std::forward<V>(value));
        return _member;
    }

    static void ResolveRepeats(Json::object_t& object)
    {
        if (object.size() <= SearchedMembers + 1)
            return;  // every member was searched for before it was added
        auto& members = static_cast<Json::object_t::Container&>(object);
        std::vector<size_t> byName(members.size());
        for (size_t i = 0; i < byName.size(); ++i)
            byName[i] = i;
        std::stable_sort(byName.begin(), byName.end(),
                         [&](size_t a, size_t b) { return members[a].first < members[b].first; });
        std::vector<bool> dropped;
        for (size_t run = 0; run < byName.size();)
        {
            size_t end = run + 1;
            while (end < byName.size() && members[byName[end]].first == members[byName[run]].first)
                ++end;
            if (end - run > 1)
            {
                dropped.resize(members.size());
                members[byName[run]].second = std::move(members[byName[end - 1]].second);
                for (size_t k = run + 1; k < end; ++k)
                    dropped[byName[k]] = true;
            }
            run = end;
        }
        if (dropped.empty())
            return;
        Json::object_t kept;
        kept.reserve(members.size());
        for (size_t i = 0; i < members.size(); ++i)
            if (!dropped[i])
                kept.Json::object_t::Container::emplace_back(members[i].first, std::move(members[i].second));
        object = std::move(kept);
    }

    Json& _root;
    std::optional<std::string> _error;  // why the parse stopped
    std::vector<Json*> _open;  // the arrays and objects being read, innermost last
    Json* _member = nullptr;   // the open object's member whose value comes next
};

// The document, or none with the reason in `why`. Nothing is thrown for a text that is malformed,
// too large or too deep.
std::optional<Json> ParseOrExplain(std::string_view text, const JsonLimits& limits, std::string& why)
{
    if (text.size() > limits.maxBytes)
    {
        why = "The JSON text is larger than " + std::to_string(limits.maxBytes) + " bytes.";
        return std::nullopt;
    }
    if (!NestingWithin(text, limits.maxDepth))
    {
        why = "The JSON text is nested deeper than " + std::to_string(limits.maxDepth) + " levels.";
        return std::nullopt;
    }
    try
    {
        Json document;
        DocumentBuilder builder(document);
        Json::sax_parse(text.begin(), text.end(), &builder);
        if (builder.Error())
        {
            why = *builder.Error();
            return std::nullopt;
        }
        return document;
    }
    catch (const Json::exception& e)  // a library failure outside the builder's events
    {
        why = e.what();
        return std::nullopt;
    }
}
}  // namespace

Json ParseJson(std::string_view text, const JsonLimits& limits)
{
    std::string why;
    auto document = ParseOrExplain(text, limits, why);
    if (!document)
    {
        throw JsonException(why);
    }
    return std::move(*document);
}

std::optional<Json> TryParseJson(std::string_view text, const JsonLimits& limits)
{
    std::string why;
    return ParseOrExplain(text, limits, why);
}

std::string WriteJson(const Json& value, bool indented)
{
    return value.dump(indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

namespace
{
struct TextTooLong
{
};

// Appends to a text and stops (throws TextTooLong) where it would pass its bound.
class BoundedText final : public nlohmann::detail::output_adapter_protocol<char>
{
public:
    BoundedText(std::string& text, size_t maxBytes) : _text(text), _maxBytes(maxBytes) {}
    void write_character(char c) override
    {
        if (_text.size() >= _maxBytes)
        {
            throw TextTooLong{};
        }
        _text.push_back(c);
    }
    void write_characters(const char* s, std::size_t length) override
    {
        if (length > _maxBytes - _text.size())
        {
            throw TextTooLong{};
        }
        _text.append(s, length);
    }

private:
    std::string& _text;
    const size_t _maxBytes;
};
}  // namespace

std::optional<std::string> WriteJsonWithin(const Json& value, bool indented, size_t maxBytes)
{
    std::string text;
    try
    {
        nlohmann::detail::serializer<Json> serializer(std::make_shared<BoundedText>(text, maxBytes), ' ',
                                                      Json::error_handler_t::replace);
        serializer.dump(value, indented, false, indented ? 2 : 0);
    }
    catch (const TextTooLong&)
    {
        return std::nullopt;
    }
    return text;
}

Json JsonFloat(float value)
{
    if (!std::isfinite(value))
    {
        return Json(static_cast<double>(value));
    }
    // The shortest text of the float, read back as a double (from_chars, unlike strtod, does not
    // follow the process's locale, which may write decimals with a comma).
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double widened = 0.0;
    std::from_chars(buffer, written.ptr, widened);
    return Json(widened);
}

const Json* FindMember(const Json& object, std::string_view name, bool ignoreCase)
{
    if (!object.is_object())
    {
        return nullptr;
    }
    const auto exact = object.find(name);
    if (exact != object.end())
    {
        return &*exact;
    }
    if (ignoreCase)
    {
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            if (Detail::EqualsIgnoreCaseAscii(it.key(), name))
            {
                return &*it;
            }
        }
    }
    return nullptr;
}

Json* FindMember(Json& object, std::string_view name, bool ignoreCase)
{
    return const_cast<Json*>(FindMember(static_cast<const Json&>(object), name, ignoreCase));
}

void SetMember(Json& object, std::string_view name, Json value)
{
    if (!object.is_object())
    {
        object = Json::object();
    }
    object[std::string(name)] = std::move(value);
}

std::string ValueText(const Json& value)
{
    switch (value.type())
    {
        case Json::value_t::null:
            return {};
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        default:
            return WriteJson(value);
    }
}

bool ReadBoolLenient(const Json& value)
{
    if (value.is_boolean())
    {
        return value.get<bool>();
    }
    return value.is_string() && Detail::EqualsIgnoreCaseAscii(value.get_ref<const std::string&>(), "true");
}

void MergeInto(Json& target, const Json& source)
{
    if (!target.is_object() || !source.is_object())
    {
        target = source;
        return;
    }
    for (auto it = source.begin(); it != source.end(); ++it)
    {
        auto existing = target.find(it.key());
        if (existing != target.end() && existing->is_object() && it->is_object())
        {
            MergeInto(*existing, *it);
        }
        else
        {
            target[it.key()] = *it;
        }
    }
}

JsonValueKind KindOf(const Json& value)
{
    switch (value.type())
    {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return JsonValueKind::Null;
        case Json::value_t::boolean:
            return JsonValueKind::Bool;
        case Json::value_t::string:
            return JsonValueKind::String;
        case Json::value_t::number_integer:
        {
            const auto v = value.get<int64_t>();
            return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()
                       ? JsonValueKind::Int32
                       : JsonValueKind::Int64;
        }
        case Json::value_t::number_unsigned:
            return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                       ? JsonValueKind::Int32
                       : JsonValueKind::Int64;
        case Json::value_t::number_float:
        {
            const double d = value.get<double>();
            const float f = ToFloat(d);
            return std::isfinite(f) && JsonFloat(f).get<double>() == d ? JsonValueKind::Float
                                                                       : JsonValueKind::Double;
        }
        case Json::value_t::object:
            return JsonValueKind::Map;
        case Json::value_t::array:
        case Json::value_t::binary:
            return JsonValueKind::List;
    }
    return JsonValueKind::Null;
}

std::map<std::string, std::string> ReadStringMap(const Json& object)
{
    std::map<std::string, std::string> result;
    if (object.is_object())
    {
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            if (it->is_primitive())
            {
                result[it.key()] = ValueText(*it);
            }
        }
    }
    return result;
}

std::map<std::string, bool> ReadBoolMap(const Json& object)
{
    std::map<std::string, bool> result;
    if (object.is_object())
    {
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            if (it->is_boolean() || it->is_string())
            {
                result[it.key()] = ReadBoolLenient(*it);
            }
        }
    }
    return result;
}

}  // namespace Engine
