/*
 * Picks the shape of an exploded part, prints arrow designs and starts each view with an
 * orientation reference made in the arena.
 */
#include "instructions/Model/Views.h"

#include "instructions/Model/BuildingTree.h"

namespace VEXO::QUIBLib
{
std::string ArrowVisualDesign::ToString() const
{
    return "VisualDesign, ColorId:" + (ColorId ? std::to_string(*ColorId) : std::string()) +
           ", Style:" + (Style ? std::to_string(*Style) : std::string());
}

Identifier ExplodedPart::Shape() const
{
    if (Variant)
        return *Variant;
    // With neither variant nor part, the result has Id 0 and no revision.
    return Part ? Part->Shape() : Identifier();
}

View::View(QUIBLib::Step* step, ModelObject* parent, ModelArena& arena)
    : Step(step), Parent(parent), LocalOrientationReference(arena.Make<BIOrientationReference>(true))
{
}
}  // namespace VEXO::QUIBLib
