#pragma once
#include <memory>

#include "instructions/Loader/ILoader.h"

namespace VEXO::QUIBLib::Internal::Loader
{
class LoaderFactory
{
public:
    // A new reader for the root's major version; VersionException for any other.
    static std::unique_ptr<ILoader> Create(const XmlNode& root);
};
}  // namespace VEXO::QUIBLib::Internal::Loader
