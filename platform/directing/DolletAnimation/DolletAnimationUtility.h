#pragma once
// The small figure of a set: its bricks and parts found by design id, the rig's locator names,
// and which accessory hangs on which hand.

#include <optional>
#include <string>
#include <vector>

#include "platform/loading/DataModels/MiscData.h"

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
class ScenePart;
}  // namespace VEXO::ModelSDK::Model

namespace ZORVPlatform::DolletAnimation
{

class DolletAnimationUtility
{
public:
    using SceneBrick = VEXO::ModelSDK::Model::SceneBrick;
    using ScenePart = VEXO::ModelSDK::Model::ScenePart;
    using Bricks = std::vector<SceneBrick*>;

    static constexpr const char* HeadLocatorIdentifier = "Head";
    static constexpr const char* NeckLocatorIdentifier = "Neck";
    static constexpr const char* LeftHandLocatorIdentifier = "LeftHand";
    static constexpr const char* RightHandLocatorIdentifier = "RightHand";
    static constexpr const char* LeftFootLocatorIdentifier = "LeftFoot";
    static constexpr const char* RightFootLocatorIdentifier = "RightFoot";

    static constexpr int HipBrickDesign = 73200;
    static constexpr int TorsoBrickDesign = 76382;
    static constexpr int HeadBrickDesign = 3626;
    static constexpr int HipPartDesign = 3815;
    static constexpr int LeftLegPartDesign = 3817;
    static constexpr int RightLegPartDesign = 3816;
    static constexpr int TorsoPartDesign = 3814;
    static constexpr int LeftArmPartDesign = 3819;
    static constexpr int RightArmPartDesign = 3818;
    static constexpr int HandPartDesign = 3820;
    static constexpr int HeadPartDesign = 3626;

    static const std::vector<std::pair<int, std::string>>& LocatorMap();
    static const std::vector<std::string>& AllLocatorIdentifiers();
    static const std::vector<std::string>& AllowedChainLocators();
    static const std::vector<std::string>& NotAllowedChainLocators();

    /// True when the bricks hold a hip, a torso and a head brick; the first missing one is logged.
    static bool ValidateBrickSet(const Bricks& activeBricks);
    static Bricks GetCommonBricks(const Bricks& activeBricks);
    static Bricks RemoveCommonBricks(const Bricks& activeBricks);
    static SceneBrick* GetHipSceneBrick(const Bricks& bricks);
    static SceneBrick* GetTorsoSceneBrick(const Bricks& bricks);
    static SceneBrick* GetHeadSceneBrick(const Bricks& bricks);
    static ScenePart* GetHipScenePart(const SceneBrick& hip);
    static ScenePart* GetLeftLegScenePart(const SceneBrick& hip);
    static ScenePart* GetRightLegScenePart(const SceneBrick& hip);
    static ScenePart* GetTorsoScenePart(const SceneBrick& torso);
    static ScenePart* GetLeftArmScenePart(const SceneBrick& torso);
    static ScenePart* GetRightArmScenePart(const SceneBrick& torso);
    static ScenePart* GetHeadScenePart(const SceneBrick& head);
    static std::vector<ScenePart*> GetHandsSceneParts(const SceneBrick& torso);
    static bool IsHandPart(int designId) { return designId == HandPartDesign; }
    static bool IsTorsoPart(int designId) { return designId == TorsoPartDesign; }
    /// The locator a part hangs on: a hand by its nearer arm, other parts by the locator map.
    static bool TryGetAttachmentPoint(const ScenePart& part, const Bricks& allFigureBricks, std::string& locator);
    /// The attachments that hang on a hand, directly or through a chain, in the order taken.
    static std::vector<DolletAttachment> GetAttachmentsToHands(const std::vector<DolletAttachment>& attachments);

    static int DesignOf(const SceneBrick& brick);
    static int DesignOf(const ScenePart& part);
};

}  // namespace ZORVPlatform::DolletAnimation
