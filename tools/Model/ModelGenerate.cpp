/*
 * Turns one instruction file into a scene tree, lists the root's direct children, exports the
 * tree's textures and, given a backend, draws one PNG. GenerateModel runs these as stages, and a
 * failing stage puts its reason in result.error, which stays empty on success. The tree is built
 * before an output folder is made, and once it stands it is destroyed ahead of the later returns.
 * DrawPicture sets the shared screen size, backend and current pipeline for a single frame, and
 * takes its framing and log watching from the step renderer's helpers.
 */
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include "tools/Model/ModelGenerate.h"

#include <algorithm>
#include <system_error>

#include "engine/render/Light.h"
#include "engine/render/ReadBack.h"
#include "engine/render/RenderPipeline.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/Texture2D.h"
#include "instructions/BuildingExperienceFactory.h"
#include "modelsdk/Model/ModelGenerator.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "modelsdk/Model/TextureExporter.h"
#include "modelsdk/Rendering/BoundsUtils.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"
#include "modelsdk/Rendering/Pipeline/VexoRenderPipelineAsset.h"
#include "tools/Render/StepRender.h"

namespace ZORVPlatform::Tools
{
namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;

/// ".../products/<sku>/models/<file>": the product the file belongs to, else "".
std::string ProductOf(const fs::path& file)
{
    const fs::path models = file.parent_path();
    // For ".../products/42/models/7.kordl" the parent is "models" and the folder two levels above
    // that is "products", so "42" comes back. A file directly in ".../products/42" fails the first
    // test and gives "".
    if (models.filename() != "models" || models.parent_path().parent_path().filename() != "products")
        return {};
    return models.parent_path().filename().string();
}

/// Draws the tree once with the pipeline from a three-quarter view; "" on success, else why not.
std::string DrawPicture(Engine::GameObject& root, const ModelGenerateOptions& options,
                        const std::shared_ptr<Engine::IRenderBackend>& backend, const fs::path& file)
{
    // Loaded before the screen, backend or pipeline is touched, so this early return has nothing
    // to undo.
    auto asset = Engine::Resources::LoadDataAsset<VexoRenderPipelineAsset>(VexoRenderPipelineAsset::ResourceName);
    if (asset == nullptr)
        return std::string("no pipeline asset \"") + VexoRenderPipelineAsset::ResourceName + "\" in " + options.resources.string();
    Engine::Screen::SetResolution(options.width, options.height);
    Engine::RenderPipelineManager::SetBackend(backend);
    std::shared_ptr<VexoRenderPipeline> pipeline(asset->CreatePipeline().release());
    Engine::RenderPipelineManager::SetCurrentPipeline(pipeline);

    Engine::GameObject* sun = Engine::GameObject::Create("Sun");
    auto* light = sun->AddComponent<Engine::Light>();
    light->type = Engine::LightType::Directional;
    sun->transform()->SetRotation(Engine::Quaternion::Euler(50.0f, -30.0f, 0.0f));
    Engine::GameObject* cameraObject = Engine::GameObject::Create("ModelCamera");
    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->clearFlags = Engine::CameraClearFlags::SolidColor;
    camera->backgroundColor = {0.93f, 0.93f, 0.95f, 1.0f};
    camera->fieldOfView = 30.0f;
    cameraObject->AddComponent<KRPCamera>()->CameraType = KRPCameraType::SnapshotCamera;
    const Engine::Bounds bounds = CameraUtils::GetBounds(root);
    // This offset only gives the viewing direction, about 29.5 degrees above the horizontal. It
    // has to be set before ZoomFitPicture, which starts from it.
    cameraObject->transform()->SetPosition(bounds.center + Engine::Vector3(1.0f, 0.8f, -1.0f));
    ZoomFitPicture(*camera, root, 0.0f,
                   static_cast<float>(options.width) / static_cast<float>(options.height));

    const std::string drawError = FirstDrawError([] { Engine::RenderPipelineManager::RenderFrame(); });
    // The frame is read while the pipeline still stands. The cleanup then comes before either
    // outcome is tested, so the error returns below also leave no current pipeline, camera or sun
    // behind.
    const auto picture = Engine::ReadBackbuffer(*backend);
    Engine::RenderPipelineManager::SetCurrentPipeline(nullptr);
    pipeline.reset();
    Engine::DestroyImmediate(cameraObject);
    Engine::DestroyImmediate(sun);
    if (!drawError.empty())
        return "drawing the picture failed: " + drawError;
    if (picture == nullptr)
        return "the " + std::string(backend->name()) + " backend keeps no picture";
    if (!Engine::WritePng(*picture, file.string()))
        return "could not write " + file.string();
    return {};
}
}  // namespace

// A null backend turns the picture off. Fields filled before a failing stage keep their values:
// after a failed texture export, for instance, rootName and bricks are still set.
ModelGenerateResult GenerateModel(const ModelGenerateOptions& options, Engine::WebRequestTransport& transport,
                                  std::shared_ptr<Engine::IRenderBackend> backend)
{
    ModelGenerateResult result;
    if (!fs::is_regular_file(options.file))
    {
        result.error = "no instruction file " + options.file.string();
        return result;
    }
    // The file is read here (it need not lie in the content folder) and checked by the model
    // reader, whose message says what is wrong with it.
    const fs::path file = fs::absolute(options.file);
    std::string text;
    try
    {
        text = VEXO::QUIBLib::BuildingExperienceFactory::ReadFile(file.string());
        std::pair<std::int32_t, std::int32_t> version{0, 0};
        // The parsed experience is dropped at once; only an exception matters here. The text is
        // kept, because a file outside the content folder is loaded from it below.
        VEXO::QUIBLib::BuildingExperienceFactory::Create(text, version, VEXO::QUIBLib::BuildingExperienceFactory::Options::None);
    }
    catch (const std::exception& e)
    {
        result.error = options.file.string() + ": " + e.what();
        return result;
    }
    // A file of the content folder loads at its address, so that its product's sticker sheets come
    // with it; any other file loads from its text.
    Model::SceneBuildRun run(options.content, options.resources, transport);
    std::error_code ec2;
    const fs::path canonicalFile = fs::weakly_canonical(file, ec2);
    const fs::path canonicalContent = fs::weakly_canonical(options.content, ec2);
    // Compares whole path elements, not characters: the content folder "/data/content" does not
    // contain "/data/content2/a.kordl", though its string is a prefix. The file is inside when the
    // content path runs out before a difference is found.
    const bool inContent =
        !ec2 && std::mismatch(canonicalContent.begin(), canonicalContent.end(), canonicalFile.begin(), canonicalFile.end()).first ==
                    canonicalContent.end();
    // The stem of "7.kordl" is "7". ProductOf gives "" for a content file that lies outside the
    // products layout.
    auto draft = inContent ? run.Load(canonicalFile, ProductOf(canonicalFile), canonicalFile.stem().string(), result.error)
                           : run.Load(Model::ModelGenerator::MakeModel(run.Provider(), LoadMethod::WEB, text, "", "", "", true),
                                      result.error);
    if (draft == nullptr)
        return result;
    if (!draft->IsComplete())
    {
        // A brick whose assets failed cannot be set up: the draft's own code says why.
        const std::string failed = FailedDownloads(*draft);
        result.code = Model::ToString(draft->ErrorCode);
        result.error = std::string("the model could not be built (") + result.code + ")" +
                       (failed.empty() ? "" : ": " + failed);
        return result;
    }
    auto [root, code] = Model::ModelGenerator::BuildModel(draft, false, "Model", true);
    result.code = Model::ToString(code);
    // Success needs both a clean code and a root. A root can come back together with an error
    // code, and it is then destroyed here.
    if (code != Model::ModelErrorLoadCode::None || root == nullptr)
    {
        if (root != nullptr)
            Engine::DestroyImmediate(root);
        result.error = std::string("the model could not be built (") + result.code + ")";
        return result;
    }
    result.rootName = root->name;
    // Only direct children are listed. Names and positions are copied out, so the list outlives
    // the tree.
    for (int i = 0; i < root->transform()->childCount(); ++i)
    {
        Engine::Transform* child = root->transform()->GetChild(i);
        const Engine::Vector3 p = child->localPosition();
        result.bricks.push_back({child->gameObject()->name, p.x, p.y, p.z});
    }

    // The output folder is made once the model is built: a model that fails leaves nothing.
    const fs::path texturesFolder = options.out / Model::TextureExporter::FolderName;
    // The outermost folder this run makes: a texture export or a picture that fails removes it
    // again with what was written into it, so a failed run leaves no output either.
    fs::path made;
    // Climbs from the textures folder to the first ancestor that exists. With out "/a/b/out" and
    // only "/a" present, made ends as "/a/b". A relative path ends the loop on an empty parent,
    // and a root folder, being its own parent, ends it on the break.
    for (fs::path folder = texturesFolder; !folder.empty(); folder = folder.parent_path())
    {
        std::error_code unknown;
        // symlink_status does not follow links, so a dangling link counts as existing and is not
        // taken for a folder this run makes. A status that cannot be read also stops the climb.
        if (fs::symlink_status(folder, unknown).type() != fs::file_type::not_found ||
            folder == folder.parent_path())
            break;
        made = folder;
    }
    std::error_code ec;
    fs::create_directories(texturesFolder, ec);
    if (ec)
    {
        Engine::DestroyImmediate(root);
        result.error = "cannot make " + texturesFolder.string() + ": " + ec.message();
        return result;
    }
    try
    {
        // The exporter works in steps, so the empty loop is what drives it to its end. Written is
        // asked for only after that.
        auto exporter = Model::TextureExporter::ExportTextures(*root, texturesFolder);
        while (exporter.MoveNext())
        {
        }
        result.textures = exporter.Written();
    }
    catch (const std::exception& e)
    {
        // Recorded rather than returned, so that the destruction of the tree and the removal of
        // the output below serve this failure too.
        result.error = std::string("texture export: ") + e.what();
    }

    if (result.error.empty() && backend != nullptr)
    {
        const fs::path picture = options.out / "model.png";
        result.error = DrawPicture(*root, options, backend, picture);
        if (result.error.empty())
            result.picture = picture;
    }
    Engine::DestroyImmediate(root);
    // made is empty when the textures folder was there before the run. Nothing is removed then, so
    // files that already lay in it stay. A failed removal is ignored to keep the first error as
    // the one reported.
    if (!result.error.empty() && !made.empty())
    {
        std::error_code ignored;
        fs::remove_all(made, ignored);
        result.textures.clear();
    }
    return result;
}

}  // namespace ZORVPlatform::Tools
