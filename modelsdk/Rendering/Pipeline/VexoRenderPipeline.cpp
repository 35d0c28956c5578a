#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "engine/core/Debug.h"
#include "engine/core/Time.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/LightingUtils.h"
#include "modelsdk/Rendering/Pipeline/Passes/PassShaders.h"
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"

namespace VEXO::ModelSDK
{

namespace
{

bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Completes a camera's begin: the end-camera notification and the camera's viewport rectangle,
// whatever way the camera's drawing ends. A camera that a handler destroyed gets neither.
class CameraScope
{
public:
    CameraScope(Engine::ScriptableRenderContext& context, Engine::Camera& camera, Engine::Rect rect)
        : _context(context), _camera(&camera), _rect(rect)
    {
        Engine::RenderPipelineManager::BeginCameraRendering(context, camera);
    }
    ~CameraScope()
    {
        Engine::Camera* camera = _camera.Get();
        if (camera == nullptr)
        {
            return;
        }
        // A handler of the end notification that throws is reported like a failing camera: it
        // must not leave this destructor (that would end the process), and the others still draw.
        try
        {
            Engine::RenderPipelineManager::EndCameraRendering(_context, *camera);
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogException(e);
        }
        catch (...)
        {
            Engine::Debug::LogException(std::current_exception());
        }
        if (_camera.IsAlive())
        {
            camera->SetRect(_rect);
        }
    }
    CameraScope(const CameraScope&) = delete;
    CameraScope& operator=(const CameraScope&) = delete;

    bool CameraAlive() const { return _camera.IsAlive(); }

private:
    Engine::ScriptableRenderContext& _context;
    Engine::Ref<Engine::Camera> _camera;
    Engine::Rect _rect;
};

// Runs a notification of the frame: a handler that throws is reported like a failing camera, and
// the frame goes on (the cameras still draw, the engine still draws its overlay after them).
template <class F>
void NotifyReported(F&& notify)
{
    try
    {
        notify();
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogException(e);
    }
    catch (...)
    {
        Engine::Debug::LogException(std::current_exception());
    }
}

}  // namespace

VexoRenderPipeline::VexoRenderPipeline(VexoRenderPipelineAsset& pipelineAsset)
    : _renderGraph(std::make_unique<Engine::RenderGraph>("RenderGraphPass")), _pipelineAsset(&pipelineAsset)
{
    PipelineQuality::Get().MakeInstance();
    PassShaders::Register();
    auto errorShader = Engine::Shader::Find(Engine::ErrorShaderName);
    if (errorShader == nullptr)
    {
        errorShader = Engine::Shader::Register(Engine::ErrorShaderName);
    }
    _errorMaterial = std::make_shared<Engine::Material>(errorShader);
    _errorMaterial->name = Engine::ErrorShaderName;
}

VexoRenderPipeline::~VexoRenderPipeline() { Dispose(); }

VexoRenderPipeline* VexoRenderPipeline::Instance()
{
    return dynamic_cast<VexoRenderPipeline*>(Engine::RenderPipelineManager::currentPipeline().get());
}

void VexoRenderPipeline::RenderCameraNow(Engine::Camera& camera) { Engine::RenderPipelineManager::RenderCamera(camera); }

Resolution VexoRenderPipeline::RenderResolution(const Engine::Camera& camera, KRPCamera* krpCamera)
{
    if (camera.targetTexture != nullptr)
    {
        return {std::max(1, camera.targetTexture->width()), std::max(1, camera.targetTexture->height())};
    }
    float factor = 1.0f;
    if (krpCamera != nullptr && krpCamera->SupportsResolutionReduction())
    {
        factor = PipelineQuality::TargetResolutionFactor();
    }
    const float cameraScale = krpCamera != nullptr ? UpscalingUtility::GetRenderScaleForCamera(krpCamera) : 1.0f;
    const float renderScale = std::min(factor, cameraScale);
    return {ScaledPixels(renderScale, camera.pixelWidth()), ScaledPixels(renderScale, camera.pixelHeight())};
}

Resolution VexoRenderPipeline::PresentationResolution(const Engine::Camera& camera)
{
    if (camera.targetTexture != nullptr)
    {
        return {std::max(1, camera.targetTexture->width()), std::max(1, camera.targetTexture->height())};
    }
    return {std::max(1, camera.pixelWidth()), std::max(1, camera.pixelHeight())};
}

std::vector<std::unique_ptr<IRenderPass>>* VexoRenderPipeline::GetCameraRenderPasses(Engine::Camera& camera, KRPCamera* krpCamera,
                                                                                     const PipelineSettings& settings)
{
    if (krpCamera == nullptr)
    {
        Engine::Debug::LogWarning("No KRPCamera found on camera " + camera.name());
        return nullptr;
    }
    auto found = _renderPassCameraConfiguration.find(krpCamera->CameraType);
    if (found == _renderPassCameraConfiguration.end())
    {
        const ConfigurableRenderPassList* entry = nullptr;
        for (const auto& list : settings.RenderPassCameraConfigurations)
        {
            if (list.CameraType == krpCamera->CameraType)
            {
                entry = &list;
                break;
            }
        }
        found = _renderPassCameraConfiguration.emplace(krpCamera->CameraType, RenderPassUtils::CreateRenderPassList(entry)).first;
    }
    return found->second.has_value() ? &*found->second : nullptr;
}

void VexoRenderPipeline::Render(Engine::ScriptableRenderContext& context, std::span<Engine::Camera* const> cameras)
{
    if (_renderGraph == nullptr)
    {
        return;
    }
    _lastFrameTime = Engine::Time::realtimeSinceStartup();
    // Handles, not pointers: a handler of a notification may destroy a camera of the list (the
    // begin-frame one, or one of another camera's), which is then not drawn.
    const std::vector<Engine::Ref<Engine::Camera>> handles(cameras.begin(), cameras.end());
    NotifyReported([&] { Engine::RenderPipelineManager::BeginFrameRendering(context, cameras); });
    const bool anyTargetTexture =
        std::any_of(handles.begin(), handles.end(),
                    [](const Engine::Ref<Engine::Camera>& c) { return c && c->targetTexture != nullptr; });
    for (const Engine::Ref<Engine::Camera>& handle : handles)
    {
        Engine::Camera* camera = handle.Get();
        if (camera == nullptr)
        {
            continue;
        }
        // A failing camera is logged and the others still draw. Its work is ended as a drawn
        // camera's is: the context's culling goes with it, so the next camera culls the scene as
        // its begin notification left it (a cull of the same view kept from before would name
        // renderers destroyed since).
        try
        {
            RenderCamera(context, *camera, anyTargetTexture);
        }
        catch (const std::exception& e)
        {
            Engine::Debug::LogException(e);
            context.Submit();
        }
        catch (...)
        {
            Engine::Debug::LogException(std::current_exception());
            context.Submit();
        }
    }
    _renderGraph->EndFrame();
    if (std::all_of(handles.begin(), handles.end(),
                    [](const Engine::Ref<Engine::Camera>& c)
                    { return c.IsAlive() || c.RawUnchecked() == nullptr; }))
    {
        NotifyReported([&] { Engine::RenderPipelineManager::EndFrameRendering(context, cameras); });
        return;
    }
    std::vector<Engine::Camera*> remaining;
    for (const Engine::Ref<Engine::Camera>& handle : handles)
    {
        if (Engine::Camera* camera = handle.Get())
        {
            remaining.push_back(camera);
        }
    }
    NotifyReported([&] { Engine::RenderPipelineManager::EndFrameRendering(context, remaining); });
}

void VexoRenderPipeline::RenderCamera(Engine::ScriptableRenderContext& context, Engine::Camera& camera, bool anyTargetTexture)
{
    PipelineSettings& settings = _pipelineAsset->Settings;
    KRPCamera* krpCamera = camera.GetComponent<KRPCamera>();
    const Resolution resolution = RenderResolution(camera, krpCamera);

    auto* passes = GetCameraRenderPasses(camera, krpCamera, settings);
    if (passes == nullptr)
    {
        return;
    }
    if (krpCamera != nullptr)
    {
        krpCamera->SetViewport();
    }
    // The camera's pipeline component may go with a begin handler too (the camera staying): a
    // camera without one is not drawn, and the scope still ends it.
    const Engine::Ref<KRPCamera> krpHandle(krpCamera);
    const CameraScope scope(context, camera, camera.rect());
    if (!scope.CameraAlive() || !krpHandle.IsAlive())
    {
        return;
    }
    Engine::ScriptableCullingParameters cullingParameters;
    if (!Engine::TryGetCullingParameters(camera, cullingParameters))
    {
        return;
    }
    const Engine::CullingResults culling = context.Cull(cullingParameters);
    context.SetupCameraProperties(camera);
    if (krpCamera != nullptr && krpCamera->HandleOnlyChildLights)
    {
        LightingUtils::SetupCameraLights(&context, *krpCamera);
    }
    else
    {
        LightingUtils::SetupRealtimeLighting(&context, culling);
    }

    auto commandBuffer = Engine::CommandBufferPool::Get("RenderGraph_" + camera.name());
    Engine::RenderGraphParameters parameters;
    parameters.executionName = commandBuffer->name;
    parameters.commandBuffer = commandBuffer.get();
    parameters.scriptableRenderContext = &context;
    parameters.currentFrameIndex = Engine::Time::frameCount();

    const bool reuse = !anyTargetTexture && krpCamera != nullptr &&
                       krpCamera->RenderMode() == KRPCameraRenderMode::Reuse &&
                       krpCamera->PreviousRenderMode() == KRPCameraRenderMode::Reuse &&
                       _persistentRenderData != nullptr && _persistentImageCamera == &camera;
    const bool isMainDP = krpCamera != nullptr && krpCamera->CameraType == KRPCameraType::MainSceneCameraDP;
    if (isMainDP && _persistentRenderData == nullptr)
    {
        _persistentRenderData = std::make_unique<PersistentRenderData>();
    }
    if (_staticAllocatedRenderData == nullptr)
    {
        _staticAllocatedRenderData = std::make_unique<StaticAllocatedRenderData>();
    }
    const bool recreated = isMainDP && _persistentRenderData->CreateOrUpdate(*_renderGraph, camera, resolution,
                                                                              static_cast<int>(settings.ShadowParameters.AtlasSize));
    _staticAllocatedRenderData->CreateOrUpdate(*_renderGraph, camera, resolution);
    const bool usePersistent = isMainDP && !recreated;
    if (recreated)
    {
        // Remade textures hold no image: the frames after this one draw again until one has drawn
        // into them.
        _persistentImageCamera.Reset();
    }

    // Whether this frame's final pass keeps its picture in the persistent colour (known to hold
    // it only once the frame ran to its end).
    bool keepsImage = false;
    {
        auto record = _renderGraph->RecordAndExecute(parameters);
        RenderPassInputs inputs{context, camera, krpCamera, *_renderGraph, settings};
        inputs.staticRenderData = _staticAllocatedRenderData.get();
        if (reuse && usePersistent)
        {
            krpCamera->SetViewport();
            inputs.persistentResults = _persistentRenderData.get();
            inputs.isLast = true;
            passes->back()->AddRenderPass(inputs);
        }
        else
        {
            TransientRenderPassData results;
            // Presented at the camera's own size, so the upscaling pass enlarges a reduced render.
            results.PresentationResolution = PresentationResolution(camera);
            results.RenderResolution = usePersistent ? _persistentRenderData->RenderResolution : resolution;
            inputs.previousResults = &results;
            inputs.persistentResults = usePersistent ? _persistentRenderData.get() : nullptr;
            // The final pass of a full frame in the reuse mode keeps its result in the persistent
            // colour, so the frames after it can re-present it: the frame of the switch, the frame
            // that refills remade textures, a frame another camera's target texture made full.
            // Any other full frame of this kind draws its own scene there: a camera drawing into a
            // target texture (a snapshot of this kind, rendered on its own between frames), another
            // camera of this kind on the screen. A camera in the reuse mode then draws again
            // instead of presenting that picture. A frame that fails on the way leaves no whole
            // picture there either.
            if (usePersistent)
            {
                _persistentImageCamera.Reset();
                keepsImage =
                    camera.targetTexture == nullptr && krpCamera->RenderMode() == KRPCameraRenderMode::Reuse;
            }
            // The keywords are global: what an earlier camera's passes switched on is off again
            // unless a pass of this camera's list switches it on below.
            for (const std::string& keyword : _passKeywords)
            {
                Engine::Shader::DisableKeyword(keyword);
            }
            const std::size_t count = passes->size();
            for (std::size_t i = 0; i < count; ++i)
            {
                IRenderPass& pass = *(*passes)[i];
                const std::string keyword = pass.GetPassShaderKeywordToggle();
                const bool hasKeyword = !IsBlank(keyword);
                if (pass.IsEnabledAndSupported(camera, krpCamera, settings, _staticAllocatedRenderData.get(), usePersistent))
                {
                    if (hasKeyword)
                    {
                        Engine::Shader::EnableKeyword(keyword);
                        if (std::find(_passKeywords.begin(), _passKeywords.end(), keyword) ==
                            _passKeywords.end())
                        {
                            _passKeywords.push_back(keyword);
                        }
                    }
                    if (krpCamera != nullptr)
                    {
                        krpCamera->SetViewport();
                    }
                    inputs.isLast = i + 1 == count;
                    if (auto result = pass.AddRenderPass(inputs))
                    {
                        results.Merge(*result);
                    }
                }
                else if (hasKeyword)
                {
                    Engine::Shader::DisableKeyword(keyword);
                }
            }
        }
    }
    context.ExecuteCommandBuffer(*commandBuffer);
    Engine::CommandBufferPool::Release(std::move(commandBuffer));
    context.Submit();
    if (keepsImage)
    {
        _persistentImageCamera = Engine::Ref<Engine::Camera>(&camera);
    }
}

void VexoRenderPipeline::Dispose()
{
    if (_renderGraph == nullptr)
    {
        return;
    }
    if (_persistentRenderData != nullptr)
    {
        _persistentRenderData->Cleanup(*_renderGraph);
    }
    if (_staticAllocatedRenderData != nullptr)
    {
        _staticAllocatedRenderData->Cleanup(*_renderGraph);
    }
    _renderGraph->Cleanup();
    _renderGraph.reset();
    // The global keywords its passes switched on go with the pipeline: a pipeline that replaces
    // it does not know them and would leave them on for its cameras.
    for (const std::string& keyword : _passKeywords)
    {
        Engine::Shader::DisableKeyword(keyword);
    }
    _passKeywords.clear();
}

}  // namespace VEXO::ModelSDK
