/*
 * Gives the service tests a common base fixture that adds nothing to PlatformFixture.
 */
#pragma once

#include "testing/PlatformFixture.h"

namespace ServicesTest
{
class ServicesFixture : public ZorvTesting::PlatformFixture
{
};
}  // namespace ServicesTest
