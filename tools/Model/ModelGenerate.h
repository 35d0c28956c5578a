#pragma once

// Builds the scene tree of one instruction file without an experience (the model generator),
// exports the textures of its materials and draws a picture of it: what `zorv-tool model
// generate` runs. The brick geometry comes from a content folder through the request pipeline;
// the caller composes the asset seams (as `zorv-tool scene build` does).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class IRenderBackend;
class WebRequestTransport;
}  // namespace Engine

namespace ZORVPlatform::Tools
{

struct ModelGenerateOptions
{
    std::filesystem::path file;       // the instruction (model) file
    std::filesystem::path out;        // written: ExportedTextures/*.png, model.png
    std::filesystem::path content;    // the content service's folder (brick geometry)
    std::filesystem::path resources;  // the built-in resources
    int width = 800;
    int height = 600;
};

struct GeneratedBrick
{
    std::string name;  // "<design id>-<n>"
    float x = 0, y = 0, z = 0;  // position in the root's space
};

struct ModelGenerateResult
{
    std::string error;  // empty on success
    std::string code;   // the build's error code ("None" when built)
    std::string rootName;
    std::vector<GeneratedBrick> bricks;
    std::vector<std::filesystem::path> textures;
    std::filesystem::path picture;  // empty without a picture
};

/// With a backend that keeps pictures the model is also drawn into `out/model.png`; without one
/// (null) only the tree and the textures are made.
ModelGenerateResult GenerateModel(const ModelGenerateOptions& options, Engine::WebRequestTransport& transport,
                                  std::shared_ptr<Engine::IRenderBackend> backend);

}  // namespace ZORVPlatform::Tools
