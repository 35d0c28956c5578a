#include "modelsdk/Assets/TextAssets.h"

#include "engine/io/Application.h"
#include "engine/io/TextEncoding.h"
#include "engine/io/TextEscape.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace VEXO::ModelSDK::Assets
{
namespace
{
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

void ReportWrongContent(const Asset& asset, const std::string& message)
{
    if (Asset::Tracking)
        Asset::Tracking->RecordWrongAssetError(asset.TypeName(), asset.Args);
    if (Asset::ContentChecker)
        Asset::ContentChecker->RecordError(ContentErrorType::WrongAsset, message);
}

std::vector<std::uint8_t> Utf8(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}
}  // namespace

// ---- XmlAsset ----

XmlAsset::XmlAsset(AssetArgs args, std::optional<std::string> text) : Asset(std::move(args))
{
    if (text)
    {
        XmlText = std::move(*text);
        EntityStatus = ModelSDK::EntityStatus::Complete;
    }
    else if (!StartsWith(Args.FullUrl, Engine::Application::streamingAssetsPath().string()))
    {
        MarkedInvalid = true;
    }
}

void XmlAsset::UnloadResources()
{
    StopIfDownloading();
    XmlText.clear();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

bool XmlAsset::OnFinishedSuccessful()
{
    std::string text;
    try
    {
        if (auto bytes = ReceivedBytes())
            text = Engine::Text::DecodeUtf8(bytes->Bytes());
    }
    catch (const std::exception&)
    {
        text.clear();
    }
    if (text.empty())
    {
        std::string id = Args.ID;
        if (id.empty() && Args.Queries && !Args.Queries->empty())
            id = Args.Queries->begin()->second;
        ReportWrongContent(*this, "Wrong XML data for ID " + id);
        return false;
    }
    XmlText = std::move(text);
    return true;
}

std::vector<std::uint8_t> XmlAsset::GetPostData()
{
    return Utf8(XmlText);
}

// ---- JsonAsset ----

JsonAsset::JsonAsset(AssetArgs args, std::optional<std::string> text, bool forceComplete) : Asset(std::move(args))
{
    if (text)
    {
        JsonText = std::move(*text);
        if (forceComplete)
            EntityStatus = ModelSDK::EntityStatus::Complete;
    }
    else
    {
        MarkedInvalid = true;
    }
}

void JsonAsset::UnloadResources()
{
    StopIfDownloading();
    JsonText.clear();
    EntityStatus = ModelSDK::EntityStatus::Init;
}

bool JsonAsset::OnFinishedSuccessful()
{
    if (WebRequest && WebRequest->Method() == "POST")
    {
        VEXOLogger::LogDebug(ModelSDKLogCategories::JsonAsset, "Post request completed successfully");
        return true;
    }
    std::string text;
    try
    {
        if (auto bytes = ReceivedBytes())
            text = Engine::Text::DecodeUtf8(bytes->Bytes());
    }
    catch (const std::exception&)
    {
        text.clear();
    }
    if (text.empty())
    {
        ReportWrongContent(*this, "Wrong JSON data with ID: " + Args.ID);
        return false;
    }
    JsonText = std::move(text);
    return true;
}

std::vector<std::uint8_t> JsonAsset::GetPostData()
{
    return Utf8(JsonText);
}

std::string JsonAsset::UnescapedJsonText() const
{
    const std::string unescaped = Engine::Text::RegexUnescape(JsonText);
    // The first and the last character go whole: a character of more than one byte cut in two
    // would leave bytes that are no text.
    auto continuation = [&unescaped](std::size_t i)
    { return (static_cast<unsigned char>(unescaped[i]) & 0xC0) == 0x80; };
    std::size_t begin = unescaped.empty() ? 0 : 1;
    while (begin < unescaped.size() && continuation(begin))
        ++begin;
    std::size_t end = unescaped.size();
    if (end > begin)
    {
        --end;
        while (end > begin && continuation(end))
            --end;
    }
    return unescaped.substr(begin, end - begin);
}

}  // namespace VEXO::ModelSDK::Assets
