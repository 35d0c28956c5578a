/*
 * Builds a set of resource files in memory and writes them under a folder. Files is the centre: it
 * turns the constant tables into JSON, has MaterialFile and FlatNormalMap make the templates and
 * normal maps, and passes meshes from MakeCylinder to CommonPart, which packs each as binary glTF.
 * The result is a map from relative path to bytes, and WriteTo stores its entries one by one.
 * Nothing is kept between calls, so each call to Files builds the whole set again.
 */
#include "modelsdk/Bundles/Writer/ResourceWriter.h"

#include <cmath>

#include "engine/io/File.h"
#include "engine/io/Json.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "engine/scene/graphics/Texture2D.h"

namespace VEXO::ModelSDK::Bundles
{

using Engine::Vector2;
using Engine::Vector3;

namespace
{
// The position in this list is the mode number that Files tests when it picks metallic and
// smoothness, and the name becomes part of two file names. Inserting or moving an entry therefore
// shifts the looks of those after it.
const char* const kShaderModes[] = {"ShinyPlastic", "MattePlastic", "ShinySteel", "BrushedSteel", "MatteSteel", "Glitter",
                                    "Opalescence",  "InkMetal",     "WarmMetal",  "Rubber",       "Metallic"};

// One row of the material library; Files writes the id as text, the mode as a number and the
// colour as an array of four floats.
struct LibraryColour
{
    int id;
    const char* name;
    int shaderMode;
    float r, g, b, a;
};

// The colours of the sample products and a few with special looks: 40 and 42 are see-through, 329 glows,
// 346 is metallic gold.
const LibraryColour kColours[] = {
    {1, "White", 0, 0.957f, 0.957f, 0.957f, 1.0f},       {21, "Bright Red", 0, 0.706f, 0.0f, 0.0f, 1.0f},
    {23, "Bright Blue", 0, 0.118f, 0.353f, 0.659f, 1.0f}, {24, "Bright Yellow", 0, 0.98f, 0.784f, 0.039f, 1.0f},
    {26, "Black", 0, 0.106f, 0.165f, 0.204f, 1.0f},       {28, "Dark Green", 0, 0.0f, 0.522f, 0.169f, 1.0f},
    {40, "Transparent", 0, 0.933f, 0.933f, 0.933f, 0.5f}, {42, "Transparent Light Blue", 0, 0.678f, 0.847f, 0.902f, 0.5f},
    {194, "Medium Stone Grey", 0, 0.588f, 0.588f, 0.588f, 1.0f},
    {329, "White Glow", 6, 0.96f, 0.96f, 0.88f, 1.0f},   {346, "Brick Gold", 8, 0.706f, 0.522f, 0.227f, 1.0f},
};

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Fills a real engine material and lets the engine's own serializer write it, so the text keeps
// the layout MaterialToJson produces. The float properties are set as given, while the keyword is
// enabled for decoration templates alone.
std::vector<std::uint8_t> MaterialFile(const std::string& name, const std::string& shader, int queue,
                                       const std::map<std::string, float>& floats, bool decoration)
{
    auto material = std::make_shared<Engine::Material>(std::make_shared<Engine::Shader>(shader, std::vector<std::string>{}, queue));
    material->name = name;
    material->SetColor("_BaseColor", Engine::Color(1, 1, 1, 1));
    material->SetColor("_Color", Engine::Color(1, 1, 1, 1));
    for (const auto& [property, value] : floats)
        material->SetFloat(property, value);
    if (decoration)
        material->EnableKeyword("COLOR_ON_BOTH_SIDES");
    return Bytes(Engine::MaterialToJson(*material).dump(2) + "\n");
}

// A normal map stores each component c as 2c - 1, so (0.5, 0.5, 1) stands for (0, 0, 1), the
// unbent surface normal. The map thus adds no relief.
std::vector<std::uint8_t> FlatNormalMap(const std::string& name)
{
    Engine::Texture2D texture(16, 16, Engine::TextureFormat::RGBA32, false);
    texture.name = name;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            texture.SetPixel(x, y, Engine::Color(0.5f, 0.5f, 1.0f, 1.0f));
    texture.Apply();
    return texture.EncodeToPNG();
}

std::vector<std::uint8_t> CommonPart(const std::string& name, std::shared_ptr<Engine::Mesh> mesh)
{
    auto root = Engine::GameObject::CreateDetached(name);
    // The mesh passed in is itself renamed, and this has to come before the move below, which
    // leaves the pointer empty.
    mesh->name = name;
    root->AddComponent<Engine::MeshFilter>()->sharedMesh = std::move(mesh);
    root->AddComponent<Engine::MeshRenderer>();
    return Engine::Gltf::WriteBinary(*root);
}
}  // namespace

std::shared_ptr<Engine::Mesh> BuiltInResources::MakeCylinder(float radius, float innerRadius, float height, int sides)
{
    auto mesh = std::make_shared<Engine::Mesh>();
    std::vector<Vector3> vertices, normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    const float pi = 3.14159265358979f;
    // Appends one circle of sides + 1 vertices and returns the index of its first. The last vertex
    // repeats the first position, because the seam needs u = 1 there and u = 0 at the start.
    auto ring = [&](float r, float y, bool outward)
    {
        const int start = static_cast<int>(vertices.size());
        for (int i = 0; i <= sides; ++i)
        {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(sides);
            const Vector3 n(std::cos(a), 0.0f, std::sin(a));
            vertices.push_back(Vector3(n.x * r, y, n.z * r));
            normals.push_back(outward ? n : n * -1.0f);
            uvs.push_back(Vector2(static_cast<float>(i) / static_cast<float>(sides), y > 0.0f ? 1.0f : 0.0f));
        }
        return start;
    };
    // Joins a bottom and a top circle with two triangles per side.
    auto wall = [&](float r, bool outward)
    {
        const int bottom = ring(r, 0.0f, outward), top = ring(r, height, outward);
        for (int i = 0; i < sides; ++i)
        {
            const int a = bottom + i, b = bottom + i + 1, c = top + i, d = top + i + 1;
            // The winding follows the normals: {a, c, b} faces away from the axis and {a, b, c}
            // towards it, so the inside of a tube is visible from within.
            if (outward)
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            else
                triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
    };
    wall(radius, true);
    if (innerRadius > 0.0f)
        wall(innerRadius, false);
    // The top cap: a disc, or the ring between the walls of a tube.
    const int outer = static_cast<int>(vertices.size());
    // The cap gets its own rim vertices although the wall already has some at the same positions,
    // since its normals point up instead of sideways. With 16 sides a solid part has 34 wall and
    // 18 cap vertices, a tube 68 and 34.
    for (int i = 0; i <= sides; ++i)
    {
        const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(sides);
        vertices.push_back(Vector3(std::cos(a) * radius, height, std::sin(a) * radius));
        normals.push_back(Vector3(0, 1, 0));
        uvs.push_back(Vector2(0.5f + std::cos(a) * 0.5f, 0.5f + std::sin(a) * 0.5f));
    }
    if (innerRadius > 0.0f)
    {
        const int inner = static_cast<int>(vertices.size());
        for (int i = 0; i <= sides; ++i)
        {
            const float a = 2.0f * pi * static_cast<float>(i) / static_cast<float>(sides);
            vertices.push_back(Vector3(std::cos(a) * innerRadius, height, std::sin(a) * innerRadius));
            normals.push_back(Vector3(0, 1, 0));
            // The inner rim lies at half the texture radius of the outer one, whatever the real
            // ratio of the radii is.
            uvs.push_back(Vector2(0.5f + std::cos(a) * 0.25f, 0.5f + std::sin(a) * 0.25f));
        }
        for (int i = 0; i < sides; ++i)
            triangles.insert(triangles.end(), {outer + i, inner + i, outer + i + 1, outer + i + 1, inner + i, inner + i + 1});
    }
    else
    {
        // A solid part has no inner rim, so its cap is a fan around one centre vertex.
        const int centre = static_cast<int>(vertices.size());
        vertices.push_back(Vector3(0, height, 0));
        normals.push_back(Vector3(0, 1, 0));
        uvs.push_back(Vector2(0.5f, 0.5f));
        for (int i = 0; i < sides; ++i)
            triangles.insert(triangles.end(), {centre, outer + i + 1, outer + i});
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetUVs(0, std::move(uvs));
    mesh->SetTriangles(std::move(triangles));
    // Tangents are derived from positions, normals, UVs and triangles, so this stays after all
    // four are set.
    mesh->RecalculateTangents();
    return mesh;
}

std::map<std::string, std::vector<std::uint8_t>> BuiltInResources::Files()
{
    std::map<std::string, std::vector<std::uint8_t>> files;

    Engine::Json library = Engine::Json::object();
    Engine::Json materials = Engine::Json::array();
    for (const auto& c : kColours)
    {
        materials.push_back({{"id", std::to_string(c.id)},
                             {"vexoName", c.name},
                             {"shaderMode", c.shaderMode},
                             {"currentColor", {c.r, c.g, c.b, c.a}}});
    }
    library["materials"] = materials;
    // The special looks the sample content's {service}/SpecialMaterials names for single surfaces:
    // "Metallic", a metal finish for the platform's own pipeline (target 4, KRP).
    library["specialMaterials"] = Engine::Json::array(
        {{{"materialId", "Metallic"},
          {"materials", Engine::Json::array({{{"targetPipeline", 4},
                                              {"material", "SpecialMaterials/KRPLit/KRP_Metallic_Lit"}}})}}});
    files["VEXOMaterials/MaterialLibraryAsset.json"] = Bytes(library.dump(2) + "\n");

    for (int mode = 0; mode < static_cast<int>(std::size(kShaderModes)); ++mode)
    {
        const std::string m = kShaderModes[mode];
        // For example, mode 3 (BrushedSteel) gets metallic 0.8 and smoothness 0.7, while mode 9
        // (Rubber) gets 0 and 0.2.
        const std::map<std::string, float> floats{{"_Mode", 0.0f},
                                                  {"_Metallic", mode >= 2 && mode <= 4 ? 0.8f : (mode == 7 || mode == 8 || mode == 10) ? 0.9f : 0.0f},
                                                  {"_Smoothness", mode == 1 || mode == 9 ? 0.2f : 0.7f}};
        files["PhysicalMaterials/KRPLit/KRP_" + m + "_Lit.mat.json"] = MaterialFile("KRP_" + m + "_Lit", "Custom/KRP_Lit", 2000, floats, false);
        files["PhysicalMaterials/" + m + ".mat.json"] = MaterialFile(m, "Standard", 2000, floats, false);
    }
    files["SpecialMaterials/KRPLit/KRP_DecorationStd_Lit.mat.json"] =
        MaterialFile("KRP_DecorationStd_Lit", "Custom/KRP_Decoration", 2450, {{"_Mode", 1.0f}}, true);
    // The library entry above refers to this path without ".mat.json", so both must change
    // together. It shares its material name with the PhysicalMaterials template of mode 10 but is
    // smoother, 0.8 against 0.7.
    files["SpecialMaterials/KRPLit/KRP_Metallic_Lit.mat.json"] =
        MaterialFile("KRP_Metallic_Lit", "Custom/KRP_Lit", 2000,
                     {{"_Mode", 0.0f}, {"_Metallic", 0.9f}, {"_Smoothness", 0.8f}}, false);
    files["SpecialMaterials/DecorationStd.mat.json"] = MaterialFile("DecorationStd", "Standard/Decoration", 2450, {{"_Mode", 1.0f}}, true);
    files["SpecialMaterials/Decoration.mat.json"] = MaterialFile("Decoration", "Custom/Decoration", 2450, {{"_Mode", 1.0f}}, true);

    for (const char* name : {"Knobs_N_L", "TubesPins_N_L", "Tumbly_CP_N_L"})
        files[std::string("NormalMaps/") + name + ".png"] = FlatNormalMap(name);

    // Sizes follow the bundle writer's grid (0.8 per stud, 0.32 per plate).
    for (const char* suffix : {"", "_T"})
    {
        const std::string s = suffix;
        // The radii fit the stud grid. Half the diagonal between studs is about 0.566, which less
        // the knob's 0.24 leaves 0.326 for a tube among four knobs; half the pitch, 0.4 - 0.24,
        // leaves 0.16 for a pin between two.
        files["CommonParts/Knob" + s + ".glb"] = CommonPart("Knob" + s, MakeCylinder(0.24f, 0.0f, 0.17f, 16));
        files["CommonParts/Tube" + s + ".glb"] = CommonPart("Tube" + s, MakeCylinder(0.3255f, 0.24f, 0.3f, 16));
        files["CommonParts/Pin" + s + ".glb"] = CommonPart("Pin" + s, MakeCylinder(0.16f, 0.0f, 0.3f, 16));
    }
    return files;
}

// One failed file does not stop the rest: the loop goes on and the result only tells that
// something failed, not what.
bool BuiltInResources::WriteTo(const std::filesystem::path& root)
{
    bool ok = true;
    for (const auto& [path, bytes] : Files())
    {
        const auto file = root / path;
        std::error_code ec;
        // The error code is not looked at, as a folder that could not be made shows up as a failed
        // write below.
        std::filesystem::create_directories(file.parent_path(), ec);
        // Replaced atomically: a full disk fails the write (and reports it) instead of leaving a
        // cut file behind in place of the one that was there.
        try
        {
            Engine::File::WriteAllBytes(file, bytes);
        }
        catch (const std::exception&)
        {
            ok = false;
        }
    }
    return ok;
}

}  // namespace VEXO::ModelSDK::Bundles
