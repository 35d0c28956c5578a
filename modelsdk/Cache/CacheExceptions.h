#pragma once
// Errors of the disk caches beyond the engine's shared kinds (engine/core/Exceptions.h). Argument
// errors carry the name of the parameter at fault.
#include <stdexcept>
#include <string>

#include "engine/core/Exceptions.h"

namespace Plodd::DiskCache
{
class ArgumentOutOfRangeException : public Engine::ArgumentException
{
public:
    ArgumentOutOfRangeException(std::string paramName, const std::string& message)
        : Engine::ArgumentException(message, std::move(paramName))
    {
    }
    const char* TypeName() const noexcept override { return "ArgumentOutOfRangeException"; }
};

// A number field of an entry text that is not a decimal number of its type (or out of range).
class NumberFormatException : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

class DirectoryNotFoundException : public Engine::IOException
{
public:
    DirectoryNotFoundException(const std::string& message, std::string path)
        : Engine::IOException(Engine::IOErrorKind::NotFound, message, std::move(path))
    {
    }
    const char* TypeName() const noexcept override { return "DirectoryNotFoundException"; }
};

class ObjectDisposedException : public std::logic_error
{
public:
    explicit ObjectDisposedException(const std::string& objectName)
        : std::logic_error("Cannot access a disposed object. Object name: '" + objectName + "'.")
    {
    }
};
}  // namespace Plodd::DiskCache
