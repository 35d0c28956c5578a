#pragma once

// The sample-content generator (the `zorv-tool samples write` command calls it).

#include <filesystem>

namespace ZORVPlatform::Tools
{

// Writes the sample content under `root`: the remote configuration, global data, themes, bundles and
// product 70001 (what is checked in under samples/content); with `largeBricks` > 0 also product
// 79999 with that many bricks for benchmarks. The same arguments write the same bytes. False when a
// file could not be written.
bool WriteSampleContent(const std::filesystem::path& root, int largeBricks = 0);

}  // namespace ZORVPlatform::Tools
