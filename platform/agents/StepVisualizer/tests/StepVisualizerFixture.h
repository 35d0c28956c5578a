/*
 * Gives each test its own view and control on top of engine state that is global to the process,
 * so that state is reset both before and after a test. SetUp builds the view under a UI root and
 * hands it to a control; tests then create bricks, pass them to the control and advance time by
 * ticking the player loop. No time passes between ticks, so a test can check what a call did at
 * once apart from what later frames do.
 */
#pragma once
// A step visualizer built from its template on a virtual clock, with bricks that carry one unit
// cube each, a parent that records what the control raises, and a step camera data factory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "designsystem/Gesture/GestureEvents.h"
#include "engine/render/Light.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents/StepVisualizer/StepVisualizerControl.h"
#include "platform/agents/StepVisualizer/StepVisualizerPresentation.h"
#include "platform/directing/Rendering/CameraPositioningBehaviour.h"
#include "platform/directing/Rendering/PlatformMainCamera.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "testing/AgentFakes.h"

namespace StepVisualizerTests
{

using namespace ZORVPlatform::Agents::StepVisualizer;
using Engine::Vector2;
using Engine::Vector3;
using VEXO::ModelSDK::Model::SceneBrick;
using ZORVPlatform::Directing::Timeline::Fitting;
using ZORVPlatform::Directing::Timeline::StepCameraData;

using ZorvTesting::RecordingParent;

inline std::shared_ptr<Engine::Mesh> UnitCube()
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> v;
    // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. For example i = 5
    // gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
    {
        v.push_back(Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    }
    mesh->SetVertices(v);
    // Two triangles per face, indexing the corners by those bits; 0 to 3 form the face at z =
    // -0.5.
    mesh->SetTriangles({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1, 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4,
                        1, 5, 7, 1, 7, 3});
    mesh->RecalculateBounds();
    return mesh;
}

// Position and target must differ, or there is no direction to look along. From (0, 0, -10) to the
// origin the focus distance is 10 and the fitting spans (-1, -1, -1) to (1, 1, 1).
inline std::shared_ptr<StepCameraData> CameraData(Vector3 position, Vector3 target, float maxZoomOut = 100.0f)
{
    auto d = std::make_shared<StepCameraData>();
    d->position = position;
    d->target = target;
    d->rotationPoint = target;
    d->rotation = Engine::Quaternion::LookRotation(target - position);
    d->fov = 40.0f;
    d->focusPointDistance = Vector3::Distance(position, target);
    d->maxZoomOutDistance = maxZoomOut;
    d->emt = Engine::Matrix4x4::identity;
    d->visibleFitting = std::make_shared<Fitting>(target - Vector3{1.0f, 1.0f, 1.0f}, target + Vector3{1.0f, 1.0f, 1.0f});
    return d;
}

class StepVisualizerFixture : public ::testing::Test
{
protected:
    // A derived fixture that overrides this must call it before using the control or making
    // bricks.
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::Tweens::Clear();
        Engine::SceneRuntime::Instance().Reset();
        Engine::Resources::Reset();
        Engine::RenderSettings::Reset();
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        root = Engine::GameObject::CreateUI("StepVisualizer");
        BuildStepVisualizerPresentation(*root);
        view = root->GetComponent<StepVisualizerPresentation>();
        refresh = std::make_shared<ZORVPlatform::HighRefreshRateManager>();
        view->SetHighRefreshRateManager(refresh);
        view->_camera->SetAspect(1.0f);
        control = ZORVPlatform::PAC::MakeControl<StepVisualizerControl>(
            view, std::make_unique<StepVisualizerAbstraction>(nullptr), &parent, nullptr,
            ZORVPlatform::ScreenRefreshRate::Full);
    }

    void TearDown() override
    {
        // Dispose the control while its view still exists; the scene reset below comes after it.
        if (control)
        {
            control->Dispose();
            control.reset();
        }
        ZORVPlatform::PAC::ControlFactory::FlushReleased();
        Engine::Tweens::Clear();
        Engine::SceneRuntime::Instance().Reset();
        Engine::PlayerLoop::Reset(true);
        Engine::RenderSettings::Reset();
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
    }

    /// A brick at `position` whose part child carries a unit cube.
    SceneBrick* MakeBrick(const std::string& name, Vector3 position)
    {
        auto model = std::make_unique<VEXO::QUIBLib::Brick>();
        model->Design.Id = 3001;
        auto* object = Engine::GameObject::Create(name);
        object->transform()->SetPosition(position);
        auto* brick = object->AddComponent<SceneBrick>();
        brick->Brick = model.get();
        auto* part = Engine::GameObject::Create(name + "-part");
        // With false the part keeps its local pose, so the cube is centred on the brick.
        part->SetParent(object, false);
        part->AddComponent<Engine::MeshFilter>()->sharedMesh = UnitCube();
        brick->Renderers.push_back(part->AddComponent<Engine::MeshRenderer>());
        // The brick holds only a raw pointer to the model. Moving the unique_ptr leaves the
        // model's address unchanged.
        _models.push_back(std::move(model));
        // A test that destroys a brick must also drop it from this list before using the list
        // again.
        bricks.push_back(brick);
        return brick;
    }

    void Frame(float dt = 0.1f) { Engine::PlayerLoop::Instance().Tick(dt); }
    void Run(float seconds, float dt = 0.05f)
    {
        // The tolerance stops float rounding in t from adding a frame. A span that is not a
        // multiple of dt rounds up: 0.12 s at 0.05 runs three frames. A dt of 0 would never end.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
        {
            Frame(dt);
        }
    }

    Engine::Transform* CameraTransform() const { return view->_camera->transform(); }
    // Tests expect 1 while a fade runs and 0 once it has ended or been stopped.
    int OpenClips() { return view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::ThreeDimensional); }

    Engine::GameObject* root = nullptr;
    StepVisualizerPresentation* view = nullptr;
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> refresh;
    // Declared before the control, which holds its address, so it is destroyed after it.
    RecordingParent parent;
    std::unique_ptr<StepVisualizerControl> control;
    std::vector<SceneBrick*> bricks;

private:
    // Owns the models until the fixture is destroyed, even when a test destroys their bricks
    // earlier.
    std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> _models;
};

}  // namespace StepVisualizerTests
