#pragma once
// The exception kinds every area raises. Each keeps a standard base that callers may catch
// (std::invalid_argument, std::runtime_error, std::out_of_range, std::logic_error), names its kind for
// the logs and may carry the error that caused it.

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace Engine
{

/// What the kinds below add to their standard base: the kind's name as the logs write it
/// ("FormatException: ...") and the error that caused this one, if any.
class NamedException
{
public:
    virtual ~NamedException() = default;
    virtual const char* TypeName() const noexcept = 0;
    const std::exception_ptr& InnerException() const noexcept { return _inner; }

protected:
    explicit NamedException(std::exception_ptr inner = nullptr) noexcept : _inner(std::move(inner)) {}
    NamedException(const NamedException&) = default;
    NamedException& operator=(const NamedException&) = default;

private:
    std::exception_ptr _inner;
};

/// "TypeName: message", followed by " ---> " and the inner error's text for each inner error in turn;
/// an error of no named kind is "Exception: message".
std::string ExceptionText(const std::exception& error);

/// An argument a call refuses. `what()` is the message as given; `ParamName()` names the parameter
/// (may be empty). A message that names its parameter has the form of `WithParameter`.
class ArgumentException : public std::invalid_argument, public NamedException
{
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), _paramName(std::move(paramName))
    {
    }
    const std::string& ParamName() const noexcept { return _paramName; }
    const char* TypeName() const noexcept override { return "ArgumentException"; }

    /// "message (Parameter 'paramName')".
    static std::string WithParameter(const std::string& message, const std::string& paramName)
    {
        return message + " (Parameter '" + paramName + "')";
    }

private:
    std::string _paramName;
};

/// A missing argument (the C++ form of a null reference): "Value cannot be null. (Parameter 'name')".
class ArgumentNullException : public ArgumentException
{
public:
    explicit ArgumentNullException(const std::string& paramName)
        : ArgumentException(WithParameter("Value cannot be null.", paramName), paramName)
    {
    }
    const char* TypeName() const noexcept override { return "ArgumentNullException"; }
};

/// Text or bytes that are not in the expected format: a number, Base64, a GUID, an instruction file.
class FormatException : public std::runtime_error, public NamedException
{
public:
    explicit FormatException(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), NamedException(std::move(inner))
    {
    }
    const char* TypeName() const noexcept override { return "FormatException"; }
};

/// A lookup of a key that a table does not hold.
class KeyNotFoundException : public std::out_of_range, public NamedException
{
public:
    explicit KeyNotFoundException(const std::string& message) : std::out_of_range(message) {}
    const char* TypeName() const noexcept override { return "KeyNotFoundException"; }

    /// "The given key 'key' was not present in the dictionary."
    static KeyNotFoundException ForKey(const std::string& key)
    {
        return KeyNotFoundException("The given key '" + key + "' was not present in the dictionary.");
    }
};

/// A call or a case that is not implemented (on purpose: a medium that is never loaded that way).
class NotImplementedException : public std::logic_error, public NamedException
{
public:
    explicit NotImplementedException(const std::string& message) : std::logic_error(message) {}
    const char* TypeName() const noexcept override { return "NotImplementedException"; }
};

/// The kinds of storage failure callers sort by.
enum class IOErrorKind
{
    IO,             // any I/O failure (disk full, locked, device error, ...)
    NotFound,       // a file or folder does not exist (an I/O failure too)
    AccessDenied,   // no permission
    Serialization,  // the content could not be read or written as the expected format
    Other,
};

/// A failed file or folder operation. `Kind()` tells callers what went wrong; `Path()` names the file.
class IOException : public std::runtime_error, public NamedException
{
public:
    IOException(IOErrorKind kind, const std::string& message, std::string path = {})
        : std::runtime_error(message), _kind(kind), _path(std::move(path))
    {
    }

    IOErrorKind Kind() const { return _kind; }
    const std::string& Path() const { return _path; }
    /// NotFound is an I/O failure as well.
    bool IsIO() const { return _kind == IOErrorKind::IO || _kind == IOErrorKind::NotFound; }
    const char* TypeName() const noexcept override { return "IOException"; }

private:
    IOErrorKind _kind;
    std::string _path;
};

/// A file that must exist does not (an I/O failure of the kind NotFound).
class FileNotFoundException : public IOException
{
public:
    explicit FileNotFoundException(const std::string& message, std::string path = {})
        : IOException(IOErrorKind::NotFound, message, std::move(path))
    {
    }
    const char* TypeName() const noexcept override { return "FileNotFoundException"; }
};

}  // namespace Engine
