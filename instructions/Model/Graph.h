#pragma once
// The flow graph between the building instructions of an experience.
#include <string>
#include <vector>

#include "instructions/Model/Entries.h"
#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"

namespace VEXO::QUIBLib
{
class BuildingInstruction;
class Dependency;

enum class NodeType : int32_t
{
    GraphNode = 0,
    ChoiceNode = 1,
    BINode = 2,
};

class BaseNode : public ModelObject
{
public:
    ModelText PersistentId;
    ModelText Name;
    BaseNode* Parent = nullptr;
    ModelList<Behavior> Behaviors;

protected:
    BaseNode() = default;
};

// A group of nodes whose order is constrained by its dependencies.
class GraphNode : public BaseNode
{
public:
    std::vector<BaseNode*> Children;
    std::vector<Dependency*> Dependencies;
};

// A group of alternatives: the user builds one of its children.
class ChoiceNode : public BaseNode
{
public:
    std::vector<BaseNode*> Children;
};

// One building instruction.
class BINode : public BaseNode
{
public:
    BuildingInstruction* BI = nullptr;
};

// The predecessor is built before the successor.
class Dependency : public ModelObject
{
public:
    BaseNode* Predecessor = nullptr;
    BaseNode* Successor = nullptr;
};
}  // namespace VEXO::QUIBLib
