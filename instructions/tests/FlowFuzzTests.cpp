// A bounded, deterministic mutation run over the version 8 and 9 fixtures: every input
// ends in a model or a format or version error, and every model that loads goes through
// flow validation, the build order, the validator and the model queries without a hang
// or a crash (the sanitizer build checks the memory side).
#include <random>

#include "TestSupport.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Flow/KordlValidator.h"
#include "instructions/Log.h"
#include "instructions/Queries/BrickQueries.h"
#include "instructions/Queries/StepQueries.h"

namespace QuibTest
{
namespace
{
const char* const Tokens[] = {
    "\"", "<", "/>", " ", ";", "_", ",", "none", "Sticker", "Flex", "-1",
    R"(<Dependency predecessorRef="n-x" successorRef="n-base"/>)",
    R"(<Dependency predecessorRef="n-base" successorRef="n-base"/>)",
    R"(<Dependency predecessorRef="n-choice" successorRef="n-base"/>)",
    R"(<GraphNode uuid="gz"><BINode uuid="bz" buildingInstructionRef="bi-base"/></GraphNode>)",
    R"(<ChoiceNode uuid="cz"><BINode uuid="cz1" buildingInstructionRef="bi-option-y"/></ChoiceNode>)",
    R"(<Part partRef="part-flex" variantID="6542;1"/>)", R"(<Bone boneRef="bone-f2" position="1,1,1"/>)",
    R"(<Part partRef="part-s"><Sticker stuckToPartRef="part-a"/></Part>)",
    R"(<Arrow boneRef="bone-f1"/>)", R"(<In brickRef="brick-a"/>)", R"(<Step uuid="zz"/>)",
    R"(<SubBuild uuid="zz-sb"><Step uuid="zz-st"/></SubBuild>)", R"(<EndOnHighView/>)",
};

// Works on a copy and draws every choice from the caller's generator, so the same seed gives the
// same run of inputs. Most edits insert something; the others cut a piece out or move one.
std::string Mutate(const std::string& input, std::mt19937& rng)
{
    std::string s = input;
    const int edits = 1 + static_cast<int>(rng() % 3);
    // The emptiness test stops the loop once an edit has erased everything, since the modulo by
    // s.size() below would then divide by zero.
    for (int i = 0; i < edits && !s.empty(); ++i)
    {
        size_t at = rng() % s.size();
        // Three of the six draws insert a whole element; a cut, a raw insertion and a move get one
        // draw each.
        switch (rng() % 6)
        {
            // Cuts 1 to 24 characters; erase stops at the end of the string, so a long count near
            // the end does no harm.
            case 0: s.erase(at, 1 + rng() % 24); break;
            case 1:
            case 2:
            case 3:
                // Whole elements between elements keep most documents well-formed.
                at = s.find('>', at);
                // The first 11 tokens are fragments and plain values, and the whole elements start
                // at index 11, so a new fragment must go before that point and this number must
                // follow. Without a '>' from here on, the element goes to the end.
                s.insert(at == std::string::npos ? s.size() : at + 1, Tokens[11 + rng() % (std::size(Tokens) - 11)]);
                break;
            // Draws from all the tokens and inserts at the raw position, so it can split a tag, a
            // name or a value.
            case 4: s.insert(at, Tokens[rng() % std::size(Tokens)]); break;
            default:
            {
                // Move a stretch of the document elsewhere (elements end up in odd places).
                const size_t length = std::min<size_t>(1 + rng() % 200, s.size() - at);
                const std::string piece = s.substr(at, length);
                s.erase(at, length);
                // The size plus one lets the piece land at the very end, and keeps the modulo
                // valid when the piece was the whole string.
                s.insert(rng() % (s.size() + 1), piece);
            }
        }
    }
    return s;
}

// The results are thrown away: what counts is that each query returns for a model built from
// damaged input.
void Exercise(const BuildingExperience& e)
{
    BiFlowHelper helper(&e);
    (void)helper.AdditionalValidityList();
    if (helper.Archetype())
        (void)BiFlowErrorTranslator::Translate(*helper.Archetype());
    (void)KordlValidator().Validate(&e);
    (void)BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(
        BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(e));
    // Collected once and shared by the queries of every node below.
    const auto deps = GraphNodeExtensions::GetAllDependencies(e.Graph);
    for (BaseNode* node : GraphNodeExtensions::GetAllNodes<BaseNode>(e.Graph))
    {
        (void)GraphNodeExtensions::GetAllConnectedNodes(node, deps);
        (void)GraphNodeExtensions::GetAllPredecessorNodes(node, deps);
        if (auto* choice = dynamic_cast<ChoiceNode*>(node))
        {
            (void)ChoiceNodeExtensions::IsModulizeChoiceNode(choice);
            (void)ChoiceNodeExtensions::GetEOAHBiNodes(choice);
        }
    }
    (void)GraphNodeExtensions::GetEOAHViewAndStepInfo(e.Graph);
    (void)GraphNodeExtensions::GetRootChoiceNode(e.Graph);
    for (const BuildingInstruction* bi : e.BuildingInstructions)
    {
        (void)BuildingExperienceExtensions::GetLooseBrickBagMapping(e, bi->RootSubBuild);
        (void)VEXO::ModelSDK::SubBuildExtensions::GetVariantsInSteps(bi->RootSubBuild);
        for (const Step* step : bi->ChronologicalSteps)
            for (const Brick* brick : StepExtensions::GetBricks(*step))
                if (brick)
                {
                    (void)VEXO::ModelSDK::BrickExtensions::ResourceTag(*brick);
                    (void)VEXO::ModelSDK::BrickExtensions::UniqueEOPTag(*brick);
                    for (const Part* part : brick->Parts)
                        (void)PartExtensions::HasTransformation(*part);
                }
    }
}

TEST(FlowFuzzTest, MutatedUuidFixturesEndInAModelOrAFormatError)
{
    // Adds a sink that ignores its messages; the pop_back at the end takes it off again, so pushes
    // and pops in between have to balance.
    Log::Delegate.push_back([](Log::Severity, const std::string&) {});
    // The standard fixes the sequence of mt19937 for a given seed, so a failing input comes back
    // on the next run. Both fixtures draw from this one generator, so changing the first loop also
    // changes the second fixture's inputs.
    std::mt19937 rng(90210);
    int loaded = 0;
    for (const char* name : {"v8_full.xml", "v9_full.xml"})
    {
        const std::string seed = Fixture(name);
        for (int i = 0; i < 500; ++i)
        {
            const std::string input = Mutate(seed, rng);
            // Just the two expected error types are caught; an exception of another type escapes
            // and fails the test.
            try
            {
                std::pair<int32_t, int32_t> version;
                auto e = BuildingExperienceFactory::Create(input, version, BuildingExperienceFactory::Options::None);
                ++loaded;
                Exercise(*e);
            }
            catch (const VersionException&)
            {
            }
            catch (const FormatException&)
            {
            }
        }
    }
    Log::Delegate.pop_back();
    // The bound is 150 of 1000 inputs, 500 for each fixture, which leaves room below the usual
    // third when the tokens or fixtures change.
    EXPECT_GT(loaded, 150);  // about a third of the inputs load  // the run reaches the flow checks, not just the parser
}
}  // namespace
}  // namespace QuibTest
