#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib
{
std::string QuibException::ToString() const
{
    std::string text = std::string(Kind()) + ": " + what();
    if (_inner)
    {
        try
        {
            std::rethrow_exception(_inner);
        }
        catch (const std::exception& inner)
        {
            text += " ---> " + ExceptionText(inner);
        }
        catch (...)
        {
            text += " ---> unknown error";
        }
    }
    return text;
}

VersionException::VersionException(int32_t major, int32_t minor)
    : QuibException("Unsupported KORDL version " + std::to_string(major) + "." + std::to_string(minor))
{
}

std::string ExceptionText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const QuibException*>(&error))
        return own->ToString();
    return std::string("Exception: ") + error.what();
}
}  // namespace VEXO::QUIBLib
