/*
 * Compares two heights on every update and sets vertical scrolling from the result, so content
 * that grows or shrinks later needs no notification.
 */
#include "platform/agents-framework/Tweening/ScrollViewHandler.h"

namespace ZORVPlatform
{

void ScrollViewHandler::Update()
{
    if (!Engine::IsAlive(scrollRect) || !Engine::IsAlive(scrollRectTransform) || !Engine::IsAlive(content))
    {
        return;
    }
    // Equal heights, say 400 and 400, leave scrolling off.
    scrollRect->vertical = scrollRectTransform->sizeDelta().y < content->rect().height;
}

void ScrollViewHandler::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(scrollRect);
    map.Remap(scrollRectTransform);
    map.Remap(content);
}

}  // namespace ZORVPlatform
