/*
 * Turns addresses under a placeholder base into addresses under a configured root and decides
 * which of them may be requested. Create of the factory puts an address through ContentRequestUrl,
 * maps a service call under the root to its file with ContentServiceFileFor, and hands the result
 * to the inner factory; refusals and absent recipes get ready-made answers instead. The
 * process-wide root set by SetContentRoot serves the free functions, while a factory works from
 * the root given to its constructor. Containment is tested by comparing text prefixes, so bases
 * and folders have to end in '/'.
 */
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
// Empty text stays empty: an unset root must not become "/", which is a prefix of every absolute
// path.
std::string WithSlash(std::string text)
{
    if (!text.empty() && text.back() != '/')
        text += '/';
    return text;
}

// Whether a path, percent-decoded (so "%2E%2e%2f" is "../"), has a ".." part or a backslash.
bool ClimbsOut(const std::string& rest)
{
    // Only the path part is judged, so "a.json?x=../b" passes. Without '?' or '#', end is npos and
    // substr takes the whole text.
    const auto end = rest.find_first_of("?#");
    const std::string path = Engine::Uri::UnescapeDataString(rest.substr(0, end));
    // Tested after decoding, so "%5C" and "%00" are caught as well as the plain characters.
    if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
        return true;
    size_t start = 0;
    // The <= lets the part after the last slash be tested too: for "a/.." the second round starts
    // at 2 and finds "..". For "a/" it starts at 2, the size, where substr still gives an empty
    // part. Whole parts are compared, so "a..b" passes.
    while (start <= path.size())
    {
        const size_t slash = path.find('/', start);
        const std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part == "..")
            return true;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return false;
}
// One plain name of the tree: letters, digits, '-', '_' and '.', not "." or "..".
bool PlainName(const std::string& name)
{
    // No '/' passes the test below, so a name placed in a file path cannot add a folder level.
    if (name.empty() || name == "." || name == ".." || name.size() > 200)
        return false;
    // isalnum is undefined for negative values, which a plain char above 127 can have; hence the
    // cast.
    return std::all_of(name.begin(), name.end(), [](char c)
                       { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'; });
}


// The decoded local path of a file address, or nothing for any other address.
std::optional<std::string> FilePath(const std::string& url)
{
    auto uri = Engine::Uri::TryCreate(url);
    if (!uri || !uri->IsFile())
        return std::nullopt;
    return uri->LocalPath();
}

// The added slash makes the match end at a folder boundary: "/a/cache" holds "/a/cache/x" but not
// "/a/cache2/x", nor the folder itself. An empty folder or "/" holds nothing. The path must
// already be free of ".." parts, since this compares text only.
bool Inside(const std::string& path, std::string folder)
{
    folder = WithSlash(std::move(folder));
    return folder.size() > 1 && path.compare(0, folder.size(), folder) == 0;
}

// A request that fails at once: the answer to a refused address.
class RefusedRequest : public VEXO::ModelSDK::IAssetWebRequest
{
public:
    RefusedRequest(std::string method, std::string url) : _method(std::move(method)), _url(std::move(url)) {}

    const std::string& Url() const override { return _url; }
    const std::string& Method() const override { return _method; }
    void SetRequestHeader(const std::string&, const std::string&) override {}
    void SetTimeout(int seconds) override { _timeout = seconds; }
    int Timeout() const override { return _timeout; }
    void SetUploadData(std::vector<std::uint8_t>) override {}
    // Completes the request on the spot. Before it the result is InProgress with code 0; from then
    // on it is ProtocolError with code 403, so a caller that polls IsDone ends at once.
    void Send() override { _sent = true; }
    bool IsDone() const override { return _sent; }
    VEXO::ModelSDK::WebRequestResult Result() const override
    {
        return _sent ? VEXO::ModelSDK::WebRequestResult::ProtocolError : VEXO::ModelSDK::WebRequestResult::InProgress;
    }
    std::int64_t ResponseCode() const override { return _sent ? 403 : 0; }
    std::string Error() const override
    {
        return "Refused content address (content may name only network addresses and files inside its own folder)";
    }
    float DownloadProgress() const override { return _sent ? 1.0f : 0.0f; }
    float UploadProgress() const override { return _sent ? 1.0f : 0.0f; }
    const std::vector<std::uint8_t>& DownloadedData() const override { return _empty; }
    void Abort() override {}
    void Dispose() override {}

private:
    std::string _method;
    std::string _url;
    int _timeout = 0;
    bool _sent = false;
    std::vector<std::uint8_t> _empty;
};
}  // namespace

// Paths are matched exactly, letter case included. For "api/v1/Misc?ProductNumber=7&ModelId=m1"
// the base is "products/7/" and the result "products/7/misc/m1.json".
std::optional<ContentServiceFile> ContentServiceFileFor(const std::string& pathAndQuery)
{
    const auto question = pathAndQuery.find('?');
    const std::string path = pathAndQuery.substr(0, question);
    const auto query = question == std::string::npos ? Engine::QueryParameters{}
                                                     : Engine::Uri::ParseQuery(pathAndQuery.substr(question + 1));
    // The first value of a repeated key wins. A missing key gives an empty string, which PlainName
    // refuses, so missing and malformed values end the same way.
    auto param = [&](const char* name)
    {
        for (const auto& [key, value] : query)
            if (key == name)
                return value;
        return std::string();
    };
    // Checked before the path is looked at, because every file below is built on this number.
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
    // The one call marked as recipe; Create uses the mark to answer 204 when the folder lacks the
    // file.
    if (path == "api/v1/buildinginstructions")
        return ContentServiceFile{base + "recipe.json", true};
    if (path == "api/v1/buildinginstructions/specific")
    {
        const std::string id = param("BuildingInstructionId");
        const std::string revision = param("Revision");
        if (!PlainName(id) || !PlainName(revision))
            return std::nullopt;
        return ContentServiceFile{base + "specific/" + id + "_" + revision + ".json", false};
    }
    if (path == "api/v1/buildinginstructions/enrichment")
        return named("enrichment", "BuildingInstructionId");
    if (path == "api/v1/Misc")
        return named("misc", "ModelId");
    if (path == "api/v1/assetbundles/specificmanifest")
        return named("manifests", "BuildingInstructionId");
    return std::nullopt;
}

// Works on the text alone: with the base "p/" and the root "r/", "p/a/b.json" leaves "a/b.json"
// and gives "r/a/b.json". No slash is inserted, so both must end in one.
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
    // Without this test an empty root would strip the placeholder and return the bare rest.
    if (TheContentRoot().empty())
        return url;
    return RebaseContentUrl(url, SampleContentBase, TheContentRoot());
}

// A root that is no file address gives false here without being contacted.
bool UnreachableContentFolder(const std::string& url, const std::string& root)
{
    if (root.empty() || url.compare(0, root.size(), root) != 0)
        return false;
    const auto folder = FilePath(root);
    if (!folder)
        return false;
    std::error_code ec;
    // With an error code the call does not throw; a folder that cannot be examined gives false and
    // so counts as unreachable.
    return !std::filesystem::is_directory(*folder, ec);
}

bool UnreachableContentAddress(const std::string& url)
{
    return UnreachableContentFolder(url, TheContentRoot());
}

std::string ContentRootUrl(const std::string& folderOrUrl)
{
    if (folderOrUrl.find("://") != std::string::npos)
        return WithSlash(folderOrUrl);
    // A relative folder is taken from the current working directory, and "." and ".." are folded
    // without reading the disk: "x/../tree" in "/srv" becomes "/srv/tree".
    return WithSlash(
        Engine::Uri::FileUrl(std::filesystem::absolute(folderOrUrl).lexically_normal().string()));
}

std::optional<std::string> ContentRequestUrl(const std::string& url, const std::string& placeholder,
                                             const std::string& root, const std::vector<std::string>& localFolders)
{
    // Rebasing comes before the scheme test, because the placeholder is itself a file address and
    // would otherwise be judged as one.
    std::string target = url;
    if (!placeholder.empty() && url.compare(0, placeholder.size(), placeholder) == 0)
    {
        const std::string rest = url.substr(placeholder.size());
        // RebaseContentUrl returns such an address unchanged; here it has to be refused, since
        // under a web root the http test below would accept it whatever its path.
        if (ClimbsOut(rest))
            return std::nullopt;
        target = root + rest;
    }
    const auto uri = Engine::Uri::TryCreate(target);
    if (!uri)
        return std::nullopt;
    if (uri->Scheme() == "http" || uri->Scheme() == "https")
        return target;
    if (!uri->IsFile())
        return std::nullopt;
    // The path the transport reads: dot segments of the text removed, then decoded; what decoding
    // makes of "%2f.." is refused outright.
    const std::string path = uri->LocalPath();
    // ClimbsOut decodes once more, so a path that still holds "%2e%2e" after the first decoding is
    // refused as well.
    if (ClimbsOut(path))
        return std::nullopt;
    // A web root has no local path, which leaves localFolders as the only way in for a file
    // address.
    if (const auto rootPath = FilePath(root); rootPath && Inside(path, *rootPath))
        return target;
    for (const std::string& folder : localFolders)
    {
        if (Inside(path, folder))
            return target;
    }
    return std::nullopt;
}

// Root and placeholder get their closing slash here, as the prefix comparisons need; an empty
// placeholder stays empty and turns rebasing off.
RebasedContentWebRequestFactory::RebasedContentWebRequestFactory(
    std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> inner, std::string root, std::string placeholder,
    std::vector<std::string> localFolders)
    : _inner(std::move(inner)),
      _root(WithSlash(std::move(root))),
      _placeholder(WithSlash(std::move(placeholder))),
      _localFolders(std::move(localFolders))
{
    // Tests the member, since the parameter has been moved from by now.
    if (!_inner)
        throw std::invalid_argument("A rebasing request factory needs a factory to hand requests to");
}

std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> RebasedContentWebRequestFactory::Create(const std::string& method,
                                                                                        const std::string& url)
{
    const auto allowed = ContentRequestUrl(url, _placeholder, _root, _localFolders);
    if (!allowed)
    {
        // A failed load names the address its request went to: the rebased one, when the address
        // was under the placeholder base and stays inside it.
        return std::make_unique<RefusedRequest>(method, RebaseContentUrl(url, _placeholder, _root));
    }
    std::string target = *allowed;
    // Applies to rebased addresses and to those that named the root directly, on a web root as on
    // a folder. The query is dropped: "api/v1/buildinginstructions?ProductNumber=7" asks for
    // "products/7/recipe.json".
    if (target.compare(0, _root.size(), _root) == 0)
    {
        if (const auto file = ContentServiceFileFor(target.substr(_root.size())))
        {
            target = _root + file->path;
            // The folder's path decoded from the root's address ("%20" a space), as the transport
            // decodes it.
            const auto folder = FilePath(_root);
            std::error_code ec;
            // The file is looked for when the request is created, not when it is sent. With a web
            // root folder is empty and the request goes to the inner factory, as it does for
            // absent files other than recipes.
            if (folder && file->isRecipe &&
                !std::filesystem::is_regular_file(std::filesystem::path(*folder) / file->path, ec))
                return std::make_unique<VEXO::ModelSDK::CannedAssetWebRequest>(method, target, 204);
        }
    }
    return _inner->Create(method, target);
}

}  // namespace ZORVPlatform
