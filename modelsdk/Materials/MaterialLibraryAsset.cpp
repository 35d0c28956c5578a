/*
 * Turns authored JSON into the material catalogue and the table of special bricks, and answers
 * lookups by number from both. `FromJson` fills the authored lists, then `OnEnable` makes the
 * first enabled library the shared one and builds the id index and the brick table, so content has
 * to be read before enabling. Colour and shader lookups go through `materialsArray`, which holds
 * copies: a change to `materials` shows only after `Load` runs again. A bad document throws out of
 * `FromJson`, while `ProcessLibraryJson` catches the error, logs it and returns false.
 */
#include "modelsdk/Materials/MaterialLibraryAsset.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Assets
{

namespace
{

// Does not own the library. `OnEnable` sets it, and the destructor or `Dispose` clears it, so it
// does not outlive the object it points to.
MaterialLibraryAsset* g_instance = nullptr;
// The library in use when one of its loaders handed it over (`Hold`).
std::shared_ptr<MaterialLibraryAsset> g_held;

// The lenient reader: a missing key and a value that is not text both give an empty string.
// `LibraryEntry::Text` throws for the second case.
std::string Text(const Engine::Json& json, const char* key)
{
    auto it = json.find(key);
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A decimal integer of the whole text (an optional sign), as the index reads material ids.
std::optional<int> ParseDecimal(const std::string& text)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // `from_chars` takes a leading minus but no plus, so the plus is stepped over by hand: "+3"
    // gives 3.
    if (begin != end && *begin == '+')
    {
        ++begin;
        if (begin != end && *begin == '-')
            return std::nullopt;  // a second sign, which from_chars would take
    }
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text has to be used up: "12a" stops at the "a" and gives none, and a number too
    // large for an int fails through `ec`. Leading zeros are fine, so "07" is 7.
    if (ec != std::errc() || ptr != end || begin == end)
        return std::nullopt;
    return value;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because `std::equal` reads as many characters of `b` as `a`
    // has. The casts are needed since `tolower` is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y)
                                              { return std::tolower(static_cast<unsigned char>(x)) ==
                                                       std::tolower(static_cast<unsigned char>(y)); });
}

// A whole number of 32 bits, or none: a fraction or a number out of range would otherwise be cut
// down to some other id (2^32 + 3001 to 3001).
std::optional<int> WholeInt(const Engine::Json& value)
{
    // A double holds every 32-bit integer exactly, so these limits serve all three kinds of number
    // below without rounding.
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    // Tested before the signed case: an unsigned value above the signed 64-bit range would change
    // its value if it were read as `int64_t`.
    if (value.is_number_unsigned())
    {
        const auto v = value.get<std::uint64_t>();
        return v <= static_cast<std::uint64_t>(highest) ? std::optional<int>(static_cast<int>(v))
                                                        : std::nullopt;
    }
    if (value.is_number_integer())
    {
        const auto v = value.get<std::int64_t>();
        return v >= lowest && v <= highest ? std::optional<int>(static_cast<int>(v)) : std::nullopt;
    }
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        // 3001.0 passes as 3001, while 3001.5 fails the `trunc` test. The range is checked before
        // the cast, because casting a double that does not fit an int is undefined.
        return std::isfinite(v) && std::trunc(v) == v && v >= lowest && v <= highest
                   ? std::optional<int>(static_cast<int>(v))
                   : std::nullopt;
    }
    return std::nullopt;
}

// Strict, as ids are keys: a missing or null field throws just as a fraction or a text does, and
// the exception ends the reading of the whole document.
int Int(const Engine::Json& json, const char* key)
{
    auto it = json.find(key);
    const std::optional<int> value = it == json.end() ? std::nullopt : WholeInt(*it);
    if (!value)
        throw Engine::JsonException(std::string("special bricks: '") + key +
                                    "' is not a whole number of 32 bits");
    return *value;
}

// Missing and null both count as an empty list; any other value that is not an array throws. The
// result refers into `json` or to the static empty array, so it must not be used after `json` is
// gone.
const Engine::Json& Array(const Engine::Json& json, const char* key, const char* document = "special bricks")
{
    static const Engine::Json empty = Engine::Json::array();
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return empty;
    if (!it->is_array())
        throw Engine::JsonException(std::string(document) + ": '" + key + "' is not an array");
    return *it;
}

// The fields of one entry of the library's own content, read strictly: a value of the wrong kind
// refuses the library naming the entry and the field, instead of a colour of (0, 0, 0, 0) for a
// colour that is not four numbers, an entry dropped for an id that is no text, or a message of the
// JSON reader that names neither. A missing (or null) field keeps its default.
class LibraryEntry
{
public:
    // Only a reference to the JSON is kept, so the entry must not outlive it. The object check
    // here means the readers below can look up keys without repeating it.
    LibraryEntry(const Engine::Json& json, std::string where) : _json(json), _where(std::move(where))
    {
        if (!json.is_object())
            throw Engine::JsonException("material library: " + _where + " is not an object");
    }

    const Engine::Json* Find(const char* key) const
    {
        auto it = _json.find(key);
        return it == _json.end() || it->is_null() ? nullptr : &*it;
    }
    // Being `[[noreturn]]`, it lets the readers go on without an else branch: after the call in
    // `Whole`, for instance, `value` is known to be set.
    [[noreturn]] void Refuse(const char* key, const char* what) const
    {
        throw Engine::JsonException("material library: '" + std::string(key) + "' of " + _where + " " + what);
    }
    std::string Text(const char* key) const
    {
        const Engine::Json* v = Find(key);
        if (v != nullptr && !v->is_string())
            Refuse(key, "is not a text");
        return v ? v->get<std::string>() : std::string();
    }
    int Whole(const char* key, int fallback) const
    {
        const Engine::Json* v = Find(key);
        if (v == nullptr)
            return fallback;
        const std::optional<int> value = WholeInt(*v);
        if (!value)
            Refuse(key, "is not a whole number of 32 bits");
        return *value;
    }
    bool Flag(const char* key, bool fallback) const
    {
        const Engine::Json* v = Find(key);
        if (v != nullptr && !v->is_boolean())
            Refuse(key, "is not true or false");
        return v ? v->get<bool>() : fallback;
    }
    std::optional<std::array<float, 4>> Four(const char* key) const
    {
        const Engine::Json* v = Find(key);
        if (v == nullptr)
            return std::nullopt;
        // Whole numbers count as numbers too, so [1, 0, 0, 1] is accepted. The values are not
        // limited to a range.
        if (!v->is_array() || v->size() != 4 ||
            !std::all_of(v->begin(), v->end(), [](const Engine::Json& x) { return x.is_number(); }))
            Refuse(key, "is not four numbers");
        return std::array<float, 4>{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
                                    (*v)[3].get<float>()};
    }
    const Engine::Json& List(const char* key) const
    {
        // Static because a reference to it is returned and has to stay valid after the call.
        static const Engine::Json empty = Engine::Json::array();
        const Engine::Json* v = Find(key);
        if (v != nullptr && !v->is_array())
            Refuse(key, "is not an array");
        return v ? *v : empty;
    }

private:
    const Engine::Json& _json;
    std::string _where;
};

// Ids and the shape of the lists are read strictly, while texts, flags and product ids are
// lenient. It throws on the first strict error, and `ProcessLibraryJson` turns that into a logged
// failure.
MaterialLibraryAsset::BrickSet ReadBrickSet(const Engine::Json& doc)
{
    using L = MaterialLibraryAsset;
    if (!doc.is_object())
        throw Engine::JsonException("special bricks: the document is not an object");
    L::BrickSet set;
    for (const auto& b : Array(doc, "bricks"))
    {
        L::BrickData brick;
        brick.brickId = Int(b, "brickId");
        for (const auto& p : Array(b, "parts"))
        {
            L::PartData part;
            part.partId = Int(p, "partId");
            for (const auto& s : Array(p, "surfaces"))
            {
                L::SurfaceData surface;
                surface.surfacePath = Text(s, "surfacePath");
                surface.materialType = Text(s, "materialType");
                for (const auto& m : Array(s, "materialParameters"))
                    surface.materialParameters.push_back({Text(m, "name"), Text(m, "value")});
                for (const auto& f : Array(s, "flags"))
                    if (f.is_string())
                        surface.flags.push_back(f.get<std::string>());
                // Unlike a bad brick id, a bad entry here is only left out. The first test asks
                // for an integer in the JSON itself, so 10001.0 is dropped although `Int` would
                // take 3001.0 as a brick id.
                for (const auto& k : Array(s, "skus"))
                    if (k.is_number_integer())
                        if (const auto sku = WholeInt(k))
                            surface.skus.push_back(*sku);
                part.surfaces.push_back(std::move(surface));
            }
            brick.parts.push_back(std::move(part));
        }
        set.bricks.push_back(std::move(brick));
    }
    return set;
}

}  // namespace

WypdData WypdData::FromJson(const Engine::Json& json)
{
    WypdData d;
#include "modelsdk/Materials/WypdReads.inc"
    return d;
}

WypdDataSet WypdDataSet::FromJson(const Engine::Json& json)
{
    WypdDataSet set;
    // Records that are not objects are skipped, but `_DATA` itself must be an array, missing or
    // null. The third argument makes the error name this kind of document.
    for (const auto& item : Array(json, "_DATA", "colour data set"))
        if (item.is_object())
            set._DATA.push_back(WypdData::FromJson(item));
    return set;
}

bool MaterialLibraryAsset::SurfaceData::HasFlag(const std::string& flag) const
{
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The `skus` list counts only together with the "per-sku" flag. With the flag and an empty list,
// the surface is used for no product.
bool MaterialLibraryAsset::SurfaceData::UseOnSku(int skuId) const
{
    return !HasFlag("per-sku") || std::find(skus.begin(), skus.end(), skuId) != skus.end();
}

// The order of the surfaces decides: a "*" hides everything listed after it, so specific paths
// have to come first. The pointer refers into `surfaces` and is good only while that list is
// unchanged.
const MaterialLibraryAsset::SurfaceData* MaterialLibraryAsset::PartData::GetSurfaceData(const std::string& path) const
{
    for (const auto& surface : surfaces)
        if (surface.surfacePath == "*" || EqualsIgnoreCase(surface.surfacePath, path))
            return &surface;
    return nullptr;
}

// Replaces the authored lists instead of adding to them. The index and the brick table are not
// rebuilt here; `Load` and `LoadBrickSet` do that.
void MaterialLibraryAsset::FromJson(const Engine::Json& json)
{
    if (!json.is_object())
        throw Engine::JsonException("material library: the document is not an object");
    materials.clear();
    size_t index = 0;
    for (const auto& m : Array(json, "materials", "material library"))
    {
        // Until the id is read, an entry can only be named by its position, counted from 0: a
        // second entry with a numeric id is reported as "material 1". Errors in later fields use
        // the id, through `named`.
        const LibraryEntry entry(m, "material " + std::to_string(index++));
        MaterialData data;
        data.id = entry.Text("id");
        const LibraryEntry named(m, "material '" + data.id + "'");
        data.vexoName = named.Text("vexoName");
        data.shaderMode = static_cast<Shader>(named.Whole("shaderMode", 0));
        if (const auto c = named.Four("currentColor"))
            data.currentColor = Engine::Color((*c)[0], (*c)[1], (*c)[2], (*c)[3]);
        data.extended = named.Flag("extended", false);
        data.wypdSupport = static_cast<WypdSupportMode>(named.Whole("wypdSupport", 0));
        if (const auto d = named.Four("specificData"))
            data.specificData = *d;
        materials.push_back(std::move(data));
    }
    specialMaterials.clear();
    index = 0;
    for (const auto& s : Array(json, "specialMaterials", "material library"))
    {
        const LibraryEntry entry(s, "special material " + std::to_string(index++));
        SpecialMaterial special;
        special.materialId = entry.Text("materialId");
        const LibraryEntry named(s, "special material '" + special.materialId + "'");
        // Starts again for each special material, so a message gives the position within that
        // material's own list.
        size_t pipelineIndex = 0;
        for (const auto& e : named.List("materials"))
        {
            const LibraryEntry pipelineEntry(e, "pipeline entry " + std::to_string(pipelineIndex++) +
                                                    " of special material '" + special.materialId + "'");
            SpecialMaterialPipelineEntry pipeline;
            pipeline.targetPipeline =
                static_cast<ModelSDK::TargetPipeline>(pipelineEntry.Whole("targetPipeline", 0));
            pipeline.materialPath = pipelineEntry.Text("material");
            special.materials.push_back(std::move(pipeline));
        }
        specialMaterials.push_back(std::move(special));
    }
    const LibraryEntry library(json, "the library");
    const std::string bricksPath = library.Text("specialBricksJson");
    // Only the text is loaded here; `LoadBrickSet` parses it. With no path the pointer is null and
    // `LoadBrickSet` does nothing.
    specialBricksJson = bricksPath.empty() ? nullptr : Engine::Resources::LoadText(bricksPath);
}

// The first library enabled wins. A later one returns before anything is built; its index is then
// made on the first colour or shader lookup, but its special bricks are not read by any lookup.
void MaterialLibraryAsset::OnEnable()
{
    if (g_instance != nullptr)
        return;
    g_instance = this;
    Load();
    LoadBrickSet();
}

// The comparison matters: freeing a library that is not in use must leave the one in use alone.
MaterialLibraryAsset::~MaterialLibraryAsset()
{
    if (g_instance == this)
        g_instance = nullptr;
}

MaterialLibraryAsset* MaterialLibraryAsset::Instance()
{
    return g_instance;
}

// Has to follow `OnEnable`, since only the library in use is accepted. A null or other library is
// ignored and leaves the one already held in place.
void MaterialLibraryAsset::Hold(std::shared_ptr<MaterialLibraryAsset> library)
{
    if (library != nullptr && library.get() == g_instance)
        g_held = std::move(library);
}

// The held reference is moved to a local, so both globals are already clear when the library is
// freed at the end of the function.
void MaterialLibraryAsset::Dispose()
{
    if (g_instance != nullptr)
    {
        Engine::Resources::UnloadAsset(g_instance);
        g_instance = nullptr;
    }
    // Last: letting go may free the library, which then finds itself no longer in use.
    auto held = std::move(g_held);
}

// Builds an array indexed by id, with one slot for each number from 0 to the largest id: ids "1"
// and "26" give 27 slots, 25 of them empty. There is at least one slot even without a numeric id,
// so `Indexed` does not take a built index for a missing one.
void MaterialLibraryAsset::Load()
{
    int largest = 0;
    for (const auto& m : materials)
        largest = std::max(largest, ParseDecimal(m.id).value_or(0));
    materialsArray.assign(static_cast<size_t>(largest) + 1, std::nullopt);
    // Ids that are not numbers or are negative get no slot. When two ids give the same number,
    // such as "7" and "07", the later material overwrites the earlier.
    for (const auto& m : materials)
        if (auto id = ParseDecimal(m.id); id && *id >= 0)
            materialsArray[static_cast<size_t>(*id)] = m;
}

void MaterialLibraryAsset::LoadBrickSet()
{
    // A table that has been read, even an empty one, is not read again. After a failed read it is
    // still unset, so another call tries once more.
    if (!_specialBricks && specialBricksJson)
        ProcessLibraryJson(specialBricksJson->text);
}

bool MaterialLibraryAsset::ProcessLibraryJson(const std::string& json)
{
    // Everything is built in locals and moved into the member only at the end, which is what keeps
    // the old table when reading throws.
    BrickSet set;
    try
    {
        set = ReadBrickSet(Engine::Json::parse(json));
    }
    catch (const std::exception& e)
    {
        VEXOLogger::LogError(ModelSDKLogCategories::MaterialLibraryAsset,
                             std::string("Special bricks document could not be read: ") + e.what());
        return false;
    }
    std::map<int, BrickData> table;
    for (auto& brick : set.bricks)
    {
        if (table.count(brick.brickId) != 0)
        {
            VEXOLogger::LogWarning(ModelSDKLogCategories::MaterialLibraryAsset,
                                   "Duplicate special brick id " + std::to_string(brick.brickId) +
                                       ": the first entry is kept");
            continue;
        }
        const int id = brick.brickId;
        table.emplace(id, std::move(brick));
    }
    // Pointers given out earlier by `GetBrickData` refer into the table replaced here and must not
    // be used afterwards.
    _specialBricks = std::move(table);
    return true;
}

// Null means either that no table has been read or that the brick is not in it. The lookup does
// not start a read.
const MaterialLibraryAsset::BrickData* MaterialLibraryAsset::GetBrickData(int brickId) const
{
    if (!_specialBricks)
        return nullptr;
    auto it = _specialBricks->find(brickId);
    return it == _specialBricks->end() ? nullptr : &it->second;
}

// Builds the index on first use. The pointer refers to a slot of `materialsArray`, so it is good
// only until the next `Load`.
const MaterialLibraryAsset::MaterialData* MaterialLibraryAsset::Indexed(int materialId)
{
    if (materialsArray.empty())
        Load();
    if (materialId < 0 || static_cast<size_t>(materialId) >= materialsArray.size())
        return nullptr;
    const auto& entry = materialsArray[static_cast<size_t>(materialId)];
    return entry ? &*entry : nullptr;
}

// An id without a material gives white and no log entry, so a caller cannot tell it from a
// material that is white.
Engine::Color MaterialLibraryAsset::GetColor(int materialId)
{
    const MaterialData* m = Indexed(materialId);
    return m ? m->currentColor : Engine::Color(1, 1, 1, 1);
}

MaterialLibraryAsset::Shader MaterialLibraryAsset::GetShaderMode(int materialId)
{
    const MaterialData* m = Indexed(materialId);
    return m ? m->shaderMode : Shader::ShinyPlastic;
}

// Works on a copy in `ordered`, with `byId` mapping each id to its position there. A repeated id
// in the library stops the import before `materials` or the index is touched.
void MaterialLibraryAsset::ImportFromDataSet(const WypdDataSet& dataSet)
{
    std::vector<MaterialData> ordered;
    std::map<std::string, size_t> byId;
    for (const auto& m : materials)
    {
        if (!byId.emplace(m.id, ordered.size()).second)
        {
            VEXOLogger::LogError(ModelSDKLogCategories::MaterialLibraryAsset,
                                 "Material import stopped: the material id '" + m.id + "' is repeated");
            return;
        }
        ordered.push_back(m);
    }
    for (const auto& record : dataSet._DATA)
    {
        std::string key = record.YYCOLOUR;
        // Strips leading zeros so that "0024" finds the material "24". For a text of zeros only,
        // `find_first_not_of` gives `npos`, which `std::min` cuts to the length, and the key
        // becomes empty.
        key.erase(0, std::min(key.find_first_not_of('0'), key.size()));
        if (auto it = byId.find(key); it != byId.end())
        {
            ordered[it->second].vexoName = record.LN_DESC;
            continue;
        }
        MaterialData added;
        added.vexoName = record.LN_DESC;
        added.id = key;
        added.extended = true;
        // The ink effect wins over resin, and TRANSPARENT counts only together with resin. With
        // neither effect the default, ShinyPlastic, stays.
        if (record.INK_EFFECT == "X")
            added.shaderMode = Shader::InkMetal;
        else if (record.RESIN_EFFECT == "X")
            added.shaderMode = record.TRANSPARENT == "X" ? Shader::Glitter : Shader::WarmMetal;
        // Registers the new id, so a later record with the same number only renames this material.
        byId.emplace(key, ordered.size());
        ordered.push_back(std::move(added));
    }
    materials = std::move(ordered);
    // Going through the index sorts the materials by number and drops those whose id has no slot.
    // `Load` must run before the clear, as it copies from `materials`.
    Load();
    materials.clear();
    for (const auto& entry : materialsArray)
        if (entry)
            materials.push_back(*entry);
}

}  // namespace VEXO::ModelSDK::Assets
