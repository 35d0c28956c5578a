/*
 * Turns an exception into one line of text by recursing through the errors nested in it, outermost
 * first.
 */
#include "engine/core/Exceptions.h"

namespace Engine
{

std::string ExceptionText(const std::exception& error)
{
    // NamedException does not derive from std::exception, so this is a cross-cast that depends on
    // the object's dynamic type.
    const auto* named = dynamic_cast<const NamedException*>(&error);
    if (named == nullptr)
        return std::string("Exception: ") + error.what();
    std::string text = std::string(named->TypeName()) + ": " + error.what();
    if (named->InnerException())
    {
        try
        {
            std::rethrow_exception(named->InnerException());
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

}  // namespace Engine
