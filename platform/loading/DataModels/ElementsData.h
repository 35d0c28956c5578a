#pragma once

// Global data read before any product: element data (look-alike, alignment and special elements),
// sticker rotations and the per-product device requirements.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/io/Application.h"
#include "engine/io/JsonConverters.h"
#include "engine/io/JsonSerializer.h"
#include "instructions/Model/Values.h"

namespace ZORVPlatform
{

// A lookup index an object builds over its own lists on first use. It holds pointers into those
// lists, so a copied or moved object starts without one and builds its own; the object it came
// from drops its index too when moved from.
template <class T>
struct OwnIndex
{
    std::optional<T> value;

    OwnIndex() = default;
    OwnIndex(const OwnIndex&) noexcept {}
    OwnIndex(OwnIndex&& other) noexcept { other.value.reset(); }
    OwnIndex& operator=(const OwnIndex& other) noexcept
    {
        if (this != &other)
        {
            value.reset();
        }
        return *this;
    }
    OwnIndex& operator=(OwnIndex&& other) noexcept
    {
        if (this != &other)
        {
            value.reset();
            other.value.reset();
        }
        return *this;
    }
};

struct ConflictingBrick
{
    std::string Id;
    // True when Id is the design id written as a decimal integer.
    bool IsBrick(std::int64_t designId) const { return Id == std::to_string(designId); }
};
ZORV_JSON_FIELDS(ConflictingBrick, Id)

struct Conflict
{
    std::string Id;
    std::vector<ConflictingBrick> Bricks;
};
ZORV_JSON_FIELDS(Conflict, Id, Bricks)

class ConflictingElementsConfiguration
{
public:
    std::string Id;
    std::vector<Conflict> Conflicts;

    // The bricks that can be confused with the design; none when it has no entry. A repeated
    // conflict id keeps the first entry (and logs a warning once when the lookup is built).
    const std::vector<ConflictingBrick>* GetConflictingBricks(const std::string& designId) const;

private:
    mutable OwnIndex<std::unordered_map<std::string, const Conflict*, VEXO::QUIBLib::IdHash>> _conflicts;
};
ZORV_JSON_FIELDS(ConflictingElementsConfiguration, Id, Conflicts)

class ConflictingElementsModel
{
public:
    std::vector<ConflictingElementsConfiguration> Configurations;

    // Only the "default" configuration is consulted; the product is not used.
    const std::vector<ConflictingBrick>* GetConflictingBricks(const std::string& sku, const std::string& designId) const;
    std::map<std::string, std::vector<ConflictingBrick>> GetConflictingBricks(
        const std::vector<std::string>& designIds) const;

private:
    mutable OwnIndex<
        std::unordered_map<std::string, const ConflictingElementsConfiguration*, VEXO::QUIBLib::IdHash>>
        _configurations;
};
ZORV_JSON_FIELDS(ConflictingElementsModel, Configurations)

enum class BrickType : std::int32_t
{
    Axle = 0,
    Beam = 1,
    Panels = 2,
};

class AlignmentBrick
{
public:
    std::string DesignId;
    std::string Text;
    BrickType Type = BrickType::Axle;

    const std::string& Id() const { return DesignId; }
    // The length of Text read with either "." or "," as decimal separator (the smaller reading);
    // computed once, after which Text holds the length in invariant form. Throws
    // std::invalid_argument when Text is not a number.
    float VexoLength();

private:
    std::optional<float> _length;
};
ZORV_JSON_FIELDS(AlignmentBrick, DesignId, Text, Type)

class AlignmentElementsModel
{
public:
    std::vector<AlignmentBrick> Axels;
    std::vector<AlignmentBrick> Beams;
    std::vector<AlignmentBrick> Panels;

    void Init();
    // Axels followed by Beams (built once).
    const std::vector<AlignmentBrick*>& AllBricks();
    // The first of AllBricks with that design id (through an index built with AllBricks).
    AlignmentBrick* GetBrick(const std::string& brickId);
    // The list of the brick's kind (by its Type); none for a type outside the three kinds.
    std::vector<AlignmentBrick>* ListOfKind(const AlignmentBrick& brick);
    // The other bricks of the same kind; none for a type outside the three kinds.
    std::optional<std::vector<AlignmentBrick*>> GetConflictingBricks(const AlignmentBrick& brick);
    std::map<AlignmentBrick*, std::vector<AlignmentBrick*>> GetConflictingBricks(const std::vector<std::string>& ids);

private:
    struct Index
    {
        std::vector<AlignmentBrick*> all;
        std::unordered_map<std::string_view, AlignmentBrick*, VEXO::QUIBLib::IdHash> firstById;
    };
    OwnIndex<Index> _index;
};
ZORV_JSON_FIELDS(AlignmentElementsModel, Axels, Beams, Panels)

struct SpecialElementModel
{
    std::string DesignId;
    std::vector<std::string> PartsIds;
    std::string VideoUrl;
    std::string CoverUrl;
};
ZORV_JSON_FIELDS(SpecialElementModel, DesignId, PartsIds, VideoUrl, CoverUrl)

struct SpecialElementsModel
{
    std::vector<SpecialElementModel> SpecialElementsList;
};
ZORV_JSON_FIELDS(SpecialElementsModel, SpecialElementsList)

struct ElementsData
{
    ConflictingElementsModel ConflictingElements;
    AlignmentElementsModel AlignmentElements;
    SpecialElementsModel SpecialElements;
};
ZORV_JSON_FIELDS(ElementsData, ConflictingElements, AlignmentElements, SpecialElements)

enum class Platform : std::int32_t
{
    iOS = 0,
    Android = 1,
};
ZORV_ENUM_NAMES(Platform, iOS, Android)

struct PlatformEntry
{
    ZORVPlatform::Platform Platform = Platform::iOS;
    int Min = 0;
    int Reduced = 0;

    static auto JsonFields()
    {
        return std::tuple{Engine::Field("Platform", &PlatformEntry::Platform, Engine::JsonEnumAsName{}),
                          Engine::Field("Min", &PlatformEntry::Min), Engine::Field("Reduced", &PlatformEntry::Reduced)};
    }
};

struct SkuPerformanceConfigModel
{
    std::string SkuId;
    std::vector<PlatformEntry> Platforms;

    static ZORVPlatform::Platform RuntimePlatformToPlatform(Engine::RuntimePlatform platform);
    int GetMinRequiredMemoryInGb(Engine::RuntimePlatform platform) const;
    int GetReducedRequiredMemoryInGb(Engine::RuntimePlatform platform) const;
};
ZORV_JSON_FIELDS(SkuPerformanceConfigModel, SkuId, Platforms)

using StickerRotations = std::map<std::string, std::map<std::string, int>>;

// Readers of the global documents; each throws std::runtime_error (or Engine::JsonException,
// Engine::XmlException) for a document that does not have the format. None / empty text gives the
// empty result.
StickerRotations ParseStickerRotations(const std::optional<std::string>& xml);
std::vector<SkuPerformanceConfigModel> ParseSkuPerformanceConfig(const std::optional<std::string>& json);
// None for none or empty text; otherwise the data with the alignment kinds set.
std::shared_ptr<ElementsData> ParseElementsData(const std::optional<std::string>& json);

}  // namespace ZORVPlatform
