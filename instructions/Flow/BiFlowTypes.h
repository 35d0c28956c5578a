/*
 * Gives flow validation three separate sets of result codes and one set of texts to show for them.
 * BiFlowHelper collects codes in a list per enum, and BiFlowErrorTranslator turns a code into
 * text. The numbering differs between the enums, so a raw number means nothing without its type: 1
 * is notEnoughBiNodes, invalid or valid depending on the enum. A new code needs a translation too,
 * or it reads as "Unknown".
 */
#pragma once
// Validity codes of flow validation and their texts for developers and content authors.
#include <cstdint>
#include <string>

namespace VEXO::QUIBLib
{
// Success is the highest value here, not zero, so a value-initialised code reads as noGraph. A
// graph passes only when its list holds exactly one entry and that entry is valid; an empty list
// does not pass.
enum class BaseGraphValidity : int32_t
{
    noGraph = 0,
    notEnoughBiNodes = 1,
    missingEOAHView = 2,
    disconnected = 3,
    valid = 4,
};

// Here zero is success, the reverse of BaseGraphValidity, so a value-initialised code reads as
// valid.
enum class DerivedGraphValidity : int32_t
{
    valid = 0,
    invalid = 1,
    missingEoahViewInFinalNode = 2,
    // Concerns the last nodes inside a choice node, whereas the code above concerns the single
    // last node of the whole flow.
    missingEoahViewInFinalNodeForSpecificArchetypes = 3,
    finalNodeIsNotBiNode = 4,
    tooManyNodesInRoot = 5,
    choiceNodeDoesntHaveEnoughNodes = 6,
    choiceNodeHasMultiplePredecessors = 7,
    choiceNodeHasPredecessorNotBiNode = 8,
    choiceNodeHasSuccessors = 9,
    choiceNodePredecessorMissingEOAHView = 10,
};

// Success is 1 here, and a value-initialised code reads as parallelBricksWithoutChoice.
enum class AdditionalValidity : int32_t
{
    // Depends on two facts together: bricks reused in parallel flows and no choice node in the
    // graph.
    parallelBricksWithoutChoice = 0,
    valid = 1,
    noGraph = 2,
    nestedAssemblySteps = 3,
};

// "Requirement Group" and "Choice Group" are the authors' words for a group node and a
// choice node.
struct BiFlowErrorMessages
{
    // The three enums each have a valid code, but there is just this one text for it.
    static constexpr const char* Valid = "Valid";
    static constexpr const char* NoGraph = "No graph";
    static constexpr const char* NotEnoughBiNodes = "Not enough BI nodes";
    static constexpr const char* MissingEOAHView = "Missing EOAH view";
    static constexpr const char* Disconnected = "Disconnected nodes";
    static constexpr const char* Invalid = "Invalid";
    // Adjacent literals are joined with nothing between them, so the space ending each piece keeps
    // the words apart.
    static constexpr const char* MissingEoahViewInFinalNodeForSpecificArchetypes =
        "We could not find an End-On-A-High view in one or more of the very last nodes inside your Choice Group. "
        "We need it to know how Home-Of-Your-Model should look like.";
    static constexpr const char* MissingEoahViewInFinalNode =
        "We could not find an End-On-A-High view in your very last BI Node of your BI Flow";
    static constexpr const char* FinalNodeIsNotBiNode =
        "We need the very last thing in your BI Flow to be a regular BI Node";
    static constexpr const char* TooManyNodesInRoot =
        "We've found more things than we expected in your BI Flow. We need there to only be one Choice Group and "
        "everything else to be inside it.";
    static constexpr const char* ChoiceNodeDoesntHaveEnoughNodes =
        "We need at least 2 objects (either BI nodes or Requirement Groups) inside your Choice Group. We can't show "
        "you a choice with only 1 option.";
    static constexpr const char* ChoiceNodeHasMultiplePredecessors =
        "You cannot have two things pointing to a Choice Group. It has to be just one BI Node or else we don't know "
        "how the model looks like before making the choice.";
    static constexpr const char* ChoiceNodeHasPredecessorNotBiNode =
        "The parent of your Choice Group must be a regular BI Node and not a Requirement Group";
    static constexpr const char* ChoiceNodeHasSuccessors =
        "There cannot come anything after your Choice Group. Otherwise you will show a model that might not be the "
        "same as what's on the table";
    static constexpr const char* ChoiceNodePredecessorMissingEOAHView =
        "The BI Node just before your Choice Group doesn't have an End-On-A-High view. We need it to know how "
        "exactly you wish to show the base model just before the choice moment.";
    static constexpr const char* ParallelBricksWithoutChoice =
        "The BI has no choice nodes and the same bricks are used in parallel flows, this makes it impossible to "
        "determine a correct dependency across the BI graph and it cannot be supported in Konvo.";
    static constexpr const char* NestedAssemblySteps =
        "The BI has assembly steps that are not on the root level of the BI node. The assembly step is inside a "
        "subbuild. This makes it impossible to determine a correct dependency across the BI graph and can cause "
        "issues for Konvo.";
};
}  // namespace VEXO::QUIBLib

namespace ZorvCore
{
// Holds no state. Outside the namespace the type is written ZorvCore::ZorvCore, because the bare
// name finds the namespace.
class ZorvCore
{
public:
    ZorvCore() = default;
};
}  // namespace ZorvCore
