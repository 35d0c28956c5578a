// Model queries: brick kinds and keys, part tests, explode traversals, orderings and
// engine conversions; step-tree walks, sub-build searches and bag questions; the
// authoring validator.
#include <cmath>
#include <span>

#include "TestSupport.h"
#include "instructions/Flow/KordlValidator.h"
#include "instructions/Log.h"
#include "instructions/Queries/BrickQueries.h"
#include "instructions/Queries/StepQueries.h"

namespace QuibTest
{
namespace
{
using ModelSDK = VEXO::ModelSDK::BrickExtensions;
using VEXO::ModelSDK::SubBuildExtensions;

// Collects the library log while alive.
struct LogCapture
{
    std::vector<std::string> Messages;
    // The registered function captures this object's address, so a capture has to stay where it
    // was built: a copy or a move would leave the log writing into the first object.
    LogCapture()
    {
        Log::Delegate.push_back([this](Log::Severity, const std::string& m) { Messages.push_back(m); });
    }
    // Removes the last entry of the delegate list, whichever that is. Captures therefore have to
    // end in the reverse order of their making, which block scope gives, and a delegate added
    // during one has to be gone before it ends.
    ~LogCapture() { Log::Delegate.pop_back(); }
};

// Wraps brick markup in a whole document whose one building instruction has no steps, enough for
// queries that look at bricks alone. The tests take plain pointers and references into the result,
// so it has to outlive them.
std::unique_ptr<Model> Bricks(const std::string& bricks)
{
    return ModelFactory::Create(Doc(9, 0, "<Bricks>" + bricks + "</Bricks><BuildingInstructions><BuildingInstruction uuid=\"bi\"><Steps/></BuildingInstruction></BuildingInstructions>"));
}

TEST(BrickQueryTest, KindsAndKeys)
{
    // The first two bricks share design, materials and decorations, and differ in the first part's
    // variant (7 against 0) and in the brief id that just the first one has. That separates keys
    // made from looks from keys made from variants. The two stickers share a design and a sheet
    // number but not an image.
    auto m = Bricks(R"(
        <Brick uuid="plain" designID="301;1" decorationBriefId="55;1">
          <Part uuid="p1" designID="301;1" variantID="7;1" materials="5:ShinyPlastic" decoration="d1;1:s"/>
          <Part uuid="p2" designID="302;1" materials="9:MattePlastic,3:Rubber" decoration="d2;1:t"/>
        </Brick>
        <Brick uuid="twin" designID="301;1"><Part uuid="t1" designID="301;1" variantID="0;1" materials="5:ShinyPlastic" decoration="d1;1:s"/>
          <Part uuid="t2" designID="302;1" materials="9:MattePlastic,3:Rubber" decoration="d2;1:t"/></Brick>
        <Brick uuid="st" designID="99;1"><Part uuid="ps" partType="Sticker" designID="99;1" decoration="4711_3:front"/></Brick>
        <Brick uuid="st2" designID="99;1"><Part uuid="ps2" partType="Sticker" designID="99;1" stickerSheetId="4711;9" decoration="other_3:front"/></Brick>
        <Brick uuid="flex" designID="400;1"><Part uuid="pf" partType="Flex" designID="400;1"/></Brick>)");
    // A shader value without a name (no file can hold one; the key still writes it).
    for (Brick* b : {m->Bricks[0], m->Bricks[1]})
        b->Parts[1]->Surfaces[1].ShaderId = static_cast<SurfaceDescription::Shader>(11);
    // The names follow the order of the markup, so a brick inserted there shifts these indexes.
    const Brick& plain = *m->Bricks[0];
    const Brick& twin = *m->Bricks[1];
    const Brick& sticker = *m->Bricks[2];
    const Brick& sticker2 = *m->Bricks[3];
    const Brick& flex = *m->Bricks[4];

    EXPECT_TRUE(ModelSDK::IsVariantBrick(plain));
    EXPECT_FALSE(ModelSDK::IsStickerBrick(plain));
    EXPECT_TRUE(ModelSDK::IsStickerBrick(sticker));
    EXPECT_TRUE(ModelSDK::IsFlexBrick(flex));
    // This sticker has no sheet attribute, so the number comes from its decoration: image "4711_3"
    // gives sheet 4711, with the second half of the identifier unset rather than empty.
    EXPECT_EQ(ModelSDK::GetStickerSheet(sticker), Identifier(4711, std::nullopt));
    EXPECT_EQ(ModelSDK::GetStickerSheet(plain), Identifier());
    // The decoration text splits at the colon: "4711_3:front" has the image id "4711_3", and
    // "front" is no part of it.
    EXPECT_EQ(ModelSDK::GetStickerDecorationDescription(sticker).ImageId, "4711_3");

    // All surface segments of all parts come before the decoration segments; an unnamed
    // shader value is written as its number.
    const std::string colors = "_5:ShinyPlastic_9:MattePlastic_3:11_d1:s_d2:t";
    // The revision of a decoration does not reach the key: "d1;1:s" becomes "_d1:s".
    EXPECT_EQ(ModelSDK::GetColorIdentifier(plain), colors);
    // A sticker's colour key is an underscore and the brick's own id, so two stickers with
    // different ids do not count as similar even when design and sheet number agree, as the check
    // on the two stickers below shows.
    EXPECT_EQ(ModelSDK::GetColorIdentifier(sticker), "_st");
    EXPECT_TRUE(ModelSDK::HasSimilarColorWith(plain, twin));
    EXPECT_FALSE(ModelSDK::HasSimilarColorWith(sticker, sticker2));
    EXPECT_EQ(ModelSDK::UniqueEOPTag(plain), "301" + colors);
    // Built from design 99, sheet 4711 and image "4711_3". The second sticker takes its sheet from
    // the attribute "4711;9", of which the key keeps 4711 and drops the 9.
    EXPECT_EQ(ModelSDK::UniqueEOPTag(sticker), "99_4711_4711_3");
    EXPECT_EQ(ModelSDK::UniqueEOPTag(sticker2), "99_4711_other_3");

    // The resource tag: design, each non-zero variant, then the brief id with no separator.
    EXPECT_EQ(ModelSDK::ResourceTag(plain), "301_755");
    // A variant number of 0 adds nothing, and there is no brief id, so the design is left alone.
    EXPECT_EQ(ModelSDK::ResourceTag(twin), "301");
    EXPECT_EQ(ModelSDK::ResourceTag(flex), "400");
    EXPECT_EQ(ModelSDK::ResourceTag(sticker), "st");

    // The variant number wins where the part has one (7). The second part of the same brick has
    // none and falls back to its own design, 302; a sticker answers with the brick's id.
    EXPECT_EQ(ModelSDK::GetBrickPartInstanceID(plain, *plain.Parts[0]), "7");
    EXPECT_EQ(ModelSDK::GetBrickPartInstanceID(plain, *plain.Parts[1]), "302");
    EXPECT_EQ(ModelSDK::GetBrickPartInstanceID(sticker, *sticker.Parts[0]), "st");
    // The variant test looks at the first part: a brick whose first part has no variant
    // uses the design id even for a part with a variant.
    auto mixed = Bricks(R"(<Brick uuid="m" designID="1;1"><Part uuid="a" designID="10;1"/><Part uuid="b" designID="11;1" variantID="12;1"/></Brick>)");
    EXPECT_EQ(ModelSDK::GetBrickPartInstanceID(*mixed->Bricks[0], *mixed->Bricks[0]->Parts[1]), "11");

    // The twin comes last and has the same key as the first brick, so it is the one dropped. The
    // flex brick between them shows that the survivors keep their input order.
    std::vector<Brick*> list{m->Bricks[0], m->Bricks[4], m->Bricks[1]};
    EXPECT_EQ(ModelSDK::GetUniques(list), (std::vector<Brick*>{m->Bricks[0], m->Bricks[4]}));
}

TEST(BrickQueryTest, BrickWithoutPartsAndPartWithoutBonesGiveNeutralAnswers)
{
    // Two different gaps: the first brick has no parts at all, the second has a part without
    // bones, design or variant.
    auto m = Bricks(R"(<Brick uuid="empty" designID="301;1" decorationBriefId="8;1"/><Brick uuid="b"><Part uuid="p"/></Brick>)");
    const Brick& empty = *m->Bricks[0];
    // Starts after the model is built, so messages from reading the document are not in the count
    // below.
    LogCapture log;
    EXPECT_FALSE(ModelSDK::IsStickerBrick(empty));
    EXPECT_FALSE(ModelSDK::IsFlexBrick(empty));
    EXPECT_FALSE(ModelSDK::IsVariantBrick(empty));
    EXPECT_EQ(ModelSDK::GetStickerSheet(empty), Identifier());
    EXPECT_EQ(ModelSDK::GetStickerDecorationDescription(empty), DecorationDescription());
    EXPECT_EQ(ModelSDK::GetColorIdentifier(empty), "");
    // With no colour segments to add, the key is the bare design number.
    EXPECT_EQ(ModelSDK::UniqueEOPTag(empty), "301");
    // Design 301 and brief id 8 run together, as there is no variant to stand between them.
    EXPECT_EQ(ModelSDK::ResourceTag(empty), "3018");
    // The part has no design id, and the missing number is written as 0 rather than as empty text.
    EXPECT_EQ(ModelSDK::GetBrickPartInstanceID(empty, *m->Bricks[1]->Parts[0]), "0");
    EXPECT_FALSE(PartExtensions::HasTransformation(*m->Bricks[1]->Parts[0]));
    // Ten queries run since the capture began and ten messages are expected in total, so a warning
    // added to or lost from one of them shows up here.
    EXPECT_EQ(log.Messages.size(), 10u);
    EXPECT_EQ(log.Messages.front(), "IsStickerBrick: brick empty has no parts");
    // Asking leaves the part as it was: no (empty) bone list is stored for its shape, which the
    // model's text would then show and a later AddVariantBones of that shape would refuse.
    EXPECT_TRUE(m->Bricks[1]->Parts[0]->StoredShapes().empty());
}

TEST(BrickQueryTest, PartTransformationTest)
{
    struct Case
    {
        // Attributes pasted into the Bone element as they are; they also serve as the label when a
        // case fails.
        const char* bone;
        bool moved;
    };
    // A quaternion holds the sine and cosine of half the turn, so the factor is pi/360 and not
    // pi/180: 0.05 degrees gives about 0.000436 radians.
    const float half = 0.05f * 0.0087266462f;  // half of 0.05 degrees, in radians
    const float small = -0.01f * 0.0087266462f;
    // std::to_string writes six decimals, so the document holds 0.000436 and 1.000000 here, and
    // -0.000087 for the smaller turn. Both stay non-zero after that rounding; a turn some two
    // hundred times smaller than the second would be written as no turn at all.
    const std::string turn005 = "rotation=\"" + std::to_string(std::sin(half)) + ",0,0," + std::to_string(std::cos(half)) + "\"";
    const std::string turnMinus001 =
        "rotation=\"" + std::to_string(std::sin(small)) + ",0,0," + std::to_string(std::cos(small)) + "\"";
    // The position cases lie on both sides of the tolerance: 0.002 counts as moved and 0.0005 in
    // the other direction does not. The rotation cases show that size alone does not decide, since
    // the smaller turn is the one reported.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"position=\"0,0,0\"", false},
        {"position=\"0.002,0,0\"", true},
        {"position=\"-0.0005,0,0\"", false},
        {turn005, false},       // 0.05 degrees: 0.0025 squared
        {turnMinus001, true},   // -0.01 degrees becomes 359.99
    };
    for (const auto& [bone, moved] : cases)
    {
        auto m = Bricks("<Brick uuid=\"b\"><Part uuid=\"p\"><Bone uuid=\"k\" " + bone + "/></Part></Brick>");
        EXPECT_EQ(PartExtensions::HasTransformation(*m->Bricks[0]->Parts[0]), moved) << bone;
    }
}

TEST(BrickQueryTest, ExplodesOrderingsAndConversions)
{
    // The first explode nests two levels deep (e1 holds e2, which holds e3), with the variant on
    // the middle level. The second, e4, is flat and has the arrow.
    Experience e = Read(Doc(9, 0, R"(<Bricks><Brick uuid="b"><Part uuid="p1"><Bone uuid="k"/></Part><Part uuid="p2"/><Part uuid="p3"/><Part uuid="p4"/></Brick></Bricks>
        <BuildingInstructions><BuildingInstruction uuid="bi"><Steps><Step uuid="s">
          <Explode uuid="e1"><Part partRef="p1"/><Part partRef="p2"/>
            <Explode uuid="e2"><Part partRef="p3"/><PartVariant partRef="p3" variantID="9;1"/><Explode uuid="e3"><Part partRef="p4"/></Explode></Explode>
          </Explode>
          <Explode uuid="e4"><Part partRef="p1"/><Arrow boneRef="k"/></Explode>
        </Step></Steps></BuildingInstruction></BuildingInstructions>)"));
    const auto& explosions = e.Root().Steps[0]->View->Explosions;
    // Starts with the part of e4, so the call below has something in the vector that it must leave
    // in place.
    std::vector<ExplodedPart*> parts{explosions[1]->ExplodedParts[0]};
    VEXO::ModelSDK::ExplodeExtension::GetExplodedParts(*explosions[0], parts);
    ASSERT_EQ(parts.size(), 5u);  // appended, not cleared
    std::vector<std::string> ids;
    for (const ExplodedPart* p : parts)
        ids.push_back(p->Part->PersistentId);
    // The first p1 is the entry put in beforehand. The rest come from the nested tree, an
    // explode's own parts before those of the explodes inside it. p3 appears once although both a
    // Part and a PartVariant element name it.
    EXPECT_EQ(ids, (std::vector<std::string>{"p1", "p1", "p2", "p3", "p4"}));
    // The variant sits in e2, so a yes for e1 means that nested explodes are searched too.
    EXPECT_TRUE(VEXO::ModelSDK::ExplodeExtension::HasVariants(*explosions[0]));
    EXPECT_FALSE(VEXO::ModelSDK::ExplodeExtension::HasArrows(*explosions[0]));
    EXPECT_TRUE(VEXO::ModelSDK::ExplodeExtension::HasArrows(*explosions[1]));
    // Index 3 is p3: the variant from its second element ends up on the same entry as the part.
    EXPECT_EQ(ExplodedPartExtension::GetVariant(*parts[3]), Identifier(9, "1"));

    // The number decides first, and the text breaks a tie. "a" sorts before "B", which a plain
    // byte comparison would reverse, and an unset text sorts before an empty one.
    EXPECT_EQ(IdentifierExtension::CompareTo(Identifier(1, "b"), Identifier(2, "a")), -1);
    EXPECT_EQ(IdentifierExtension::CompareTo(Identifier(2, "b"), Identifier(2, "a")), 1);
    EXPECT_EQ(IdentifierExtension::CompareTo(Identifier(2, "a"), Identifier(2, "B")), -1);
    EXPECT_EQ(IdentifierExtension::CompareTo(Identifier(2, "a"), Identifier(2, "a")), 0);
    EXPECT_EQ(IdentifierExtension::CompareTo(Identifier(2, std::nullopt), Identifier(2, "")), -1);
    // Shaders do not take part in the order, so a result of 0 means the same colour number and not
    // equal surfaces.
    EXPECT_EQ(SurfaceDescriptionExtension::CompareTo({5, SurfaceDescription::Shader::Rubber},
                                                     {5, SurfaceDescription::Shader::Glitter}),
              0);
    EXPECT_EQ(SurfaceDescriptionExtension::CompareTo({6, SurfaceDescription::Shader::Rubber}, {5, {}}), 1);
    EXPECT_EQ(SurfaceDescriptionExtension::CompareTo({4, SurfaceDescription::Shader::Rubber}, {5, {}}), -1);

    // The plain vector and quaternion conversions keep the signs; the mirroring belongs to the
    // matrix conversion below.
    EXPECT_EQ(QUIBExtensions::ToPluvoVector3(Vector3(1, 2, 3)), Engine::Vector3(1, 2, 3));
    const Engine::Quaternion q = QUIBExtensions::ToPluvoQuaternion(Quaternion(0.1f, 0.2f, 0.3f, 0.9f));
    EXPECT_EQ(q.x, 0.1f);
    EXPECT_EQ(q.w, 0.9f);
    // The engine matrix uses the mirrored frame: X of the position is negated.
    const Engine::Matrix4x4 m = QUIBExtensions::ToTRSMatrix4x4(Transformation(Vector3(1, 2, 3), Quaternion(0, 0, 0, 1)));
    // Sending the origin through the matrix leaves just its translation, so the sign of X can be
    // checked apart from the rotation.
    EXPECT_EQ(m.MultiplyPoint(Engine::Vector3(0, 0, 0)), Engine::Vector3(-1, 2, 3));
}

// --- step walks and bags ---

const char* StepBricks = R"(<Bricks>
    <Brick uuid="b1" designID="1234;1"><Part uuid="p1" designID="1234;1"/></Brick>
    <Brick uuid="b2" designID="2000;1"><Part uuid="p2" partType="Sticker" decoration="1_2:x"/></Brick>
    <Brick uuid="b3" designID="3000;1"><Part uuid="p3"/></Brick>
    <Brick uuid="b4" designID="1234;2"><Part uuid="p4"/></Brick>
    <Brick uuid="l1"/><Brick uuid="l2"/>
  </Bricks>
  <Bags>
    <NumberedBag uuid="bag1" name="1"><Brick brickRef="b1"/></NumberedBag>
    <NumberedBag uuid="bag2" name="2"><Brick brickRef="b3"/><Brick brickRef="b2"/></NumberedBag>
    <LooseBag uuid="loose"><Brick brickRef="l1"/><Brick brickRef="l2"/><Brick brickRef="l1"/></LooseBag>
  </Bags>)";

// The step document shared by the walk and bag tests. Many expected lists there depend on its
// exact order of bricks, steps and explodes, so a change here has to be traced through both tests.
std::string StepTree()
{
    // S1 mounts A and the empty B, and repeats A as a multi-build in which b3 takes the place of
    // b2. A has steps A1, which mounts AA, and A2, plus a start-image view with a variant of its
    // own. S2 stands beside S1. Brick l1 is brought in three times, by S1, A1 and S2, which the
    // loose-brick test relies on.
    return Doc(9, 0, std::string(StepBricks) + R"(<BuildingInstructions><BuildingInstruction uuid="bi"><Steps>
        <Step uuid="S1" name="S1"><In brickRef="l1"/><In brickRef="b1"/>
          <SubBuild uuid="A" name="A">
            <Step uuid="A1" name="A1"><In brickRef="b2"/><In brickRef="l1"/>
              <SubBuild uuid="AA" name="deep"><Step uuid="AA1" name="AA1"><In brickRef="b4"/></Step></SubBuild></Step>
            <Step uuid="A2" name="A2"><Explode uuid="ea"><Part partRef="p2"/><PartVariant partRef="p2" variantID="7;1"/></Explode></Step>
            <StartImageView name="start"><Explode uuid="es"><Part partRef="p2"/><PartVariant partRef="p2" variantID="8;1"/></Explode></StartImageView>
          </SubBuild>
          <SubBuild uuid="B" name="B"/>
          <MultiBuild masterSubBuildRef="A"><MultiBuildBrick actualBrickRef="b3" originalBrickRef="b2"/></MultiBuild>
        </Step>
        <Step uuid="S2" name="S2"><Behaviors><noEOP/><skipAllTransition/></Behaviors><In brickRef="b3"/><In brickRef="l2"/><In brickRef="l1"/>
          <Explode uuid="e2"><Part partRef="p3"/></Explode><Explode uuid="e3"><Part partRef="p3"/><Part partRef="p1"/></Explode></Step>
      </Steps></BuildingInstruction></BuildingInstructions>)");
}

// A step without a name becomes an empty text, so the list keeps one entry per step.
std::vector<std::string> Names(std::span<Step* const> steps)
{
    std::vector<std::string> names;
    for (const Step* s : steps)
        names.push_back(s->Name.value_or(""));
    return names;
}

// A null brick is written as "null" and a brick without an id as empty text, so a failure tells
// the two apart.
std::vector<std::string> BrickIds(const std::vector<Brick*>& bricks)
{
    std::vector<std::string> ids;
    for (const Brick* b : bricks)
        ids.push_back(b ? b->PersistentId.value_or("") : "null");
    return ids;
}

TEST(StepQueryTest, WalksAndSearches)
{
    Experience e = Read(StepTree());
    SubBuild* root = &e.Root();
    const Step& s1 = *root->Steps[0];
    SubBuild* a = s1.SubBuilds[0];
    // A sub-build's steps come before the step that mounts it: AA1 before A1, and A1 and A2 before
    // S1.
    EXPECT_EQ(Names(SubBuildExtensions::GetSubBuildSteps(root)), (std::vector<std::string>{"AA1", "A1", "A2", "S1", "S2"}));
    EXPECT_EQ(Names(SubBuildExtensions::GetSubBuildSteps(root)), Names(root->ChronologicalSteps));
    EXPECT_TRUE(SubBuildExtensions::GetSubBuildSteps(nullptr).empty());
    // Here the outer step goes first, unlike the step list above: l1 and b1 from S1, then b2 and
    // l1 from A1, b4 from AA1, and last b3 from the multi-build. Repeats are kept.
    EXPECT_EQ(BrickIds(StepExtensions::GetBricks(s1)), (std::vector<std::string>{"l1", "b1", "b2", "l1", "b4", "b3"}));
    // Leaves out the step's own bricks and also the multi-build's b3.
    EXPECT_EQ(BrickIds(StepExtensions::GetBricksFromSubbuilds(s1)), (std::vector<std::string>{"b2", "l1", "b4"}));
    EXPECT_EQ(BrickIds(SubBuildExtensions::GetBricks(a)), (std::vector<std::string>{"b2", "l1", "b4"}));
    // The text is matched against the design number, not the brick's id, which is why "b1" finds
    // nothing. Both b1 and b4 have design 1234; b1 comes first in the walk and is returned.
    EXPECT_EQ(SubBuildExtensions::GetBrickById(root, "1234"), e.Root().Steps[0]->InBricks[1]->Brick);
    EXPECT_EQ(SubBuildExtensions::GetBrickById(root, "b1"), nullptr);
    EXPECT_EQ(SubBuildExtensions::GetParts(a).size(), 2u);  // p2 and p4; l1 has no parts

    // "root", an empty id and an unset id all lead to the root here. "root" is not a name for
    // wherever the search starts, though: asked of A, further down, it finds nothing.
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(root, std::string("root")), root);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(root, std::string("")), root);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(root, std::nullopt), root);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(root, std::string("AA")), a->Steps[0]->SubBuilds[0]);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(root, std::string("nothing")), nullptr);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildById(a, std::string("root")), nullptr);
    EXPECT_EQ(SubBuildExtensions::GetSubBuildByName(root, std::string("deep")), a->Steps[0]->SubBuilds[0]);
    EXPECT_EQ(SubBuildExtensions::GetTopLevelSubBuild(root, "B"), s1.SubBuilds[1]);
    // The index counts from zero over the sub-builds mounted by the root's steps: A is 0 and B is
    // 1. An unknown id gives -1.
    EXPECT_EQ(SubBuildExtensions::GetPathIndex(root, "B"), 1);
    EXPECT_EQ(SubBuildExtensions::GetPathIndex(root, "Z"), -1);
    std::vector<SubBuild*> all;
    SubBuildExtensions::GetAllSubBuilds(root, all);
    // A, AA and B. The root itself is not in the list, and the multi-build adds no entry.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1]->Name, "deep");

    // An empty sub-build: neutral answers and a warning.
    LogCapture log;
    EXPECT_EQ(SubBuildExtensions::GetTopLevelSubBuild(s1.SubBuilds[1], "x"), nullptr);
    EXPECT_EQ(SubBuildExtensions::GetPathIndex(s1.SubBuilds[1], "x"), -1);
    // One lookup for a sub-build and one for an index, both on B, which has no steps. The count
    // has to be checked before further queries, as the capture stays active to the end of the
    // test.
    EXPECT_EQ(log.Messages.size(), 2u);

    // Depth counts the sub-builds between a step and the root: S2 lies directly in the root, while
    // AA1 lies in AA, which lies in A.
    EXPECT_EQ(StepExtensions::GetDepth(*root->Steps[1]), 0);
    EXPECT_EQ(StepExtensions::GetDepth(*a->Steps[0]->SubBuilds[0]->Steps[0]), 2);
    const Step& s2 = *root->Steps[1];
    // S2 sets two behaviors. Skipping every transition does not make the question about the camera
    // transition answer yes.
    EXPECT_TRUE(StepExtensions::DontShowEopStep(s2));
    EXPECT_TRUE(StepExtensions::SkipAllTransition(s2));
    EXPECT_FALSE(StepExtensions::SkipCameraTransition(s2));
    // A1 brings in b2, whose part is a sticker. S2 brings in a brick with an ordinary part and two
    // bricks with no parts.
    EXPECT_TRUE(StepExtensions::StepHasSticker(*a->Steps[0]));
    EXPECT_FALSE(StepExtensions::StepHasSticker(s2));
    EXPECT_FALSE(StepExtensions::HasArrows(s2));
    EXPECT_TRUE(StepExtensions::HasInBricks(s2) && !StepExtensions::HasSubBuilds(s2));
    const auto exploded = StepExtensions::GetExplodedPartsList(s2);
    ASSERT_EQ(exploded.size(), 2u);  // p3 once although two explodes move it
    EXPECT_EQ(exploded[0]->PersistentId, "p3");

    // The start-image view's variants come once per step of the list (the mounting step included).
    const auto variants = SubBuildExtensions::GetVariantsInSteps(a);
    // Four steps count, AA1, A1, A2 and the mounting step S1, so variant 8 appears four times; the
    // single 7 is A2's own.
    EXPECT_EQ(variants, (std::vector<Identifier>{Identifier(8, "1"), Identifier(8, "1"), Identifier(7, "1"),
                                                  Identifier(8, "1"), Identifier(8, "1")}));
}

TEST(StepQueryTest, Bags)
{
    Experience e = Read(StepTree());
    const BuildingExperience& x = *e.Value;
    Brick* b1 = e.Root().Steps[0]->InBricks[1]->Brick;
    Brick* b3 = e.Root().Steps[1]->InBricks[0]->Brick;
    // The document has three bags; the loose one is not counted.
    ASSERT_EQ(BuildingExperienceExtensions::GetBags(x).size(), 2u);
    EXPECT_EQ(BuildingExperienceExtensions::GetBagForBrick(x, b3)->Number, 2u);
    // The id here is the number taken from the bag's name, not its uuid.
    EXPECT_EQ(BuildingExperienceExtensions::GetBagById(x, 2)->Number, 2u);
    EXPECT_EQ(BuildingExperienceExtensions::GetBagById(x, -1), nullptr);
    // The bag's own listing order is kept, b3 before b2, whatever order the steps use them in.
    EXPECT_EQ(BrickIds(BuildingExperienceExtensions::GetBricksForBag(x, 2)), (std::vector<std::string>{"b3", "b2"}));
    {
        // The inner block ends the capture at once, so the later queries of this test do not log
        // into it.
        LogCapture log;
        EXPECT_TRUE(BuildingExperienceExtensions::GetBricksForBag(x, 9).empty());
        EXPECT_EQ(log.Messages, std::vector<std::string>{"GetBricksForBag: no numbered bag has the number 9"});
    }
    // The sub-build's bricks in order: l1, b1 (bag 1), b2 (bag 2), l1, b4, b3 (bag 2).
    const auto bags = BuildingExperienceExtensions::GetBagsForSubBuild(x, &e.Root());
    // A bag is listed once, at its first use: b3 leads to bag 2 again and adds nothing.
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_EQ(bags[0]->Number, 1u);
    EXPECT_EQ(bags[1]->Number, 2u);
    // b1 is passed twice and gets one entry, so four bricks give three. The entries stand in order
    // of first appearance, which the checks by position below depend on.
    const auto mapping = BuildingExperienceExtensions::GetBrickBagMapping(x, {b1, b3, b1, e.Root().Steps[0]->InBricks[0]->Brick});
    ASSERT_EQ(mapping.size(), 3u);
    EXPECT_EQ(mapping.begin()->second->Number, 1u);
    // l1 is in the loose bag alone. It keeps its entry, with a null bag, so callers have to test
    // the pointer.
    EXPECT_EQ((mapping.begin() + 2)->second, nullptr);

    // Loose bricks by bag, in building order AA1, A1, A2, S1, S2: AA1 has no bagged brick
    // (nothing is open yet); A1 opens bag 2 (b2) and uses the first l1; S1 opens bag 1 (b1,
    // its last bagged in-brick) and takes the second l1; S2 opens bag 2 and takes l2.
    const auto loose = BuildingExperienceExtensions::GetLooseBrickBagMapping(x, &e.Root());
    // The result is ordered by bag number, although bag 2 is opened first. The loose bag lists l1
    // twice, and A1 and S1 use up both, so the third l1, in S2, is not assigned and bag 2 ends
    // with l1 and l2.
    ASSERT_EQ(loose.size(), 2u);
    EXPECT_EQ(loose[0].first, 1u);
    EXPECT_EQ(BrickIds(loose[0].second), (std::vector<std::string>{"l1"}));
    EXPECT_EQ(loose[1].first, 2u);
    EXPECT_EQ(BrickIds(loose[1].second), (std::vector<std::string>{"l1", "l2"}));

    // A brick listed by two numbered bags belongs to the first, in every lookup.
    Bag* second = BuildingExperienceExtensions::GetBagById(x, 2);
    // Put at the front of bag 2, so that a brick's place inside a bag cannot be what decides; the
    // order of the bags has to.
    second->Bricks.insert(second->Bricks.begin(), b1);
    EXPECT_EQ(BuildingExperienceExtensions::GetBagForBrick(x, b1)->Number, 1u);
    EXPECT_EQ(BuildingExperienceExtensions::GetBrickBagMapping(x, {b1}).begin()->second->Number, 1u);
    const auto again = BuildingExperienceExtensions::GetBagsForSubBuild(x, &e.Root());
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->Number, 1u);
}

// --- the validator ---

std::vector<std::string> Texts(const std::vector<std::shared_ptr<KordlMessage>>& messages)
{
    std::vector<std::string> texts;
    // Details that are set but empty still add the separator, so such a message ends in " | ". The
    // duplicate-name test below relies on that.
    for (const auto& m : messages)
        texts.push_back(m->Text + (m->Details ? " | " + *m->Details : ""));
    return texts;
}

TEST(KordlValidatorTest, Messages)
{
    // One validator serves every document in this test, so a message kept from an earlier call
    // would show in a later list.
    KordlValidator validator;
    ASSERT_EQ(validator.Validate(nullptr).size(), 1u);
    EXPECT_EQ(validator.Validate(nullptr)[0]->Type, KordlMessageType::Error);
    EXPECT_EQ(validator.Validate(nullptr)[0]->Text, "BuildingExperience is null. Cannot validate.");

    // Meets the rules that the later documents break: a final revision, an item number, an end on
    // a high view, and an arrow beside the explosion. The second step shows that an empty step is
    // accepted.
    Experience clean = Read(Doc(9, 0, R"(<Bricks><Brick uuid="b" designID="3001;1" itemNos="1"><Part uuid="p"><Bone uuid="k"/></Part></Brick></Bricks>
        <BuildingInstructions><BuildingInstruction uuid="bi"><Steps>
          <Step uuid="s1" name="one"><In brickRef="b"/><EndOnHighView/><Explode uuid="e"><Part partRef="p"/><Arrow boneRef="k"/></Explode></Step>
          <Step uuid="s2" name="two"/>
        </Steps></BuildingInstruction></BuildingInstructions>)"));
    EXPECT_TRUE(validator.Validate(clean.Value.get()).empty());

    // An explosion without arrows in an extra view counts as one in the step's own view.
    Experience extra = Read(Doc(9, 0, R"(<Bricks><Brick uuid="b" designID="3001;1" itemNos="1"><Part uuid="p"/></Brick></Bricks>
        <BuildingInstructions><BuildingInstruction uuid="bi"><Steps>
          <Step uuid="s1" name="one"><In brickRef="b"/><EndOnHighView/><ExtraView><Explode uuid="e"><Part partRef="p"/></Explode></ExtraView></Step>
        </Steps></BuildingInstruction></BuildingInstructions>)"));
    EXPECT_EQ(Texts(validator.Validate(extra.Value.get())),
              std::vector<std::string>{"Explosions without arrows found in a step. | one"});

    // Brick f is in order, n has an empty revision, and d has both a non-final revision and no
    // item number. Brick p has neither a design nor an item number, but no step brings it in.
    // Range name A is used in both instructions, B in one.
    Experience e = Read(Doc(9, 0, R"(<Bricks>
          <Brick uuid="f" designID="3001;1" itemNos="1"/><Brick uuid="n" designID="3001;" itemNos="2"/>
          <Brick uuid="d" designID="3001;2.1"/><Brick uuid="p"><Part uuid="pp"/></Brick></Bricks>
        <BuildingInstructions>
          <BuildingInstruction uuid="bi1"><Steps>
            <Step uuid="s1" name="one"><In brickRef="f"/><In brickRef="n"/><In brickRef="d"/><SubBuild uuid="sb"><Step uuid="t" name="inner"/></SubBuild></Step>
            <Step uuid="s2" name="two"><In brickRef="d"/><ExtraView><Explode uuid="e1"/></ExtraView>
              <Explode uuid="e2"><Explode uuid="e3"><Part partRef="pp"/></Explode></Explode></Step>
          </Steps><VisibilityRanges><VisibilityRange name="A" visibilityState="Out"/><VisibilityRange name="B" visibilityState="Out"/></VisibilityRanges>
          </BuildingInstruction>
          <BuildingInstruction uuid="bi2"><Steps/><VisibilityRanges><VisibilityRange name="A" visibilityState="Hidden"/></VisibilityRanges></BuildingInstruction>
        </BuildingInstructions>)"));
    // Messages are grouped by rule, not by step. Brick d is reported twice under two rules because
    // both steps bring it in, and p is not reported at all. Step two gives a single message
    // although it holds three explosions, nested and in an extra view.
    EXPECT_EQ(Texts(validator.Validate(e.Value.get())),
              (std::vector<std::string>{
                  "No End On a High views detected at all.",
                  "Visibility ranges detected with duplicate names. | A",
                  "Assets found in non-final revisions. | Id: 3001 Revision: ",
                  "Assets found in non-final revisions. | Id: 3001 Revision: 2.1",
                  "Assets found in non-final revisions. | Id: 3001 Revision: 2.1",
                  "In Bricks found in a subbuild mounting step. | one",
                  "An element Design without a SAP number found. | Id: 3001 Revision: 2.1",
                  "An element Design without a SAP number found. | Id: 3001 Revision: 2.1",
                  "Explosions without arrows found in a step. | two",
              }));
}

// Duplicate visibility-range names: one message a name, in the order the names first appear
// across the instructions; the ranges without a name are one group, and an empty name another.
TEST(KordlValidatorTest, DuplicateVisibilityRangeNamesInOrderOfFirstAppearance)
{
    // A null pointer leaves the name attribute out, while "" writes it with an empty value; the
    // two have to remain distinct in the document for the groups below.
    auto range = [](const char* name)
    {
        return name ? std::string("<VisibilityRange name=\"") + name + "\" visibilityState=\"Out\"/>"
                    : std::string("<VisibilityRange visibilityState=\"Out\"/>");
    };
    // z repeats within the first instruction, q within the second, and the unnamed, a and empty
    // ranges across the two. b occurs once and must give no message.
    const std::string first = range("z") + range(nullptr) + range("a") + range("") + range("b") + range("z");
    const std::string second = range(nullptr) + range("a") + range("") + range("q") + range("q");
    Experience e = Read(Doc(9, 0, "<Bricks/><BuildingInstructions><BuildingInstruction uuid=\"bi1\"><Steps/><VisibilityRanges>" +
                                      first + "</VisibilityRanges></BuildingInstruction><BuildingInstruction uuid=\"bi2\"><Steps/><VisibilityRanges>" +
                                      second + "</VisibilityRanges></BuildingInstruction></BuildingInstructions>"));
    std::vector<std::string> duplicates;
    // The instructions have no steps, so other rules may report as well; comparing at position 0
    // keeps the messages that begin with this text.
    for (const std::string& text : Texts(KordlValidator().Validate(e.Value.get())))
        if (text.rfind("Visibility ranges detected with duplicate names.", 0) == 0)
            duplicates.push_back(text);
    const std::string prefix = "Visibility ranges detected with duplicate names. | ";
    // The second entry stands for the unnamed ranges and the fourth for the empty name. They read
    // the same, so their places in the list are what tells them apart. The order follows first
    // appearance: z leads although its repeat comes at the end of the first instruction.
    EXPECT_EQ(duplicates, (std::vector<std::string>{prefix + "z", prefix, prefix + "a", prefix, prefix + "q"}));
}
}  // namespace
}  // namespace QuibTest
