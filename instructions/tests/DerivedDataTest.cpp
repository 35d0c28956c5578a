// The derived-data pass on small graphs.
#include <span>

#include "TestSupport.h"
#include "instructions/Internal/DerivedDataGenerator.h"

namespace QuibTest
{
namespace
{
// The tolerance applies to each component separately and is absolute, so callers with larger
// coordinates pass a wider one.
void ExpectNear3(const Vector3& v, const Vector3& expected, float eps = 1e-5f)
{
    EXPECT_NEAR(v.X, expected.X, eps);
    EXPECT_NEAR(v.Y, expected.Y, eps);
    EXPECT_NEAR(v.Z, expected.Z, eps);
}

// A step without a name shows up as "?", which keeps the list as long as the steps and makes a
// mismatch readable.
std::vector<std::string> Names(std::span<Step* const> steps)
{
    std::vector<std::string> names;
    for (const Step* s : steps)
        names.push_back(s->Name.value_or("?"));
    return names;
}

// Step A mounts a sub-build, so the steps of that sub-build come first: A1, A2, then A itself,
// then B. Document order would have put A at the front.
TEST(DerivedDataTest, StepsAreNumberedInBuildingOrder)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1" name="A">
          <SubBuild refID="10" name="inner"><Step refID="2" name="A1"/><Step refID="3" name="A2"/></SubBuild>
        </Step>
        <Step refID="4" name="B"/>)"));
    const auto& chronological = e.Instruction().ChronologicalSteps;
    EXPECT_EQ(Names(chronological), (std::vector<std::string>{"A1", "A2", "A", "B"}));
    for (size_t i = 0; i < chronological.size(); ++i)
        EXPECT_EQ(chronological[i]->ChronologicalIndex, static_cast<int32_t>(i));
    EXPECT_EQ(Names(e.Root().ChronologicalSteps), Names(chronological));
    // A nested sub-build keeps a list of its own that holds just its steps, without the step that
    // mounts it.
    EXPECT_EQ(Names(e.Root().Steps[0]->SubBuilds[0]->ChronologicalSteps), (std::vector<std::string>{"A1", "A2"}));
}

// Step 2 gives no camera type and step 4 gives no camera data at all, so both depend on what the
// step before them ended up with. Step 3 names a camera from the file, which wins over the type
// written beside it.
TEST(DerivedDataTest, CamerasAreInheritedOrMadeStandard)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1" cameraType="StandardReverse" cameraDistance="10"/>
        <Step refID="2" cameraDistance="20" cameraFocusPoint="1,2,3">
          <RealSizeView name="rs" cameraDistance="5" cameraFocusPoint="1,1,1"/>
        </Step>
        <Step refID="3" cameraRef="1" cameraType="Standard"/>
        <Step refID="4"/>)",
                                     R"(<Cameras><Camera refID="1" name="file camera"/></Cameras>)"));
    const auto& steps = e.Root().Steps;
    CameraInfo* second = steps[1]->View->Camera;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Name, "standard camera");
    EXPECT_EQ(second->HorizontalFieldOfView, 25.36f);
    EXPECT_EQ(second->Distance, 20.0f);
    EXPECT_EQ(steps[1]->View->BICamera->CameraType, BICamera::Type::StandardReverse);
    // The position is a unit direction times the distance, plus the focus point. For x that is
    // 0.46871194 * 20 + 1 = 10.374. Values of this size need the wider tolerance of 1e-4.
    ExpectNear3(second->Transformation.Position.Value,
                Vector3{0.46871194f * 20 + 1, 0.57630396f * 20 + 2, 0.66946465f * 20 + 3}, 1e-4f);
    // Step 2 inherits the type from step 1 but not the camera object, since its own distance and
    // focus point lead to another position.
    EXPECT_NE(steps[0]->View->Camera, second);

    // The real-size view looks straight down the z axis: focus point (1, 1, 1) plus distance 5
    // along z gives (1, 1, 6).
    CameraInfo* realSize = steps[1]->RealSizeViews[0]->View->Camera;
    EXPECT_TRUE(realSize->Orthographic);
    EXPECT_EQ(realSize->Transformation.Position.Value, (Vector3{1, 1, 6}));

    EXPECT_EQ(steps[2]->View->Camera->Name, "file camera");
    // The named camera is inherited with the type by the step after it.
    EXPECT_EQ(steps[3]->View->Camera, steps[2]->View->Camera);
    // The first step takes the sub-build's type, Standard by default.
    EXPECT_EQ(e.Root().BICamera->CameraType, BICamera::Type::Standard);
}

// The last argument of StepsDoc puts the attribute on the root sub-build. The step has no camera
// attributes, so the type it ends with can only have come from there.
TEST(DerivedDataTest, FirstStepInheritsTheSubBuildsCameraType)
{
    Experience e = Read(StepsDoc(7, 0, R"(<Step refID="1"/>)", "", R"(cameraType="DolletStandard")"));
    EXPECT_EQ(e.Root().Steps[0]->View->BICamera->CameraType, BICamera::Type::DolletStandard);
    EXPECT_FALSE(e.Root().Steps[0]->View->Camera->Orthographic);
}

// The checks compare pointers, not values: a step without a rotation or pivot must hold the same
// orientation object as its source, and equal contents in a second object would fail.
TEST(DerivedDataTest, OrientationsAreInheritedAsObjects)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1"/>
        <Step refID="2" rotation="0,0,90" pivot="1,0,0"/>
        <Step refID="3"><ExtraView name="x"/></Step>)"));
    const auto& steps = e.Root().Steps;
    EXPECT_EQ(steps[0]->View->Orientation, e.Root().Orientation);
    EXPECT_EQ(steps[2]->View->Orientation, steps[1]->View->Orientation);
    EXPECT_EQ(steps[2]->ExtraViews[0]->View->Orientation, steps[2]->View->Orientation);
    // Rotation (0, 0, 90 degrees) about the pivot (1, 0, 0) takes (2, 0, 0) to (1, 1, 0).
    Matrix4x4 m = DerivedDataGenerator::OrientationMatrix(*steps[1]->View->Orientation);
    // Traced by hand: (2, 0, 0) less the pivot is (1, 0, 0), the quarter turn makes it (0, 1, 0),
    // and adding the pivot back gives (1, 1, 0). Turning about the origin would give (0, 2, 0)
    // instead.
    ExpectNear3(Engine::TransformBy(Vector3{2, 0, 0}, m), Vector3{1, 1, 0});
}

TEST(DerivedDataTest, ModelTransformationPerVersion)
{
    // A view whose reference bone sits at (0, 0, 5) with the identity rotation and whose
    // orientation is the identity; 5.7 and later versions cancel the bone's offset.
    struct Case
    {
        int major, minor;
        Vector3 position;
    };
    // Version 5.4 is the one row that keeps an offset: the inverse of a bone at z = 5 sits at z =
    // -5. The rows from 5.5 on all end at the origin.
    for (const Case& c : {Case{5, 4, {0, 0, -5}}, Case{5, 5, {0, 0, 0}}, Case{5, 6, {0, 0, 0}}, Case{5, 7, {0, 0, 0}},
                          Case{6, 0, {0, 0, 0}}, Case{7, 0, {0, 0, 0}}})
    {
        // The 5.4 document writes the design id as a single number, the later ones as two numbers
        // joined by a semicolon.
        const char* id = c.major == 5 && c.minor == 4 ? R"(designID="1")" : R"(designID="1;1")";
        std::string bricks = std::string("<Bricks><Brick refID=\"1\" ") + id + "><Part refID=\"1\" " + id +
                             R"(><Bone refID="7" position="0,0,5"/></Part></Brick></Bricks>)";
        Experience e = Read(StepsDoc(c.major, c.minor, R"(<Step refID="1" originRef="7"/>)", bricks));
        const View& v = *e.Root().Steps[0]->View;
        // Stops the test if originRef did not find the bone. Several rows expect a zero position,
        // which a view without a bone might also show, so they would prove little.
        ASSERT_NE(v.OrientationReference->ReferenceBone, nullptr);
        ExpectNear3(v.ModelTransformation.Position.Value, c.position);
        // For a unit quaternion, W = 1 leaves no room for X, Y or Z, so this one component is
        // enough to check for the identity rotation.
        EXPECT_NEAR(v.ModelTransformation.Rotation.Value.W, 1.0f, 1e-6f) << c.major << "." << c.minor;
    }
}

// The explode moves part 1, and its bone with it, from z = 5 to z = 9. Without the explode the
// same formula gives -5 + 5 = 0, which is the 5.6 row of the test above, so the result of -4 comes
// from the explosion alone.
TEST(DerivedDataTest, ABoneInAnExplodeIsCarriedToItsExplodedPosition)
{
    Experience e = Read(StepsDoc(5, 6, R"(
        <Step refID="1" originRef="7">
          <Explode refID="1" explosionPosition="0,0,4"><Parts partRefs="1"/></Explode>
        </Step>)",
                                     R"(<Bricks><Brick refID="1"><Part refID="1"><Bone refID="7" position="0,0,5"/></Part></Brick></Bricks>)"));
    // 5.5 and 5.6: O * C, C = inverse(B') plus the bone's own position: (0, 0, -9 + 5).
    ExpectNear3(e.Root().Steps[0]->View->ModelTransformation.Position.Value, Vector3{0, 0, -4});
}

// The explodes are siblings in the document and are linked by parentRef alone. Only the child
// lists the part, so the parent's movement can reach the bone just through that link. Step by
// step: (0, 0, 5), then (0, 2, 5), turned to (-2, 0, 5), moved to (-1, 0, 5).
TEST(DerivedDataTest, ABoneInANestedExplodeIsCarriedThroughItsParents)
{
    // 5.4: M = inverse(B'), B' = B * inverse(rig) * X(child) * X(parent). The bone at (0, 0, 5)
    // moves by the child's (0, 2, 0), then turns a quarter about z with the parent and moves by
    // its (1, 0, 0).
    Experience e = Read(StepsDoc(5, 4, R"(
        <Step refID="1" originRef="7">
          <Explode refID="1" explosionPosition="1,0,0" explosionRotation="0,0,0.70710678,0.70710678"/>
          <Explode refID="2" parentRef="1" explosionPosition="0,2,0"><Parts partRefs="1"/></Explode>
        </Step>)",
                                 R"(<Bricks><Brick refID="1" designID="1"><Part refID="1" designID="1"><Bone refID="7" position="0,0,5"/></Part></Brick></Bricks>)"));
    const Transformation& m = e.Root().Steps[0]->View->ModelTransformation;
    // B' = turn by +90 degrees about z at (-1, 0, 5); its inverse turns back and sits at (0, -1, -5).
    ExpectNear3(m.Position.Value, Vector3{0, -1, -5});
    // The signs matter: a negative Z with a positive W is a turn by -90 degrees, the inverse. The
    // carried bone's own rotation would have both positive.
    EXPECT_NEAR(m.Rotation.Value.Z, -0.70710678f, 1e-5f);
    EXPECT_NEAR(m.Rotation.Value.W, 0.70710678f, 1e-5f);
}

// An explicit "none" counts as setting a reference, so step 2 stops taking the root's, and step 3
// and its end-on-high view follow step 2.
TEST(DerivedDataTest, OrientationReferencesInheritUntilAStepSetsOne)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1"/>
        <Step refID="2" originRef="none"/>
        <Step refID="3"><EndOnHighView name="e"/></Step>)",
                                     "", R"(originRef="none")"));
    const auto& steps = e.Root().Steps;
    EXPECT_EQ(steps[0]->View->OrientationReference, e.Root().OrientationReference);
    EXPECT_EQ(steps[1]->View->OrientationReference, steps[1]->View->LocalOrientationReference);
    EXPECT_EQ(steps[2]->View->OrientationReference, steps[1]->View->OrientationReference);
    EXPECT_EQ(steps[2]->EndOnHighViews[0]->View->OrientationReference, steps[2]->View->OrientationReference);
}

// The colour is set on the outer step and has to cross the sub-build to reach the inner step and
// its arrows. The style is set on just one arrow, so the other places show the default.
TEST(DerivedDataTest, ArrowDesignsAndFunctionArrowColoursPassDown)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1" explosionArrowColor="4">
          <SubBuild refID="10">
            <Step refID="2">
              <Explode refID="1"><Parts partRefs="1"/><Arrow boneRef="1" style="2"/>
                <Explode refID="2"><Parts partRefs="1"/><Arrow boneRef="1"/></Explode>
              </Explode>
            </Step>
          </SubBuild>
          <FunctionArrows><StraightArrow/><ArcArrow color="9"/></FunctionArrows>
        </Step>
        <Step refID="3" functionArrowColor="6"><FunctionArrows><BarrelArrow/></FunctionArrows></Step>)",
                                     R"(<Bricks><Brick refID="1"><Part refID="1"><Bone refID="1"/></Part></Brick></Bricks>)"));
    const auto& steps = e.Root().Steps;
    Step* inner = steps[0]->SubBuilds[0]->Steps[0];
    EXPECT_EQ(inner->ArrowDesign.ColorId, 4);
    EXPECT_EQ(inner->ArrowDesign.Style, 1);
    const Arrow* arrow = inner->View->Explosions[0]->ExplodedParts[0]->Arrows[0];
    EXPECT_EQ(arrow->ColorId(), 4);
    // This arrow gives its own style, which overrides the step's, but no colour, so it still takes
    // 4 from the step.
    EXPECT_EQ(arrow->Style(), 2);
    // Arrows of nested explodes take the step's design too.
    const Arrow* nestedArrow = inner->View->Explosions[0]->Explosions.at(0)->ExplodedParts.at(0)->Arrows.at(0);
    EXPECT_EQ(nestedArrow->ColorId(), 4);
    // The nested arrow has the step's style 1, not the 2 of the arrow in the enclosing explode:
    // designs come from the step and do not pass from explode to explode.
    EXPECT_EQ(nestedArrow->Style(), 1);
    // Function arrows have a separate colour setting. The step's explosionArrowColor of 4 does not
    // affect them, so the straight arrow keeps 1, the arc arrow uses its own 9, and the barrel
    // arrow takes 6 from its step.
    EXPECT_EQ(steps[0]->View->StraightFunctionArrows[0]->ColorId(), 1);
    EXPECT_EQ(steps[0]->View->ArcFunctionArrows[0]->ColorId(), 9);
    EXPECT_EQ(steps[1]->View->BarrelFunctionArrows[0]->ColorId(), 6);
}

// Each kind of fitting has a different maximum, so the X value alone tells which one was chosen: 1
// for in-bricks, 2 for visible, 3 for sub-build and 9 for the range.
TEST(DerivedDataTest, PreferredFittingFollowsThePreferenceUnlessARangeIsGiven)
{
    Experience e = Read(StepsDoc(7, 0, R"(
        <Step refID="1" inBricksFitting="0,0,0,1,1,1" visibleFitting="0,0,0,2,2,2" subBuildFitting="0,0,0,3,3,3"/>
        <Step refID="2" preferredFitting="inBrick" inBricksFitting="0,0,0,1,1,1"/>
        <Step refID="3" rangeFitting="0,0,0,9,9,9" inBricksFitting="0,0,0,1,1,1"/>
        <Step refID="4" rangeFitting="0,0,0,0,0,0" visibleFitting="0,0,0,2,2,2"/>)",
                                     "", R"(preferredFitting="visible")"));
    const auto& steps = e.Root().Steps;
    EXPECT_EQ(steps[0]->View->PreferredFitting.Max.Value.X, 2.0f);
    EXPECT_EQ(steps[1]->View->PreferredFitting.Max.Value.X, 1.0f);
    // The explicit range wins even though the step also has an in-brick fitting.
    EXPECT_EQ(steps[2]->View->PreferredFitting.Max.Value.X, 9.0f);
    // A range of all zeros counts as not given, so the choice falls back to the root's preference,
    // visible.
    EXPECT_EQ(steps[3]->View->PreferredFitting.Max.Value.X, 2.0f);

    // A step's preference passes to the steps of its sub-builds (unless a sub-build sets its
    // own); end-on-high views, like the other named views, fit their visible elements.
    Experience nested = Read(StepsDoc(7, 0, R"(
        <Step refID="1" preferredFitting="inBrick">
          <SubBuild refID="10">
            <Step refID="2" inBricksFitting="0,0,0,1,1,1" visibleFitting="0,0,0,2,2,2" subBuildFitting="0,0,0,3,3,3"/>
          </SubBuild>
          <SubBuild refID="11" preferredFitting="subBuild">
            <Step refID="3" inBricksFitting="0,0,0,1,1,1" visibleFitting="0,0,0,2,2,2" subBuildFitting="0,0,0,3,3,3"/>
          </SubBuild>
          <EndOnHighView name="eoh" inBricksFitting="0,0,0,1,1,1" visibleFitting="0,0,0,5,5,5"/>
        </Step>)",
                                          "", R"(preferredFitting="visible")"));
    const Step& outer = *nested.Root().Steps[0];
    // The outer step's inBrick replaces the root's visible for the steps below it. The second
    // sub-build then replaces it once more with its own subBuild preference.
    EXPECT_EQ(outer.SubBuilds[0]->Steps[0]->View->PreferredFitting.Max.Value.X, 1.0f);
    EXPECT_EQ(outer.SubBuilds[1]->Steps[0]->View->PreferredFitting.Max.Value.X, 3.0f);
    ASSERT_EQ(outer.EndOnHighViews.size(), 1u);
    EXPECT_EQ(outer.EndOnHighViews[0]->View->PreferredFitting.Max.Value.X, 5.0f);
}

// Builds a document with three bricks of design ids 1 to 3, so a test can tell by the design id
// which brick landed in a bag. Major version 5 gets minor 13, the others 0. `groups` is the raw
// XML of the bag groups.
std::string BagDoc(int major, const char* groups)
{
    return Doc(major, major == 5 ? 13 : 0,
               std::string(R"(<Bricks><Brick refID="1" designID="1;1"/><Brick refID="2" designID="2;1"/>)"
                           R"(<Brick refID="3" designID="3;1"/></Bricks><GroupSystems><BrickGroupSystem name="BOMBags">)") +
                   groups + "</BrickGroupSystem></GroupSystems><BuildingInstruction><Steps/></BuildingInstruction>");
}

TEST(DerivedDataTest, NumericBagGroupsBecomeSortedNumberedBags)
{
    // The groups are written as 3, 1 and loose on purpose, so that file order and number order
    // differ. The bags come out sorted, and the gap at 2 stays: the second bag keeps number 3.
    Experience e = Read(BagDoc(6, R"(<Group name="3" brickRefs="1"/><Group name="1" brickRefs="2"/>)"
                                  R"(<Group name="Loose bricks" brickRefs="3"/>)"));
    const BagStructure& bags = *e->Bags;
    ASSERT_EQ(bags.Numbered.size(), 2u);
    EXPECT_EQ(bags.Numbered[0]->Number, 1u);
    EXPECT_EQ(bags.Numbered[1]->Number, 3u);
    EXPECT_EQ(bags.Numbered[0]->Name, "1");
    // The loose group is recognised by its name and goes to its own place, so it is not an error
    // among the numeric names.
    ASSERT_EQ(bags.Loose->Bricks.size(), 1u);
    EXPECT_EQ(bags.Loose->Bricks[0]->Design.Id, 3);
    // The group system is used up by the conversion, so the same bricks are not listed twice.
    EXPECT_TRUE(e->BrickGroupsSystems.empty());
}

// Numbers follow the order in the file, not the alphabet: B comes first and becomes bag 1, A
// becomes bag 2. The names are kept.
TEST(DerivedDataTest, NamedBagGroupsAreNumberedInOrder)
{
    Experience e = Read(BagDoc(6, R"(<Group name="B" brickRefs="1"/><Group name="A" brickRefs="2"/>)"));
    ASSERT_EQ(e->Bags->Numbered.size(), 2u);
    EXPECT_EQ(e->Bags->Numbered[0]->Name, "B");
    EXPECT_EQ(e->Bags->Numbered[0]->Number, 1u);
    EXPECT_EQ(e->Bags->Numbered[1]->Number, 2u);
}

// The first group is a valid number and the second is not. The read fails as a whole, and the
// message quotes the offending name.
TEST(DerivedDataTest, ANonNumericGroupInNumericModeIsAFormatError)
{
    EXPECT_EQ(ErrorOf<FormatException>(
                  [] { Read(BagDoc(5, R"(<Group name="2" brickRefs="1"/><Group name="extra" brickRefs="2"/>)")); }),
              "Bag group name is not a bag number: extra");
}

// The group is called "1", so a conversion would have produced a numbered bag. An empty list shows
// that none took place.
TEST(DerivedDataTest, Version7KeepsTheBagGroupSystem)
{
    Experience e = Read(BagDoc(7, R"(<Group name="1" brickRefs="1"/>)"));
    ASSERT_EQ(e->BrickGroupsSystems.size(), 1u);
    EXPECT_TRUE(e->Bags->Numbered.empty());
}

// Both multi-builds name sub-build 10, so it is built once for itself and twice for them. The
// plain read records this as a multiplier of 3; the expanded read turns it into three sub-builds
// with a multiplier of 1 each.
TEST(DerivedDataTest, MultiBuildExpansionCopiesTheMasterOnRequest)
{
    const std::string doc = StepsDoc(7, 0, R"(
        <Step refID="1" name="holder">
          <SubBuild refID="10" name="wheel"><Step refID="2" name="wheel step"><In brickRef="1"/></Step></SubBuild>
          <MultiBuild masterSubBuildRef="10"><MultiBuildBrick actualBrickRef="2" originalBrickRef="1"/></MultiBuild>
          <MultiBuild masterSubBuildRef="10"><MultiBuildBrick actualBrickRef="3" originalBrickRef="1"/></MultiBuild>
        </Step>)",
                                     R"(<Bricks><Brick refID="1"/><Brick refID="2"/><Brick refID="3"/></Bricks>)");
    Experience plain = Read(doc);
    EXPECT_EQ(plain.Root().Steps[0]->SubBuilds.size(), 1u);
    EXPECT_EQ(plain.Root().Steps[0]->SubBuilds[0]->Multiplier(), 3);

    Experience expanded = Read(doc, BuildingExperienceFactory::Options::DuplicateMultibuildMaster);
    Step& holder = *expanded.Root().Steps[0];
    ASSERT_EQ(holder.SubBuilds.size(), 3u);
    for (SubBuild* s : holder.SubBuilds)
    {
        // Copies must hang in the tree as the master does, with the parent pointing to the holder
        // and each step pointing to its own copy, or walks upward would end in the wrong
        // sub-build.
        EXPECT_EQ(s->Parent, &holder);
        EXPECT_EQ(s->Multiplier(), 1);
        EXPECT_EQ(s->Steps[0]->Parent, s);
        // The copies still refer to the master's brick 1, not to the actual bricks 2 and 3 that
        // the multi-builds list.
        EXPECT_EQ(s->Steps[0]->InBricks[0]->Brick, holder.SubBuilds[0]->Steps[0]->InBricks[0]->Brick);
    }
    EXPECT_NE(holder.SubBuilds[1]->Steps[0], holder.SubBuilds[0]->Steps[0]);
    // Numbering takes the copies into account: each contributes its step, and all come before the
    // step that holds them.
    EXPECT_EQ(Names(expanded.Instruction().ChronologicalSteps),
              (std::vector<std::string>{"wheel step", "wheel step", "wheel step", "holder"}));
}

// A step holding a sub-build that two multi-builds of the step name; the sub-build's last step
// holds the next level, down to `depth`.
std::string MultiBuildHolder(int level, int depth)
{
    // Sub-builds, holder steps and plain steps take their ids from separate ranges, which stay
    // apart for any depth below 900.
    const std::string id = std::to_string(100 + level);
    return "<Step refID=\"" + std::to_string(1000 + level) + "\"><SubBuild refID=\"" + id +
           "\"><Step refID=\"" + std::to_string(2000 + level) + "\"/>" +
           (level < depth ? MultiBuildHolder(level + 1, depth) : "") +
           "</SubBuild><MultiBuild masterSubBuildRef=\"" + id + "\"/><MultiBuild masterSubBuildRef=\"" + id +
           "\"/></Step>";
}

std::string NestedMultiBuildDoc(int depth)
{
    return StepsDoc(7, 0, MultiBuildHolder(1, depth));
}

TEST(DerivedDataTest, NestedMultiBuildExpansionIsBounded)
{
    // A few nested multi-builds expand in full: 3 x 3 copies of the innermost sub-build.
    Experience small =
        Read(NestedMultiBuildDoc(2), BuildingExperienceFactory::Options::DuplicateMultibuildMaster);
    Step& outer = *small.Root().Steps[0];
    ASSERT_EQ(outer.SubBuilds.size(), 3u);
    for (SubBuild* s : outer.SubBuilds)
        EXPECT_EQ(s->Steps.back()->SubBuilds.size(), 3u);
    // One outer step, then three copies of the first sub-build. Each has its plain step and the
    // next holder (2), plus the single step of each of the three inner sub-builds (3): 1 + 3 * 5 =
    // 16.
    EXPECT_EQ(small.Instruction().ChronologicalSteps.size(), 1u + 3u * (2u + 3u));

    // Thirty levels would make 3^30 copies: the read fails instead of running out of time and memory.
    const std::string deep = NestedMultiBuildDoc(30);
    // The document itself is small and valid. Without the option nothing is copied, so the same
    // text has to load.
    EXPECT_NO_THROW(Read(deep));
    const std::string error = ErrorOf<FormatException>(
        [&] { Read(deep, BuildingExperienceFactory::Options::DuplicateMultibuildMaster); });
    EXPECT_EQ(error, "The multi-build expansion makes more than 1048576 copied objects");
}

// `count` steps of the root, each holding one sub-build whose step places a multi-build of the next
// step's sub-build: a copy of one of them follows the masters out of the sub-build, through the
// whole chain.
std::string ChainedMastersDoc(int count)
{
    std::string steps;
    for (int k = 0; k < count; ++k)
    {
        steps += "<Step refID=\"" + std::to_string(100000 + k) + "\"><SubBuild refID=\"" +
                 std::to_string(200000 + k) + "\"><Step refID=\"" + std::to_string(300000 + k) + "\">";
        // The last step places no multi-build, since the sub-build it would name does not exist.
        if (k + 1 < count)
            steps += "<MultiBuild masterSubBuildRef=\"" + std::to_string(200000 + k + 1) + "\"/>";
        steps += "</Step></SubBuild></Step>";
    }
    return StepsDoc(7, 0, steps);
}

TEST(DerivedDataTest, AChainOfMastersOutsideTheCopyIsBoundedInDepth)
{
    // A short chain expands: every sub-build after the first is named once, so it gets one copy.
    Experience small =
        Read(ChainedMastersDoc(6), BuildingExperienceFactory::Options::DuplicateMultibuildMaster);
    // The copy is added beside its master, in the step that mounts it, not where the multi-build
    // is placed. So step 0, whose sub-build nobody names, keeps one and the others have two.
    ASSERT_EQ(small.Root().Steps.size(), 6u);
    EXPECT_EQ(small.Root().Steps[0]->SubBuilds.size(), 1u);
    for (size_t k = 1; k < 6; ++k)
        EXPECT_EQ(small.Root().Steps[k]->SubBuilds.size(), 2u) << k;

    // A long one would copy one object inside the copy of another, tens of thousands deep, until
    // the stack ran out: the read fails instead.
    const std::string deep = ChainedMastersDoc(50000);
    // The nesting in the file is shallow, however long the chain is. The depth arises only when
    // copying follows one master to the next, so a plain read succeeds.
    EXPECT_NO_THROW(Read(deep));
    const std::string error = ErrorOf<FormatException>(
        [&] { Read(deep, BuildingExperienceFactory::Options::DuplicateMultibuildMaster); });
    EXPECT_EQ(error, "A copy of model objects reaches more than 2048 objects deep");
}

// The model is built directly in the arena, so nothing a reader would fill in is there: the step
// has a parent but is given no view. The pass must report this with the library's own exception
// and not follow a missing object.
TEST(DerivedDataTest, AnIncompleteHandMadeModelFailsWithoutCrashing)
{
    auto arena = std::make_shared<ModelArena>();
    BuildingExperience experience(arena);
    auto* bi = arena->Make<BuildingInstruction>(*arena);
    Step* step = arena->Make<Step>();
    step->Parent = bi->RootSubBuild;
    bi->RootSubBuild->Steps.push_back(step);
    experience.BuildingInstructions.push_back(bi);
    EXPECT_THROW(DerivedDataGenerator::Finish(experience, KordlVersion(7, 0), BuildingExperienceOptions::None),
                 QuibException);
}
}  // namespace
}  // namespace QuibTest
