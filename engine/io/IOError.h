#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace Engine
{

// The kinds of storage failure callers sort by.
enum class IOErrorKind
{
    IO,             // any I/O failure (disk full, locked, device error, ...)
    NotFound,       // a file or folder does not exist (an I/O failure too)
    AccessDenied,   // no permission
    Serialization,  // the content could not be read or written as the expected format
    Other,
};

// A failed file or folder operation. `kind` tells callers what went wrong; `path` names the file.
class IOException : public std::runtime_error
{
public:
    IOException(IOErrorKind kind, const std::string& message, std::string path = {})
        : std::runtime_error(message), _kind(kind), _path(std::move(path))
    {
    }

    IOErrorKind Kind() const { return _kind; }
    const std::string& Path() const { return _path; }
    // NotFound is an I/O failure as well.
    bool IsIO() const { return _kind == IOErrorKind::IO || _kind == IOErrorKind::NotFound; }

private:
    IOErrorKind _kind;
    std::string _path;
};

// Text or bytes that are not in the expected format (Base64, hex, GUID, JSON...).
class FormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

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

}  // namespace Engine
