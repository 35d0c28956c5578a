/*
 * Resolves the button settings that depend on the device or on overrides; an override without a
 * sprite counts as none.
 */
#include "designsystem/Button/ButtonOptions.h"

#include "designsystem/Display/DisplayUtility.h"

namespace Mosskit::Button
{

using Foundation::Types::Size;

Size ButtonOptions::GetSize() const
{
    // Steps one enum value up, so the size just below XtraLarge becomes XtraLarge. XtraLarge
    // itself and values outside the range come back unchanged.
    if (autoSizeWithBreakpoints && size != Size::XtraLarge && static_cast<int>(size) >= 0 &&
        static_cast<int>(size) < static_cast<int>(Size::XtraLarge) && DisplayUtility::IsTablet())
        return static_cast<Size>(static_cast<int>(size) + 1);
    return size;
}

const MossKitResources::SpriteData* ButtonOptions::GetIcon(const MossKitResources& resources) const
{
    if (overwriteIconSpriteData && overwriteIconSpriteData->HasSprite())
        return overwriteIconSpriteData.get();
    return resources.GetIcon(icon);
}

const MossKitResources::SpriteData* ButtonOptions::GetSpinner(const MossKitResources& resources) const
{
    if (overwriteSpinnerSpriteData && overwriteSpinnerSpriteData->HasSprite())
        return overwriteSpinnerSpriteData.get();
    return resources.GetSpinner(spinner);
}

}  // namespace Mosskit::Button
