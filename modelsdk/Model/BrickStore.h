#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace VEXO::QUIBLib
{
class Brick;
}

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
    // The tag bricks share a draft under: the resource tag, except that it names the geometry of
    // every part (variant and design ids, as the draft lists them), so that a brick of one design
    // with other parts, or none, does not give its draft to the bricks of that design; that the
    // decoration-brief id is set apart from the geometry ids, so that design 300 with brief 1 and
    // design 3001 without a brief do not share geometry; and that a sticker brick's persistent id
    // (free text of the model file) is set apart from the design keys, so that a sticker with the
    // id "3001" is no brick of design 3001.
    static std::string DraftKey(const QUIBLib::Brick& brick);
};

}  // namespace VEXO::ModelSDK::Storage
