#pragma once
// Helpers of the instruction library's tests: fixtures, small documents, error capture.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Debug.h"
#include "engine/xml/Xml.h"
#include "instructions/BuildingExperienceFactory.h"
#include "instructions/Exceptions.h"
#include "instructions/Internal/XmlNode.h"
#include "instructions/Loader/KordlLoaderBase.h"

namespace QuibTest
{
using namespace VEXO::QUIBLib;
using namespace VEXO::QUIBLib::Internal;
using namespace VEXO::QUIBLib::Internal::Loader;

// Failed reads are logged to the engine's log when nothing subscribed: keep them quiet.
inline const bool EngineConsoleSilenced = (Engine::Debug::SetConsoleOutput(false), true);

inline std::string TestDir()
{
    return ZORV_TEST_DIR;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline std::string Fixture(const std::string& name)
{
    return ReadFile(TestDir() + "/fixtures/" + name);
}

// A model file of that version around the given content of the root element.
inline std::string Doc(int major, int minor, std::string_view body, std::string_view rootAttributes = "")
{
    return "<KORDL versionMajor=\"" + std::to_string(major) + "\" versionMinor=\"" + std::to_string(minor) + "\" " +
           std::string(rootAttributes) + ">" + std::string(body) + "</KORDL>";
}

// A version-7 (or other) file whose one instruction holds the given "Steps" content.
inline std::string StepsDoc(int major, int minor, std::string_view steps, std::string_view sections = "",
                            std::string_view stepsAttributes = "")
{
    return Doc(major, minor,
               std::string(sections) + "<BuildingInstruction><Steps " + std::string(stepsAttributes) + ">" +
                   std::string(steps) + "</Steps></BuildingInstruction>");
}

struct Experience
{
    std::unique_ptr<BuildingExperience> Value;
    std::pair<int32_t, int32_t> Version{-1, -1};
    BuildingExperience* operator->() const { return Value.get(); }
    BuildingInstruction& Instruction() const { return *Value->BuildingInstructions.at(0); }
    SubBuild& Root() const { return *Instruction().RootSubBuild; }
};

inline Experience Read(std::string_view xml,
                       BuildingExperienceFactory::Options options = BuildingExperienceFactory::Options::None)
{
    Experience e;
    e.Value = BuildingExperienceFactory::Create(xml, e.Version, options);
    return e;
}

// The message of the error of type E that `body` raises ("" and a test failure otherwise).
template <class E>
std::string ErrorOf(const std::function<void()>& body)
{
    try
    {
        body();
    }
    catch (const E& e)
    {
        return e.what();
    }
    catch (const std::exception& e)
    {
        ADD_FAILURE() << "unexpected error kind: " << Engine::ExceptionText(e);
        return {};
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

// A reader run on a parsed document, without the factory (errors keep their own kind).
template <class Loader>
struct RawRead
{
    Engine::XmlDocument Document;
    Loader Reader;
    std::unique_ptr<BuildingExperience> Experience;
    explicit RawRead(std::string_view xml) : Document(Engine::XmlDocument::Parse(xml)) {}
    XmlNode Root() const { return XmlNode(Document.DocumentElement()); }
    void Run() { Experience = Reader.CreateBuildingExperience(Root()).first; }
};
}  // namespace QuibTest
