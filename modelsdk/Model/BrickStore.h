#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace VEXO::ModelSDK::Model
{
class BrickDraft;
}

namespace VEXO::ModelSDK::Storage
{

// The brick drafts of the model whose bricks are being walked, by resource tag, so identical
// bricks share one draft. Filled and emptied within one walk. Main thread only.
class BrickStore
{
public:
    // Stores the draft under the tag; a tag already stored keeps its draft (warning). A null
    // draft is not stored.
    static void AddBrickDraft(const std::string& nos, std::shared_ptr<Model::BrickDraft> draft);
    // Whether the tag is stored; outDraft gets the draft (none when absent).
    static bool GetBrickDraft(const std::string& nos, std::shared_ptr<Model::BrickDraft>& outDraft);
    static void ClearStore();
    static std::size_t Count();
};

}  // namespace VEXO::ModelSDK::Storage
