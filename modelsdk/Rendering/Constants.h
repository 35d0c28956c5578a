/*
 * Holds compile-time strings and numbers and one static lookup, with no state and no required
 * order of calls. A string here has to match, character for character, the name that its shader,
 * material or resource carries, because the compiler checks the constant's own name and not its
 * value. MaterialExtensions hands several of these straight to a material as property and keyword
 * names. The members are static constexpr and therefore implicitly inline, so many source files
 * can include the header without a separate definition. Where two constants share one string, they
 * address the same property.
 */
#pragma once

#include <array>
#include <string>

#include "engine/scene/graphics/Material.h"

namespace VEXO::ModelSDK
{

/// Shared constants of scene building, materials and the render pipeline: shader property names
/// (`PropertyId` gives the engine's number of one), shader names, keywords and the fragments
/// material and mesh names are made of.
struct Constants
{
    // Asks the engine on each call and keeps nothing. The number comes from a run-time call, so it
    // can't be a constexpr like the names below; a loop can hold the result in a local instead of
    // asking again.
    static int PropertyId(const char* property) { return Engine::Shader::PropertyToID(property); }

    // Shader properties.
    static constexpr const char* SHADER_COLOR = "_Color";
    // Main colour under the render-pipeline convention: MaterialExtensions reads and writes this
    // property when MaterialFactory::UseRPConvention() is true, and otherwise goes through the
    // material's own colour accessors.
    static constexpr const char* SHADER_QSP_COLOR = "_BaseColor";
    // MaterialExtensions doesn't pass this name itself; outside the render-pipeline convention it
    // uses the material's mainTexture() and SetMainTexture().
    static constexpr const char* SHADER_MAIN_TEX = "_MainTex";
    // SetMainTexture writes this property under the render-pipeline convention. GetMainTexture
    // reads it first and falls back to the material's mainTexture() when it holds no texture.
    static constexpr const char* SHADER_BASE_MAP = "_BaseMap";
    static constexpr const char* SHADER_CUBE_TEX = "_Cube";
    static constexpr const char* SHADER_BUMP_MAP = "_BumpMap";
    // ApplyFoilBrickFix stores the brick's former main texture here when it converts a material
    // from a reference.
    static constexpr const char* SHADER_PAINT_MAP = "_PaintMap";
    static constexpr const char* SHADER_NOISE_SIZE = "_NoiseSizeCoeff";
    static constexpr const char* SHADER_NOISE_DENSITY = "_NoiseDensity";
    static constexpr const char* SHADER_SPECULAR_HIGHLIGHTS = "_SpecularHighlights";
    static constexpr const char* SHADER_OFFSET = "_Offset";
    static constexpr const char* SHADER_MODE = "_Mode";
    static constexpr const char* SHADER_SRC_BLEND = "_SrcBlend";
    static constexpr const char* SHADER_DST_BLEND = "_DstBlend";
    static constexpr const char* SHADER_COLOR_MASK = "_ColorMask";
    static constexpr const char* SHADER_Z_WRITE = "_ZWrite";
    static constexpr const char* SHADER_CULL_MODE = "_CullMode";
    // The constant says mask but the property is plain "_Stencil", so a search for the shader's
    // name has to use the string.
    static constexpr const char* SHADER_STENCIL_MASK = "_Stencil";
    static constexpr const char* SHADER_STENCIL_OP = "_StencilOp";
    static constexpr const char* SHADER_STENCIL_COMP = "_StencilComp";
    static constexpr const char* SHADER_SPEC_SELECTOR = "_SpecSelector";
    // Same string as SHADER_DP_MARK below, as SHADER_MARK_Y is the same as SHADER_DP_MARK_Y.
    // Setting one of a pair on a material overwrites what was set through the other, and a renamed
    // property needs both constants changed.
    static constexpr const char* SHADER_MARK = "_Mark";
    static constexpr const char* SHADER_MARK_X = "_MarkX";
    static constexpr const char* SHADER_MARK_Y = "_MarkY";
    static constexpr const char* SHADER_MASK = "_Mask";
    static constexpr const char* SHADER_ALPHA = "_Alpha";
    static constexpr const char* SHADER_FLASHING = "_Flashing";
    static constexpr const char* SHADER_BUMP_FACTOR = "_BumpFactor";
    static constexpr const char* SHADER_Z_TEST = "_ZTest";
    static constexpr const char* SHADER_SPECIFIC_DATA = "_SpecificData";
    static constexpr const char* SHADER_SPHERICAL_HARMONICS = "_SH";
    static constexpr const char* SHADER_SPHERICAL_HARMONICS_MAIN_LIGHT = "_SHml";
    // Strength in the constant, "_SSAOFactor" in the shader; the neighbouring radius, falloff and
    // area names match their strings.
    static constexpr const char* SHADER_SSAO_STRENGTH = "_SSAOFactor";
    static constexpr const char* SHADER_SSAO_RADIUS = "_SSAORadius";
    static constexpr const char* SHADER_SSAO_FALLOFF = "_SSAOFalloff";
    static constexpr const char* SHADER_SSAO_AREA = "_SSAOArea";
    static constexpr const char* SHADER_RANDOM_TEXTURE = "_RandomTexture";
    static constexpr const char* SHADER_BLUR_OFFSET = "_BlurOffset";
    static constexpr const char* SHADER_SSAO_TEX = "_SSAOTex";
    static constexpr const char* SHADER_SSAO_DEPTH_FALLOFF = "_SSAODepthFalloff";
    static constexpr const char* SHADER_GLOW_STENCIL_TX = "_StencilTex";
    static constexpr const char* SHADER_TEXEL_SIZE = "_TexelSize";
    static constexpr const char* SHADER_FOIL_COLOR = "_FoilColor";
    static constexpr const char* SHADER_TARGET_RESOLUTION = "_TargetResolution";
    static constexpr const char* SHADER_DP_PREV_TEX = "_PrevDepthTex";
    static constexpr const char* SHADER_DP_MAIN_DEPTH = "_MainDepthTex";
    static constexpr const char* SHADER_DP_DOWN_DEPTH = "_LowDepthTex";
    static constexpr const char* SHADER_DP_NORMAL = "_NormalTex";
    // The depth and layer textures are numbered from 0 to 3, one constant for each index. An index
    // computed at run time has to be mapped to these constants or built into the same spelling,
    // for example "_Depth" + "2" + "Tex".
    static constexpr const char* SHADER_DP_DEPTH0_TEX = "_Depth0Tex";
    static constexpr const char* SHADER_DP_DEPTH1_TEX = "_Depth1Tex";
    static constexpr const char* SHADER_DP_DEPTH2_TEX = "_Depth2Tex";
    static constexpr const char* SHADER_DP_DEPTH3_TEX = "_Depth3Tex";
    static constexpr const char* SHADER_DP_LAYER0_TEX = "_Layer0Tex";
    static constexpr const char* SHADER_DP_LAYER1_TEX = "_Layer1Tex";
    static constexpr const char* SHADER_DP_LAYER2_TEX = "_Layer2Tex";
    static constexpr const char* SHADER_DP_LAYER3_TEX = "_Layer3Tex";
    static constexpr const char* SHADER_DP_LAYER0_REFT_TEX = "_R0Tex";
    static constexpr const char* SHADER_DP_MARK_TEX = "_MarkTex";
    // Same property as SHADER_OUTLINE_COLOR further down: both are "_OutlineColor", so on one
    // material they can't carry two different colours.
    static constexpr const char* SHADER_DP_OUTLINE_COLOR = "_OutlineColor";
    static constexpr const char* SHADER_DP_MARK = "_Mark";
    static constexpr const char* SHADER_DP_MARK_Y = "_MarkY";
    // KRPCamera::SetViewport publishes a global vector of this name, with the clamped x, y, width
    // and height, but spells the string out itself. A rename has to be made in both places.
    static constexpr const char* SHADER_VIEWPORT = "_Viewport";
    static constexpr const char* SHADER_RECT = "_Rect";
    static constexpr const char* SHADER_VIEW_SPACE_LIGHT_DIR = "_ViewSpaceLightDir";
    static constexpr const char* SHADER_SHADOW_VIEW = "_ShadowView";
    static constexpr const char* SHADER_SHADOW_PROJ = "_ShadowProj";
    static constexpr const char* SHADER_SHADOW_MAP = "_ShadowMap";
    static constexpr const char* SHADER_SHADOW_COLOR = "_ShadowColor";
    static constexpr const char* SHADER_SHADOW_BASE_TEX = "_ShadowBaseTex";
    static constexpr const char* SHADER_SHADOW_PROJ_PARAMS = "_ShadowProjParams";
    static constexpr const char* SHADER_BLUR_RADIUS = "_Radius";
    static constexpr const char* SHADER_SHADOW_INTENSITY = "_ShadowIntensity";
    // One property for three quantities going by its string, while the constant mentions the
    // radius alone; a write replaces the whole value, so the other parts have to be supplied with
    // it.
    static constexpr const char* SHADER_ROUND_CORNERS_RADIUS = "_WidthHeightRadius";
    static constexpr const char* SHADER_BKG_COLOR = "_BkgColor";
    static constexpr const char* SHADER_OUTLINE_COLOR = "_OutlineColor";
    static constexpr const char* SHADER_BUTTON_COLOR = "_ButtonColor";
    static constexpr const char* SHADER_EXTRA_DATA = "_ExtraData";
    static constexpr const char* SHADER_ICON_TEX2 = "_IconTex2";
    static constexpr const char* SHADER_BUTTON2_FADE = "_Button2Fade";
    static constexpr const char* SHADER_ICON_TEX1 = "_IconTex1";
    static constexpr const char* SHADER_BUTTON1_FADE = "_Button1Fade";
    static constexpr const char* SHADER_SIN_COS = "_SinCos";
    static constexpr const char* SHADER_FADE = "_Fade";
    static constexpr const char* SHADER_EXTRA_BUTTON = "_ExtraButton";
    static constexpr const char* SHADER_EXTRUSION_FACTOR = "_ExtrusionFactor";
    static constexpr const char* SHADER_OUTLINE_OFFSET = "_OutlineOffset";
    static constexpr const char* SHADER_TEXTURE_TRANSFORM = "_TexTransform";

    // Shader names.
    static constexpr const char* SN_DP_FIRST_LAYER = "Hidden/FirstLayerThickShader";
    // The part before the slash belongs to the shader's name: "FirstLayerDepthShader" without
    // "Hidden/" is a different string.
    static constexpr const char* SN_DP_FIRST_LAYER_DEPTH = "Hidden/FirstLayerDepthShader";
    static constexpr const char* SN_DP_SECOND_LAYER = "Hidden/SecondLayerShader";
    static constexpr const char* SN_DP_BLEND = "Hidden/DpBlend";
    static constexpr const char* SN_EOP_BLEND = "Hidden/EopBlend";
    static constexpr const char* SN_DP_BLEND_GHOSTS = "Hidden/DpBlendGhosts";
    static constexpr const char* SN_DP_TRANSPARENT_OUTLINE = "Hidden/DpTransparentOutline";
    static constexpr const char* SN_DP_ARROW = "Hidden/DpArrow";
    static constexpr const char* SN_DP_FIRST_LAYER_ST = "Hidden/DpFirstLayerStandard";
    static constexpr const char* SN_DP_SECOND_LAYER_ST = "Hidden/DpSecondLayerStandard";
    static constexpr const char* SN_SHADOW_MAP = "Hidden/ShadowMap";
    static constexpr const char* SN_SHADOW_COLOR = "Hidden/ShadowColor";
    static constexpr const char* SN_SHADOW_BASE = "Hidden/ShadowBase";
    static constexpr const char* SN_SHADOW_BASE2 = "Hidden/ShadowBase2";
    static constexpr const char* SN_SHADOW_BLUR = "Hidden/ShadowBlur";
    // The string doesn't follow the constant's wording here: look for "ShadowReplacements", not
    // for a name about opaque shadows.
    static constexpr const char* SN_OPAQUE_WITH_SHADOWS = "Hidden/ShadowReplacements";
    static constexpr const char* SN_ADJUST_ALPHA = "Hidden/AdjustAlpha";
    static constexpr const char* SN_COLOR_CLEAR = "Hidden/ColorClear";
    static constexpr const char* SN_TEX_CLEAR = "Hidden/TexClear";
    static constexpr const char* SN_COPY_RECT = "Hidden/CopyRect";
    static constexpr const char* SN_BLIT_RECT = "Hidden/BlitRect";
    static constexpr const char* SN_BLEND_COPY = "Hidden/BlendCopy";
    static constexpr const char* SN_ROUNDED_CORNERS = "UI/RoundedCorners";
    static constexpr const char* SN_EOP_BACKGROUND = "Hidden/EopBackground";
    static constexpr const char* SN_ODR_OUTLINE = "Hidden/ODROutline";
    // Foil shaders come in three sets, each with a one-sided and a double-sided entry: unprefixed,
    // KRP_ and QSP_. The KRP pair sits under "Custom/" and the others under "Hidden/", so going
    // from "Hidden/FoilOneSided" to "Custom/KRP_FoilOneSided" changes the folder as well as the
    // prefix. ApplyFoilBrickFix takes its shader as an argument and picks none of these itself.
    static constexpr const char* SN_FOIL_DOUBLE_SIDED = "Hidden/FoilDoubleSided";
    static constexpr const char* SN_FOIL_ONE_SIDED = "Hidden/FoilOneSided";
    static constexpr const char* SN_KRP_FOIL_ONE_SIDED = "Custom/KRP_FoilOneSided";
    static constexpr const char* SN_KRP_FOIL_DOUBLE_SIDED = "Custom/KRP_FoilDoubleSided";
    static constexpr const char* SN_FUNCTION_ARROWS = "Unlit/FunctionArrow";
    static constexpr const char* SN_DECO_MASK = "Hidden/DecorationMask";
    static constexpr const char* SN_SSAO = "Hidden/SSAO_ComputeAO";
    static constexpr const char* SN_DOWNSAMPLE_DEPTH = "Hidden/DownsampleDepth";
    static constexpr const char* SN_SSAO_BLUR = "Hidden/SSAO_Blur";
    static constexpr const char* SN_SSAO_UPSAMPLE_BLEND = "Hidden/SSAO_UpsampleBlend";
    static constexpr const char* SN_COPY_DEPTH = "Hidden/CopyDepth";
    static constexpr const char* SN_STEP_CAMERA_AREA = "Hidden/StepCameraArea";
    static constexpr const char* SN_QSP_FOIL_ONE_SIDED = "Hidden/QSP_FoilOneSided";
    static constexpr const char* SN_QSP_FOIL_DOUBLE_SIDED = "Hidden/QSP_FoilDoubleSided";

    // Shader keywords.
    static constexpr const char* KW_NORMALMAP = "_NORMALMAP";
    // Keywords are spelled in two styles, with a leading underscore down to
    // _SPECULARHIGHLIGHTS_OFF and without one from FOIL_EFFECT on. The underscore is part of the
    // keyword, so "GLITTER" would name another one.
    static constexpr const char* KW_GLITTER = "_GLITTER";
    static constexpr const char* KW_ALPHATEST_ON = "_ALPHATEST_ON";
    static constexpr const char* KW_ALPHABLEND_ON = "_ALPHABLEND_ON";
    static constexpr const char* KW_ALPHAPREMULTIPLY_ON = "_ALPHAPREMULTIPLY_ON";
    // A negative keyword: enabling it selects the variant marked _OFF, so code that starts from a
    // "highlights wanted" flag has to invert it.
    static constexpr const char* KW_SPECULARHIGHLIGHTS_OFF = "_SPECULARHIGHLIGHTS_OFF";
    static constexpr const char* KW_FOIL_EFFECT = "FOIL_EFFECT";
    static constexpr const char* KW_COLOR_ON_BOTH_SIDES = "COLOR_ON_BOTH_SIDES";
    static constexpr const char* KW_USE_OUTLINE = "USE_OUTLINE";
    static constexpr const char* KW_USE_LAYER3 = "USE_LAYER3";
    static constexpr const char* KW_USE_LAYER4 = "USE_LAYER4";
    static constexpr const char* KW_KEEP_ALPHA = "KEEP_ALPHA";
    static constexpr const char* KW_BLEND_BACKGROUND = "BLEND_BACKGROUND";
    static constexpr const char* KW_USE_FADE = "USE_FADE";
    static constexpr const char* KW_USE_GHOSTS = "USE_GHOSTS";
    // Enabled by ApplyFoilBrickFix together with the paint map, after the reference's properties
    // have been copied.
    static constexpr const char* KW_USE_DECO_OFFSET = "USE_DECO_OFFSET";
    static constexpr const char* KW_USE_SHADOWS = "USE_SHADOWS";
    static constexpr const char* KW_EXTRUDE_ALONG_NORMALS = "EXTRUDE_ALONG_NORMALS";
    static constexpr const char* KW_EXTRUDE_ALONG_VIEW = "EXTRUDE_ALONG_VIEW";
    static constexpr const char* KW_USE_PAINT_CUTOUT = "USE_PAINT_CUTOUT";

    // Material-name fragments.
    static constexpr const char* MP_SHARED = "shared";
    // The underscores show where a fragment joins: a trailing one expects text after it, a leading
    // one expects text before it. "knobs" followed by "_shell" gives "knobs_shell", while
    // "decoration_" followed by "_paint_" would double the underscore. Names read from an engine
    // material may end in " (Instance)"; MaterialExtensions::CleanName removes that before a
    // comparison.
    static constexpr const char* MP_DECORATION = "decoration_";
    static constexpr const char* MP_PAINT = "_paint_";
    static constexpr const char* MP_SHELL = "_shell";
    static constexpr const char* MP_KNOBS = "knobs";
    // One lower-case word for tubes and pins together, unlike COMMON_PARTS_NAMES below, which
    // lists them apart and capitalised. A case-sensitive search for one form doesn't find the
    // other.
    static constexpr const char* MP_TUBES_PINS = "tubespins";
    static constexpr const char* MP_SURFACE = "_surface_";
    static constexpr const char* MP_FLASHING = "_flashing";
    static constexpr const char* MP_STENCIL = "_stencil";
    static constexpr const char* MP_MARK = "_mark_";
    static constexpr const char* MP_GLOW = "_glow_";
    // The constant is spelled with an a and the string with an e; a search of material names needs
    // "_greyscale".
    static constexpr const char* MP_GRAYSCALE = "_greyscale";
    static constexpr const char* MP_GHOST = "_ghost";
    static constexpr const char* MP_BAG = "_bag";

    static constexpr const char* SKELETON_NAME = "Rig/Skeleton";
    // The elements are plain character pointers. Compare them through std::string or
    // std::string_view, because == between two const char* compares addresses and not text.
    static constexpr std::array<const char*, 3> COMMON_PARTS_NAMES{"Knobs", "Pins", "Tubes"};

    // With ordinary alpha blending this gives a quarter of the ghost's own colour and three
    // quarters of what lies behind it.
    static constexpr float N_GHOST_ALPHA = 0.25f;
    // Being a float, it keeps the fraction when an integer width is divided by it: 960 / 640.0f is
    // 1.5, where integer division would give 1.
    static constexpr float BASE_WIDTH_FOR_OUTLINE = 640.0f;
    // A whole number held as a float, the type Material::SetFloat takes; 1 is represented exactly,
    // so no rounding comes in.
    static constexpr float SELECTION_STENCIL_ID = 1.0f;
    // These two counts are ints, unlike the values around them, so a ratio of counts needs a cast
    // first: 7 / 10 in ints is 0.
    static constexpr int BrickCountForLongInTransition = 10;
    static constexpr int StepCountForLongInTransition = 5;
    static constexpr float SmallTransitionTargetX = 0.25f;
    static constexpr float SmallTransitionTargetY = 0.4f;
    // A fraction in spite of the word percentage: multiplied by a height of 1000 it gives 200,
    // with no division by 100. It equals ORTHO_FRAME_VERTICAL_SIZE below but isn't derived from
    // it, so changing one leaves the other as it was.
    static constexpr float ORTHO_MAX_PERCENTAGE_OF_SCREEN_HEIGHT_FOR_FRAME = 0.2f;
    static constexpr float ORTHO_MIN_HORIZONTAL_SPACE_FOR_CHECKMARK = 0.2f;
    static constexpr float ORTHO_MIN_HORIZONTAL_SPACE = 0.05f;
    static constexpr float ORTHO_MIN_VERTICAL_SPACE = 0.05f;
    static constexpr float ORTHO_FRAME_HORIZONTAL_SIZE = 0.3f;
    static constexpr float ORTHO_FRAME_VERTICAL_SIZE = 0.2f;
    static constexpr float ORTHO_FADE_ANIMATION_DURATION = 0.8f;

    // The two paths differ only in their "_low" and "_high" endings and carry no file extension.
    static constexpr const char* NPS_RESOURCE_VIDEO_LOW = "NpsVideo/Get_Parents_01_Music_And_SFX_low";
    static constexpr const char* NPS_RESOURCE_VIDEO_HIGH = "NpsVideo/Get_Parents_01_Music_And_SFX_high";
};

}  // namespace VEXO::ModelSDK
