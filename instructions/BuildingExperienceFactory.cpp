#include "instructions/BuildingExperienceFactory.h"

#include <iterator>
#include <string>

#include "engine/xml/Xml.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/LoaderFactory.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
namespace
{
std::string ReadAll(std::istream& stream)
{
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

Engine::XmlDocument Parse(std::string_view bytes)
{
    try
    {
        return Engine::XmlDocument::Parse(bytes);
    }
    catch (const Engine::XmlException& e)
    {
        throw FormatException(e.what(), std::current_exception());
    }
}

// Logs and passes on version and format errors; turns any other error into a format
// error with the same message.
template <class F>
auto Guarded(const char* logText, F&& body) -> decltype(body())
{
    try
    {
        return body();
    }
    catch (const VersionException& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw;
    }
    catch (const FormatException& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw;
    }
    catch (const std::exception& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw FormatException(e.what(), std::current_exception());
    }
}
}  // namespace

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::istream& stream, Options options)
{
    std::pair<int32_t, int32_t> version;
    return Create(stream, version, options);
}

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::istream& stream,
                                                                      std::pair<int32_t, int32_t>& version,
                                                                      Options options)
{
    std::string bytes = ReadAll(stream);
    return Create(std::string_view(bytes), version, options);
}

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::string_view bytes,
                                                                      std::pair<int32_t, int32_t>& version,
                                                                      Options options)
{
    return Guarded("Failed to load building experience: ", [&] {
        Engine::XmlDocument document = Parse(bytes);
        Internal::XmlNode root =
            Internal::XmlExtensions::SelectRequiredNode(Internal::XmlNode(document.AsNode()), "KORDL");
        auto reader = Internal::Loader::LoaderFactory::Create(root);
        auto [experience, fileVersion] = reader->CreateBuildingExperience(root);
        Internal::DerivedDataGenerator::Finish(*experience, fileVersion, options);
        version = {fileVersion.Major, fileVersion.Minor};
        return std::move(experience);
    });
}

std::unique_ptr<Model> ModelFactory::Create(std::istream& stream)
{
    std::string bytes = ReadAll(stream);
    return Create(std::string_view(bytes));
}

std::unique_ptr<Model> ModelFactory::Create(std::string_view bytes)
{
    return Guarded("Failed to load model: ", [&] {
        Engine::XmlDocument document = Parse(bytes);
        Internal::XmlNode root =
            Internal::XmlExtensions::SelectRequiredNode(Internal::XmlNode(document.AsNode()), "KORDL");
        auto reader = Internal::Loader::LoaderFactory::Create(root);
        return std::move(reader->CreateModel(root).first);
    });
}
}  // namespace VEXO::QUIBLib
