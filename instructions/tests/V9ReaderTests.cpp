// The readers of versions 8 and 9: version dispatch, the document sections, overrides
// with their per-instruction copies, reference resolution and its deferred queue, views,
// explosions and arrows, the flow graph, and the fixed error texts.
#include <functional>

#include "TestSupport.h"
#include "instructions/Loader/KordlLoaderV9.h"
#include "instructions/Log.h"
#include "instructions/ModelDump.h"

namespace QuibTest
{
namespace
{
// A document of that version with the given sections and instructions.
std::string UuidDoc(int major, std::string_view sections, std::string_view instructions, std::string_view after = "",
                    int minor = 0)
{
    // The sections come before the instructions and `after` follows them, the order a real
    // document needs: bricks and configurations first, then the instructions that name them, then
    // the BIGraph whose nodes name instructions. With `minor` last, most callers can leave it at
    // 0.
    return Doc(major, minor,
               std::string(sections) + "<BuildingInstructions>" + std::string(instructions) +
                   "</BuildingInstructions>" + std::string(after));
}

// One instruction "bi" with the given content of its "Steps" element.
std::string OneBi(std::string_view steps, std::string_view biContent = "", std::string_view stepsAttributes = "")
{
    // `biContent` lands ahead of "Steps", so a "Configuration" passed there precedes the steps
    // that refer to its bricks. The uuid is fixed to "bi"; a test that needs a second instruction
    // writes that one out by hand with its own uuid.
    return R"(<BuildingInstruction uuid="bi" name="bi">)" + std::string(biContent) + "<Steps " +
           std::string(stepsAttributes) + ">" + std::string(steps) + "</Steps></BuildingInstruction>";
}

// Reads through the factory, so the errors checked here are those a caller of the library gets. If
// the read succeeds or throws another kind, ErrorOf records a test failure and returns "", which
// then also differs from any expected text.
std::string FormatError(const std::string& xml)
{
    return ErrorOf<FormatException>([&] { Read(xml); });
}

// Part "p1" has two shapes: its own variant 5;1 with bones k1 and k2, and the nested variant 6;1
// with v1 and v2. Part "p2" stands before the sticker that names it, so this document alone does
// not exercise forward references; PartDetails covers those.
const char* Bricks = R"(<Bricks>
    <Brick uuid="b1" designID="3001;1">
      <Part uuid="p1" designID="3001;1" variantID="5;1" decoration="d1;1:top">
        <Bone uuid="k1" position="1,0,0"/><Bone uuid="k2" position="2,0,0"/>
        <Variant variantID="6;1"><Bone uuid="v1" position="3,0,0"/><Bone uuid="v2" position="4,0,0"/></Variant>
      </Part>
    </Brick>
    <Brick uuid="b2" designID="3002;1"><Part uuid="p2" designID="3002;1"><Bone uuid="k3"/></Part></Brick>
    <Brick uuid="s1" designID="99;1">
      <Part uuid="ps" partType="Sticker" designID="99;1" decoration="4711_3:front">
        <Sticker anchor="0.5,0.25" stuckToPartRef="p2"/>
      </Part>
    </Brick>
  </Bricks>)";

// Covers dispatch from both ends: the factory must pick a reader by the major version, and each
// reader, run without the factory, must refuse the other's major version.
TEST(V9ReaderVersionTest, FactoryDispatchesBothVersionsAndEachReaderRefusesTheOther)
{
    const std::string body = OneBi(R"(<Step uuid="s"/>)");
    // The minor version does not take part in the choice of reader: even 99 is accepted and handed
    // back unchanged in the version pair.
    for (int minor : {0, 5, 99})
    {
        Experience e = Read(UuidDoc(9, "", body, "", minor));
        EXPECT_EQ(e.Version, (std::pair<int32_t, int32_t>{9, minor}));
    }
    // Written by hand because Doc writes a versionMinor each time. With the attribute absent, the
    // minor version is reported as 0 rather than as the -1 that Experience starts with.
    EXPECT_EQ(Read(R"(<KORDL versionMajor="9"><BuildingInstructions>)" + body + "</BuildingInstructions></KORDL>").Version,
              (std::pair<int32_t, int32_t>{9, 0}));
    EXPECT_EQ(Read(UuidDoc(8, "", body, "", 4)).Version, (std::pair<int32_t, int32_t>{8, 4}));

    // RawRead is needed here because it bypasses the dispatch, which would otherwise pick the
    // matching reader, and because the error then keeps its own kind, VersionException.
    RawRead<Kordl9Loader> v9Reader(UuidDoc(8, "", body, "", 2));
    EXPECT_EQ(ErrorOf<VersionException>([&] { v9Reader.Run(); }), "Unsupported KORDL version 8.2");
    RawRead<Kordl8Loader> v8Reader(UuidDoc(9, "", body, "", 1));
    EXPECT_EQ(ErrorOf<VersionException>([&] { v8Reader.Run(); }), "Unsupported KORDL version 9.1");

    // The factory picks the reader by version: the same document read as 9 and as 8
    // differs exactly where the formats differ (build categories, variant bones).
    const std::string sections = std::string(Bricks) + R"(<Configurations><Configuration type="design">
        <Build uuid="u" name="n" mainCategory="m" subCategory="s"/></Configuration></Configurations>)";
    // Both reads get the same text but for the major version, so a difference in the results can
    // come only from the reader. Version 8 leaves the two categories unset (nullopt), not empty.
    Experience v9 = Read(UuidDoc(9, sections, body));
    Experience v8 = Read(UuidDoc(8, sections, body));
    EXPECT_EQ(v9->Configurations->at(0)->Builds[0]->MainCategory, "m");
    EXPECT_EQ(v9->Configurations->at(0)->Builds[0]->SubCategory, "s");
    EXPECT_EQ(v8->Configurations->at(0)->Builds[0]->MainCategory, std::nullopt);
    EXPECT_EQ(v8->Configurations->at(0)->Builds[0]->SubCategory, std::nullopt);
    // The bricks are checked on models from ModelFactory, whose Bricks list gives the document's
    // own bricks without going through an instruction.
    auto m9 = ModelFactory::Create(UuidDoc(9, sections, body));
    auto m8 = ModelFactory::Create(UuidDoc(8, sections, body));
    const Part& p9 = *m9->Bricks[0]->Parts[0];
    const Part& p8 = *m8->Bricks[0]->Parts[0];
    // Version 9 files v1 and v2 under shape 6;1. Version 8 skips the nested "Variant", so 5;1
    // stays the one stored shape.
    EXPECT_EQ(p9.GetShapeSpecificBones(Identifier(6, "1")).size(), 2u);
    EXPECT_EQ(p8.StoredShapes(), std::vector<Identifier>{Identifier(5, "1")});
}

// Checks how a part's bones are split between its current shape and its other variants, and how a
// sticker differs from an ordinary part.
TEST(V9ReaderTest, BricksPartsBonesAndVariantShapes)
{
    Experience e = Read(UuidDoc(9, Bricks, OneBi(R"(<Step uuid="s"/>)")));
    const auto& loaded = e->BuildingInstructions;
    ASSERT_EQ(loaded.size(), 1u);
    // The same text is read a second time as a model. Its objects are separate from those of `e`,
    // so pointers may be compared within one read but not across the two.
    auto model = ModelFactory::Create(UuidDoc(9, Bricks, OneBi(R"(<Step uuid="s"/>)")));
    ASSERT_EQ(model->Bricks.size(), 3u);
    const Part& part = *model->Bricks[0]->Parts[0];
    // The part has both designID 3001;1 and variantID 5;1, and the variant wins as its shape.
    // Bones() then gives the bones of that shape, the ones written directly under the part.
    EXPECT_EQ(part.Shape(), Identifier(5, "1"));
    ASSERT_EQ(part.Bones().size(), 2u);
    EXPECT_EQ(part.Bones()[0]->PersistentId, "k1");
    EXPECT_EQ(part.Bones()[0]->Parent, &part);
    // Bones of a variant that is not current are reached only by naming its identifier. Their
    // order is that of the document, so index 1 is v2 at 4,0,0.
    const auto& variantBones = part.GetShapeSpecificBones(Identifier(6, "1"));
    ASSERT_EQ(variantBones.size(), 2u);
    EXPECT_EQ(variantBones[1]->PersistentId, "v2");
    EXPECT_EQ(variantBones[1]->Transformation.Position.Value, Vector3(4, 0, 0));
    EXPECT_EQ(part.Decorations.size(), 1u);

    const Part& sticker = *model->Bricks[2]->Parts[0];
    // A sticker's decoration goes into its Sticker data and not into the Decorations list. The
    // sheet is taken from the text before the underscore: "4711_3:front" gives sheet 4711 with no
    // revision.
    EXPECT_TRUE(sticker.Decorations.empty());
    EXPECT_EQ(sticker.Sticker->StickerSheet, Identifier(4711, std::nullopt));
    EXPECT_EQ(sticker.Sticker->Anchor, Vector2(0.5f, 0.25f));
    EXPECT_EQ(sticker.Sticker->PartStuckTo, model->Bricks[1]->Parts[0]);
}

// Covers the accepted spellings of the part type, the defaults of a sticker with little data, and
// a stuck-to reference that points forward in the section.
TEST(V9ReaderTest, PartDetails)
{
    struct Case
    {
        const char* part;
        Part::Type type;
        bool behaviours;
    };
    // The type may be given by name in any case ("flex"), by number ("1" is Flex), or left out,
    // which gives Rigid. Compare "7" in the error table, a number with no matching type, which
    // fails the load.
    for (const Case& c : {Case{R"(<Part uuid="p" partType="flex"><Behaviors><X/></Behaviors></Part>)", Part::Type::Flex, false},
                          Case{R"(<Part uuid="p" partType="1"/>)", Part::Type::Flex, false},
                          Case{R"(<Part uuid="p"/>)", Part::Type::Rigid, false}})
    {
        // OneBi("") gives an instruction with an empty "Steps", the least the reader accepts;
        // without an instruction the load would fail before the part could be checked.
        auto model = ModelFactory::Create(
            UuidDoc(9, std::string("<Bricks><Brick uuid=\"b\">") + c.part + "</Brick></Bricks>", OneBi("")));
        EXPECT_EQ(model->Bricks[0]->Parts[0]->PartType, c.type) << c.part;
        EXPECT_TRUE(model->Bricks[0]->Parts[0]->Behaviors.empty());
    }
    // A sticker without a "Sticker" child; a stuck-to part defined later in the section.
    auto model = ModelFactory::Create(UuidDoc(9, R"(<Bricks>
        <Brick uuid="a"><Part uuid="pa" partType="Sticker" decoration="12345_7:x"/></Brick>
        <Brick uuid="b"><Part uuid="pb" partType="Sticker" stickerSheetId="9;2" decoration="nosheet:x"><Sticker stuckToPartRef="pc"/></Part></Brick>
        <Brick uuid="c"><Part uuid="pc"/></Brick></Bricks>)",
                                              OneBi("")));
    const Part& a = *model->Bricks[0]->Parts[0];
    // With no stickerSheetId the sheet comes from the decoration: "12345_7:x" gives 12345. Without
    // a "Sticker" child the anchor is 0,0 and the sticker is stuck to no part.
    EXPECT_EQ(a.Sticker->StickerSheet, Identifier(12345, std::nullopt));
    EXPECT_EQ(a.Sticker->Anchor, Vector2(0, 0));
    EXPECT_EQ(a.Sticker->PartStuckTo, nullptr);
    const Part& b = *model->Bricks[1]->Parts[0];
    // An explicit stickerSheetId takes precedence, so the decoration "nosheet:x", which has no
    // underscore to split at, does not fail the load here. The error table shows that the same
    // form without a stickerSheetId does.
    EXPECT_EQ(b.Sticker->StickerSheet, Identifier(9, "2"));
    // "pc" is defined one brick after the sticker that names it, so the reference can be resolved
    // only once the section's parts are all known.
    EXPECT_EQ(b.Sticker->PartStuckTo, model->Bricks[2]->Parts[0]);
}

// The texts are compared in full, wording and punctuation included, so a change to a message in
// the readers has to be made here as well.
TEST(V9ReaderErrorTest, FixedErrorTexts)
{
    struct Case
    {
        std::string doc;
        std::string message;
    };
    // The smallest valid instruction. Cases that test another part of the document use it so that
    // their one defect is the only reason to fail.
    const std::string bi = OneBi(R"(<Step uuid="s"/>)");
    // Builds a sticker document that differs only in the given attributes. The design 99;1 is
    // fixed because one of the messages quotes it as "Id:99, Revision:1".
    auto sticker = [&](const std::string& attributes) {
        return UuidDoc(9, "<Bricks><Brick uuid=\"b\"><Part uuid=\"p\" partType=\"Sticker\" designID=\"99;1\" " +
                              attributes + "/></Brick></Bricks>",
                       bi);
    };
    // The first three cases remove one required level at a time, so each reports the next missing
    // tag. Two kinds of broken reference recur below: an unknown key is reported by its name,
    // while a blank multibuild reference has a message of its own.
    const Case cases[] = {
        {Doc(9, 0, ""), "Required XML tag not found BuildingInstructions"},
        {Doc(9, 0, "<BuildingInstructions/>"), "Required XML tag not found BuildingInstruction"},
        {UuidDoc(9, "", R"(<BuildingInstruction uuid="bi"/>)"), "Required XML tag not found Steps"},
        {UuidDoc(9, "", bi, R"(<BIGraph><GraphNode uuid="a"/><GraphNode uuid="b"/></BIGraph>)"),
         "A BI Graph must have a single root node"},
        {UuidDoc(9, "", bi, R"(<BIGraph/>)"), "A BI Graph must have a single root node"},
        {UuidDoc(9, "", bi, R"(<BIGraph><ChoiceNode uuid="a"/></BIGraph>)"), "The root of a BI Graph must be a GraphNode"},
        {sticker(R"(decoration="a_1:x,b_2:y")"),
         "Sticker parts must contain exactly one decoration: Identifier, Id:99, Revision:1 has invalid decorations: 2"},
        {sticker(R"(decoration="12345:x")"),
         "Sticker image id is not in the expected format <stickersheetid>_<stickernumber> 12345"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b" designID="3001"/></Bricks>)", bi), "Invalid identifier 3001"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"><Part uuid="p" partType="7"/></Brick></Bricks>)", bi),
         "String (7) is not an encoded enum of type (VEXO.QUIBLib.Part+Type)"},
        {UuidDoc(9, R"(<Cameras><Camera uuid=""/></Cameras>)", bi), "Empty UUID for camera"},
        {UuidDoc(9, R"(<Bricks><Brick uuid=" "/></Bricks>)", bi), "Empty UUID for brick"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"><Part/></Brick></Bricks>)", bi), "Empty UUID for part"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"><Part uuid="p"><Bone uuid=""/></Part></Brick></Bricks>)", bi),
         "Empty UUID for bone"},
        {UuidDoc(9, "", R"(<BuildingInstruction><Steps/></BuildingInstruction>)"), "Empty UUID for building instruction"},
        {UuidDoc(9, "", OneBi("<Step/>")), "Empty UUID for step"},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s"><SubBuild/></Step>)")), "Empty UUID for subbuild"},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s"><Explode/></Step>)")), "Empty UUID for explode"},
        {UuidDoc(9, "", bi, R"(<BIGraph><GraphNode/></BIGraph>)"), "Empty UUID for BI graph node"},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s"/><Step uuid="s"/>)")),
         "An item with the same key has already been added. Key: s"},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s" cameraRef="nope"/>)")),
         "The given key 'nope' was not present in the dictionary."},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s"><MultiBuild masterSubBuildRef=" "/></Step>)")),
         "Invalid multibuild - no master specified"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"/></Bricks>)",
                 OneBi(R"(<Step uuid="s"><MultiBuild masterSubBuildRef="x"><MultiBuildBrick originalBrickRef="b"/></MultiBuild></Step>)")),
         "Invalid multibuild - no actual brick specified"},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"/></Bricks>)",
                 OneBi(R"(<Step uuid="s"><MultiBuild masterSubBuildRef="x"><MultiBuildBrick actualBrickRef="b"/></MultiBuild></Step>)")),
         "Invalid multibuild - no original brick specified"},
        // An instruction's root sub-build is never registered, even with a uuid on "Steps".
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"/></Bricks>)",
                 OneBi(R"(<Step uuid="s"><MultiBuild masterSubBuildRef="root"><MultiBuildBrick actualBrickRef="b" originalBrickRef="b"/></MultiBuild></Step>)",
                       "", R"(uuid="root")")),
         "The given key 'root' was not present in the dictionary."},
        {UuidDoc(9, R"(<Bricks><Brick uuid="b"/><Brick uuid="c"/></Bricks>)",
                 OneBi(R"(<Step uuid="s"><MultiBuild masterSubBuildRef="x"><MultiBuildBrick actualBrickRef="b" originalBrickRef="c"/><MultiBuildBrick actualBrickRef="b" originalBrickRef="b"/></MultiBuild></Step>)")),
         "An item with the same key has already been added. Key: b"},
        {UuidDoc(9, "", OneBi(R"(<Step uuid="s"/>)", R"(<VisibilityRanges><VisibilityRange name="v"/></VisibilityRanges>)")),
         "String () is not an encoded enum of type (VEXO.QUIBLib.VisibilityRange+VisibilityState)"},
        {UuidDoc(9, "", OneBi(R"(<CameraFittingRange range="3,1"/>)")), "Beginning of range must not be after the end"},
        // A dependency can name only nodes read before it.
        {UuidDoc(9, "", bi,
                 R"(<BIGraph><GraphNode uuid="r"><GraphNode uuid="g1"><Dependency predecessorRef="g1" successorRef="g2"/></GraphNode><GraphNode uuid="g2"/></GraphNode></BIGraph>)"),
         "The given key 'g2' was not present in the dictionary."},
        {UuidDoc(9, "", bi, R"(<BIGraph><GraphNode uuid="r"><BINode uuid="n" buildingInstructionRef="other"/></GraphNode></BIGraph>)"),
         "The given key 'other' was not present in the dictionary."},
    };
    // The loop uses EXPECT, not ASSERT, so one wrong text does not hide the others; the document
    // is printed with a mismatch because the cases have no names.
    for (const Case& c : cases)
        EXPECT_EQ(FormatError(c.doc), c.message) << c.doc;
}

// Builds one graph with the three kinds of node and checks that child nodes, parents and
// dependencies end up linked to the very objects that were read.
TEST(V9ReaderTest, FlowGraphNodesAndDependencies)
{
    const std::string bis = OneBi(R"(<Step uuid="s"/>)") + R"(<BuildingInstruction uuid="bi2"><Steps/></BuildingInstruction>)";
    // A document without a "BIGraph" is valid and has a null Graph. That differs from an empty
    // "BIGraph", which fails because it has no root node.
    Experience none = Read(UuidDoc(9, "", bis));
    EXPECT_EQ(none->Graph, nullptr);

    // Each dependency is written after the nodes it names, since it can refer only to nodes
    // already read. The inner one may name "z" twice: a node that depends on itself is accepted.
    Experience e = Read(UuidDoc(9, "", bis, R"(<BIGraph>
        <GraphNode uuid="r" name="root"><Behaviors><Flow/></Behaviors>
          <BINode uuid="a" buildingInstructionRef="bi"/>
          <ChoiceNode uuid="c"><BINode uuid="x" buildingInstructionRef="bi2"/><BINode uuid="y" buildingInstructionRef=""/></ChoiceNode>
          <GraphNode uuid="g"><BINode uuid="z"/><Dependency predecessorRef="z" successorRef="z"/></GraphNode>
          <Dependency predecessorRef="a" successorRef="c"/>
          <Dependency predecessorRef="g" successorRef=""/>
        </GraphNode></BIGraph>)"));
    GraphNode* root = e->Graph;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name, "root");
    EXPECT_EQ(root->Parent, nullptr);
    ASSERT_EQ(root->Behaviors.size(), 1u);
    // Only nodes count as children. Of the root's six child elements, "Behaviors" and the two
    // dependencies go to lists of their own, which leaves three.
    ASSERT_EQ(root->Children.size(), 3u);
    // Children are held through a common base type, so the casts check that each element became
    // the right kind of node, in document order. The ASSERT after them guards the dereferences
    // that follow.
    auto* a = dynamic_cast<BINode*>(root->Children[0]);
    auto* c = dynamic_cast<ChoiceNode*>(root->Children[1]);
    auto* g = dynamic_cast<GraphNode*>(root->Children[2]);
    ASSERT_TRUE(a && c && g);
    EXPECT_EQ(a->BI, e->BuildingInstructions[0]);
    EXPECT_EQ(a->Parent, root);
    ASSERT_EQ(c->Children.size(), 2u);
    EXPECT_EQ(dynamic_cast<BINode*>(c->Children[0])->BI, e->BuildingInstructions[1]);
    // An empty buildingInstructionRef gives a node without an instruction, whereas a non-empty one
    // that names no instruction fails the load, as the error table shows.
    EXPECT_EQ(dynamic_cast<BINode*>(c->Children[1])->BI, nullptr);
    EXPECT_EQ(c->Children[1]->Parent, c);
    ASSERT_EQ(g->Dependencies.size(), 1u);
    EXPECT_EQ(g->Dependencies[0]->Predecessor, g->Children[0]);
    ASSERT_EQ(root->Dependencies.size(), 2u);
    EXPECT_EQ(root->Dependencies[0]->Predecessor, a);
    EXPECT_EQ(root->Dependencies[0]->Successor, c);
    // The same rule holds for dependencies: an empty successorRef leaves the end null, and an
    // unknown one fails.
    EXPECT_EQ(root->Dependencies[1]->Successor, nullptr);
}

// Checks the tree of steps and sub-builds together with the defaults each kind of view gets when
// its camera or origin is missing, empty or unknown.
TEST(V9ReaderTest, StepTreeAndCameraDefaults)
{
    // Each element here probes one default: s1 has an empty cameraRef, "empty" has a start image
    // but no step, the real-size view asks for a camera type it will not get, and s2 and s3 have
    // origins that resolve to no bone.
    const std::string steps = R"(
        <Step uuid="s1" cameraType="Standard" cameraRef="">
          <SubBuild uuid="sb" name="inner"><Step uuid="n1"/><Step uuid="n2"/><StartImageView name="start"/></SubBuild>
          <SubBuild uuid="empty"><StartImageView name="dropped"/></SubBuild>
          <RealSizeView name="real" cameraType="Standard"/>
          <ExtraView name="extra" pivot="1,0,0"/>
        </Step>
        <Step uuid="s2" originRef="none"/>
        <Step uuid="s3" originRef="no-such-bone"/>)";
    RawRead<Kordl9Loader> read(UuidDoc(9, "", OneBi(steps)));
    read.Run();
    const SubBuild& root = *read.Experience->BuildingInstructions[0]->RootSubBuild;
    // The root sub-build stands for the "Steps" element and has no id of its own when that element
    // carries none.
    EXPECT_EQ(root.PersistentId, std::nullopt);
    // Nothing lies above the root to inherit from, so it must have a concrete camera and
    // orientation, with Inherit off. Views further down may inherit.
    EXPECT_EQ(root.BICamera->CameraType, BICamera::Type::Standard);
    ASSERT_NE(root.Orientation, nullptr);
    EXPECT_FALSE(root.OrientationReference->Inherit);
    ASSERT_EQ(root.Steps.size(), 3u);
    const Step& s1 = *root.Steps[0];
    EXPECT_EQ(s1.View->BICamera->CameraType, BICamera::Type::Standard);
    // An empty cameraRef means no custom camera. It is not looked up, so it does not fail as the
    // unknown "nope" of the error table does.
    EXPECT_EQ(s1.View->BICamera->CustomCamera, nullptr);
    EXPECT_EQ(s1.View->PersistentId, "s1");
    EXPECT_EQ(s1.View->Parent, &s1);
    // With neither a pivot nor an origin given, the view has no orientation of its own and
    // inherits. The extra view below sets only a pivot, and that is enough to give it one.
    EXPECT_EQ(s1.View->LocalOrientation, nullptr);
    EXPECT_TRUE(s1.View->LocalOrientationReference->Inherit);
    // A real-size view ends up with the orthographic front camera although its element says
    // "Standard". An extra view with no camera type inherits instead.
    EXPECT_EQ(s1.RealSizeViews[0]->View->BICamera->CameraType, BICamera::Type::OrthographicFront);
    EXPECT_EQ(s1.ExtraViews[0]->View->BICamera->CameraType, BICamera::Type::Inherited);
    EXPECT_NE(s1.ExtraViews[0]->View->LocalOrientation, nullptr);
    ASSERT_EQ(s1.SubBuilds.size(), 2u);
    const SubBuild& inner = *s1.SubBuilds[0];
    EXPECT_EQ(inner.PersistentId, "sb");
    EXPECT_EQ(inner.Parent, &s1);
    // LocalIndex counts from 0 within the step's own sub-build, so n2 is 1 here, and the root's
    // third step is 2 however many steps are nested in between.
    EXPECT_EQ(inner.Steps[1]->LocalIndex, 1);
    ASSERT_EQ(inner.StartImageViews.size(), 1u);
    // A start image view hangs on the last step of its sub-build, here n2. That is why the one in
    // the sub-build "empty", which has no step to hang on, is dropped without an error.
    EXPECT_EQ(inner.StartImageViews[0]->View->Step, inner.Steps.back());
    EXPECT_TRUE(s1.SubBuilds[1]->StartImageViews.empty());
    EXPECT_EQ(root.Steps[2]->LocalIndex, 2);
    // The word "none" and the id of an unknown bone have the same result: no reference bone, and
    // Inherit off. Merely giving an originRef therefore ends inheritance, unlike s1, which has
    // none and inherits.
    for (const Step* s : {root.Steps[1], root.Steps[2]})
    {
        EXPECT_EQ(s->View->LocalOrientationReference->ReferenceBone, nullptr);
        EXPECT_FALSE(s->View->LocalOrientationReference->Inherit);
    }
}

// Checks data that the reader passes on without fitting it to the rest of the document: step
// ranges, group ids and the order of the bricks in a group.
TEST(V9ReaderTest, FittingRangesAndGroupIdsAreKept)
{
    const std::string sections = std::string(Bricks) + R"(<GroupSystems><BrickGroupSystem name="sys">
        <Group name="g1" uuid="u1"><Brick brickRef="b2"/><Brick brickRef="b1"/></Group><Group name="g2"/>
      </BrickGroupSystem></GroupSystems>)";
    // The root has just one step, yet the ranges 0,1 and 2,2 are kept as written: they are not
    // clipped to the number of steps. Only a start after the end, such as 3,1, is refused.
    Experience e = Read(UuidDoc(9, sections, OneBi(R"(<Step uuid="s"><SubBuild uuid="sb"><Step uuid="n"/>
        <CameraFittingRange name="c" range="0,0"/></SubBuild></Step>
        <CameraFittingRange name="a" range="0,1"/><CameraFittingRange name="b" range="2,2"/>)")));
    const auto& ranges = e.Root().CameraFittingRanges;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0]->Range, (std::pair<int32_t, int32_t>{0, 1}));
    EXPECT_EQ(ranges[1]->Range, (std::pair<int32_t, int32_t>{2, 2}));
    // A range belongs to the sub-build whose element holds it, so the one inside "sb" does not
    // show up among the root's two.
    EXPECT_EQ(e.Root().Steps[0]->SubBuilds[0]->CameraFittingRanges.size(), 1u);

    ASSERT_EQ(e->BrickGroupsSystems.size(), 1u);
    const auto& groups = e->BrickGroupsSystems[0]->Groups;
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0]->PersistentId, "u1");
    // A group without a uuid gets an empty id and is still loaded, unlike bricks, parts and steps,
    // where an empty uuid fails the load.
    EXPECT_EQ(groups[1]->PersistentId, "");
    ASSERT_EQ(groups[0]->Bricks.size(), 2u);
    // The group lists b2 before b1, and that order is kept, not the order of the bricks section.
    EXPECT_EQ(groups[0]->Bricks[0]->PersistentId, "b2");
}

// Covers what a view holds besides its bricks in place: explosions with their nested parts,
// deformations and arrows, ghosted bricks and function arrows.
TEST(V9ReaderTest, ExplosionsArrowsViewBricksAndFunctionArrows)
{
    // Three bricks with distinct roles: b1 has a flexible part with two bones to deform and point
    // at, b2 a part with no bones, and b3 no part at all.
    const std::string bricks = R"(<Bricks>
        <Brick uuid="b1"><Part uuid="p1" partType="Flex"><Bone uuid="k1"/><Bone uuid="k2"/></Part></Brick>
        <Brick uuid="b2"><Part uuid="p2"/></Brick>
        <Brick uuid="b3"/></Bricks>)";
    // The references to "nothing" and the part without a partRef check leniency: a deformation of
    // an unknown part is ignored, even when its type is missing, while one that names a known part
    // is applied.
    const std::string steps = R"(<Step uuid="s">
        <Explode uuid="e1" position="0,0,1" explosionPosition="0,0,3">
          <Part partRef="p1"/><Part partRef="nothing"/><Part/>
          <PartDeformation partRef="nothing" type="Rigid"/>
          <PartDeformation partRef="nothing"/>
          <PartDeformation partRef="p1" type="flex"><Bone index="1" position="0,5,0"/></PartDeformation>
          <Arrow boneRef="k1"/>
          <Arrow boneRef="k2" reverseDirection="true" headOffset="1" tailOffset="2" tailTangent="1,0,0"/>
          <Explode uuid="e2"><Part partRef="p2"/><Explode uuid="e3"/></Explode>
        </Explode>
        <Ghosted opacity="0.3"><Brick brickRef="b1"/><Brick brickRef="b2"/></Ghosted>
        <Ghosted opacity="0.6"><Brick brickRef="b3"/><Brick brickRef="b1"/><Brick brickRef="none"/></Ghosted>
        <FunctionArrows><ArcArrow radius="2"/></FunctionArrows>
      </Step>
      <Step uuid="t"><FunctionArrows/></Step>)";
    Experience e = Read(UuidDoc(9, bricks, OneBi(steps)));
    const View& view = *e.Root().Steps[0]->View;
    ASSERT_EQ(view.Explosions.size(), 1u);
    const Explode& e1 = *view.Explosions[0];
    EXPECT_EQ(e1.Parent, nullptr);
    ASSERT_EQ(e1.ExplodedParts.size(), 1u);  // the unresolved part refs are dropped
    const ExplodedPart& flex = *e1.ExplodedParts[0];
    ASSERT_NE(flex.PartDeformation, nullptr);
    // The type "flex" selects the skeletal deformation. Its bones are keyed by the part's own bone
    // objects, and the index counts from 0, so index 1 is k2.
    const auto* deformation = dynamic_cast<const SkeletalDeformation*>(flex.PartDeformation);
    ASSERT_EQ(deformation->DeformedBones.size(), 1u);
    EXPECT_EQ(deformation->DeformedBones.begin()->first->PersistentId, "k2");
    ASSERT_EQ(flex.Arrows.size(), 2u);
    const Arrow& plain = *flex.Arrows[0];
    // An arrow with only a boneRef gets the defaults: a pointed head, a flat tail, and both
    // tangents along 0,1,0.
    EXPECT_EQ(plain.Head.Tip, Arrow::TipStyle::Pointed);
    EXPECT_EQ(plain.Tail.Tip, Arrow::TipStyle::Flat);
    EXPECT_EQ(plain.Head.Tangent.Value, Vector3(0, 1, 0));
    EXPECT_EQ(plain.Tail.Tangent.Value, Vector3(0, 1, 0));
    const Arrow& reversed = *flex.Arrows[1];
    // reverseDirection swaps the two ends as a whole. The element's tailOffset 2 and tailTangent
    // 1,0,0 arrive at the head along with the flat tip, and the pointed tip moves to the tail.
    EXPECT_EQ(reversed.Head.Tip, Arrow::TipStyle::Flat);
    EXPECT_EQ(reversed.Head.Offset, 2.0f);
    EXPECT_EQ(reversed.Head.Tangent.Value, Vector3(1, 0, 0));
    EXPECT_EQ(reversed.Tail.Tip, Arrow::TipStyle::Pointed);
    ASSERT_EQ(e1.Explosions.size(), 1u);
    // A nested explosion points back to the one around it, while the outermost has a null parent.
    // Explosions nest further, as e3 inside e2 shows.
    EXPECT_EQ(e1.Explosions[0]->Parent, &e1);
    EXPECT_EQ(e1.Explosions[0]->Explosions.size(), 1u);

    // The two "Ghosted" elements are flattened into one list: 2 bricks at 0.3, then 3 references
    // at 0.6, of which "none" resolves to nothing and is dropped, so 2 + 2 = 4. Brick b1 stands in
    // both groups and appears twice.
    ASSERT_EQ(view.GhostedBricks.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(view.GhostedBricks[i]->Opacity, i < 2 ? 0.3f : 0.6f);
    ASSERT_EQ(view.ArcFunctionArrows.size(), 1u);
    // Only the radius is written in the document; the width scale of 1 and the pointed head are
    // the defaults.
    EXPECT_EQ(view.ArcFunctionArrows[0]->WidthScale, 1.0f);
    EXPECT_EQ(view.ArcFunctionArrows[0]->HeadTip, FunctionArrow::TipStyle::Pointed);
    EXPECT_EQ(view.ArcFunctionArrows[0]->Radius, 2.0);
    const View& empty = *e.Root().Steps[1]->View;
    EXPECT_TRUE(empty.StraightFunctionArrows.empty() && empty.ArcFunctionArrows.empty() &&
                empty.BarrelFunctionArrows.empty());

    // Contents naming a part the explode does not move fail the load.
    for (const char* bad : {R"(<Explode uuid="x"><Part partRef="nothing"/><PartVariant partRef="nothing" variantID="1;1"/></Explode>)",
                            R"(<Explode uuid="x"><Part partRef="p2"/><PartDeformation type="Flex" partRef="p1"/></Explode>)",
                            R"(<Explode uuid="x"><Part partRef="p1"/><PartDeformation type="Flex" partRef="p1"><Bone index="2"/></PartDeformation></Explode>)",
                            R"(<Explode uuid="x"><Part partRef="p1"/><PartDeformation type="Flex" partRef="p1"><Bone index="0"/><Bone index="0"/></PartDeformation></Explode>)",
                            R"(<Explode uuid="x"><Part partRef="p2"/><Arrow boneRef="k1"/></Explode>)"})
        EXPECT_FALSE(FormatError(UuidDoc(9, bricks, OneBi(std::string(R"(<Step uuid="s">)") + bad + "</Step>"))).empty())
            << bad;
}

// Large explodes and parts of many shapes are looked up through tables rather than walked;
// the answers must be the walk's: the first exploded part of a part, the first exploded part
// holding a bone, and the bone lists of each variant (a repeated variant adds to its list).
TEST(V9ReaderTest, LargeExplodesAndManyVariantsAnswerAsTheWalk)
{
    // Twelve parts with ten bones each make 120 bones, enough to leave the small case that is
    // walked. The bone ids carry the part and bone numbers, so k11_9 is the last bone of the last
    // part.
    std::string bricks = "<Bricks>";
    for (int p = 0; p < 12; ++p)
    {
        bricks += "<Brick uuid=\"b" + std::to_string(p) + "\"><Part uuid=\"p" + std::to_string(p) + "\" partType=\"Flex\">";
        for (int k = 0; k < 10; ++k)
            bricks += "<Bone uuid=\"k" + std::to_string(p) + "_" + std::to_string(k) + "\"/>";
        bricks += "</Part></Brick>";
    }
    bricks += R"(<Brick uuid="bv"><Part uuid="pv" designID="1;1">)";
    // There are 20 elements but only 19 identifiers: v = 19 gives 19 % 19 = 0, so bone v19 is
    // added to the list of variant 0;r, which already holds v0.
    for (int v = 0; v < 20; ++v)
        bricks += "<Variant variantID=\"" + std::to_string(v % 19) + ";r\"><Bone uuid=\"v" + std::to_string(v) + "\"/></Variant>";
    bricks += "</Part></Brick></Bricks>";

    std::string explode = R"(<Explode uuid="x">)";
    for (int p = 0; p < 12; ++p)
        explode += "<Part partRef=\"p" + std::to_string(p) + "\"/>";
    // Part p5 is exploded a second time at the end, which makes it index 12. Its variant and its
    // arrow must still go to index 5; a table that let later entries replace earlier ones would
    // send them to 12.
    explode += R"(<Part partRef="p5"/><PartVariant partRef="p5" variantID="7;1"/><PartVariant partRef="p11" variantID="8;1"/>
                 <PartDeformation type="Flex" partRef="p9"><Bone index="3" position="0,1,0"/></PartDeformation>
                 <Arrow boneRef="k11_9"/><Arrow boneRef="k5_0"/><Arrow boneRef="k0_4"/>)";
    const std::string doc = UuidDoc(9, bricks, OneBi(R"(<Step uuid="s">)" + explode + "</Explode></Step>"));
    Experience e = Read(doc);
    const Explode& x = *e.Root().Steps[0]->View->Explosions.at(0);
    // Twelve parts plus the repeated p5. A repeated part is not merged with the first; it gets an
    // entry of its own.
    ASSERT_EQ(x.ExplodedParts.size(), 13u);
    auto idOf = [](const ExplodedPart* part) { return std::string(part->Part->PersistentId.View()); };
    EXPECT_EQ(x.ExplodedParts[5]->Variant, Identifier(7, ModelText("1")));  // the first of p5
    EXPECT_FALSE(x.ExplodedParts[12]->Variant.has_value());
    EXPECT_EQ(x.ExplodedParts[11]->Variant, Identifier(8, ModelText("1")));
    EXPECT_NE(x.ExplodedParts[9]->PartDeformation, nullptr);
    for (size_t i = 0; i < x.ExplodedParts.size(); ++i)
    {
        // Index 12 also holds bone k5_0, but expects no arrow, since the arrow belongs to the
        // first entry of that part.
        const size_t arrows = (i == 11 || i == 5 || i == 0) ? 1 : 0;
        EXPECT_EQ(x.ExplodedParts[i]->Arrows.size(), arrows) << idOf(x.ExplodedParts[i]);
    }
    EXPECT_EQ(x.ExplodedParts[11]->Arrows[0]->Bone->PersistentId, "k11_9");

    auto model = ModelFactory::Create(doc);
    const Part& pv = *model->Bricks.back()->Parts.at(0);
    const auto shapes = pv.StoredShapes();
    ASSERT_EQ(shapes.size(), 19u);  // 19 variants, none for the design (it holds no bone)
    for (int v = 0; v < 19; ++v)
    {
        // The lookup returns null for a shape the part does not store, so the pointer is checked
        // before the list is used.
        const ModelList<Bone*>* bones = pv.FindShapeSpecificBones(Identifier(v, ModelText("r")));
        ASSERT_NE(bones, nullptr) << v;
        // The shapes are listed in the order in which each was first met. The repeated 0;r at the
        // end adds no entry and does not move the first one.
        EXPECT_EQ(shapes[v], Identifier(v, ModelText("r")));
        ASSERT_EQ(bones->size(), v == 0 ? 2u : 1u) << v;
        EXPECT_EQ((*bones)[0]->PersistentId, "v" + std::to_string(v));
    }
    EXPECT_EQ((*pv.FindShapeSpecificBones(Identifier(0, ModelText("r"))))[1]->PersistentId, "v19");
    // Both halves of the identifier must match: 0;s differs from 0;r in its revision alone, and
    // 19;r was never made because of the modulo above.
    EXPECT_EQ(pv.FindShapeSpecificBones(Identifier(0, ModelText("s"))), nullptr);
    EXPECT_EQ(pv.FindShapeSpecificBones(Identifier(19, ModelText("r"))), nullptr);

    // Many parts with few bones in all (here only the last part holds any) go by the table too.
    std::string few = "<Bricks>";
    // This explode has as many parts as the large one but only two bones, both in the last part,
    // so a lookup that gives up at a part without bones would miss them.
    std::string fewExplode = R"(<Explode uuid="y">)";
    for (int p = 0; p < 12; ++p)
    {
        few += "<Brick uuid=\"c" + std::to_string(p) + "\"><Part uuid=\"q" + std::to_string(p) + "\">" +
               (p == 11 ? R"(<Bone uuid="m0"/><Bone uuid="m1"/>)" : "") + "</Part></Brick>";
        fewExplode += "<Part partRef=\"q" + std::to_string(p) + "\"/>";
    }
    few += "</Bricks>";
    fewExplode += R"(<Arrow boneRef="m1"/><Arrow boneRef="m0"/><Arrow boneRef="m1"/></Explode>)";
    Experience fewRead = Read(UuidDoc(9, few, OneBi(R"(<Step uuid="s">)" + fewExplode + "</Step>")));
    const Explode& y = *fewRead.Root().Steps[0]->View->Explosions.at(0);
    ASSERT_EQ(y.ExplodedParts.size(), 12u);
    // Two arrows name the same bone m1 and one names m0. All three are kept, so arrows on one bone
    // are not merged.
    EXPECT_EQ(y.ExplodedParts[11]->Arrows.size(), 3u);
    for (size_t i = 0; i < 11; ++i)
        EXPECT_TRUE(y.ExplodedParts[i]->Arrows.empty()) << i;

    // An arrow on a bone that no exploded part holds still fails the load, past the walk too.
    EXPECT_NE(FormatError(UuidDoc(9, bricks,
                                  OneBi(R"(<Step uuid="s">)" + explode + R"(<Arrow boneRef="v3"/></Explode></Step>)"))),
              "");
    // Nor does it pass when the bone's part is exploded but its current shape (here the design,
    // which holds no bone) is not the variant holding the bone.
    EXPECT_EQ(FormatError(UuidDoc(9, bricks,
                                  OneBi(R"(<Step uuid="s">)" + explode +
                                        R"(<Part partRef="pv"/><Arrow boneRef="v3"/></Explode></Step>)"))),
              "Arrow of explode x names a bone of no part exploded in it");

    // A small explode (walked, no tables) also gives a part's contents to its first exploded part.
    Experience small = Read(UuidDoc(
        9, bricks,
        OneBi(R"(<Step uuid="s"><Explode uuid="z"><Part partRef="p1"/><Part partRef="p1"/><PartVariant partRef="p1" variantID="7;1"/><Arrow boneRef="k1_2"/></Explode></Step>)")));
    // Both entries are the same part p1, as with p5 above, so the first takes the variant and the
    // arrow, and the second keeps neither.
    const Explode& z = *small.Root().Steps[0]->View->Explosions.at(0);
    ASSERT_EQ(z.ExplodedParts.size(), 2u);
    EXPECT_EQ(z.ExplodedParts[0]->Variant, Identifier(7, ModelText("1")));
    EXPECT_FALSE(z.ExplodedParts[1]->Variant.has_value());
    EXPECT_EQ(z.ExplodedParts[0]->Arrows.size(), 1u);
    EXPECT_TRUE(z.ExplodedParts[1]->Arrows.empty());
}

// Overrides: private copies per instruction, variants, decorations, stickers, bones.
const char* OverrideBricks = R"(<Bricks>
    <Brick uuid="b1" designID="3001;1">
      <Part uuid="p1" designID="3001;1" variantID="5;1" decoration="d1;1:top">
        <Bone uuid="k1" position="1,0,0"/><Bone uuid="k2" position="2,0,0"/>
        <Variant variantID="6;1"><Bone uuid="v1" position="3,0,0"/><Bone uuid="v2" position="4,0,0"/></Variant>
      </Part>
    </Brick>
    <Brick uuid="b2"><Part uuid="p2"><Bone uuid="k3"/></Part></Brick>
    <Brick uuid="s1"><Part uuid="ps" partType="Sticker" decoration="4711_3:front"><Sticker anchor="0.5,0.25" stuckToPartRef="p2"/></Part></Brick>
  </Bricks>)";

// Finds the brick an instruction's step puts in, which is the instruction's private copy if one
// was made and the document's brick if not. The at() calls turn a wrong index into an exception.
// The pointer belongs to the experience, so `e` must outlive its use.
Brick* InBrickOf(const Experience& e, size_t bi, size_t step, size_t in = 0)
{
    return e->BuildingInstructions.at(bi)->RootSubBuild->Steps.at(step)->InBricks.at(in)->Brick;
}

// Three instructions use the same brick b1: the first overrides its variant, the second its
// decoration, the third nothing. The third therefore shows the document's own brick, against which
// the copies are compared.
TEST(V9OverrideTest, CopiesPerInstructionWithVariantDecorationAndBoneOverrides)
{
    // The order inside the first "Configuration" matters: the override of v1 stands before the
    // part override that makes v1 current, and k1 is overridden after it has left the shape.
    const std::string bis =
        OneBi(R"(<Step uuid="s1"><In brickRef="b1"/><In brickRef="b2"/><In brickRef="s1"/>
                 <Removed><Brick brickRef="b1"/></Removed>
                 <Explode uuid="x"><Part partRef="p1"/><Arrow boneRef="v2"/></Explode></Step>)",
              R"(<Configuration>
                   <Bone boneRef="v1" position="8,8,8"/>
                   <Part partRef="p1" variantID="6;1" decoration=""/>
                   <Part partRef="ps" decoration="4711_4:back"><Sticker stuckToPartRef="p1"/></Part>
                   <Bone boneRef="k3" position="9,9,9"/>
                   <Bone boneRef="k1" position="7,7,7"/>
                 </Configuration>)") +
        R"(<BuildingInstruction uuid="bi2"><Configuration><Part partRef="p1" decoration="d2;1:side"/></Configuration>
             <Steps><Step uuid="t1"><In brickRef="b1"/><In brickRef="b2"/></Step></Steps></BuildingInstruction>
           <BuildingInstruction uuid="bi3"><Steps><Step uuid="u1"><In brickRef="b1"/></Step></Steps></BuildingInstruction>)";
    Experience e = Read(UuidDoc(9, OverrideBricks, bis));
    auto model = ModelFactory::Create(UuidDoc(9, OverrideBricks, bis));

    Brick* copy = InBrickOf(e, 0, 0);
    Brick* otherCopy = InBrickOf(e, 1, 0);
    Brick* document = InBrickOf(e, 2, 0);
    // OriginalBrick tells copies from document bricks: it is null on the document's own and names
    // the source on a copy. Both copies point at the document brick, not at each other.
    EXPECT_EQ(document->OriginalBrick, nullptr);
    ASSERT_NE(copy, document);
    ASSERT_NE(otherCopy, document);
    ASSERT_NE(copy, otherCopy);
    EXPECT_EQ(copy->OriginalBrick, document);
    EXPECT_EQ(otherCopy->OriginalBrick, document);

    // The document part stays as it was.
    const Part& documentPart = *document->Parts[0];
    EXPECT_EQ(documentPart.Variant, Identifier(5, "1"));
    EXPECT_EQ(documentPart.Bones()[0]->Transformation.Position.Value, Vector3(1, 0, 0));
    EXPECT_EQ(documentPart.Decorations[0].Name, "d1");

    // Variant override: copies of the variant's bones; an empty decoration keeps them.
    const Part& part = *copy->Parts[0];
    EXPECT_EQ(part.Variant, Identifier(6, "1"));
    ASSERT_EQ(part.Bones().size(), 2u);
    // The copied bones keep their ids and order but belong to the copied part, and they are
    // different objects from the document's. Otherwise the move to 8,8,8 would also show in the
    // other instructions.
    EXPECT_EQ(part.Bones()[0]->PersistentId, "v1");
    EXPECT_EQ(part.Bones()[0]->Parent, &part);
    EXPECT_NE(part.Bones()[0], documentPart.GetShapeSpecificBones(Identifier(6, "1"))[0]);
    EXPECT_EQ(part.Decorations[0].Name, "d1");
    // Bone overrides come after all part overrides: "v1" names the new variant bone.
    EXPECT_EQ(part.Bones()[0]->Transformation.Position.Value, Vector3(8, 8, 8));
    EXPECT_EQ(documentPart.GetShapeSpecificBones(Identifier(6, "1"))[0]->Transformation.Position.Value,
              Vector3(3, 0, 0));
    // "k1" left the current shape with the variant override: its override is ignored
    // (it used to copy the brick a second time and fail the load with a duplicate key).
    EXPECT_EQ(documentPart.Bones()[0]->Transformation.Position.Value, Vector3(1, 0, 0));
    // A bone override copies its brick.
    Brick* b2 = InBrickOf(e, 0, 0, 1);
    // The second instruction does not override b2, so it gets the document's brick, and the first
    // instruction's copy names exactly that one as its original. The untouched bone stays at
    // 0,0,0.
    EXPECT_EQ(b2->OriginalBrick, InBrickOf(e, 1, 0, 1));
    EXPECT_EQ(b2->Parts[0]->Bones()[0]->Transformation.Position.Value, Vector3(9, 9, 9));
    EXPECT_EQ(InBrickOf(e, 1, 0, 1)->Parts[0]->Bones()[0]->Transformation.Position.Value, Vector3(0, 0, 0));

    // Decoration override of the second instruction.
    EXPECT_EQ(otherCopy->Parts[0]->Decorations[0].Name, "d2");
    // Overriding the decoration alone leaves the variant at the document's 5;1.
    EXPECT_EQ(otherCopy->Parts[0]->Variant, Identifier(5, "1"));

    // References inside the instruction resolve to the copies.
    const View& view = *e.Root().Steps[0]->View;
    // The view must show the same brick object that the step puts in; were the reference to
    // resolve to the document's brick, the copy would never be matched as removed.
    EXPECT_EQ(view.RemovedBricks[0]->Brick, copy);
    EXPECT_EQ(view.Explosions[0]->ExplodedParts[0]->Part, &part);
    // The arrow names v2, which is in the part's shape only through the variant override, so the
    // overrides must be applied before the steps are read. It is bone 1 of the copy.
    EXPECT_EQ(view.Explosions[0]->ExplodedParts[0]->Arrows[0]->Bone, part.Bones()[1]);

    // Sticker override: the decoration and the stuck-to part (the copy, resolved after
    // the instructions); the anchor kept.
    const Part& sticker = *InBrickOf(e, 0, 0, 2)->Parts[0];
    EXPECT_EQ(sticker.Sticker->Anchor, Vector2(0.5f, 0.25f));
    EXPECT_EQ(sticker.Sticker->PartStuckTo, &part);
    // The override moved only the copy's reference to p1. In the document the sticker is still
    // stuck to p2.
    EXPECT_EQ(model->Bricks[2]->Parts[0]->Sticker->PartStuckTo, model->Bricks[1]->Parts[0]);
    // Copies are not document bricks.
    EXPECT_EQ(model->Bricks.size(), 3u);
}

// A part overridden again and again in one instruction ends with the variant of its last
// override, its bones copied from that variant once; bone overrides then see that variant's
// bones.
TEST(V9OverrideTest, RepeatedVariantOverridesEndWithTheLastOne)
{
    // Each of the three shapes has its own bones: 5;1 has k1, 6;1 has v1 and v2, and 7;1 has w1.
    // The bone ids thus tell which variant the part ended with.
    const std::string bricks = R"(<Bricks><Brick uuid="b1" designID="3001;1">
      <Part uuid="p1" designID="3001;1" variantID="5;1"><Bone uuid="k1"/>
        <Variant variantID="6;1"><Bone uuid="v1" position="3,0,0"/><Bone uuid="v2"/></Variant>
        <Variant variantID="7;1"><Bone uuid="w1" position="4,0,0"/></Variant></Part></Brick></Bricks>)";
    struct Case
    {
        const char* name;
        // The overrides are written in this order into a single "Configuration", all for the same
        // part.
        std::vector<const char*> variants;
        Identifier expected;
        std::vector<std::string> bones;
    };
    const Case cases[] = {
        {"the same variant again", {"6;1", "6;1", "6;1"}, Identifier(6, "1"), {"v1", "v2"}},
        {"another variant last", {"6;1", "7;1"}, Identifier(7, "1"), {"w1"}},
        {"back to the first", {"6;1", "7;1", "6;1"}, Identifier(6, "1"), {"v1", "v2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string configuration = "<Configuration>";
        for (const char* variant : c.variants)
            configuration += std::string(R"(<Part partRef="p1" variantID=")") + variant + R"("/>)";
        // Both bone overrides are present in each case, but only one of v1 and w1 is in the final
        // shape. The other must be ignored and not fail the load.
        configuration += R"(<Bone boneRef="v1" position="8,8,8"/><Bone boneRef="w1" position="9,9,9"/></Configuration>)";
        Experience e = Read(UuidDoc(9, bricks, OneBi(R"(<Step uuid="s1"><In brickRef="b1"/></Step>)", configuration)));
        const Part& part = *InBrickOf(e, 0, 0)->Parts[0];
        EXPECT_EQ(part.Variant, c.expected);
        // The copy stores only its final variant: neither the document's 5;1 nor a variant set by
        // an earlier override remains in it.
        EXPECT_EQ(part.StoredShapes(), std::vector<Identifier>{c.expected});
        std::vector<std::string> ids;
        for (const Bone* bone : part.Bones())
        {
            ids.emplace_back(bone->PersistentId);
            EXPECT_EQ(bone->Parent, &part);
        }
        // Comparing the whole list also catches bones copied twice, for example v1, v2, v1, v2
        // after the same variant is set again.
        EXPECT_EQ(ids, c.bones);
        // The two overrides use different positions, so the expected one follows from the first
        // bone: 8,8,8 for v1 and 9,9,9 for w1.
        const Vector3 moved = c.bones.front() == "v1" ? Vector3(8, 8, 8) : Vector3(9, 9, 9);
        EXPECT_EQ(part.Bones().front()->Transformation.Position.Value, moved);
    }
}

TEST(V9OverrideTest, StickerOverridesAndTheQueueOrder)
{
    // The stuck-to parts of the bricks section resolve before any override copies a
    // brick, so a copy made for an instruction keeps the resolved part; sticker
    // overrides resolve after every instruction and the graph.
    const std::string bis = OneBi(R"(<Step uuid="s"><In brickRef="s1"/><In brickRef="b1"/></Step>)",
                                  R"(<Configuration>
                                       <Part partRef="ps" decoration="4711_9:x"/>
                                       <Part partRef="p2"><Sticker anchor="5,5"/></Part>
                                     </Configuration>)") +
                            R"(<BuildingInstruction uuid="late"><Configuration>
                                 <Part partRef="ps"><Sticker anchor="1,2" stuckToPartRef="p-late"/></Part>
                               </Configuration><Steps><Step uuid="t"><In brickRef="s1"/></Step></Steps></BuildingInstruction>)";
    // Puts one more brick in front of the closing tag; 9 is the length of "</Bricks>", which the
    // inserted text writes again. Part p-late is named only by an override in the second
    // instruction.
    const std::string bricks = std::string(OverrideBricks).replace(std::string(OverrideBricks).find("</Bricks>"), 9,
                                                                   R"(<Brick uuid="bl"><Part uuid="p-late"/></Brick></Bricks>)");
    Experience e = Read(UuidDoc(9, bricks, bis));
    const Part& first = *InBrickOf(e, 0, 0)->Parts[0];
    EXPECT_NE(InBrickOf(e, 0, 0)->OriginalBrick, nullptr);
    // The first instruction overrides only the sticker's decoration, so the copy must still have
    // the stuck-to part from the bricks section. Only the id is compared, which holds for the
    // document's p2 and for a copy of it alike.
    EXPECT_NE(first.Sticker->PartStuckTo, nullptr);
    EXPECT_EQ(first.Sticker->PartStuckTo->PersistentId, "p2");
    EXPECT_EQ(first.Sticker->Decoration.ImageId, "4711_3");  // a sticker's decoration is its own field
    EXPECT_EQ(first.Decorations.size(), 1u);
    // A sticker override on a rigid part does nothing to its sticker.
    EXPECT_EQ(InBrickOf(e, 0, 0, 1)->Parts[0]->Sticker->Anchor, Vector2(0, 0));
    const Part& late = *InBrickOf(e, 1, 0)->Parts[0];
    // This override replaces both values, in contrast to the previous test, where only the part
    // was given and the anchor was kept.
    EXPECT_EQ(late.Sticker->Anchor, Vector2(1, 2));
    ASSERT_NE(late.Sticker->PartStuckTo, nullptr);
    EXPECT_EQ(late.Sticker->PartStuckTo->PersistentId, "p-late");

    // Overrides naming nothing fail the load.
    EXPECT_FALSE(FormatError(UuidDoc(9, bricks, OneBi("", R"(<Configuration><Part partRef="zz"/></Configuration>)"))).empty());
    // An unknown id fails, while a known bone outside the current shape is skipped, as the read
    // below shows. Only the fact of an error is checked, not its text.
    EXPECT_FALSE(FormatError(UuidDoc(9, bricks, OneBi("", R"(<Configuration><Bone boneRef="zz"/></Configuration>)"))).empty());
    // A bone of a shape that is not current is left alone.
    Experience other = Read(UuidDoc(9, bricks, OneBi(R"(<Step uuid="s"><In brickRef="b1"/></Step>)",
                                                     R"(<Configuration><Bone boneRef="v1" position="5,5,5"/></Configuration>)")));
    const Part& copy = *InBrickOf(other, 0, 0)->Parts[0];
    EXPECT_EQ(copy.Bones()[0]->PersistentId, "k1");
    EXPECT_EQ(copy.Bones()[0]->Transformation.Position.Value, Vector3(1, 0, 0));
}

// Reads one document as version 8 and as version 9, to show that per-instruction overrides are a
// matter of the version alone.
TEST(V9ReaderTest, Version8ReadsReferencesInTheDocumentAndSkipsOverrides)
{
    const std::string bis = OneBi(R"(<Step uuid="s"><In brickRef="b1"/><Removed><Brick brickRef="b1"/></Removed></Step>)",
                                  R"(<Configuration><Part partRef="p1" decoration="d9;1:x"/></Configuration>)");
    Experience v8 = Read(UuidDoc(8, OverrideBricks, bis));
    Brick* brick = InBrickOf(v8, 0, 0);
    // In version 8 the step gets the document's own brick, so OriginalBrick is null and the
    // decoration is still d1, although the "Configuration" asks for d9.
    EXPECT_EQ(brick->OriginalBrick, nullptr);
    EXPECT_EQ(brick->Parts[0]->Decorations[0].Name, "d1");
    EXPECT_EQ(v8.Root().Steps[0]->View->RemovedBricks[0]->Brick, brick);
    // A "Variant" child adds nothing in version 8.
    EXPECT_EQ(brick->Parts[0]->StoredShapes(), std::vector<Identifier>{Identifier(5, "1")});

    // Version 9 applies the same override to a copy that the view's reference resolves to.
    Experience v9 = Read(UuidDoc(9, OverrideBricks, bis));
    Brick* removed = v9.Root().Steps[0]->View->RemovedBricks[0]->Brick;
    EXPECT_NE(removed->OriginalBrick, nullptr);
    // The step's "In" and the view's "Removed" resolve separately, yet both must find the one copy
    // made for this instruction.
    EXPECT_EQ(removed, InBrickOf(v9, 0, 0));
    EXPECT_EQ(removed->Parts[0]->Decorations[0].Name, "d9");
}

// Covers references to things that are read later or in another instruction, which cannot be
// resolved at the point where they appear.
TEST(V9ReaderTest, DeferredReferencesResolveAfterAllInstructions)
{
    const std::string bricks = R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/></Bricks>)";
    const std::string bis =
        OneBi(R"(<Step uuid="s1"><MultiBuild name="m1" masterSubBuildRef="later"><MultiBuildBrick actualBrickRef="b1" originalBrickRef="b2"/></MultiBuild></Step>
                 <Step uuid="s2"><MultiBuild name="m2" masterSubBuildRef="later"><MultiBuildBrick actualBrickRef="b2" originalBrickRef="b1"/></MultiBuild></Step>)",
              "", "") +
        R"(<BuildingInstruction uuid="bi2"><Steps><Step uuid="t1"><SubBuild uuid="later" name="L"><Step uuid="l1"/></SubBuild></Step></Steps>
             <VisibilityRanges><VisibilityRange name="r" visibilityState="Hidden" startStepRef="s1" endStepRef="">
               <Brick brickRef="b1"/><Brick/><Brick brickRef="zz"/></VisibilityRange></VisibilityRanges>
           </BuildingInstruction>)";
    Experience e = Read(UuidDoc(9, bricks, bis));
    const SubBuild& later = *e->BuildingInstructions[1]->RootSubBuild->Steps[0]->SubBuilds[0];
    // A multibuild is filed under its master sub-build and not where it is written: both stand in
    // the first instruction but end up on "later" in the second. They keep their document order,
    // m1 before m2.
    ASSERT_EQ(later.MultiBuilds.size(), 2u);
    EXPECT_EQ(later.MultiBuilds[0]->Name, "m1");
    EXPECT_EQ(later.MultiBuilds[1]->Name, "m2");
    EXPECT_EQ(later.MultiBuilds[0]->Master, &later);
    const VisibilityRange& range = *e->BuildingInstructions[1]->VisibilityRanges[0];
    // The range belongs to the second instruction but starts at a step of the first, so step ids
    // are looked up across the whole document. An empty endStepRef leaves that end null.
    EXPECT_EQ(range.StartStep, e.Root().Steps[0]);
    EXPECT_EQ(range.EndStep, nullptr);
    // Of the three "Brick" elements one has no reference and one names an unknown brick; both are
    // dropped silently.
    EXPECT_EQ(range.Bricks.size(), 1u);
    EXPECT_EQ(range.State, VisibilityRange::VisibilityState::Hidden);
}

// A read through the factory frees each instruction's elements once it is read, but not those of
// an instruction whose visibility ranges still wait for steps read later: here the range's
// element lies among thousands of others that fill the parser's memory pages on both sides, so
// that freeing the instruction would free the range's memory before the range resolves (the
// sanitizer build reports that read). Read apart and in place, the range resolves in full, as
// it does where the reader frees nothing; the next instruction, which has no ranges, is read as
// usual.
TEST(V9ReaderTest, VisibilityRangesResolveAfterTheirInstructionIsRead)
{
    // The reader has no use for the "Notes" elements; they only take up memory. The same text is
    // placed before and after the range.
    std::string filler = "<Notes>";
    for (int i = 0; i < 4000; ++i)
        filler += "<Note n='" + std::to_string(i) + "'/>";
    filler += "</Notes>";
    const std::string bricks = R"(<Bricks><Brick uuid="b1"/><Brick uuid="b2"/></Bricks>)";
    const std::string bis =
        R"(<BuildingInstruction uuid="big"><Steps><Step uuid="s1"><In brickRef="b1"/></Step></Steps>)" +
        filler +
        R"(<VisibilityRanges><VisibilityRange name="r" visibilityState="Hidden" startStepRef="s1" endStepRef="t1">
             <Brick brickRef="b2"/><Brick brickRef="b1"/></VisibilityRange></VisibilityRanges>)" +
        filler +
        R"(</BuildingInstruction><BuildingInstruction uuid="next"><Steps><Step uuid="t1"><In brickRef="b2"/></Step></Steps>
           </BuildingInstruction>)";
    const std::string xml = UuidDoc(9, bricks, bis);
    // Runs the same checks on each way of reading, with `how` naming the one that failed. An
    // ASSERT inside returns only from this lambda, so the remaining ways are still checked.
    auto check = [](BuildingExperience& e, const char* how)
    {
        ASSERT_EQ(e.BuildingInstructions.size(), 2u) << how;
        const BuildingInstruction& big = *e.BuildingInstructions[0];
        const BuildingInstruction& next = *e.BuildingInstructions[1];
        ASSERT_EQ(big.VisibilityRanges.size(), 1u) << how;
        const VisibilityRange& range = *big.VisibilityRanges[0];
        EXPECT_EQ(range.Name, "r") << how;
        EXPECT_EQ(range.StartStep, big.RootSubBuild->Steps.at(0)) << how;
        // Step t1 is in the next instruction, so the range cannot be finished until that one has
        // been read. This is what keeps the elements of the first in use.
        EXPECT_EQ(range.EndStep, next.RootSubBuild->Steps.at(0)) << how;
        std::vector<std::string> ids;
        for (const Brick* brick : range.Bricks)
            ids.push_back(std::string(*brick->PersistentId));
        EXPECT_EQ(ids, (std::vector<std::string>{"b2", "b1"})) << how;
        EXPECT_EQ(*next.RootSubBuild->Steps.at(0)->InBricks.at(0)->Brick->PersistentId, "b2") << how;
    };
    // The parsed document is a member of RawRead and stays alive with it, so this run is the
    // baseline in which the range's elements cannot be gone.
    RawRead<Kordl9Loader> whole(xml);
    whole.Run();
    check(*whole.Experience, "nothing freed");
    // The temporary result lives until the end of the full statement, so the reference passed to
    // check stays valid during the call.
    check(*Read(xml).Value, "apart");
    std::pair<int32_t, int32_t> version;
    // A fresh string is handed over, since an in-place parse changes its text; `xml` itself must
    // stay intact.
    check(*BuildingExperienceFactory::Create(std::string(xml), version,
                                             BuildingExperienceFactory::Options::None),
          "in place");
}

// Ids read from a document parsed in place are filed as places in its text. Ids that are
// prefixes of each other, ids with a character reference (decoded in place, so shorter than
// their text) and ids with blanks around them resolve the same as from a document parsed apart,
// and a repeated id is refused both ways.
TEST(V9ReaderTest, IdsResolveAlikeInPlaceAndApart)
{
    // The last id is written "&#x62;2": character 0x62 is "b", so it decodes to b2. The id " sp "
    // has blanks that belong to it and must not be trimmed.
    const std::string bricks = R"(<Bricks><Brick uuid="b"/><Brick uuid="b1"/><Brick uuid="b10"/>
        <Brick uuid="a&amp;b"/><Brick uuid=" sp "/><Brick uuid="&#x62;2"/></Bricks>)";
    // The reference "a&#38;b" spells the ampersand differently from the brick's "a&amp;b". They
    // match only if decoded values are compared and not the text as written.
    const std::string bis =
        OneBi(R"(<Step uuid="s"><In brickRef="b10"/><In brickRef="a&#38;b"/><In brickRef=" sp "/>
        <In brickRef="b"/><In brickRef="b2"/><In brickRef="b1"/><In brickRef="sp"/><In brickRef="b100"/></Step>)");
    const std::string xml = UuidDoc(9, bricks, bis);
    // An "In" whose reference resolves to nothing keeps its entry with a null brick, shown as
    // "(none)", so the result lines up one to one with the references.
    auto inBricks = [](const Experience& e)
    {
        std::vector<std::string> ids;
        for (const InBrick* in : e.Root().Steps[0]->InBricks)
            ids.push_back(in->Brick ? std::string(*in->Brick->PersistentId) : "(none)");
        return ids;
    };
    // Two misses are expected: "sp" lacks the blanks of " sp ", and "b100" extends the known id
    // b10 without being equal to it.
    const std::vector<std::string> expected = {"b10", "a&b", " sp ", "b", "b2", "b1", "(none)", "(none)"};
    EXPECT_EQ(inBricks(Read(xml)), expected);
    Experience inPlace;
    // Filled in by hand because Read takes a view of the text, whereas this call gives the factory
    // a string of its own to parse in place.
    inPlace.Value = BuildingExperienceFactory::Create(std::string(xml), inPlace.Version,
                                                      BuildingExperienceFactory::Options::None);
    EXPECT_EQ(inBricks(inPlace), expected);

    // "b&#49;" decodes to b1, because character 49 is "1". The repetition shows only after
    // decoding, so comparing the raw text would let it through.
    const std::string repeated =
        UuidDoc(9, R"(<Bricks><Brick uuid="b1"/><Brick uuid="b&#49;"/></Bricks>)", OneBi(""));
    EXPECT_THROW(Read(repeated), FormatException);
    std::pair<int32_t, int32_t> version;
    EXPECT_THROW(BuildingExperienceFactory::Create(std::string(repeated), version,
                                                   BuildingExperienceFactory::Options::None),
                 FormatException);
}

// A load that fails halfway must not leave state behind in the reader.
TEST(V9ReaderTest, FailedReadLeavesTheReaderClean)
{
    // The "Explode" has no uuid, so the failure comes while steps are being read, after the bricks
    // have been registered. RawRead keeps the reader within reach once the error is thrown.
    RawRead<Kordl9Loader> read(UuidDoc(9, OverrideBricks, OneBi(R"(<Step uuid="s"><Explode/></Step>)")));
    EXPECT_THROW(read.Run(), FormatException);
    // Queued actions refer to elements and objects of the failed read, so none may be left to run
    // later.
    EXPECT_EQ(read.Reader.QueuedActionCount(), 0u);
    EXPECT_TRUE(read.Reader.Loaded().bricks().empty());
}

// Nesting far past the limit must end in a normal load error and not run on into ever deeper
// recursion.
TEST(V9ReaderTest, NestingIsBounded)
{
    // 80 levels are well past the limit of 64. The number in each id keeps them unique, so a
    // duplicate-key error cannot come first.
    std::string open, close;
    for (int i = 0; i < 80; ++i)
    {
        open += "<GraphNode uuid=\"g" + std::to_string(i) + "\">";
        close += "</GraphNode>";
    }
    EXPECT_EQ(FormatError(UuidDoc(9, "", OneBi(""), "<BIGraph>" + open + close + "</BIGraph>")),
              "Graph nodes nested deeper than 64 levels");
    // One level of this nesting takes two elements, a step and the sub-build inside it, and the
    // limit counts the sub-builds.
    std::string steps, end;
    for (int i = 0; i < 80; ++i)
    {
        steps += "<Step uuid=\"s" + std::to_string(i) + "\"><SubBuild uuid=\"b" + std::to_string(i) + "\">";
        end += "</SubBuild></Step>";
    }
    EXPECT_EQ(FormatError(UuidDoc(9, "", OneBi(steps + end))), "Sub-builds nested deeper than 64 levels");
}

// Each kind of nesting admits its deepest level, 64, whether or not the deepest element has
// children of its own, and refuses one level more.
TEST(V9ReaderTest, NestingBoundsAdmitTheirDeepestLevel)
{
    const std::string bricks = R"(<Bricks><Brick uuid="b"><Part uuid="p"/></Brick></Bricks>)";
    // `open` must stop inside the uuid attribute, because the level number and the closing quote
    // and bracket are added here. With 2 levels and the graph node text this gives nodes g0 and
    // g1, one inside the other, followed by two closing tags.
    auto nested = [](int levels, const std::string& open, const std::string& close)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += open + std::to_string(i) + "\">";
        for (int i = 0; i < levels; ++i)
            text += close;
        return text;
    };
    auto explodes = [&](int n)
    {
        return UuidDoc(9, bricks,
                       OneBi("<Step uuid=\"s\">" + nested(n, "<Explode uuid=\"e", "</Explode>") + "</Step>"));
    };
    auto graph = [&](int n)
    {
        return UuidDoc(9, bricks, OneBi(""), "<BIGraph>" + nested(n, "<GraphNode uuid=\"g", "</GraphNode>") + "</BIGraph>");
    };
    // Cannot use `nested`, since each level needs two elements with ids of their own. The extra
    // "leaf" step gives the deepest sub-build a child, while the deepest elements of the other
    // kinds have none.
    auto subBuilds = [&](int n)
    {
        std::string steps;
        for (int i = 0; i < n; ++i)
            steps += "<Step uuid=\"s" + std::to_string(i) + "\"><SubBuild uuid=\"b" + std::to_string(i) + "\">";
        steps += "<Step uuid=\"leaf\"/>";
        for (int i = 0; i < n; ++i)
            steps += "</SubBuild></Step>";
        return UuidDoc(9, bricks, OneBi(steps));
    };
    auto builds = [&](int n)
    {
        // The builds need a "Configuration" around them and go before the instructions. The
        // instruction itself is empty, so nothing else here can reach a limit.
        return UuidDoc(9, bricks + R"(<Configurations><Configuration type="design">)" +
                              nested(n, "<Build uuid=\"u", "</Build>") + "</Configuration></Configurations>",
                       OneBi(""));
    };
    const struct
    {
        const char* kind;
        // The lambdas differ in type, so std::function is what lets them share one table. They
        // refer to `bricks` and `nested` by reference, so the table must not outlive this test.
        std::function<std::string(int)> doc;
        const char* message;
    } cases[] = {
        {"explodes", explodes, "Explodes nested deeper than 64 levels"},
        {"graph nodes", graph, "Graph nodes nested deeper than 64 levels"},
        {"sub-builds", subBuilds, "Sub-builds nested deeper than 64 levels"},
        {"builds", builds, "Builds nested deeper than 64 levels"},
    };
    for (const auto& c : cases)
    {
        // 64 and 65 pin the limit from both sides. For sub-builds this also shows that the
        // instruction's root is not counted: 64 levels below it still load.
        EXPECT_NO_THROW(Read(c.doc(64))) << c.kind;
        EXPECT_EQ(FormatError(c.doc(65)), c.message) << c.kind;
    }
}
}  // namespace
}  // namespace QuibTest
