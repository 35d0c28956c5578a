#pragma once
// Flow graphs for the flow-validation tests: small documents of version 9 with building
// instructions of a given shape, and graphs made directly in memory for shapes a file
// cannot hold (very deep trees, random cycles).
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace QuibTest
{
// One building instruction of a flow document: `steps` steps, the last with an EOAH view
// when `eoah`; with `extraView` every step has one extra view (a modulize option); the
// bricks are brought in by the first step.
struct BiSpec
{
    std::string id;
    int steps = 2;
    bool eoah = false;
    bool extraView = false;
    std::vector<std::string> bricks = {};
};

inline std::string BiNode(const std::string& id)
{
    return "<BINode uuid=\"" + id + "\" buildingInstructionRef=\"" + id + "\"/>";
}

inline std::string Dep(const std::string& from, const std::string& to)
{
    return "<Dependency predecessorRef=\"" + from + "\" successorRef=\"" + to + "\"/>";
}

// `graph` is the content of the root group "root".
inline std::string FlowDoc(const std::vector<BiSpec>& bis, const std::string& graph)
{
    std::string bricks = "<Bricks>";
    std::vector<std::string> seen;
    for (const BiSpec& bi : bis)
        for (const std::string& b : bi.bricks)
            if (std::find(seen.begin(), seen.end(), b) == seen.end())
            {
                seen.push_back(b);
                bricks += "<Brick uuid=\"" + b + "\" designID=\"3001;1\" itemNos=\"1\"/>";
            }
    bricks += "</Bricks>";
    std::string instructions;
    for (const BiSpec& bi : bis)
    {
        instructions += "<BuildingInstruction uuid=\"" + bi.id + "\" name=\"" + bi.id + "\"><Steps name=\"" + bi.id + "\">";
        for (int s = 0; s < bi.steps; ++s)
        {
            instructions += "<Step uuid=\"" + bi.id + "-s" + std::to_string(s) + "\">";
            if (s == 0)
                for (const std::string& b : bi.bricks)
                    instructions += "<In brickRef=\"" + b + "\"/>";
            if (bi.extraView)
                instructions += "<ExtraView name=\"option\"/>";
            if (bi.eoah && s == bi.steps - 1)
                instructions += "<EndOnHighView name=\"end\"/>";
            instructions += "</Step>";
        }
        instructions += "</Steps></BuildingInstruction>";
    }
    return Doc(9, 0,
               bricks + "<BuildingInstructions>" + instructions + "</BuildingInstructions><BIGraph><GraphNode uuid=\"root\">" +
                   graph + "</GraphNode></BIGraph>");
}

// A graph made in memory.
class GraphBuilder
{
public:
    GraphBuilder()
        : _arena(std::make_shared<ModelArena>()), Experience(std::make_unique<BuildingExperience>(_arena))
    {
        Experience->Graph = Group(nullptr, "root");
    }

    GraphNode* Group(BaseNode* parent, const std::string& id)
    {
        auto* node = _arena->Make<GraphNode>();
        Attach(node, parent, id);
        return node;
    }
    ChoiceNode* Choice(BaseNode* parent, const std::string& id)
    {
        auto* node = _arena->Make<ChoiceNode>();
        Attach(node, parent, id);
        return node;
    }
    // A BI node whose instruction has `steps` steps, the last with an EOAH view when `eoah`,
    // and the first placing bricks of the given persistent ids.
    BINode* Bi(BaseNode* parent, const std::string& id, int steps, bool eoah, const std::vector<std::string>& bricks = {})
    {
        auto* node = _arena->Make<BINode>();
        Attach(node, parent, id);
        auto* bi = _arena->Make<BuildingInstruction>(*_arena);
        bi->PersistentId = id;
        for (int s = 0; s < steps; ++s)
        {
            auto* step = _arena->Make<Step>();
            step->Parent = bi->RootSubBuild;
            step->LocalIndex = s;
            step->View = _arena->Make<View>(step, step, *_arena);
            if (s == 0)
                for (const std::string& b : bricks)
                {
                    auto* in = _arena->Make<InBrick>();
                    in->Brick = BrickOf(b);
                    step->InBricks.push_back(in);
                }
            if (eoah && s == steps - 1)
            {
                auto* end = _arena->Make<EndOnHighView>();
                end->Parent = step;
                end->View = _arena->Make<View>(step, end, *_arena);
                step->EndOnHighViews.push_back(end);
            }
            bi->RootSubBuild->Steps.push_back(step);
            bi->ChronologicalSteps.push_back(step);
        }
        bi->RootSubBuild->ChronologicalSteps.assign(bi->ChronologicalSteps.begin(),
                                                    bi->ChronologicalSteps.end());
        node->BI = bi;
        Experience->BuildingInstructions.push_back(bi);
        return node;
    }
    Dependency* Link(GraphNode* group, BaseNode* from, BaseNode* to)
    {
        auto* d = _arena->Make<Dependency>();
        d->Predecessor = from;
        d->Successor = to;
        group->Dependencies.push_back(d);
        return d;
    }
    Brick* BrickOf(const std::string& id)
    {
        for (Brick* b : _bricks)
            if (b->PersistentId == id)
                return b;
        auto* b = _arena->Make<Brick>();
        b->PersistentId = id;
        _bricks.push_back(b);
        return b;
    }

private:
    void Attach(BaseNode* node, BaseNode* parent, const std::string& id)
    {
        node->PersistentId = id;
        node->Parent = parent;
        if (auto* g = dynamic_cast<GraphNode*>(parent))
            g->Children.push_back(node);
        else if (auto* c = dynamic_cast<ChoiceNode*>(parent))
            c->Children.push_back(node);
    }

    std::shared_ptr<ModelArena> _arena;
    std::vector<Brick*> _bricks;

public:
    std::unique_ptr<BuildingExperience> Experience;
};

template <class T>
std::vector<std::string> Ids(const std::vector<T*>& nodes)
{
    std::vector<std::string> ids;
    for (const T* n : nodes)
        ids.push_back(n ? n->PersistentId.value_or("?") : "null");
    return ids;
}
}  // namespace QuibTest
