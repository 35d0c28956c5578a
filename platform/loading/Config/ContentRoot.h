#pragma once

// Serving the content tree from another place: the documents of the bundled content name their
// addresses under one placeholder base ("file:///samples/content/"); a host that serves the tree
// from a folder or a content server sends every request for an address under that base to the same
// path under its own root instead.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modelsdk/Assets/AssetWebRequest.h"

namespace ZORVPlatform
{

inline constexpr const char* SampleContentBase = "file:///samples/content/";

// The address under `root` for an address under `placeholder` (both ending in '/'); any other
// address unchanged. An address whose rest climbs out of the base ("..") is left unchanged, so it
// never reaches the new root.
std::string RebaseContentUrl(const std::string& url, const std::string& placeholder, const std::string& root);

// "file://" + the absolute folder, ending in '/'; a text with "://" is taken as an address.
std::string ContentRootUrl(const std::string& folderOrUrl);

// The content root every service address is rebased onto (`ContentRootUrl` form), or empty for
// none. Set by the composition root; requests that do not go through the asset request factory
// (the connectivity probes) rebase their addresses with `RebaseContentAddress`.
void SetContentRoot(std::string root);
const std::string& CurrentContentRoot();
// `url` rebased from the placeholder base onto the current content root; unchanged without one.
std::string RebaseContentAddress(const std::string& url);
// Whether `url` lies under `root` and `root` is a folder ("file://...") that is not there. Such a
// content root is as unreachable as a content server that does not answer: the connectivity
// probes count it as offline, so a failed load there reads as "no internet".
bool UnreachableContentFolder(const std::string& url, const std::string& root);
// The same for the current content root.
bool UnreachableContentAddress(const std::string& url);


// Where a content tree keeps what the content service answers to its query-addressed calls,
// for a path and query below the tree's root ("api/v1/buildinginstructions?ProductNumber=N"):
//   api/v1/buildinginstructions?ProductNumber=N               products/N/recipe.json
//   api/v1/buildinginstructions/specific?ProductNumber=N&BuildingInstructionId=I&Revision=R
//                                                              products/N/specific/I_R.json
//   api/v1/buildinginstructions/enrichment?ProductNumber=N&BuildingInstructionId=I
//                                                              products/N/enrichment/I.json
//   api/v1/Misc?ProductNumber=N&ModelId=I                      products/N/misc/I.json
//   api/v1/assetbundles/specificmanifest?ProductNumber=N&BuildingInstructionId=I
//                                                              products/N/manifests/I.json
// `isRecipe` tells the recipe call (the service answers it with 204 for an unknown product).
// None for any other path, and for a number or id that is not one plain name.
struct ContentServiceFile
{
    std::string path;
    bool isRecipe = false;
};
std::optional<ContentServiceFile> ContentServiceFileFor(const std::string& pathAndQuery);

// The address a content request for `url` goes to, or nothing when it is refused. Content decides
// the addresses it names, so the rule holds whatever a document says:
// - an address under `placeholder` is rebased onto `root`; its rest, percent-decoded, must not
//   climb out ("..", "%2e%2E", "%2E%2e%2f" and '\' alike);
// - http and https addresses are taken;
// - a file address is taken only when its decoded path lies inside the root folder (a root that is
//   a folder) or inside one of `localFolders` (the process's own caches): content served over the
//   network names no local file;
// - any other address is refused.
std::optional<std::string> ContentRequestUrl(const std::string& url, const std::string& placeholder,
                                             const std::string& root,
                                             const std::vector<std::string>& localFolders = {});

// An asset request factory that applies ContentRequestUrl before it hands requests to `inner`; a
// refused address gets a request that fails at once without touching the network or the disk.
// A content tree holds the service calls' answers as files (ContentServiceFileFor), so a rebased
// service call asks for its file; a recipe a folder does not hold is answered with 204 No Content,
// as the service answers for a product it does not know.
class RebasedContentWebRequestFactory : public VEXO::ModelSDK::IAssetWebRequestFactory
{
public:
    RebasedContentWebRequestFactory(std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> inner, std::string root,
                                    std::string placeholder = SampleContentBase,
                                    std::vector<std::string> localFolders = {});

    std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> Create(const std::string& method,
                                                             const std::string& url) override;

    const std::string& Root() const { return _root; }

private:
    std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> _inner;
    std::string _root;
    std::string _placeholder;
    std::vector<std::string> _localFolders;
};

}  // namespace ZORVPlatform
