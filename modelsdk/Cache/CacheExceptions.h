#pragma once
// Errors of the disk caches. Argument errors carry the name of the parameter at fault.
#include <stdexcept>
#include <string>

#include "engine/io/IOError.h"

namespace Plodd::DiskCache
{
class ArgumentException : public std::invalid_argument
{
public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message), _paramName(std::move(paramName))
    {
    }
    const std::string& ParamName() const { return _paramName; }

private:
    std::string _paramName;
};

class ArgumentNullException : public ArgumentException
{
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')", paramName)
    {
    }
};

class ArgumentOutOfRangeException : public ArgumentException
{
public:
    ArgumentOutOfRangeException(std::string paramName, const std::string& message)
        : ArgumentException(message, std::move(paramName))
    {
    }
};

class KeyNotFoundException : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// A number field of an entry text that is not a decimal number of its type (or out of range).
class NumberFormatException : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

class FileNotFoundException : public Engine::IOException
{
public:
    FileNotFoundException(const std::string& message, std::string path)
        : Engine::IOException(Engine::IOErrorKind::NotFound, message, std::move(path))
    {
    }
};

class DirectoryNotFoundException : public Engine::IOException
{
public:
    DirectoryNotFoundException(const std::string& message, std::string path)
        : Engine::IOException(Engine::IOErrorKind::NotFound, message, std::move(path))
    {
    }
};

class ObjectDisposedException : public std::logic_error
{
public:
    explicit ObjectDisposedException(const std::string& objectName)
        : std::logic_error("Cannot access a disposed object. Object name: '" + objectName + "'.")
    {
    }
};

class NotImplementedException : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};
}  // namespace Plodd::DiskCache
