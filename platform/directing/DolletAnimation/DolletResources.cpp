/*
 * Provides the figure celebration with its rig, particles, clip collections, settings and sounds,
 * and tells whether a step completes a figure. The second half builds the rig and the clips in
 * code. RegisterDolletResources ties those builders to the provider's paths and has to run before
 * the getters can find them. Rig and particles are new instances on each call, whereas a
 * collection is made on first request and then shared through a static map, and settings are kept
 * after the first successful read. Missing content is logged and comes back as null or an empty
 * optional.
 */
#include "platform/directing/DolletAnimation/DolletResources.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "engine/io/Json.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/animation/Animator.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/media/ParticleSystem.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/agents-framework/Utils/SceneUtils.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/DolletAnimation/DolletAnimationUtility.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::DolletAnimation
{

using Engine::GameObject;
using Engine::Quaternion;
using Engine::Transform;
using Engine::Vector3;
using VEXO::ModelSDK::VEXOLogger;

namespace
{
constexpr const char* kCategory = "ZORVPlatform.DolletAnimation";

// A function-local static is built on first use, so registration works even from another file's
// static initialiser.
std::map<std::string, std::function<std::shared_ptr<AnimationCollection>()>>& Makers()
{
    static std::map<std::string, std::function<std::shared_ptr<AnimationCollection>()>> makers;
    return makers;
}

// Holds a strong reference, so a loaded collection lives at least until ResetCollections, even
// when nobody else uses it.
std::map<std::string, std::shared_ptr<AnimationCollection>>& Loaded()
{
    static std::map<std::string, std::shared_ptr<AnimationCollection>> loaded;
    return loaded;
}

// The settings file is edited by hand: a member that is not a number (null, a string, a list)
// keeps its default rather than throwing out of the celebration.
float NumberOr(const Engine::Json& object, const char* name, float fallback)
{
    const auto it = object.find(name);
    return it != object.end() && it->is_number() ? it->get<float>() : fallback;
}

int IntegerOr(const Engine::Json& object, const char* name, int fallback)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number())
    {
        return fallback;
    }
    // A fractional value loses its fraction; one beyond the range of an int is clamped into it.
    const double value = it->get<double>();
    // Clamping lets NaN through, and converting it to int is undefined, so it has to be caught
    // first.
    if (std::isnan(value))
    {
        return fallback;
    }
    // For example -3.7 becomes -3 and 1e12 becomes 2147483647. Both int limits are exact as
    // doubles, so the clamped value always fits the cast.
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}
}  // namespace

// A second registration replaces the maker, but a collection already loaded from that path is
// still returned until ResetCollections is called.
void StaticResourceProvider::RegisterCollection(const std::string& path,
                                                std::function<std::shared_ptr<AnimationCollection>()> make)
{
    Makers()[path] = std::move(make);
}

// An unknown path is not remembered, so registering it later makes the next call succeed. What a
// maker returns is cached as it is, and all callers share that one object.
std::shared_ptr<AnimationCollection> StaticResourceProvider::LoadCollection(const std::string& path)
{
    if (auto it = Loaded().find(path); it != Loaded().end())
    {
        return it->second;
    }
    auto maker = Makers().find(path);
    if (maker == Makers().end())
    {
        return nullptr;
    }
    auto collection = maker->second();
    Loaded()[path] = collection;
    return collection;
}

// The makers stay registered, so the next load builds a new collection; holders of an old one keep
// it alive through their own pointer.
void StaticResourceProvider::ResetCollections()
{
    Loaded().clear();
}

// Needs non-empty animation data, a main view and a hip among its active bricks. Torso and head
// are not checked here, so a true result does not yet mean a whole figure.
bool StaticResourceProvider::IsDolletCompleted(const DataModels::BiStep& step, Bricks& bricksToAnimate)
{
    bricksToAnimate.clear();
    if (step.MiscData && step.MiscData->dolletAnimationData && !step.MiscData->dolletAnimationData->empty() &&
        step.MainView && DolletAnimationUtility::GetHipSceneBrick(step.MainView->ActiveBricks()) != nullptr)
    {
        // Hands over all active bricks, accessories included, not just those of the figure's body.
        bricksToAnimate = step.MainView->ActiveBricks();
    }
    // The list was cleared at the start and is filled only when a hip was found in it, so
    // non-empty means that all the conditions held.
    return !bricksToAnimate.empty();
}

GameObject* StaticResourceProvider::GetDolletAnimationRig()
{
    GameObject* rigTemplate = Engine::Resources::LoadTemplate(_rigPath);
    if (rigTemplate == nullptr)
    {
        VEXOLogger::LogError(kCategory, "Dollet Animation Rig templet not found at path: {0}", _rigPath);
        return nullptr;
    }
    // Works on a copy, so changing or destroying the rig leaves the template usable for the next
    // celebration. The provider keeps no pointer to it; the driver takes it over through SetRoot.
    GameObject* rig = Engine::Instantiate(rigTemplate);
    rig->name = "Dollet Animation Rig";
    return rig;
}

// As with the rig, the provider does not track the instance, so the caller has to remove it.
GameObject* StaticResourceProvider::GetDolletAnimationParticles()
{
    GameObject* particlesTemplate = Engine::Resources::LoadTemplate(_dolletParticles);
    if (particlesTemplate == nullptr)
    {
        VEXOLogger::LogError(kCategory, "Dollet Animation Particles templet not found.");
        return nullptr;
    }
    GameObject* particles = Engine::Instantiate(particlesTemplate);
    particles->name = "Dollet Animation Particles";
    Utils::ScenodeExtensions::SetRenderingLayer(
        particles, VEXO::ModelSDK::RenderConstants::SIMPLE_TRANSPARENT_LAYER().GetMask());
    return particles;
}

// The error is logged on every failed call, and the null is passed on for the caller to handle.
std::shared_ptr<AnimationCollection> StaticResourceProvider::Collection(const char* path)
{
    auto collection = LoadCollection(path);
    if (!collection)
    {
        VEXOLogger::LogError(kCategory, "Idle Break Up Collection not found at path: {0}", path);
    }
    return collection;
}

std::shared_ptr<AnimationCollection> StaticResourceProvider::GetWaveCollection()
{
    return Collection(_waveCollectionPath);
}

std::shared_ptr<AnimationCollection> StaticResourceProvider::GetIdleBreakUpCollection()
{
    return Collection(_idleBreakupCollectionPath);
}

std::shared_ptr<AnimationCollection> StaticResourceProvider::GetStartOnAHighCollection()
{
    return Collection(_startOnAHighCollectionPath);
}

// Only success is cached: after a failure the next call reads the text again and logs again. The
// "Settings" object is required, but its members are optional.
std::optional<Settings> StaticResourceProvider::GetDolletSettings()
{
    if (_settingsAsset)
    {
        return _settingsAsset;
    }
    auto text = Engine::Resources::LoadText(_dolletSettings);
    auto json = text ? Engine::TryParseJson(text->text) : std::nullopt;
    // The order matters: each test guards the one after it, so no member is looked up in a missing
    // document or in something that is not an object.
    if (!json || !json->is_object() || !json->contains("Settings") || !(*json)["Settings"].is_object())
    {
        VEXOLogger::LogError(kCategory, "Dollet Settings Asset not found at path: {0}", _dolletSettings);
        return std::nullopt;
    }
    const Engine::Json& s = (*json)["Settings"];
    Settings settings;
    settings.PunchDuration = NumberOr(s, "PunchDuration", 0.0f);
    settings.PunchPower = NumberOr(s, "PunchPower", 0.0f);
    settings.Vibrato = IntegerOr(s, "Vibrato", 0);
    settings.CameraDistance = NumberOr(s, "CameraDistance", 0.0f);
    // Without an "Audio" object the delays keep the initial values of the struct.
    if (s.contains("Audio") && s["Audio"].is_object())
    {
        settings.Audio.ExplosionDelay = NumberOr(s["Audio"], "ExplosionDelay", 0.0f);
        settings.Audio.CelebrationDelay = NumberOr(s["Audio"], "CelebrationDelay", 0.0f);
    }
    _settingsAsset = settings;
    return _settingsAsset;
}

// Goes through GetDolletSettings, so the first call may read and parse the settings text; null
// when they cannot be read.
std::shared_ptr<Engine::AudioClip> StaticResourceProvider::GetCelebrationAudioClip()
{
    auto settings = GetDolletSettings();
    return settings ? settings->Audio.CelebrationAudioClip : nullptr;
}

std::shared_ptr<Engine::AudioClip> StaticResourceProvider::GetExplosionAudioClip()
{
    auto settings = GetDolletSettings();
    return settings ? settings->Audio.ExplosionAudioClip : nullptr;
}

// ---- the built-in rig ----

namespace
{
// The position is set after parenting because it is meant relative to the new parent.
Transform* Child(Transform* parent, const std::string& name, Vector3 localPosition)
{
    auto* object = GameObject::Create(name);
    object->transform()->SetParent(parent, false);
    object->transform()->SetLocalPosition(localPosition);
    return object->transform();
}

/// A rig mesh: its "Shell" and the named colour-change and decoration surfaces, each a skinned
/// renderer.
Transform* Mesh(Transform* parent, const std::string& name, std::initializer_list<const char*> colourSurfaces,
                std::initializer_list<const char*> decorationSurfaces)
{
    Transform* mesh = Child(parent, name, Vector3::zero);
    Child(mesh, "Shell", Vector3::zero)->gameObject()->AddComponent<Engine::SkinnedMeshRenderer>();
    // Both group nodes are created even when their lists are empty, so every rig mesh has the same
    // three children.
    Transform* colour = Child(mesh, "ColourChangeSurfaces", Vector3::zero);
    for (const char* surface : colourSurfaces)
    {
        Child(colour, surface, Vector3::zero)->gameObject()->AddComponent<Engine::SkinnedMeshRenderer>();
    }
    Transform* decoration = Child(mesh, "DecorationSurfaces", Vector3::zero);
    for (const char* surface : decorationSurfaces)
    {
        Child(decoration, surface, Vector3::zero)->gameObject()->AddComponent<Engine::SkinnedMeshRenderer>();
    }
    return mesh;
}

// In the clips below the last key of each curve falls exactly on the clip's length; keep the two
// together when changing a duration.
std::shared_ptr<Engine::AnimationClip> Clip(const std::string& name, float length, bool loop,
                                            std::vector<Engine::BoneCurve> curves)
{
    auto clip = std::make_shared<Engine::AnimationClip>();
    clip->name = name;
    clip->length = length;
    clip->loop = loop;
    clip->curves = std::move(curves);
    return clip;
}

// The times and degrees are parallel lists and need the same length, as one rotation is made per
// angle. Times {0, 0.5, 1} with {0, 35, 0} turn the bone to 35 degrees at half a second and back
// to rest at one second.
Engine::BoneCurve Turn(const std::string& path, Vector3 axis, std::vector<float> times, std::vector<float> degrees)
{
    Engine::BoneCurve curve;
    curve.path = path;
    curve.times = std::move(times);
    for (float d : degrees)
    {
        curve.rotations.push_back(Quaternion::AngleAxis(d, axis));
    }
    return curve;
}

// These paths start below the rig's root and must spell the names BuildRig gives the bones; after
// a rename there the curves would no longer name an existing bone.
const char* kRightArm = "HipOffset/Torso/RightArm";
const char* kLeftArm = "HipOffset/Torso/LeftArm";
const char* kTorso = "HipOffset/Torso";
const char* kNeck = "HipOffset/Torso/Neck";

// The left wave mirrors the right one by negating the angles. BuildRig puts the first clip into
// the "Wave" state, so the order matters and the list must not be empty.
std::shared_ptr<AnimationCollection> WaveClips()
{
    return std::make_shared<AnimationCollection>(std::vector<std::shared_ptr<Engine::AnimationClip>>{
        Clip("Wave Right", 1.2f, false, {Turn(kRightArm, Vector3::forward, {0.0f, 0.3f, 0.6f, 0.9f, 1.2f}, {0, 150, 120, 150, 0})}),
        Clip("Wave Left", 1.2f, false, {Turn(kLeftArm, Vector3::forward, {0.0f, 0.3f, 0.6f, 0.9f, 1.2f}, {0, -150, -120, -150, 0})})});
}

// Both clips begin and end at 0 degrees, as the idle clip does, so the bones are back at rest when
// "Idle" resumes.
std::shared_ptr<AnimationCollection> IdleBreakUpClips()
{
    return std::make_shared<AnimationCollection>(std::vector<std::shared_ptr<Engine::AnimationClip>>{
        Clip("Look Around", 1.0f, false, {Turn(kNeck, Vector3::up, {0.0f, 0.5f, 1.0f}, {0, 35, 0})}),
        Clip("Lean", 1.0f, false, {Turn(kTorso, Vector3::forward, {0.0f, 0.5f, 1.0f}, {0, 10, 0})})});
}

// Raises both arms in mirrored turns, 170 and -170 degrees at 0.4 seconds, within a single clip.
std::shared_ptr<AnimationCollection> StartOnAHighClips()
{
    return std::make_shared<AnimationCollection>(std::vector<std::shared_ptr<Engine::AnimationClip>>{
        Clip("Cheer", 0.8f, false,
             {Turn(kRightArm, Vector3::forward, {0.0f, 0.4f, 0.8f}, {0, 170, 0}),
              Turn(kLeftArm, Vector3::forward, {0.0f, 0.4f, 0.8f}, {0, -170, 0})})});
}

// Bones and meshes form separate branches below the root: the bones hang in a chain from
// HipOffset, while the meshes sit side by side under "Meshes". The component records the
// transforms so that users of the rig need not search by name.
void BuildRig(GameObject& root)
{
    auto* component = root.AddComponent<DolletAnimationComponent>();
    Transform* r = root.transform();
    Transform* hip = Child(r, "HipOffset", Vector3::zero);
    // Offsets are local and add up along the chain: the head sits 0.4 + 1.0 + 0.2 = 1.6 above
    // HipOffset, and the left hand locator at x 0.7 + 0.2 = 0.9 and y 0.4 + 0.8 - 0.7 = 0.5.
    Transform* torso = Child(hip, "Torso", Vector3{0.0f, 0.4f, 0.0f});
    Transform* neck = Child(torso, "Neck", Vector3{0.0f, 1.0f, 0.0f});
    Transform* head = Child(neck, "Head", Vector3{0.0f, 0.2f, 0.0f});
    Transform* leftArm = Child(torso, "LeftArm", Vector3{0.7f, 0.8f, 0.0f});
    Transform* rightArm = Child(torso, "RightArm", Vector3{-0.7f, 0.8f, 0.0f});
    component->HipOffset = hip;
    component->Torso = torso;
    component->Neck = neck;
    component->Head = head;
    // Locators are children of the bones, so whatever is hung on them moves along with the
    // animation.
    component->HeadAttachments = Child(head, "Head Locator", Vector3::zero);
    component->NeckAttachments = Child(neck, "Neck Locator", Vector3::zero);
    component->LeftHand = Child(leftArm, "LeftHand Locator", Vector3{0.2f, -0.7f, -0.2f});
    component->RightHand = Child(rightArm, "RightHand Locator", Vector3{-0.2f, -0.7f, -0.2f});
    // The rig has no leg bones, so the foot locators hang on the hip and follow its movement
    // alone.
    component->LeftFootAttachments = Child(hip, "LeftFoot Locator", Vector3{0.3f, -1.2f, 0.0f});
    component->RightFootAttachments = Child(hip, "RightFoot Locator", Vector3{-0.3f, -1.2f, 0.0f});
    Transform* meshes = Child(r, "Meshes", Vector3::zero);
    component->HeadMesh = Mesh(meshes, "HeadMesh", {"Face"}, {"Decoration"});
    component->TorsoMesh = Mesh(meshes, "TorsoMesh", {}, {"Decoration"});
    component->LeftArmMesh = Mesh(meshes, "LeftArmMesh", {}, {});
    component->RightArmMesh = Mesh(meshes, "RightArmMesh", {}, {});
    component->LeftHandMesh = Mesh(meshes, "LeftHandMesh", {}, {});
    component->RightHandMesh = Mesh(meshes, "RightHandMesh", {}, {});
    component->HipMesh = Mesh(meshes, "HipMesh", {}, {});
    component->LeftLegMesh = Mesh(meshes, "LeftLegMesh", {}, {"Decoration"});
    component->RightLegMesh = Mesh(meshes, "RightLegMesh", {}, {"Decoration"});

    auto controller = std::make_shared<Engine::AnimatorController>();
    controller->name = "Dollet Animator";
    // The copied shared pointer keeps the clip alive after the temporary collection is gone. These
    // clips are built separately from the ones LoadCollection returns, so they are different
    // objects with equal content.
    const auto start = StartOnAHighClips()->AnimationClips().front();
    // Ends at the angle it starts from, 0 degrees, so the loop has no jump.
    const auto idle = Clip("Idle", 2.0f, true, {Turn(kTorso, Vector3::up, {0.0f, 1.0f, 2.0f}, {0, 3, 0})});
    controller->AddState("Start On A High", start);
    controller->AddState("Idle", idle);
    controller->AddState("Idle break up", IdleBreakUpClips()->AnimationClips().front());
    controller->AddState("Wave", WaveClips()->AnimationClips().front());
    // Transitions refer to states and triggers by these strings, so the spelling must match.
    // "Wave" names both a state and a trigger.
    controller->AddParameter("Wave", Engine::AnimatorControllerParameterType::Trigger);
    controller->AddParameter("IdleBreakUp", Engine::AnimatorControllerParameterType::Trigger);
    // "Idle" is the hub: the opening cheer leads into it and nothing leads back to the cheer,
    // while break-up and wave are entered from it by their triggers and return to it. A wave
    // therefore cannot follow a break-up directly.
    controller->AddTransition({"Start On A High", "Idle", "", true, 1.0f});
    controller->AddTransition({"Idle", "Idle break up", "IdleBreakUp", false, 1.0f});
    controller->AddTransition({"Idle", "Wave", "Wave", false, 1.0f});
    controller->AddTransition({"Idle break up", "Idle", "", true, 1.0f});
    controller->AddTransition({"Wave", "Idle", "", true, 1.0f});
    // The animator sits on the root because the curve paths begin at HipOffset, a direct child of
    // it.
    auto* animator = root.AddComponent<Engine::Animator>();
    animator->runtimeAnimatorController = controller;
    component->Animator = animator;
}

void BuildParticles(GameObject& root)
{
    root.AddComponent<Engine::ParticleSystem>();
}
}  // namespace

// Run this before using a provider. It only stores the builders: clip collections are made when
// first requested, and nothing is loaded from disk here.
void RegisterDolletResources()
{
    Engine::Resources::RegisterTemplate(StaticResourceProvider::_rigPath, &BuildRig, Engine::TemplateRoot::Object);
    Engine::Resources::RegisterTemplate(StaticResourceProvider::_dolletParticles, &BuildParticles,
                                        Engine::TemplateRoot::Object);
    StaticResourceProvider::RegisterCollection(StaticResourceProvider::_waveCollectionPath, &WaveClips);
    StaticResourceProvider::RegisterCollection(StaticResourceProvider::_idleBreakupCollectionPath, &IdleBreakUpClips);
    StaticResourceProvider::RegisterCollection(StaticResourceProvider::_startOnAHighCollectionPath, &StartOnAHighClips);
}

}  // namespace ZORVPlatform::DolletAnimation
