/*
 * Answers questions about a brick from its parts; the colour key and the sticker sheet both turn
 * on whether the first part is a sticker.
 */
#include "instructions/BrickExtensions.h"

#include "instructions/Internal/GenericParser.h"

namespace VEXO::QUIBLib
{
bool BrickExtensions::IsSticker(const Brick& brick)
{
    // The order of the tests matters: an empty list or a null first part gives false before
    // anything is dereferenced.
    return !brick.Parts.empty() && brick.Parts.front() && brick.Parts.front()->PartType == Part::Type::Sticker;
}

std::string BrickExtensions::GetColorIdentifier(const Brick& brick)
{
    if (IsSticker(brick))
    {
        std::string key = "_";
        key += brick.PersistentId.value_or("");
        return key;
    }
    using Shaders = Internal::EnumInfo<SurfaceDescription::Shader>;
    std::string key;
    for (const Part* part : brick.Parts)
        for (const SurfaceDescription& surface : part->Surfaces)
        {
            key += '_';
            key += std::to_string(surface.ColorId);
            key += ':';
            // The unsigned cast turns a negative id into a huge index, so one bounds check covers
            // both ends. An id without a name is written as its number.
            const auto index = static_cast<size_t>(surface.ShaderId);
            key += index < Shaders::Names.size() ? std::string(Shaders::Names[index])
                                                 : std::to_string(static_cast<int32_t>(surface.ShaderId));
        }
    // Decorations follow all surfaces: "Logo" on "Front" adds "_Logo:Front", and one with neither
    // name adds "_:".
    for (const Part* part : brick.Parts)
        for (const DecorationDescription& decoration : part->Decorations)
        {
            key += '_';
            key += decoration.Name.value_or("");
            key += ':';
            key += decoration.SurfaceName.value_or("");
        }
    return key;
}

Identifier BrickExtensions::GetStickerSheet(const Brick& brick)
{
    if (IsSticker(brick))
        return brick.Parts.front()->Sticker->StickerSheet;
    return Identifier(0, std::nullopt);
}
}  // namespace VEXO::QUIBLib
