// Flow validation: a table of graph shapes with their base validity, archetype and derived
// validity; the texts; the additional checks; and graphs of any shape (cycles, deep
// trees, random dependencies) that must end in a result, never a hang or a crash.
#include <algorithm>
#include <functional>
#include <random>
#include <unordered_map>
#include <unordered_set>

#include "FlowTestSupport.h"
#include "instructions/AreaRegistration.h"
#include "instructions/Flow/BiDependencyHelper.h"
#include "instructions/Flow/BiFlowHelper.h"
#include "instructions/Flow/GraphQueries.h"
#include "instructions/Log.h"
#include "testing/AreaRegistration.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes)

namespace QuibTest
{
namespace
{
using B = BaseGraphValidity;
using D = DerivedGraphValidity;

// Warnings of the walks are expected in some cases; keep the test output clean.
struct QuietLog
{
    QuietLog() { Log::Delegate.push_back([](Log::Severity, const std::string&) {}); }
    ~QuietLog() { Log::Delegate.pop_back(); }
};

struct ShapeCase
{
    const char* name;
    std::vector<BiSpec> bis;
    std::string graph;
    bool hasGraph;
    std::vector<B> base;
    const char* archetype;  // "" for none
    std::vector<D> derived;
};

BiSpec Bi(const char* id, bool eoah = false, int steps = 2)
{
    return BiSpec{id, steps, eoah};
}

BiSpec Option(const char* id)
{
    return BiSpec{id, 1, false, true};
}

std::string N(const char* id)
{
    return BiNode(id);
}

TEST(FlowShapeTest, ValidityAndArchetypeByGraphShape)
{
    const ShapeCase cases[] = {
        {"single BI", {Bi("A", true)}, N("A"), false, {B::noGraph}, "", {D::invalid}},
        {"two BIs, no dependency, no EOAH", {Bi("A"), Bi("B")}, N("A") + N("B"), true,
         {B::missingEOAHView, B::disconnected}, "", {D::invalid}},
        {"two BIs, no dependency", {Bi("A"), Bi("B", true)}, N("A") + N("B"), true, {B::disconnected}, "", {D::invalid}},
        {"one BI and a group", {Bi("A", true)}, N("A") + "<GraphNode uuid=\"G\"/>", true, {B::notEnoughBiNodes, B::disconnected},
         "", {D::invalid}},
        {"chain", {Bi("A"), Bi("B"), Bi("C", true)}, N("A") + N("B") + N("C") + Dep("A", "B") + Dep("B", "C"), true,
         {B::valid}, "LinearProgressionArchetype", {D::valid}},
        {"chain without EOAH at the end", {Bi("A", true), Bi("B"), Bi("C")},
         N("A") + N("B") + N("C") + Dep("A", "B") + Dep("B", "C"), true, {B::valid}, "LinearProgressionArchetype",
         {D::missingEoahViewInFinalNode}},
        {"two flows into one", {Bi("A"), Bi("B"), Bi("C", true)}, N("A") + N("B") + N("C") + Dep("A", "C") + Dep("B", "C"),
         true, {B::valid}, "NonLinearProgressionArchetype", {D::valid}},
        {"one dependency", {Bi("A"), Bi("B", true)}, N("A") + N("B") + Dep("A", "B"), true, {B::valid},
         "NonLinearProgressionArchetype", {D::valid}},
        {"chain with a side flow", {Bi("A"), Bi("B"), Bi("C", true), Bi("D")},
         N("A") + N("B") + N("C") + N("D") + Dep("A", "B") + Dep("B", "C") + Dep("D", "B"), true, {B::valid},
         "MixedProgressionWithoutChoiceGroupArchetype", {D::valid}},
        {"dependencies only in a nested group", {Bi("A"), Bi("B", true)},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + Dep("A", "B") + "</GraphNode>", true, {B::valid},
         "MixedProgressionWithoutChoiceGroupArchetype", {D::finalNodeIsNotBiNode, D::missingEoahViewInFinalNode}},
        {"upfront choice", {Bi("X", true), Bi("Y", true)}, "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>",
         true, {B::valid}, "UpfrontChoiceArchetype", {D::valid}},
        {"upfront choice beside a modulize choice", {Bi("X", true), Bi("Y", true), Option("P"), Option("Q")},
         "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode><ChoiceNode uuid=\"M\">" + N("P") + N("Q") +
             "</ChoiceNode>",
         true, {B::valid}, "UpfrontChoiceArchetype", {D::tooManyNodesInRoot}},
        {"upfront choice, two options without EOAH", {Bi("X", true), Bi("Y"), Bi("Z")},
         "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + N("Z") + "</ChoiceNode>", true, {B::valid},
         "UpfrontChoiceArchetype", {D::missingEoahViewInFinalNodeForSpecificArchetypes}},
        {"upfront choice with a group option without dependencies", {Bi("X", true), Bi("Y", true)},
         "<ChoiceNode uuid=\"C\">" + N("X") + "<GraphNode uuid=\"G\">" + N("Y") + "</GraphNode></ChoiceNode>", true,
         {B::valid}, "UpfrontChoiceArchetype", {D::missingEoahViewInFinalNodeForSpecificArchetypes}},
        {"upfront choice with one option", {Bi("X"), Bi("Y", true)},
         "<ChoiceNode uuid=\"C\"><GraphNode uuid=\"G\">" + N("X") + N("Y") + Dep("X", "Y") + "</GraphNode></ChoiceNode>",
         true, {B::valid}, "UpfrontChoiceArchetype", {D::choiceNodeDoesntHaveEnoughNodes}},
        {"base model then a choice", {Bi("A", true), Bi("X", true), Bi("Y")},
         N("A") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" + Dep("A", "C"), true, {B::valid},
         "MixedProgressionWithSingleChoiceGroupArchetype", {D::missingEoahViewInFinalNodeForSpecificArchetypes}},
        {"base model, choice, something after", {Bi("A", true), Bi("X", true), Bi("Y"), Bi("D", true)},
         N("A") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" + N("D") + Dep("A", "C") + Dep("C", "D"),
         true, {B::valid}, "MixedProgressionWithSingleChoiceGroupArchetype",
         {D::missingEoahViewInFinalNodeForSpecificArchetypes, D::choiceNodeHasSuccessors}},
        {"base model and choice inside a group", {Bi("A", true), Bi("X", true), Bi("Y")},
         "<GraphNode uuid=\"G\">" + N("A") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" +
             Dep("A", "C") + "</GraphNode>",
         true, {B::valid}, "MixedProgressionWithSingleChoiceGroupArchetype",
         {D::missingEoahViewInFinalNodeForSpecificArchetypes, D::choiceNodeHasMultiplePredecessors,
          D::choiceNodeHasPredecessorNotBiNode, D::choiceNodePredecessorMissingEOAHView}},
        {"base model without EOAH, two predecessors", {Bi("A"), Bi("B"), Bi("X", true), Bi("Y", true)},
         N("A") + N("B") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" + Dep("A", "C") + Dep("B", "C"),
         true, {B::valid}, "MixedProgressionWithSingleChoiceGroupArchetype",
         {D::choiceNodeHasMultiplePredecessors, D::choiceNodePredecessorMissingEOAHView}},
        // Two counted choices: no presentation exists; the product is reported as
        // unsupported (the derived check used to throw "not implemented").
        {"two choices", {Bi("X", true), Bi("Y", true), Bi("Z", true), Bi("W", true)},
         "<ChoiceNode uuid=\"C1\">" + N("X") + N("Y") + "</ChoiceNode><ChoiceNode uuid=\"C2\">" + N("Z") + N("W") +
             "</ChoiceNode>",
         true, {B::valid}, "MixedProgressionWithMultipleChoiceGroupArchetype", {D::invalid}},
        {"nested choices", {Bi("X", true), Bi("Y", true), Bi("Z", true)},
         "<ChoiceNode uuid=\"C1\">" + N("X") + "<ChoiceNode uuid=\"C2\">" + N("Y") + N("Z") + "</ChoiceNode></ChoiceNode>",
         true, {B::valid}, "MixedProgressionWithMultipleChoiceGroupArchetype", {D::invalid}},
        {"an empty choice does not count", {Bi("A"), Bi("B", true)},
         N("A") + N("B") + "<ChoiceNode uuid=\"E\"/>" + Dep("A", "B"), true, {B::valid}, "NonLinearProgressionArchetype",
         {D::valid}},
        // Dependencies in a circle have no build order.
        {"cycle", {Bi("A"), Bi("B", true)}, N("A") + N("B") + Dep("A", "B") + Dep("B", "A"), true, {B::valid},
         "LinearProgressionArchetype", {D::invalid}},
        {"self dependency", {Bi("A"), Bi("B", true)}, N("A") + N("B") + Dep("A", "B") + Dep("B", "B"), true, {B::valid},
         "NonLinearProgressionArchetype", {D::invalid}},
        {"cycle inside a group", {Bi("A"), Bi("B"), Bi("C", true)},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + Dep("A", "B") + Dep("B", "A") + "</GraphNode>" + N("C") +
             Dep("G", "C"),
         true, {B::valid}, "NonLinearProgressionArchetype", {D::invalid}},
        // A group stands for what it holds: a circle that closes through a group's contents is
        // a cycle too (C follows the group holding B, and B follows C).
        {"cycle through a group", {Bi("A"), Bi("B", true), Bi("C")},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + "</GraphNode>" + N("C") + Dep("G", "C") + Dep("C", "B"), true,
         {B::valid}, "MixedProgressionWithoutChoiceGroupArchetype", {D::invalid}},
        {"cycle through two groups", {Bi("A"), Bi("B"), Bi("C", true)},
         "<GraphNode uuid=\"G1\">" + N("A") + "</GraphNode><GraphNode uuid=\"G2\">" + N("B") + Dep("B", "A") +
             "</GraphNode>" + N("C") + Dep("G1", "G2") + Dep("G2", "C"),
         true, {B::valid}, "MixedProgressionWithoutChoiceGroupArchetype", {D::invalid}},
        {"groups waiting for each other", {Bi("A"), Bi("B", true), Bi("C"), Bi("D")},
         "<GraphNode uuid=\"G1\">" + N("A") + N("B") + "</GraphNode><GraphNode uuid=\"G2\">" + N("C") + N("D") +
             "</GraphNode>" + Dep("G1", "G2") + Dep("D", "B"),
         true, {B::valid}, "MixedProgressionWithoutChoiceGroupArchetype", {D::invalid}},
        // Groups in an order that holds, and a dependency between a group and what it holds.
        {"groups in order", {Bi("A"), Bi("B"), Bi("C"), Bi("D", true)},
         "<GraphNode uuid=\"G1\">" + N("A") + "</GraphNode><GraphNode uuid=\"G2\">" + N("B") + N("C") +
             Dep("B", "C") + Dep("A", "C") + "</GraphNode>" + N("D") + Dep("G1", "G2") + Dep("G2", "D"),
         true, {B::valid}, "MixedProgressionWithoutChoiceGroupArchetype", {D::valid}},
        {"a group before what it holds", {Bi("A"), Bi("B", true)},
         "<GraphNode uuid=\"G\">" + N("A") + Dep("G", "A") + "</GraphNode>" + N("B") + Dep("G", "B"), true, {B::valid},
         "NonLinearProgressionArchetype", {D::valid}},
        // Such dependencies say nothing on the order, so together they make no cycle either: a
        // group linked to the first and from the last of a line it holds.
        {"a group before and after what it holds", {Bi("A"), Bi("B"), Bi("C", true)},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + Dep("G", "A") + Dep("A", "B") + Dep("B", "G") + "</GraphNode>" +
             N("C") + Dep("G", "C"),
         true, {B::valid}, "NonLinearProgressionArchetype", {D::valid}},
        {"a group and what it holds, each before the other", {Bi("A"), Bi("B", true)},
         "<GraphNode uuid=\"G\">" + N("A") + Dep("G", "A") + Dep("A", "G") + "</GraphNode>" + N("B") + Dep("G", "B"),
         true, {B::valid}, "NonLinearProgressionArchetype", {D::valid}},
        // An instruction without steps has no end-on-a-high view (and no crash).
        {"first BI without steps", {Bi("A", false, 0), Bi("B", true)}, N("A") + N("B") + Dep("A", "B"), true, {B::valid},
         "NonLinearProgressionArchetype", {D::valid}},
        {"last BI without steps", {Bi("A"), Bi("B", true, 0)}, N("A") + N("B") + Dep("A", "B"), true,
         {B::missingEOAHView}, "", {D::invalid}},
        {"BI node without instruction", {Bi("A", true)},
         N("A") + "<BINode uuid=\"Z\"/>" + Dep("Z", "A"), true, {B::valid}, "NonLinearProgressionArchetype", {D::valid}},
        // Once the graph has dependencies, a choice counts as connected only through them.
        {"a flow and a choice beside it", {Bi("A"), Bi("B", true), Bi("X", true), Bi("Y", true)},
         N("A") + N("B") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" + Dep("A", "B"), true,
         {B::disconnected}, "", {D::invalid}},
        // One instruction leading to two is not a line.
        {"one into two", {Bi("A"), Bi("B"), Bi("C", true)}, N("A") + N("B") + N("C") + Dep("A", "B") + Dep("A", "C"),
         true, {B::valid}, "MixedProgressionWithoutChoiceGroupArchetype", {D::missingEoahViewInFinalNode}},
        // A modulize choice at the end of a line, and one after a group, leave it a line.
        {"chain into a modulize choice", {Bi("A"), Bi("B", true), Option("P"), Option("Q")},
         N("A") + N("B") + "<ChoiceNode uuid=\"M\">" + N("P") + N("Q") + "</ChoiceNode>" + Dep("A", "B") +
             Dep("B", "M"),
         true, {B::valid}, "LinearProgressionArchetype", {D::finalNodeIsNotBiNode, D::missingEoahViewInFinalNode}},
        {"group into a modulize choice", {Bi("A"), Bi("B", true), Option("P"), Option("Q")},
         N("A") + "<GraphNode uuid=\"G\">" + N("B") + "</GraphNode><ChoiceNode uuid=\"M\">" + N("P") + N("Q") +
             "</ChoiceNode>" + Dep("A", "G") + Dep("G", "M"),
         true, {B::valid}, "LinearProgressionArchetype", {D::finalNodeIsNotBiNode, D::missingEoahViewInFinalNode}},
        // An option that is itself a (modulize) choice needs end-on-a-high views too.
        {"upfront choice with a modulize choice among its options", {Bi("X", true), Bi("Y", true), Option("P"), Option("Q")},
         "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "<ChoiceNode uuid=\"M\">" + N("P") + N("Q") +
             "</ChoiceNode></ChoiceNode>",
         true, {B::valid}, "UpfrontChoiceArchetype", {D::missingEoahViewInFinalNodeForSpecificArchetypes}},
    };
    QuietLog quiet;
    for (const ShapeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Experience e = Read(FlowDoc(c.bis, c.graph));
        BiFlowHelper helper(e.Value.get());
        EXPECT_EQ(helper.HasBIGraph(), c.hasGraph);
        EXPECT_EQ(helper.BaseGraphValidityList(), c.base);
        EXPECT_EQ(helper.IsBaseGraphValid(), c.base == std::vector<B>{B::valid});
        ASSERT_EQ(helper.Archetype() != nullptr, std::string(c.archetype) != "");
        if (helper.Archetype())
        {
            EXPECT_EQ(ArchetypeClassName(*helper.Archetype()), c.archetype);
            // The translator checks again and gets the same list.
            std::vector<std::string> texts;
            for (D d : c.derived)
                texts.push_back(BiFlowErrorTranslator::Translate(d));
            EXPECT_EQ(BiFlowErrorTranslator::Translate(*helper.Archetype()), texts);
        }
        EXPECT_EQ(helper.DerivedGraphValidityList(), c.derived);
        EXPECT_EQ(helper.IsDerivedGraphValid(), c.derived == std::vector<D>{D::valid});
        // The additional checks end on every shape.
        EXPECT_FALSE(helper.AdditionalValidityList().empty());
    }
}

TEST(FlowShapeTest, ArchetypeNodes)
{
    Experience linear = Read(FlowDoc({Bi("A"), Bi("B"), Bi("C", true)}, N("A") + N("B") + N("C") + Dep("A", "B") + Dep("B", "C")));
    BiFlowHelper helper(linear.Value.get());
    const auto* standard = dynamic_cast<const StandardProgressionArchetype*>(helper.Archetype());
    ASSERT_NE(standard, nullptr);
    ASSERT_NE(standard->EoahNode(), nullptr);
    EXPECT_EQ(standard->EoahNode()->PersistentId, "C");

    Experience mixed = Read(FlowDoc({Bi("A", true), Bi("X", true), Bi("Y")},
                                    N("A") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>" + Dep("A", "C")));
    BiFlowHelper mixedHelper(mixed.Value.get());
    const auto* single = dynamic_cast<const MixedProgressionWithSingleChoiceGroupArchetype*>(mixedHelper.Archetype());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->ChoiceNode()->PersistentId, "C");
    EXPECT_EQ(single->BaseModelEoahNode()->PersistentId, "A");
    ASSERT_EQ(single->EoahForChoices().size(), 2u);
    EXPECT_EQ(single->EoahForChoices().begin()->second->PersistentId, "X");
    EXPECT_EQ((single->EoahForChoices().begin() + 1)->second, nullptr);
}

TEST(FlowTextTest, TranslatorAndHelperWithoutExperience)
{
    EXPECT_EQ(BiFlowErrorTranslator::Translate(static_cast<BaseGraphValidity>(7)), "Unknown");
    EXPECT_EQ(BiFlowErrorTranslator::Translate(static_cast<DerivedGraphValidity>(11)), "Unknown");
    EXPECT_EQ(BiFlowErrorTranslator::Translate(static_cast<AdditionalValidity>(4)), "Unknown");
    EXPECT_EQ(BiFlowErrorTranslator::Translate(B::disconnected), "Disconnected nodes");
    EXPECT_EQ(BiFlowErrorTranslator::Translate(D::finalNodeIsNotBiNode),
              "We need the very last thing in your BI Flow to be a regular BI Node");
    EXPECT_EQ(BiFlowErrorTranslator::Translate(AdditionalValidity::noGraph), "No graph");

    BiFlowHelper none(nullptr);
    EXPECT_FALSE(none.HasBIGraph());
    EXPECT_EQ(none.BaseGraphValidityList(), std::vector<B>{B::noGraph});
    EXPECT_EQ(none.DerivedGraphValidityList(), std::vector<D>{D::invalid});
    EXPECT_EQ(none.Archetype(), nullptr);
    EXPECT_EQ(none.AdditionalValidityList(), std::vector<AdditionalValidity>{AdditionalValidity::valid});
    EXPECT_FALSE(BiFlowHelper::CheckHasAnyChoiceNodes(nullptr));
}

TEST(FlowAdditionalTest, ParallelReuseOfBricksAndNestedAssemblySteps)
{
    // Two parallel BIs place the same brick.
    const std::vector<BiSpec> bis = {BiSpec{"A", 2, false, false, {"b1", "b2"}}, BiSpec{"B", 2, true, false, {"b3", "b1"}}};
    Experience parallel = Read(FlowDoc(bis, N("A") + N("B")));
    BiFlowHelper helper(parallel.Value.get());
    EXPECT_EQ(helper.AdditionalValidityList(), std::vector<AdditionalValidity>{AdditionalValidity::parallelBricksWithoutChoice});
    // A choice anywhere in the graph lifts that check.
    std::vector<BiSpec> withChoice = bis;
    withChoice.push_back(Bi("X", true));
    withChoice.push_back(Bi("Y", true));
    Experience choice = Read(FlowDoc(withChoice, N("A") + N("B") + "<ChoiceNode uuid=\"C\">" + N("X") + N("Y") + "</ChoiceNode>"));
    EXPECT_EQ(BiFlowHelper(choice.Value.get()).AdditionalValidityList(),
              std::vector<AdditionalValidity>{AdditionalValidity::valid});
    EXPECT_TRUE(BiFlowHelper::CheckHasAnyChoiceNodes(choice.Value.get()));
    // In sequence the same bricks are fine.
    Experience sequence = Read(FlowDoc(bis, N("A") + N("B") + Dep("A", "B")));
    EXPECT_EQ(BiFlowHelper(sequence.Value.get()).AdditionalValidityList(),
              std::vector<AdditionalValidity>{AdditionalValidity::valid});

    // An assembly step inside a sub-build of the later BI.
    const std::string doc = Doc(9, 0, R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/></Bricks><BuildingInstructions>
        <BuildingInstruction uuid="A"><Steps><Step uuid="a1"><In brickRef="b1"/></Step></Steps></BuildingInstruction>
        <BuildingInstruction uuid="B"><Steps><Step uuid="t1"><SubBuild uuid="sb"><Step uuid="t11"><In brickRef="b1"/></Step></SubBuild>
          <EndOnHighView/></Step></Steps></BuildingInstruction>
      </BuildingInstructions>
      <BIGraph><GraphNode uuid="root">)" + N("A") + N("B") + Dep("A", "B") + "</GraphNode></BIGraph>");
    Experience nested = Read(doc);
    BiFlowHelper nestedHelper(nested.Value.get());
    EXPECT_EQ(nestedHelper.AdditionalValidityList(), std::vector<AdditionalValidity>{AdditionalValidity::nestedAssemblySteps});
    // The same behind a dependency with a blank predecessor, which orders nothing.
    std::string blank = doc;
    blank.insert(blank.find("</GraphNode>"), Dep("", "A"));
    Experience blankNested = Read(blank);
    EXPECT_EQ(BiFlowHelper(blankNested.Value.get()).AdditionalValidityList(),
              std::vector<AdditionalValidity>{AdditionalValidity::nestedAssemblySteps});
    nestedHelper.SetAdditionalValidityList({AdditionalValidity::valid});
    EXPECT_EQ(nestedHelper.AdditionalValidityList(), std::vector<AdditionalValidity>{AdditionalValidity::valid});
}

// The parallel-reuse check answers from bit sets worked out once for the whole graph; on
// random graphs with nested groups, some instructions named by several nodes, it must give
// what the exact walk gives: whether some instruction node places a brick that another one
// not joined to it places too. (No
// choices here, so the check is reported whenever it finds such a pair.) Now and then the
// sets lead back to themselves, which the check works out as groups of sets: a cycle, a
// node depending on itself, a node and one of its own groups linked either way (a group
// that comes before its contents is met by the forward links too), a group inside itself;
// with links of a missing end and of the root among them.
TEST(FlowAdditionalTest, ParallelReuseMatchesTheExactWalk)
{
    QuietLog quiet;
    std::mt19937 random(20261231);
    int reused = 0;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE(round);
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        std::vector<BaseNode*> nodes;
        std::vector<GraphNode*> groups{root};
        std::vector<BINode*> bis;
        // Every fifth round up to 260 nodes: sets of several words, so that a brick of a few
        // users is asked about one at a time and one of many as a set.
        const int count = 4 + static_cast<int>(random() % (round % 5 == 4 ? 260 : 60));
        const int bricks = 2 + static_cast<int>(random() % (4 * count));
        for (int i = 0; i < count; ++i)
        {
            GraphNode* parent = groups[random() % groups.size()];
            if (random() % 5 == 0)
            {
                groups.push_back(g.Group(parent, "g" + std::to_string(i)));
                nodes.push_back(groups.back());
                continue;
            }
            std::vector<std::string> placed;
            for (int b = static_cast<int>(random() % 3); b > 0; --b)
                placed.push_back("b" + std::to_string(random() % bricks));
            bis.push_back(g.Bi(parent, "bi" + std::to_string(i), 1, false, placed));
            nodes.push_back(bis.back());
            // Now and then a node of an instruction an earlier node names (both place its bricks).
            if (bis.size() > 1 && random() % 6 == 0)
                bis.back()->BI = bis[random() % (bis.size() - 1)]->BI;
        }
        // Dependencies from earlier to later nodes, and in one round of ten a cycle between the
        // first node and the last.
        for (int d = static_cast<int>(random() % (4 * count)); d > 0; --d)
        {
            const size_t a = random() % nodes.size();
            const size_t b = random() % nodes.size();
            if (a != b)
                g.Link(root, nodes[std::min(a, b)], nodes[std::max(a, b)]);
        }
        if (round % 10 == 9)
        {
            g.Link(root, nodes.front(), nodes.back());
            g.Link(root, nodes.back(), nodes.front());
        }
        if (round % 7 == 3)
        {
            BaseNode* node = nodes[random() % nodes.size()];
            g.Link(root, node, node);
            g.Link(root, nullptr, nodes[random() % nodes.size()]);
            g.Link(root, nodes[random() % nodes.size()], nullptr);
            g.Link(root, root, nodes[random() % nodes.size()]);
            for (int k = 0; k < 3; ++k)
            {
                BaseNode* inner = nodes[random() % nodes.size()];
                if (inner->Parent && inner->Parent != root)
                    random() % 2 ? g.Link(root, inner, inner->Parent) : g.Link(root, inner->Parent, inner);
            }
        }
        // A group listed among the contents of one of its own groups (no reader makes such a
        // tree, but the walks must still end and agree).
        if (round % 11 == 5 && groups.size() > 2)
        {
            GraphNode* inner = groups[1 + random() % (groups.size() - 1)];
            GraphNode* outer = inner;
            while (outer->Parent != root && random() % 2)
                outer = static_cast<GraphNode*>(outer->Parent);
            inner->Children.push_back(outer);
        }

        const auto& deps = root->Dependencies;
        bool expected = false;
        for (const BINode* n : bis)
        {
            const auto connected = GraphNodeExtensions::GetAllConnectedNodes(n, deps);
            for (const BINode* m : bis)
            {
                if (m == n || std::find(connected.begin(), connected.end(), m) != connected.end())
                    continue;
                for (const InBrick* a : n->BI->ChronologicalSteps[0]->InBricks)
                    for (const InBrick* b : m->BI->ChronologicalSteps[0]->InBricks)
                        expected = expected || a->Brick == b->Brick;
            }
        }
        const auto additional = BiFlowHelper(g.Experience.get()).AdditionalValidityList();
        EXPECT_EQ(
            std::count(additional.begin(), additional.end(), AdditionalValidity::parallelBricksWithoutChoice),
            expected);
        reused += expected;
    }
    // Both answers come up often enough to mean something.
    EXPECT_GT(reused, 30);
    EXPECT_LT(reused, 270);
}

// More instructions that share bricks than one block of the check's sets holds (4,096): a chain
// of 4,500 whose neighbours in pairs place the same brick reuses nothing in parallel; one more
// instruction outside the chain that places one of those bricks does, wherever its partner lies
// in the chain (and so in whichever block it is numbered), and one that places a brick of its
// own does not.
TEST(FlowAdditionalTest, ParallelReuseOverMoreMembersThanOneBlock)
{
    QuietLog quiet;
    struct Row
    {
        const char* title;
        std::string outsiderBrick;  // none: no outsider
        bool reused;
    };
    const std::vector<Row> rows{
        {"the chain alone", "", false},
        {"an outsider sharing with the first pair", "p0", true},
        {"an outsider sharing with a middle pair", "p1100", true},
        {"an outsider sharing with the last pair", "p2249", true},
        {"an outsider with a brick of its own", "own", false},
    };
    constexpr int count = 4500;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.title);
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        BINode* previous = nullptr;
        for (int i = 0; i < count; ++i)
        {
            BINode* node = g.Bi(root, "bi" + std::to_string(i), 1, false, {"p" + std::to_string(i / 2)});
            if (previous)
                g.Link(root, previous, node);
            previous = node;
        }
        if (!row.outsiderBrick.empty())
            g.Bi(root, "outsider", 1, false, {row.outsiderBrick});
        const auto additional = BiFlowHelper(g.Experience.get()).AdditionalValidityList();
        EXPECT_EQ(std::count(additional.begin(), additional.end(), AdditionalValidity::parallelBricksWithoutChoice),
                  row.reused ? 1 : 0);
    }
}

// Shapes where what joins two instructions lies several groups up, or where the users of one
// brick are more than a word of the check's sets: the answer is the exact walk's.
TEST(FlowAdditionalTest, ParallelReuseThroughNestedGroupsAndManyUsers)
{
    QuietLog quiet;
    struct Row
    {
        const char* title;
        std::function<void(GraphBuilder&)> build;
        bool reused;
    };
    // X placing k sits in G2 inside G1; Y places k too and comes before G1. `linkG2` gives G2 a
    // link of its own (from Z, which places nothing), so that X's joined set is G2's links and,
    // above them, G1's.
    auto nested = [](bool linkG2, bool linkG1)
    {
        return [=](GraphBuilder& g)
        {
            GraphNode* root = g.Experience->Graph;
            GraphNode* g1 = g.Group(root, "G1");
            GraphNode* g2 = g.Group(g1, "G2");
            g.Bi(g2, "X", 1, false, {"k"});
            BINode* y = g.Bi(root, "Y", 1, false, {"k"});
            if (linkG1)
                g.Link(root, y, g1);
            if (linkG2)
                g.Link(root, g.Bi(root, "Z", 1, false), g2);
        };
    };
    // A chain of 64 instructions placing k, then two more placing k after its last one (beside
    // each other unless `ordered`): the users of k fill more than one word.
    auto wide = [](bool ordered)
    {
        return [=](GraphBuilder& g)
        {
            GraphNode* root = g.Experience->Graph;
            BINode* previous = nullptr;
            for (int i = 0; i < 64; ++i)
            {
                BINode* node = g.Bi(root, "c" + std::to_string(i), 1, false, {"k"});
                if (previous)
                    g.Link(root, previous, node);
                previous = node;
            }
            BINode* p = g.Bi(root, "P", 1, false, {"k"});
            BINode* q = g.Bi(root, "Q", 1, false, {"k"});
            g.Link(root, previous, p);
            g.Link(root, previous, q);
            if (ordered)
                g.Link(root, p, q);
        };
    };
    const std::vector<Row> rows{
        {"joined two groups up, the inner group linked too", nested(true, true), false},
        {"joined two groups up, the inner group without links", nested(false, true), false},
        {"the groups not linked to Y", nested(true, false), true},
        {"many users, two of them side by side", wide(false), true},
        {"many users, all in order", wide(true), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.title);
        GraphBuilder g;
        row.build(g);
        const auto additional = BiFlowHelper(g.Experience.get()).AdditionalValidityList();
        EXPECT_EQ(std::count(additional.begin(), additional.end(), AdditionalValidity::parallelBricksWithoutChoice),
                  row.reused ? 1 : 0);
    }
}

std::vector<std::pair<std::string, int>> Order(const BuildingExperience& e)
{
    std::vector<std::pair<std::string, int>> out;
    for (const auto& r : BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(e))
        out.emplace_back(r.Current->PersistentId, r.Level);
    return out;
}

TEST(BuildOrderTest, LevelsAndOrder)
{
    using L = std::vector<std::pair<std::string, int>>;
    struct Case
    {
        const char* name;
        std::vector<BiSpec> bis;
        std::string graph;
        L order;
    };
    const Case cases[] = {
        {"diamond",
         {Bi("A"), Bi("B"), Bi("C")},
         N("A") + N("B") + N("C") + Dep("A", "B") + Dep("A", "C") + Dep("B", "C"),
         {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"two into one",
         {Bi("A"), Bi("B"), Bi("C")},
         N("A") + N("B") + N("C") + Dep("A", "C") + Dep("B", "C"),
         {{"A", 0}, {"B", 0}, {"C", 2}}},
        {"group start",
         {Bi("X"), Bi("Y"), Bi("Z")},
         "<GraphNode uuid=\"G\">" + N("X") + N("Y") + "</GraphNode>" + N("Z") + Dep("G", "Z"),
         {{"X", 0}, {"Y", 0}, {"Z", 1}}},
        // A start that records nothing: its successors follow its own level.
        {"choice start",
         {Bi("X"), Bi("Z")},
         "<ChoiceNode uuid=\"C\">" + N("X") + "</ChoiceNode>" + N("Z") + Dep("C", "Z"),
         {{"Z", 1}}},
        {"empty group start",
         {Bi("Z"), Bi("W")},
         "<GraphNode uuid=\"E\"/>" + N("Z") + N("W") + Dep("E", "Z") + Dep("Z", "W"),
         {{"Z", 1}, {"W", 2}}},
        // A nested group reached first through its parent and later by a dependency of its own:
        // what it holds is built before the parent's successor.
        {"nested group reached twice",
         {Bi("A"), Bi("X"), Bi("S")},
         N("A") + "<GraphNode uuid=\"G1\"><GraphNode uuid=\"G2\">" + N("X") + "</GraphNode></GraphNode>" +
             N("S") + Dep("A", "G1") + Dep("A", "G2") + Dep("G1", "S"),
         {{"A", 0}, {"X", 1}, {"S", 2}}},
        // What a group holds, reached again later along another path, still comes before the
        // group's successor (the walk alone gave S 2 and X 3).
        {"group contents reached again later",
         {Bi("P"), Bi("X"), Bi("S"), Bi("B")},
         N("P") + "<GraphNode uuid=\"G\">" + N("X") + "</GraphNode>" + N("S") + N("B") + Dep("P", "G") +
             Dep("G", "S") + Dep("B", "X"),
         {{"P", 0}, {"B", 0}, {"X", 3}, {"S", 4}}},
        {"nested contents reached again later",
         {Bi("P"), Bi("X"), Bi("Y"), Bi("S"), Bi("B")},
         N("P") + "<GraphNode uuid=\"G1\">" + N("Y") + "<GraphNode uuid=\"G2\">" + N("X") +
             "</GraphNode></GraphNode>" + N("S") + N("B") + Dep("P", "G1") + Dep("G1", "S") + Dep("B", "G2"),
         {{"P", 0}, {"B", 0}, {"Y", 1}, {"X", 3}, {"S", 4}}},
        {"no dependencies", {Bi("A"), Bi("B")}, N("A") + N("B"), {}},
        // A dependency with a blank end orders nothing; the one without a predecessor does not
        // keep its successor from starting the walk.
        {"a dependency without a predecessor",
         {Bi("A"), Bi("B"), Bi("C")},
         N("A") + N("B") + N("C") + Dep("", "A") + Dep("A", "B") + Dep("B", "C"),
         {{"A", 0}, {"B", 1}, {"C", 2}}},
        {"two into one, each after a dependency without a predecessor",
         {Bi("A"), Bi("B"), Bi("C")},
         N("A") + N("B") + N("C") + Dep("", "A") + Dep("", "B") + Dep("A", "C") + Dep("B", "C") +
             Dep("C", ""),
         {{"A", 0}, {"B", 0}, {"C", 2}}},
        // Cycles are cut where they close; a pure cycle has no start.
        {"cycle after a start",
         {Bi("S"), Bi("A"), Bi("B")},
         N("S") + N("A") + N("B") + Dep("S", "A") + Dep("A", "B") + Dep("B", "A"),
         {{"S", 0}, {"A", 1}, {"B", 2}}},
        {"pure cycle", {Bi("A"), Bi("B")}, N("A") + N("B") + Dep("A", "B") + Dep("B", "A"), {}},
        // A group arrived at three times, with a cycle through a choice: the level of each
        // arrival before the last still reaches what the group holds (X).
        {"group arrived at again inside a cycle",
         {Bi("S"), Bi("X"), Bi("Y"), Bi("Z")},
         N("S") + "<GraphNode uuid=\"G\">" + N("X") + "</GraphNode>" + N("Y") +
             "<ChoiceNode uuid=\"C\"><BINode uuid=\"Y2\" buildingInstructionRef=\"Y\"/><GraphNode "
             "uuid=\"H\">" +
             N("Z") + "</GraphNode></ChoiceNode>" + Dep("C", "Y") + Dep("C", "G") + Dep("C", "G") +
             Dep("X", "Y2") + Dep("X", "Y") + Dep("Y", "C") + Dep("S", "G") + Dep("S", "Y") + Dep("S", "G"),
         {{"S", 0}, {"Y", 2}, {"X", 3}}},
        // A choice reached through a group after the group's dependency, and later as a start of
        // its own: it is walked once, and as it records nothing its successor follows the highest
        // record, A's.
        {"a choice in a group, and a start",
         {Bi("A"), Bi("X"), Bi("Y")},
         N("A") + "<GraphNode uuid=\"G1\"><GraphNode uuid=\"G4\"><ChoiceNode uuid=\"C5\">" + N("X") +
             "</ChoiceNode></GraphNode></GraphNode>" + N("Y") + Dep("A", "G4") + Dep("C5", "Y"),
         {{"A", 0}, {"Y", 1}}},
        // A dependency between a node and a group that holds it says nothing on their order, in
        // whichever order the dependencies are written; walked, it raised the levels of what the
        // group holds (to 2 and 3 for two instructions).
        {"instructions linked to the group that holds them",
         {Bi("A"), Bi("B")},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + "</GraphNode>" + Dep("A", "B") + Dep("A", "G") +
             Dep("B", "G"),
         {{"A", 0}, {"B", 1}}},
        {"instructions linked to the group that holds them, written first",
         {Bi("A"), Bi("B")},
         "<GraphNode uuid=\"G\">" + N("A") + N("B") + "</GraphNode>" + Dep("A", "G") + Dep("B", "G") +
             Dep("A", "B"),
         {{"A", 0}, {"B", 1}}},
        {"a group linked to what it holds",
         {Bi("A"), Bi("B")},
         "<GraphNode uuid=\"G1\"><GraphNode uuid=\"G2\">" + N("A") + "</GraphNode>" + N("B") +
             "</GraphNode>" + Dep("G1", "G2") + Dep("G2", "B") + Dep("B", "G1"),
         {{"A", 0}, {"B", 1}}},
        // A node that records nothing between two dependencies (a choice, an empty group, a node
        // naming no instruction) adds no level of its own: D follows A as Z does, and comes
        // first among the two, as the walk meets it first (D was raised to 2, after Z).
        {"a choice between two dependencies",
         {Bi("A"), Bi("X"), Bi("D"), Bi("Z")},
         N("A") + "<ChoiceNode uuid=\"C\">" + N("X") + "</ChoiceNode>" + N("D") + N("Z") + Dep("A", "C") +
             Dep("C", "D") + Dep("A", "Z"),
         {{"A", 0}, {"D", 1}, {"Z", 1}}},
        {"an empty group between two dependencies",
         {Bi("A"), Bi("D"), Bi("Z")},
         N("A") + "<GraphNode uuid=\"E\"/>" + N("D") + N("Z") + Dep("A", "E") + Dep("E", "D") + Dep("A", "Z"),
         {{"A", 0}, {"D", 1}, {"Z", 1}}},
        {"two choices between three dependencies",
         {Bi("A"), Bi("X"), Bi("Y"), Bi("D")},
         N("A") + "<ChoiceNode uuid=\"C1\">" + N("X") + "</ChoiceNode><ChoiceNode uuid=\"C2\">" + N("Y") +
             "</ChoiceNode>" + N("D") + Dep("A", "C1") + Dep("C1", "C2") + Dep("C2", "D"),
         {{"A", 0}, {"D", 1}}},
        // What the group holds still comes between: B after A, C after B.
        {"a group of one instruction between two dependencies",
         {Bi("A"), Bi("B"), Bi("C"), Bi("Z")},
         N("A") + "<GraphNode uuid=\"G\">" + N("B") + "</GraphNode>" + N("C") + N("Z") + Dep("A", "G") +
             Dep("G", "C") + Dep("A", "Z"),
         {{"A", 0}, {"B", 1}, {"Z", 1}, {"C", 2}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Experience e = Read(FlowDoc(c.bis, c.graph));
        EXPECT_EQ(Order(*e.Value), c.order);
    }
}

// `count` random nodes in the graph's root, each under a container made before it: a group (one
// in six), a choice (one in six, where `choices`) or an instruction of one step; where
// `shareOneIn` is not 0, one instruction in that many names the instruction of an earlier one.
std::vector<BaseNode*> RandomNodes(GraphBuilder& g, std::mt19937& random, int count, bool choices,
                                   unsigned shareOneIn)
{
    std::vector<BaseNode*> containers{g.Experience->Graph};
    std::vector<BaseNode*> nodes;
    std::vector<BINode*> bis;
    for (int i = 0; i < count; ++i)
    {
        BaseNode* parent = containers[random() % containers.size()];
        const std::string id = "n" + std::to_string(i);
        const unsigned kind = random() % 6;
        BaseNode* node = nullptr;
        if (kind == 0)
            containers.push_back(node = g.Group(parent, id));
        else if (kind == 1 && choices)
            containers.push_back(node = g.Choice(parent, id));
        else
        {
            BINode* bi = g.Bi(parent, id, 1, false);
            if (shareOneIn != 0 && !bis.empty() && random() % shareOneIn == 0)
                bi->BI = bis[random() % bis.size()]->BI;
            bis.push_back(bi);
            node = bi;
        }
        nodes.push_back(node);
    }
    return nodes;
}

// Among equal levels an instruction named by several nodes takes the place of the one a walk
// entering each node once meets first (the starts in order, a group's children, then the
// successors), whichever of its nodes that is: on random graphs of groups, choices and
// instructions, some named by more than one node.
TEST(BuildOrderTest, AnInstructionNamedTwiceTakesThePlaceOfItsFirstNode)
{
    QuietLog quiet;
    std::mt19937 random(4242);
    for (int round = 0; round < 4000; ++round)
    {
        SCOPED_TRACE(round);
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        const int count = 3 + static_cast<int>(random() % 12);
        const std::vector<BaseNode*> nodes = RandomNodes(g, random, count, true, 4);
        for (int d = static_cast<int>(random() % (3 * count)); d > 0; --d)
            g.Link(root, nodes[random() % nodes.size()], nodes[random() % nodes.size()]);
        // The walk entering each node once, with the first meeting of each instruction. A
        // dependency between a node and a group that holds it says nothing on their order and
        // is not walked.
        std::vector<Dependency*> walked;
        for (Dependency* d : root->Dependencies)
            if (!GraphNodeExtensions::JoinsANodeAndItsContainer(*d))
                walked.push_back(d);
        std::unordered_map<const BaseNode*, std::vector<BaseNode*>> successors;
        for (const Dependency* d : walked)
            successors[d->Predecessor].push_back(d->Successor);
        std::unordered_set<const BaseNode*> met;
        std::unordered_map<std::string, size_t> firstMet;
        std::function<void(BaseNode*)> meet = [&](BaseNode* node)
        {
            if (!met.insert(node).second)
                return;
            if (auto* bi = dynamic_cast<BINode*>(node))
                firstMet.try_emplace(bi->BI->PersistentId, firstMet.size());
            if (auto* group = dynamic_cast<GraphNode*>(node))
                for (BaseNode* child : group->Children)
                    meet(child);
            for (BaseNode* next : successors[node])
                meet(next);
        };
        for (BaseNode* start : GraphNodeExtensions::GetStartNodes(walked))
            meet(start);
        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience);
        for (size_t k = 1; k < ordered.size(); ++k)
        {
            const std::string& before = ordered[k - 1].Current->PersistentId;
            const std::string& after = ordered[k].Current->PersistentId;
            if (ordered[k - 1].Level == ordered[k].Level)
            {
                EXPECT_LT(firstMet.at(before), firstMet.at(after)) << before << " " << after;
            }
        }
    }
}

// Closures keep the repeats of converging paths, so a graph of many paths goes past their
// budget of visits: a chain of 17 points, each reached through two instructions (2^17 paths),
// with one more branch X -> Y into its last instruction T, and one out of its first, S0 -> W
// -> V. Past the budget every node is still in the closure.
TEST(FlowClosureTest, EveryNodeIsInTheClosureOfAGraphOfManyPaths)
{
    QuietLog quiet;
    GraphBuilder g;
    GraphNode* root = g.Experience->Graph;
    BINode* first = g.Bi(root, "S0", 1, false);
    BaseNode* sync = first;
    for (int i = 1; i <= 17; ++i)
    {
        BINode* a = g.Bi(root, "a" + std::to_string(i), 1, false);
        BINode* b = g.Bi(root, "b" + std::to_string(i), 1, false);
        BINode* next = g.Bi(root, "S" + std::to_string(i), 1, false);
        g.Link(root, sync, a);
        g.Link(root, sync, b);
        g.Link(root, a, next);
        g.Link(root, b, next);
        sync = next;
    }
    BINode* t = g.Bi(root, "T", 1, false);
    BINode* x = g.Bi(root, "X", 1, false);
    BINode* y = g.Bi(root, "Y", 1, false);
    BINode* w = g.Bi(root, "W", 1, false);
    BINode* v = g.Bi(root, "V", 1, false);
    g.Link(root, sync, t);
    g.Link(root, x, y);
    g.Link(root, y, t);
    g.Link(root, first, w);
    g.Link(root, w, v);
    const auto& deps = root->Dependencies;
    auto holds = [](const std::vector<BaseNode*>& list, const BaseNode* node)
    { return std::find(list.begin(), list.end(), node) != list.end(); };
    const auto before = GraphNodeExtensions::GetAllPredecessorNodes(t, deps);
    EXPECT_TRUE(holds(before, x));
    EXPECT_TRUE(holds(before, y));
    EXPECT_TRUE(holds(before, first));
    const auto after = GraphNodeExtensions::GetAllSuccessorNodes(first, deps);
    EXPECT_TRUE(holds(after, w));
    EXPECT_TRUE(holds(after, v));
    EXPECT_TRUE(holds(after, t));
}

// Random acyclic flows with nested groups and choices: every instruction inside a
// dependency's predecessor comes before every instruction inside its successor, and levels
// stay within the number of nodes (a choice or an empty group on a path takes a level too).
// A group of 400 instructions put before 400 others, all leading to Z: the closure before Z
// meets the group at each of the 400 links and lists it with its contents each time, 160,800
// entries. The repeats past the closure's budget are dropped, what it reaches stays whole,
// both ways.
TEST(FlowClosureTest, AGroupMetAtManyLinksIsListedWithinTheBudget)
{
    QuietLog quiet;
    GraphBuilder g;
    GraphNode* root = g.Experience->Graph;
    GraphNode* group = g.Group(root, "G");
    std::vector<BaseNode*> inside, outside;
    for (int i = 0; i < 400; ++i)
        inside.push_back(g.Bi(group, "in" + std::to_string(i), 1, false));
    BINode* z = g.Bi(root, "Z", 1, true);
    for (int i = 0; i < 400; ++i)
    {
        outside.push_back(g.Bi(root, "out" + std::to_string(i), 1, false));
        g.Link(root, group, outside.back());
        g.Link(root, outside.back(), z);
    }
    const auto& deps = root->Dependencies;
    struct Row
    {
        const char* title;
        std::vector<BaseNode*> list;
        std::vector<BaseNode*> reached;
    };
    std::vector<BaseNode*> before = outside;
    before.insert(before.end(), inside.begin(), inside.end());
    before.push_back(group);
    const std::vector<Row> rows{
        {"before Z", GraphNodeExtensions::GetAllPredecessorNodes(z, deps), before},
        {"after the group", GraphNodeExtensions::GetAllSuccessorNodes(group, deps), [&] {
             std::vector<BaseNode*> after = outside;
             after.push_back(z);
             return after;
         }()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.title);
        EXPECT_LE(row.list.size(), FlowLimits::MaxClosureVisits + 2 * (deps.size() + 802));
        const std::unordered_set<const BaseNode*> distinct(row.list.begin(), row.list.end());
        EXPECT_EQ(distinct.size(), row.reached.size());
        for (const BaseNode* node : row.reached)
            EXPECT_TRUE(distinct.count(node)) << node->PersistentId->View();
    }
}

TEST(BuildOrderTest, WhatLeadsToAnInstructionComesFirst)
{
    QuietLog quiet;
    std::mt19937 random(20261231);
    int checked = 0;
    for (int round = 0; round < 3000; ++round)
    {
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        const int count = 3 + static_cast<int>(random() % 10);
        const std::vector<BaseNode*> nodes = RandomNodes(g, random, count, round % 2 == 0, 0);
        for (int d = static_cast<int>(random() % (2 * count)); d > 0; --d)
        {
            const size_t a = random() % nodes.size();
            const size_t b = random() % nodes.size();
            if (a != b)
                g.Link(root, nodes[a], nodes[b]);
        }
        if (GraphNodeExtensions::HasCyclicDependencies(root))
            continue;
        ++checked;
        SCOPED_TRACE("round " + std::to_string(round));
        std::unordered_map<std::string, int> level;
        for (const auto& record : BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience))
        {
            level[record.Current->PersistentId] = record.Level;
            EXPECT_LE(record.Level, count);
        }
        auto held = [&](BaseNode* node)
        {
            std::vector<std::string> ids;
            for (BINode* bi : GraphNodeExtensions::GetAllNodes<BINode>(node))
                if (bi->BI && level.count(bi->BI->PersistentId))
                    ids.push_back(bi->BI->PersistentId);
            return ids;
        };
        for (const Dependency* d : root->Dependencies)
        {
            bool encloses = false;
            for (const BaseNode* a = d->Successor; a; a = a->Parent)
                encloses = encloses || a == d->Predecessor;
            for (const BaseNode* a = d->Predecessor; a; a = a->Parent)
                encloses = encloses || a == d->Successor;
            if (encloses)
                continue;
            for (const std::string& before : held(d->Predecessor))
                for (const std::string& after : held(d->Successor))
                    EXPECT_LT(level[before], level[after]) << before << " -> " << after;
        }
    }
    EXPECT_GT(checked, 1000);
}

// Long graphs: the order is complete, every instruction comes after each one that leads
// to it, and levels stay within the number of instructions.
TEST(BuildOrderTest, LongChainsAndTwoSuccessorGraphs)
{
    QuietLog quiet;
    struct Case
    {
        const char* name;
        int count;
        std::vector<int> steps;  // instruction i leads to i + each step
        bool inAGroup = false;   // the instructions in one group, each also leading to the group
    };
    const Case cases[] = {
        {"chain", 2000, {1}},
        {"two successors", 2000, {1, 2}},
        {"two successors, the far one first", 2000, {2, 1}},
        {"skip ahead by three", 2000, {1, 3}},
        {"a chain in a group, each linked to the group", 2000, {1}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        std::vector<BINode*> bis;
        BaseNode* holder = c.inAGroup ? static_cast<BaseNode*>(g.Group(root, "group")) : root;
        for (int i = 0; i < c.count; ++i)
            bis.push_back(g.Bi(holder, "bi" + std::to_string(i), 1, i == c.count - 1,
                               i == 0 || i == c.count - 1 ? std::vector<std::string>{"shared"}
                                                          : std::vector<std::string>{}));
        for (int i = 0; i < c.count; ++i)
        {
            for (int step : c.steps)
                if (i + step < c.count)
                    g.Link(root, bis[i], bis[i + step]);
            if (c.inAGroup)
                g.Link(root, bis[i], holder);
        }

        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience);
        ASSERT_EQ(ordered.size(), static_cast<size_t>(c.count));
        std::unordered_map<std::string, int> level;
        int previous = -1;
        for (const auto& record : ordered)
        {
            EXPECT_TRUE(level.emplace(record.Current->PersistentId, record.Level).second);
            EXPECT_GE(record.Level, previous);
            EXPECT_LT(record.Level, c.count);
            previous = record.Level;
        }
        // Every one of these graphs orders the instructions by their index, one level each.
        for (int i = 0; i < c.count; ++i)
            ASSERT_EQ(level.at("bi" + std::to_string(i)), i);
        // Along a chain, every instruction before the last is its predecessor, and every one
        // after the first its successor.
        if (c.steps == std::vector<int>{1} && !c.inAGroup)
        {
            EXPECT_EQ(GraphNodeExtensions::GetAllPredecessorNodes(bis.back(), root->Dependencies).size(),
                      static_cast<size_t>(c.count - 1));
            EXPECT_EQ(GraphNodeExtensions::GetAllSuccessorNodes(bis.front(), root->Dependencies).size(),
                      static_cast<size_t>(c.count - 1));
            EXPECT_EQ(GraphNodeExtensions::GetAllConnectedNodes(bis[c.count / 2], root->Dependencies).size(),
                      static_cast<size_t>(c.count - 1));
        }
        // The first and the last place the same brick: in sequence, however far apart.
        EXPECT_EQ(BiFlowHelper(g.Experience.get()).AdditionalValidityList(),
                  std::vector<AdditionalValidity>{AdditionalValidity::valid});
        // One more instruction beside the whole graph, after the first only, placing it too.
        BINode* side = g.Bi(root, "side", 1, false, {"shared"});
        g.Link(root, bis[0], side);
        EXPECT_EQ(BiFlowHelper(g.Experience.get()).AdditionalValidityList(),
                  std::vector<AdditionalValidity>{AdditionalValidity::parallelBricksWithoutChoice});
    }
}

// BI1: S0 places b3 (unless `withS0` is false), S1 mounts SB with b1 and b2; BI2 after it
// places `placed` in its first root step.
std::string AssemblyDoc(bool withS0, const std::string& placed)
{
    std::string bi2;
    for (char c : placed)
        bi2 += std::string("<In brickRef=\"b") + c + "\"/>";
    return Doc(9, 0, std::string(R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/><Brick uuid="b3"/></Bricks><BuildingInstructions>
        <BuildingInstruction uuid="BI1"><Steps>)") +
                         (withS0 ? R"(<Step uuid="s0"><In brickRef="b3"/></Step>)" : "") +
                         R"(<Step uuid="s1"><SubBuild uuid="SB"><Step uuid="sb1"><In brickRef="b1"/><In brickRef="b2"/></Step></SubBuild></Step>
        </Steps></BuildingInstruction>
        <BuildingInstruction uuid="BI2"><Steps><Step uuid="t1">)" +
                         bi2 + R"(</Step></Steps></BuildingInstruction>
      </BuildingInstructions><BIGraph><GraphNode uuid="root">)" +
                         N("BI1") + N("BI2") + Dep("BI1", "BI2") + "</GraphNode></BIGraph>");
}

// Instructions that no dependency puts in order keep, within a level, the order in which the
// walk first meets them: X (met through B and E) before Y (met through C and D), although
// both are built last. The order decides which of two unrelated instructions placing the
// same brick counts as the later one: here Y's nested step is the assembly step.
TEST(BuildOrderTest, InstructionsOfOneLevelKeepTheOrderTheWalkMeetsThem)
{
    auto plain = [](const char* id) {
        return "<BuildingInstruction uuid=\"" + std::string(id) + "\"><Steps><Step uuid=\"" + id +
               "-s\"/></Steps></BuildingInstruction>";
    };
    std::string instructions;
    for (const char* id : {"A", "B", "C", "D", "E", "F"})
        instructions += plain(id);
    instructions += R"(<BuildingInstruction uuid="X"><Steps><Step uuid="x"><In brickRef="k"/></Step></Steps></BuildingInstruction>
        <BuildingInstruction uuid="Y"><Steps><Step uuid="y"><SubBuild uuid="YS"><Step uuid="ys"><In brickRef="k"/></Step></SubBuild></Step></Steps></BuildingInstruction>)";
    std::string graph;
    for (const char* id : {"A", "B", "C", "D", "E", "F", "X", "Y"})
        graph += N(id);
    // A choice anywhere keeps the parallel-reuse check out of the answer.
    graph += "<ChoiceNode uuid=\"choice\"/>" + Dep("A", "B") + Dep("C", "D") + Dep("B", "E") + Dep("C", "E") +
             Dep("E", "X") + Dep("F", "X") + Dep("F", "Y") + Dep("D", "Y");
    Experience e = Read(Doc(9, 0, "<Bricks><Brick uuid=\"k\"/></Bricks><BuildingInstructions>" + instructions +
                                      "</BuildingInstructions><BIGraph><GraphNode uuid=\"root\">" + graph +
                                      "</GraphNode></BIGraph>"));
    std::vector<std::string> sequence;
    for (const auto& [id, level] : Order(*e.Value))
        sequence.push_back(id);
    EXPECT_EQ(sequence, (std::vector<std::string>{"A", "C", "F", "B", "E", "D", "X", "Y"}));
    const auto steps = BiDependencyHelper::FindAssemblySteps(
        BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*e.Value));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps.begin()->first, e->BuildingInstructions[7]->RootSubBuild->Steps[0]->SubBuilds[0]->Steps[0]);
    EXPECT_EQ(BiFlowHelper(e.Value.get()).AdditionalValidityList(),
              std::vector<AdditionalValidity>{AdditionalValidity::nestedAssemblySteps});
}

TEST(BuildOrderTest, AssemblyStepDependencies)
{
    struct Case
    {
        const char* name;
        bool withS0;
        const char* placed;
        const char* subBuild;  // "SB", or "root" for BI1's root sub-build
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"mounted sub-build", true, "12", "SB", {"b1", "b2"}},
        {"all of the enclosing sub-build", false, "12", "root", {"b1", "b2"}},
        {"part of the enclosing sub-build", false, "1", "root", {"b1", "b2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Experience e = Read(AssemblyDoc(c.withS0, c.placed));
        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*e.Value);
        const auto steps = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(ordered);
        ASSERT_EQ(steps.size(), 1u);
        const Step* step = steps.begin()->first;
        EXPECT_EQ(step, e->BuildingInstructions[1]->RootSubBuild->Steps[0]);
        const auto& deps = steps.begin()->second;
        ASSERT_EQ(deps.size(), 1u);
        const SubBuild* expected = std::string(c.subBuild) == "SB"
                                       ? e->BuildingInstructions[0]->RootSubBuild->Steps.back()->SubBuilds[0]
                                       : e->BuildingInstructions[0]->RootSubBuild;
        EXPECT_EQ(deps[0].SubBuild.SubBuild, expected);
        EXPECT_EQ(deps[0].SubBuild.BiPersistentId, "BI1");
        EXPECT_EQ(deps[0].DependantBrickPersistentIds, c.ids);
    }
}

// A step that takes all of an instruction's root sub-build, brought in by two sub-builds of one
// step, depends on that sub-build once; a brick a multi-build stands for (its original) counts
// as one of the sub-build the multi-build is in.
TEST(BuildOrderTest, AssemblyStepDependenciesOncePerSubBuildAndThroughMultiBuilds)
{
    struct Case
    {
        const char* name;
        const char* first;   // BI1's steps
        const char* placed;  // what BI2's step brings in
        const char* subBuild;  // the sub-build BI2's step depends on: "root" or a sub-build's id
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"two sub-builds of one step",
         R"(<Step uuid="s1"><SubBuild uuid="SB1"><Step uuid="a"><In brickRef="b1"/></Step></SubBuild>
            <SubBuild uuid="SB2"><Step uuid="b"><In brickRef="b2"/></Step></SubBuild></Step>)",
         R"(<In brickRef="b1"/><In brickRef="b2"/>)", "root", {"b1", "b2"}},
        {"the original brick of a multi-build",
         R"(<Step uuid="s0"><In brickRef="b3"/></Step><Step uuid="s1"><SubBuild uuid="SB"><Step uuid="a"><In brickRef="b1"/>
            <MultiBuild masterSubBuildRef="SB"><MultiBuildBrick actualBrickRef="b3" originalBrickRef="b2"/></MultiBuild></Step></SubBuild></Step>)",
         R"(<In brickRef="b2"/>)", "SB", {"b1", "b3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Experience e = Read(Doc(9, 0, std::string(R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/><Brick uuid="b3"/></Bricks>
            <BuildingInstructions><BuildingInstruction uuid="BI1"><Steps>)") + c.first +
                                          R"(</Steps></BuildingInstruction>
            <BuildingInstruction uuid="BI2"><Steps><Step uuid="t1">)" + c.placed +
                                          R"(</Step></Steps></BuildingInstruction>
          </BuildingInstructions><BIGraph><GraphNode uuid="root">)" + N("BI1") + N("BI2") + Dep("BI1", "BI2") +
                                          "</GraphNode></BIGraph>"));
        ASSERT_TRUE(e.Value);
        const auto steps = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(
            BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*e.Value));
        const auto* deps = steps.Find(e->BuildingInstructions[1]->RootSubBuild->Steps[0]);
        ASSERT_NE(deps, nullptr);
        ASSERT_EQ(deps->size(), 1u);
        const SubBuild* root = e->BuildingInstructions[0]->RootSubBuild;
        const SubBuild* expected = std::string(c.subBuild) == "root" ? root : root->Steps.back()->SubBuilds[0];
        EXPECT_EQ((*deps)[0].SubBuild.SubBuild, expected);
        EXPECT_EQ((*deps)[0].SubBuild.BiPersistentId, "BI1");
        EXPECT_EQ((*deps)[0].DependantBrickPersistentIds, c.ids);
    }
}

// Bricks an assembly step takes from an earlier instruction are credited to the step's own
// sub-build: a later step using them again depends on that sub-build, not on the instruction
// that first placed them; so does a third instruction after it.
TEST(BuildOrderTest, AssemblyStepsCreditTheBricksToTheirSubBuild)
{
    Experience e = Read(Doc(9, 0, std::string(R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/></Bricks><BuildingInstructions>
        <BuildingInstruction uuid="BI1"><Steps><Step uuid="s1"><SubBuild uuid="SB"><Step uuid="sb1"><In brickRef="b1"/><In brickRef="b2"/></Step></SubBuild></Step></Steps></BuildingInstruction>
        <BuildingInstruction uuid="BI2"><Steps>
          <Step uuid="t1"><In brickRef="b1"/><In brickRef="b2"/></Step>
          <Step uuid="t2"><In brickRef="b1"/></Step>
        </Steps></BuildingInstruction>
        <BuildingInstruction uuid="BI3"><Steps><Step uuid="u1"><In brickRef="b1"/></Step></Steps></BuildingInstruction>
      </BuildingInstructions><BIGraph><GraphNode uuid="root">)") +
                            N("BI1") + N("BI2") + N("BI3") + Dep("BI1", "BI2") + Dep("BI2", "BI3") +
                            "</GraphNode></BIGraph>"));
    const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*e.Value);
    const auto steps = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(ordered);
    auto* bi2 = e->BuildingInstructions[1];
    auto* bi3 = e->BuildingInstructions[2];
    auto dependenciesOf = [&](const Step* step)
    {
        const auto* found = steps.Find(step);
        return found ? *found : std::vector<BiDependencyHelper::SubBuildDependency>{};
    };
    const auto first = dependenciesOf(bi2->RootSubBuild->Steps[0]);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].SubBuild.BiPersistentId, "BI1");
    for (const Step* later : {bi2->RootSubBuild->Steps[1], bi3->RootSubBuild->Steps[0]})
    {
        const auto deps = dependenciesOf(later);
        ASSERT_EQ(deps.size(), 1u);
        EXPECT_EQ(deps[0].SubBuild.SubBuild, bi2->RootSubBuild);
        EXPECT_EQ(deps[0].SubBuild.BiPersistentId, "BI2");
    }
}

// Graphs a file cannot hold or that nobody would author: they still end in a result.
// What the nested-assembly check asks (the assembly steps alone, without their dependency
// lists) gives the same steps in the same order as the whole calculation, on random
// instructions in a chain that place bricks from a small pool in root steps and in nested
// sub-builds.
TEST(BuildOrderTest, AssemblyStepsAloneAreTheStepsOfTheWholeCalculation)
{
    std::mt19937 random(20261231);
    int withSteps = 0;
    for (int round = 0; round < 300; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        int id = 0;
        auto ins = [&](int count)
        {
            std::string text;
            for (int i = 0; i < count; ++i)
                text += "<In brickRef=\"b" + std::to_string(random() % 6) + "\"/>";
            return text;
        };
        // A step with bricks of its own and, now and then, sub-builds nested up to three deep.
        std::function<std::string(int)> step = [&](int depth)
        {
            std::string text = "<Step uuid=\"s" + std::to_string(id++) + "\">" + ins(static_cast<int>(random() % 3));
            while (depth < 3 && random() % 3 == 0)
            {
                text += "<SubBuild uuid=\"sb" + std::to_string(id++) + "\">";
                for (int n = 1 + static_cast<int>(random() % 2); n > 0; --n)
                    text += step(depth + 1);
                text += "</SubBuild>";
            }
            return text + "</Step>";
        };
        const int count = 2 + static_cast<int>(random() % 4);
        std::string bricks = "<Bricks>";
        for (int b = 0; b < 6; ++b)
            bricks += "<Brick uuid=\"b" + std::to_string(b) + "\"/>";
        std::string instructions = "</Bricks><BuildingInstructions>";
        std::string graph;
        for (int i = 0; i < count; ++i)
        {
            const std::string bi = "BI" + std::to_string(i);
            instructions += "<BuildingInstruction uuid=\"" + bi + "\"><Steps>";
            for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
                instructions += step(0);
            instructions += "</Steps></BuildingInstruction>";
            graph += BiNode(bi);
            if (i > 0)
                graph += Dep("BI" + std::to_string(i - 1), bi);
        }
        Experience e = Read(Doc(9, 0,
                                bricks + instructions + "</BuildingInstructions><BIGraph><GraphNode uuid=\"root\">" +
                                    graph + "</GraphNode></BIGraph>"));
        ASSERT_TRUE(e.Value);
        const auto ordered = BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*e.Value);
        const auto whole = BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(ordered);
        const auto alone = BiDependencyHelper::FindAssemblySteps(ordered);
        std::vector<const Step*> expected;
        for (const auto& [s, dependencies] : whole)
        {
            expected.push_back(s);
            EXPECT_FALSE(dependencies.empty());
        }
        std::vector<const Step*> found;
        for (const auto& [s, dependencies] : alone)
            found.push_back(s);
        EXPECT_EQ(found, expected);
        withSteps += expected.empty() ? 0 : 1;
    }
    EXPECT_GT(withSteps, 100);
}

TEST(FlowRobustnessTest, DeepTreesAndConvergingPaths)
{
    QuietLog quiet;
    GraphBuilder g;
    BaseNode* parent = g.Experience->Graph;
    for (int i = 0; i < 3000; ++i)
        parent = g.Group(parent, "g" + std::to_string(i));
    BINode* deep = g.Bi(parent, "deep", 2, true);
    BINode* top = g.Bi(g.Experience->Graph, "top", 2, false);
    g.Link(g.Experience->Graph, top, g.Experience->Graph->Children[0]);
    BiFlowHelper helper(g.Experience.get());
    EXPECT_TRUE(helper.HasBIGraph());
    (void)helper.AdditionalValidityList();
    // Deeper than the walks follow: they stop there with a warning.
    (void)GraphNodeExtensions::GetAllPredecessorNodes(deep, GraphNodeExtensions::GetAllDependencies(g.Experience->Graph));
    (void)GraphNodeExtensions::GetAllBINodes(g.Experience->Graph);
    EXPECT_EQ(GraphNodeExtensions::GetParentGraphNode(g.Experience->Graph), nullptr);

    // Forty layers of two nodes, each joined to both of the next layer: 2^40 paths.
    GraphBuilder layers;
    GraphNode* root = layers.Experience->Graph;
    std::vector<BINode*> previous;
    std::vector<BINode*> all;
    for (int layer = 0; layer < 40; ++layer)
    {
        std::vector<BINode*> current{layers.Bi(root, "l" + std::to_string(layer) + "a", 2, layer == 39),
                                     layers.Bi(root, "l" + std::to_string(layer) + "b", 2, false)};
        for (BINode* from : previous)
            for (BINode* to : current)
                layers.Link(root, from, to);
        all.insert(all.end(), current.begin(), current.end());
        previous = current;
    }
    const auto& deps = root->Dependencies;
    EXPECT_EQ(GraphNodeExtensions::GetAllConnectedNodes(all.back(), deps).size(), 78u);
    EXPECT_FALSE(GraphNodeExtensions::GetAllPredecessorNodes(all.back(), deps).empty());
    BiFlowHelper layered(layers.Experience.get());
    EXPECT_EQ(layered.BaseGraphValidityList(), std::vector<B>{B::valid});
    (void)layered.AdditionalValidityList();
    EXPECT_EQ(BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*layers.Experience).size() > 0, true);
}

TEST(FlowRobustnessTest, RandomGraphsWithCyclesEnd)
{
    QuietLog quiet;
    std::mt19937 random(20261226);
    for (int round = 0; round < 150; ++round)
    {
        GraphBuilder g;
        std::vector<BaseNode*> containers{g.Experience->Graph};
        std::vector<BaseNode*> nodes;
        const int count = 3 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
        {
            BaseNode* parent = containers[random() % containers.size()];
            const std::string id = "n" + std::to_string(i);
            BaseNode* node = nullptr;
            switch (random() % 4)
            {
                case 0: node = g.Group(parent, id); containers.push_back(node); break;
                case 1: node = g.Choice(parent, id); containers.push_back(node); break;
                default:
                    node = g.Bi(parent, id, static_cast<int>(random() % 3), random() % 2 == 0,
                                {"b" + std::to_string(random() % 4), "b" + std::to_string(random() % 4)});
            }
            nodes.push_back(node);
        }
        std::vector<GraphNode*> groups = GraphNodeExtensions::GetAllNodes<GraphNode>(g.Experience->Graph);
        const int links = static_cast<int>(random() % 20);
        for (int i = 0; i < links; ++i)
        {
            BaseNode* from = random() % 10 == 0 ? nullptr : nodes[random() % nodes.size()];
            BaseNode* to = nodes[random() % nodes.size()];
            g.Link(groups[random() % groups.size()], from, to);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        BiFlowHelper helper(g.Experience.get());
        EXPECT_FALSE(helper.BaseGraphValidityList().empty());
        EXPECT_FALSE(helper.DerivedGraphValidityList().empty());
        EXPECT_FALSE(helper.AdditionalValidityList().empty());
        const auto deps = GraphNodeExtensions::GetAllDependencies(g.Experience->Graph);
        for (BaseNode* node : nodes)
        {
            (void)GraphNodeExtensions::GetAllPredecessorNodes(node, deps);
            (void)GraphNodeExtensions::GetAllSuccessorNodes(node, deps);
            (void)GraphNodeExtensions::GetAllConnectedNodes(node, deps);
            (void)GraphNodeExtensions::IsConnected(node, deps);
            (void)ChoiceNodeExtensions::GetFirstBIInDependencyChain(node);
        }
        (void)BiDependencyHelper::CalculateSubBuildDependenciesAcrossBiNodes(
            BiDependencyHelper::GetBuildingInstructionByDependencyInOrder(*g.Experience));
    }
}
}  // namespace
}  // namespace QuibTest
