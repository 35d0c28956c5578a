/*
 * Holds the resource registrations and what has been loaded through them, in one process-wide
 * state. A template request is answered from the stored objects, then by a registered builder,
 * then by a template file, and a successful result is stored for the next request. File lookups
 * share one search that checks the name and goes through the folders from the last added to the
 * first. Text, typed objects and data assets share one cache, kept apart by key prefixes.
 * Asynchronous loads and unloads are only queued; `RunPending` has to be called for them to
 * finish.
 */
#include "engine/scene/Resources.h"

#include <algorithm>
#include <exception>

#include "engine/io/File.h"
#include "engine/scene/EngineLog.h"
#include "engine/scene/Transform.h"

namespace Engine
{

namespace
{
struct TemplateEntry
{
    TemplateBuilder builder;
    TemplateRoot root = TemplateRoot::UI;
};

// `stored` owns the template objects. `storedNames` points back only to those made by a builder,
// which is how `RebuildTemplate` tells them from templates read from files. `pendingLoads` and
// `pendingLoadPaths` run in parallel: request i loads path i.
struct ResourceState
{
    std::map<std::string, TemplateEntry> templates;  // ordinal order of names
    std::map<std::string, std::unique_ptr<GameObject>> stored;
    std::map<const GameObject*, std::string> storedNames;
    std::vector<std::filesystem::path> searchPaths;
    struct Loader
    {
        std::vector<std::string> extensions;
        Resources::FileLoader load;
    };
    std::map<std::string, Loader> fileLoaders;
    std::vector<std::pair<std::string, Resources::TemplateFileLoader>> templateFileLoaders;
    std::map<std::string, std::shared_ptr<Object>> cache;
    std::vector<std::shared_ptr<Resources::ResourceRequest>> pendingLoads;
    std::vector<std::string> pendingLoadPaths;
    std::vector<std::shared_ptr<AsyncOperation>> pendingUnloads;
};

// Created on first use, so a `TemplateRegistration` constructed during static initialization
// already finds it ready.
ResourceState& State()
{
    static ResourceState state;
    return state;
}

// "Views/Menu/Item" gives "Item"; a name without a slash is returned whole.
std::string LeafName(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "Views/Menu/Item" gives "Views/Menu"; a name without a slash has the empty folder.
std::string FolderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string TrimSlashes(std::string folder)
{
    while (!folder.empty() && folder.back() == '/')
    {
        folder.pop_back();
    }
    return folder;
}

// The tree is owned here while the builder runs, so a builder that throws leaves nothing behind in
// the stored templates and the next load runs it again.
std::unique_ptr<GameObject> Build(const std::string& path, const TemplateEntry& entry)
{
    auto root = GameObject::CreateDetached(LeafName(path), entry.root == TemplateRoot::UI);
    entry.builder(*root);
    return root;
}
}  // namespace

void Resources::RegisterTemplate(const std::string& path, TemplateBuilder builder, TemplateRoot root)
{
    if (!builder)
    {
        throw std::invalid_argument("A template needs a builder: " + path);
    }
    auto& state = State();
    state.templates[path] = TemplateEntry{std::move(builder), root};
    // An object built by the earlier registration is destroyed so that the next load uses the new
    // builder. Pointers that `LoadTemplate` returned for this path end with it.
    auto it = state.stored.find(path);
    if (it != state.stored.end())
    {
        // Has to come first, as the key is the pointer that the stored entry still owns.
        state.storedNames.erase(it->second.get());
        state.stored.erase(it);
    }
}

// Answers for registered builders only; a template that exists just as a file gives false, even
// after it was loaded.
bool Resources::HasTemplate(const std::string& path)
{
    return State().templates.count(path) != 0;
}

void Resources::AddSearchPath(const std::filesystem::path& folder)
{
    State().searchPaths.push_back(folder);
}

void Resources::ClearSearchPaths()
{
    State().searchPaths.clear();
}

bool Resources::IsSafeName(const std::string& path)
{
    // A leading slash or a drive such as "C:" could make the joined path leave the search folder,
    // since joining with an absolute path discards the left side.
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos || path.find(':') != std::string::npos)
    {
        return false;
    }
    size_t start = 0;
    while (start <= path.size())
    {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Only whole parts are compared: "a/../b" is refused, while "a..b/c" is accepted.
        if (part == ".." || part == ".")
        {
            return false;
        }
        if (slash == std::string::npos)
        {
            break;
        }
        start = slash + 1;
    }
    return true;
}

GameObject* Resources::LoadTemplate(const std::string& path)
{
    auto& state = State();
    auto stored = state.stored.find(path);
    if (stored != state.stored.end())
    {
        return stored->second.get();
    }
    auto entry = state.templates.find(path);
    if (entry == state.templates.end())
    {
        // A failed file load stores nothing, so the files are searched again at the next request.
        return LoadTemplateFile(path);
    }
    auto root = Build(path, entry->second);
    GameObject* raw = root.get();
    state.storedNames[raw] = path;
    state.stored[path] = std::move(root);
    return raw;
}

std::vector<std::string> Resources::TemplatePathsIn(const std::string& folder)
{
    const std::string wanted = TrimSlashes(folder);
    std::vector<std::string> paths;
    for (const auto& [path, entry] : State().templates)
    {
        (void)entry;
        // The whole folder must match, so "Views/Menu/Item" is not listed for "Views". Paths come
        // out sorted because the map is.
        if (FolderOf(path) == wanted)
        {
            paths.push_back(path);
        }
    }
    return paths;
}

// Searches the owning map rather than `storedNames`, because templates read from files have no
// name entry.
bool Resources::IsStoredTemplate(const GameObject* root)
{
    const auto& stored = State().stored;
    return root != nullptr && std::any_of(stored.begin(), stored.end(),
                                          [&](const auto& entry) { return entry.second.get() == root; });
}

// The copy comes from running the builder anew, so of any later changes to the original only the
// root's active flag, layer and tag are carried over. Templates read from files and objects below
// a root give null.
std::unique_ptr<GameObject> Resources::RebuildTemplate(const GameObject& original)
{
    auto& state = State();
    auto name = state.storedNames.find(&original);
    if (name == state.storedNames.end())
    {
        return nullptr;
    }
    auto entry = state.templates.find(name->second);
    if (entry == state.templates.end())
    {
        return nullptr;
    }
    auto copy = Build(name->second, entry->second);
    copy->SetActive(original.activeSelf());
    copy->layer = original.layer;
    copy->tag = original.tag;
    return copy;
}

std::shared_ptr<Object> Resources::CachedAsset(const std::string& key)
{
    auto& cache = State().cache;
    auto it = cache.find(key);
    if (it == cache.end())
    {
        return nullptr;
    }
    // A cached object can have been destroyed while the cache still held its pointer; dropping the
    // entry makes the caller read the resource again.
    if (!IsAlive(it->second.get()))
    {
        cache.erase(it);
        return nullptr;
    }
    return it->second;
}

void Resources::CacheAsset(const std::string& key, std::shared_ptr<Object> asset)
{
    State().cache[key] = std::move(asset);
}

namespace
{
std::optional<std::filesystem::path> FindFile(const std::string& path, const std::vector<std::string>& extensions)
{
    if (!Resources::IsSafeName(path))
    {
        detail::LogError("Resource name rejected: " + path);
        return std::nullopt;
    }
    const auto& roots = State().searchPaths;
    // The folder outranks the extension: if the later folder has only "A.txt" and the earlier one
    // "A.json", a text load of "A" takes "A.txt".
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
    {
        for (const auto& ext : extensions)
        {
            std::filesystem::path candidate = *root / (path + ext);
            // With an error code, a folder that is missing or cannot be read counts as no match
            // instead of throwing.
            std::error_code ec;
            if (std::filesystem::is_regular_file(candidate, ec))
            {
                return candidate;
            }
        }
    }
    return std::nullopt;
}
}  // namespace

std::optional<Json> Resources::ReadJsonResource(const std::string& path)
{
    // The empty extension comes last and lets a name carry its own: "Configs/A.json" is tried as
    // "A.json.json", "A.json.asset" and then "A.json".
    auto file = FindFile(path, {".json", ".asset", ""});
    if (!file)
    {
        return std::nullopt;
    }
    try
    {
        return ParseJson(File::ReadAllText(*file));
    }
    catch (const std::exception& e)
    {
        detail::LogError("Resource '" + path + "' is not valid JSON: " + e.what());
        return std::nullopt;
    }
}

void Resources::RegisterFileLoaderFor(const std::string& kind, std::vector<std::string> extensions, FileLoader loader)
{
    State().fileLoaders[kind] = ResourceState::Loader{std::move(extensions), std::move(loader)};
}

std::shared_ptr<Object> Resources::LoadObjectFor(const std::string& kind, const std::string& path)
{
    auto& state = State();
    auto loader = state.fileLoaders.find(kind);
    if (loader == state.fileLoaders.end())
    {
        return nullptr;
    }
    // The kind is part of the key, so two kinds can read the same path without getting each
    // other's object.
    const std::string key = "object:" + kind + ":" + path;
    if (auto cached = CachedAsset(key))
    {
        return cached;
    }
    auto file = FindFile(path, loader->second.extensions);
    if (!file)
    {
        return nullptr;
    }
    std::shared_ptr<Object> loaded;
    try
    {
        loaded = loader->second.load(path, File::ReadAllBytes(*file));
    }
    catch (const std::exception& e)
    {
        detail::LogError("Resource '" + path + "' could not be read: " + e.what());
        return nullptr;
    }
    // A null result is not cached, so a later request calls the loader again.
    if (loaded != nullptr)
    {
        CacheAsset(key, loaded);
    }
    return loaded;
}

// Loaders are tried in the order of their first registration; replacing one keeps its place.
void Resources::RegisterTemplateFileLoader(const std::string& extension, TemplateFileLoader loader)
{
    auto& loaders = State().templateFileLoaders;
    for (auto& entry : loaders)
    {
        if (entry.first == extension)
        {
            entry.second = std::move(loader);
            return;
        }
    }
    loaders.emplace_back(extension, std::move(loader));
}

GameObject* Resources::LoadTemplateFile(const std::string& path)
{
    auto& state = State();
    for (const auto& [extension, loader] : state.templateFileLoaders)
    {
        // Searching for one extension at a time reverses the usual rank: the extension registered
        // first wins even when a later folder holds the template under another extension.
        auto file = FindFile(path, {extension});
        if (!file)
        {
            continue;
        }
        std::unique_ptr<GameObject> root;
        try
        {
            root = loader(LeafName(path), File::ReadAllBytes(*file));
        }
        catch (const std::exception& e)
        {
            detail::LogError("Template '" + path + "' could not be read: " + e.what());
            return nullptr;
        }
        // The first file found decides: if its loader fails or returns null, the remaining
        // extensions are not tried.
        if (root == nullptr)
        {
            return nullptr;
        }
        root->name = LeafName(path);
        GameObject* raw = root.get();
        // No builder: copies are deep copies of the stored tree.
        state.stored[path] = std::move(root);
        return raw;
    }
    return nullptr;
}

std::shared_ptr<TextAsset> Resources::LoadText(const std::string& path)
{
    const std::string key = "text:" + path;
    if (auto cached = std::dynamic_pointer_cast<TextAsset>(CachedAsset(key)))
    {
        return cached;
    }
    auto file = FindFile(path, {".json", ".txt", ".xml", ".bytes", ".csv", ""});
    if (!file)
    {
        return nullptr;
    }
    auto asset = std::make_shared<TextAsset>();
    asset->name = LeafName(path);
    asset->bytes = File::ReadAllBytes(*file);
    // The text is the same bytes copied one to one, with no decoding or removal of a byte order
    // mark.
    asset->text.assign(asset->bytes.begin(), asset->bytes.end());
    CacheAsset(key, asset);
    return asset;
}

std::shared_ptr<Resources::ResourceRequest> Resources::LoadTemplateAsync(const std::string& path)
{
    auto request = std::make_shared<ResourceRequest>();
    // Both queues must grow together, as `RunPending` pairs them by position.
    State().pendingLoads.push_back(request);
    State().pendingLoadPaths.push_back(path);
    return request;
}

void Resources::UnloadAsset(const Object* asset)
{
    auto& cache = State().cache;
    // The search goes on after a match because one object may be cached under several keys. Other
    // holders keep the object alive; only the cache lets go.
    for (auto it = cache.begin(); it != cache.end();)
    {
        if (it->second.get() == asset)
        {
            it = cache.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Nothing is dropped yet. However many operations are queued, `RunPending` clears the cache once
// and then completes them all.
std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets()
{
    auto operation = std::make_shared<AsyncOperation>();
    State().pendingUnloads.push_back(operation);
    return operation;
}

namespace
{
constexpr const char* kCallbackFailure =
    "A resource request's completion callback failed with an unknown exception";
}  // namespace

void Resources::RunPending()
{
    auto& state = State();
    // The queues are taken out before any builder or callback runs, so a load requested from one
    // of them goes into the emptied queue and waits for the next call instead of changing the
    // vectors being looped over.
    auto loads = std::move(state.pendingLoads);
    auto paths = std::move(state.pendingLoadPaths);
    state.pendingLoads.clear();
    state.pendingLoadPaths.clear();
    for (size_t i = 0; i < loads.size(); ++i)
    {
        // A builder that throws fails its own load only: it is done without an asset, and the
        // requests after it are still done.
        try
        {
            loads[i]->asset = LoadTemplate(paths[i]);
        }
        catch (const std::exception& e)
        {
            detail::LogError("Template '" + paths[i] + "' could not be built: " + e.what());
        }
        catch (...)
        {
            detail::LogError("Template '" + paths[i] + "' could not be built: unknown exception");
        }
        // A completion callback that throws is logged, and the other requests and the frame go on.
        detail::RunLoggingThrows(kCallbackFailure, [&] { loads[i]->Complete(); });
    }
    // Taken only after the loads, so an unload requested by a load's callback is still done in
    // this call.
    auto unloads = std::move(state.pendingUnloads);
    state.pendingUnloads.clear();
    if (!unloads.empty())
    {
        // Dropping one asset may leave another that only it held (a material's texture) held by
        // nobody but the cache, wherever it sorts: repeat until a pass drops nothing.
        for (bool dropped = true; dropped;)
        {
            dropped = false;
            for (auto it = state.cache.begin(); it != state.cache.end();)
            {
                // A count of 1 is the cache's own reference. With a texture held by a cached
                // material and sorted before it, the first pass sees 2 for the texture and drops
                // the material, the second sees 1 and drops the texture, and the third drops
                // nothing and ends the loop.
                if (it->second.use_count() <= 1)
                {
                    it = state.cache.erase(it);
                    dropped = true;
                }
                else
                {
                    ++it;
                }
            }
        }
        for (auto& op : unloads)
        {
            detail::RunLoggingThrows(kCallbackFailure, [&] { op->Complete(); });
        }
    }
}

// Template pointers handed out earlier end here, and queued requests are discarded without being
// completed. Builders, loaders and search folders stay, so the same names can be loaded again at
// once.
void Resources::Reset()
{
    auto& state = State();
    state.stored.clear();
    state.storedNames.clear();
    state.cache.clear();
    state.pendingLoads.clear();
    state.pendingLoadPaths.clear();
    state.pendingUnloads.clear();
}

}  // namespace Engine
