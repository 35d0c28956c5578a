/*
 * Builds the two product-load errors, each carrying its popup id both as message text and as
 * PopUpId.
 */
#include "platform/loading/Product/PlatformLoadingException.h"

namespace ZORVPlatform
{

PlatformLoadingException SkuDoesNotExistException()
{
    return PlatformLoadingException("SkuDoesNotExistPopup");
}

PlatformLoadingException SkuLoadFailedException()
{
    return PlatformLoadingException("SkuFailedPopup");
}

}  // namespace ZORVPlatform
