#pragma once
// Error kinds of the instruction library. The model-format readers raise format and
// version errors with fixed texts; the other kinds come from the tables and values
// that the readers use and are turned into format errors by the factories.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace VEXO::QUIBLib
{
// Base of every error the library raises; `Kind()` names the kind for logs
// ("FormatException: ..."), `InnerException()` holds the cause when there is one.
class QuibException : public std::runtime_error
{
public:
    explicit QuibException(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), _inner(std::move(inner))
    {
    }
    virtual const char* Kind() const noexcept { return "Exception"; }
    const std::exception_ptr& InnerException() const noexcept { return _inner; }
    // Kind, message and (recursively) the inner error: the full text form used by the log.
    std::string ToString() const;

private:
    std::exception_ptr _inner;
};

// Malformed input: bad XML, a missing required element, a bad number or reference.
class FormatException : public QuibException
{
public:
    using QuibException::QuibException;
    const char* Kind() const noexcept override { return "FormatException"; }
};

// A model file of a version that no reader accepts.
class VersionException : public QuibException
{
public:
    VersionException(int32_t major, int32_t minor);
    const char* Kind() const noexcept override { return "VersionException"; }
};

class ArgumentException : public QuibException
{
public:
    using QuibException::QuibException;
    const char* Kind() const noexcept override { return "ArgumentException"; }
};

// A key added twice to one of the library's tables.
class DuplicateKeyException : public ArgumentException
{
public:
    explicit DuplicateKeyException(const std::string& key)
        : ArgumentException("An item with the same key has already been added. Key: " + key)
    {
    }
    const char* Kind() const noexcept override { return "DuplicateKeyException"; }
};

// A lookup of a key that a table does not hold.
class KeyNotFoundException : public QuibException
{
public:
    explicit KeyNotFoundException(const std::string& key)
        : QuibException("The given key '" + key + "' was not present in the dictionary.")
    {
    }
    const char* Kind() const noexcept override { return "KeyNotFoundException"; }
};

// An integer beyond the signed 32-bit range.
class OverflowException : public QuibException
{
public:
    using QuibException::QuibException;
    const char* Kind() const noexcept override { return "OverflowException"; }
};

// Text form of any error caught as std::exception (the library's own kinds in full).
std::string ExceptionText(const std::exception& error);
}  // namespace VEXO::QUIBLib
