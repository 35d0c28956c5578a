#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/io/Json.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace Engine
{

/// A text or binary resource file ("name" without extension).
class TextAsset : public Object
{
public:
    std::string name;
    std::string text;
    std::vector<uint8_t> bytes;
    std::string GetTypeName() const override { return "TextAsset"; }
};

/// A file-backed data object: a JSON file under `resources/` read into a C++ record. Subclasses
/// read their fields in `FromJson`; `OnEnable` runs once the asset is loaded.
class DataAsset : public Object
{
public:
    std::string name;
    std::string GetTypeName() const override { return "DataAsset"; }
    virtual void FromJson(const Json& /*json*/) {}
    virtual void OnEnable() {}
};

/// Whether a template's root object is a UI rectangle or a plain transform.
enum class TemplateRoot
{
    UI = 0,
    Object = 1,
};

/// Builds a template into `root` (already named after the resource): add components, set the
/// values the feature reads, and create the children it finds by name.
using TemplateBuilder = std::function<void(GameObject& root)>;

/// The application's resources: templates (C++ builders registered under their resource names)
/// and files under the resource folders (text, JSON data assets, textures). Resource names are
/// '/'-separated, relative, without extension; names from outside never leave the resource folders.
class Resources
{
public:
    /// Registers a template builder under `path` ("Presentations/TopPanelPresentation"). A second
    /// registration of the same path replaces the first.
    static void RegisterTemplate(const std::string& path, TemplateBuilder builder,
                                 TemplateRoot root = TemplateRoot::UI);
    static bool HasTemplate(const std::string& path);
    /// Adds a folder searched for resource files (later folders are searched first).
    static void AddSearchPath(const std::filesystem::path& folder);
    static void ClearSearchPaths();

    /// The stored template object (built at its first load, in no scene; its hooks never run).
    static GameObject* LoadTemplate(const std::string& path);

    /// Typed load: a template object, a component on a template's root, a text asset, or a data
    /// asset. Returns null when there is nothing of that type under `path`.
    template <class T>
    static auto Load(const std::string& path);
    /// Every template directly in `folder` (not in its subfolders) whose root carries a T, in
    /// ordinal order of the resource names.
    template <class T>
    static std::vector<T*> LoadAll(const std::string& folder);
    /// Paths of the templates directly in `folder`, in ordinal order.
    static std::vector<std::string> TemplatePathsIn(const std::string& folder);

    /// Reads a resource file of one kind of object (a material, a texture) into that object; the
    /// library of the kind registers it. `T` names the kind; `extensions` are tried in order.
    using FileLoader = std::function<std::shared_ptr<Object>(const std::string& path, const std::vector<uint8_t>& bytes)>;
    template <class T>
    static void RegisterFileLoader(std::vector<std::string> extensions, FileLoader loader)
    {
        RegisterFileLoaderFor(typeid(T).name(), std::move(extensions), std::move(loader));
    }
    /// The object of kind `T` read from the file `path` by its registered loader (cached per path
    /// and kind while someone holds it); null without a loader, a file or a readable object.
    template <class T>
    static std::shared_ptr<T> LoadObject(const std::string& path)
    {
        return std::dynamic_pointer_cast<T>(LoadObjectFor(typeid(T).name(), path));
    }
    /// Reads template files (a scene tree stored by a tool): a template path without a registered
    /// builder is looked up as a file with one of these extensions and read once.
    using TemplateFileLoader = std::function<std::unique_ptr<GameObject>(const std::string& name, const std::vector<uint8_t>& bytes)>;
    static void RegisterTemplateFileLoader(const std::string& extension, TemplateFileLoader loader);

    /// A text or binary file resource ("Configs/Name" → resources/Configs/Name.json, .txt, ...).
    static std::shared_ptr<TextAsset> LoadText(const std::string& path);
    /// Loads the JSON data asset `path` into a new T (cached per path and type).
    template <class T>
    static std::shared_ptr<T> LoadDataAsset(const std::string& path);

    /// Asynchronous load: the operation is done at the next frame's update.
    struct ResourceRequest : AsyncOperation
    {
        GameObject* asset = nullptr;
    };
    static std::shared_ptr<ResourceRequest> LoadTemplateAsync(const std::string& path);

    /// Drops a cached asset (the next load reads it again).
    static void UnloadAsset(const Object* asset);
    /// Drops every cached asset nobody else holds; done at the next frame.
    static std::shared_ptr<AsyncOperation> UnloadUnusedAssets();

    /// Whether `root` is the root of a stored template (what `LoadTemplate` hands out).
    static bool IsStoredTemplate(const GameObject* root);
    /// Runs the builder again when `original` is a stored template root; null otherwise.
    static std::unique_ptr<GameObject> RebuildTemplate(const GameObject& original);
    /// Whether a resource name is a safe relative name (no "..", no absolute path, no backslash).
    static bool IsSafeName(const std::string& path);

    /// Forgets stored templates and cached assets (registrations stay).
    static void Reset();
    /// Finishes pending asynchronous requests (frame loop, Update timing).
    static void RunPending();

private:
    static void RegisterFileLoaderFor(const std::string& kind, std::vector<std::string> extensions, FileLoader loader);
    static std::shared_ptr<Object> LoadObjectFor(const std::string& kind, const std::string& path);
    static GameObject* LoadTemplateFile(const std::string& path);
    static std::shared_ptr<Object> CachedAsset(const std::string& key);
    static void CacheAsset(const std::string& key, std::shared_ptr<Object> asset);
    static std::optional<Json> ReadJsonResource(const std::string& path);
};

/// Registers a template builder when the translation unit loads, for a test executable's own
/// templates: `const Engine::TemplateRegistration registration{"Presentations/MyView", &BuildMyView};`.
/// A library registers its templates with `Resources::RegisterTemplate` in its area's Register
/// function (a static library may drop an object file nothing refers to).
struct TemplateRegistration
{
    TemplateRegistration(const std::string& path, TemplateBuilder builder, TemplateRoot root = TemplateRoot::UI)
    {
        Resources::RegisterTemplate(path, std::move(builder), root);
    }
};

template <class T>
auto Resources::Load(const std::string& path)
{
    if constexpr (std::is_same_v<T, GameObject>)
    {
        return LoadTemplate(path);
    }
    else if constexpr (std::is_base_of_v<Component, T>)
    {
        GameObject* root = LoadTemplate(path);
        return root != nullptr ? root->GetComponent<T>() : static_cast<T*>(nullptr);
    }
    else if constexpr (std::is_same_v<T, TextAsset>)
    {
        return LoadText(path);
    }
    else
    {
        static_assert(std::is_base_of_v<DataAsset, T>, "Load<T> takes templates, components, text or data assets");
        return LoadDataAsset<T>(path);
    }
}

template <class T>
std::vector<T*> Resources::LoadAll(const std::string& folder)
{
    std::vector<T*> result;
    for (const std::string& path : TemplatePathsIn(folder))
    {
        GameObject* root = LoadTemplate(path);
        if (root == nullptr)
        {
            continue;
        }
        if constexpr (std::is_same_v<T, GameObject>)
        {
            result.push_back(root);
        }
        else if (T* c = root->GetComponent<T>())
        {
            result.push_back(c);
        }
    }
    return result;
}

template <class T>
std::shared_ptr<T> Resources::LoadDataAsset(const std::string& path)
{
    const std::string key = std::string("data:") + typeid(T).name() + ":" + path;
    if (auto cached = std::dynamic_pointer_cast<T>(CachedAsset(key)))
    {
        return cached;
    }
    auto json = ReadJsonResource(path);
    if (!json)
    {
        return nullptr;
    }
    auto asset = std::make_shared<T>();
    auto slash = path.find_last_of('/');
    asset->name = slash == std::string::npos ? path : path.substr(slash + 1);
    asset->FromJson(*json);
    CacheAsset(key, asset);
    asset->OnEnable();
    return asset;
}

}  // namespace Engine
