#pragma once

#include "modelsdk/Bundles/tests/BundlesTestSupport.h"
