#pragma once

#include <optional>
#include <string>

#include "modelsdk/Assets/Asset.h"

namespace VEXO::ModelSDK::Assets
{

// An XML document (instruction files and other XML).
class XmlAsset : public Asset, public ITextAsset
{
public:
    XmlAsset() = default;
    explicit XmlAsset(AssetArgs args) : Asset(std::move(args)) {}
    // With a text: complete. Without: invalid, unless the path lies in the
    // streaming-assets folder (then it is read by request).
    XmlAsset(AssetArgs args, std::optional<std::string> text);

    std::string TypeName() const override { return AssetTypeNames::XmlAsset; }
    void UnloadResources() override;
    std::string GetText() const override { return XmlText; }
    void SetText(std::string text) override { XmlText = std::move(text); }

    std::string XmlText;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override;
    std::vector<std::uint8_t> GetPostData() override;
};

// A JSON document (recipes, manifests, configuration, enrichment ...).
class JsonAsset : public Asset, public ITextAsset
{
public:
    JsonAsset() = default;
    explicit JsonAsset(AssetArgs args) : Asset(std::move(args)) {}
    // With a text: kept, complete when forceComplete. Without: invalid.
    JsonAsset(AssetArgs args, std::optional<std::string> text, bool forceComplete);

    std::string TypeName() const override { return AssetTypeNames::JsonAsset; }
    void UnloadResources() override;
    std::string GetText() const override { return JsonText; }
    void SetText(std::string text) override { JsonText = std::move(text); }

    // The text with its backslash escapes resolved, without its first and
    // last character. Throws std::invalid_argument for an unknown escape.
    std::string UnescapedJsonText() const;

    std::string JsonText;

protected:
    void CreateRequest(const std::string& url) override { CreateWebRequest(url); }
    bool OnFinishedSuccessful() override;
    std::vector<std::uint8_t> GetPostData() override;
};

}  // namespace VEXO::ModelSDK::Assets
