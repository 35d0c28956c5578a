#include "engine/io/KeyValueStore.h"

#include <cmath>
#include <limits>

#include "engine/core/Debug.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/FloatConvert.h"
#include "engine/io/IOError.h"
#include "engine/io/Json.h"
#include "engine/io/TextEncoding.h"

namespace Engine
{

namespace
{
constexpr int kFormatVersion = 1;
constexpr JsonLimits kLimits{256u * 1024u * 1024u, 8};

// A key or text as the file holds it. JSON text is UTF-8, so the writer would replace a sequence that
// isn't at the next save; replacing it here (U+FFFD each) keeps what a read gives the same before and
// after a reopen, and a key found under the name it was set with.
std::string AsStored(std::string_view text)
{
    if (Text::IsValidUtf8(text))
    {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t pos = 0; pos < text.size();)
    {
        Text::AppendUtf8(out, Text::NextCodePoint(text, pos));
    }
    return out;
}
}  // namespace

KeyValueStore::KeyValueStore(std::filesystem::path file) : _file(std::move(file))
{
    Load();
}

void KeyValueStore::Load()
{
    if (!File::Exists(_file))
    {
        return;
    }
    const std::string text = File::ReadAllText(_file);
    auto document = TryParseJson(text, kLimits);
    if (!document || !document->is_object())
    {
        // Keep the damaged file for inspection instead of overwriting it at the next save.
        const std::filesystem::path aside(_file.string() + ".corrupt");
        if (!KeepAside(Aside::Move))
        {
            Debug::LogWarning("The preferences file '" + _file.string() +
                              "' could not be read, nor moved to '" + aside.string() +
                              "'; the preferences start empty, and the next save moves it there first.");
            return;
        }
        Debug::LogWarning("The preferences file '" + _file.string() +
                          "' could not be read; it was moved to '" + aside.string() +
                          "' and the preferences start empty.");
        return;
    }
    // Entries (or whole sections) of a type the store doesn't hold: the next save would write the
    // file without them, so the file as it was is kept beside it first.
    std::size_t unreadable = 0;
    auto readSection = [&](const char* name, auto&& store)
    {
        const Json* section = FindMember(*document, name);
        if (section == nullptr)
        {
            return;
        }
        if (!section->is_object())
        {
            ++unreadable;
            return;
        }
        for (auto it = section->begin(); it != section->end(); ++it)
        {
            // A key holds one value: a key an earlier section gave a value loses that value here.
            const bool repeated = _values.find(it.key()) != _values.end();
            if (!store(it.key(), *it) || repeated)
            {
                ++unreadable;
            }
        }
    };
    readSection("strings",
                [&](const std::string& key, const Json& v)
                {
                    if (!v.is_string())
                    {
                        return false;
                    }
                    _values[key] = v.get<std::string>();
                    return true;
                });
    readSection("ints",
                [&](const std::string& key, const Json& v)
                {
                    if (!v.is_number_integer())
                    {
                        return false;
                    }
                    const auto n = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT64_MAX}
                                       ? INT64_MAX
                                       : v.get<int64_t>();
                    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                    {
                        return false;
                    }
                    _values[key] = static_cast<int32_t>(n);
                    return true;
                });
    readSection("floats",
                [&](const std::string& key, const Json& v)
                {
                    if (v.is_number())
                    {
                        _values[key] = ToFloat(v.get<double>());
                        return true;
                    }
                    if (!v.is_string())
                    {
                        return false;
                    }
                    const auto& text = v.get_ref<const std::string&>();
                    if (text == "NaN")
                    {
                        _values[key] = std::numeric_limits<float>::quiet_NaN();
                        return true;
                    }
                    if (text == "Infinity" || text == "-Infinity")
                    {
                        _values[key] =
                            (text[0] == '-' ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
                        return true;
                    }
                    return false;
                });
    // A section of another name ("bools", say, from a later version of the store) is as much a type
    // the store doesn't hold: the next save would leave it out.
    for (auto it = document->begin(); it != document->end(); ++it)
    {
        const std::string& name = it.key();
        if (name != "version" && name != "strings" && name != "ints" && name != "floats")
        {
            unreadable += it->is_object() && !it->empty() ? it->size() : 1;
        }
    }
    if (unreadable > 0)
    {
        const std::filesystem::path aside(_file.string() + ".corrupt");
        if (!KeepAside(Aside::Copy))
        {
            Debug::LogWarning(
                "The preferences file '" + _file.string() + "' holds " + std::to_string(unreadable) +
                " entries that could not be read; they are left out, and the file as it was could "
                "not be copied to '" +
                aside.string() + "' yet: the next save copies it there first.");
            return;
        }
        Debug::LogWarning(
            "The preferences file '" + _file.string() + "' holds " + std::to_string(unreadable) +
            " entries that could not be read; they are left out, and the file as it was is kept as '" +
            aside.string() + "'.");
    }
}

// The file as it was, put beside it before a save replaces it. One that cannot be put there now (a
// full disk, a folder at the name) is put there by the next save, which fails while it cannot:
// failing here, the store could not even be read, and saving without it would lose what the store
// could not read.
bool KeyValueStore::KeepAside(Aside how)
{
    const std::filesystem::path aside(_file.string() + ".corrupt");
    try
    {
        if (how == Aside::Move)
        {
            File::Move(_file, aside, true);
        }
        else
        {
            File::Copy(_file, aside, true);
        }
        _aside = Aside::None;
        return true;
    }
    catch (const std::exception&)
    {
        _aside = how;
        return false;
    }
}

void KeyValueStore::SetString(std::string_view key, std::string_view value)
{
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(AsStored(key), Value(AsStored(value)));
    _dirty = true;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const
{
    std::lock_guard lock(_mutex);
    auto it = _values.find(AsStored(key));
    if (it != _values.end())
    {
        if (const auto* s = std::get_if<std::string>(&it->second))
        {
            return *s;
        }
    }
    return std::string(defaultValue);
}

void KeyValueStore::SetInt(std::string_view key, int32_t value)
{
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(AsStored(key), Value(value));
    _dirty = true;
}

int32_t KeyValueStore::GetInt(std::string_view key, int32_t defaultValue) const
{
    std::lock_guard lock(_mutex);
    auto it = _values.find(AsStored(key));
    if (it != _values.end())
    {
        if (const auto* v = std::get_if<int32_t>(&it->second))
        {
            return *v;
        }
    }
    return defaultValue;
}

void KeyValueStore::SetFloat(std::string_view key, float value)
{
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(AsStored(key), Value(value));
    _dirty = true;
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const
{
    std::lock_guard lock(_mutex);
    auto it = _values.find(AsStored(key));
    if (it != _values.end())
    {
        if (const auto* v = std::get_if<float>(&it->second))
        {
            return *v;
        }
    }
    return defaultValue;
}

bool KeyValueStore::HasKey(std::string_view key) const
{
    std::lock_guard lock(_mutex);
    return _values.find(AsStored(key)) != _values.end();
}

void KeyValueStore::DeleteKey(std::string_view key)
{
    std::lock_guard lock(_mutex);
    auto it = _values.find(AsStored(key));
    if (it != _values.end())
    {
        _values.erase(it);
        _dirty = true;
    }
}

void KeyValueStore::DeleteAll()
{
    std::lock_guard lock(_mutex);
    if (!_values.empty())
    {
        _values.clear();
        _dirty = true;
    }
}

bool KeyValueStore::HasUnsavedChanges() const
{
    std::lock_guard lock(_mutex);
    return _dirty;
}

void KeyValueStore::Save()
{
    std::lock_guard lock(_mutex);
    if (!_dirty)
    {
        return;
    }
    if (_aside != Aside::None)
    {
        const Aside how = _aside;
        if (!KeepAside(how))
        {
            throw IOException(IOErrorKind::IO,
                              "The preferences file '" + _file.string() +
                                  "' is not saved: the file as it was could not be " +
                                  (how == Aside::Move ? "moved" : "copied") + " to '" + _file.string() +
                                  ".corrupt' first.",
                              _file.string());
        }
    }
    Json strings = Json::object();
    Json ints = Json::object();
    Json floats = Json::object();
    for (const auto& [key, value] : _values)
    {
        if (const auto* s = std::get_if<std::string>(&value))
        {
            strings[key] = *s;
        }
        else if (const auto* i = std::get_if<int32_t>(&value))
        {
            ints[key] = *i;
        }
        else
        {
            const float f = std::get<float>(value);
            // JSON has no NaN or infinities: those are written as text.
            floats[key] = std::isfinite(f) ? JsonFloat(f)
                                           : Json(std::isnan(f) ? "NaN"
                                                  : f > 0       ? "Infinity"
                                                                : "-Infinity");
        }
    }
    Json document = Json::object();
    document["version"] = kFormatVersion;
    document["strings"] = std::move(strings);
    document["ints"] = std::move(ints);
    document["floats"] = std::move(floats);
    if (!_file.parent_path().empty())
    {
        Directory::CreateDirectory(_file.parent_path());
    }
    File::WriteAllText(_file, WriteJson(document));
    _dirty = false;
}

}  // namespace Engine
