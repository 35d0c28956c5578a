#pragma once
// Reading attribute texts of the model format into values of the instruction model.
// Absence is not an error: a null element or a missing attribute gives the default.
// Numbers use the invariant format ("." as decimal point) whatever the locale.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlNode.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib::Internal
{
// Upper bound of the entries of one integer list attribute (untrusted input).
inline constexpr size_t MaxIntListEntries = 1u << 20;

// Member names of the enumerations read from the model format, in number order, and
// the full type name the enumeration error reports.
template <class T>
struct EnumInfo;

#define ZORV_QUIB_ENUM_INFO(T, FULLNAME, ...)                                  \
    template <>                                                                \
    struct EnumInfo<T>                                                         \
    {                                                                          \
        static constexpr std::string_view FullName = FULLNAME;                 \
        static constexpr std::array<std::string_view, std::size({__VA_ARGS__})> \
            Names{__VA_ARGS__};                                                \
    }

ZORV_QUIB_ENUM_INFO(BICamera::Type, "VEXO.QUIBLib.Internal.BICamera+Type", "Inherited", "Standard",
                    "StandardReverse", "DolletStandard", "DolletStandardReverse", "OrthographicFront");
ZORV_QUIB_ENUM_INFO(Part::Type, "VEXO.QUIBLib.Part+Type", "Rigid", "Flex", "Sticker");
ZORV_QUIB_ENUM_INFO(PreferredFitting, "VEXO.QUIBLib.PreferredFitting", "inBrick", "visible", "subBuild");
ZORV_QUIB_ENUM_INFO(SurfaceDescription::Shader, "VEXO.QUIBLib.SurfaceDescription+Shader", "ShinyPlastic",
                    "MattePlastic", "ShinySteel", "BrushedSteel", "MatteSteel", "Glitter", "Opalescence",
                    "InkMetal", "WarmMetal", "Rubber", "Metallic");
ZORV_QUIB_ENUM_INFO(ConfigType, "VEXO.QUIBLib.ConfigType", "design", "pose", "inspiration");
ZORV_QUIB_ENUM_INFO(VisibilityRange::VisibilityState, "VEXO.QUIBLib.VisibilityRange+VisibilityState", "Out",
                    "Hidden");
ZORV_QUIB_ENUM_INFO(Bag::BagCategory, "VEXO.QUIBLib.Bag+BagCategory", "numbered", "colorSorted", "excluded",
                    "loose");

class GenericParser
{
public:
    // --- number forms (throw FormatException / OverflowException) ---
    static int32_t ParseInt(std::string_view text);
    static float ParseFloat(std::string_view text);
    // True and the value when the text is a decimal integer in the int32 range.
    static bool TryParseInt(std::string_view text, int32_t& value);

    // --- enumerations ---
    // A decimal number that is a defined member, or a member name in any letter case;
    // otherwise FormatException "String ({0}) is not an encoded enum of type ({1})".
    template <class T>
    static T ParseEnum(std::optional<std::string_view> text)
    {
        using Info = EnumInfo<T>;
        if (text)
        {
            int32_t number = 0;
            if (TryParseInt(*text, number))
            {
                if (number >= 0 && static_cast<size_t>(number) < Info::Names.size())
                    return static_cast<T>(number);
            }
            else
            {
                for (size_t i = 0; i < Info::Names.size(); ++i)
                    if (EqualsIgnoreCase(*text, Info::Names[i]))
                        return static_cast<T>(i);
            }
        }
        throw FormatException("String (" + std::string(text.value_or("")) + ") is not an encoded enum of type (" +
                              std::string(Info::FullName) + ")");
    }

    // --- attribute reads ---
    static Text ReadString(const XmlNode& node, XmlName attributeName);
    // The attribute's text as a view into the document (valid while the document lives).
    static TextView ReadStringView(const XmlNode& node, XmlName attributeName);
    static TextView ReadUuidReference(const XmlNode& node, XmlName attributeName = "uuid");
    static std::optional<int32_t> ReadOptionalInt(const XmlNode& node, XmlName attributeName);
    static int32_t ReadInt(const XmlNode& node, XmlName attributeName);
    static int32_t ReadReference(const XmlNode& node, XmlName attributeName);
    static std::vector<int32_t> ReadIntList(const XmlNode& node, XmlName attributeName);
    static std::optional<float> ReadOptionalFloat(const XmlNode& node, XmlName attributeName);
    static float ReadFloat(const XmlNode& node, XmlName attributeName);
    static std::optional<Vector2> ReadOptionalVector2(const XmlNode& node, XmlName attributeName);
    static Vector2 ReadVector2(const XmlNode& node, XmlName attributeName);
    static Vector3 ReadVector3(const XmlNode& node, XmlName attributeName, const Vector3& defaultValue);
    static Quaternion ReadQuaternion(const XmlNode& node, XmlName attributeName);
    static Matrix4x4 ReadMatrix(const XmlNode& node, XmlName attributeName);
    static Transformation ReadTransformation(const XmlNode& node, const char* prefix = nullptr);
    static std::optional<Box> ReadOptionalBox(const XmlNode& node, XmlName attributeName);
    static Box ReadBox(const XmlNode& node, XmlName attributeName);
    static ModelList<SurfaceDescription> ReadSurfaceDescriptions(const XmlNode& node, XmlName attributeName);
    static ModelList<DecorationDescription> ReadDecorationDescriptions(const XmlNode& node,
                                                                       XmlName attributeName);
    static bool ReadBoolean(const XmlNode& node, XmlName attributeName);
    static std::optional<bool> ReadOptionalBoolean(const XmlNode& node, XmlName attributeName);
    // Null for a step or view element without "pivot", "rotation" and "position".
    static BIOrientation* ReadBIOrientation(const XmlNode& node, bool isStep, ModelArena& arena);
    static std::optional<BICamera::Type> ReadBICameraType(const XmlNode& node, XmlName attributeName);
    static Part::Type ReadPartType(const XmlNode& node, XmlName attributeName);
    static std::optional<PreferredFitting> ReadOptionalPreferredFitting(const XmlNode& node,
                                                                        XmlName attributeName);
    static PreferredFitting ReadPreferredFitting(const XmlNode& node, XmlName attributeName);
    static CameraFittingRange* ReadCameraFittingRange(const XmlNode& node, ModelArena& arena);

    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);
};
}  // namespace VEXO::QUIBLib::Internal
