/*
 * Sets up a complete rendering scene for frame tests and reads back what was drawn. The fixture
 * loads the pipeline asset from the source tree and installs a fixed quality source and a
 * recording backend before it makes the pipeline and sets it as the current one. A test adds
 * cameras and bricks, calls Frame, and then looks at the recorded passes and operations. The
 * quality source, search path, screen size and current pipeline are global, so TearDown resets
 * them before the next test.
 */
#pragma once
// A scene with the pipeline of the shipped asset on the recording backend, and cameras and bricks
// to draw.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/render/RecordingBackend.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Bundles/Writer/BundleWriter.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "testing/SceneFixture.h"

namespace PipelineTest
{

/// A fixed tier and factor for the quality seam.
struct FixedQuality final : VEXO::ModelSDK::IPipelineQuality
{
    // The pipeline side and the fixture share this object, so a test can change the tier between
    // two frames and the next frame sees it.
    VEXO::ModelSDK::PipelineQualityTier tier = VEXO::ModelSDK::PipelineQualityTier::Ultra;
    float factor = 1.0f;
    VEXO::ModelSDK::PipelineQualityTier TargetQualityTier() override { return tier; }
    float GetResolutionFactorForTier(VEXO::ModelSDK::PipelineQualityTier) override { return factor; }
    // Independent of the resolution that SetUp gives the screen.
    std::pair<int, int> GetFactoredScreenSize() override { return {1920, 1080}; }
};

class PipelineFixture : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        ZorvTesting::SceneFixture::SetUp();
        Engine::Screen::SetResolution(1001, 1001);
        quality = std::make_shared<FixedQuality>();
        VEXO::ModelSDK::PipelineQuality::Set(quality);
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        asset = Engine::Resources::LoadDataAsset<VEXO::ModelSDK::VexoRenderPipelineAsset>(
            VEXO::ModelSDK::VexoRenderPipelineAsset::ResourceName);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with a
        // null asset or pipeline.
        ASSERT_NE(asset, nullptr);
        backend = std::make_shared<Engine::RecordingBackend>();
        Engine::RenderPipelineManager::SetBackend(backend);
        // Ownership moves out of the returned pointer into a shared one, because the fixture and
        // the pipeline manager both hold the pipeline.
        pipeline = std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline>(asset->CreatePipeline().release());
        Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);
    }
    void TearDown() override
    {
        // The manager lets go of the pipeline first. The fixture then drops its own reference,
        // while the quality source and the search paths are still in place.
        Engine::RenderPipelineManager::Reset();
        pipeline.reset();
        VEXO::ModelSDK::PipelineQuality::Set(nullptr);
        Engine::Resources::ClearSearchPaths();
        Engine::Screen::Reset();
        ZorvTesting::SceneFixture::TearDown();
    }

    VEXO::ModelSDK::KRPCamera* AddCamera(const std::string& name, VEXO::ModelSDK::KRPCameraType type, float depth = 0.0f)
    {
        auto* object = Engine::GameObject::Create(name);
        auto* camera = object->AddComponent<Engine::Camera>();
        camera->depth = depth;
        // The camera sits ten units back and looks along +z, so a brick at the origin is in view.
        camera->clearFlags = Engine::CameraClearFlags::SolidColor;
        object->transform()->SetPosition({0.0f, 0.0f, -10.0f});
        auto* krp = object->AddComponent<VEXO::ModelSDK::KRPCamera>();
        krp->CameraType = type;
        return krp;
    }

    /// A box on the given layer slot drawn with the lit plastic shader.
    Engine::GameObject* AddBrick(const std::string& name, int layer = 0, bool selected = false)
    {
        auto* object = Engine::GameObject::Create(name);
        object->layer = layer;
        object->AddComponent<Engine::MeshFilter>()->sharedMesh =
            VEXO::ModelSDK::Bundles::CommonParts::MakeBox({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
        auto shader = Engine::Shader::Find("Custom/KRP_Lit");
        // Each brick gets a material of its own, so changing the colour, stencil or render queue
        // of one brick leaves the others as they are. The shader is registered here if it cannot
        // be found.
        auto material = std::make_shared<Engine::Material>(shader != nullptr ? shader : Engine::Shader::Register("Custom/KRP_Lit"));
        material->SetColor("_BaseColor", {0.8f, 0.1f, 0.1f, 1.0f});
        if (selected)
        {
            material->SetFloat("_Stencil", 1.0f);
            material->SetFloat("_StencilOp", 2.0f);
        }
        object->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        return object;
    }

    std::vector<std::string> PassOrder() const { return backend->PassOrder(); }
    void Frame()
    {
        // Drops the operations of the previous frame, so each check looks at one frame. Pointers
        // to recorded operations must be read before the next call.
        backend->ClearRecording();
        Engine::RenderPipelineManager::RenderFrame();
    }

    std::shared_ptr<FixedQuality> quality;
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipelineAsset> asset;
    std::shared_ptr<Engine::RecordingBackend> backend;
    std::shared_ptr<VEXO::ModelSDK::VexoRenderPipeline> pipeline;
};

}  // namespace PipelineTest
