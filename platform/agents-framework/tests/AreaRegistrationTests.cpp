// The registration check on the agent framework: what the area's Register function registered
// against the classes the area defines, with registrations left out on purpose.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/CreateControlEventArgument.h"
#include "testing/RegistrationAudit.h"
#include "testing/TempFolder.h"

namespace
{

// Relative to the source root passed beside it; the paths expected in the findings below start
// with this same text.
constexpr const char* Area = "platform/agents-framework";
// Only text here: the audit quotes it in its advice, and nothing in these tests calls the function
// through it.
constexpr const char* RegisterFunction = "ZORVPlatform::RegisterAgentsFramework()";

std::string Describe(const ZorvTesting::ScannedSource& scanned)
{
    std::string out;
    for (const ZorvTesting::DeclaredClass& c : scanned.classes)
    {
        out += c.qualifiedName + ":";
        for (const std::string& b : c.baseNames)
        {
            out += " " + b;
        }
        out += "@" + std::to_string(c.line) + "\n";
    }
    // Static registrations come after all the classes, wherever they stood in the source, so an
    // expected text must list them last.
    for (const ZorvTesting::StaticRegistration& r : scanned.staticRegistrations)
    {
        out += "static " + r.what + "@" + std::to_string(r.line) + "\n";
    }
    return out;
}

// Must stay without a registration: the last test needs a control type whose name the registry
// does not know.
class IUnregisteredControl : public virtual ZORVPlatform::PAC::IControl
{
};

}  // namespace

TEST(RegistrationAuditTest, ScannerReadsClassesWithTheirBases)
{
    // Line numbers count from 1 over the joined literals, so only a "\n" inside them starts a new
    // line. In the row with comments and literals, five skipped lines put Real at 6. A class whose
    // bases run on to the next line keeps the line it starts on, as V does with 1.
    const struct
    {
        const char* what;
        const char* source;
        const char* expected;
    } cases[] = {
        {"nested namespaces and classes", "namespace A::B {\nnamespace C {\nclass X : public virtual P::Base {\n"
                                          "  struct Inner final : Other<int, Y> {};\n};\n}\n}\nclass Top : Z {};",
         "A.B.C.X: Base@3\nA.B.C.X.Inner: Other@4\nTop: Z@8\n"},
        {"anonymous namespaces add nothing", "namespace N { namespace { class X : public B {}; } }", "N.X: B@1\n"},
        {"several bases, access and virtual dropped",
         "class V : public Presentation, public virtual ITopPanelPresentation,\n"
         "    private std::enable_shared_from_this<V> {};",
         "V: Presentation ITopPanelPresentation enable_shared_from_this@1\n"},
        {"templates and specialisations register on use",
         "template <class T> class G : public B {};\ntemplate <> class G<int> : public B {};\n"
         "template <class T, class U = std::vector<T>> struct H : B {};\nclass Plain : B {};",
         "Plain: B@4\n"},
        {"enums, declarations and uses are no classes",
         "enum class E : int { A };\nclass Fwd;\nfriend class F;\nstruct stat s;\nclass NoBase {};", ""},
        {"comments, literals and preprocessor lines are skipped",
         "// class A : B {};\n/* class C : D {}; */\nconst char* s = \"class E : F {};\";\n"
         "#define M(x) class x : G {};\nauto r = R\"(class H : I {};)\";\nclass Real : J {};",
         "Real: J@6\n"},
        {"static registrations", "ENGINE_REGISTER_TYPE(Ns::X, void, \"Ns.X\")\n"
                                 "const Engine::TemplateRegistration reg{\"Presentations/X\", &Build};\n"
                                 "struct TemplateRegistration { TemplateRegistration(int); };\n"
                                 "// ENGINE_REGISTER_TYPE(Ns::Y, void, \"Ns.Y\")",
         "static ENGINE_REGISTER_TYPE@1\nstatic Engine::TemplateRegistration@2\n"},
    };
    for (const auto& c : cases)
    {
        // The row's description is printed on a mismatch, and the remaining rows still run.
        EXPECT_EQ(Describe(ZorvTesting::ScanSource(c.source)), c.expected) << c.what;
    }
}

TEST(RegistrationAuditTest, TheAgentFrameworkRegistersEveryTypeItDefines)
{
    // Each finding becomes a failure of its own, so one run shows all of them; an empty list
    // passes.
    for (const std::string& finding : ZorvTesting::AuditAreaRegistrations(ZORV_SOURCE_DIR, Area, RegisterFunction))
    {
        ADD_FAILURE() << finding;
    }
}

TEST(RegistrationAuditTest, ATypeLeftOutOfTheRegisterFunctionIsNamed)
{
    // The registry as it would be had the Register function left out one line.
    const struct
    {
        const char* leftOut;
        // The start of the expected finding. Three rows include the line of the declaration and
        // must follow when it moves in its header; the last stops after the path and accepts any
        // line.
        const char* where;
    } cases[] = {
        {"ZORVPlatform.Experience.ParentalGate.ShowParentalGateEventArgument",
         "platform/agents-framework/Experience/ParentalGate/ParentalGateEventArguments.h:9: "},
        {"DebugHelper.DebugRequests.DebugRequestControlStatus", "platform/agents-framework/PAC/Debug/DebugRequests.h:39: "},
        {"ZORVPlatform.PAC.Generator.Templates.ITemplateControl",
         "platform/agents-framework/Generator/Templates/ITemplateControl.h:12: "},
        {"ZORVPlatform.PAC.Generator.Templates.TemplatePresentation",
         "platform/agents-framework/Generator/Templates/TemplatePresentation.h:"},
    };
    // Taken once and const, so each row removes its one name from the full set and removals do not
    // add up.
    const ZorvTesting::RegisteredNames registered = ZorvTesting::RegisteredNames::ByAreas();
    for (const auto& c : cases)
    {
        const std::vector<std::string> findings =
            ZorvTesting::AuditAreaRegistrations(ZORV_SOURCE_DIR, Area, RegisterFunction, registered.Without(c.leftOut));
        // Exactly one finding also shows that the area's other types are not blamed for the
        // missing one. The assertion must stop here on an empty list, because the checks below
        // read the first element.
        ASSERT_EQ(findings.size(), 1u) << c.leftOut;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(findings[0].rfind(c.where, 0), 0u) << findings[0];
        EXPECT_NE(findings[0].find(std::string(c.leftOut) + " derives from the registered "), std::string::npos)
            << findings[0];
        EXPECT_NE(findings[0].find(std::string("register it in ") + RegisterFunction), std::string::npos)
            << findings[0];
    }
}

TEST(RegistrationAuditTest, ARegistrationAtStaticInitialisationIsFlagged)
{
    ZorvTesting::TempFolder root("zorv-registration-audit");
    // The folders have to exist first: an ofstream does not create them, and its failed open would
    // go unnoticed here.
    std::filesystem::create_directories(root / "area/Feature");
    std::filesystem::create_directories(root / "area/tests");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // audit runs. The macro stands on the third line, hence the ":3:" expected below.
    std::ofstream(root / "area/Feature/Feature.cpp")
        << "#include \"x.h\"\n\nENGINE_REGISTER_TYPE(Ns::X, void, \"Ns.X\")\n";
    std::ofstream(root / "area/tests/FeatureTests.cpp") << "ENGINE_REGISTER_TYPE(Ns::T, void, \"Ns.T\")\n";
    const std::vector<std::string> findings =
        ZorvTesting::AuditAreaRegistrations(root.path(), "area", "Ns::RegisterArea()");
    ASSERT_EQ(findings.size(), 1u) << "a test executable may register its own types";
    EXPECT_EQ(findings[0], "area/Feature/Feature.cpp:3: registers at static initialisation (ENGINE_REGISTER_TYPE), "
                           "which a static library may drop; register it in Ns::RegisterArea()");
}

TEST(RegistrationAuditTest, AGenericNamedBeforeItsArgumentWasRegisteredIsFound)
{
    // The generic's name is put together from its argument's name at this call, so the argument's
    // placeholder ends up inside it.
    ZORVPlatform::PAC::CreateControlEventArgument<IUnregisteredControl>::RegisterType();
    const std::vector<std::string> names =
        ZorvTesting::RegisteredNamesContaining(ZORVPlatform::PAC::UnregisteredTypeName);
    // Looks for this one name instead of comparing the whole list, which may hold other names with
    // the placeholder.
    EXPECT_NE(std::find(names.begin(), names.end(),
                        "ZORVPlatform.PAC.CreateControlEventArgument`1[(unregistered type)]"),
              names.end());
}
