#pragma once
// The interface of the model-format readers, one class per major version.
#include <memory>
#include <utility>

#include "instructions/Internal/KordlVersion.h"
#include "instructions/Internal/XmlNode.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib::Internal::Loader
{
class ILoader
{
public:
    virtual ~ILoader() = default;
    // The whole building experience of the file, before the derived-data pass.
    virtual std::pair<std::unique_ptr<BuildingExperience>, KordlVersion> CreateBuildingExperience(
        const XmlNode& kordl) = 0;
    // Only the model data: bricks, configurations and bags.
    virtual std::pair<std::unique_ptr<Model>, KordlVersion> CreateModel(const XmlNode& kordl) = 0;

    // For a caller that owns the document and reads nothing of it after the read: the reader
    // then frees each section's elements once it has read them, so that a large file's tree and
    // its model are not all held at once.
    void ReleaseSectionsOnceRead() { _releaseSections = true; }

protected:
    bool _releaseSections = false;
};
}  // namespace VEXO::QUIBLib::Internal::Loader
