/*
 * Picks a figure's bricks and parts out of a brick list by design id and decides which rig locator
 * a part or an accessory hangs on. Lookups go in two steps, first the brick in the list, then the
 * part inside that brick; both give the first match or null, so a brick has to be checked before
 * it is dereferenced for the second step. The returned pointers are borrowed from the bricks
 * passed in. No state is kept apart from constant tables built on first use.
 */
#include "platform/directing/DolletAnimation/DolletAnimationUtility.h"

#include <algorithm>
#include <queue>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/scene/GameObject.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::DolletAnimation
{

namespace
{
constexpr const char* kCategory = "ZORVPlatform.DolletAnimation";

// With duplicates the earliest brick in the list wins, so the list order decides which hip, torso
// or head is animated.
VEXO::ModelSDK::Model::SceneBrick* FirstBrick(const DolletAnimationUtility::Bricks& bricks, int design)
{
    for (auto* brick : bricks)
    {
        if (brick != nullptr && DolletAnimationUtility::DesignOf(*brick) == design)
        {
            return brick;
        }
    }
    return nullptr;
}

VEXO::ModelSDK::Model::ScenePart* FirstPart(const VEXO::ModelSDK::Model::SceneBrick& brick, int design)
{
    for (auto* part : brick.Parts)
    {
        if (part != nullptr && DolletAnimationUtility::DesignOf(*part) == design)
        {
            return part;
        }
    }
    return nullptr;
}

// The same three designs that ValidateBrickSet requires; a change to one list needs the other
// changed too.
bool IsCommon(int design)
{
    return design == DolletAnimationUtility::HipBrickDesign || design == DolletAnimationUtility::TorsoBrickDesign ||
           design == DolletAnimationUtility::HeadBrickDesign;
}
}  // namespace

// The -1 for a brick without a definition equals none of the design constants, so such a brick is
// never found by a lookup, and RemoveCommonBricks keeps it.
int DolletAnimationUtility::DesignOf(const SceneBrick& brick)
{
    return brick.Brick != nullptr ? brick.Brick->Design.Id : -1;
}

int DolletAnimationUtility::DesignOf(const ScenePart& part)
{
    return part.PartRef != nullptr ? part.PartRef->Design.Id : -1;
}

// The keys are part designs: the head maps to Head, the left and right legs to their feet, and the
// torso to Neck. Hands have no entry because both share design 3820, which cannot tell the side;
// TryGetAttachmentPoint settles that by distance.
const std::vector<std::pair<int, std::string>>& DolletAnimationUtility::LocatorMap()
{
    static const std::vector<std::pair<int, std::string>> map = {
        {3626, HeadLocatorIdentifier}, {3817, LeftFootLocatorIdentifier}, {3816, RightFootLocatorIdentifier},
        {3814, NeckLocatorIdentifier}};
    return map;
}

const std::vector<std::string>& DolletAnimationUtility::AllLocatorIdentifiers()
{
    static const std::vector<std::string> all = {HeadLocatorIdentifier,     NeckLocatorIdentifier,
                                                 LeftHandLocatorIdentifier, RightHandLocatorIdentifier,
                                                 LeftFootLocatorIdentifier, RightFootLocatorIdentifier};
    return all;
}

// This list and NotAllowedChainLocators split the six names of AllLocatorIdentifiers between them:
// the feet are there, the rest here.
const std::vector<std::string>& DolletAnimationUtility::AllowedChainLocators()
{
    static const std::vector<std::string> allowed = {HeadLocatorIdentifier, NeckLocatorIdentifier,
                                                     LeftHandLocatorIdentifier, RightHandLocatorIdentifier};
    return allowed;
}

const std::vector<std::string>& DolletAnimationUtility::NotAllowedChainLocators()
{
    static const std::vector<std::string> notAllowed = {LeftFootLocatorIdentifier, RightFootLocatorIdentifier};
    return notAllowed;
}

// Looks at bricks only, not at their parts, so a set that passes can still give null from the part
// getters.
bool DolletAnimationUtility::ValidateBrickSet(const Bricks& activeBricks)
{
    if (GetHipSceneBrick(activeBricks) == nullptr)
    {
        VEXO::ModelSDK::VEXOLogger::LogError(kCategory, "No hip brick found in the active bricks.");
        return false;
    }
    if (GetTorsoSceneBrick(activeBricks) == nullptr)
    {
        VEXO::ModelSDK::VEXOLogger::LogError(kCategory, "No torso brick found in the active bricks.");
        return false;
    }
    if (GetHeadSceneBrick(activeBricks) == nullptr)
    {
        VEXO::ModelSDK::VEXOLogger::LogError(kCategory, "No head brick found in the active bricks.");
        return false;
    }
    return true;
}

// Null entries are dropped here and in RemoveCommonBricks, and any other entry lands in exactly
// one of the two results. Input order and duplicates are kept.
DolletAnimationUtility::Bricks DolletAnimationUtility::GetCommonBricks(const Bricks& activeBricks)
{
    Bricks out;
    std::copy_if(activeBricks.begin(), activeBricks.end(), std::back_inserter(out),
                 [](SceneBrick* b) { return b != nullptr && IsCommon(DesignOf(*b)); });
    return out;
}

DolletAnimationUtility::Bricks DolletAnimationUtility::RemoveCommonBricks(const Bricks& activeBricks)
{
    Bricks out;
    std::copy_if(activeBricks.begin(), activeBricks.end(), std::back_inserter(out),
                 [](SceneBrick* b) { return b != nullptr && !IsCommon(DesignOf(*b)); });
    return out;
}

DolletAnimationUtility::SceneBrick* DolletAnimationUtility::GetHipSceneBrick(const Bricks& bricks)
{
    return FirstBrick(bricks, HipBrickDesign);
}
DolletAnimationUtility::SceneBrick* DolletAnimationUtility::GetTorsoSceneBrick(const Bricks& bricks)
{
    return FirstBrick(bricks, TorsoBrickDesign);
}
DolletAnimationUtility::SceneBrick* DolletAnimationUtility::GetHeadSceneBrick(const Bricks& bricks)
{
    return FirstBrick(bricks, HeadBrickDesign);
}
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetHipScenePart(const SceneBrick& hip)
{
    return FirstPart(hip, HipPartDesign);
}
// The legs are parts of the hip brick, as the arms and hands are parts of the torso brick; passing
// the wrong brick just finds nothing.
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetLeftLegScenePart(const SceneBrick& hip)
{
    return FirstPart(hip, LeftLegPartDesign);
}
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetRightLegScenePart(const SceneBrick& hip)
{
    return FirstPart(hip, RightLegPartDesign);
}
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetTorsoScenePart(const SceneBrick& torso)
{
    return FirstPart(torso, TorsoPartDesign);
}
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetLeftArmScenePart(const SceneBrick& torso)
{
    return FirstPart(torso, LeftArmPartDesign);
}
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetRightArmScenePart(const SceneBrick& torso)
{
    return FirstPart(torso, RightArmPartDesign);
}
// Head brick and head part share the number 3626, so what is matched depends on which DesignOf
// overload is called.
DolletAnimationUtility::ScenePart* DolletAnimationUtility::GetHeadScenePart(const SceneBrick& head)
{
    return FirstPart(head, HeadPartDesign);
}

// Collects every match because one design stands for both hands. The result follows the part order
// and says nothing about left or right.
std::vector<DolletAnimationUtility::ScenePart*> DolletAnimationUtility::GetHandsSceneParts(const SceneBrick& torso)
{
    std::vector<ScenePart*> hands;
    for (auto* part : torso.Parts)
    {
        if (part != nullptr && DesignOf(*part) == HandPartDesign)
        {
            hands.push_back(part);
        }
    }
    return hands;
}

// On false the locator is left as it was, so callers must not read it then.
bool DolletAnimationUtility::TryGetAttachmentPoint(const ScenePart& part, const Bricks& allFigureBricks,
                                                   std::string& locator)
{
    if (IsHandPart(DesignOf(part)))
    {
        SceneBrick* torso = GetTorsoSceneBrick(allFigureBricks);
        ScenePart* left = torso != nullptr ? GetLeftArmScenePart(*torso) : nullptr;
        ScenePart* right = torso != nullptr ? GetRightArmScenePart(*torso) : nullptr;
        const Engine::Vector3 at = part.transform()->position();
        // A missing arm counts as 1e30 away and loses to an existing one. The comparison below is
        // strict, so a tie, or a torso with neither arm, gives the right hand.
        const float toLeft = left != nullptr ? Engine::Vector3::Distance(at, left->transform()->position()) : 1e30f;
        const float toRight = right != nullptr ? Engine::Vector3::Distance(at, right->transform()->position()) : 1e30f;
        locator = toLeft < toRight ? LeftHandLocatorIdentifier : RightHandLocatorIdentifier;
        return true;
    }
    for (const auto& [design, name] : LocatorMap())
    {
        if (design == DesignOf(part))
        {
            locator = name;
            return true;
        }
    }
    return false;
}

// Example: 0 is "a" on LeftHand, 1 is "b" on "a", 2 is "c" on RightHand. The heap starts with 0
// and 2, so "c" is taken first, then "a", which releases "b": the result is c, a, b.
std::vector<DolletAttachment> DolletAnimationUtility::GetAttachmentsToHands(const std::vector<DolletAttachment>& attachments)
{
    // Each round takes the last entry still left that hangs on a hand or on an entry already
    // taken. The list comes with the content, so instead of rescanning it every round (cubic in
    // its length) the entries that became eligible wait in a heap ordered by their position.
    std::unordered_multimap<std::string_view, size_t> byLocation;
    std::priority_queue<size_t> eligible;
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        const std::string& location = attachments[i].Location;
        if (location == LeftHandLocatorIdentifier || location == RightHandLocatorIdentifier)
        {
            eligible.push(i);
        }
        else
        {
            // Waits until an entry whose id equals this location is taken. If that never happens,
            // as when two entries hang on each other, it stays out of the result. The keys are
            // views into the input strings, which outlive the map.
            byLocation.emplace(location, i);
        }
    }
    std::vector<bool> taken(attachments.size(), false);
    std::unordered_set<std::string_view> takenIds;
    std::vector<DolletAttachment> result;
    while (!eligible.empty())
    {
        const size_t i = eligible.top();
        eligible.pop();
        if (taken[i])
        {
            continue;
        }
        taken[i] = true;
        result.push_back(attachments[i]);
        const std::string_view id = attachments[i].PersistentId;
        // A repeated id still puts its own entry in the result, but the entries waiting on that id
        // were queued the first time and must not be queued again.
        if (!takenIds.insert(id).second)
        {
            continue;
        }
        const auto [first, last] = byLocation.equal_range(id);
        for (auto it = first; it != last; ++it)
        {
            eligible.push(it->second);
        }
    }
    return result;
}

}  // namespace ZORVPlatform::DolletAnimation
