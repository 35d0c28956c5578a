/*
 * Reads a whole version 5 to 7 document into a building experience with a single instruction. The
 * document's shared sections are read first, because the steps refer to bricks, parts and bones by
 * refID and these are looked up in _loaded. The instruction, its root sub-build and its visibility
 * ranges follow, and the queued actions run last.
 */
#include "instructions/Loader/KordlLoaderBase.h"

#include <string>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/KordlReaderCoreImpl.h"
#include "instructions/Loader/ViewContentReader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
// The header declares this instantiation extern, so the core's member bodies are compiled here and
// other files including the header link against them.
template class KordlReaderCore<KordlLoaderBase>;

std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> KordlLoaderBase::CreateBuildingExperience(
    const XmlNode& kordl)
{
    // Held for the whole read, so its destructor runs on the normal return and also when a read
    // below throws.
    CleanupGuard guard(*this);
    RequireVersion(kordl);
    ReadDocumentSections(kordl, true);

    XmlNode biNode = XmlExtensions::SelectRequiredNode(kordl, "BuildingInstruction");

    ModelArena& arena = _loaded->Arena();
    auto experience = MakeExperience(kordl);
    auto* instruction = arena.Make<BuildingInstruction>(arena);
    if (_features.InstructionFromRoot)
    {
        instruction->Name = GenericParser::ReadStringView(kordl, "name");
        instruction->Metas = ReadMetas(kordl);
    }
    else
    {
        instruction->Name = GenericParser::ReadStringView(biNode, "name");
        instruction->Metas = ReadMetas(biNode);
    }
    instruction->Behaviors = ReadBehaviors(biNode);
    experience->BuildingInstructions.push_back(instruction);

    _loaded->ReserveSteps(CountSteps(biNode.Child("Steps")), UuidKeys);
    if (_features.RootSubBuildOnInstruction)
    {
        ReadRootSubBuildOnInstruction(instruction->RootSubBuild, biNode);
    }
    else
    {
        XmlNode steps = biNode.Child("Steps");
        if (!steps)
            throw FormatException("Required XML tag not found Steps");
        ReadSubuild(instruction->RootSubBuild, steps, nullptr, nullptr, 0);
    }
    if (_features.VisibilityRanges)
        instruction->VisibilityRanges = ReadBIVisibilityRanges(biNode, nullptr);

    // Must follow the last read that can queue an action: one queued later would not run in this
    // call.
    RunActions();
    return {std::move(experience), _version};
}

void KordlLoaderBase::ReadRootSubBuildOnInstruction(SubBuild* target, const XmlNode& instructionNode)
{
    // In 5.4 and 5.5 the instruction's own name comes from this same attribute, so both carry the
    // same text.
    target->Name = GenericParser::ReadStringView(instructionNode, "name");
    target->ArrowDesign = ReadArrowDesign(instructionNode, "explosionArrowColor", "explosionArrowStyle");
    target->BICamera = ReadBICamera(instructionNode, BICamera::Type::Standard, false);
    target->VisibleElementsCameraFitting = GenericParser::ReadBox(instructionNode, "visibleFitting");
    target->OrientationReference = ReadBIOrientationReference(instructionNode, false, nullptr);
    target->Orientation = GenericParser::ReadBIOrientation(instructionNode, false, _loaded->Arena());
    target->Steps = ReadSteps(instructionNode.Child("Steps"), target, nullptr, 0);
}

// --- how these files name things ---

Brick* KordlLoaderBase::AddBrick(const XmlNode& node)
{
    const int32_t refId = GenericParser::ReadReference(node, "refID");
    const TextView uuid = GenericParser::ReadStringView(node, "uuid");
    Brick* brick = _features.BrickUuidKey ? _loaded->AddBrick(refId, uuid) : _loaded->AddBrick(refId);
    // Set in every version, even where the uuid is not a lookup key: a 5.x brick keeps its uuid
    // but is found by refID alone.
    brick->PersistentId = uuid;
    return brick;
}

void KordlLoaderBase::ReadExplodedParts(const XmlNode& explodeNode, Explode* explode, const BrickMap*)
{
    const XmlNode& parts = explodeNode.Child("Parts");
    if (!parts)
        return;
    auto refs = GenericParser::ReadIntList(parts, "partRefs");
    explode->ExplodedParts.reserve(refs.size());
    for (int32_t refId : refs)
        AddExplodedPart(explode, _loaded->GetPart(refId));
}

// Ignores the resolved brick and works from the element alone, so a null brick does no harm here.
std::string KordlLoaderBase::MultiBuildBrickKey(const XmlNode& brickNode, const Brick*) const
{
    // The key is the actual brick, named as the element names it.
    return "brick " + ViewContent::IdText(brickNode, "actualBrickRef");
}
}  // namespace VEXO::QUIBLib::Internal::Loader
