#pragma once

#include <cstdint>

namespace VEXO::ModelSDK::Model
{

// Why a model draft did not load.
enum class ModelErrorLoadCode : std::int32_t
{
    None = 0,
    MissingModelRecipe = 1,
    BadBrickDownload = 2,
    InconsistentData = 3,
    Unsupported = 4,
    Cancelled = 5,
    Unknown = 6,
};

const char* ToString(ModelErrorLoadCode code);

}  // namespace VEXO::ModelSDK::Model
