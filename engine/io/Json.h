#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Engine
{

// JSON values keep their members in insertion (declaration) order.
using Json = nlohmann::ordered_json;

// A JSON document that cannot be read or a value that cannot be converted. `Path` names the member
// ("items[2].name") where reading failed.
class JsonException : public std::runtime_error
{
public:
    explicit JsonException(const std::string& message, std::string path = {})
        : std::runtime_error(path.empty() ? message : message + " Path '" + path + "'."),
          _message(message),
          _path(std::move(path))
    {
    }
    const std::string& Path() const { return _path; }
    const std::string& Message() const { return _message; }
    // The same failure one level further out: `segment` is a member name or "[index]".
    JsonException WithOuterSegment(std::string_view segment) const;

private:
    std::string _message;
    std::string _path;
};

// Bounds for text from outside.
struct JsonLimits
{
    size_t maxBytes = 64u * 1024u * 1024u;
    int maxDepth = 256;
};

// Parses any JSON value (a leading UTF-8 BOM is skipped). Throws JsonException on malformed text,
// text longer than maxBytes or nesting deeper than maxDepth.
Json ParseJson(std::string_view text, const JsonLimits& limits = {});
std::optional<Json> TryParseJson(std::string_view text, const JsonLimits& limits = {});

// Compact text, or indented with 2 spaces. Invalid UTF-8 in strings is replaced by U+FFFD.
std::string WriteJson(const Json& value, bool indented = false);
// The same text when it takes at most `maxBytes`, else nullopt (written no further than that):
// indented, a small document of deep lists grows by its depth at every value.
std::optional<std::string> WriteJsonWithin(const Json& value, bool indented, size_t maxBytes);

// A float stored so that it writes in its shortest 32-bit round-trip form (0.1f writes as 0.1).
Json JsonFloat(float value);

// DOM helpers -----------------------------------------------------------------------------------

// The member `name` of an object: an exact match wins, else (when ignoreCase) the first member whose
// name equals ignoring ASCII case. nullptr when absent or `object` is no object.
const Json* FindMember(const Json& object, std::string_view name, bool ignoreCase = false);
Json* FindMember(Json& object, std::string_view name, bool ignoreCase = false);

// Replaces (or adds at the end) a member of an object.
void SetMember(Json& object, std::string_view name, Json value);

// The text of a scalar: strings as they are, numbers in their JSON form, true/false, "" for null;
// objects and arrays as compact JSON.
std::string ValueText(const Json& value);

// True from JSON true or from the text "true" in any case; false otherwise.
bool ReadBoolLenient(const Json& value);

// Deep merge: members of `source` replace those of `target`, objects merge recursively, arrays and
// scalars replace.
void MergeInto(Json& target, const Json& source);

// The kind of a JSON value, telling the integer widths and float precision apart.
enum class JsonValueKind
{
    Null,
    Bool,
    String,
    Int32,
    Int64,
    Float,
    Double,
    Map,
    List,
};
JsonValueKind KindOf(const Json& value);

// Text maps and text-to-bool maps from an object (non-matching members are skipped).
std::map<std::string, std::string> ReadStringMap(const Json& object);
std::map<std::string, bool> ReadBoolMap(const Json& object);

}  // namespace Engine
