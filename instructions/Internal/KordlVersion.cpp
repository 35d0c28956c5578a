/*
 * Builds the format version from two integer reads on the root element, major before minor.
 */
#include "instructions/Internal/KordlVersion.h"

#include "instructions/Internal/GenericParser.h"

namespace VEXO::QUIBLib::Internal
{
KordlVersion::KordlVersion(const XmlNode& root)
    : Major(GenericParser::ReadInt(root, "versionMajor")), Minor(GenericParser::ReadInt(root, "versionMinor"))
{
}
}  // namespace VEXO::QUIBLib::Internal
