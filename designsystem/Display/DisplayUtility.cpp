#include "designsystem/Display/DisplayUtility.h"

#include "designsystem/Display/DefaultOrientationHandler.h"

namespace Mosskit
{

namespace
{
std::shared_ptr<IOrientationHandler>& Slot()
{
    static std::shared_ptr<IOrientationHandler> handler;
    return handler;
}
}  // namespace

std::shared_ptr<IOrientationHandler> DisplayUtility::GetOrientationHandler()
{
    if (!Slot())
    {
        Slot() = std::make_shared<DefaultOrientationHandler>();
    }
    return Slot();
}

void DisplayUtility::SetOrientationHandler(std::shared_ptr<IOrientationHandler> handler)
{
    Slot() = std::move(handler);
}

}  // namespace Mosskit
