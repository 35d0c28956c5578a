/*
 * Turns a load error code into the fixed text of its enumerator's name. The switch has no default
 * case, so a value outside the enumerators, such as a cast 7, ends at the last return as
 * "Unknown".
 */
#include "modelsdk/Model/ModelErrorLoadCode.h"

namespace VEXO::ModelSDK::Model
{

const char* ToString(ModelErrorLoadCode code)
{
    switch (code)
    {
    case ModelErrorLoadCode::None:
        return "None";
    case ModelErrorLoadCode::MissingModelRecipe:
        return "MissingModelRecipe";
    case ModelErrorLoadCode::BadBrickDownload:
        return "BadBrickDownload";
    case ModelErrorLoadCode::InconsistentData:
        return "InconsistentData";
    case ModelErrorLoadCode::Unsupported:
        return "Unsupported";
    case ModelErrorLoadCode::Cancelled:
        return "Cancelled";
    case ModelErrorLoadCode::Unknown:
        return "Unknown";
    }
    return "Unknown";
}

}  // namespace VEXO::ModelSDK::Model
