#include "platform/loading/Config/ContentRoot.h"

#include <filesystem>
#include <stdexcept>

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
}  // namespace

std::string RebaseContentUrl(const std::string& url, const std::string& placeholder, const std::string& root)
{
    if (placeholder.empty() || url.compare(0, placeholder.size(), placeholder) != 0)
        return url;
    const std::string rest = url.substr(placeholder.size());
    if (ClimbsOut(rest))
        return url;
    return root + rest;
}

namespace
{
std::string& TheContentRoot()
{
    static std::string root;
    return root;
}
}  // namespace

void SetContentRoot(std::string root)
{
    TheContentRoot() = std::move(root);
}

const std::string& CurrentContentRoot()
{
    return TheContentRoot();
}

std::string RebaseContentAddress(const std::string& url)
{
    if (TheContentRoot().empty())
        return url;
    return RebaseContentUrl(url, SampleContentBase, TheContentRoot());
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
    return _inner->Create(method, RebaseContentUrl(url, _placeholder, _root));
}

}  // namespace ZORVPlatform
