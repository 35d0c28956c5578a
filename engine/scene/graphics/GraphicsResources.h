#pragma once

#include <memory>
#include <string>

#include "engine/io/Json.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

/// Material and image resources: `Resources::LoadObject<Material>(path)` reads "<path>.mat.json"
/// (or "<path>.json"), `Resources::LoadObject<Texture2D>(path)` reads "<path>.png".
///
/// A material file: {"shader": name, "shaderQueue": n, "renderQueue": n, "keywords": [..],
/// "colors": {prop: [r, g, b, a]}, "floats": {prop: x}, "vectors": {prop: [x, y, z, w]},
/// "textures": {prop: texture resource path}}. A shader that is not registered yet is registered
/// under its name with "shaderQueue" (2000 when absent).
/// The area's Register function (Tavro::Areas()): the first call registers, later calls do nothing.
void RegisterGraphicsResources();

/// The material a material file describes; std::runtime_error for a malformed one.
std::shared_ptr<Material> MaterialFromJson(const Json& json);
/// The file form of a material; "renderQueue" only when the material's queue is not its shader's;
/// textures are written as the given resource paths (by property), other textures are left out.
Json MaterialToJson(const Material& material, const std::map<std::string, std::string>& texturePaths = {});

}  // namespace Engine
