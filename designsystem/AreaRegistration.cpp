#include "designsystem/AreaRegistration.h"

#include <mutex>

#include "designsystem/Display/NativeDeviceConstantPixelScaler.h"
#include "engine/core/TypeRegistry.h"

namespace Mosskit
{

void RegisterDesignSystem()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       using Engine::TypeRegistry;
                       TypeRegistry::Register<NativeDeviceConstantPixelScaler, Engine::CanvasScaler>(
                           "Mosskit.NativeDeviceConstantPixelScaler");
                   });
}

}  // namespace Mosskit
