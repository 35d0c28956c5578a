/*
 * Holds the dotted category names as compile-time strings, so that callers share one spelling; the
 * constants are independent literals with no code behind them.
 */
#pragma once

// The platform's log category names.

namespace ZORVPlatform::ZORVPlatformLogCategories
{

// The first segment of the other names. They repeat it as text and are not built from it, so
// changing it here alone leaves them on the old root.
inline constexpr const char* BaseNameSpace = "ZORVPlatform";
// Nested one level below Glimr, and a different category from Vidkit, which sits directly under
// the root.
inline constexpr const char* GlimrVidkit = "ZORVPlatform.Glimr.Vidkit";
inline constexpr const char* CYP = "ZORVPlatform.CYP";
inline constexpr const char* Generic = "ZORVPlatform.Generic";
inline constexpr const char* Bag = "ZORVPlatform.Bag";
inline constexpr const char* BiPlayer = "ZORVPlatform.BiPlayer";
inline constexpr const char* Rendering = "ZORVPlatform.Rendering";
inline constexpr const char* ZORVApplication = "ZORVPlatform.ZORVApplication";
inline constexpr const char* Audio = "ZORVPlatform.Audio";
inline constexpr const char* MessageManager = "ZORVPlatform.MessageManager";
// The constant's name drops the inner dot: the text has FMP and AdvCallouts as separate segments,
// and no constant here stands for the FMP level alone.
inline constexpr const char* FMPAdvCallouts = "ZORVPlatform.FMP.AdvCallouts";
inline constexpr const char* Franchise = "ZORVPlatform.Franchise";
inline constexpr const char* EOP = "ZORVPlatform.EOP";
// Separate from EOP above: the Cobuild segment comes before EOP, so this is not a child of that
// category.
inline constexpr const char* CobuildEOP = "ZORVPlatform.Cobuild.EOP";
inline constexpr const char* StepsUIController = "ZORVPlatform.StepsUIController";
inline constexpr const char* InputManager = "ZORVPlatform.InputManager";
inline constexpr const char* Glimr = "ZORVPlatform.Glimr";
inline constexpr const char* MiscDataController = "ZORVPlatform.MiscDataController";
inline constexpr const char* ODR = "ZORVPlatform.ODR";
inline constexpr const char* BiProgress = "ZORVPlatform.BiProgress";
inline constexpr const char* Vidkit = "ZORVPlatform.Vidkit";
inline constexpr const char* SkuDraft = "ZORVPlatform.SkuDraft";
inline constexpr const char* DebugUI = "ZORVPlatform.DebugUI";
inline constexpr const char* Testers = "ZORVPlatform.Testers";
inline constexpr const char* LogSetupPathData = "ZORVPlatform.LogSetupPathData";
inline constexpr const char* TrackingZORV = "ZORVPlatform.TrackingZORV";
inline constexpr const char* LogBricksInStep = "ZORVPlatform.LogBricksInStep";
inline constexpr const char* AssetAccessor = "ZORVPlatform.AssetAccessor";
inline constexpr const char* Loaders = "ZORVPlatform.Loaders";
inline constexpr const char* SubModelInfo = "ZORVPlatform.SubModelInfo";
inline constexpr const char* VESSK = "ZORVPlatform.VESSK";
inline constexpr const char* ParticleEffects = "ZORVPlatform.ParticleEffects";
inline constexpr const char* Accessibility = "ZORVPlatform.Accessibility";

}  // namespace ZORVPlatform::ZORVPlatformLogCategories
