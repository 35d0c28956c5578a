#pragma once
// The format version of a model file ("versionMajor" and "versionMinor" of the root).
#include <cstdint>

#include "instructions/Internal/XmlNode.h"

namespace VEXO::QUIBLib::Internal
{
struct KordlVersion
{
    int32_t Major = 0;
    int32_t Minor = 0;

    KordlVersion() = default;
    KordlVersion(int32_t major, int32_t minor) : Major(major), Minor(minor) {}
    // Reads both attributes as integers (0 when absent; a non-integer is a format error).
    explicit KordlVersion(const XmlNode& root);
};
}  // namespace VEXO::QUIBLib::Internal
