/*
 * Starts from the header's defaults, which fit versions 7 and 8 unchanged, then switches features
 * on for 9 and off for 6 and 5. A default changed in the header therefore changes 7 and 8 at once.
 */
#include "instructions/Loader/FormatFeatures.h"

namespace VEXO::QUIBLib::Internal::Loader
{
FormatFeatures FormatFeatures::For(const KordlVersion& version)
{
    FormatFeatures f;
    if (version.Major >= 9)
    {
        f.InstructionOverrides = true;
        f.VariantBones = true;
        f.BuildCategories = true;
        return f;
    }
    if (version.Major >= 7)
        return f;
    f.Bags = false;
    f.InstructionFromRoot = false;
    if (version.Major == 6)
        return f;

    // Version 5, by minor version.
    const int minor = version.Minor;
    f.Configurations = false;
    f.FunctionArrows = false;
    f.FitAndFunctionColor = false;
    f.BrickUuidKey = false;
    f.PointedArrowHeadDefault = false;
    f.TwoAttributeIdentifiers = minor <= 4;
    f.ArrowColors = minor >= 5;
    f.RootSubBuildOnInstruction = minor <= 5;
    f.FlatExplodes = minor <= 5;
    // For example, 5.10 gives Absent, 5.11 and 5.12 give Percent, and 5.13 gives Float, the same
    // minor at which cameras gain a factor.
    f.ViewScaleFactor = minor <= 10   ? ScaleFactorForm::Absent
                        : minor <= 12 ? ScaleFactorForm::Percent
                                      : ScaleFactorForm::Float;
    f.CameraScaleFactor = minor >= 13;
    f.StickerChild = minor >= 12;
    f.VisibilityRanges = minor >= 13;
    f.LegacyExtraViews = minor <= 12;
    f.ViewBricks = minor >= 14;
    return f;
}
}  // namespace VEXO::QUIBLib::Internal::Loader
