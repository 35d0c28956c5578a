#pragma once

// Turns one model draft into a scene object tree of scene bricks without the experience machinery:
// one object per brick named "<design id>-<n>" under a root that takes the first placed brick's
// pose. `zorv-tool model generate` builds its tree with it.

#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "modelsdk/Model/ModelDraft.h"
#include "modelsdk/Utils/DeviceFacts.h"

namespace VEXO::ModelSDK::Model
{

class ModelGenerator : public VEXOApplication
{
public:
    std::string GetTypeName() const override { return "ModelGenerator"; }
    std::string AppName() const override { return "ModelSDK"; }

    /// Each model brick's scene object of the last build.
    static std::map<const QUIBLib::Brick*, Engine::GameObject*>& SceneMap();

    /// A draft of the model text when there is one (it wins over the URL), else of the file at the
    /// URL by the load method.
    static std::shared_ptr<ModelDraft> MakeModel(std::shared_ptr<AssetProvider> provider, LoadMethod method,
                                                 const std::string& kordl, const std::string& url, const std::string& skuId,
                                                 const std::string& vxId, bool interruptOnFail);

    /// Builds the loaded draft's bricks in model order under a new root named `name`. A brick
    /// without a draft is skipped with a warning; a brick whose set-up fails stops the build with
    /// `InconsistentData` (the bricks built so far stay under the root). With `registerInstance`
    /// the draft is tracked with the root. Any exception gives (none, `Unknown`) and removes the
    /// partial tree.
    static std::pair<Engine::GameObject*, ModelErrorLoadCode> BuildModel(const std::shared_ptr<ModelDraft>& draft,
                                                                         bool buildCollisionVolumes, const std::string& name,
                                                                         bool registerInstance);
};

}  // namespace VEXO::ModelSDK::Model
