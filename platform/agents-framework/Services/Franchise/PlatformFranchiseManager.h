#pragma once

#include "platform/agents-framework/Services/Franchise/FranchiseManager.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace ZORVPlatform::Franchise
{

/// The theme manager of the experiences, over product loading's theme record.
using IFranchiseManager = IFranchiseManagerT<ZORVPlatform::FranchiseData>;
using FranchiseManager = FranchiseManagerT<ZORVPlatform::FranchiseData>;

}  // namespace ZORVPlatform::Franchise
