#include "platform/agents/PopupManager/PopupManagerAbstraction.h"

#include "engine/scene/Resources.h"

namespace ZORVPlatform::Agents::PopupManager
{

std::shared_ptr<PopupData> PopupManagerAbstraction::GetPopupData(const std::string& popupName)
{
    // A popup name is one path segment: it never reaches another resource folder.
    if (popupName.empty() || popupName.find('/') != std::string::npos || popupName.find('\\') != std::string::npos ||
        popupName == "." || popupName == ".." || !Engine::Resources::IsSafeName(popupName))
    {
        return nullptr;
    }
    return Engine::Resources::LoadDataAsset<PopupData>(std::string(Root) + popupName);
}

}  // namespace ZORVPlatform::Agents::PopupManager
