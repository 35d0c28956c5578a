/*
 * Builds IOException from errno values and sorts caught exceptions into the same error kinds. The
 * NUL check on paths reports through the errno mapping too.
 */
#include "engine/io/IOError.h"

#include <cerrno>
#include <cstring>

#include "engine/io/Json.h"

namespace Engine
{

IOErrorKind ClassifyError(const std::exception& error)
{
    // An IOException already carries its kind; only other exceptions are sorted by their type.
    if (const auto* io = dynamic_cast<const IOException*>(&error))
    {
        return io->Kind();
    }
    if (dynamic_cast<const FormatException*>(&error) != nullptr ||
        dynamic_cast<const nlohmann::json::exception*>(&error) != nullptr ||
        dynamic_cast<const JsonException*>(&error) != nullptr)
    {
        return IOErrorKind::Serialization;
    }
    return IOErrorKind::Other;
}

IOException MakeIOException(int errnoValue, const std::string& what, const std::string& path)
{
    IOErrorKind kind = IOErrorKind::IO;
    switch (errnoValue)
    {
        case ENOENT:
        // ENOTDIR means a parent in the path is not a directory, so nothing can exist under it.
        case ENOTDIR:
            kind = IOErrorKind::NotFound;
            break;
        case EACCES:
        case EPERM:
        case EROFS:
            kind = IOErrorKind::AccessDenied;
            break;
        default:
            break;
    }
    return IOException(kind, what + " '" + path + "': " + std::strerror(errnoValue), path);
}

bool HoldsNul(const std::filesystem::path& path)
{
    // native() keeps its full length, where a search through c_str() would end at the first NUL.
    return path.native().find('\0') != std::filesystem::path::string_type::npos;
}

void RefusePathWithNul(const std::filesystem::path& path, const char* what)
{
    if (HoldsNul(path))
    {
        // Shown with the NUL as "\0", so the message is text.
        std::string shown;
        for (const char c : path.native())
        {
            shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        }
        // EINVAL has no case in MakeIOException, so the kind stays IO.
        throw MakeIOException(EINVAL, what, shown);
    }
}

}  // namespace Engine
