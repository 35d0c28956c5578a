// zorv-tool scene build: builds the scene bricks of one model of a product (through the request
// pipeline, from a content folder) and prints per brick its layers, materials, renderers and
// bounds, then the mesh and material totals. zorv-tool resources write: writes the built-in
// resources (material library, templates, normal maps, common parts; the design system's resource
// asset and sprites; the built-in sounds; the themes' built-in images).
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)
#include "engine/io/Json.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/web/WebRequestTransport.h"
#include "host/CompositionRoot.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "designsystem/Resources/DefaultResourceFiles.h"
#include "platform/agents/Audio/AudioManager.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "modelsdk/Bundles/Writer/ResourceWriter.h"
#include "modelsdk/Logging/LogManager.h"
#include "modelsdk/Model/MaterialFactory.h"
#include "modelsdk/Model/SceneBuildRun.h"
#include "modelsdk/Rendering/RenderingLayer.h"

namespace
{
namespace fs = std::filesystem;
using namespace VEXO::ModelSDK;
using namespace VEXO::ModelSDK::Model;

// Serves both commands of this file, so a mistake in either one prints both forms. Returns 2, the
// code for a bad command line or missing input; 1 is kept for work that started and failed.
int Usage(std::FILE* to = stderr)
{
    std::fprintf(
        to,
        "usage: zorv-tool scene build --product N --sub-model ID [--content DIR] [--resources DIR] [--json]\n"
        "       zorv-tool resources write [--out DIR]\n");
    return 2;
}

// A slot without a label is shown by its number, so slot 9 without one prints as "9" and no layer
// goes missing from the report.
std::string LayerName(int slot)
{
    const std::string label = RenderConstants::SlotLabel(slot);
    return label.empty() ? std::to_string(slot) : label;
}

// What is kept of one brick for printing, filled in Build and read by both the JSON and the text
// output. For a brick that was not built only id and design are filled and built stays false; the
// other fields keep their defaults and are not printed.
struct BrickReport
{
    std::string id, design;
    bool built = false;
    std::vector<std::string> layers, materials;
    int renderers = 0, transparent = 0;
    Engine::Bounds bounds;
    std::vector<std::string> children;  // notable children: decorations shown, die cut
};

// Checks the input, composes the host, builds the model, gathers one BrickReport per brick and
// prints them as JSON or text. Bricks that fail do not stop the report: they are listed as not
// built and make the exit code 1. Missing input folders or files return 2 before anything is
// built.
int Build(const std::vector<std::string>& a)
{
    std::string product, subModel, content, resources;
    bool json = false;
    // Starts at 1 because a[0] is the word "build", which RunScene has already checked.
    for (size_t i = 1; i < a.size(); ++i)
    {
        // Moves i onto the value only when there is one. Otherwise i stays on the option, nothing
        // below matches it, and the loop ends in Usage.
        auto value = [&](std::string& out)
        {
            // An empty value is none given: an empty --content read the sample content instead.
            if (i + 1 >= a.size() || a[i + 1].empty())
                return false;
            out = a[++i];
            return true;
        };
        if ((a[i] == "--product" && value(product)) || (a[i] == "--sub-model" && value(subModel)) ||
            (a[i] == "--content" && value(content)) || (a[i] == "--resources" && value(resources)))
            continue;
        if (a[i] == "--json")
        {
            json = true;
            continue;
        }
        return Usage();
    }
    if (!ZorvTool::NamesArePlain("scene", product, subModel))
        return Usage();
    if (!ZorvTool::IsPlainName(product) || !ZorvTool::IsPlainName(subModel))
        return Usage();
    const fs::path root = content.empty() ? fs::path(ZORV_SOURCE_DIR) / "samples/content" : fs::path(content);
    // The product and sub-model become parts of this path, which is why both names are checked
    // above before it is put together. Product 10 with sub-model A gives
    // products/10/models/A.kordl under the content folder.
    const fs::path model = root / "products" / product / "models" / (subModel + ".kordl");
    if (!fs::is_regular_file(model))
    {
        std::fprintf(stderr, "zorv-tool scene: no model %s of product %s in %s\n", subModel.c_str(), product.c_str(),
                     root.string().c_str());
        return 2;
    }
    // Without the resources folder the bricks are built without their common parts (knobs, tubes):
    // a different scene, not a failure, so a folder that is not there is refused here.
    const fs::path resourceDir =
        resources.empty() ? fs::path(ZORV_SOURCE_DIR) / "resources" : fs::path(resources);
    if (!fs::is_directory(resourceDir))
    {
        std::fprintf(stderr, "zorv-tool scene: %s: no such resources folder\n", resourceDir.string().c_str());
        return 2;
    }
    Logging::LoggingConfiguration quiet;
    Logging::LogManager::SetConfiguration(quiet);
    // The model files are read at their own file addresses on a transport this command pumps; the
    // request operator is stepped here, nothing is cached and no launcher is needed.
    Engine::WebRequestTransport transport;
    Tavro::CompositionOptions composition;
    composition.content = root.string();
    composition.transport = &transport;
    composition.requestOperatorOnFrameLoop = false;
    composition.dataDiskCache = false;
    composition.launcher = false;
    Tavro::CompositionRoot::Compose(composition);
    // Made after Compose and on the same transport that the composition was given, so the build
    // and the composed services share one set of requests.
    SceneBuildRun run(root, resourceDir, transport);
    auto result = run.Build(model, product, subModel);
    // An error here means the model as a whole could not be built. A single brick that failed
    // shows up instead as a null entry in result.sceneBricks and is counted below.
    if (!result.error.empty())
    {
        std::fprintf(stderr, "zorv-tool scene: %s\n", result.error.c_str());
        return 1;
    }

    std::vector<BrickReport> reports;
    // Meshes are told apart by object and materials by name: a mesh shared by ten bricks counts
    // once, and so do two material objects with the same name.
    std::set<const Engine::Mesh*> meshes;
    std::set<std::string> materials;
    int failed = 0;
    for (size_t i = 0; i < result.bricks.size(); ++i)
    {
        // result.bricks and result.sceneBricks run in parallel: entry i of the second is the scene
        // brick built for entry i of the first, or null. The id and design come from the model, so
        // they are known even for a brick that was not built; a brick without a persistent id gets
        // an empty one.
        BrickReport r;
        r.id = result.bricks[i]->PersistentId.value_or("");
        r.design = std::to_string(result.bricks[i]->Design.Id);
        SceneBrick* brick = result.sceneBricks[i];
        r.built = brick != nullptr;
        if (!brick)
        {
            // The report is stored before going on, so reports.size() counts all bricks of the
            // model, failed ones included.
            ++failed;
            reports.push_back(r);
            continue;
        }
        // own collects the names of this brick alone, while materials, declared outside the loop,
        // collects them for the totals. Sets drop repeats and keep the names sorted, so the lists
        // do not depend on the order of the renderers.
        std::set<std::string> layers, own;
        for (Engine::Renderer* renderer : brick->Renderers)
        {
            // A renderer that is switched off, itself or through a parent, adds nothing to the
            // brick's renderer count, layers and materials, nor to the distinct meshes of the
            // totals.
            if (!renderer->gameObject()->activeInHierarchy())
                continue;
            ++r.renderers;
            layers.insert(LayerName(renderer->gameObject()->layer));
            if (auto m = renderer->sharedMaterial())
            {
                own.insert(m->name);
                materials.insert(m->name);
            }
            // A renderer whose object has no mesh filter, or whose filter has no mesh, is still
            // counted as a renderer but adds no mesh.
            if (auto* filter = renderer->gameObject()->GetComponent<Engine::MeshFilter>(); filter && filter->sharedMesh)
                meshes.insert(filter->sharedMesh.get());
        }
        r.transparent = static_cast<int>(brick->TransparentRenderers.size());
        r.layers.assign(layers.begin(), layers.end());
        r.materials.assign(own.begin(), own.end());
        r.bounds = brick->GetBrickBounds();
        if (brick->DieCut())
            r.children.push_back(brick->DieCut()->gameObject()->name);
        // Decorations are found by the name of their direct parent, "DecorationSurfaces", so
        // objects nested deeper under a decoration are not listed. Renaming that parent object
        // would empty this list without an error.
        for (auto* t : brick->gameObject()->GetComponentsInChildren<Engine::Transform>(false))
            if (t->parent() && t->parent()->gameObject()->name == "DecorationSurfaces")
                r.children.push_back("decoration " + t->gameObject()->name);
        reports.push_back(r);
    }
    // Read from the shared MaterialFactory after the build, so it covers the model as a whole; it
    // cannot be split by brick.
    const size_t combined = MaterialFactory::Instance().commonCombinedMeshes.size();
    if (failed > 0)
    {
        // The report says which bricks were not built; say here which downloads failed (the log,
        // which would say it, is quiet).
        std::string why;
        // Has to run before the loop, which reads the FailedAssets list of the same draft.
        result.draft->CacheFailedAssets();
        for (const auto& asset : result.draft->FailedAssets)
        {
            // Prefers the address that was really requested and falls back to the original one;
            // when both are empty the asset's type name stands in on the next line. Entries are
            // joined with "; ", each followed by its status in brackets.
            const std::string& address =
                asset->RequestedUrl.empty() ? asset->OriginalURL : asset->RequestedUrl;
            why += (why.empty() ? "" : "; ") + (address.empty() ? asset->TypeName() : address) + " (" +
                   ToString(asset->EntityStatus) + ")";
        }
        // Goes to stderr, so with --json this notice does not mix with the JSON on stdout. The ":
        // " and the reasons are left out when no failed download is known.
        std::fprintf(stderr, "zorv-tool scene: %d of %zu bricks not built%s%s\n", failed, reports.size(),
                     why.empty() ? "" : ": ", why.c_str());
    }
    if (json)
    {
        Engine::Json out = Engine::Json::object();
        out["product"] = product;
        out["subModel"] = subModel;
        Engine::Json bricks = Engine::Json::array();
        for (const auto& r : reports)
        {
            // A brick that was not built carries just these three keys, so a reader of the JSON
            // has to look at "built" before asking for layers, bounds or the rest.
            Engine::Json b = {{"id", r.id}, {"design", r.design}, {"built", r.built}};
            if (r.built)
            {
                b["layers"] = r.layers;
                b["materials"] = r.materials;
                b["renderers"] = r.renderers;
                b["transparentRenderers"] = r.transparent;
                b["bounds"] = {{"center", {r.bounds.center.x, r.bounds.center.y, r.bounds.center.z}},
                               {"size", {r.bounds.size().x, r.bounds.size().y, r.bounds.size().z}}};
                b["children"] = r.children;
            }
            bricks.push_back(b);
        }
        out["bricks"] = bricks;
        // "bricks" includes the failed ones: 10 bricks of which 2 failed give bricks 10 and failed
        // 2. "materials" counts distinct names on active renderers, while "materialReferences"
        // comes from the reference counter, so the two need not agree. The text output leaves the
        // latter out.
        out["totals"] = {{"bricks", reports.size()},           {"failed", failed},
                         {"meshes", meshes.size()},            {"combinedCommonPartMeshes", combined},
                         {"materials", materials.size()},      {"materialReferences", Assets::MaterialReferenceCounter::GetUniqueMaterialCount()}};
        std::printf("%s\n", out.dump().c_str());
        // The full report is printed even when bricks failed; a script can tell from the exit
        // code, as it can after the text output below.
        return failed == 0 ? 0 : 1;
    }
    std::printf("product %s, model %s: %zu bricks\n", product.c_str(), subModel.c_str(), reports.size());
    for (const auto& r : reports)
    {
        if (!r.built)
        {
            std::printf("  %-12s design %-6s NOT BUILT\n", r.id.c_str(), r.design.c_str());
            continue;
        }
        // Puts ", " between items only: {"a", "b"} gives "a, b" and an empty list gives "".
        auto join = [](const std::vector<std::string>& items)
        {
            std::string s;
            for (const auto& item : items)
                s += (s.empty() ? "" : ", ") + item;
            return s;
        };
        std::printf("  %-12s design %-6s renderers %d (%d transparent)  bounds centre (%.2f, %.2f, %.2f) size (%.2f, %.2f, %.2f)\n",
                    r.id.c_str(), r.design.c_str(), r.renderers, r.transparent, r.bounds.center.x, r.bounds.center.y,
                    r.bounds.center.z, r.bounds.size().x, r.bounds.size().y, r.bounds.size().z);
        std::printf("      layers: %s\n      materials: %s\n", join(r.layers).c_str(), join(r.materials).c_str());
        if (!r.children.empty())
            std::printf("      shows: %s\n", join(r.children).c_str());
    }
    std::printf("totals: %zu bricks (%d not built), %zu distinct meshes drawn, %zu combined common-part meshes, %zu "
                "materials\n",
                reports.size(), failed, meshes.size(), combined, materials.size());
    return failed == 0 ? 0 : 1;
}

// Passes the whole list on, "build" included, as Build starts reading at index 1. A std::exception
// thrown during the build becomes a line on stderr and exit code 1.
int RunScene(const std::vector<std::string>& a)
{
    if (a.empty() || a[0] != "build")
        return Usage();
    try
    {
        return Build(a);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool scene: %s\n", e.what());
        return 1;
    }
}

// Without --out this writes into the resources folder of the source tree, the same one that "scene
// build" reads by default, so a plain run replaces what later builds use. A word that is not --out
// with a value ends in Usage before anything is written.
int RunResources(const std::vector<std::string>& a)
{
    if (a.empty() || a[0] != "write")
        return Usage();
    fs::path out = fs::path(ZORV_SOURCE_DIR) / "resources";
    for (size_t i = 1; i < a.size(); ++i)
    {
        // An empty value would be the current folder.
        if (a[i] == "--out" && i + 1 < a.size() && !a[i + 1].empty())
            out = a[++i];
        else
            return Usage();
    }
    // The four writers share one folder and run in this order. The first that fails stops the ones
    // after it, and files already written stay there, so after an error the folder may be
    // incomplete.
    if (!Bundles::BuiltInResources::WriteTo(out) || !Mosskit::DefaultResourceFiles::WriteTo(out) ||
        !ZORVPlatform::Audio::DefaultSoundFiles::WriteTo(out) ||
        !ZORVPlatform::DefaultThemeImageFiles::WriteTo(out))
    {
        std::fprintf(stderr, "zorv-tool resources: could not write %s\n", out.string().c_str());
        return 1;
    }
    std::printf("resources written to %s\n", out.string().c_str());
    return 0;
}

}  // namespace

// The lambda drops the exit code of Usage and passes on the stream it is given.
ZORV_TOOL_COMMAND("scene", "build the scene bricks of a product's model and print them", RunScene,
                  [](std::FILE* to) { Usage(to); });
// A command of its own beside "scene", with the same usage text, so asking for help on either
// shows both.
ZORV_TOOL_COMMAND(
    "resources",
    "write the built-in resources (material library, templates, common parts, sounds, theme images)",
    RunResources, [](std::FILE* to) { Usage(to); });
