/*
 * Answers lookups over the global element data and parses the documents it comes from.
 * ParseElementsData deserializes the JSON and then runs Init, which sets the brick kinds that the
 * alignment lookups depend on. The conflict and alignment models build their indexes on the first
 * lookup and keep them; these hold pointers into the models' own lists, so the lists have to stay
 * unchanged from then on. Sticker rotations come from XML and the device requirements from JSON,
 * both without shared state.
 */
#include "platform/loading/DataModels/ElementsData.h"

#include <algorithm>
#include <stdexcept>

#include "engine/io/JsonConverters.h"
#include "engine/io/NumberFormat.h"
#include "engine/xml/Xml.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform
{

namespace
{
// Category of the duplicate warnings below; it is a literal of its own and not one of the
// ZORVPlatformLogCategories constants.
constexpr const char* LogName = "ZORVPlatform.GlobalData";
}


const std::vector<ConflictingBrick>* ConflictingElementsConfiguration::GetConflictingBricks(
    const std::string& designId) const
{
    // The index is mutable so that this const method can fill it on the first call. A conflict
    // added to Conflicts later is not found, and a reallocation of that vector would invalidate
    // the stored pointers.
    auto& index = _conflicts.value;
    if (!index)
    {
        index.emplace();
        for (const auto& conflict : Conflicts)
        {
            // emplace leaves an existing key alone and reports false, which is what makes the
            // first entry win.
            if (!index->emplace(conflict.Id, &conflict).second)
            {
                VEXO::ModelSDK::VEXOLogger::LogWarning(LogName, "Conflict '{0}' is listed twice; the first is used",
                                                       conflict.Id);
            }
        }
    }
    auto it = index->find(designId);
    return it == index->end() ? nullptr : &it->second->Bricks;
}

// Finds the configuration through an index by id, then leaves the design lookup to that
// configuration's own index. The result is null both when there is no "default" configuration and
// when it does not list the design. The returned pointer refers to data owned by this model.
const std::vector<ConflictingBrick>* ConflictingElementsModel::GetConflictingBricks(const std::string&,
                                                                                  const std::string& designId) const
{
    auto& index = _configurations.value;
    if (!index)
    {
        index.emplace();
        for (const auto& configuration : Configurations)
        {
            if (!index->emplace(configuration.Id, &configuration).second)
            {
                VEXO::ModelSDK::VEXOLogger::LogWarning(
                    LogName, "Conflict configuration '{0}' is listed twice; the first is used", configuration.Id);
            }
        }
    }
    auto it = index->find("default");
    return it == index->end() ? nullptr : it->second->GetConflictingBricks(designId);
}

std::map<std::string, std::vector<ConflictingBrick>> ConflictingElementsModel::GetConflictingBricks(
    const std::vector<std::string>& designIds) const
{
    std::map<std::string, std::vector<ConflictingBrick>> result;
    for (const auto& id : designIds)
    {
        // The empty product is fine because the called overload ignores that argument. Designs
        // without an entry are left out of the result instead of getting an empty list, and the
        // lists found are copied.
        if (const auto* bricks = GetConflictingBricks(std::string(), id))
        {
            result[id] = *bricks;
        }
    }
    return result;
}

float AlignmentBrick::VexoLength()
{
    if (_length)
    {
        return *_length;
    }
    // Static, so the culture is constructed once and shared by later calls.
    static const Engine::CultureInfo commaDecimal("de-DE");
    const auto withComma = Engine::Number::TryParseDouble(Text, commaDecimal);
    const auto withPoint = Engine::Number::TryParseDouble(Text, Engine::CultureInfo::InvariantCulture());
    if (!withComma && !withPoint)
    {
        throw std::invalid_argument("The length '" + Text + "' is not a number");
    }
    double value = 0;
    // When both readings succeed, the separator of the other culture may have been taken for digit
    // grouping, which makes the number larger. For "2,5" the comma reading is 2.5; a point reading
    // that skips the comma gives 25, and the minimum picks 2.5.
    if (withComma && withPoint)
    {
        value = std::min(*withComma, *withPoint);
    }
    else
    {
        value = withComma ? *withComma : *withPoint;
    }
    // Cached before Text is rewritten; later calls return this value and do not look at Text
    // again, even if it has been changed since.
    _length = static_cast<float>(value);
    Text = Engine::Number::ToString(*_length);
    return *_length;
}

// Sets Type from the list a brick is in, overriding what the document said. ListOfKind goes by
// Type, so without this step a panel left at the default Axle would be compared with the axles.
void AlignmentElementsModel::Init()
{
    for (auto& b : Axels)
    {
        b.Type = BrickType::Axle;
    }
    for (auto& b : Beams)
    {
        b.Type = BrickType::Beam;
    }
    for (auto& b : Panels)
    {
        b.Type = BrickType::Panels;
    }
}

// Panels are not part of the index, so GetBrick does not find an id that occurs only there.
// Changing one of the indexed lists after the first call would leave the stored pointers stale.
const std::vector<AlignmentBrick*>& AlignmentElementsModel::AllBricks()
{
    auto& index = _index.value;
    if (!index)
    {
        index.emplace();
        for (auto& b : Axels)
        {
            index->all.push_back(&b);
        }
        for (auto& b : Beams)
        {
            index->all.push_back(&b);
        }
        for (AlignmentBrick* b : index->all)
        {
            // emplace keeps the first brick of an id, so an axle wins over a beam with the same
            // id. The keys are views of each brick's DesignId, which therefore must not change
            // once indexed.
            index->firstById.emplace(b->DesignId, b);
        }
    }
    return index->all;
}

AlignmentBrick* AlignmentElementsModel::GetBrick(const std::string& brickId)
{
    // Called for its effect: it makes sure _index has a value before the next line dereferences
    // it.
    AllBricks();
    const auto& firstById = _index.value->firstById;
    const auto found = firstById.find(brickId);
    return found == firstById.end() ? nullptr : found->second;
}

std::vector<AlignmentBrick>* AlignmentElementsModel::ListOfKind(const AlignmentBrick& brick)
{
    switch (brick.Type)
    {
    case BrickType::Axle:
        return &Axels;
    case BrickType::Beam:
        return &Beams;
    case BrickType::Panels:
        return &Panels;
    default:
        return nullptr;
    }
}

std::optional<std::vector<AlignmentBrick*>> AlignmentElementsModel::GetConflictingBricks(const AlignmentBrick& brick)
{
    std::vector<AlignmentBrick>* list = ListOfKind(brick);
    if (!list)
    {
        return std::nullopt;
    }
    std::vector<AlignmentBrick*> others;
    for (auto& b : *list)
    {
        // Compares addresses, not ids. The brick has to be an element of this model's list; a copy
        // of it would get its own original back as a conflict. A brick alone in its list gives an
        // empty vector, not none.
        if (&b != &brick)
        {
            others.push_back(&b);
        }
    }
    return others;
}

// Keyed by the brick's address, so the order of the map is not that of the ids, and an id given
// twice yields one entry. Ids that GetBrick does not find are skipped.
std::map<AlignmentBrick*, std::vector<AlignmentBrick*>> AlignmentElementsModel::GetConflictingBricks(
    const std::vector<std::string>& ids)
{
    std::map<AlignmentBrick*, std::vector<AlignmentBrick*>> result;
    for (const auto& id : ids)
    {
        if (AlignmentBrick* b = GetBrick(id))
        {
            if (auto others = GetConflictingBricks(*b))
            {
                result[b] = *others;
            }
        }
    }
    return result;
}

Platform SkuPerformanceConfigModel::RuntimePlatformToPlatform(Engine::RuntimePlatform platform)
{
    // Whatever is not Android counts as iOS, desktop platforms included.
    return platform == Engine::RuntimePlatform::Android ? Platform::Android : Platform::iOS;
}

int SkuPerformanceConfigModel::GetMinRequiredMemoryInGb(Engine::RuntimePlatform platform) const
{
    const Platform p = RuntimePlatformToPlatform(platform);
    for (const auto& e : Platforms)
    {
        // The first entry for the platform decides; a platform without an entry ends at the 0
        // below.
        if (e.Platform == p)
        {
            return e.Min;
        }
    }
    return 0;
}

int SkuPerformanceConfigModel::GetReducedRequiredMemoryInGb(Engine::RuntimePlatform platform) const
{
    const Platform p = RuntimePlatformToPlatform(platform);
    for (const auto& e : Platforms)
    {
        if (e.Platform == p)
        {
            return e.Reduced;
        }
    }
    return 0;
}

// Maps sheet to sticker to rotation. A child with sheet "1", sticker "4" and the text 90 is stored
// as result["1"]["4"] = 90; a later child with the same pair overwrites it. No text at all gives
// an empty map, whereas an empty text still goes to the XML parser.
StickerRotations ParseStickerRotations(const std::optional<std::string>& xml)
{
    StickerRotations result;
    if (!xml)
    {
        return result;
    }
    const Engine::XmlDocument document = Engine::XmlDocument::Parse(*xml);
    const Engine::XmlNode root = document.DocumentElement();
    if (!root || root.LocalName() != "rotations")
    {
        throw std::runtime_error("The sticker rotations have no \"rotations\" root");
    }
    for (const Engine::XmlNode child : root.ChildElements())
    {
        // A child without attributes is passed over, but one that has some must carry both
        // required ones, or the whole read fails.
        if (!child.HasAttributes())
        {
            continue;
        }
        if (!child.HasAttribute("sheet") || !child.HasAttribute("sticker"))
        {
            throw std::runtime_error("A sticker rotation lacks its \"sheet\" or \"sticker\" attribute");
        }
        const auto rotation = child.InnerInt();
        if (!rotation)
        {
            throw std::runtime_error("The sticker rotation '" + child.InnerText() + "' is not an integer");
        }
        result[std::string(child.Attribute("sheet").Value())][std::string(child.Attribute("sticker").Value())] =
            *rotation;
    }
    return result;
}

std::vector<SkuPerformanceConfigModel> ParseSkuPerformanceConfig(const std::optional<std::string>& json)
{
    if (!json || json->empty())
    {
        return {};
    }
    return Engine::JsonConvert::DeserializeObject<std::vector<SkuPerformanceConfigModel>>(*json);
}

std::shared_ptr<ElementsData> ParseElementsData(const std::optional<std::string>& json)
{
    if (!json || json->empty())
    {
        return nullptr;
    }
    auto data = std::make_shared<ElementsData>(Engine::JsonUtility::FromJson<ElementsData>(*json));
    // Has to run before the data is handed out, as the kinds are needed by the conflict lookup.
    data->AlignmentElements.Init();
    return data;
}

}  // namespace ZORVPlatform
