#pragma once
// Progression archetypes: the shapes of flow graph the experiences know how to present,
// each with the nodes they need later and the rules its shape must obey.
#include <memory>
#include <string>
#include <vector>

#include "instructions/Flow/BiFlowTypes.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class IBiFlowArchetype
{
public:
    virtual ~IBiFlowArchetype() = default;
    // The rules of the archetype's shape; [valid] when all hold. No side effects.
    virtual std::vector<DerivedGraphValidity> CheckDerivedGraphValidity() const = 0;
};

// The registered class name of an archetype ("LinearProgressionArchetype", ...), as the
// experiences' messages show it; "" for an unregistered class.
std::string ArchetypeClassName(const IBiFlowArchetype& archetype);

class StandardProgressionArchetype : public IBiFlowArchetype
{
public:
    explicit StandardProgressionArchetype(GraphNode* graph);
    std::vector<DerivedGraphValidity> CheckDerivedGraphValidity() const final;
    BINode* EoahNode() const { return _eoahNode; }

protected:
    void SetEoahNode(BINode* node) { _eoahNode = node; }
    GraphNode* _graph;

private:
    BINode* _eoahNode = nullptr;
};

class LinearProgressionArchetype : public StandardProgressionArchetype
{
public:
    using StandardProgressionArchetype::StandardProgressionArchetype;
};

class NonLinearProgressionArchetype : public StandardProgressionArchetype
{
public:
    using StandardProgressionArchetype::StandardProgressionArchetype;
};

class MixedProgressionWithoutChoiceGroupArchetype : public StandardProgressionArchetype
{
public:
    using StandardProgressionArchetype::StandardProgressionArchetype;
};

// The whole build is a choice between alternative models.
class UpfrontChoiceArchetype : public IBiFlowArchetype
{
public:
    explicit UpfrontChoiceArchetype(GraphNode* graph);
    std::vector<DerivedGraphValidity> CheckDerivedGraphValidity() const override;
    QUIBLib::ChoiceNode* ChoiceNode() const { return _choiceNode; }
    // Each option of the choice and its EOAH BI node (null when it has none).
    const IdentityMap<BaseNode, BINode*>& EoahForChoices() const { return _eoahForChoices; }

protected:
    GraphNode* _graph;
    QUIBLib::ChoiceNode* _choiceNode = nullptr;
    IdentityMap<BaseNode, BINode*> _eoahForChoices;
};

// A common base model followed by one choice.
class MixedProgressionWithSingleChoiceGroupArchetype : public IBiFlowArchetype
{
public:
    explicit MixedProgressionWithSingleChoiceGroupArchetype(GraphNode* graph);
    std::vector<DerivedGraphValidity> CheckDerivedGraphValidity() const override;
    QUIBLib::ChoiceNode* ChoiceNode() const { return _choiceNode; }
    BINode* BaseModelEoahNode() const { return _baseModelEoahNode; }
    const IdentityMap<BaseNode, BINode*>& EoahForChoices() const { return _eoahForChoices; }

private:
    static BINode* GetBaseModelEOAHView(GraphNode* rootGraph, QUIBLib::ChoiceNode* choiceNode);

    GraphNode* _graph;
    QUIBLib::ChoiceNode* _choiceNode = nullptr;
    BINode* _baseModelEoahNode = nullptr;
    IdentityMap<BaseNode, BINode*> _eoahForChoices;
};

// Two or more choices. The experiences cannot present this shape: its check gives
// [invalid], so that callers report the product as unsupported instead of failing.
class MixedProgressionWithMultipleChoiceGroupArchetype : public IBiFlowArchetype
{
public:
    explicit MixedProgressionWithMultipleChoiceGroupArchetype(GraphNode* graph) : _graph(graph) {}
    std::vector<DerivedGraphValidity> CheckDerivedGraphValidity() const override;

private:
    GraphNode* _graph;
};

// Picks one of the four standard classes by the root group's own dependencies.
class StandardProgressionArchetypeFactory
{
public:
    explicit StandardProgressionArchetypeFactory(GraphNode* graph) : _graph(graph) {}
    std::unique_ptr<StandardProgressionArchetype> Create() const;

private:
    bool CheckIfGraphIsNonLinear() const;
    bool CheckIfGraphIsLinear() const;

    GraphNode* _graph;
};
}  // namespace VEXO::QUIBLib
