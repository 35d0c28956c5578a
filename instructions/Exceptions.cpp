/*
 * Composes the version error's message: 9 and 2 end it with "version 9.2".
 */
#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib
{
VersionException::VersionException(int32_t major, int32_t minor)
    : QuibException("Unsupported KORDL version " + std::to_string(major) + "." + std::to_string(minor))
{
}
}  // namespace VEXO::QUIBLib
