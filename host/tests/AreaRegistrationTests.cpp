// Start-up registration of the whole build: the areas are called in the order of the build, each
// registers every type it defines, and registering again changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"
#include "host/AreaRegistration.h"
#include "platform/agents-framework/Generator/Templates/TemplatePresentation.h"
#include "platform/agents-framework/PAC/TypeNames.h"
#include "testing/AreaRegistration.h"
#include "testing/RegistrationAudit.h"

ZORV_TEST_REGISTER_AREAS(&Tavro::RegisterAreas)

namespace
{

/// The folders of CMakeLists.txt's `zorv_area(name folder ...)` lines, in order.
std::vector<std::string> BuildAreaFolders()
{
    // A file that cannot be opened gives no lines, so the result is an empty list and not an
    // error; the caller has to check for that.
    std::ifstream in(std::string(ZORV_SOURCE_DIR) + "/CMakeLists.txt");
    std::vector<std::string> folders;
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string call;
        std::string name;
        std::string folder;
        // Extraction skips leading blanks and leaves the later words empty on a short line.
        // "zorv_area(engine_core engine/core ..." puts the folder in name, while "zorv_area(
        // engine_core engine/core ..." puts it in folder.
        words >> call >> name >> folder;
        // rfind with position 0 matches only at the start of the word, so a commented-out line,
        // whose first word is "#", is skipped.
        if (call.rfind("zorv_area(", 0) == 0)
        {
            // "zorv_area(engine_core" is one word: the name is glued to the call.
            folders.push_back(call == "zorv_area(" ? folder : name);
        }
    }
    return folders;
}

}  // namespace

TEST(AreaRegistrationTest, AreasAreCalledInTheOrderOfTheBuild)
{
    std::vector<std::string> listed;
    for (const Tavro::Area& area : Tavro::Areas())
    {
        listed.push_back(area.folder);
    }
    const std::vector<std::string> built = BuildAreaFolders();
    // Two empty lists would compare equal, so an unreadable build file has to stop the test here.
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(listed, built) << "Tavro::Areas() (host/AreaRegistration.cpp) lists every area of CMakeLists.txt, "
                                "in its order";
}

TEST(AreaRegistrationTest, EveryAreaRegistersWhatItDefines)
{
    for (const Tavro::Area& area : Tavro::Areas())
    {
        if (!std::filesystem::exists(std::filesystem::path(ZORV_SOURCE_DIR) / area.folder))
        {
            continue;  // a planned area without code yet
        }
        // An area without a function name is audited all the same; this text then stands where the
        // name would, so that a finding tells what to add.
        const std::string function = area.registerFunctionName != nullptr
                                         ? std::string(area.registerFunctionName)
                                         : std::string("a Register function of ") + area.folder +
                                               " (add one and list it in Tavro::Areas())";
        for (const std::string& finding : ZorvTesting::AuditAreaRegistrations(ZORV_SOURCE_DIR, area.folder, function))
        {
            ADD_FAILURE() << finding;
        }
    }
    // Runs once over the registered names, after the loop, so a finding here names a type and not
    // the area it came from.
    for (const std::string& name : ZorvTesting::RegisteredNamesContaining(ZORVPlatform::PAC::UnregisteredTypeName))
    {
        ADD_FAILURE() << name << " was named before one of its type arguments was registered";
    }
}

TEST(AreaRegistrationTest, RegisteringAgainChangesNothing)
{
    using ZORVPlatform::PAC::Generator::Templates::BuildTemplatePresentation;
    using ZORVPlatform::PAC::Generator::Templates::TemplatePresentation;
    const std::size_t types = Engine::TypeRegistry::All().size();
    // An empty template takes the place of the real one as a marker. If the second RegisterAreas
    // registered the real builder again, Load below would find a TemplatePresentation instead of
    // null.
    Engine::Resources::RegisterTemplate("Presentations/TemplatePresentation", [](Engine::GameObject&) {});
    Tavro::RegisterAreas();
    EXPECT_EQ(Engine::TypeRegistry::All().size(), types);
    EXPECT_EQ(Engine::Resources::Load<TemplatePresentation>("Presentations/TemplatePresentation"), nullptr)
        << "a second call registers nothing, so it does not replace a template registered since";
    // Templates are shared by the whole process, so the real builder goes back in place of the
    // marker before other tests load it.
    Engine::Resources::RegisterTemplate("Presentations/TemplatePresentation", &BuildTemplatePresentation);
    Engine::Resources::Reset();
}
