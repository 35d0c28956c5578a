#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/Exceptions.h"
#include "engine/io/EnumNames.h"
#include "engine/scene/Resources.h"
#include "engine/xml/Xml.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "modelsdk/Utils/OrderedStringMap.h"

namespace Engine
{
class AssetBundle;
}

namespace VEXO::ModelSDK
{

// A version of two to four dot-separated non-negative integers.
class Version
{
public:
    Version() = default;
    explicit Version(std::vector<int> components);
    static std::optional<Version> TryParse(const std::string& text);
    // Throws FormatException.
    static Version Parse(const std::string& text);

    const std::vector<int>& Components() const { return _components; }
    std::string ToString() const;
    friend bool operator==(const Version& a, const Version& b) { return a._components == b._components; }

private:
    std::vector<int> _components;
};

// General static functions: number and text formats (always the invariant
// culture: "." decimal point, no group separator), dictionary packing, URLs,
// lists and files.
class Utils
{
public:
    // ---- text and numbers ----
    static std::vector<float> StringToFloatArray(const std::string& text);
    static std::vector<std::int32_t> StringToIntArray(const std::string& text);
    static std::string FloatArrayToString(const std::vector<float>* values);
    static std::string IntArrayToString(const std::vector<std::int32_t>* values);
    // A float in its shortest round-trip text ("1.5", "2", "1E-05").
    static std::string FloatToString(float value);
    // Parses a float (invariant culture); throws FormatException.
    static float ParseFloat(const std::string& text);
    static std::int32_t ParseInt(const std::string& text);
    // "N<decimals>" without group separators: fixed decimals, "." point.
    static std::string FormatFixed(double value, int decimals);
    static std::string TrunkFloat(float value);
    static std::string TruncateDecimalString(const std::string& text);
    static std::string SubstringNoQuotes(const std::string& text);
    static bool ConvertStringToBool(const std::string* text);
    static bool ConvertStringToBool(const std::string& text) { return ConvertStringToBool(&text); }
    static bool CompareVersions(const Version& a, const Version& b) { return a == b; }
    static float Remap(float value, float from1, float to1, float from2, float to2);

    // The value named by the text, ignoring letter case; a numeric text gives
    // that number; anything else gives the value 0.
    template <typename T>
    static T TryParseEnum(const std::string& text)
    {
        static_assert(std::is_enum_v<T>);
        using U = std::underlying_type_t<T>;
        if constexpr (Engine::HasEnumNames<T>)
        {
            if (auto parsed = Engine::TryParseEnum<T>(Trim(text), true))
                return *parsed;
        }
        else if constexpr (requires(T& out) { TryParseEnumName(std::declval<const std::string&>(), out); })
        {
            T out{};
            if (TryParseEnumName(Trim(text), out))
                return out;
        }
        if (auto number = TryParseInteger(text))
            return static_cast<T>(static_cast<U>(*number));
        return static_cast<T>(0);
    }

    // ---- vectors ----
    static Engine::Vector3 FloatArrayToVector3(const std::vector<float>* values);
    static Engine::Vector2 ReadVector2(const std::string& text);
    static Engine::Vector3 ReadVector3(const std::string& text);
    // x,y with five decimals each.
    static std::string WriteVector2(const Engine::Vector2& value);
    static std::string Vector3ToString(const Engine::Vector3& value, bool truncate);

    // ---- names and geometry helpers ----
    // Removes the engine's copy suffix "(Clone)" when the name ends with it.
    static std::string SanitizeName(const std::string& name);
    template <typename T>
    static void SanitizeObjectName(T* object)
    {
        if (object != nullptr)
            object->SetName(SanitizeName(object->GetName()));
    }
    // One axis of a shrink towards the centre of bounds (centre c, extent e):
    // c + (1 - byPercent / (2e)) (w - c). An axis of zero extent is left as it is.
    static float ScaleTowardsCentre(float w, float c, float e, float byPercent);

    // ---- dictionary packing ----
    // {"k1":"v1","k2":"v2"}: keys and values are escaped as JSON strings.
    static std::string PackDictionaryToString(const std::vector<std::string>* keys,
                                              const std::vector<std::string>* values);
    static std::string PackDictionaryToString(const OrderedStringMap* dictionary);
    static OrderedStringMap PackToDictionary(const std::vector<std::string>* keys,
                                             const std::vector<std::string>* values);
    static OrderedStringMap PairToDictionary(const std::string& key, const std::string& value);
    // The text as a JSON string literal, quotes included.
    static std::string JsonQuote(const std::string& text);

    // ---- URLs ----
    static std::string UrlCombine(const std::string& url1, const std::string& url2);
    static std::optional<std::string> JoinUriSegments(const std::string* uri,
                                                      const std::vector<std::string>* segments);

    // ---- lists ----
    template <typename T>
    static bool AreListsEqual(const std::vector<T>* a, const std::vector<T>* b)
    {
        if (a == nullptr && b == nullptr)
            return true;
        if (a == nullptr || b == nullptr)
            return false;
        if (a->size() != b->size())
            return false;
        for (std::size_t i = 0; i < a->size(); ++i)
        {
            if (!((*a)[i] == (*b)[i]))
                return false;
        }
        return true;
    }

    template <typename Set>
    static typename Set::value_type HashSetFirstElement(const Set& hashSet)
    {
        return hashSet.empty() ? typename Set::value_type{} : *hashSet.begin();
    }

    // Every element is equally likely (uniform integer index).
    template <typename T>
    static T RandomFromList(const std::vector<T>* collection)
    {
        if (collection == nullptr || collection->empty())
            return T{};
        if (collection->size() == 1)
            return collection->front();
        std::uniform_int_distribution<std::size_t> index(0, collection->size() - 1);
        return (*collection)[index(RandomEngine())];
    }

    // The engine time plus a uniform draw in [x, y].
    static float RandomTimeFromVector2(const Engine::Vector2& randomValues);

    // The random source of the list helpers (seedable for tests).
    static std::mt19937& RandomEngine();

    // ---- files and streams ----
    static void WriteMemoryStreamToFile(const std::vector<std::uint8_t>& bytes, const std::string& path);
    static std::vector<std::uint8_t> GenerateStreamFromString(const std::string& text);
    // An XML writer: indented with tabs, UTF-8 without byte-order mark, new lines
    // written as character references, one root element; the declaration
    // (standalone "no") only with writeStartDocument. The text is the writer's.
    static std::unique_ptr<Engine::XmlWriter> CreateXmlWriter(bool writeStartDocument);
    // The data folder in force (the application's read-only data folder).
    static void SetDataFolder(std::string folder);
    static const std::string& DataFolder();
    // <data folder>/Resources/<fileName>.xml; the name must stay inside that folder.
    static void WriteXmlToFile(const std::vector<std::uint8_t>& bytes, const std::string& fileName);
    // Bytes of <data folder>/OfflineFiles/<path>; the path must stay inside that folder.
    static std::vector<std::uint8_t> LoadFileBytes(const std::string& path);

    // An engine content bundle from <data folder>/OfflineFiles/<path>; a missing
    // file is logged and raises FileNotFoundException.
    static std::shared_ptr<Engine::AssetBundle> CreateFileSystemBundle(const std::string& path);
    // An engine content bundle from the bytes of a resource; none without one.
    static std::shared_ptr<Engine::AssetBundle> CreateResourceBundle(const std::string& path);

    // The resource of type T at path (a template object, a component on a template's root, a
    // text asset or a data asset), or with clone a new copy of it: a copied object hierarchy in
    // the scene, or a new asset with the same contents. None when there is no such resource.
    template <class T>
    static auto LoadObjectFromResources(const std::string& path, bool clone)
    {
        auto loaded = Engine::Resources::Load<T>(path);
        if (!clone || loaded == nullptr)
        {
            return loaded;
        }
        if constexpr (std::is_same_v<T, Engine::GameObject>)
        {
            return Engine::Instantiate(loaded);
        }
        else if constexpr (std::is_base_of_v<Engine::Component, T>)
        {
            Engine::GameObject* copy = Engine::Instantiate(loaded->gameObject());
            return copy->template GetComponent<T>();
        }
        else
        {
            return std::make_shared<T>(*loaded);
        }
    }

    static void ProfilerStartSample(const std::string& name) { (void)name; }
    static void ProfilerEndSample() {}

    static std::string Trim(const std::string& text);
    static std::optional<long long> TryParseInteger(const std::string& text);
};

}  // namespace VEXO::ModelSDK
