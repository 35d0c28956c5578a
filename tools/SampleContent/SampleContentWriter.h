#pragma once

// The sample-content generator (the `zorv-tool samples write` command calls it).

#include <filesystem>

namespace ZORVPlatform::Tools
{

// Writes the sample content under `root`: the remote configuration, global data, themes, bundles and
// product 70001 (what is checked in under samples/content); with `largeBricks` > 0 also product
// 79999 with that many bricks for benchmarks; with `wallBricks` > 0 also the wall product
// (WriteWallProduct). The same arguments write the same bytes. False when a file could not be
// written.
bool WriteSampleContent(const std::filesystem::path& root, int largeBricks = 0, int wallBricks = 0);

// The wall product, to compare renders with other renderers: sub-model WallSubModel holds `bricks`
// 2x4 bricks (4 studs along x, 0.96 high) in square layers of side round(sqrt(bricks / 8)), every
// other layer shifted by half a brick, colours cycling red, blue, yellow, white, green and a
// see-through light blue; one step per layer. The brick's geometry bundle is written with it, and
// the same wall as one binary glTF file at WallGlbPath(root).
inline constexpr const char* WallProduct = "79998";
inline constexpr const char* WallSubModel = "WALL1";
bool WriteWallProduct(const std::filesystem::path& root, int bricks);
std::filesystem::path WallGlbPath(const std::filesystem::path& root);

}  // namespace ZORVPlatform::Tools
