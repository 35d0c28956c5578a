#pragma once
// Queries on model bricks that scene building and the parts panels share.
#include <string>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class BrickExtensions
{
public:
    // A brick whose first part is a sticker part.
    static bool IsSticker(const Brick& brick);
    // The colour key of a brick: equal surfaces and decorations give equal texts; a
    // sticker brick gives "_" and its persistent id.
    static std::string GetColorIdentifier(const Brick& brick);
    // The sticker sheet of a sticker brick's first part; (0, none) for other bricks.
    static Identifier GetStickerSheet(const Brick& brick);
};
}  // namespace VEXO::QUIBLib
