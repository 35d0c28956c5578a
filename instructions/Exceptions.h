#pragma once
// Error kinds of the instruction library. The model-format readers raise format and
// version errors with fixed texts; the other kinds come from the tables and values
// that the readers use and are turned into format errors by the factories.
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Exceptions.h"

namespace VEXO::QUIBLib
{
// Malformed input: bad XML, a missing required element, a bad number or reference. The
// readers raise the engine's kind; its callers name it as the library's.
using Engine::FormatException;

// Base of the library's own kinds; `TypeName()` names the kind for logs ("VersionException: ..."),
// `InnerException()` holds the cause when there is one (Engine::ExceptionText writes both).
class QuibException : public std::runtime_error, public Engine::NamedException
{
public:
    explicit QuibException(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), Engine::NamedException(std::move(inner))
    {
    }
    const char* TypeName() const noexcept override { return "Exception"; }
};

// A model file of a version that no reader accepts.
class VersionException : public QuibException
{
public:
    VersionException(int32_t major, int32_t minor);
    const char* TypeName() const noexcept override { return "VersionException"; }
};

// A key added twice to one of the library's tables.
class DuplicateKeyException : public Engine::ArgumentException
{
public:
    explicit DuplicateKeyException(const std::string& key)
        : Engine::ArgumentException("An item with the same key has already been added. Key: " + key)
    {
    }
    const char* TypeName() const noexcept override { return "DuplicateKeyException"; }
};

// An integer beyond the signed 32-bit range.
class OverflowException : public QuibException
{
public:
    using QuibException::QuibException;
    const char* TypeName() const noexcept override { return "OverflowException"; }
};
}  // namespace VEXO::QUIBLib
