#pragma once

// The error that names the loading popup the experience shows for a failed product load.

#include <stdexcept>
#include <string>

namespace ZORVPlatform
{

class PlatformLoadingException : public std::runtime_error
{
public:
    explicit PlatformLoadingException(const std::string& popUpId) : std::runtime_error(popUpId), PopUpId(popUpId) {}

    std::string PopUpId;
};

// "SkuDoesNotExistPopup": the content service does not know the product.
PlatformLoadingException SkuDoesNotExistException();
// "SkuFailedPopup": any other failure of a product load.
PlatformLoadingException SkuLoadFailedException();

}  // namespace ZORVPlatform
