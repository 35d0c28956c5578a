/*
 * Gives the Utils tests a fixture that adds nothing to its base.
 */
#pragma once

#include "testing/PlatformFixture.h"

namespace UtilsTest
{
class UtilsFixture : public ZorvTesting::PlatformFixture
{
};
}  // namespace UtilsTest
