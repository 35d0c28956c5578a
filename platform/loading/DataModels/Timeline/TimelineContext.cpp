/*
 * Holds two process-wide hooks, a snapshot factory and a camera lookup, that the setters replace
 * and `Create` and `FindHostCamera` read afresh on each call, each with a fallback. It also tears
 * down an instruction's timeline contexts and supplies the default snapshot settings.
 */
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

#include "engine/scene/GameObject.h"

namespace ZORVPlatform::DataModels
{

namespace
{
// Constructed on first use, so a setter may run even during another file's static initialisation.
ImageServices::Factory& FactorySlot()
{
    static ImageServices::Factory factory;
    return factory;
}
ImageServices::CameraLocator& LocatorSlot()
{
    static ImageServices::CameraLocator locator;
    return locator;
}
}  // namespace

void BuildingInstructionInfo::Cleanup()
{
    if (!TimelineContexts)
    {
        return;
    }
    for (const auto& context : *TimelineContexts)
    {
        if (context)
        {
            context->Cleanup();
        }
    }
    // The optional stays engaged but empty, so a second call finds no contexts to clean up.
    TimelineContexts->clear();
}

SnapshotSettings SnapshotSettings::Default()
{
    SnapshotSettings settings;
    settings.RecalculateFitting = true;
    settings.RenderNonOverlayUI = true;
    return settings;
}

void ImageServices::SetFactory(Factory factory)
{
    FactorySlot() = std::move(factory);
}

std::shared_ptr<IImageService> ImageServices::Create(Engine::Camera* hostCamera, ITimelineContext& context)
{
    if (FactorySlot())
    {
        if (auto service = FactorySlot()(hostCamera, context))
        {
            return service;
        }
    }
    return std::make_shared<NoImageService>();
}

void ImageServices::SetHostCameraLocator(CameraLocator locator)
{
    LocatorSlot() = std::move(locator);
}

Engine::Camera* ImageServices::FindHostCamera()
{
    if (LocatorSlot())
    {
        // An installed locator's answer is final: even null does not start the scene search below.
        return LocatorSlot()();
    }
    const auto cameras = Engine::GameObject::FindObjectsOfType<Engine::Camera>(true);
    return cameras.empty() ? nullptr : cameras.back();
}

}  // namespace ZORVPlatform::DataModels
