#pragma once

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/core/Exceptions.h"

namespace Engine
{

// A path built from an outside name would leave its base folder, or the name is not a valid file name.
class UnsafePathException : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Sorts any exception into the storage error kinds (FormatException and JSON errors are Serialization).
IOErrorKind ClassifyError(const std::exception& error);

// The IOException for an errno value of a failed call on `path`.
IOException MakeIOException(int errnoValue, const std::string& what, const std::string& path);

// Whether `path` holds a NUL byte. The system reads a path up to its first NUL, so such a path
// would name another file (the one its part before the NUL names): the file calls refuse it.
bool HoldsNul(const std::filesystem::path& path);
// Throws IOException (EINVAL) when HoldsNul(path).
void RefusePathWithNul(const std::filesystem::path& path, const char* what);

}  // namespace Engine
