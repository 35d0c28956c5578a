#include "platform/loading/Config/ContentRoot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "engine/web/Uri.h"

namespace ZORVPlatform
{

namespace
{
std::string WithSlash(std::string text)
{
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

bool ClimbsOut(const std::string& rest)
{
    const auto end = rest.find_first_of("?#");
    const std::string path = rest.substr(0, end);
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == ".." || part == "%2e%2e" || part == "%2E%2E" || part == ".%2e" || part == "%2e.")
            return true;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return path.find('\\') != std::string::npos;
}
// One plain name of the tree: letters, digits, '-', '_' and '.', not "." or "..".
bool PlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.size() > 200)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c)
                       { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; });
}

}  // namespace

std::optional<ContentServiceFile> ContentServiceFileFor(const std::string& pathAndQuery)
{
    const auto question = pathAndQuery.find('?');
    const std::string path = pathAndQuery.substr(0, question);
    const auto query = question == std::string::npos ? Engine::QueryParameters{}
                                                     : Engine::Uri::ParseQuery(pathAndQuery.substr(question + 1));
    auto param = [&](const char* name)
    {
        for (const auto& [key, value] : query)
            if (key == name)
                return value;
        return std::string();
    };
    const std::string product = param("ProductNumber");
    if (!PlainName(product))
        return std::nullopt;
    const std::string base = "products/" + product + "/";
    auto named = [&](const char* folder, const char* idName) -> std::optional<ContentServiceFile>
    {
        const std::string id = param(idName);
        if (!PlainName(id))
            return std::nullopt;
        return ContentServiceFile{base + folder + "/" + id + ".json", false};
    };
    if (path == "api/v1/buildinginstructions")
        return ContentServiceFile{base + "recipe.json", true};
    if (path == "api/v1/buildinginstructions/enrichment")
        return named("enrichment", "BuildingInstructionId");
    if (path == "api/v1/Misc")
        return named("misc", "ModelId");
    if (path == "api/v1/assetbundles/specificmanifest")
        return named("manifests", "BuildingInstructionId");
    return std::nullopt;
}

std::string RebaseContentUrl(const std::string& url, const std::string& placeholder, const std::string& root)
{
    if (placeholder.empty() || url.compare(0, placeholder.size(), placeholder) != 0)
        return url;
    const std::string rest = url.substr(placeholder.size());
    if (ClimbsOut(rest))
        return url;
    return root + rest;
}

std::string ContentRootUrl(const std::string& folderOrUrl)
{
    if (folderOrUrl.find("://") != std::string::npos)
        return WithSlash(folderOrUrl);
    return WithSlash("file://" + std::filesystem::absolute(folderOrUrl).lexically_normal().string());
}

RebasedContentWebRequestFactory::RebasedContentWebRequestFactory(
    std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> inner, std::string root, std::string placeholder)
    : _inner(std::move(inner)), _root(WithSlash(std::move(root))), _placeholder(WithSlash(std::move(placeholder)))
{
    if (!_inner)
        throw std::invalid_argument("A rebasing request factory needs a factory to hand requests to");
}

std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> RebasedContentWebRequestFactory::Create(const std::string& method,
                                                                                        const std::string& url)
{
    std::string target = RebaseContentUrl(url, _placeholder, _root);
    if (target.compare(0, _root.size(), _root) == 0)
    {
        if (const auto file = ContentServiceFileFor(target.substr(_root.size())))
        {
            target = _root + file->path;
            const bool folder = _root.rfind("file://", 0) == 0;
            std::error_code ec;
            if (folder && file->isRecipe &&
                !std::filesystem::is_regular_file(std::filesystem::path(_root.substr(7)) / file->path, ec))
                return std::make_unique<VEXO::ModelSDK::CannedAssetWebRequest>(method, target, 204);
        }
    }
    return _inner->Create(method, target);
}

}  // namespace ZORVPlatform
