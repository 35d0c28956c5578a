#pragma once

// The misc-data document of a sub-model (authoring data per building instruction, path and step) and
// the animation collection that plays clips in shuffled order.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/JsonConverters.h"
#include "engine/io/JsonSerializer.h"
#include "platform/loading/DataModels/JsonMath.h"

namespace Engine
{
class AnimationClip;
}

namespace ZORVPlatform
{

enum class AnimationDirection : std::int32_t
{
    None = 0,
    Up = 1,
    Down = 2,
    Right = 3,
    Left = 4,
    Forward = 5,
    Back = 6,
};
ZORV_ENUM_NAMES(AnimationDirection, None, Up, Down, Right, Left, Forward, Back)

enum class WindowAspectRatio : std::int32_t
{
    Ratio1ON1 = 0,
    Ratio3ON4 = 1,
    Ratio4ON3 = 2,
    Ratio9ON16 = 3,
    Ratio16ON9 = 4,
};

enum class LineStyle : std::int32_t
{
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
};

// A brick animation direction by name or number; one this build does not know (newer authoring data)
// reads as None, so the brick is shown without moving rather than failing the whole document.
struct JsonAnimationDirection
{
    Engine::Json Write(const AnimationDirection& value, const Engine::JsonContext& ctx) const
    {
        return Engine::JsonEnumAsName{}.Write(value, ctx);
    }
    void Read(const Engine::Json& j, AnimationDirection& value, const Engine::JsonContext& ctx) const
    {
        value = AnimationDirection::None;
        if (j.is_number_integer())
        {
            const auto number = j.get<std::int64_t>();
            value = number >= 0 && number <= 6 ? static_cast<AnimationDirection>(number) : AnimationDirection::None;
            return;
        }
        try
        {
            Engine::JsonEnumAsName{}.Read(j, value, ctx);
        }
        catch (const std::exception&)
        {
            value = AnimationDirection::None;
        }
        // A number given as text ("7") or with a fraction part (7.0) reads without a check of its
        // range; one outside the directions is unknown as well.
        const auto number = static_cast<std::int32_t>(value);
        if (number < 0 || number > 6)
        {
            value = AnimationDirection::None;
        }
    }
};

// The distance a brick travels when its document does not say.
inline constexpr float DefaultBrickAnimationDistance = 1.8f;

struct BrickAnimationData
{
    bool operator==(const BrickAnimationData&) const = default;
    ZORVPlatform::AnimationDirection AnimationDirection = ZORVPlatform::AnimationDirection::None;
    std::string BrickId;
    float Distance = DefaultBrickAnimationDistance;

    static auto JsonFields()
    {
        using B = BrickAnimationData;
        return std::tuple{Engine::Field("AnimationDirection", &B::AnimationDirection, JsonAnimationDirection{}),
                          Engine::Field("BrickId", &B::BrickId), Engine::Field("Distance", &B::Distance)};
    }
};

struct DolletAttachment
{
    bool operator==(const DolletAttachment&) const = default;
    std::string PersistentId;
    std::string Location;
};
ZORV_JSON_FIELDS(DolletAttachment, PersistentId, Location)

struct DolletAttachmentData
{
    bool operator==(const DolletAttachmentData&) const = default;
    std::optional<std::vector<DolletAttachment>> Attachments;
};
ZORV_JSON_FIELDS(DolletAttachmentData, Attachments)

struct DolletAnimationData
{
    bool operator==(const DolletAnimationData&) const = default;
    std::optional<std::vector<std::string>> BrickIds;
    std::optional<DolletAttachmentData> AttachmentData;
    std::optional<std::vector<std::string>> WaveAnimationIdentifiers;
    std::optional<std::vector<std::string>> IdleBreakUpAnimationIdentifiers;
    std::optional<std::vector<std::string>> StartOnAHighAnimationIdentifiers;
};
ZORV_JSON_FIELDS(DolletAnimationData, BrickIds, AttachmentData, WaveAnimationIdentifiers,
                 IdleBreakUpAnimationIdentifiers, StartOnAHighAnimationIdentifiers)

// Authoring-time information about an entry; none of it is stored in documents.
struct ContentInfoModel
{
    bool operator==(const ContentInfoModel&) const = default;
    static auto JsonFields() { return std::tuple<>{}; }
};

struct BrickVisibility
{
    bool operator==(const BrickVisibility&) const = default;
    std::string id;
    std::int32_t visibility = 0;
};
ZORV_JSON_FIELDS(BrickVisibility, id, visibility)

struct AdvCalloutsVisibilityConfig
{
    bool operator==(const AdvCalloutsVisibilityConfig&) const = default;
    std::int32_t mainSubBuildVisibility = 0;
    std::int32_t currentSubBuildVisibility = 0;
    std::optional<std::vector<BrickVisibility>> bricks;

    static AdvCalloutsVisibilityConfig New();
};
ZORV_JSON_FIELDS(AdvCalloutsVisibilityConfig, mainSubBuildVisibility, currentSubBuildVisibility, bricks)

struct AdvCalloutsFocusConfig
{
    bool operator==(const AdvCalloutsFocusConfig&) const = default;
    std::int32_t focusAreaRadius = 0;
    std::optional<std::vector<Engine::Vector3>> focusArea;

    static AdvCalloutsFocusConfig New();
    static auto JsonFields()
    {
        using F = AdvCalloutsFocusConfig;
        return std::tuple{Engine::Field("focusAreaRadius", &F::focusAreaRadius),
                          Engine::Field("focusArea", &F::focusArea, JsonMath::Value{})};
    }
};

struct AdvCalloutsStep
{
    bool operator==(const AdvCalloutsStep&) const = default;
    std::optional<ContentInfoModel> info;
    std::int32_t cameraType = 0;
    Engine::Vector3 cameraPosition;
    Engine::Vector3 cameraRotation;
    std::int32_t buttonTempletId = 0;
    Engine::Vector3 widgetPosition;
    bool widgetPositionInWorldSpace = false;
    Engine::Vector2 widgetPivot;
    std::int32_t windowTempletId = 0;
    bool isWindowLinkedToButton = false;
    Engine::Vector2 windowPosition;
    Engine::Vector2 windowSize;
    bool useAspectRatio = false;
    WindowAspectRatio aspectRatio = WindowAspectRatio::Ratio1ON1;
    std::int32_t focusAreaTempletId = 0;
    std::optional<AdvCalloutsVisibilityConfig> mainView;
    std::optional<AdvCalloutsFocusConfig> mainViewFocusAreas;
    std::optional<AdvCalloutsVisibilityConfig> widgetView;
    std::optional<AdvCalloutsFocusConfig> widgetViewFocusAreas;

    // As the authoring tools make one.
    static AdvCalloutsStep New();
    // A deep copy through the engine JSON utility.
    AdvCalloutsStep Clone() const;

    static auto JsonFields()
    {
        using A = AdvCalloutsStep;
        constexpr JsonMath::Value v{};
        return std::tuple{Engine::Field("info", &A::info),
                          Engine::Field("cameraType", &A::cameraType),
                          Engine::Field("cameraPosition", &A::cameraPosition, v),
                          Engine::Field("cameraRotation", &A::cameraRotation, v),
                          Engine::Field("buttonTempletId", &A::buttonTempletId),
                          Engine::Field("widgetPosition", &A::widgetPosition, v),
                          Engine::Field("widgetPositionInWorldSpace", &A::widgetPositionInWorldSpace),
                          Engine::Field("widgetPivot", &A::widgetPivot, v),
                          Engine::Field("windowTempletId", &A::windowTempletId),
                          Engine::Field("isWindowLinkedToButton", &A::isWindowLinkedToButton),
                          Engine::Field("windowPosition", &A::windowPosition, v),
                          Engine::Field("windowSize", &A::windowSize, v),
                          Engine::Field("useAspectRatio", &A::useAspectRatio),
                          Engine::Field("aspectRatio", &A::aspectRatio),
                          Engine::Field("focusAreaTempletId", &A::focusAreaTempletId),
                          Engine::Field("mainView", &A::mainView),
                          Engine::Field("mainViewFocusAreas", &A::mainViewFocusAreas),
                          Engine::Field("widgetView", &A::widgetView),
                          Engine::Field("widgetViewFocusAreas", &A::widgetViewFocusAreas)};
    }
};

struct LineModel
{
    bool operator==(const LineModel&) const = default;
    std::optional<ContentInfoModel> info;
    std::optional<std::vector<Engine::Vector3>> points;
    LineStyle style = LineStyle::Solid;
    Engine::Color color = Engine::Color::clear();
    float size = 0;
    bool depthAware = false;

    static LineModel New();
    static auto JsonFields()
    {
        using L = LineModel;
        constexpr JsonMath::Value v{};
        return std::tuple{Engine::Field("info", &L::info),   Engine::Field("points", &L::points, v),
                          Engine::Field("style", &L::style), Engine::Field("color", &L::color, v),
                          Engine::Field("size", &L::size),   Engine::Field("depthAware", &L::depthAware)};
    }
};

struct MiscDataStep
{
    bool operator==(const MiscDataStep&) const = default;
    std::optional<std::string> id;
    std::optional<AdvCalloutsStep> advCallouts;
    std::optional<std::vector<LineModel>> lines;
    std::optional<std::vector<BrickAnimationData>> brickAnimationData;
    std::optional<std::vector<DolletAnimationData>> dolletAnimationData;
    bool shouldIgnoreStep = false;
};
ZORV_JSON_FIELDS(MiscDataStep, id, advCallouts, lines, brickAnimationData, dolletAnimationData, shouldIgnoreStep)

struct MiscDataPath
{
    bool operator==(const MiscDataPath&) const = default;
    std::optional<std::string> id;
    std::optional<std::vector<std::shared_ptr<MiscDataStep>>> steps;

    std::shared_ptr<MiscDataStep> GetMiscDataForStep(const std::string& stepId) const;
};
ZORV_JSON_FIELDS(MiscDataPath, id, steps)

struct MiscDataBuildingInstruction
{
    bool operator==(const MiscDataBuildingInstruction&) const = default;
    std::optional<std::string> id;
    std::optional<std::vector<std::shared_ptr<MiscDataPath>>> paths;
};
ZORV_JSON_FIELDS(MiscDataBuildingInstruction, id, paths)

struct MiscDataSubmodel_Old
{
    bool operator==(const MiscDataSubmodel_Old&) const = default;
    std::optional<std::string> id;
    std::optional<std::string> biLastModifiedDate;
    std::optional<std::vector<std::shared_ptr<MiscDataPath>>> paths;
    bool shouldAnimateBricks = false;

    std::shared_ptr<MiscDataPath> GetMiscDataForPath(const std::string& pathName) const;
};
ZORV_JSON_FIELDS(MiscDataSubmodel_Old, id, biLastModifiedDate, paths, shouldAnimateBricks)

struct MiscDataSubmodel
{
    bool operator==(const MiscDataSubmodel&) const = default;
    std::optional<std::string> id;
    std::optional<std::string> biLastModifiedDate;
    std::optional<std::vector<std::shared_ptr<MiscDataBuildingInstruction>>> buildingInstructions;
    bool shouldAnimateBricks = false;
    std::optional<std::string> version = std::string("2");

    MiscDataSubmodel() = default;
    // The previous layout as one building instruction with the given persistent id.
    MiscDataSubmodel(const MiscDataSubmodel_Old& old, const std::string& buildingInstructionId);

    std::shared_ptr<MiscDataBuildingInstruction> GetMiscDataForBuildingInstruction(const std::string& id) const;

    // The document text with null members left out.
    std::string ToString() const;

    // Reads either layout: with a non-empty "version" text (a string, or a number as written) the current
    // one, otherwise the previous one converted with `firstBuildingInstructionId`. Explicit nulls keep the
    // values the authoring tools give a new entry; absent members are zero (a brick's distance 1.8). Throws
    // Engine::JsonException for a document that is not valid.
    static MiscDataSubmodel Read(std::string_view json, const std::string& firstBuildingInstructionId);
};
ZORV_JSON_FIELDS(MiscDataSubmodel, id, biLastModifiedDate, buildingInstructions, shouldAnimateBricks, version)

// The text of a misc-data document's "version" member: a string as it is, a number as written; none
// for any other value or without the member. A non-empty text marks the current layout.
std::optional<std::string> MiscDataVersionText(const Engine::Json& document);

class AnimationCollection
{
public:
    AnimationCollection() = default;
    explicit AnimationCollection(std::vector<std::shared_ptr<Engine::AnimationClip>> clips);

    const std::vector<std::shared_ptr<Engine::AnimationClip>>& AnimationClips() const { return _clips; }
    void SetAnimationClips(std::vector<std::shared_ptr<Engine::AnimationClip>> clips);

    // Every clip once in a new random order before any repeats; none (with a warning) when empty.
    std::shared_ptr<Engine::AnimationClip> GetRandomClip();

private:
    std::vector<std::shared_ptr<Engine::AnimationClip>> _clips;
    std::deque<size_t> _queue;
};

}  // namespace ZORVPlatform
