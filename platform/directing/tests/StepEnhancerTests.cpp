// The step enhancers: exploded views and their arrows, the arrow and line shapes, alignment lines,
// function-arrow meshes and the brick fly-over between views.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/core/PlayerLoop.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Enhancers/Arrows.h"
#include "platform/directing/Enhancers/EnhancerAssets.h"
#include "platform/directing/Enhancers/ExplosionsManager.h"
#include "platform/directing/Enhancers/FunctionArrowsManager.h"
#include "platform/directing/Enhancers/Lines.h"
#include "platform/directing/Enhancers/TransitionUtils.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "testing/GlPipelineFixture.h"
#include "testing/SceneFixture.h"

namespace QL = VEXO::QUIBLib;
namespace SE = ZORVPlatform::StepEnhancers;
using Engine::Quaternion;
using Engine::Vector3;
using VEXO::ModelSDK::Model::SceneBrick;
using VEXO::ModelSDK::Model::ScenePart;
using VEXO::ModelSDK::Model::ScenePartGeometry;
using ZORVPlatform::DataModels::ExplosionMask;
using ZORVPlatform::Rendering::Core::ArrowConfigureRenderer;
using ZORVPlatform::Rendering::Core::ArrowUtils;

namespace
{

void ExpectNear(Vector3 a, Vector3 b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectSameRotation(Quaternion a, Quaternion b, const std::string& what)
{
    EXPECT_GT(std::fabs(Quaternion::Dot(a, b)), 0.99999f) << what;
}

// A placement given in the engine frame, stored in the model file's frame.
QL::Transformation Placement(Vector3 position, Quaternion rotation = Quaternion::identity)
{
    QL::Transformation t;
    t.Position = QL::Position3D(-position.x, position.y, position.z);
    t.Rotation = QL::Rotation3D(rotation.x, -rotation.y, -rotation.z, rotation.w);
    return t;
}

struct Pose
{
    Vector3 position;
    Quaternion rotation;
};

Pose PoseOf(const Engine::Transform& t)
{
    return {t.position(), t.rotation()};
}

}  // namespace

// ---- the exploded-view fixture ------------------------------------------------------------------

// Under a bricks root that is itself moved and turned: a top explode "top" (turned about y in its
// rig pose) with a rigid part A carrying an arrow, and nested in it "inner" (turned about x) with
// a flexible part B of a three-bone chain whose middle bone is deformed while exploded; a sibling
// top-level explode "other" with part C and no arrows.
class ExplosionFixture : public ZorvTesting::SceneFixture
{
protected:
    struct PartObjects
    {
        QL::Part* part = nullptr;
        ScenePart* scene = nullptr;
        ScenePartGeometry* geometry = nullptr;
        std::vector<Engine::Transform*> bones;
    };

    void SetUp() override
    {
        SceneFixture::SetUp();
        SE::EnhancerAssets::Register();
        bricksRoot = Engine::GameObject::Create("Bricks");
        bricksRoot->transform()->SetPositionAndRotation({0.5f, 0.0f, -1.0f}, Quaternion::Euler(0, 10, 0));
        a = MakePart("A", {Placement({1, 0, 0})});
        b = MakePart("B", {Placement({0, 0, 2}), Placement({0, 1, 2}, Quaternion::Euler(0, 0, 20)), Placement({0, 2, 2})});
        c = MakePart("C", {Placement({-3, 0, 0})});
        top = MakeExplode("top", Placement({1, 0, 0}, Quaternion::Euler(0, 30, 0)), Placement({1, 3, 0}, Quaternion::Euler(0, 60, 0)), nullptr);
        inner = MakeExplode("inner", Placement({0, 0, 2}, Quaternion::Euler(45, 0, 0)), Placement({0, 2, 2}), top);
        other = MakeExplode("other", Placement({-3, 0, 0}), Placement({-3, 0, -4}), nullptr);
        auto* explodedA = Explodes(top, a);
        auto* arrow = arena.Make<QL::Arrow>();
        arrow->Bone = a.part->Bones().front();
        arrow->Head.Tangent = QL::Position3D(0, 1, 0);
        arrow->Tail.Tangent = QL::Position3D(0, 1, 0);
        arrow->Head.Tip = QL::Arrow::TipStyle::Pointed;
        explodedA->Arrows.push_back(arrow);
        auto* explodedB = Explodes(inner, b);
        auto* deformation = arena.Make<QL::SkeletalDeformation>();
        deformation->Part = b.part;
        deformation->DeformedBones.TryAdd(b.part->Bones()[1], Placement({0.5f, 1.0f, 0.0f}, Quaternion::Euler(0, 0, -30)));
        explodedB->PartDeformation = deformation;
        Explodes(other, c);
        view = View({top});
    }

    PartObjects MakePart(const std::string& name, const std::vector<QL::Transformation>& bones)
    {
        PartObjects made;
        made.part = arena.Make<QL::Part>();
        auto* object = Engine::GameObject::Create("Part" + name, bricksRoot->transform());
        made.scene = object->AddComponent<ScenePart>();
        made.scene->PartRef = made.part;
        auto* geometry = Engine::GameObject::Create("Geometry", object->transform());
        made.geometry = geometry->AddComponent<ScenePartGeometry>();
        made.geometry->PartRef = made.part;
        auto* rig = Engine::GameObject::Create("Rig", geometry->transform());
        Engine::Transform* parent = Engine::GameObject::Create("Skeleton", rig->transform())->transform();
        for (std::size_t i = 0; i < bones.size(); ++i)
        {
            auto* bone = arena.Make<QL::Bone>();
            bone->Transformation = bones[i];
            bone->Parent = made.part;
            made.part->Bones().push_back(bone);
            auto* t = Engine::GameObject::Create("Bone" + std::to_string(i), parent)->transform();
            // In the finished model a bone stands at its placement in the bricks root's frame.
            const Engine::Transform& root = *bricksRoot->transform();
            t->SetRotation(root.rotation() * ToEngine(bones[i]).rotation);
            t->SetPosition(root.TransformPoint(ToEngine(bones[i]).position));
            made.geometry->Bones[bone] = t;
            made.bones.push_back(t);
            parent = t;
        }
        made.scene->CurrentGeometry = made.scene->StandardGeometry = made.geometry;
        parts.insert(made.scene);
        return made;
    }

    static Pose ToEngine(const QL::Transformation& t)
    {
        const auto& p = t.Position.Value;
        const auto& q = t.Rotation.Value;
        return {Vector3(-p.X, p.Y, p.Z), Quaternion(q.X, -q.Y, -q.Z, q.W)};
    }

    QL::Explode* MakeExplode(const std::string& name, QL::Transformation rig, QL::Transformation exploded, QL::Explode* parent)
    {
        auto* e = arena.Make<QL::Explode>();
        e->Name = name;
        e->RigTransformation = rig;
        e->ExplodedTransformation = exploded;
        e->Parent = parent;
        if (parent)
            parent->Explosions.push_back(e);
        Engine::Transform* under = parent ? roots.at(parent).Get()->transform() : bricksRoot->transform();
        auto* object = Engine::GameObject::Create("Explosion_" + name, under);
        object->transform()->SetLocalPosition(ToEngine(rig).position);
        object->transform()->SetLocalRotation(ToEngine(rig).rotation);
        roots[e] = object;
        return e;
    }

    QL::ExplodedPart* Explodes(QL::Explode* e, const PartObjects& part)
    {
        auto* exploded = arena.Make<QL::ExplodedPart>();
        exploded->Parent = e;
        exploded->Part = part.part;
        e->ExplodedParts.push_back(exploded);
        return exploded;
    }

    std::shared_ptr<ZORVPlatform::DataModels::CustomViewInfo> View(std::vector<QL::Explode*> explodes)
    {
        return std::make_shared<ZORVPlatform::DataModels::CustomViewInfo>(nullptr, nullptr, nullptr, &explodes, nullptr,
                                                                          nullptr, nullptr, QL::Transformation{});
    }

    std::unique_ptr<SE::ExplosionsManager> Manager(std::vector<QL::Explode*> arrowExplodes = {})
    {
        return std::make_unique<SE::ExplosionsManager>(bricksRoot->transform(), parts, roots, arrowExplodes);
    }

    // Every pose the manager may touch: parts, bones and roots (world and local).
    std::vector<Pose> Snapshot() const
    {
        std::vector<Pose> poses;
        for (const PartObjects* p : {&a, &b, &c})
        {
            poses.push_back(PoseOf(*p->scene->transform()));
            for (Engine::Transform* bone : p->bones)
                poses.push_back(PoseOf(*bone));
        }
        for (const auto& [explode, root] : roots)
            poses.push_back({root.Get()->transform()->localPosition(), root.Get()->transform()->localRotation()});
        return poses;
    }

    static void ExpectSame(const std::vector<Pose>& x, const std::vector<Pose>& y, const std::string& what)
    {
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i)
        {
            ExpectNear(x[i].position, y[i].position, 1e-4f, what + " pose " + std::to_string(i));
            ExpectSameRotation(x[i].rotation, y[i].rotation, what + " pose " + std::to_string(i));
        }
    }

    QL::ModelArena arena;
    Engine::GameObject* bricksRoot = nullptr;
    std::set<ScenePart*> parts;
    SE::ExplosionRoots roots;
    PartObjects a, b, c;
    QL::Explode* top = nullptr;
    QL::Explode* inner = nullptr;
    QL::Explode* other = nullptr;
    std::shared_ptr<ZORVPlatform::DataModels::CustomViewInfo> view;
};

TEST_F(ExplosionFixture, ApplyingTwiceEqualsApplyingOnceAndRevertingRestoresEveryPose)
{
    auto manager = Manager({top});
    const auto before = Snapshot();
    manager->SetExplosions(*view);
    manager->ApplyExplosions(ExplosionMask::All);
    const auto applied = Snapshot();
    // The parts moved with their roots and hang under their own parents again.
    EXPECT_GT((applied[0].position - before[0].position).magnitude(), 1.0f);
    EXPECT_EQ(a.scene->transform()->parent(), bricksRoot->transform());
    EXPECT_EQ(b.scene->transform()->parent(), bricksRoot->transform());
    manager->ApplyExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), applied, "second apply");
    manager->RevertExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), before, "revert");
    manager->ApplyExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), applied, "apply after revert");
    // Undo and refresh around a temporary render give the same poses back.
    manager->UndoExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), before, "undo");
    manager->RefreshExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), applied, "refresh");
}

TEST_F(ExplosionFixture, ANestedExplodesBonesRideWithItsRootAndTheDeformedBoneTakesItsPlacement)
{
    auto manager = Manager();
    Engine::Transform* innerRoot = roots.at(inner).Get()->transform();
    // Each bone's pose relative to the nested root before the explosion.
    std::vector<Pose> relative;
    for (Engine::Transform* bone : b.bones)
        relative.push_back({innerRoot->InverseTransformPoint(bone->position()),
                            Quaternion::Inverse(innerRoot->rotation()) * bone->rotation()});
    manager->SetExplosions(*view);
    manager->ApplyExplosions(ExplosionMask::All);
    // Undeformed bones keep their place relative to the exploded root (the inverse rig poses of
    // the explode and of its ancestors are taken out, as the revert takes them out).
    for (std::size_t i : {0u, 2u})
    {
        ExpectNear(innerRoot->InverseTransformPoint(b.bones[i]->position()), relative[i].position, 1e-4f,
                   "bone " + std::to_string(i));
        ExpectSameRotation(Quaternion::Inverse(innerRoot->rotation()) * b.bones[i]->rotation(), relative[i].rotation,
                           "bone " + std::to_string(i));
    }
    // The deformed bone stands at its placement in the frame the root had when it was set.
    EXPECT_GT((innerRoot->InverseTransformPoint(b.bones[1]->position()) - relative[1].position).magnitude(), 0.1f);
    // A top-level explode's part moves rigidly with its root.
    manager->RevertExplosions(ExplosionMask::All);
    for (std::size_t i = 0; i < b.bones.size(); ++i)
        ExpectNear(innerRoot->InverseTransformPoint(b.bones[i]->position()), relative[i].position, 1e-4f,
                   "reverted bone " + std::to_string(i));
}

TEST_F(ExplosionFixture, TemporaryExplosionsNestAndEachRevertPutsBackWhatItsCallReplaced)
{
    auto manager = Manager({top});
    manager->SetExplosions(*view);
    manager->ApplyExplosions(ExplosionMask::All);
    manager->SetArrowsVisibility(true);
    const auto step = Snapshot();
    const auto stepList = manager->CurrentExplosions();
    auto otherView = View({other});
    manager->SetTemporaryExplosions(otherView.get(), ExplosionMask::All);
    const auto first = Snapshot();
    manager->SetTemporaryExplosions(std::make_shared<QL::ModelList<QL::Explode*>>(), ExplosionMask::All);
    EXPECT_EQ(manager->SavedDepth(), 2u);
    manager->RevertTemporaryExplosions();
    EXPECT_EQ(manager->CurrentExplosions(), otherView->Explosions);
    ExpectSame(Snapshot(), first, "first temporary list back");
    manager->RevertTemporaryExplosions();
    EXPECT_EQ(manager->CurrentExplosions(), stepList);
    ExpectSame(Snapshot(), step, "the step's explosions back");
    EXPECT_TRUE(manager->Arrows().Container()->activeSelf());
    // Nothing saved: no effect.
    manager->RevertTemporaryExplosions();
    ExpectSame(Snapshot(), step, "a revert without a saved list");
    // A temporary view of none shows no explosions; its revert restores the step's.
    manager->SetTemporaryExplosions(static_cast<const ZORVPlatform::DataModels::ViewInfo*>(nullptr), ExplosionMask::All);
    manager->RevertTemporaryExplosions();
    ExpectSame(Snapshot(), step, "after a temporary view of none");
}

// A temporary render of the step's own list (a snapshot with its own mask) marks what it
// explodes; its revert puts back the step's marks, so the explodes the step had left alone stay so.
TEST_F(ExplosionFixture, ATemporaryListPutsBackTheMarksItReplaced)
{
    auto manager = Manager({top});
    auto both = View({top, other});
    manager->SetExplosions(*both);
    manager->ApplyExplosions(ExplosionMask::Arrows);  // "other" has no arrows: not exploded
    const auto step = Snapshot();
    auto otherView = View({other});
    for (const auto* temporary : {both.get(), otherView.get()})
    {
        manager->SetTemporaryExplosions(temporary, ExplosionMask::All);
        EXPECT_TRUE(manager->IsMarked(other));
        manager->RevertTemporaryExplosions();
        ExpectSame(Snapshot(), step, "after the temporary list");
        EXPECT_TRUE(manager->IsMarked(top));
        EXPECT_FALSE(manager->IsMarked(other));
        // Later snapshots undo and refresh exactly the step's explosions.
        manager->UndoExplosions(ExplosionMask::All);
        manager->RefreshExplosions(ExplosionMask::All);
        ExpectSame(Snapshot(), step, "undo and refresh after the temporary list");
    }
}

TEST_F(ExplosionFixture, MarksMasksAndTheCurrentList)
{
    auto manager = Manager({top});
    auto both = View({top, other});
    // Before any view: applying does nothing, reverting only undoes variants.
    const auto before = Snapshot();
    manager->ApplyExplosions(ExplosionMask::All);
    manager->RevertExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), before, "no current list");

    manager->SetExplosions(*both);
    manager->ApplyExplosions(ExplosionMask::Arrows);  // only "top" has arrows
    EXPECT_TRUE(manager->IsMarked(top));
    EXPECT_TRUE(manager->IsMarked(inner));  // nested explodes follow their parent
    EXPECT_FALSE(manager->IsMarked(other));
    EXPECT_NEAR((c.scene->transform()->position() - before[6].position).magnitude(), 0.0f, 1e-5f);
    manager->ApplyExplosions(ExplosionMask::NoArrows);
    const auto all = Snapshot();
    manager->RevertExplosions(ExplosionMask::NoArrows);
    EXPECT_FALSE(manager->IsMarked(other));
    EXPECT_TRUE(manager->IsMarked(top));
    // Undo and refresh restore exactly what the primary applies turned on.
    manager->UndoExplosions(ExplosionMask::All);
    manager->RefreshExplosions(ExplosionMask::All);
    EXPECT_TRUE(manager->IsMarked(top));
    EXPECT_FALSE(manager->IsMarked(other));
    // The same list again: marks cleared, nothing reverted, a refresh explodes nothing new.
    manager->ApplyExplosions(ExplosionMask::All);
    manager->SetExplosions(*both);
    EXPECT_FALSE(manager->IsMarked(top));
    ExpectSame(Snapshot(), all, "same list kept exploded");
    manager->UndoExplosions(ExplosionMask::All);
    manager->RefreshExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), before, "refresh without marks");
    // Another list reverts the old one first.
    manager->ApplyExplosions(ExplosionMask::All);
    auto none = View({});
    manager->SetExplosions(*none);
    ExpectSame(Snapshot(), before, "another view");
}

TEST_F(ExplosionFixture, ArrowsAreBuiltOnceUnderUniqueIdsAndShownByApplies)
{
    // "top" is listed twice (two views show it): its arrows are built twice under one id.
    auto manager = Manager({top, top, other});
    ASSERT_NE(manager->IdOf(top), 0);
    EXPECT_EQ(manager->IdOf(other), 0);  // no arrows, no id
    EXPECT_EQ(manager->GetLines(top).size(), 2u);
    EXPECT_TRUE(manager->GetLines(other).empty());
    EXPECT_FALSE(manager->HasExplode(nullptr));
    EXPECT_TRUE(manager->HasExplode(inner));
    auto second = Manager({top});
    EXPECT_NE(second->IdOf(top), manager->IdOf(top));  // ids are never reused
    second->Arrows().Clear();
    Engine::GameObject* container = manager->Arrows().Container();
    const int built = container->transform()->childCount();
    EXPECT_EQ(built, 2);
    // Step changes show and hide the same arrows; nothing is built again.
    for (int i = 0; i < 3; ++i)
    {
        manager->SetExplosions(*view);
        manager->ApplyExplosions(ExplosionMask::All);
        manager->RevertExplosions(ExplosionMask::All);
    }
    Frame();
    EXPECT_EQ(container->transform()->childCount(), built);
    // An apply switches the container on whatever the stored visibility; RefreshArrows puts it back.
    manager->SetArrowsVisibility(false);
    manager->ApplyExplosions(ExplosionMask::All);
    EXPECT_TRUE(container->activeSelf());
    EXPECT_TRUE(manager->GetLines(top).front()->gameObject()->activeSelf());
    manager->RefreshArrows();
    EXPECT_FALSE(container->activeSelf());
    // The arrow runs from the arrow point in the finished model to the same point on the
    // exploded part, and names the part it belongs to.
    auto* arrow = dynamic_cast<ArrowConfigureRenderer*>(manager->GetLines(top).front());
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->GetExplodedPart(), a.part);
    auto* data = dynamic_cast<SE::ArrowData*>(arrow->Data.get());
    ASSERT_TRUE(data);
    manager->RevertExplosions(ExplosionMask::All);
    ExpectNear(data->start, a.bones[0]->position(), 1e-4f, "arrow start");
    EXPECT_TRUE(data->startTip);
    EXPECT_FALSE(data->endTip);
    manager->Cleanup();
    Frame();
    EXPECT_TRUE(manager->GetLines(top).empty());
    EXPECT_EQ(Engine::GameObject::Find("Explosion_top"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("Explosion_inner"), nullptr);
}

TEST_F(ExplosionFixture, ConstructionRefusesBadInputAndExplodesWithoutRootsAreLeftAlone)
{
    std::set<ScenePart*> twice = parts;
    auto* copy = Engine::GameObject::Create("Copy", bricksRoot->transform())->AddComponent<ScenePart>();
    copy->PartRef = a.part;
    twice.insert(copy);
    EXPECT_THROW(SE::ExplosionsManager(bricksRoot->transform(), twice, roots, {}), std::invalid_argument);
    EXPECT_EQ(Engine::GameObject::Find("Arrows"), nullptr) << "a refused manager leaves no arrow container";
    // An explode with arrows but no root (a real-size view's) gets no arrows; the rest are built.
    auto* rootless = arena.Make<QL::Explode>();
    rootless->Name = "rootless";
    auto* exploded = arena.Make<QL::ExplodedPart>();
    exploded->Part = a.part;
    exploded->Arrows.push_back(top->ExplodedParts.front()->Arrows.front());
    rootless->ExplodedParts.push_back(exploded);
    auto manager = Manager({rootless, top});
    EXPECT_TRUE(manager->GetLines(rootless).empty());
    EXPECT_EQ(manager->GetLines(top).size(), 1u);
    // A view listing an explode without a root (a real-size view's, measured for its camera)
    // explodes the others and leaves that one alone, both ways.
    const auto before = Snapshot();
    auto mixed = View({rootless, top});
    manager->SetExplosions(*mixed);
    manager->ApplyExplosions(ExplosionMask::All);
    EXPECT_TRUE(manager->IsMarked(top));
    EXPECT_FALSE(manager->IsMarked(rootless));
    EXPECT_GT((a.scene->transform()->position() - before[0].position).magnitude(), 1.0f);
    manager->RevertExplosions(ExplosionMask::All);
    ExpectSame(Snapshot(), before, "reverted");
    // An arrow whose bone has no transform is an error.
    a.geometry->Bones.clear();
    EXPECT_THROW(Manager({top}), std::runtime_error);
}

// A construction that fails on an arrow after others of the same explode were placed (a bone its
// part's geometry lacks, a part the timeline has no scene part for) leaves nothing of its own
// behind: no arrow anchors or handles, no arrow container, and the parts back under their own
// parents in the finished model's poses with their standard geometry.
TEST_F(ExplosionFixture, AFailedConstructionLeavesTheSceneAsItFoundIt)
{
    auto* variantObject = Engine::GameObject::Create("Variant", a.scene->transform());
    auto* variant = variantObject->AddComponent<ScenePartGeometry>();
    variant->PartRef = a.part;
    variant->Bones = a.geometry->Bones;
    variantObject->SetActive(false);
    a.scene->VariantGeometries[top] = variant;
    top->ExplodedParts.front()->Variant.emplace();
    top->ExplodedParts.front()->Variant->Id = 3003;
    auto* firstArrow = top->ExplodedParts.front()->Arrows.front();
    for (const bool missingBone : {true, false})
    {
        SCOPED_TRACE(missingBone ? "a bone without a transform" : "a part without a scene part");
        auto* arrow = arena.Make<QL::Arrow>();
        arrow->Bone = firstArrow->Bone;
        arrow->Head = firstArrow->Head;
        arrow->Tail = firstArrow->Tail;
        QL::ExplodedPart* holder = top->ExplodedParts.front();
        if (missingBone)
        {
            arrow->Bone = arena.Make<QL::Bone>();
        }
        else
        {
            holder = arena.Make<QL::ExplodedPart>();
            holder->Parent = top;
            holder->Part = arena.Make<QL::Part>();
            top->ExplodedParts.push_back(holder);
        }
        holder->Arrows.push_back(arrow);
        const auto before = Snapshot();
        EXPECT_THROW(Manager({other, top}), std::runtime_error);
        for (const char* name : {"HeadAnchor", "TailAnchor", "HeadHandle", "TailHandle", "Arrows"})
            EXPECT_EQ(Engine::GameObject::Find(name), nullptr) << name;
        ExpectSame(Snapshot(), before, "after the failed construction");
        for (const PartObjects* p : {&a, &b, &c})
            EXPECT_EQ(p->scene->transform()->parent(), bricksRoot->transform());
        EXPECT_EQ(a.scene->CurrentGeometry, a.geometry);
        holder->Arrows.pop_back();
        if (!missingBone)
            top->ExplodedParts.pop_back();
    }
    // The same explodes build once the content is sound.
    EXPECT_EQ(Manager({other, top})->GetLines(top).size(), 1u);
}

// The variant flag belongs to each explode: a top explode whose part shows a variant keeps its
// arrow correction although its nested explode (processed after it) applies none.
TEST_F(ExplosionFixture, TheVariantsAppliedFlagIsKeptPerExplode)
{
    auto* variantObject = Engine::GameObject::Create("Variant", a.scene->transform());
    auto* variant = variantObject->AddComponent<ScenePartGeometry>();
    variant->PartRef = a.part;
    auto* rig = Engine::GameObject::Create("Rig", variantObject->transform());
    auto* skeleton = Engine::GameObject::Create("Skeleton", rig->transform());
    auto* bone = Engine::GameObject::Create("Bone0", skeleton->transform())->transform();
    bone->SetLocalPosition({0, 1, 0});
    variant->Bones[a.part->Bones().front()] = bone;
    variantObject->SetActive(false);
    a.scene->VariantGeometries[top] = variant;
    top->ExplodedParts.front()->Variant.emplace();
    top->ExplodedParts.front()->Variant->Id = 3003;
    auto manager = Manager({top});
    EXPECT_TRUE(manager->VariantsApplied(top));
    EXPECT_FALSE(manager->VariantsApplied(inner));
    // The variant stays on from the arrow construction until the next revert.
    EXPECT_EQ(a.scene->CurrentGeometry, variant);
    auto* data = manager->GetLines(top).front()->Data.get();
    // The tail sits at the bone's parent (its own offset removed) in the exploded pose.
    Engine::Transform* root = roots.at(top).Get()->transform();
    const Vector3 local = root->InverseTransformPoint(skeleton->transform()->position());
    const Pose exploded = ToEngine(top->ExplodedTransformation);
    const Vector3 expected = root->parent()->TransformPoint(exploded.position + exploded.rotation * local);
    ExpectNear(data->end, expected, 1e-4f, "tail");
    manager->SetExplosions(*view);
    manager->RevertExplosions(ExplosionMask::All);
    EXPECT_EQ(a.scene->CurrentGeometry, a.geometry);
}

// The scene may be cleared before the manager goes (leaving an experience clears it first): a
// revert then finds its parts gone and touches none of them (AddressSanitizer shows the freed
// parts such a revert would write to).
TEST_F(ExplosionFixture, ARevertAfterThePartsWereDestroyedTouchesNone)
{
    auto* variantObject = Engine::GameObject::Create("Variant", a.scene->transform());
    auto* variant = variantObject->AddComponent<ScenePartGeometry>();
    variant->PartRef = a.part;
    variantObject->SetActive(false);
    a.scene->VariantGeometries[top] = variant;
    top->ExplodedParts.front()->Arrows.clear();
    top->ExplodedParts.front()->Variant.emplace();
    top->ExplodedParts.front()->Variant->Id = 3003;
    auto manager = Manager({top});
    ASSERT_EQ(a.scene->CurrentGeometry, variant);
    manager->SetExplosions(*view);
    manager->ApplyExplosions(ExplosionMask::All);

    Engine::DestroyImmediate(bricksRoot);
    bricksRoot = nullptr;
    EXPECT_NO_THROW(manager->RevertExplosions(ExplosionMask::All));
    EXPECT_NO_THROW(manager->SetTemporaryExplosions(View({top, other}).get(), ExplosionMask::All));
    EXPECT_NO_THROW(manager->RevertTemporaryExplosions());
    manager->Cleanup();
}

// ---- lines and arrow shapes ---------------------------------------------------------------------

TEST(LineShapes, SplineLengthOffsetsAndValidity)
{
    // Zero tangents, ends one unit apart: a straight segment of length 1.
    EXPECT_NEAR(ArrowUtils::ComputeSplineLength({0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}), 1.0f, 1e-5f);
    // A start offset of 1 with the handle 2 units away moves start and handle 1 unit towards it.
    SE::LineData moved({0, 0, 0}, {10, 0, 0}, {2, 0, 0}, {10, 0, 0}, 1.0f, 0.0f, 0.1f, {}, SE::LineStyle::Solid, true);
    ExpectNear(moved.start, {1, 0, 0}, 1e-6f, "start");
    ExpectNear(moved.startTangent, {3, 0, 0}, 1e-6f, "start handle");
    // A start on its handle is not moved (no direction).
    SE::LineData still({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 5.0f, 0.0f, 0.1f, {}, SE::LineStyle::Solid, true);
    ExpectNear(still.start, {0, 0, 0}, 0.0f, "unmoved start");
    struct Row
    {
        float startOffset, endOffset;
        bool valid;
    };
    // The straight unit segment (length 1).
    for (const Row& row : std::vector<Row>{{0, 0, true}, {0, 1.5f, false}, {-1.01f, 0, false}, {-0.5f, 0.4f, true}, {0.2f, 1, true}, {0, 1.01f, false}})
    {
        SE::LineData line({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, row.startOffset, row.endOffset, 0.1f, {},
                          SE::LineStyle::Solid, true);
        EXPECT_EQ(line.isValidArrowData, row.valid) << row.startOffset << ", " << row.endOffset;
    }
}

TEST(LineShapes, HandlesThatAreNotFiniteGiveNoDirectionAndHugeOnesKeepTheirs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        Vector3 v;
        Vector3 expected;
    };
    for (const Row& row : std::vector<Row>{{{3, 0, 4}, {0.6f, 0, 0.8f}},
                                           {{0, 0, 0.000001f}, {0, 0, 0}},
                                           {{nan, 0, 0}, {0, 0, 0}},
                                           {{0, inf, 0}, {0, 0, 0}},
                                           {{-inf, inf, 1}, {0, 0, 0}},
                                           {{3e30f, 0, -4e30f}, {0.6f, 0, -0.8f}}})
    {
        const Vector3 d = ArrowUtils::SafeNormalize(row.v);
        ExpectNear(d, row.expected, 1e-6f, "direction of " + row.v.ToString());
    }
    // A line whose handles are not finite keeps its end points, with or without offsets.
    for (const float offset : {0.0f, 1.0f})
    {
        SE::LineData line({1, 2, 3}, {4, 5, 6}, {nan, 0, 0}, {0, inf, 0}, offset, offset, 0.1f, {},
                          SE::LineStyle::Solid, true);
        ExpectNear(line.start, {1, 2, 3}, 0.0f, "start, offset " + std::to_string(offset));
        ExpectNear(line.end, {4, 5, 6}, 0.0f, "end, offset " + std::to_string(offset));
        EXPECT_FALSE(line.isValidArrowData);
    }
}

class ArrowShapes : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        SE::EnhancerAssets::Register();
        root = Engine::GameObject::Create("Root");
    }
    ArrowConfigureRenderer* Arrow(Vector3 start, Vector3 end, bool startTip, bool endTip)
    {
        auto data = std::make_shared<SE::ArrowData>(start, end, start + Vector3(0, -1, 0), end + Vector3(0, -1, 0), 0.0f,
                                                    0.0f, startTip, endTip, SE::ArrowColor::Blue, nullptr, false);
        Engine::GameObject* object = controller->AddLine(7, data, nullptr);
        return object->GetComponent<ArrowConfigureRenderer>();
    }
    Engine::GameObject* root = nullptr;
    std::unique_ptr<SE::ArrowController> controller = std::make_unique<SE::ArrowController>(nullptr);
};

TEST_F(ArrowShapes, TipsMakeTwentyFivePointsAndWidthsOfZeroAtTheEnds)
{
    controller = std::make_unique<SE::ArrowController>(root->transform());
    auto* both = Arrow({0, 0, 0}, {10, 0, 0}, true, true);
    EXPECT_FALSE(both->gameObject()->activeSelf());  // shown by the controller only
    EXPECT_EQ(both->gameObject()->layer, VEXO::ModelSDK::RenderConstants::ARROW_LAYER().GetMask());
    controller->Show(7);
    EXPECT_TRUE(both->gameObject()->activeSelf());
    ASSERT_EQ(both->curveRenderer->positionCount(), 25);
    EXPECT_FLOAT_EQ(both->curveRenderer->WidthAt(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(both->curveRenderer->WidthAt(1.0f), 0.0f);
    EXPECT_NEAR(both->curveRenderer->WidthAt(0.5f), SE::ArrowData::LINE_WIDTH, 1e-5f);
    // The head tip, 0.9 and 0.945 along the head direction (away from the handle).
    ExpectNear(both->curveRenderer->GetPosition(0), {0, 0, 0}, 1e-5f, "tip");
    ExpectNear(both->curveRenderer->GetPosition(1), {0, 0.9f, 0}, 1e-5f, "tip base");
    ExpectNear(both->curveRenderer->GetPosition(24), {10, 0, 0}, 1e-5f, "tail tip");
    // The material: the data's colour and no depth test for an arrow that is not depth-aware.
    auto material = both->curveRenderer->sharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_FLOAT_EQ(material->GetFloat("_ZTest"), 8.0f);
    EXPECT_TRUE(material->IsKeywordEnabled("_USEOUTLINE"));
    EXPECT_NEAR(material->GetColor("_Color").b, 170.0f / 255.0f, 1e-6f);

    auto* plain = Arrow({0, 0, 0}, {4, 0, 0}, false, false);
    controller->Show(7);
    EXPECT_EQ(plain->curveRenderer->positionCount(), 20);
    const auto& keys = plain->curveRenderer->widthCurve().keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_FLOAT_EQ(keys[0].value, 0.1f);
    EXPECT_FLOAT_EQ(keys[1].time, 1.0f);
    EXPECT_EQ(plain->curveRenderer->textureMode, Engine::LineTextureMode::Stretch);
    EXPECT_EQ(controller->GetLines(7)->size(), 2u);
    EXPECT_EQ(controller->GetLines(8), nullptr);
}

TEST(ArrowWidths, KeysStayInOrderForShortArrows)
{
    for (float length : {0.0f, 0.3f, 0.945f, 1.0f, 1.89f, 2.5f, 20.0f})
        for (int tips = 0; tips < 4; ++tips)
        {
            const bool start = tips & 1, end = tips & 2;
            const auto keys = ArrowConfigureRenderer::WidthKeys(length, start, end, 0.1f);
            ASSERT_GE(keys.size(), 2u);
            EXPECT_FLOAT_EQ(keys.front().time, 0.0f);
            EXPECT_FLOAT_EQ(keys.back().time, 1.0f);
            for (std::size_t i = 1; i < keys.size(); ++i)
                EXPECT_GT(keys[i].time, keys[i - 1].time) << length << " tips " << tips << " key " << i;
            for (const auto& key : keys)
                EXPECT_TRUE(std::isfinite(key.time) && std::isfinite(key.value)) << length;
            EXPECT_FLOAT_EQ(keys.front().value, start ? 0.0f : 0.1f);
            EXPECT_FLOAT_EQ(keys.back().value, end ? 0.0f : 0.1f);
        }
    // A long arrow keeps the tip lengths: the head's base at 0.9 of 20 units.
    const auto keys = ArrowConfigureRenderer::WidthKeys(20.0f, true, true, 0.1f);
    ASSERT_EQ(keys.size(), 6u);
    EXPECT_NEAR(keys[1].time, 0.9f / 20.0f, 1e-6f);
    EXPECT_NEAR(keys[2].time, 0.945f / 20.0f, 1e-6f);
    EXPECT_NEAR(keys[4].time, 1.0f - 0.9f / 20.0f, 1e-6f);
}

TEST(ArrowColors, PaletteAndFallback)
{
    struct Row
    {
        int value;
        Engine::Color32 color;
    };
    for (const Row& row : std::vector<Row>{{0, {194, 0, 18, 255}},
                                           {1, {194, 0, 18, 255}},
                                           {2, {36, 148, 70, 255}},
                                           {6, {255, 255, 255, 255}},
                                           {10, {30, 30, 28, 255}},
                                           {11, {194, 0, 18, 255}},
                                           {-3, {194, 0, 18, 255}}})
        EXPECT_EQ(SE::ArrowData::ArrowColorToColor(static_cast<SE::ArrowColor>(row.value)), row.color) << row.value;
    SE::ArrowData palette({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0, 0, false, false, SE::ArrowColor::Yellow, nullptr, true);
    EXPECT_FLOAT_EQ(palette.color.a, 1.0f);
    EXPECT_NEAR(palette.color.r, 241.0f / 255.0f, 1e-6f);
    SE::ArrowData own({0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 0, 0, false, false, Engine::Color32(10, 20, 30, 128), nullptr, true);
    EXPECT_NEAR(own.color.a, 128.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(own.size, SE::ArrowData::LINE_WIDTH);
}

// ---- alignment lines ----------------------------------------------------------------------------

class AlignmentLines : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        SE::EnhancerAssets::Register();
    }
};

TEST_F(AlignmentLines, EachSegmentIsALineAndOneModelSharesOneId)
{
    auto* root = Engine::GameObject::Create("Bricks");
    SE::AlignmentLinesManager manager(root->transform());
    ZORVPlatform::DataModels::CustomBiStep step(nullptr);
    // Without misc data nothing is drawn.
    manager.CreateAlignmentLines(step);
    Engine::GameObject* container = manager.Controller().Container();
    EXPECT_EQ(container->transform()->childCount(), 0);
    step.MiscData = std::make_shared<ZORVPlatform::MiscDataStep>();
    ZORVPlatform::LineModel dashed;
    dashed.points = std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}};
    dashed.style = ZORVPlatform::LineStyle::Dash;
    dashed.size = 0.5f;
    dashed.color = {0, 1, 0, 1};
    dashed.depthAware = false;
    ZORVPlatform::LineModel single;
    single.points = std::vector<Vector3>{{5, 5, 5}};
    step.MiscData->lines = std::vector<ZORVPlatform::LineModel>{dashed, single};
    manager.CreateAlignmentLines(step);
    ASSERT_EQ(container->transform()->childCount(), 3);
    auto* first = container->transform()->GetChild(0)->GetComponent<ZORVPlatform::Rendering::Core::LineConfigureRenderer>();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    EXPECT_EQ(first->gameObject()->layer, VEXO::ModelSDK::RenderConstants::TOP_LINE_LAYER().GetMask());
    EXPECT_EQ(first->curveRenderer->positionCount(), 20);
    // Straight: the handles are the end points; denser near the ends.
    ExpectNear(first->curveRenderer->GetPosition(10), {0.5f + 0.5f * 0.0f, 0, 0}, 0.1f, "middle");
    auto material = first->curveRenderer->sharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_EQ(material->shader()->name, SE::EnhancerAssets::LineShaders[1]);
    EXPECT_FLOAT_EQ(material->GetFloat("_AspectRatio"), 1.0f / 0.5f);
    EXPECT_FLOAT_EQ(material->GetFloat("_ZTest"), 8.0f);
    // A style outside the table keeps the material and still gets colour, ratio and depth test.
    first->Data->style = static_cast<SE::LineStyle>(7);
    first->Data->size = 1.0f;
    first->Data->DepthAware = true;
    first->Show();
    EXPECT_EQ(first->curveRenderer->sharedMaterial()->shader()->name, SE::EnhancerAssets::LineShaders[1]);
    EXPECT_FLOAT_EQ(first->curveRenderer->sharedMaterial()->GetFloat("_AspectRatio"), 1.0f);
    EXPECT_FLOAT_EQ(first->curveRenderer->sharedMaterial()->GetFloat("_ZTest"), 4.0f);
    manager.Cleanup();
    Frame();
    EXPECT_EQ(container->transform()->childCount(), 0);
    // New lines go into the same container, under new ids.
    manager.CreateAlignmentLines(step);
    EXPECT_EQ(container->transform()->childCount(), 3);
}

// Leaving an experience may clear the scene before the timeline lets go of its managers: lines
// destroyed outside their controller (one by one, or with the scene they are in) are forgotten,
// and showing, hiding or clearing them afterwards touches none of them.
TEST_F(AlignmentLines, LinesDestroyedOutsideTheirControllerAreForgotten)
{
    auto* root = Engine::GameObject::Create("Bricks");
    SE::AlignmentLinesManager manager(root->transform());
    SE::ArrowController arrows(root->transform());
    ZORVPlatform::DataModels::CustomBiStep step(nullptr);
    step.MiscData = std::make_shared<ZORVPlatform::MiscDataStep>();
    ZORVPlatform::LineModel model;
    model.points = std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
    model.size = 0.1f;
    step.MiscData->lines = std::vector<ZORVPlatform::LineModel>{model};
    manager.CreateAlignmentLines(step);
    for (int i = 0; i < 3; ++i)
        arrows.AddLine(5,
                       std::make_shared<SE::ArrowData>(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 1, 0),
                                                       Vector3(10, 1, 0), 0.0f, 0.0f, true, true,
                                                       SE::ArrowColor::Green, nullptr, true),
                       nullptr);
    ASSERT_NE(arrows.GetLines(5), nullptr);
    const std::vector<SE::BaseConfigureRenderer*> filed = *arrows.GetLines(5);
    ASSERT_EQ(filed.size(), 3u);
    Engine::DestroyImmediate(filed[1]->gameObject());
    ASSERT_NE(arrows.GetLines(5), nullptr);
    EXPECT_EQ(*arrows.GetLines(5), (std::vector<SE::BaseConfigureRenderer*>{filed[0], filed[2]}));
    arrows.Show(5);
    EXPECT_TRUE(filed[2]->gameObject()->activeSelf());
    arrows.HideAll();
    EXPECT_FALSE(filed[2]->gameObject()->activeSelf());

    Engine::DestroyImmediate(root);
    arrows.Show(5);
    arrows.HideAll();
    EXPECT_EQ(arrows.GetLines(5), nullptr);
    arrows.Clear();
    manager.Controller().Show(1);
    manager.Controller().HideAll();
    manager.Cleanup();
    Frame();
}

// ---- function arrows ----------------------------------------------------------------------------

TEST(FunctionArrowMeshes, StraightArrowPointsIndicesAndUvs)
{
    QL::StraightFunctionArrow arrow;
    arrow.Length = 2.0;
    arrow.WidthScale = 0.5f;
    const auto points = SE::FunctionArrowsManager::CreateFunctionArrowVertices(arrow);
    const std::vector<Vector3> expected = {{-0.25f, 0, 0}, {0.25f, 0, 0}, {-0.25f, 0, -2}, {0.25f, 0, -2}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        ExpectNear(points[i], expected[i], 0.0f, "point " + std::to_string(i));
    EXPECT_EQ(SE::FunctionArrowsManager::CreateTriangles(points), (std::vector<int>{0, 1, 2, 2, 1, 3}));
    const auto uvs = SE::FunctionArrowsManager::CreateUvs(arrow, 4);
    const std::vector<Engine::Vector2> uv = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
    ASSERT_EQ(uvs.size(), uv.size());
    for (std::size_t i = 0; i < uvs.size(); ++i)
    {
        EXPECT_FLOAT_EQ(uvs[i].x, uv[i].x) << i;
        EXPECT_FLOAT_EQ(uvs[i].y, uv[i].y) << i;
    }
}

TEST(FunctionArrowMeshes, CurvedArrowsHave258PointsAndTheirTipsSpendTheTipAngle)
{
    for (int tail = 0; tail < 2; ++tail)
    {
        QL::ArcFunctionArrow arc;
        arc.Radius = 2.0;
        arc.SweepAngle = 180.0;
        arc.WidthScale = 0.4f;
        arc.TailTip = tail ? QL::FunctionArrow::TipStyle::Pointed : QL::FunctionArrow::TipStyle::Flat;
        QL::BarrelFunctionArrow barrel;
        barrel.Radius = 2.0;
        barrel.SweepAngle = 90.0;
        barrel.WidthScale = 0.4f;
        barrel.TailTip = arc.TailTip;
        for (const QL::FunctionArrow* arrow : std::vector<const QL::FunctionArrow*>{&arc, &barrel})
        {
            const auto points = SE::FunctionArrowsManager::CreateFunctionArrowVertices(*arrow);
            ASSERT_EQ(points.size(), 258u) << tail;
            EXPECT_EQ(SE::FunctionArrowsManager::CreateTriangles(points).size(), 3u * 258u - 6u);
            const auto uvs = SE::FunctionArrowsManager::CreateUvs(*arrow, 258);
            ASSERT_EQ(uvs.size(), 258u);
            EXPECT_FLOAT_EQ(uvs.front().y, 0.0f);
            const float length = SE::FunctionArrowsManager::ComputeFunctionArrowLength(arrow);
            EXPECT_NEAR(uvs[2].y, 0.4f * 0.6f / length, 1e-6f);
            EXPECT_FLOAT_EQ(uvs.back().y, 1.0f);
            for (std::size_t i = 2; i < uvs.size(); ++i)
                EXPECT_GE(uvs[i].y, uvs[i - 1].y) << i;
        }
        // The arc's inner radius: the body's points (after the head pair) lie at R − w/2.
        const auto points = SE::FunctionArrowsManager::CreateFunctionArrowVertices(arc);
        const Vector3 inner = points[points.size() - (tail ? 3 : 1)];
        EXPECT_NEAR(std::sqrt(inner.x * inner.x + inner.z * inner.z), 1.8f, 1e-4f);
        // Without a pointed tail the body starts at angle 0: straight ahead at −Z; a pointed tail
        // starts it one tip angle into the sweep (turned against the sweep, towards +X).
        if (!tail)
            ExpectNear(inner, {0, 0, -1.8f}, 1e-5f, "inner start");
        else
            EXPECT_GT(inner.x, 0.01f);
    }
    QL::ArcFunctionArrow half;
    half.Radius = 2.0;
    half.SweepAngle = 90.0;
    EXPECT_NEAR(SE::FunctionArrowsManager::ComputeFunctionArrowLength(&half), 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(SE::FunctionArrowsManager::ComputeFunctionArrowLength(nullptr), 0.0f);
}

TEST(FunctionArrowMeshes, TipModes)
{
    using Tip = QL::FunctionArrow::TipStyle;
    struct Row
    {
        Tip head, tail;
        float mode;
    };
    for (const Row& row : std::vector<Row>{{Tip::Flat, Tip::Flat, 0}, {Tip::Pointed, Tip::Flat, 0}, {Tip::Flat, Tip::Pointed, 1}, {Tip::Pointed, Tip::Pointed, 2}})
    {
        QL::StraightFunctionArrow arrow;
        arrow.HeadTip = row.head;
        arrow.TailTip = row.tail;
        EXPECT_FLOAT_EQ(SE::FunctionArrowsManager::GetArrowMode(arrow), row.mode);
    }
}

// Drawn on the GL backend (skipped without a GL device): an arrow pointed only at its tail is the
// arrow pointed only at its head turned end for end, one tip at the end it points to.
class FunctionArrowDrawing : public ZorvTesting::GlPipelineFixture
{
protected:
    void SetUp() override
    {
        GlPipelineFixture::SetUp();
        if (IsSkipped())
            return;
        SE::EnhancerAssets::Register();
    }

    // A straight arrow 1.6 long and 0.4 wide in clip space, its head at `head` and its body
    // running along `towards` (+1 up, −1 down), on black.
    Engine::Texture2D Draw(QL::FunctionArrow::TipStyle headTip, QL::FunctionArrow::TipStyle tailTip,
                           float head, float towards)
    {
        QL::StraightFunctionArrow arrow;
        arrow.Length = 1.6;
        arrow.WidthScale = 0.4f;
        arrow.HeadTip = headTip;
        arrow.TailTip = tailTip;
        auto mesh = SE::FunctionArrowsManager::CreateFunctionArrowMesh(arrow);
        auto material = SE::EnhancerAssets::MakeMaterial(SE::EnhancerAssets::FunctionArrow);
        SE::EnhancerAssets::SetColor(*material, {1, 1, 1, 1});
        material->SetFloat("_Length", 1.6f);
        material->SetFloat("_Width", 0.4f * SE::FunctionArrowsManager::FUNCTION_ARROW_TIP_LENGTH);
        material->SetFloat("_Spacing", SE::FunctionArrowsManager::FUNCTION_ARROW_PATTERN_SPACING);
        material->SetFloat("_Mode", SE::FunctionArrowsManager::GetArrowMode(arrow));
        // The mesh runs from its origin along −Z; turned about x it runs up or down the picture.
        const auto at = Engine::Matrix4x4::TRS(
            {0, head, 0}, Quaternion::Euler(towards > 0 ? 90.0f : -90.0f, 0, 0), Vector3::one);
        Engine::RenderTexture target(64, 128);
        Engine::CommandBuffer commands("function arrow");
        commands.SetRenderTarget(Engine::TextureRef(&target));
        commands.ClearRenderTarget(Engine::ClearFlag::Color, {0, 0, 0, 1});
        commands.SetViewProjectionMatrices(Engine::Matrix4x4::identity, Engine::Matrix4x4::identity);
        commands.DrawMesh(*mesh, at, *material, 0, 0);
        gl->Execute(commands);
        Engine::Texture2D picture(target.width(), target.height(), Engine::TextureFormat::RGBA32, false);
        Engine::RenderTexture* previous = Engine::RenderTexture::active();
        Engine::RenderTexture::SetActive(&target);
        Engine::RenderTexture::ReadPixels(Engine::Rect(0, 0, 64, 128), picture, 0, 0);
        Engine::RenderTexture::SetActive(previous);
        picture.Apply();
        return picture;
    }

    // The drawn pixels of each row, bottom first.
    static std::vector<int> RowWidths(const Engine::Texture2D& picture)
    {
        std::vector<int> widths;
        for (int y = 0; y < picture.height(); ++y)
        {
            int drawn = 0;
            for (int x = 0; x < picture.width(); ++x)
                drawn += picture.GetPixel(x, y).r > 0.5f ? 1 : 0;
            widths.push_back(drawn);
        }
        return widths;
    }
};

TEST_F(FunctionArrowDrawing, AnArrowPointedOnlyAtItsTailHasOneTipThere)
{
    using Tip = QL::FunctionArrow::TipStyle;
    // Head at the bottom, pointed there; the body goes up.
    const auto headOnly = Draw(Tip::Pointed, Tip::Flat, -0.8f, 1.0f);
    // Head at the top, the tail pointed at the bottom.
    const auto tailOnly = Draw(Tip::Flat, Tip::Pointed, 0.8f, -1.0f);
    const std::vector<int> widths = RowWidths(headOnly);
    // The tip: the lowest drawn row is narrower than the widest.
    const auto lowest = std::find_if(widths.begin(), widths.end(), [](int w) { return w > 0; });
    ASSERT_NE(lowest, widths.end());
    EXPECT_LT(*lowest * 2, *std::max_element(widths.begin(), widths.end()));
    // Both drawings match but for rounding at the edges.
    int differing = 0;
    for (int y = 0; y < headOnly.height(); ++y)
        for (int x = 0; x < headOnly.width(); ++x)
            differing += (headOnly.GetPixel(x, y).r > 0.5f) != (tailOnly.GetPixel(x, y).r > 0.5f) ? 1 : 0;
    EXPECT_LE(differing, 16);
}

class FunctionArrowObjects : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        SE::EnhancerAssets::Register();
    }
};

TEST_F(FunctionArrowObjects, EachCallAddsOneObjectPerArrowUntilDestroyed)
{
    auto* root = Engine::GameObject::Create("Bricks");
    SE::FunctionArrowsManager manager(root->transform());
    QL::StraightFunctionArrow straight;
    straight.Length = 3.0;
    straight.WidthScale = 0.5f;
    straight.InternalColorId = 42;  // outside the palette: the default red
    straight.Transformation = Placement({1, 2, 3}, Quaternion::Euler(0, 90, 0));
    QL::BarrelFunctionArrow barrel;
    barrel.Radius = 1.0;
    barrel.SweepAngle = 180.0;
    barrel.WidthScale = 0.2f;
    std::vector<QL::FunctionArrow*> arrows{&straight, &barrel};
    manager.CreateFunctionArrows(nullptr);
    manager.CreateFunctionArrows(&arrows);
    manager.CreateFunctionArrows(&arrows);
    Engine::GameObject* arrowsRoot = manager.Root();
    ASSERT_EQ(arrowsRoot->transform()->childCount(), 4);
    Engine::GameObject* first = arrowsRoot->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(first->name, "StraightFunctionArrow");
    EXPECT_EQ(arrowsRoot->transform()->GetChild(1)->gameObject()->name, "BarrelFunctionArrow");
    EXPECT_EQ(first->layer, VEXO::ModelSDK::RenderConstants::LINE_LAYER().GetMask());
    ExpectNear(first->transform()->position(), {1, 2, 3}, 1e-5f, "placed");
    auto material = first->GetComponent<Engine::MeshRenderer>()->sharedMaterial();
    ASSERT_TRUE(material);
    EXPECT_FLOAT_EQ(material->GetFloat("_Length"), 3.0f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Width"), 0.3f);
    EXPECT_FLOAT_EQ(material->GetFloat("_Spacing"), 0.05f);
    EXPECT_NEAR(material->GetColor("_Color").r, 194.0f / 255.0f, 1e-6f);
    EXPECT_EQ(first->GetComponent<Engine::MeshFilter>()->sharedMesh->vertexCount(), 4);
    manager.DestroyFunctionArrows();
    Frame();
    EXPECT_EQ(arrowsRoot->transform()->childCount(), 0);
    manager.Cleanup();
    Frame();
    EXPECT_EQ(Engine::GameObject::Find("FunctionArrows"), nullptr);
    manager.Cleanup();  // the root is gone: nothing
}

// ---- brick transitions --------------------------------------------------------------------------

class BrickTransitions : public ExplosionFixture
{
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        ExplosionFixture::SetUp();
    }
    void TearDown() override
    {
        ExplosionFixture::TearDown();
        Engine::PlayerLoop::Reset(true);
    }
    SceneBrick* Brick(const std::string& name, Vector3 at, Quaternion turn)
    {
        auto* object = Engine::GameObject::Create(name, bricksRoot->transform());
        object->transform()->SetPositionAndRotation(at, turn);
        auto* brick = object->AddComponent<SceneBrick>();
        for (int i = 0; i < 2; ++i)
        {
            auto* part = Engine::GameObject::Create(name + "Part" + std::to_string(i), object->transform());
            part->transform()->SetLocalPosition({static_cast<float>(i), 0, 0});
            brick->Parts.push_back(part->AddComponent<ScenePart>());
        }
        return brick;
    }
    static void Run(float seconds)
    {
        for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.05f)); ++i)
            Engine::PlayerLoop::Instance().Tick(0.05f);
    }
};

TEST_F(BrickTransitions, BricksReachTheTargetViewsPosesRelativeToTheCameraAt1point2Seconds)
{
    auto manager = Manager();
    std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity), Brick("two", {2, 1, 0}, Quaternion::Euler(0, 40, 0))};
    auto* camera = Engine::GameObject::Create("Camera")->transform();
    camera->SetPositionAndRotation({0, 5, -10}, Quaternion::Euler(20, 0, 0));
    const Vector3 targetPosition{3, 2, -6};
    const Quaternion targetRotation = Quaternion::Euler(10, -30, 0);
    // Where each part stands relative to the target camera now.
    auto* targetCamera = Engine::GameObject::Create("Target")->transform();
    targetCamera->SetPositionAndRotation(targetPosition, targetRotation);
    std::vector<Pose> expected;
    std::vector<Engine::Transform*> parents;
    for (SceneBrick* brick : bricks)
        for (ScenePart* part : brick->Parts)
        {
            expected.push_back({targetCamera->InverseTransformPoint(part->transform()->position()),
                                Quaternion::Inverse(targetRotation) * part->transform()->rotation()});
            parents.push_back(part->transform()->parent());
        }
    int updates = 0, completions = 0;
    auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), bricks, targetPosition, targetRotation, camera, *manager, [&] { ++updates; }, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    Run(1.0f);
    EXPECT_EQ(completions, 0);
    Run(0.4f);
    EXPECT_EQ(completions, 1);
    EXPECT_GT(updates, 10);
    EXPECT_TRUE(handle->IsComplete());
    std::size_t i = 0;
    for (SceneBrick* brick : bricks)
        for (ScenePart* part : brick->Parts)
        {
            ExpectNear(camera->InverseTransformPoint(part->transform()->position()), expected[i].position, 1e-3f,
                       "part " + std::to_string(i));
            ExpectSameRotation(Quaternion::Inverse(camera->rotation()) * part->transform()->rotation(), expected[i].rotation,
                               "part " + std::to_string(i));
            EXPECT_EQ(part->transform()->parent(), parents[i]) << i;
            ++i;
        }
    EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
    // The explosions are as they were, the arrows hidden.
    EXPECT_EQ(manager->SavedDepth(), 0u);
}

TEST_F(BrickTransitions, NothingToMoveCompletesAtOnceAndDisposingStopsTheFlight)
{
    auto manager = Manager();
    auto* camera = Engine::GameObject::Create("Camera")->transform();
    int completions = 0;
    auto empty = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), {}, {0, 0, 0}, Quaternion::identity, camera, *manager, nullptr, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(empty->IsComplete());

    std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity)};
    Engine::Transform* parent = bricks[0]->Parts[0]->transform()->parent();
    auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), bricks, {5, 5, 5}, Quaternion::Euler(0, 90, 0), camera, *manager, nullptr, [&] { ++completions; });
    Run(0.3f);
    const Vector3 midway = bricks[0]->Parts[0]->transform()->position();
    handle->Dispose();
    EXPECT_TRUE(handle->IsDisposed());
    EXPECT_EQ(bricks[0]->Parts[0]->transform()->parent(), parent);
    ExpectNear(bricks[0]->Parts[0]->transform()->position(), midway, 1e-5f, "kept where it stood");
    Run(1.5f);
    EXPECT_EQ(completions, 1);
    ExpectNear(bricks[0]->Parts[0]->transform()->position(), midway, 1e-5f, "no longer moving");
    EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
    // Dropping the last handle disposes it too.
    auto dropped = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), bricks, {5, 5, 5}, Quaternion::Euler(0, 90, 0), camera, *manager, nullptr, [&] { ++completions; });
    dropped.reset();
    Run(1.5f);
    EXPECT_EQ(completions, 1);
}

// The other parts ride with the anchor part for 0.8 s and then settle from where they stand: when
// the target view keeps the bricks' arrangement (same explosions), they arrive with the anchor and
// no part jumps or moves after it.
TEST_F(BrickTransitions, PartsRidingWithTheAnchorSettleFromWhereTheyStand)
{
    auto manager = Manager();
    std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity),
                                    Brick("two", {2, 1, 0}, Quaternion::Euler(0, 40, 0)),
                                    Brick("three", {-2, 1, 0}, Quaternion::Euler(0, 40, 0))};
    auto* camera = Engine::GameObject::Create("Camera")->transform();
    camera->SetPositionAndRotation({0, 5, -10}, Quaternion::Euler(20, 0, 0));
    auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), bricks, {3, 2, -6}, Quaternion::Euler(10, -30, 0), camera, *manager, nullptr, nullptr);
    auto positions = [&]
    {
        std::vector<Vector3> all;
        for (SceneBrick* brick : bricks)
            for (ScenePart* part : brick->Parts)
                all.push_back(part->transform()->position());
        return all;
    };
    std::vector<Vector3> before = positions();
    float firstStep = -1.0f;
    for (int frame = 1; frame <= 26; ++frame)
    {
        Run(0.05f);
        const std::vector<Vector3> now = positions();
        float step = 0.0f;
        for (std::size_t i = 0; i < now.size(); ++i)
            step = std::max(step, Engine::Vector3::Distance(now[i], before[i]));
        if (firstStep < 0.0f)
            firstStep = step;
        SCOPED_TRACE("at " + std::to_string(frame * 0.05f) + " s");
        // The anchor's flight is fastest at its start; nothing moves faster later.
        EXPECT_LE(step, firstStep * 1.01f);
        if (frame > 16)
        {
            EXPECT_LT(step, 1e-3f);
        }
        before = now;
    }
    EXPECT_GT(firstStep, 0.1f);
    EXPECT_TRUE(handle->IsComplete());
}

// A brick listed twice flies once and goes back under its own parent at the end (its second
// listing found it under the camera anchor, which is destroyed when the flight ends).
TEST_F(BrickTransitions, APartListedTwiceGoesBackUnderItsOwnParent)
{
    auto manager = Manager();
    auto* camera = Engine::GameObject::Create("Camera")->transform();
    SceneBrick* one = Brick("one", {0, 0, 0}, Quaternion::identity);
    std::vector<Engine::Ref<ScenePart>> flown(one->Parts.begin(), one->Parts.end());
    Engine::Transform* parent = one->Parts[0]->transform()->parent();
    auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), {one, one}, {5, 5, 5}, Quaternion::Euler(0, 90, 0), camera, *manager, nullptr, nullptr);
    Run(1.5f);
    EXPECT_TRUE(handle->IsComplete());
    for (const Engine::Ref<ScenePart>& part : flown)
    {
        ASSERT_TRUE(part.Get());
        EXPECT_EQ(part->transform()->parent(), parent);
    }
    EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
}

// A brick destroyed while its parts fly (its timeline let go of it) takes its parts along, as it
// would had they stayed under it; a part destroyed on its own is skipped. The other bricks land
// and go back under their own parents, whether the flight completes or is disposed.
TEST_F(BrickTransitions, BricksDestroyedMidFlightTakeTheirPartsAndTheOthersLand)
{
    for (const bool dispose : {false, true})
    {
        SCOPED_TRACE(dispose ? "disposed" : "completed");
        auto manager = Manager();
        auto* camera = Engine::GameObject::Create("Camera")->transform();
        std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity),
                                        Brick("two", {2, 1, 0}, Quaternion::Euler(0, 40, 0)),
                                        Brick("three", {-2, 1, 0}, Quaternion::Euler(0, 40, 0))};
        Engine::Transform* oneParent = bricks[0]->Parts[0]->transform()->parent();
        std::vector<Engine::Ref<ScenePart>> threeParts(bricks[2]->Parts.begin(), bricks[2]->Parts.end());
        int completions = 0;
        auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
            view.get(), bricks, {3, 2, -6}, Quaternion::Euler(10, -30, 0), camera, *manager, nullptr,
            [&] { ++completions; });
        Run(0.3f);
        Engine::DestroyImmediate(bricks[1]->gameObject());
        Engine::DestroyImmediate(threeParts[1]->gameObject());
        if (dispose)
            handle->Dispose();
        Run(1.5f);
        Engine::PlayerLoop::Instance().Tick(0.0f);
        EXPECT_EQ(completions, dispose ? 0 : 1);
        EXPECT_EQ(Engine::GameObject::Find("twoPart0"), nullptr);
        EXPECT_EQ(Engine::GameObject::Find("twoPart1"), nullptr);
        EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
        for (ScenePart* part : bricks[0]->Parts)
            EXPECT_EQ(part->transform()->parent(), oneParent);
        ASSERT_TRUE(threeParts[0].Get());
        EXPECT_EQ(threeParts[0]->transform()->parent(), bricks[2]->transform());
        Engine::DestroyImmediate(bricks[0]->gameObject());
        Engine::DestroyImmediate(bricks[2]->gameObject());
    }
}

// Leaving an experience clears the tweens and the scene before the owner lets go of a flight it
// had started: disposing it then touches none of the bricks that are gone.
TEST_F(BrickTransitions, AFlightDisposedAfterItsBricksAreGoneTouchesNothing)
{
    auto manager = Manager();
    auto* camera = Engine::GameObject::Create("Camera")->transform();
    std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity),
                                    Brick("two", {2, 1, 0}, Quaternion::identity)};
    auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
        view.get(), bricks, {5, 5, 5}, Quaternion::Euler(0, 90, 0), camera, *manager, nullptr, nullptr);
    Run(0.3f);
    Engine::Tweens::Clear();
    // The parts fly under the camera anchor, away from their bricks: both go.
    Engine::DestroyImmediate(Engine::GameObject::Find("CameraAnchor"));
    for (SceneBrick* brick : bricks)
        Engine::DestroyImmediate(brick->gameObject());
    handle.reset();
    EXPECT_EQ(Engine::GameObject::Find("onePart0"), nullptr);
}

// For its first 0.8 s the flight carries the parts of every brick with the part it chose as its anchor
// (here the first part of the first brick: all parts turn alike). That part destroyed on its own
// mid-flight goes alone: the other bricks' parts land and go back under their own bricks, whether
// the flight completes or is disposed.
TEST_F(BrickTransitions, TheAnchorPartDestroyedMidFlightTakesNoOtherPartAlong)
{
    for (const bool dispose : {false, true})
    {
        SCOPED_TRACE(dispose ? "disposed" : "completed");
        auto manager = Manager();
        auto* camera = Engine::GameObject::Create("Camera")->transform();
        camera->SetPositionAndRotation({0, 5, -10}, Quaternion::Euler(20, 0, 0));
        std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity),
                                        Brick("two", {2, 1, 0}, Quaternion::Euler(0, 40, 0))};
        const Vector3 targetPosition{3, 2, -6};
        const Quaternion targetRotation = Quaternion::Euler(10, -30, 0);
        auto* targetCamera = Engine::GameObject::Create("Target")->transform();
        targetCamera->SetPositionAndRotation(targetPosition, targetRotation);
        std::vector<Engine::Ref<ScenePart>> others{bricks[0]->Parts[1], bricks[1]->Parts[0],
                                                   bricks[1]->Parts[1]};
        std::vector<Engine::Transform*> parents;
        std::vector<Vector3> expected;
        for (const Engine::Ref<ScenePart>& part : others)
        {
            parents.push_back(part->transform()->parent());
            expected.push_back(targetCamera->InverseTransformPoint(part->transform()->position()));
        }
        int completions = 0;
        auto handle = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
            view.get(), bricks, targetPosition, targetRotation, camera, *manager, nullptr,
            [&] { ++completions; });
        Run(0.3f);
        Engine::DestroyImmediate(bricks[0]->Parts[0]->gameObject());
        if (dispose)
            handle->Dispose();
        Run(1.5f);
        Engine::PlayerLoop::Instance().Tick(0.0f);
        EXPECT_EQ(completions, dispose ? 0 : 1);
        for (std::size_t i = 0; i < others.size(); ++i)
        {
            ASSERT_TRUE(others[i].Get()) << "part " << i;
            EXPECT_EQ(others[i]->transform()->parent(), parents[i]) << "part " << i;
            if (!dispose)
                ExpectNear(camera->InverseTransformPoint(others[i]->transform()->position()), expected[i],
                           1e-3f, "part " + std::to_string(i) + " landed");
        }
        EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
        for (SceneBrick* brick : bricks)
            Engine::DestroyImmediate(brick->gameObject());
        Engine::DestroyImmediate(camera->gameObject());
        Engine::DestroyImmediate(targetCamera->gameObject());
    }
}

// A second flight started over bricks that are still flying (the user changed views again before
// the first flight landed) ends the first one where it stands (its caller hears it is over) and
// takes the bricks from there: the parts stay alive and end under their own bricks, not under the
// first flight's anchor, which is gone by then. Disposing the ended first flight changes nothing.
TEST_F(BrickTransitions, AFlightOverBricksStillFlyingLeavesThemUnderTheirOwnBricks)
{
    for (const bool disposeFirst : {false, true})
    {
        SCOPED_TRACE(disposeFirst ? "first disposed" : "first kept");
        auto manager = Manager();
        auto* camera = Engine::GameObject::Create("Camera")->transform();
        camera->SetPositionAndRotation({0, 5, -10}, Quaternion::Euler(20, 0, 0));
        std::vector<SceneBrick*> bricks{Brick("one", {0, 0, 0}, Quaternion::identity),
                                        Brick("two", {2, 1, 0}, Quaternion::Euler(0, 40, 0))};
        std::vector<Engine::Ref<ScenePart>> parts;
        std::vector<Engine::Transform*> parents;
        for (SceneBrick* brick : bricks)
            for (ScenePart* part : brick->Parts)
            {
                parts.emplace_back(part);
                parents.push_back(part->transform()->parent());
            }
        int completions = 0;
        auto first = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
            view.get(), bricks, {3, 2, -6}, Quaternion::Euler(10, -30, 0), camera, *manager, nullptr,
            [&] { ++completions; });
        Run(0.3f);
        auto second = ZORVPlatform::Utils::Transition::TransitionUtils::AnimateBricksBetweenViews(
            view.get(), bricks, {-3, 1, -8}, Quaternion::Euler(5, 20, 0), camera, *manager, nullptr,
            [&] { ++completions; });
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(first->IsComplete());
        if (disposeFirst)
            first->Dispose();
        Run(2.0f);
        Engine::PlayerLoop::Instance().Tick(0.0f);
        EXPECT_EQ(completions, 2);
        EXPECT_TRUE(second->IsComplete());
        for (std::size_t i = 0; i < parts.size(); ++i)
        {
            ASSERT_TRUE(parts[i].Get()) << "part " << i;
            EXPECT_EQ(parts[i]->transform()->parent(), parents[i]) << "part " << i;
        }
        EXPECT_EQ(Engine::GameObject::Find("CameraAnchor"), nullptr);
        for (SceneBrick* brick : bricks)
            Engine::DestroyImmediate(brick->gameObject());
        Engine::DestroyImmediate(camera->gameObject());
    }
}

class TransformStores : public ZorvTesting::SceneFixture
{
};

TEST_F(TransformStores, TheLaterCaptureOfATransformWinsAndDestroyedOnesAreSkipped)
{
    auto* kept = Engine::GameObject::Create("Kept")->transform();
    auto* gone = Engine::GameObject::Create("Gone")->transform();
    ZORVPlatform::Utils::Transition::TransformStore store;
    kept->SetPositionAndRotation({1, 0, 0}, Quaternion::Euler(0, 10, 0));
    store.StoreInitialTransformations({kept, gone});
    kept->SetPositionAndRotation({2, 0, 0}, Quaternion::Euler(0, 20, 0));
    store.StoreInitialTransformations({kept});
    kept->SetPositionAndRotation({9, 9, 9}, Quaternion::Euler(0, 90, 0));
    Engine::DestroyImmediate(gone->gameObject());
    store.RevertToInitialTransformations();
    ExpectNear(kept->position(), {2, 0, 0}, 1e-6f, "second capture");
    ExpectSameRotation(kept->rotation(), Quaternion::Euler(0, 20, 0), "second capture");
    EXPECT_EQ(store.size(), 3u);
    int x = 1, y = 2;
    ZORVPlatform::TesselationController::Util::Swap(x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
}
