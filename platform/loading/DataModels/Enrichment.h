/*
 * Describes the enrichment document as plain structs together with the mapping of their members to
 * JSON. EnrichmentDataModel is the root: Parse fills it and its Paths, each StoryData holds story
 * items, and an item can carry augmentations. Simple structs declare their members through a
 * macro, while those that need a converter or inherited fields have a JsonFields function. Items
 * and augmentations are held by shared pointers to abstract bases, and their lists can contain
 * null entries, which a reader of the data has to check for.
 */
#pragma once

// The enrichment (story) document of a sub-model: story paths with their items and augmentations,
// custom cameras, choose-your-path moments and a configuration block.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/DateTime.h"
#include "engine/io/JsonConverters.h"
#include "engine/io/JsonSerializer.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/DataModels/JsonMath.h"

namespace ZORVPlatform::Enrichment
{

// The same text as ZORVPlatformLogCategories::Glimr, repeated here; unknown item and augmentation
// types are logged under it.
inline constexpr const char* LogCategory = "ZORVPlatform.Glimr";

struct EnrichmentText
{
    bool operator==(const EnrichmentText&) const = default;
    // Starts as a present, empty text; none is a separate state that IsEmpty treats the same way.
    // Equality does tell them apart, so none and "" are not equal.
    std::optional<std::string> Text = std::string();
    bool IsEmpty() const { return !Text || Text->empty(); }
};
// Lists the members that take part in JSON. A member added to the struct but not to this list is
// neither read nor written, and the same holds for the other lists in this header.
ZORV_JSON_FIELDS(EnrichmentText, Text)

struct EOAHPathConfiguration
{
    bool operator==(const EOAHPathConfiguration&) const = default;
    bool Enabled = false;
    std::string VideoUrl;
    std::string VideoCoverImage;
    std::string TrackingName;
};
ZORV_JSON_FIELDS(EOAHPathConfiguration, Enabled, VideoUrl, VideoCoverImage, TrackingName)

struct EOAHVideoConfiguration
{
    bool operator==(const EOAHVideoConfiguration&) const = default;
    std::string Url;
    std::string CoverImage;
    std::string TrackingName;
};
ZORV_JSON_FIELDS(EOAHVideoConfiguration, Url, CoverImage, TrackingName)

struct EnrichmentConfiguration
{
    bool operator==(const EnrichmentConfiguration&) const = default;
    // Starts true, as does DisablePathCardCheckmark, while the two flags after it start false; an
    // object built in code has bag logic disabled unless this is cleared.
    bool DisableZorvBagLogic = true;
    bool ImagesFillContainer = false;
    bool LockProgression = false;
    std::string IntroVideoURL;
    std::string IntroVideoCoverURL;
    std::string AmbientMusic;
    int OverrideNPSCompletion = 100;
    // May be null. The defaulted equality compares the pointer and not the theme behind it, so two
    // configurations with separately read themes are unequal even when the contents match.
    std::shared_ptr<ZORVPlatform::FranchiseData> ColorTheme;
    bool DisablePathCardCheckmark = true;
};
ZORV_JSON_FIELDS(EnrichmentConfiguration, DisableZorvBagLogic, ImagesFillContainer, LockProgression, IntroVideoURL,
                 IntroVideoCoverURL, AmbientMusic, OverrideNPSCompletion, ColorTheme, DisablePathCardCheckmark)

struct ExtraView
{
    bool operator==(const ExtraView&) const = default;
    std::string ExtraViewGuid;
    std::string CustomCameraGuid;
};
ZORV_JSON_FIELDS(ExtraView, ExtraViewGuid, CustomCameraGuid)

struct AdvancedCameraStep
{
    bool operator==(const AdvancedCameraStep&) const = default;
    std::string StepGuid;
    std::string CustomCameraGuid;
    // None and an empty list are different states: EnrichmentDataModel::ToString leaves out
    // members that are null, while an empty list is not null.
    std::optional<std::vector<ExtraView>> ExtraViews;
};
ZORV_JSON_FIELDS(AdvancedCameraStep, StepGuid, CustomCameraGuid, ExtraViews)

struct CameraFitting
{
    bool operator==(const CameraFitting&) const = default;
    Engine::Vector3 Min;
    Engine::Vector3 Max;
    // Written by hand in place of the macro because the vectors need the JsonMath::Value
    // converter, which is given per field.
    static auto JsonFields()
    {
        return std::tuple{Engine::Field("Min", &CameraFitting::Min, JsonMath::Value{}),
                          Engine::Field("Max", &CameraFitting::Max, JsonMath::Value{})};
    }
};

struct CustomCamera
{
    bool operator==(const CustomCamera&) const = default;
    std::string CameraGuid;
    // None when the camera has no fitting box; the position and rotation below are present in any
    // case.
    std::optional<CameraFitting> Fitting;
    Engine::Vector3 CameraPosition;
    Engine::Quaternion CameraRotation;
    static auto JsonFields()
    {
        using C = CustomCamera;
        return std::tuple{Engine::Field("CameraGuid", &C::CameraGuid), Engine::Field("Fitting", &C::Fitting),
                          Engine::Field("CameraPosition", &C::CameraPosition, JsonMath::Value{}),
                          Engine::Field("CameraRotation", &C::CameraRotation, JsonMath::Value{})};
    }
};

// Steps and cameras are separate lists: a step, or one of its extra views, names a camera by
// CustomCameraGuid, to be matched with the CameraGuid of an entry in CustomCameras. Nothing here
// checks that such a camera exists.
struct AdvancedCameraControls
{
    bool operator==(const AdvancedCameraControls&) const = default;
    std::vector<AdvancedCameraStep> Steps;
    std::vector<CustomCamera> CustomCameras;
};
ZORV_JSON_FIELDS(AdvancedCameraControls, Steps, CustomCameras)

struct Choice
{
    bool operator==(const Choice&) const = default;
    std::string Identifier;
    std::string ImageUrl;

    // Has to be declared because the other constructor suppresses the implicit one, and a Choice
    // read from JSON starts out default-constructed before its members are set.
    Choice() = default;
    Choice(const std::optional<std::string>& imageUrl, const std::optional<std::string>& subModelImageUrl,
           const std::optional<std::string>& biNodeUuid, const std::optional<std::string>& subModelName);
};
ZORV_JSON_FIELDS(Choice, Identifier, ImageUrl)

struct StoryChoices
{
    bool operator==(const StoryChoices&) const = default;
    std::string ChoiceNodeUuid;
    std::string BackgroundImageUrl;
    std::vector<Choice> Choices;
};
ZORV_JSON_FIELDS(StoryChoices, ChoiceNodeUuid, BackgroundImageUrl, Choices)

// ---- augmentations -------------------------------------------------------------------------------

struct StoryItemAugmentationData
{
    // In the document this text selects the class to create. The derived structs do not set it, so
    // an object made in code has an empty Type until the caller assigns the registered name.
    std::string Type;
    std::string Name;

    // The virtual members make the struct polymorphic, which the writer relies on when it looks up
    // the class with typeid.
    virtual ~StoryItemAugmentationData() = default;
    // Decides whether a read augmentation is kept: when true, the list gets a null pointer in its
    // place.
    virtual bool IsEmpty() const = 0;
};
ZORV_JSON_FIELDS(StoryItemAugmentationData, Type, Name)

struct StoryItemAugmentationTitle
{
    bool operator==(const StoryItemAugmentationTitle&) const = default;
    std::string Uid;
    std::string Title;
    std::string Url;
};
ZORV_JSON_FIELDS(StoryItemAugmentationTitle, Uid, Title, Url)

struct StoryItemPopupButton
{
    bool operator==(const StoryItemPopupButton&) const = default;
    std::optional<EnrichmentText> Headline;
    std::optional<StoryItemAugmentationTitle> BackgroundImageReference;
    // Tests presence only. A Headline that is present with an empty text makes the button count as
    // not empty; the IsEmpty methods of the augmentations below work the same way.
    bool IsEmpty() const { return !Headline && !BackgroundImageReference; }
};
ZORV_JSON_FIELDS(StoryItemPopupButton, Headline, BackgroundImageReference)

struct StoryItemAugmentationHeadline : StoryItemAugmentationData
{
    std::optional<EnrichmentText> Text;
    std::optional<EnrichmentText> Subtitle;
    bool IsEmpty() const override { return !Text && !Subtitle; }
};
// The derived form of the macro names the base as well, so that Type and Name are read and written
// along with the members listed.
ZORV_JSON_FIELDS_DERIVED(StoryItemAugmentationHeadline, StoryItemAugmentationData, Text, Subtitle)

struct StoryItemAugmentationNavigationButtons : StoryItemAugmentationData
{
    std::optional<EnrichmentText> BackButtonText;
    std::optional<EnrichmentText> ContinueButtonText;
    bool IsEmpty() const override { return !BackButtonText && !ContinueButtonText; }
};
ZORV_JSON_FIELDS_DERIVED(StoryItemAugmentationNavigationButtons, StoryItemAugmentationData, BackButtonText,
                         ContinueButtonText)

struct StoryItemAugmentationPopup : StoryItemAugmentationData
{
    std::optional<StoryItemPopupButton> LeftTriggerButton;
    std::optional<StoryItemPopupButton> CenterTriggerButton;
    std::optional<StoryItemPopupButton> RightTriggerButton;
    std::optional<StoryItemPopupButton> BrickSeperatorButton;
    std::optional<EnrichmentText> LegalSubtitle;
    bool IsEmpty() const override
    {
        // A new optional member has to be added to this test too, or a popup that carries nothing
        // else would be dropped on reading.
        return !LeftTriggerButton && !CenterTriggerButton && !RightTriggerButton && !BrickSeperatorButton &&
               !LegalSubtitle;
    }
};
ZORV_JSON_FIELDS_DERIVED(StoryItemAugmentationPopup, StoryItemAugmentationData, LeftTriggerButton,
                         CenterTriggerButton, RightTriggerButton, BrickSeperatorButton, LegalSubtitle)

// Reads a list of augmentations by their exact "Type"; an unknown type is logged and fails the read,
// an empty augmentation is read as a none entry.
struct StoryItemAugmentationConverter
{
    // The converter handles the list as one value, which is why Read deals with JSON null and with
    // non-array input itself.
    static constexpr bool takesWholeMember = true;
    Engine::Json Write(const std::vector<std::shared_ptr<StoryItemAugmentationData>>& list,
                       const Engine::JsonContext& ctx) const;
    void Read(const Engine::Json& j, std::vector<std::shared_ptr<StoryItemAugmentationData>>& list,
              const Engine::JsonContext& ctx) const;
};

// ---- story items ---------------------------------------------------------------------------------

struct StoryItemData
{
    std::string Type;
    // Can hold null pointers, for JSON nulls and for augmentations that were empty when read, so
    // check an entry before using it.
    std::vector<std::shared_ptr<StoryItemAugmentationData>> Augmentations;
    std::string StylingUrl;
    // The type is written with its namespace because the member has the same name and hides it
    // inside the struct. LinkType, AdvancedCameraControls and StoryChoices below are qualified for
    // the same reason.
    std::shared_ptr<ZORVPlatform::FranchiseData> FranchiseData;

    virtual ~StoryItemData() = default;
    // Not const, because the image item stores its computed id on the first call.
    virtual std::optional<std::string> GetTrackingId() = 0;
    // The engine JSON utility's text of the item.
    std::string ToString() const;

    // The derived items call this and put their own fields behind it with std::tuple_cat, so a
    // field added here reaches all four of them.
    static auto JsonFields()
    {
        using S = StoryItemData;
        return std::tuple{Engine::Field("Type", &S::Type),
                          Engine::Field("Augmentations", &S::Augmentations, StoryItemAugmentationConverter{}),
                          Engine::Field("StylingUrl", &S::StylingUrl), Engine::Field("FranchiseData", &S::FranchiseData)};
    }
};

// The items map it with JsonEnumAsName, so the enumerator names are part of the document format
// and renaming one changes what can be read.
enum class LinkType : std::int32_t
{
    Before = 0,
    After = 1,
    Undefined = 2,
};
ZORV_ENUM_NAMES(LinkType, Before, After, Undefined)

struct VideoMediaData : StoryItemData
{
    ZORVPlatform::Enrichment::LinkType LinkType = LinkType::Undefined;
    std::string Url;
    std::string Cover;
    bool ShouldLoop = false;
    std::string TrackingName;
    // Three states: true, false, or none when the document does not say. The choice for none is
    // left to the code that uses the item, and the same goes for the optional flags below.
    std::optional<bool> ShowCloseButton;
    std::optional<bool> VideoCanBePaused;
    std::optional<bool> ShowFullscreenButton;
    std::optional<bool> ShowMuteButton;
    std::optional<bool> ShowSubtitleButton;
    std::optional<bool> AspectFill;
    std::optional<bool> Windowed;

    // Has a value even without a TrackingName, in which case it is just "Video-".
    std::optional<std::string> GetTrackingId() override { return "Video-" + TrackingName; }
    static auto JsonFields()
    {
        using V = VideoMediaData;
        return std::tuple_cat(
            StoryItemData::JsonFields(),
            std::tuple{Engine::Field("LinkType", &V::LinkType, Engine::JsonEnumAsName{}), Engine::Field("Url", &V::Url),
                       Engine::Field("Cover", &V::Cover), Engine::Field("ShouldLoop", &V::ShouldLoop),
                       Engine::Field("TrackingName", &V::TrackingName),
                       Engine::Field("ShowCloseButton", &V::ShowCloseButton),
                       Engine::Field("VideoCanBePaused", &V::VideoCanBePaused),
                       Engine::Field("ShowFullscreenButton", &V::ShowFullscreenButton),
                       Engine::Field("ShowMuteButton", &V::ShowMuteButton),
                       Engine::Field("ShowSubtitleButton", &V::ShowSubtitleButton),
                       Engine::Field("AspectFill", &V::AspectFill), Engine::Field("Windowed", &V::Windowed)});
    }
};

struct ImageMediaData : StoryItemData
{
    ZORVPlatform::Enrichment::LinkType LinkType = LinkType::Undefined;
    std::string Cover;
    std::string TrackingName;

    // "Image-" + TrackingName; without one, three path segments of the cover address after the
    // first two (cached); none when neither gives one (or the cover is not an absolute address).
    std::optional<std::string> GetTrackingId() override;
    static auto JsonFields()
    {
        using I = ImageMediaData;
        return std::tuple_cat(StoryItemData::JsonFields(),
                              std::tuple{Engine::Field("LinkType", &I::LinkType, Engine::JsonEnumAsName{}),
                                         Engine::Field("Cover", &I::Cover),
                                         Engine::Field("TrackingName", &I::TrackingName)});
    }

private:
    // Not listed in JsonFields, so the cached id is never written to the document. A copy of the
    // item takes it along.
    std::optional<std::string> _trackingId;
};

struct BagOpeningData : StoryItemData
{
    std::string BagNumber;
    bool IsTransparent = true;

    // The number is kept as text and appended unchanged: BagNumber "3" gives "BagOpening-3".
    std::optional<std::string> GetTrackingId() override { return "BagOpening-" + BagNumber; }
    static auto JsonFields()
    {
        return std::tuple_cat(StoryItemData::JsonFields(),
                              std::tuple{Engine::Field("BagNumber", &BagOpeningData::BagNumber),
                                         Engine::Field("IsTransparent", &BagOpeningData::IsTransparent)});
    }
};

// Its place in StepRangesData::Steps matters: a step position refers to the element at that
// position minus one.
struct StepData
{
    bool operator==(const StepData&) const = default;
    std::string Name;
    std::string Uuid;
};
ZORV_JSON_FIELDS(StepData, Name, Uuid)

struct StepRangesData : StoryItemData
{
    // -1 lies outside the valid positions, which start at 1. With it unset, the start UUID must be
    // given as text, or GetStartStepUuid throws; EndStep and GetEndStepUuid follow the same rule.
    int StartStep = -1;
    std::optional<std::string> StartStepUuid = std::string();
    int EndStep = -1;
    std::optional<std::string> EndStepUuid = std::string();
    // Needed for the lookup by position; when both UUID texts are filled in, the list is not
    // consulted.
    std::vector<StepData> Steps;

    std::optional<std::string> GetTrackingId() override
    {
        // Uses the stored UUID texts as they are and does not resolve positions, so it does not
        // throw for a bad position. A range given by positions alone yields "StepRanges--".
        return "StepRanges-" + StartStepUuid.value_or("") + "-" + EndStepUuid.value_or("");
    }
    // The UUID text when it is not empty, else the UUID of the step at the 1-based position;
    // std::out_of_range for a position outside Steps.
    std::string GetStartStepUuid() const;
    // Resolved separately from the start; nothing checks that the end comes after it.
    std::string GetEndStepUuid() const;

    static auto JsonFields()
    {
        using R = StepRangesData;
        return std::tuple_cat(StoryItemData::JsonFields(),
                              std::tuple{Engine::Field("StartStep", &R::StartStep),
                                         Engine::Field("StartStepUuid", &R::StartStepUuid),
                                         Engine::Field("EndStep", &R::EndStep),
                                         Engine::Field("EndStepUuid", &R::EndStepUuid), Engine::Field("Steps", &R::Steps)});
    }
};

// Reads a list of story items by their exact "Type"; an unknown type is logged and fails the read.
struct StoryItemConverter
{
    static constexpr bool takesWholeMember = true;
    Engine::Json Write(const std::vector<std::shared_ptr<StoryItemData>>& list, const Engine::JsonContext& ctx) const;
    // Replaces the contents of the list. JSON nulls become null pointers, so the entries need a
    // check before use.
    void Read(const Engine::Json& j, std::vector<std::shared_ptr<StoryItemData>>& list,
              const Engine::JsonContext& ctx) const;
};

// One path of the story. Its items keep the order of the document, and its cameras are its own,
// not shared with other paths through this model.
struct StoryData
{
    // Story is compared by pointer, element by element: a copy equals its original because both
    // share the items, but two paths parsed separately from the same text differ as soon as they
    // have a non-null item.
    bool operator==(const StoryData&) const = default;
    std::optional<EOAHVideoConfiguration> EndOnAHighVideo;
    std::string Name;
    std::string Uuid;
    // Starts as a present, empty text, as Subtitle does, so a StoryData built in code does not
    // begin with none here.
    std::optional<EnrichmentText> Headline = EnrichmentText{};
    std::optional<EnrichmentText> Subtitle = EnrichmentText{};
    // Copying a StoryData copies the pointers only, so a change to an item shows in each copy. The
    // converter named in JsonFields picks the item classes.
    std::vector<std::shared_ptr<StoryItemData>> Story;
    std::optional<ZORVPlatform::Enrichment::AdvancedCameraControls> AdvancedCameraControls;

    static auto JsonFields()
    {
        using S = StoryData;
        return std::tuple{Engine::Field("EndOnAHighVideo", &S::EndOnAHighVideo),
                          Engine::Field("Name", &S::Name),
                          Engine::Field("Uuid", &S::Uuid),
                          Engine::Field("Headline", &S::Headline),
                          Engine::Field("Subtitle", &S::Subtitle),
                          Engine::Field("Story", &S::Story, StoryItemConverter{}),
                          Engine::Field("AdvancedCameraControls", &S::AdvancedCameraControls)};
    }
};

struct EnrichmentDataModel
{
    // Takes over the pointer comparison of the paths and of the configuration's theme, so it does
    // not serve to compare the contents of two parsed documents.
    bool operator==(const EnrichmentDataModel&) const = default;
    std::optional<std::string> ProductNumber;
    std::optional<std::string> BuildingInstructionId;
    std::optional<std::string> Revision;
    // MinValue stands until a date is set, so it has to be read as "no date" and not as a real
    // time.
    Engine::DateTime Updated = Engine::DateTime::MinValue();
    bool DisableBags = false;
    std::optional<EOAHPathConfiguration> EndOnAHigh;
    std::optional<EnrichmentConfiguration> Configuration;
    std::vector<StoryData> Paths;
    // Mapped with JsonSingleOrArray in JsonFields, so a document may give one object in place of a
    // list; the code using it sees a vector either way, or none.
    std::optional<std::vector<ZORVPlatform::Enrichment::StoryChoices>> StoryChoices;

    // The quoted names are the document's member names and stay as they are even if a C++ member
    // is renamed.
    static auto JsonFields()
    {
        using E = EnrichmentDataModel;
        return std::tuple{Engine::Field("ProductNumber", &E::ProductNumber),
                          Engine::Field("BuildingInstructionId", &E::BuildingInstructionId),
                          Engine::Field("Revision", &E::Revision),
                          Engine::Field("Updated", &E::Updated),
                          Engine::Field("DisableBags", &E::DisableBags),
                          Engine::Field("EndOnAHigh", &E::EndOnAHigh),
                          Engine::Field("Configuration", &E::Configuration),
                          Engine::Field("Paths", &E::Paths),
                          Engine::Field("StoryChoices", &E::StoryChoices, Engine::JsonSingleOrArray{})};
    }

    // Throws Engine::JsonException for a document that is not valid (an unknown item or augmentation
    // type included).
    static EnrichmentDataModel Parse(std::string_view json);
    // The document text with null members left out.
    std::string ToString() const;
};

}  // namespace ZORVPlatform::Enrichment
