/*
 * Pairs each kind of finding with a message class and declares the validator that produces them. A
 * derived message fixes its severity and text in its constructor, and takes details only where the
 * finding concerns a certain brick, step or name. Validate hands the messages out as shared
 * pointers to the base class, so a caller tells them apart by severity, text or runtime type. The
 * validator has no data members, so nothing carries over from one run to the next.
 */
#pragma once
// Authoring checks of a loaded building experience, as messages for content authors.
// Reads the model only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
// Plain int constants, matching the int in KordlMessage::Type; a lower number is more severe.
struct KordlMessageType
{
    static constexpr int Error = 0;
    static constexpr int Warning = 1;
    static constexpr int Info = 2;
};

// The fields are public and can be changed, and messages are passed by shared pointer, so a change
// shows to everyone who holds the message.
class KordlMessage
{
public:
    KordlMessage(int type, std::string text, std::optional<std::string> details)
        : Type(type), Text(std::move(text)), Details(std::move(details))
    {
    }
    // Being virtual, it also lets dynamic_cast find the derived type behind a base pointer.
    virtual ~KordlMessage() = default;

    int Type;
    std::string Text;
    // Without a value when the finding concerns the experience as a whole. An empty string is
    // different: the finding has a subject, but that step or range has no name.
    std::optional<std::string> Details;
};

class BuildingExperienceIsNullMessage : public KordlMessage
{
public:
    static constexpr const char* BuildingExperienceIsNull = "BuildingExperience is null. Cannot validate.";
    BuildingExperienceIsNullMessage() : KordlMessage(KordlMessageType::Error, BuildingExperienceIsNull, std::nullopt) {}
};

// Raised at most once a run, since a single step with such a view clears the whole experience.
class NoEoahViewMessage : public KordlMessage
{
public:
    static constexpr const char* NoEoahView = "No End On a High views detected at all.";
    NoEoahViewMessage() : KordlMessage(KordlMessageType::Error, NoEoahView, std::nullopt) {}
};

// The details hold the repeated name, and each such name gets one message however often it occurs.
class DuplicateVisibilityRangeNamesMessage : public KordlMessage
{
public:
    static constexpr const char* DuplicateVisibilityRangeNames = "Visibility ranges detected with duplicate names.";
    explicit DuplicateVisibilityRangeNamesMessage(std::string details)
        : KordlMessage(KordlMessageType::Warning, DuplicateVisibilityRangeNames, std::move(details))
    {
    }
};

// The details hold the design's id and revision, not the place where the brick is used.
class AssetsInNonFinalRevisionsMessage : public KordlMessage
{
public:
    static constexpr const char* AssetsInNonFinalRevisions = "Assets found in non-final revisions.";
    explicit AssetsInNonFinalRevisionsMessage(std::string details)
        : KordlMessage(KordlMessageType::Warning, AssetsInNonFinalRevisions, std::move(details))
    {
    }
};

class StepWithInBricksAndSubbuildsMessage : public KordlMessage
{
public:
    static constexpr const char* BricksWithSubbuilds = "In Bricks found in a subbuild mounting step.";
    explicit StepWithInBricksAndSubbuildsMessage(std::string details)
        : KordlMessage(KordlMessageType::Warning, BricksWithSubbuilds, std::move(details))
    {
    }
};

class ElementWithoutSAPMessage : public KordlMessage
{
public:
    static constexpr const char* ElementWithoutSAP = "An element Design without a SAP number found.";
    explicit ElementWithoutSAPMessage(std::string details)
        : KordlMessage(KordlMessageType::Warning, ElementWithoutSAP, std::move(details))
    {
    }
};

// The details name the step; which of its views or explosions lacks arrows is not told.
class StepsWithExplosionsWithoutArrowsMessage : public KordlMessage
{
public:
    static constexpr const char* ExplosionsWithoutArrows = "Explosions without arrows found in a step.";
    explicit StepsWithExplosionsWithoutArrowsMessage(std::string details)
        : KordlMessage(KordlMessageType::Warning, ExplosionsWithoutArrows, std::move(details))
    {
    }
};

class KordlValidator
{
public:
    KordlValidator() = default;

    std::vector<std::shared_ptr<KordlMessage>> Validate(const BuildingExperience* buildingExperience) const;

private:
    using Messages = std::vector<std::shared_ptr<KordlMessage>>;

    // Null means the check passed; the checks below say the same with an empty list.
    static std::shared_ptr<KordlMessage> CheckEoahView(const BuildingExperience& experience);
    static Messages CheckVisibilityRanges(const BuildingExperience& experience);
    static Messages CheckAssetsInNonFinalRevisions(const BuildingExperience& experience);
    static Messages CheckStepsWithInBricksAndSubbuilds(const BuildingExperience& experience);
    static Messages CheckAssetsWithInvalidSAP(const BuildingExperience& experience);
    static Messages CheckStepsWithExplosionsWithoutArrows(const BuildingExperience& experience);
    // The pointers returned by these helpers are borrowed from the model and must not be deleted.
    static std::vector<const Step*> GetAllSteps(const BuildingExperience& experience);
    static std::vector<const Brick*> GetAllBricks(const BuildingExperience& experience);
    static std::vector<const View*> GetAllStepViews(const Step& step);
};
}  // namespace VEXO::QUIBLib
