#pragma once

// Serving the content tree from another place: the documents of the bundled content name their
// addresses under one placeholder base ("file:///samples/content/"); a host that serves the tree
// from a folder or a content server sends every request for an address under that base to the same
// path under its own root instead.

#include <memory>
#include <string>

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

// An asset request factory that rebases addresses before it hands them to `inner`.
class RebasedContentWebRequestFactory : public VEXO::ModelSDK::IAssetWebRequestFactory
{
public:
    RebasedContentWebRequestFactory(std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> inner, std::string root,
                                    std::string placeholder = SampleContentBase);

    std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> Create(const std::string& method,
                                                             const std::string& url) override;

    const std::string& Root() const { return _root; }

private:
    std::shared_ptr<VEXO::ModelSDK::IAssetWebRequestFactory> _inner;
    std::string _root;
    std::string _placeholder;
};

}  // namespace ZORVPlatform
