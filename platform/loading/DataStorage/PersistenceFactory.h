#pragma once

#include <memory>

#include "platform/loading/DataStorage/NoPersistence.h"
#include "platform/loading/DataStorage/PrefboxPersistence.h"

namespace ZORVPlatform::DataStorage
{

class PersistenceFactory
{
public:
    /// A new store over the preferences; it reads the stored index afresh.
    static std::shared_ptr<IPersistence> CreatePrefboxPersistence()
    {
        return std::make_shared<PrefboxPersistence>();
    }
    static std::shared_ptr<IPersistence> CreateNoPersistence() { return std::make_shared<NoPersistence>(); }
};

}  // namespace ZORVPlatform::DataStorage
