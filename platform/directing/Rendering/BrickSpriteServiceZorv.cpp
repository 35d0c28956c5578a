/*
 * Lets each item's platform data change the scene around two separate moments, the measuring in
 * `ComputeViewports` and the later drawing. Both use the same explosions source, which is null
 * until set and is passed on as it is.
 */
#include "platform/directing/Rendering/BrickSpriteServiceZorv.h"

namespace ZORVPlatform::Rendering
{

IBrickSpriteSpecificDataZorv* BrickSpriteServiceZorv::DataAt(int i) const
{
    const int count = static_cast<int>(_items.size());
    // With 5 items, -1 becomes 4, while -6 becomes -1 and gives null, as does data of another
    // kind.
    const int index = i < 0 ? count + i : i;
    if (index < 0 || index >= count || _items[index] == nullptr)
        return nullptr;
    return dynamic_cast<IBrickSpriteSpecificDataZorv*>(_items[index]->specificData.get());
}

void BrickSpriteServiceZorv::BrickPreprocessing(int i)
{
    if (auto* data = DataAt(i))
        data->PreprocessBrick(_explosionsService);
}

void BrickSpriteServiceZorv::BrickPostprocessing(int i)
{
    if (auto* data = DataAt(i))
        data->PostprocessBrick(_explosionsService);
}

float BrickSpriteServiceZorv::ComputeViewports(int width, int height, float scale, float brickScale)
{
    for (size_t i = 0; i < _items.size(); ++i)
    {
        VEXO::ModelSDK::BrickSpriteData& item = *_items[i];
        if (item.IsSticker())
            continue;
        auto* data = dynamic_cast<IBrickSpriteSpecificDataZorv*>(item.specificData.get());
        // Bricks are measured in the state they will be drawn in; measured without it, the framing
        // would not match the picture.
        if (data != nullptr)
            data->PreprocessBrick(_explosionsService);
        item.ProcessBricks();
        if (data != nullptr)
            data->PostprocessBrick(_explosionsService);
    }
    return BrickSpriteService::ComputeViewports(width, height, scale, brickScale);
}

}  // namespace ZORVPlatform::Rendering
