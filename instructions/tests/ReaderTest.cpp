// The readers of versions 5 to 7: versions, minor-version switches, fixed error texts,
// references, and malformed input.
#include <cstring>
#include <filesystem>

#include "TestSupport.h"
#include "engine/core/Debug.h"
#include "instructions/Log.h"
#include "instructions/ModelDump.h"

namespace QuibTest
{
namespace
{
// Reads the document through the same path as the other tests and hands back the text of the
// FormatException it raised, so a test can compare messages directly. A VersionException is a
// different case and is caught with ErrorOf at the place of use.
std::string FormatError(const std::string& xml)
{
    return ErrorOf<FormatException>([&] { Read(xml); });
}

// Unsupported versions raise VersionException, while a version that is no number is a
// FormatException, so callers can tell a foreign file from a broken one.
TEST(ReaderVersionTest, VersionsOutsideTheReadersFail)
{
    struct Case
    {
        const char* root;
        const char* message;
    };
    // An absent number counts as 0: versionMajor="4" alone is reported as 4.0, and a bare root as
    // 0.0. The rows 5.3 and 5.15 sit just outside the minors 4 to 14 that the switch test below
    // reads.
    for (const Case& c : {Case{R"(<KORDL versionMajor="4"/>)", "Unsupported KORDL version 4.0"},
                          Case{R"(<KORDL versionMajor="5" versionMinor="3"/>)", "Unsupported KORDL version 5.3"},
                          Case{R"(<KORDL versionMajor="5" versionMinor="15"/>)", "Unsupported KORDL version 5.15"},
                          Case{R"(<KORDL/>)", "Unsupported KORDL version 0.0"},
                          Case{R"(<KORDL versionMajor="10" versionMinor="1"/>)", "Unsupported KORDL version 10.1"}})
        EXPECT_EQ(ErrorOf<VersionException>([&] { Read(c.root); }), c.message);
    // The text is parsed as a number before any version is compared, so the error quotes the bad
    // value instead of naming a version.
    EXPECT_EQ(FormatError(R"(<KORDL versionMajor="x"/>)"), "Input string was not in a correct format: 'x'");
}

// Runs the loaders directly, without the factory that picks one by version. Each loader therefore
// has to check the major version itself: the one for 7 refuses 6.2, the one for 6 refuses 7.1.
TEST(ReaderVersionTest, EachReaderRefusesTheOthersVersions)
{
    RawRead<Kordl7Loader> v7Reader(Doc(6, 2, "<BuildingInstruction><Steps/></BuildingInstruction>"));
    EXPECT_EQ(ErrorOf<VersionException>([&] { v7Reader.Run(); }), "Unsupported KORDL version 6.2");
    RawRead<Kordl6Loader> v6Reader(Doc(7, 1, "<BuildingInstruction><Steps/></BuildingInstruction>"));
    EXPECT_EQ(ErrorOf<VersionException>([&] { v6Reader.Run(); }), "Unsupported KORDL version 7.1");
}

// A missing minor version is read as 0, and an empty Steps element is valid: it gives one
// instruction whose root has no steps, and no graph.
TEST(ReaderVersionTest, Version7WithoutMinorAndAnEmptyInstruction)
{
    Experience e = Read(R"(<KORDL versionMajor="7"><BuildingInstruction><Steps/></BuildingInstruction></KORDL>)");
    EXPECT_EQ(e.Version, (std::pair<int32_t, int32_t>{7, 0}));
    ASSERT_EQ(e->BuildingInstructions.size(), 1u);
    EXPECT_TRUE(e.Root().Steps.empty());
    EXPECT_EQ(e->Graph, nullptr);
}

// The points where version 5 looks at its minor version, one row per minor version.
TEST(ReaderVersionTest, MinorVersionSwitches)
{
    // What one minor version is expected to make of the shared document below. Each field is one
    // switch, so a new switch needs a field here, a value in each row and a check in the loop.
    struct Case
    {
        // The id switch and the arrow colour both turn between 5.4 and 5.5. The root's source and
        // the explode layout turn together between 5.5 and 5.6.
        int minor;
        bool twoAttributeIds, arrowColor, rootOnInstruction, flatExplodes;
        // Expected scale for the attribute value 150: not read up to 5.10, divided by 100 to 1.5
        // in 5.11 and 5.12, and kept as 150 from 5.13 on.
        std::optional<float> viewScale;
        bool cameraScale, stickerChild, visibilityRanges;
        // Name of the first entry in the step's extra views. Up to 5.12 that is the View element
        // and the list has two entries; from 5.13 on the list holds just the ExtraView element.
        const char* firstExtraView;
        bool viewBricks;
    };
    // Neighbouring rows differ where a switch lies, so a moved switch fails in the row of the
    // first minor it affects. The rows for 6 and 10 are equal and bracket a stretch without a
    // change.
    const Case cases[] = {
        {4, true, false, true, true, std::nullopt, false, false, false, "view", false},
        {5, false, true, true, true, std::nullopt, false, false, false, "view", false},
        {6, false, true, false, false, std::nullopt, false, false, false, "view", false},
        {10, false, true, false, false, std::nullopt, false, false, false, "view", false},
        {11, false, true, false, false, 1.5f, false, false, false, "view", false},
        {12, false, true, false, false, 1.5f, false, true, false, "view", false},
        {13, false, true, false, false, 150.0f, true, true, true, "extra", false},
        {14, false, true, false, false, 150.0f, true, true, true, "extra", true},
    };
    for (const Case& c : cases)
    {
        // The assertions are shared by all rows, so the trace is what tells which minor version
        // failed.
        SCOPED_TRACE("5." + std::to_string(c.minor));
        // Both spellings must end in the same Identifier(3001, "2"): 5.4 takes the revision from
        // its own attribute, later minors split it off after the semicolon.
        const std::string id = c.twoAttributeIds ? R"(designID="3001" version="2")" : R"(designID="3001;2")";
        // The document carries the old and the new form of a feature side by side, for example a
        // name on both BuildingInstruction and Steps, or one explode nested and one linked by
        // parentRef. What is read then depends on the minor version alone, not on the input.
        const std::string doc = Doc(5, c.minor, R"(
            <Cameras><Camera refID="1" cameraScaleFactor="2"/></Cameras>
            <Bricks>
              <Brick refID="1" )" + id + R"(>
                <Part refID="10" partType="Sticker" decoration="7_1:front"><Sticker anchor="1,2"/></Part>
                <Part refID="11"><Bone refID="5"/></Part>
              </Brick>
            </Bricks>
            <BuildingInstruction name="bi" cameraScaleFactor="150">
              <Steps name="steps" cameraScaleFactor="150">
                <Step refID="1">
                  <ExtraView name="extra"/><View name="view"/><RealSize name="real"/>
                  <Added brickRefs="1"/>
                  <Explode refID="1"><Parts partRefs="11"/><Arrow boneRef="5" color="3"/><Explode refID="2"/></Explode>
                  <Explode refID="3" parentRef="1"/>
                </Step>
              </Steps>
              <VisibilityRanges><VisibilityRange visibilityState="Out" startStepRef="1" endStepRef="1"/></VisibilityRanges>
            </BuildingInstruction>)");
        Experience e = Read(doc);
        // The same text is read a second time as a plain model, because the design id and the
        // sticker are checked on the model's bricks and the rest on the experience.
        auto model = ModelFactory::Create(doc);
        const Brick& brick = *model->Bricks.at(0);
        EXPECT_EQ(brick.Design, Identifier(3001, "2"));
        EXPECT_EQ(e.Root().Name, c.rootOnInstruction ? "bi" : "steps");
        EXPECT_EQ(e.Root().BICamera->ScaleFactor, c.viewScale);
        const View& view = *e.Root().Steps[0]->View;
        // The step names no cameraRef, so its view has no custom camera although the document
        // defines camera 1. The second document further down covers a step that does name it.
        EXPECT_EQ(view.BICamera->CustomCamera, nullptr);
        // The Added element is present for each row, but its brick reaches the view's list in 5.14
        // only.
        EXPECT_EQ(view.AddedBricks.size(), c.viewBricks ? 1u : 0u);
        // Fatal on purpose: the next lines index the first extra view, which must not happen on an
        // empty list.
        ASSERT_FALSE(e.Root().Steps[0]->ExtraViews.empty());
        EXPECT_EQ(e.Root().Steps[0]->ExtraViews[0]->Name, c.firstExtraView);
        // The std::string on one side makes this a comparison of characters; two plain char
        // pointers would be compared by address.
        EXPECT_EQ(e.Root().Steps[0]->ExtraViews.size(), c.firstExtraView == std::string("view") ? 2u : 1u);
        EXPECT_EQ(e.Instruction().VisibilityRanges.size(), c.visibilityRanges ? 1u : 0u);
        // The Sticker object exists in all rows because of partType="Sticker". Before 5.12 its
        // child element is ignored, so the anchor stays at the zero vector.
        EXPECT_EQ(brick.Parts[0]->Sticker->Anchor, c.stickerChild ? Vector2(1, 2) : Vector2(0, 0));
        ASSERT_EQ(view.Explosions.size(), 1u);
        const Explode& top = *view.Explosions[0];
        // Flat explodes: only the parentRef child; nested ones: the nested child and, as
        // its parent names it, the parentRef child too.
        EXPECT_EQ(top.Explosions.size(), c.flatExplodes ? 1u : 2u);
        // In 5.4 the colour attribute of the arrow is ignored and the colour id comes out as 1;
        // from 5.5 on the written 3 is used.
        EXPECT_EQ(top.ExplodedParts[0]->Arrows[0]->LocalDesign.ColorId,
                  c.arrowColor ? std::optional<int32_t>(3) : std::optional<int32_t>(1));

        // Camera scale factors of "Camera" elements: read the cameras through a view.
        Experience withCamera = Read(Doc(5, c.minor, R"(<Cameras><Camera refID="1" cameraScaleFactor="2"/></Cameras>
            <BuildingInstruction><Steps><Step refID="1" cameraRef="1"/></Steps></BuildingInstruction>)"));
        // Unlike the scale on the instruction, this one has no divided stage: it is absent up to
        // 5.12 and then taken as written, 2.0.
        EXPECT_EQ(withCamera.Root().Steps[0]->View->Camera->ScaleFactor,
                  c.cameraScale ? std::optional<float>(2.0f) : std::nullopt);
    }
}

// Pins the exact messages, including those that look like text of a .NET runtime, so a reworded
// message or a changed order of checks shows up here.
TEST(ReaderErrorTest, FixedErrorTexts)
{
    struct Case
    {
        std::string doc;
        // Left empty where the XML parser words the error itself; then the test asks just for some
        // text.
        std::string message;
    };
    // A minimal valid instruction appended to the rows that test bricks or configurations, so that
    // a missing BuildingInstruction or Steps is not the error they meet.
    const std::string steps = "<BuildingInstruction><Steps/></BuildingInstruction>";
    const Case cases[] = {
        {R"(<kordl versionMajor="7"/>)", "Required XML tag not found KORDL"},
        {Doc(7, 0, ""), "Required XML tag not found BuildingInstruction"},
        {Doc(7, 0, "<BuildingInstruction/>"), "Required XML tag not found Steps"},
        {Doc(7, 0, R"(<Bricks><Brick refID="1" designID="3001"/></Bricks>)" + steps), "Invalid identifier 3001"},
        {Doc(5, 5, R"(<Bricks><Brick refID="1" designID="3001" version="2"/></Bricks>)" + steps),
         "Invalid identifier 3001"},
        {Doc(7, 0, R"(<Bricks><Brick refID="1" designID="1;2;3"/></Bricks>)" + steps), "Invalid identifier 1;2;3"},
        {Doc(7, 0, R"(<Bricks><Brick refID="1" designID=""/></Bricks>)" + steps), "Invalid identifier "},
        {Doc(7, 0,
             R"(<Bricks><Brick refID="1"><Part refID="1" partType="Sticker" designID="99;1" decoration="a_1:x,b_2:y"/></Brick></Bricks>)" +
                 steps),
         "Sticker parts must contain exactly one decoration: Identifier, Id:99, Revision:1 has invalid decorations: 2"},
        {Doc(7, 0, R"(<Bricks><Brick refID="1"><Part refID="1" partType="Sticker"/></Brick></Bricks>)" + steps),
         "Sticker parts must contain exactly one decoration: Identifier, Id:0, Revision: has invalid decorations: 0"},
        {Doc(7, 0,
             R"(<Bricks><Brick refID="1"><Part refID="1" partType="Sticker" decoration="plain:x"/></Brick></Bricks>)" +
                 steps),
         "Sticker image id is not in the expected format <stickersheetid>_<stickernumber> plain"},
        {StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild masterSubBuildRef="1"><MultiBuildBrick originalBrickRef="1"/></MultiBuild></Step>)",
                  R"(<Bricks><Brick refID="1"/></Bricks>)"),
         "Invalid multibuild - no actual brick specified"},
        {StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild masterSubBuildRef="1"><MultiBuildBrick actualBrickRef="1" originalBrickRef="2"/></MultiBuild></Step>)",
                  R"(<Bricks><Brick refID="1"/></Bricks>)"),
         "Invalid multibuild - no original brick specified"},
        // A repeated actual brick is named by its refID.
        {StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild masterSubBuildRef="1"><MultiBuildBrick actualBrickRef="1" originalBrickRef="2"/><MultiBuildBrick actualBrickRef="1" originalBrickRef="1"/></MultiBuild></Step>)",
                  R"(<Bricks><Brick refID="1"/><Brick refID="2"/></Bricks>)"),
         "An item with the same key has already been added. Key: brick 1"},
        {StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild><MultiBuildBrick actualBrickRef="1" originalBrickRef="1"/></MultiBuild></Step>)",
                  R"(<Bricks><Brick refID="1"/></Bricks>)"),
         "Invalid multibuild - no master specified"},
        {Doc(7, 0, R"(<Configurations><Configuration/></Configurations>)" + steps),
         "String () is not an encoded enum of type (VEXO.QUIBLib.ConfigType)"},
        {Doc(7, 0, R"(<BuildingInstruction><Steps/><VisibilityRanges><VisibilityRange visibilityState="Gone"/></VisibilityRanges></BuildingInstruction>)"),
         "String (Gone) is not an encoded enum of type (VEXO.QUIBLib.VisibilityRange+VisibilityState)"},
        {StepsDoc(7, 0, R"(<Step refID="1" cameraType="Sideways"/>)"),
         "String (Sideways) is not an encoded enum of type (VEXO.QUIBLib.Internal.BICamera+Type)"},
        {StepsDoc(7, 0, R"(<Step refID="1" originRef="None"/>)"), "Input string was not in a correct format: 'None'"},
        {StepsDoc(7, 0, R"(<Step refID="1" cameraRef="4"/>)"),
         "The given key '4' was not present in the dictionary."},
        {StepsDoc(7, 0, R"(<Step/>)"), "Invalid refId for step: -1"},
        {StepsDoc(7, 0, R"(<Step refID="1"><Explode refID="4" parentRef="4"/></Step>)"),
         "Explode 4 names itself as its parent"},
        {StepsDoc(7, 0, R"(<Step refID="1"/><Step refID="1"/>)"),
         "An item with the same key has already been added. Key: 1"},
        {StepsDoc(7, 0, R"(<Step refID="1" inBricksFitting="1,2,x,4,5,6"/>)"),
         "Input string was not in a correct format: 'x'"},
        {StepsDoc(7, 0, R"(<Step refID="99999999999"/>)"),
         "Value was either too large or too small for an Int32: '99999999999'"},
        {R"(<KORDL versionMajor="7"><BuildingInstruction></KORDL>)", ""},  // parser's own text
    };
    // The document is streamed with each check because the rows have no names; it is what
    // identifies a failing row.
    for (const Case& c : cases)
    {
        const std::string message = FormatError(c.doc);
        if (c.message.empty())
            EXPECT_FALSE(message.empty()) << c.doc;
        else
            EXPECT_EQ(message, c.message) << c.doc;
    }
}

// An explode may refer only to things it can find: its own exploded parts, bones those parts have,
// and parents already read. A reference that misses must fail the read instead of being dropped.
TEST(ReaderErrorTest, ExplodeContentsThatMatchNothingAreFormatErrors)
{
    // Part 1 has a single bone, so 0 is its only valid bone index; part 2 has none. The rows below
    // build on this: index 1 and -1 are out of range, and an arrow on bone 1 finds nothing when
    // just part 2 is exploded.
    const std::string bricks =
        R"(<Bricks><Brick refID="1"><Part refID="1"><Bone refID="1"/></Part><Part refID="2"/></Brick></Bricks>)";
    // The last two rows are about parents: an explode that names itself, and one that names an
    // explode listed after it. Version 7 needs the parent to come first.
    const char* explodes[] = {
        R"(<Explode refID="1"><Parts partRefs="1"/><PartVariant partRef="2" variantID="1;1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="2"/><PartDeformation type="Flex" partRef="1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="1"/><PartDeformation type="Flex" partRef="1"><Bone index="1"/></PartDeformation></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="1"/><PartDeformation type="Flex" partRef="1"><Bone index="-1"/></PartDeformation></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="1"/><PartDeformation type="Flex" partRef="9"><Bone index="0"/></PartDeformation></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="2"/><Arrow boneRef="1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="7"/><Arrow boneRef="1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="1"/><Arrow/></Explode>)",
        R"(<Explode refID="1" parentRef="1"/>)",
        R"(<Explode refID="1" parentRef="2"/><Explode refID="2"/>)",
    };
    // Asks for an error with some text, not for its wording, as these contents fail in different
    // places of the reader.
    for (const char* explode : explodes)
        EXPECT_FALSE(FormatError(StepsDoc(7, 0, std::string(R"(<Step refID="1">)") + explode + "</Step>", bricks)).empty())
            << explode;
    // A deformation bone named twice.
    EXPECT_FALSE(FormatError(StepsDoc(7, 0,
                                      R"(<Step refID="1"><Explode refID="1"><Parts partRefs="1"/><PartDeformation type="Flex" partRef="1"><Bone index="0"/><Bone index="0"/></PartDeformation></Explode></Step>)",
                                      bricks))
                     .empty());
    // An exploded-part entry of a refID no part has stays in the list without a part; a variant or
    // a deformation that names no part (absent, or a refID nothing has) is not taken by it.
    const char* unknownParts[] = {
        R"(<Explode refID="1"><Parts partRefs="1,7"/><PartVariant partRef="8" variantID="1;1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="7"/><PartVariant variantID="1;1"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="7"/><PartDeformation type="Flex" partRef="8"/></Explode>)",
        R"(<Explode refID="1"><Parts partRefs="1,7"/><PartDeformation type="Flex"/></Explode>)",
        // Past eight parts the explode finds its parts through a table.
        R"(<Explode refID="1"><Parts partRefs="1,2,7,7,7,7,7,7,7,7"/><PartVariant partRef="8" variantID="1;1"/></Explode>)",
    };
    // The expected message begins with the element at fault, which is picked by looking for its
    // name in the input. An entry without a part must not match a variant or deformation without
    // one, which would happen if two missing parts compared as equal.
    for (const char* explode : unknownParts)
        EXPECT_EQ(
            FormatError(StepsDoc(7, 0, std::string(R"(<Step refID="1">)") + explode + "</Step>", bricks)),
            std::string(std::strstr(explode, "PartVariant") ? "PartVariant" : "PartDeformation") +
                " of explode 1 names a part that is not exploded in it")
            << explode;
    // The unknown part 7 stands first, so the check shows that its entry keeps its position: two
    // entries, the first with a null part. Code that walks ExplodedParts has to expect such a
    // null.
    Experience listed = Read(StepsDoc(
        7, 0, R"(<Step refID="1"><Explode refID="1"><Parts partRefs="7,1"/></Explode></Step>)", bricks));
    const Explode& kept = *listed.Root().Steps[0]->View->Explosions[0];
    ASSERT_EQ(kept.ExplodedParts.size(), 2u);
    EXPECT_EQ(kept.ExplodedParts[0]->Part, nullptr);
    // A rigid deformation is skipped whatever it names.
    EXPECT_NO_THROW(Read(StepsDoc(
        7, 0, R"(<Step refID="1"><Explode refID="1"><PartDeformation type="Rigid" partRef="9"><Bone index="7"/></PartDeformation></Explode></Step>)",
        bricks)));
}

// Recursive structures stop at 64 levels with a format error, so that a deeply nested file cannot
// exhaust the stack. Sub-builds, builds and explodes each have their own message, and the XML
// layer has its own bound.
TEST(ReaderErrorTest, NestingIsBounded)
{
    // Writes all the opening tags and then all the closing ones; depth 2 with a gives an a inside
    // an a. The closing text must match the opening one, or the parser fails before the bound is
    // reached.
    auto nested = [](const std::string& open, const std::string& close, int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    std::string subBuilds;
    // Steps and sub-builds get a new refID at each level, since a repeated one would fail as a
    // duplicate key and hide the depth error.
    for (int i = 1; i <= 70; ++i)
        subBuilds += "<Step refID=\"" + std::to_string(i) + "\"><SubBuild refID=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < 70; ++i)
        subBuilds += "</SubBuild></Step>";
    EXPECT_EQ(FormatError(StepsDoc(7, 0, subBuilds)), "Sub-builds nested deeper than 64 levels");

    EXPECT_EQ(FormatError(Doc(7, 0, "<Configurations><Configuration type=\"design\">" + nested("<Build>", "</Build>", 70) +
                                         "</Configuration></Configurations><BuildingInstruction><Steps/></BuildingInstruction>")),
              "Builds nested deeper than 64 levels");

    std::string explodes;
    // These explodes are nested as elements and carry no parentRef; the chain after them reaches
    // the same depth by references alone.
    for (int i = 0; i < 70; ++i)
        explodes += "<Explode refID=\"" + std::to_string(i) + "\">";
    for (int i = 0; i < 70; ++i)
        explodes += "</Explode>";
    EXPECT_EQ(FormatError(StepsDoc(7, 0, "<Step refID=\"1\">" + explodes + "</Step>")),
              "Explodes nested deeper than 64 levels");

    // A chain of flat explodes, each naming the one before.
    std::string chain = "<Explode refID=\"0\"/>";
    // Element nesting stays flat here, so a bound on elements would not notice the depth; it has
    // to be counted along the parents. Minor version 5.5 is used because it links explodes by
    // parentRef.
    for (int i = 1; i < 70; ++i)
        chain += "<Explode refID=\"" + std::to_string(i) + "\" parentRef=\"" + std::to_string(i - 1) + "\"/>";
    EXPECT_EQ(FormatError(StepsDoc(5, 5, "<Step refID=\"1\">" + chain + "</Step>")),
              "Explodes nested deeper than 64 levels");
    // The chain's bound admits its deepest level: 64 explodes read, 65 do not.
    auto flatChain = [](int n) {
        // Explode 0 is level 1, so a chain of n explodes ends at level n: 64 lies on the bound and
        // 65 one past it.
        std::string text = "<Explode refID=\"0\"/>";
        for (int i = 1; i < n; ++i)
            text += "<Explode refID=\"" + std::to_string(i) + "\" parentRef=\"" + std::to_string(i - 1) + "\"/>";
        return StepsDoc(5, 5, "<Step refID=\"1\">" + text + "</Step>");
    };
    EXPECT_NO_THROW(Read(flatChain(64)));
    EXPECT_EQ(FormatError(flatChain(65)), "Explodes nested deeper than 64 levels");
    // Versions 6 and 7: explodes nested inside the last explode of a "parentRef" chain sit below
    // the chain, and the bound counts them from there (the nested ones were counted from the
    // view, so a chain of 64 could carry 63 more levels).
    auto chainThenNested = [](int major, int chainLength, int nestedLevels)
    {
        // Builds a parentRef chain whose last explode stays open and takes the nested ones inside
        // it. The chain length must be at least 2: explode 0 closes itself, so with 1 the final
        // closing tag would have no partner.
        std::string text = "<Explode refID=\"0\"/>";
        for (int i = 1; i < chainLength; ++i)
        {
            text +=
                "<Explode refID=\"" + std::to_string(i) + "\" parentRef=\"" + std::to_string(i - 1) + "\"";
            // Closes each link of the chain except the last. With a length of 3, explode 1 ends
            // here and explode 2 stays open.
            text += i + 1 < chainLength ? "/>" : ">";
        }
        // Numbering from 1000 keeps the nested explodes apart from the chain's own refIDs, which
        // stay below 64.
        for (int i = 0; i < nestedLevels; ++i)
            text += "<Explode refID=\"" + std::to_string(1000 + i) + "\">";
        for (int i = 0; i < nestedLevels; ++i)
            text += "</Explode>";
        text += "</Explode>";
        return StepsDoc(major, 0, "<Step refID=\"1\">" + text + "</Step>");
    };
    for (int major : {6, 7})
    {
        SCOPED_TRACE(major);
        // Depth is the sum of both kinds: 63 + 1 is 64 and passes, 64 + 1 and 10 + 60 are too
        // deep, 10 + 54 is 64 again and passes. Counting either kind alone would let 64 + 1
        // through.
        EXPECT_NO_THROW(Read(chainThenNested(major, 63, 1)));
        EXPECT_EQ(FormatError(chainThenNested(major, 64, 1)), "Explodes nested deeper than 64 levels");
        EXPECT_EQ(FormatError(chainThenNested(major, 10, 60)), "Explodes nested deeper than 64 levels");
        EXPECT_NO_THROW(Read(chainThenNested(major, 10, 54)));
    }

    // Element nesting beyond the XML layer's bound.
    EXPECT_FALSE(FormatError(Doc(7, 0, nested("<a>", "</a>", 300))).empty());
}

// A loader keeps tables by refID and a queue of late lookups while it reads. Both have to be
// emptied on failure as well as on success, or the next read with the same loader would meet the
// leftovers.
TEST(ReaderTest, AFailedReadLeavesNoTablesOrActionsBehind)
{
    // The multi-build comes before the repeated step on purpose: its master is looked up after the
    // read, and the error strikes before that point. Brick 1 and step 1 have been read by then
    // too.
    const std::string failing = StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild masterSubBuildRef="1"><MultiBuildBrick actualBrickRef="1" originalBrickRef="1"/></MultiBuild></Step><Step refID="1"/>)",
                                         R"(<Bricks><Brick refID="1"/></Bricks>)");
    RawRead<Kordl7Loader> read(failing);
    // The loader used directly raises the raw DuplicateKeyException; it is the factory that turns
    // it into a FormatException, as a later test shows.
    EXPECT_THROW(read.Run(), DuplicateKeyException);
    EXPECT_TRUE(read.Reader.Loaded().steps().empty());
    EXPECT_TRUE(read.Reader.Loaded().bricks().empty());
    EXPECT_EQ(read.Reader.QueuedActionCount(), 0u);

    // The same reader then reads a file that reuses the identifiers.
    Engine::XmlDocument second = Engine::XmlDocument::Parse(StepsDoc(7, 0, R"(<Step refID="1"/>)"));
    // Step 1 is used again, so an entry left from the failed read would raise a duplicate key
    // here.
    auto result = read.Reader.CreateBuildingExperience(XmlNode(second.DocumentElement()));
    EXPECT_EQ(result.first->BuildingInstructions[0]->RootSubBuild->Steps.size(), 1u);
    EXPECT_TRUE(read.Reader.Loaded().steps().empty());
}

TEST(ReaderTest, TopLevelExplodesNamingAParentAreListedUnderIt)
{
    for (int major : {6, 7})
    {
        // Four explodes in two places: 2, 3 and 5 are written in the step itself, 1 in its extra
        // view. Explode 3 moves under 2 and brings its nested 4 along, while 5 moves under 1, so a
        // parent is searched in the step's extra views as well.
        Experience e = Read(StepsDoc(major, 0, R"(
            <Step refID="1">
              <ExtraView name="x"><Explode refID="1" name="in extra view"/></ExtraView>
              <Explode refID="2" name="top"/>
              <Explode refID="3" name="child of top" parentRef="2"><Explode refID="4" name="nested"/></Explode>
              <Explode refID="5" name="child of extra" parentRef="1"/>
            </Step>)"));
        const Step& step = *e.Root().Steps[0];
        // One entry, not three: an explode that was placed under a parent must not stay in the
        // view's own list, or it would be found twice.
        ASSERT_EQ(step.View->Explosions.size(), 1u);
        const Explode& top = *step.View->Explosions[0];
        ASSERT_EQ(top.Explosions.size(), 1u);
        EXPECT_EQ(top.Explosions[0]->Name, "child of top");
        EXPECT_EQ(top.Explosions[0]->Parent, &top);
        ASSERT_EQ(top.Explosions[0]->Explosions.size(), 1u);
        EXPECT_EQ(top.Explosions[0]->Explosions[0]->Name, "nested");
        const Explode& extra = *step.ExtraViews[0]->View->Explosions[0];
        ASSERT_EQ(extra.Explosions.size(), 1u);
        EXPECT_EQ(extra.Explosions[0]->Name, "child of extra");
    }
}

// Refid files leave a bone without its part; a large explode (past the walked sizes) still
// puts each arrow on the first exploded part that holds its bone, as the walk does, and an
// arrow on a bone that no exploded part holds still fails the read.
TEST(ReaderTest, ArrowsOfLargeRefIdExplodesGoWhereTheWalkPutsThem)
{
    // Twelve bricks with one part of ten bones each. Part p has refID 100 + p and bone k of it has
    // 1000 + 10 * p + k, so bone 1119 is bone 9 of part 111.
    std::string bricks = "<Bricks>";
    for (int p = 0; p < 12; ++p)
    {
        bricks += "<Brick refID=\"" + std::to_string(p) + "\"><Part refID=\"" + std::to_string(100 + p) + "\">";
        for (int k = 0; k < 10; ++k)
            bricks += "<Bone refID=\"" + std::to_string(1000 + 10 * p + k) + "\"/>";
        bricks += "</Part></Brick>";
    }
    bricks += "</Bricks>";
    std::string parts;
    for (int p = 0; p < 12; ++p)
        parts += std::to_string(100 + p) + ",";
    // Part 105 is listed a second time as the thirteenth entry. Its bones now belong to entries 5
    // and 12, and the arrows have to go to entry 5.
    parts += "105";
    auto doc = [&](const std::string& arrows) {
        return Doc(7, 0, bricks + R"(<BuildingInstruction><Steps><Step refID="1"><Explode refID="1"><Parts partRefs=")" +
                             parts + "\"/>" + arrows + "</Explode></Step></Steps></BuildingInstruction>");
    };
    // The arrows are out of part order. Bones 1050 and 1051 both belong to part 105, 1119 to part
    // 111 and 1004 to part 100.
    Experience e = Read(doc(R"(<Arrow boneRef="1119"/><Arrow boneRef="1050"/><Arrow boneRef="1004"/><Arrow boneRef="1051"/>)"));
    const Explode& x = *e.Root().Steps[0]->View->Explosions.at(0);
    ASSERT_EQ(x.ExplodedParts.size(), 13u);
    for (size_t i = 0; i < x.ExplodedParts.size(); ++i)
    {
        // Two arrows on entry 5, one each on 0 and 11, none elsewhere; that includes entry 12, the
        // repeat of part 105.
        const size_t arrows = i == 5 ? 2 : (i == 11 || i == 0) ? 1 : 0;
        EXPECT_EQ(x.ExplodedParts[i]->Arrows.size(), arrows) << i;
    }
    EXPECT_EQ(x.ExplodedParts[11]->Arrows[0]->Bone, x.ExplodedParts[11]->Part->Bones()[9]);
    // Arrows on one part keep their order in the file: 1050 was first, so index 1 is bone 1051,
    // the part's second bone.
    EXPECT_EQ(x.ExplodedParts[5]->Arrows[1]->Bone, x.ExplodedParts[5]->Part->Bones()[1]);
    // Bone 77 is in no part. The valid arrow before it does not keep the read from failing.
    EXPECT_THROW(Read(doc(R"(<Arrow boneRef="1119"/><Arrow boneRef="77"/>)")), FormatException);
}

TEST(ReaderTest, ForwardReferencesAreResolvedAfterTheRead)
{
    // Both references point ahead: the multi-build in step 1 names sub-build 20 from step 2, and
    // the sticker on part 1 names part 2 of a later brick. Neither target exists yet when its
    // reference is read, so the lookup has to wait.
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1">
          <MultiBuild masterSubBuildRef="20"><MultiBuildBrick actualBrickRef="1" originalBrickRef="2"/></MultiBuild>
        </Step>
        <Step refID="2"><SubBuild refID="20" name="later"><Step refID="3"/></SubBuild></Step>)",
                                 R"(<Bricks><Brick refID="1"><Part refID="1" partType="Sticker" decoration="5_1:x"><Sticker stuckToPartRef="2"/></Part></Brick>)"
                                 R"(<Brick refID="2"><Part refID="2"/></Brick></Bricks>)"));
    MultiBuild* m = e.Root().Steps[0]->MultiBuilds[0];
    ASSERT_NE(m->Master, nullptr);
    EXPECT_EQ(m->Master->Name, "later");
    // The link is kept in both directions: the multi-build points to its master, and the master
    // lists the multi-build.
    EXPECT_EQ(m->Master->MultiBuilds, ModelList<MultiBuild*>{m});
    // The model read has no use for steps but must still resolve the sticker, so the late lookups
    // have to run on this path too.
    auto model = ModelFactory::Create(StepsDoc(7, 0, "", R"(<Bricks><Brick refID="1"><Part refID="1" partType="Sticker" decoration="5_1:x"><Sticker stuckToPartRef="2"/></Part></Brick><Brick refID="2"><Part refID="2"/></Brick></Bricks>)"));
    EXPECT_EQ(model->Bricks[0]->Parts[0]->Sticker->PartStuckTo, model->Bricks[1]->Parts[0]);
    const Identifier& sheet = model->Bricks[0]->Parts[0]->Sticker->StickerSheet;
    // The sheet comes from the part of the decoration before the underscore: "5_1:x" gives sheet
    // id 5. That form holds no revision, so it stays unset rather than becoming an empty string.
    EXPECT_EQ(sheet.Id, 5);
    EXPECT_FALSE(sheet.Revision.has_value());

    // An unknown master fails only once the whole instruction is read.
    EXPECT_EQ(FormatError(StepsDoc(7, 0, R"(<Step refID="1"><MultiBuild masterSubBuildRef="77"/></Step>)")),
              "The given key '77' was not present in the dictionary.");
}

TEST(ReaderTest, VersionDifferencesOfSixAndSeven)
{
    // One body for both versions, with a meta and a name at the root and others on the
    // instruction, so that the result shows which of the two a version reads.
    const std::string body = R"(<Meta><Root/></Meta><Bags><LooseBag uuid="l" name="n"/></Bags>
        <BuildingInstruction name="own"><Meta><Own/></Meta><Steps/></BuildingInstruction>)";
    Experience six = Read(Doc(6, 0, body, R"(name="root")"));
    // Version 6 keeps the two levels apart: the root's name goes to the experience, while the
    // instruction has its own name and metas. The loose bag's uuid is not taken over, and a plain
    // model read gives no bags.
    EXPECT_EQ(six->Name, "root");
    EXPECT_EQ(six.Instruction().Name, "own");
    EXPECT_EQ(six.Instruction().Metas[0].Name, "Own");
    EXPECT_EQ(six->Bags->Loose->UUID, std::string());
    EXPECT_EQ(ModelFactory::Create(Doc(6, 0, body))->Bags, nullptr);

    // Version 7 gives the instruction the root's name and metas, so "own" and Own do not appear
    // there. The loose bag now has its uuid but no name.
    Experience seven = Read(Doc(7, 0, body, R"(name="root")"));
    EXPECT_EQ(seven.Instruction().Name, "root");
    EXPECT_EQ(seven.Instruction().Metas[0].Name, "Root");
    EXPECT_EQ(seven->Bags->Loose->UUID, "l");
    EXPECT_EQ(seven->Bags->Loose->Name, std::nullopt);
}

TEST(ReaderTest, MetasKeepCommentsAndAttributes)
{
    Experience e = Read(Doc(7, 0, R"(<Meta><A x="1" y="2"/><!-- note --><B/></Meta><BuildingInstruction><Steps/></BuildingInstruction>)"));
    // The comment between A and B takes up an entry of its own. Code that counts or indexes metas
    // has to allow for entries named #comment, which have no attributes.
    ASSERT_EQ(e->Metas.size(), 3u);
    EXPECT_EQ(e->Metas[0].Name, "A");
    EXPECT_EQ(*e->Metas[0].Attribute("y"), "2");
    EXPECT_EQ(e->Metas[1].Name, "#comment");
    EXPECT_TRUE(e->Metas[1].Attributes.empty());
}

TEST(ReaderTest, BricksInBuildsByUuidOrRefIdText)
{
    // A brickRef is matched as text against the uuid or the refID, so "u" and "3" both find the
    // one brick. The document has no BuildingInstruction, which a model read does not ask for.
    auto model = ModelFactory::Create(Doc(7, 0, R"(<Bricks><Brick refID="3" uuid="u"/></Bricks>
        <Configurations><Configuration type="design"><Build><Brick brickRef="u"/><Brick brickRef="3"/><Brick/></Build></Configuration></Configurations>)"));
    ASSERT_TRUE(model->Configurations);
    const Build& build = *(*model->Configurations)[0]->Builds[0];
    // The repeated brick is kept twice, while the element without a brickRef adds no entry, not
    // even a null one.
    EXPECT_EQ(build.Bricks, (std::vector<Brick*>{model->Bricks[0], model->Bricks[0]}));
}

TEST(FactoryTest, FailuresAreLoggedToEverySubscriberInOrder)
{
    std::vector<std::string> received;
    Log::Delegate.push_back([&](Log::Severity s, const std::string& m) {
        EXPECT_EQ(s, Log::Severity::Fatal);
        received.push_back("first " + m);
    });
    Log::Delegate.push_back([&](Log::Severity, const std::string& m) { received.push_back("second " + m); });
    EXPECT_THROW(Read(R"(<KORDL versionMajor="4"/>)"), VersionException);
    // The second failure goes through the model factory, which logs with its own prefix. The brick
    // has no refID, and the message shows the missing value as -1.
    EXPECT_THROW(ModelFactory::Create(std::string_view("<KORDL versionMajor=\"7\"><Bricks><Brick/></Bricks></KORDL>")),
                 FormatException);
    // The subscriber list outlives the test and its functions refer to the local vector, so they
    // must go before the vector does. The next test also relies on an empty list.
    Log::Delegate.clear();
    // Two failures for two subscribers: each failure is passed to both before the next one occurs,
    // hence first, second, first, second.
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0],
              "first Failed to load building experience: VersionException: Unsupported KORDL version 4.0");
    EXPECT_EQ(received[1],
              "second Failed to load building experience: VersionException: Unsupported KORDL version 4.0");
    EXPECT_EQ(received[2], "first Failed to load model: FormatException: Invalid refId for brick: -1");
}

TEST(FactoryTest, WithNobodySubscribedAFailingReadLogsNothing)
{
    // Holds only if the tests before this one have removed their subscribers.
    ASSERT_TRUE(Log::Delegate.empty());
    int engineLogs = 0;
    // Counts whatever reaches the engine's log, to show that the library does not fall back to it
    // when nobody listens. The handle is needed to take the listener off again, as it refers to a
    // local counter.
    const auto handle = Engine::Debug::logMessageReceived.Add(
        [&](const std::string&, const std::string&, Engine::LogType, bool) { ++engineLogs; });
    EXPECT_THROW(Read(R"(<KORDL versionMajor="4"/>)"), VersionException);
    Engine::Debug::logMessageReceived.Remove(handle);
    EXPECT_EQ(engineLogs, 0) << "the library's log is its subscribers' only";
}

TEST(FactoryTest, OtherErrorsBecomeFormatErrorsWithTheCause)
{
    try
    {
        Read(StepsDoc(7, 0, R"(<Step refID="1"/><Step refID="1"/>)"));
        FAIL() << "no error";
    }
    catch (const FormatException& e)
    {
        EXPECT_STREQ(e.what(), "An item with the same key has already been added. Key: 1");
        // The message is carried over into the FormatException, and the first error stays
        // reachable through InnerException with its own type.
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), DuplicateKeyException);
    }
    // A value that no document here has. If it is still there after the failed read, the factory
    // does not write the version before it has succeeded.
    std::pair<int32_t, int32_t> version{42, 42};
    EXPECT_THROW(BuildingExperienceFactory::Create(std::string_view("<KORDL versionMajor=\"7\"/>"), version,
                                                   BuildingExperienceFactory::Options::None),
                 FormatException);
    EXPECT_EQ(version, (std::pair<int32_t, int32_t>{42, 42}));
    // The stream overload with a document that reads well: now the version is written, and 42, 42
    // becomes 7, 3.
    std::istringstream stream(StepsDoc(7, 3, ""));
    EXPECT_EQ(BuildingExperienceFactory::Create(stream, version, BuildingExperienceFactory::Options::None)
                  ->BuildingInstructions.size(),
              1u);
    EXPECT_EQ(version, (std::pair<int32_t, int32_t>{7, 3}));
}

// A stream that gives a few bytes and then fails: its read raises the stream's own error.
struct FailingStream
{
    // Hands out one short piece of a document and throws on the next request for data, so the
    // failure comes in the middle of the read and not when the stream is opened.
    struct Buffer : std::streambuf
    {
        bool given = false;
        std::string head = "<KORDL versionMajor=\"7\">";
        // The stream library calls this when the current characters are used up. It must point the
        // get area at fresh characters and return the first one without consuming it.
        int_type underflow() override
        {
            if (given)
                throw std::runtime_error("device gone");
            given = true;
            setg(head.data(), head.data(), head.data() + head.size());
            return traits_type::to_int_type(head[0]);
        }
    } buffer;
    // The stream keeps a pointer to the buffer, so the buffer has to be declared first: members
    // are built in order and destroyed in reverse.
    std::istream stream{&buffer};
    // By default a stream catches what its buffer throws and just sets badbit, which would look
    // like a short document. With badbit in the exception mask the buffer's own exception is
    // raised again.
    FailingStream() { stream.exceptions(std::ios::badbit); }
};

// A failure while the stream is read is a failure of the read like any other: logged, and
// raised as a format error with the stream's error inside; the caller's version is left alone.
TEST(FactoryTest, AStreamThatFailsIsLoggedAndRaisedAsAFormatError)
{
    std::vector<std::string> received;
    Log::Delegate.push_back([&](Log::Severity, const std::string& m) { received.push_back(m); });
    std::pair<int32_t, int32_t> version{42, 42};
    // Both stay empty if no error or one of another type arrives. The comparisons at the end then
    // fail, while the test still gets to clear the log subscriber.
    std::string experienceError, modelError;
    try
    {
        FailingStream failing;
        BuildingExperienceFactory::Create(failing.stream, version, BuildingExperienceFactory::Options::None);
    }
    catch (const FormatException& e)
    {
        experienceError = e.what();
        EXPECT_THROW(std::rethrow_exception(e.InnerException()), std::runtime_error);
    }
    catch (...)
    {
    }
    try
    {
        FailingStream failing;
        ModelFactory::Create(failing.stream);
    }
    catch (const FormatException& e)
    {
        modelError = e.what();
    }
    catch (...)
    {
    }
    Log::Delegate.clear();
    EXPECT_EQ(experienceError, "device gone");
    EXPECT_EQ(modelError, "device gone");
    EXPECT_EQ(version, (std::pair<int32_t, int32_t>{42, 42}));
    // A failing stream is logged once per factory call. Its std::runtime_error appears under the
    // plain name Exception, unlike the library's own types, which are logged by their names.
    EXPECT_EQ(received,
              (std::vector<std::string>{"Failed to load building experience: Exception: device gone",
                                        "Failed to load model: Exception: device gone"}));
}

// Bricks are read by two paths, the plain model and the full experience. Both must find the same
// number in one file, here four.
TEST(ModelReadTest, ModelAndExperienceReadTheSameBricks)
{
    const std::string file = Fixture("v7_full.xml");
    auto model = ModelFactory::Create(file);
    Experience e = Read(file);
    EXPECT_EQ(ModelDump::Count(*e.Value).Bricks, model->Bricks.size());
    ASSERT_EQ(model->Bricks.size(), 4u);
    EXPECT_EQ(model->Bricks[1]->Parts[0]->Bones().size(), 2u);
    EXPECT_EQ(model->Bricks[1]->Parts[0]->Shape(), Identifier(6542, "1"));
    ASSERT_TRUE(model->Bags);
    EXPECT_EQ(model->Bags->Numbered.size(), 2u);
    EXPECT_EQ(model->Bags->Numbered[1]->Number, 2u);
    EXPECT_EQ(model->Bags->ColorSorted[0]->Number, 1u);
}
}  // namespace
}  // namespace QuibTest

namespace QuibTest
{
namespace
{
// The size bound of a model file applies before it is read: a sparse file far past it and
// a device without end are refused with the format error; a file within it is read whole.
TEST(FactoryTest, ModelFilesAreBoundedBeforeTheyAreRead)
{
    using VEXO::QUIBLib::BuildingExperienceFactory;
    const std::string dir = ::testing::TempDir();
    const std::string sparse = dir + "/sparse-model.xml";
    {
        // Creates the file and closes it at the end of the block, so that it exists when it is
        // resized.
        std::ofstream create(sparse, std::ios::binary);
    }
    // Sets the length to 300 MiB, or 314572800 bytes, without writing them; a file system with
    // sparse files stores next to nothing. That is past the default limit of 256 MiB, or 268435456
    // bytes.
    std::filesystem::resize_file(sparse, std::uintmax_t{300} * 1024 * 1024);
    const std::string small = dir + "/small-model.xml";
    {
        std::ofstream out(small, std::ios::binary);
        // Eight bytes without a line end. The two rows on this file depend on that count: a limit
        // of 8 reads it and 7 refuses it, so the bound is inclusive.
        out << "<KORDL/>";
    }
    struct Case
    {
        const char* name;
        std::string path;
        std::size_t maxBytes;
        // Holds the end of the expected message, not the whole. A device reports no usable size,
        // so its row names the limit alone and the refusal has to come while reading.
        const char* failure;  // null: read whole
    };
    const Case cases[] = {
        {"sparse file past the bound", sparse, BuildingExperienceFactory::DefaultMaxBytes(),
         "of 314572800 bytes exceeds the limit of 268435456 bytes"},
        {"device without a size", "/dev/zero", 100000, "exceeds the limit of 100000 bytes"},
        {"file at the bound", small, 8, nullptr},
        {"file one byte past the bound", small, 7, "of 8 bytes exceeds the limit of 7 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            const std::string bytes = BuildingExperienceFactory::ReadFile(c.path, c.maxBytes);
            // Reaching this line means the read succeeded, which is wrong for a row that expects a
            // failure.
            EXPECT_EQ(c.failure, nullptr);
            EXPECT_EQ(bytes, "<KORDL/>");
        }
        catch (const Engine::FormatException& e)
        {
            // Has to be fatal, because the next line passes the pointer to find, which needs a
            // real string.
            ASSERT_NE(c.failure, nullptr) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.failure), std::string::npos) << e.what();
        }
    }
    // A missing file raises std::runtime_error. The default limit applies here, as no second
    // argument is given.
    EXPECT_THROW(BuildingExperienceFactory::ReadFile(dir + "/no-such-model.xml"), std::runtime_error);
    std::filesystem::remove(sparse);
    std::filesystem::remove(small);

    // A file of several large-page units (its buffer is advised before it is filled) comes back
    // byte for byte.
    const std::string large = dir + "/large-model.xml";
    // The extra 123 bytes make the size 5243003, so the last stretch is not a full unit and a read
    // that handles whole units only would lose it.
    std::string text(5 * 1024 * 1024 + 123, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
    {
        std::ofstream out(large, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of five megabytes.
    EXPECT_TRUE(BuildingExperienceFactory::ReadFile(large) == text);
    std::filesystem::remove(large);
}
}  // namespace
}  // namespace QuibTest
