// What an address named by content may reach: network addresses, and local files only inside the
// folder the content came from or the process's own folders, whatever the document says.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/loading/Config/ContentRoot.h"

using namespace ZORVPlatform;

namespace
{

// Records the addresses handed on; answers nothing (no request is sent).
class RecordingFactory : public VEXO::ModelSDK::IAssetWebRequestFactory
{
public:
    std::unique_ptr<VEXO::ModelSDK::IAssetWebRequest> Create(const std::string&, const std::string& url) override
    {
        urls.push_back(url);
        return nullptr;
    }
    std::vector<std::string> urls;
};

TEST(ContentAddresses, NetworkContentNamesNoLocalFileAndFolderContentStaysInside)
{
    const std::string placeholder = SampleContentBase;
    const std::string network = "http://127.0.0.1:8123/content/";
    const std::string folder = "file:///srv/content/";
    const std::vector<std::string> own{"/data/app/datacache"};
    struct Case
    {
        std::string root;
        std::string url;
        std::string expected;  // empty: refused
    };
    const std::vector<Case> cases = {
        // Content over the network.
        {network, placeholder + "products/1/recipe.json", network + "products/1/recipe.json"},
        {network, "https://cdn.example.test/a.png", "https://cdn.example.test/a.png"},
        {network, "file:///etc/passwd", ""},
        {network, "FILE:///etc/passwd", ""},
        {network, "file://localhost/etc/passwd", ""},
        {network, "/etc/passwd", ""},
        {network, placeholder + "../../../etc/passwd", ""},
        {network, placeholder + "%2e%2E/%2e%2E/etc/passwd", ""},
        {network, placeholder + "bricks/%2E%2e%2f%2E%2e%2fetc/passwd", ""},
        {network, placeholder + "bricks\\..\\..\\x", ""},
        {network, "file:///samples/content/../../etc/passwd", ""},
        {network, "ftp://127.0.0.1/x", ""},
        {network, "data:text/plain,x", ""},
        {network, "file:///data/app/datacache/Images/ab", "file:///data/app/datacache/Images/ab"},
        {network, "file:///data/app/datacache/%2e%2e/secret", ""},
        {network, "file:///data/app/datacache-other/x", ""},
        // Content from a folder.
        {folder, placeholder + "products/1/recipe.json", folder + "products/1/recipe.json"},
        {folder, placeholder + "products/%2E%2e%2f%2E%2e%2f%2E%2e%2fetc/passwd", ""},
        {folder, placeholder + "products/1/recipe.json?x=..", folder + "products/1/recipe.json?x=.."},
        {folder, "file:///srv/content/bricks/3001", "file:///srv/content/bricks/3001"},
        {folder, "file:///srv/content/../secret", ""},
        {folder, "file:///srv/content/bricks/%2E%2E%2F%2E%2E%2Fsecret", ""},
        {folder, "file:///srv/content-old/bricks/3001", ""},
        {folder, "file:///etc/passwd", ""},
        {folder, "https://cdn.example.test/a.png", "https://cdn.example.test/a.png"},
    };
    for (const Case& c : cases)
    {
        const auto got = ContentRequestUrl(c.url, placeholder, c.root, own);
        EXPECT_EQ(got.value_or(""), c.expected) << c.root << " " << c.url;

        // The request factory the host and the tool use applies the same rule: a refused address
        // never reaches the transport and fails at once.
        auto inner = std::make_shared<RecordingFactory>();
        RebasedContentWebRequestFactory factory(inner, c.root, placeholder, own);
        auto request = factory.Create("GET", c.url);
        if (c.expected.empty())
        {
            EXPECT_TRUE(inner->urls.empty()) << c.url;
            ASSERT_NE(request, nullptr) << c.url;
            request->Send();
            EXPECT_TRUE(request->IsDone());
            EXPECT_EQ(request->Result(), VEXO::ModelSDK::WebRequestResult::ProtocolError) << c.url;
            EXPECT_TRUE(request->DownloadedData().empty());
        }
        else
        {
            EXPECT_EQ(inner->urls, std::vector<std::string>{c.expected}) << c.url;
        }
    }
}

// A refused request names the address it was sent to, as every other failed load does: a root the
// rule refuses (an ftp server) shows in the error instead of the documents' placeholder; an address
// that climbs out of the base keeps its own text and never names a path under the root.
TEST(ContentAddresses, ARefusedRequestNamesTheAddressItWasSentTo)
{
    const std::string placeholder = SampleContentBase;
    const std::string unreachable = "ftp://example.invalid/content/";
    const std::string network = "http://127.0.0.1:8123/content/";
    struct Case
    {
        std::string root;
        std::string url;
        std::string named;
    };
    const std::vector<Case> cases = {
        {unreachable, placeholder + "configs/zorv/en-us.json", unreachable + "configs/zorv/en-us.json"},
        {unreachable, placeholder + "../../etc/passwd", placeholder + "../../etc/passwd"},
        {network, placeholder + "bricks/%2E%2e%2f%2E%2e%2fetc/passwd",
         placeholder + "bricks/%2E%2e%2f%2E%2e%2fetc/passwd"},
        {network, "file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const Case& c : cases)
    {
        auto inner = std::make_shared<RecordingFactory>();
        RebasedContentWebRequestFactory factory(inner, c.root, placeholder);
        auto request = factory.Create("GET", c.url);
        ASSERT_NE(request, nullptr) << c.url;
        EXPECT_TRUE(inner->urls.empty()) << c.url;
        request->Send();
        EXPECT_EQ(request->ResponseCode(), 403) << c.url;
        EXPECT_EQ(request->Url(), c.named) << c.url;
    }
}

}  // namespace
