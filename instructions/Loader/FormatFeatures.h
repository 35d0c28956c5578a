#pragma once
// What a model file of one version holds, as the readers consult it. Version 5 grew through
// its minor versions; 6 and later have every minor-version feature; 9 adds the
// per-instruction overrides, the variant bone lists and the build categories.
#include "instructions/Internal/KordlVersion.h"

namespace VEXO::QUIBLib::Internal::Loader
{
struct FormatFeatures
{
    enum class ScaleFactorForm
    {
        Absent,   // not read
        Percent,  // an optional integer percentage
        Float,    // an optional float
    };

    bool TwoAttributeIdentifiers = false;    // 5.4: id and revision in separate attributes
    bool ArrowColors = true;                 // 5.5-: colour attributes of arrow designs
    bool RootSubBuildOnInstruction = false;  // 5.4, 5.5: root sub-build attributes on "BuildingInstruction"
    bool FlatExplodes = false;               // 5.4, 5.5: explodes nest by "parentRef" only
    ScaleFactorForm ViewScaleFactor = ScaleFactorForm::Float;  // of views and sub-builds
    bool CameraScaleFactor = true;           // 5.13-: of "Camera" elements
    bool StickerChild = true;                // 5.12-: the "Sticker" child of sticker parts
    bool VisibilityRanges = true;            // 5.13-
    bool LegacyExtraViews = false;           // 5.4 to 5.12: "View" and "RealSize" children
    bool ViewBricks = true;                  // 5.14-: "Added", "Removed", "Ghosted"
    bool Configurations = true;              // 6-
    bool FunctionArrows = true;              // 6-: views' function arrows
    bool FitAndFunctionColor = true;         // 6-: "functionArrowColor", "preferredFitting"
    bool BrickUuidKey = true;                // 6-: a brick's uuid is a second lookup key
    bool PointedArrowHeadDefault = true;     // 6-: "headTip" absent means pointed
    bool Bags = true;                        // 7
    bool InstructionFromRoot = true;         // 7: the instruction's name and metadata from the root
    bool InstructionOverrides = false;       // 9: a building instruction's "Configuration" overrides
    bool VariantBones = false;               // 9: the "Variant" bone lists of a part
    bool BuildCategories = false;            // 9: "mainCategory", "subCategory" of builds

    static FormatFeatures For(const KordlVersion& version);
};
}  // namespace VEXO::QUIBLib::Internal::Loader
