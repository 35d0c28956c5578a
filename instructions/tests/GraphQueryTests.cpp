// Flow-graph queries: traversal orders, parents, connections and closures, final nodes,
// choices, and the arrows of explosions.
#include <random>

#include "FlowTestSupport.h"
#include "instructions/Flow/GraphQueries.h"

namespace QuibTest
{
namespace
{
// Builds small flow graphs and compares what the graph queries return with expected ids, pointers
// and flags. Most graphs are read from document text through Read; the option cases and the last
// test build theirs in memory with GraphBuilder. Find and FindAs turn an id from the text back
// into a node, so that a test can pass it to a query or compare it with a result. The last test
// has no fixed answers: it runs the queries with and without a SoleBINodes table on seeded random
// graphs and expects both to agree.
BaseNode* Find(BaseNode* root, const std::string& id)
{
    // The first match in walk order wins. PersistentId is optional, and a node without one equals
    // no id, so it is passed over.
    for (BaseNode* n : GraphNodeExtensions::GetAllNodes<BaseNode>(root))
        if (n->PersistentId == id)
            return n;
    // Records the failure without ending the test: the caller goes on with a null node.
    ADD_FAILURE() << "no node " << id;
    return nullptr;
}

template <class T>
T* FindAs(BaseNode* root, const std::string& id)
{
    // Null has two causes: the id is missing, which Find reports, or the node is of another type,
    // which nothing reports here.
    return dynamic_cast<T*>(Find(root, id));
}

TEST(GraphQueryTest, TraversalOrders)
{
    // The tree under root, in document order: A, group G with B and C, choice K with X, then D.
    Experience e = Read(FlowDoc({BiSpec{"A"}, BiSpec{"B"}, BiSpec{"C"}, BiSpec{"D"}, BiSpec{"X"}},
                                BiNode("A") + "<GraphNode uuid=\"G\">" + BiNode("B") + BiNode("C") + "</GraphNode>" +
                                    "<ChoiceNode uuid=\"K\">" + BiNode("X") + "</ChoiceNode>" + BiNode("D")));
    GraphNode* root = e->Graph;
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllNodes<BINode>(root)), (std::vector<std::string>{"A", "B", "C", "X", "D"}));
    // The walk lists its own start first and each container ahead of its children, so G comes
    // before B and C.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllNodes<BaseNode>(root)),
              (std::vector<std::string>{"root", "A", "G", "B", "C", "K", "X", "D"}));
    // Nested groups first, then nested choices, then the direct BI children.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllBINodes(root)), (std::vector<std::string>{"B", "C", "X", "A", "D"}));
    EXPECT_TRUE(GraphNodeExtensions::GetAllBINodes(nullptr).empty());
    // A start that is itself a BI node yields itself.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllBINodes(Find(root, "A"))), std::vector<std::string>{"A"});
    // The overload that takes a vector adds to it without clearing it: D, put in beforehand, stays
    // ahead of G's B and C.
    std::vector<BINode*> appended{FindAs<BINode>(root, "D")};
    GraphNodeExtensions::GetAllNodes<BINode>(Find(root, "G"), &appended);
    EXPECT_EQ(Ids(appended), (std::vector<std::string>{"D", "B", "C"}));

    EXPECT_TRUE(GraphNodeExtensions::EqualsOrContains(root, FindAs<BINode>(root, "X")));
    EXPECT_FALSE(GraphNodeExtensions::EqualsOrContains(Find(root, "G"), FindAs<BINode>(root, "X")));
    EXPECT_FALSE(GraphNodeExtensions::EqualsOrContains(nullptr, FindAs<BINode>(root, "X")));

    // The parent search is by type: X sits directly in K, while root has nothing above it and
    // gives null.
    EXPECT_EQ(GraphNodeExtensions::GetParentNode<ChoiceNode>(Find(root, "X")), Find(root, "K"));
    EXPECT_EQ(GraphNodeExtensions::GetParentNode<ChoiceNode>(root), nullptr);
    EXPECT_EQ(GraphNodeExtensions::GetParentGraphNode(Find(root, "B")), Find(root, "G"));
    EXPECT_EQ(GraphNodeExtensions::GetParentGraphNode(root), nullptr);
    // G is a GraphNode too, but it has a parent and so fails the condition; the search goes on
    // upward and stops at root.
    EXPECT_EQ(GraphNodeExtensions::GetParentNodeWithCondition<GraphNode>(
                  Find(root, "B"), [](const GraphNode* g) { return g->Parent == nullptr; }),
              root);

    // Without dependencies only what sits in a choice counts as connected.
    const std::vector<Dependency*> none;
    EXPECT_TRUE(GraphNodeExtensions::IsConnected(Find(root, "X"), none));
    EXPECT_FALSE(GraphNodeExtensions::IsConnected(Find(root, "A"), none));
}

TEST(GraphQueryTest, FinalNodesAndEndOnAHigh)
{
    struct Case
    {
        std::string deps;
        const char* last;  // "" for none
    };
    // Dep("A", "B") puts A before B. The chain A, B, C ends at C. With A to C and B to D there are
    // two ends, C and D, and C is expected. No dependencies, or a cycle of A and B, leave no final
    // node.
    for (const Case& c : {Case{Dep("A", "B") + Dep("B", "C"), "C"}, Case{Dep("A", "C") + Dep("B", "D"), "C"},
                          Case{"", ""}, Case{Dep("A", "B") + Dep("B", "A"), ""},
                          // A node's dependency on itself does not lead on to another.
                          Case{Dep("A", "C") + Dep("C", "C"), "C"}})
    {
        // Among the four instructions C alone is given the end-on-a-high flag, so a step and view
        // are expected just when C is the final node.
        Experience e = Read(FlowDoc({BiSpec{"A"}, BiSpec{"B"}, BiSpec{"C", 2, true}, BiSpec{"D"}},
                                    BiNode("A") + BiNode("B") + BiNode("C") + BiNode("D") + c.deps));
        BaseNode* last = GraphNodeExtensions::GetLastDependencyNode(e->Graph);
        // A missing node is turned into the empty string, so that one comparison serves the cases
        // with and without a final node.
        EXPECT_EQ(last ? *last->PersistentId : "", c.last) << c.deps;
        const auto [step, view] = GraphNodeExtensions::GetEOAHViewAndStepInfo(e->Graph);
        // The conversion to std::string makes this compare characters; two const char* would
        // compare addresses.
        if (std::string(c.last) == "C")
        {
            // ASSERT ends the test here on null, because the lines below dereference step.
            ASSERT_NE(step, nullptr);
            // Index 2 is C, the third instruction listed in the document.
            EXPECT_EQ(step, e->BuildingInstructions[2]->ChronologicalSteps.back());
            EXPECT_EQ(view, step->EndOnHighViews.back());
            EXPECT_TRUE(GraphNodeExtensions::HasEOAHView(e->Graph));
        }
        else
        {
            EXPECT_EQ(step, nullptr);
            EXPECT_EQ(view, nullptr);
        }
    }

    // Only the last step's EOAH view counts; a BI without steps has none.
    Experience e = Read(Doc(9, 0, R"(<BuildingInstructions>
        <BuildingInstruction uuid="mid"><Steps><Step uuid="m1"><EndOnHighView/></Step><Step uuid="m2"/></Steps></BuildingInstruction>
        <BuildingInstruction uuid="end"><Steps><Step uuid="e1"/><Step uuid="e2"><EndOnHighView name="a"/><EndOnHighView name="b"/></Step></Steps></BuildingInstruction>
        <BuildingInstruction uuid="empty"><Steps/></BuildingInstruction></BuildingInstructions>
        <BIGraph><GraphNode uuid="root">)" + BiNode("mid") + BiNode("end") + BiNode("empty") +
                            "</GraphNode></BIGraph>"));
    auto* mid = FindAs<BINode>(e->Graph, "mid");
    auto* end = FindAs<BINode>(e->Graph, "end");
    auto* empty = FindAs<BINode>(e->Graph, "empty");
    // The view of mid sits on m1, and its last step m2 has none.
    EXPECT_FALSE(BiNodeExtensions::HasEOAHView(mid));
    EXPECT_TRUE(BiNodeExtensions::HasEOAHView(end));
    // The last step e2 holds two views, a and b; the later one, at index 1, is the one returned.
    EXPECT_EQ(BiNodeExtensions::GetEOAHView(end), end->BI->ChronologicalSteps.back()->EndOnHighViews[1]->View);
    EXPECT_FALSE(BiNodeExtensions::HasEOAHView(empty));
    EXPECT_EQ(BiNodeExtensions::GetEOAHStep(empty), nullptr);
    EXPECT_EQ(BiNodeExtensions::GetEOAHView(empty), nullptr);
    EXPECT_FALSE(BiNodeExtensions::HasEOAHView(nullptr));
}

TEST(GraphQueryTest, DependencyClosures)
{
    // The order is A, then group G, then C, with both dependencies naming G and not the B inside
    // it.
    Experience e = Read(FlowDoc({BiSpec{"A"}, BiSpec{"B"}, BiSpec{"C"}},
                                BiNode("A") + "<GraphNode uuid=\"G\">" + BiNode("B") + "</GraphNode>" + BiNode("C") +
                                    Dep("A", "G") + Dep("G", "C")));
    GraphNode* root = e->Graph;
    const auto deps = GraphNodeExtensions::GetAllDependencies(root);
    // B has no dependency of its own: it inherits its group's.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllPredecessorNodes(Find(root, "B"), deps)), std::vector<std::string>{"A"});
    // A group that follows brings its content along, listed ahead of it: B before G, then C, which
    // follows G.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllSuccessorNodes(Find(root, "A"), deps)),
              (std::vector<std::string>{"B", "G", "C"}));
    // G passes its neighbours on to B but is not listed as one of them.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllConnectedNodes(Find(root, "B"), deps)),
              (std::vector<std::string>{"A", "C"}));
    // Asked for G itself, the result holds neither G nor its own child B.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllConnectedNodes(Find(root, "G"), deps)),
              (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(GraphNodeExtensions::GetAllPredecessorNodes(nullptr, deps).empty());

    // Two paths to one node: the closure lists it once per path; the connected nodes once.
    Experience diamond = Read(FlowDoc({BiSpec{"A"}, BiSpec{"B"}, BiSpec{"C"}, BiSpec{"D"}},
                                      BiNode("A") + BiNode("B") + BiNode("C") + BiNode("D") + Dep("A", "B") +
                                          Dep("A", "C") + Dep("B", "D") + Dep("C", "D")));
    const auto& dd = diamond->Graph->Dependencies;
    // From D the walk takes B and what precedes it, A, then C and again A, which gives B, A, C, A.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllPredecessorNodes(Find(diamond->Graph, "D"), dd)),
              (std::vector<std::string>{"B", "A", "C", "A"}));
    // Repeats are dropped and the first place is kept: B, A, C, A becomes B, A, C.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllConnectedNodes(Find(diamond->Graph, "D"), dd)),
              (std::vector<std::string>{"B", "A", "C"}));

    // A cycle ends where it closes.
    Experience cycle = Read(FlowDoc({BiSpec{"A"}, BiSpec{"B"}},
                                    BiNode("A") + BiNode("B") + Dep("A", "B") + Dep("B", "A")));
    const auto& cd = cycle->Graph->Dependencies;
    // A's predecessor is B, whose predecessor is A. The start is therefore listed among its own
    // predecessors, and the walk stops there.
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllPredecessorNodes(Find(cycle->Graph, "A"), cd)),
              (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(Ids(GraphNodeExtensions::GetAllConnectedNodes(Find(cycle->Graph, "A"), cd)),
              (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(GraphNodeExtensions::HasCyclicDependencies(cycle->Graph));
    // Reaching A twice from D is not a cycle: no path in the diamond leads back to its start.
    EXPECT_FALSE(GraphNodeExtensions::HasCyclicDependencies(diamond->Graph));
}

TEST(GraphQueryTest, ChoicesAndModulizeOptions)
{
    struct ChainCase
    {
        std::string deps;
        const char* first;
    };
    // A first instruction needs one clear start. X, Y, Z in a row start at X, and X leading to
    // both Y and Z does too. X and Y both leading to Z are two starts, and three unlinked nodes
    // have no start, so both give null.
    for (const ChainCase& c : {ChainCase{Dep("X", "Y") + Dep("Y", "Z"), "X"}, ChainCase{Dep("X", "Z") + Dep("Y", "Z"), ""},
                               ChainCase{"", ""}, ChainCase{Dep("X", "Y") + Dep("X", "Z"), "X"}})
    {
        Experience e = Read(FlowDoc({BiSpec{"X"}, BiSpec{"Y"}, BiSpec{"Z"}},
                                    "<GraphNode uuid=\"G\">" + BiNode("X") + BiNode("Y") + BiNode("Z") + c.deps + "</GraphNode>"));
        BINode* first = ChoiceNodeExtensions::GetFirstBIInDependencyChain(Find(e->Graph, "G"));
        EXPECT_EQ(first ? *first->PersistentId : "", c.first) << c.deps;
    }

    Experience e = Read(FlowDoc({BiSpec{"X", 2, true}, BiSpec{"Y"}, BiSpec{"P", 1, false, true}, BiSpec{"Q", 1, false, true},
                                 BiSpec{"R", 1}},
                                "<ChoiceNode uuid=\"C\">" + BiNode("X") + BiNode("Y") + "</ChoiceNode>" +
                                    "<ChoiceNode uuid=\"M\">" + BiNode("P") + BiNode("Q") + "</ChoiceNode>" +
                                    "<ChoiceNode uuid=\"N\"><BINode uuid=\"P2\"/></ChoiceNode><ChoiceNode uuid=\"E\"/>" +
                                    "<ChoiceNode uuid=\"O\">" + BiNode("R") + "</ChoiceNode>"));
    GraphNode* root = e->Graph;
    auto* choice = FindAs<ChoiceNode>(root, "C");
    // X ends on a high and Y does not; with the options mixed like this the list is empty and the
    // flag below is false.
    EXPECT_TRUE(ChoiceNodeExtensions::GetEOAHBiNodes(choice).empty());
    EXPECT_FALSE(ChoiceNodeExtensions::HasEOAHViews(choice));
    // One entry per option, in child order: X's entry carries the node X, and Y's, which has no
    // such view, carries null.
    const auto eoah = ChoiceNodeExtensions::GetEoahForChoices(choice);
    // The size is asserted first because the second entry is read below.
    ASSERT_EQ(eoah.size(), 2u);
    EXPECT_EQ(eoah.begin()->second, Find(root, "X"));
    EXPECT_EQ((eoah.begin() + 1)->second, nullptr);
    EXPECT_EQ(Ids(ChoiceNodeExtensions::GetAllBINodesWithSteps(choice)), (std::vector<std::string>{"X", "Y"}));
    // Instructions of a single step are not counted as having steps.
    EXPECT_TRUE(ChoiceNodeExtensions::GetAllBINodesWithSteps(FindAs<ChoiceNode>(root, "M")).empty());
    EXPECT_FALSE(ChoiceNodeExtensions::IsModulizeChoiceNode(choice));
    EXPECT_TRUE(ChoiceNodeExtensions::IsModulizeChoiceNode(FindAs<ChoiceNode>(root, "M")));
    EXPECT_FALSE(ChoiceNodeExtensions::IsModulizeChoiceNode(FindAs<ChoiceNode>(root, "N")));  // BI node without BI
    // A choice without options counts as modulize, since no option fails the check.
    EXPECT_TRUE(ChoiceNodeExtensions::IsModulizeChoiceNode(FindAs<ChoiceNode>(root, "E")));
    EXPECT_FALSE(ChoiceNodeExtensions::IsModulizeChoiceNode(FindAs<ChoiceNode>(root, "O")));  // no extra view

    // A modulize option is an instruction of one step with exactly one extra view.
    struct OptionCase
    {
        int steps;
        int extraViews;  // on each step
        bool modulize;
    };
    // Each row but the first breaks one condition: no extra view, two extra views, or two steps
    // with one extra view each.
    for (const OptionCase& c : {OptionCase{1, 1, true}, OptionCase{1, 0, false}, OptionCase{1, 2, false},
                                OptionCase{2, 1, false}})
    {
        GraphBuilder g;
        ChoiceNode* options = g.Choice(g.Experience->Graph, "options");
        // Both options get the same steps and views, so the row alone decides the answer. Null
        // entries are enough, as the expected results depend on how many extra views there are.
        for (const char* id : {"p", "q"})
            for (Step* step : g.Bi(options, id, c.steps, false)->BI->ChronologicalSteps)
                step->ExtraViews.assign(c.extraViews, nullptr);
        EXPECT_EQ(ChoiceNodeExtensions::IsModulizeChoiceNode(options), c.modulize) << c.steps << " " << c.extraViews;
    }

    // The root choice: the single choice child, else the final node when it is a choice.
    EXPECT_EQ(GraphNodeExtensions::GetRootChoiceNode(root), nullptr);
    Experience two = Read(FlowDoc({BiSpec{"A"}, BiSpec{"X"}, BiSpec{"Y"}},
                                  BiNode("A") + "<ChoiceNode uuid=\"C1\">" + BiNode("X") + "</ChoiceNode><ChoiceNode uuid=\"C2\">" +
                                      BiNode("Y") + "</ChoiceNode>" + Dep("A", "C2")));
    // With two choice children neither is the single one; the dependency from A makes C2 the final
    // node, and it is a choice.
    EXPECT_EQ(GraphNodeExtensions::GetRootChoiceNode(two->Graph), Find(two->Graph, "C2"));
    EXPECT_TRUE(GraphNodeExtensions::HasRootChoice(two->Graph));
    Experience nested = Read(FlowDoc({BiSpec{"X"}}, "<GraphNode uuid=\"G\"><ChoiceNode uuid=\"C\">" + BiNode("X") +
                                                         "</ChoiceNode></GraphNode>"));
    // C is the single child of G, yet G, a group nested under the root, gives null.
    EXPECT_EQ(GraphNodeExtensions::GetRootChoiceNode(FindAs<GraphNode>(nested->Graph, "G")), nullptr);
    // The root's own child is a group, and the search does not go down into it to reach C.
    EXPECT_EQ(GraphNodeExtensions::GetRootChoiceNode(nested->Graph), nullptr);
}

TEST(GraphQueryTest, ExplodeArrowsIncludeNestedExplodes)
{
    Experience e = Read(Doc(9, 0, R"(<Bricks><Brick uuid="b"><Part uuid="p"><Bone uuid="k"/></Part></Brick></Bricks>
        <BuildingInstructions><BuildingInstruction uuid="bi"><Steps><Step uuid="s">
          <Explode uuid="outer"><Explode uuid="inner"><Part partRef="p"/><Arrow boneRef="k"/></Explode></Explode>
          <Explode uuid="bare"><Part partRef="p"/></Explode>
        </Step></Steps></BuildingInstruction></BuildingInstructions>)"));
    // The list holds the top-level explosions, outer and then bare; inner is reached through
    // outer, which has no arrow of its own.
    const auto& explosions = e.Root().Steps[0]->View->Explosions;
    EXPECT_TRUE(Extensions::ExplodeExtension::HasArrows(explosions[0]));
    EXPECT_FALSE(Extensions::ExplodeExtension::HasArrows(explosions[1]));
    EXPECT_FALSE(Extensions::ExplodeExtension::HasArrows(nullptr));
}
// The table of each node's sole BI node, which the archetype's choice checks ask for every
// option's start, answers as the walk of that start does: on random trees of groups, choices and
// BI nodes (options that start at the root, at a group of many, or at one instruction among empty
// groups), and on graphs built in code with a node held by two groups or a group inside itself.
TEST(GraphQueryTest, SoleBINodesAnswerAsTheWalkOfEachStart)
{
    // A fixed seed, with values taken by remainder and not through a library distribution, gives
    // the same graphs on each run.
    std::mt19937 random(7);
    auto check = [](GraphNode* root)
    {
        // The table is built from the graph as it stands, so check has to be called after the last
        // node and link are in place.
        const SoleBINodes sole(root);
        for (BaseNode* node : GraphNodeExtensions::GetAllNodes<BaseNode>(root))
        {
            // Nodes the table does not know are left out of this comparison alone; the queries
            // below are still given the table for them and must answer as they do without it.
            if (sole.Knows(node))
            {
                const auto walked = GraphNodeExtensions::GetAllNodes<BINode>(node);
                // Exactly one BI node below the start gives that node; none or several give null.
                EXPECT_EQ(sole.Of(node), walked.size() == 1 ? walked.front() : nullptr) << node->PersistentId.value_or("");
            }
            EXPECT_EQ(ChoiceNodeExtensions::GetFirstBIInDependencyChain(node, &sole),
                      ChoiceNodeExtensions::GetFirstBIInDependencyChain(node));
            if (auto* choice = dynamic_cast<ChoiceNode*>(node))
            {
                // Every option starts with one single-step instruction with one extra view, each
                // start walked.
                bool walked = true;
                // An empty choice leaves walked true, matching the empty case of
                // IsModulizeChoiceNode.
                for (BaseNode* option : choice->Children)
                    walked = walked && ChoiceNodeExtensions::CanBeModulizeOptionNode(
                                           ChoiceNodeExtensions::GetFirstBIInDependencyChain(option));
                EXPECT_EQ(ChoiceNodeExtensions::IsModulizeChoiceNode(choice, &sole), walked);
                EXPECT_EQ(ChoiceNodeExtensions::IsModulizeChoiceNode(choice), walked);
            }
        }
    };
    int modulize = 0;
    for (int round = 0; round < 2000; ++round)
    {
        GraphBuilder g;
        GraphNode* root = g.Experience->Graph;
        std::vector<BaseNode*> containers{root};
        // Root is in all three lists: containers can take children, groups can hold links, and
        // nodes can be either end of a link.
        std::vector<GraphNode*> groups{root};
        std::vector<BaseNode*> nodes{root};
        // From 2 to 15 nodes are added besides the root.
        const int count = 2 + static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i)
        {
            // The parent is drawn from containers made earlier, so these graphs are true trees.
            BaseNode* parent = containers[random() % containers.size()];
            const std::string id = "n" + std::to_string(i);
            BaseNode* node = nullptr;
            // Out of five values one makes a group, one a choice, and the other three a BI node.
            switch (random() % 5)
            {
            case 0:
                groups.push_back(g.Group(parent, id));
                containers.push_back(node = groups.back());
                break;
            case 1:
                containers.push_back(node = g.Choice(parent, id));
                break;
            default:
            {
                // One or two steps, and half of the nodes get an extra view on the first step, so
                // about one in four could be a modulize option.
                BINode* bi = g.Bi(parent, id, 1 + static_cast<int>(random() % 2), false);
                if (random() % 2 == 0)
                    bi->BI->ChronologicalSteps.front()->ExtraViews.push_back(nullptr);
                node = bi;
            }
            }
            nodes.push_back(node);
        }
        // Between 0 and 2 * count - 1 links, for instance 0 to 3 when count is 2. The ends are
        // drawn from all nodes, so a link may join a node to itself, close a cycle, or name nodes
        // outside the group holding it.
        for (int d = static_cast<int>(random() % (2 * count)); d > 0; --d)
            g.Link(groups[random() % groups.size()], nodes[random() % nodes.size()], nodes[random() % nodes.size()]);
        check(root);
        // Empty choices are left out of the tally because they pass without any option being
        // checked.
        for (ChoiceNode* choice : GraphNodeExtensions::GetAllNodes<ChoiceNode>(root))
            modulize += !choice->Children.empty() && ChoiceNodeExtensions::IsModulizeChoiceNode(choice);
    }
    EXPECT_GT(modulize, 50);  // the options' checks were reached, not only their empty cases

    // Built in code: a BI node held by two groups, and a group inside itself.
    GraphBuilder g;
    GraphNode* root = g.Experience->Graph;
    GraphNode* a = g.Group(root, "a");
    GraphNode* b = g.Group(root, "b");
    BINode* x = g.Bi(a, "x", 1, false);
    b->Children.push_back(x);  // b's sole BI node, met first under a
    // A walk of a meets a again among its children and has to stop there, or it would not end.
    a->Children.push_back(a);
    ChoiceNode* c = g.Choice(root, "c");
    GraphNode* option = g.Group(c, "o");
    // Option o starts at b, which lies outside the option, and z follows; its first instruction is
    // thus b's sole BI node, x.
    g.Link(option, b, g.Bi(option, "z", 1, false));
    // A group holding a BI node both directly and through a group inside it: one BI node.
    GraphNode* d = g.Group(root, "d");
    GraphNode* e = g.Group(d, "e");
    BINode* y = g.Bi(e, "y", 1, false);
    d->Children.push_back(y);
    GraphNode* second = g.Group(c, "p");
    // Option p starts at d in the same way, so its first instruction depends on y being counted
    // once although d reaches it twice.
    g.Link(second, d, g.Bi(second, "w", 1, false));
    check(root);
    // Asked for outright, because check compares the table's answer just for nodes it knows and
    // would pass over d if it were unknown.
    EXPECT_EQ(SoleBINodes(root).Of(d), y);
}
}  // namespace
}  // namespace QuibTest
