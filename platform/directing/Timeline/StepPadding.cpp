#include "platform/directing/Timeline/StepPadding.h"

#include <algorithm>

#include "platform/loading/DataModels/Timeline/SubBuilds.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
// The share of each axis that the paddings leave free at least. The paddings are pixels meant for
// a phone screen; on a small viewport they would leave the box a few pixels, or none.
constexpr float MinFreeShare = 1.0f / 3.0f;

// The two sides of one axis, scaled so that they leave at least `MinFreeShare` of `extent`.
void ClampAxis(float& low, float& high, float extent)
{
    low = std::max(low, 0.0f);
    high = std::max(high, 0.0f);
    const float room = std::max(extent * (1.0f - MinFreeShare), 0.0f);
    const float sum = low + high;
    if (sum > room && sum > 0.0f)
    {
        const float scale = room / sum;
        low *= scale;
        high *= scale;
    }
}
}  // namespace

Timeline::Padding& StepPadding::Padding()
{
    static Timeline::Padding padding;
    return padding;
}

Timeline::Padding& StepPadding::SavedPadding()
{
    static Timeline::Padding padding;
    return padding;
}

bool StepPadding::AreValidCameraFittings(const DataModels::CameraFittings& f)
{
    return !f.CameraRange.IsZero() || !f.SubBuildElements.IsZero() || !f.VisibleElements.IsZero() ||
           !f.InBricks.IsZero();
}

const DataModels::ViewInfo* StepPadding::GetValidView(const BiStep& step, const ViewInfo& view)
{
    auto valid = [](const ViewInfo* v) { return v && v->CameraFittings() && AreValidCameraFittings(*v->CameraFittings()); };
    if (valid(&view))
        return &view;
    const auto* main = dynamic_cast<const DataModels::BiViewInfo*>(step.MainView.get());
    if (!main)
        return nullptr;
    if (view.Name() != main->Name() && valid(main))
        return main;
    const auto* kordlStep = dynamic_cast<const DataModels::KordlStep*>(&step);
    if (!kordlStep || !step.ParentSubBuild)
        return nullptr;
    const auto previous = step.ParentSubBuild->GetPreviousSteps(&step);
    for (auto it = previous.rbegin(); it != previous.rend(); ++it)
    {
        const DataModels::KordlStep* earlier = *it;
        if (!earlier)
            return nullptr;
        const auto* earlierMain = dynamic_cast<const DataModels::BiViewInfo*>(earlier->MainView.get());
        if (valid(earlierMain))
            return earlierMain;
        if (earlier->IndexInCurrentTimeline == step.IndexInCurrentTimeline)
            return nullptr;
    }
    return nullptr;
}

Timeline::Padding StepPadding::CalculatePadding(const BiStep& step, const ViewInfo& view, bool ignorePadding)
{
    const bool mainOrCustomExtra = (step.MainView && view.Name() == step.MainView->Name()) ||
                                   (view.Type == DataModels::ViewType::Extra && step.HasCustomization());
    bool showsContent = false;
    if (mainOrCustomExtra && !step.IsLastInCurrentTimeline)
    {
        const ViewInfo* valid = GetValidView(step, view);
        const auto& fittings = (valid ? valid : &view)->CameraFittings();
        const auto eop = step.EopBricks();
        showsContent = (fittings && !fittings->CameraRange.IsZero()) ||
                       (step.HasEopContent() && ((eop && !eop->empty()) || !step.BricksInSubBuilds.empty() ||
                                                 !step.BricksInMultiBuilds.empty()));
    }
    Timeline::Padding base = showsContent ? Timeline::Padding(FittingPadding) : Timeline::Padding();
    if (step.HasClickIcon)
    {
        base.Left += ClickIconPadding;
        base.Bottom += ClickIconPadding;
    }
    if (!ignorePadding)
        return Padding() + base.ToVector4();
    base.Bottom += Padding().Bottom;
    return base;
}

Timeline::Padding StepPadding::NormalizePadding(const Timeline::Padding& p, int screenWidth, int screenHeight)
{
    // A screen of no width or height has no room a padding could take: its share there is none
    // (dividing by the zero size would give no number, and a camera placed from it none either).
    auto share = [](float pixels, int extent)
    { return extent >= 1 ? pixels / static_cast<float>(extent) : 0.0f; };
    return Timeline::Padding(share(p.Left, screenWidth), share(p.Bottom, screenHeight),
                             share(p.Right, screenWidth), share(p.Top, screenHeight));
}

Timeline::Padding StepPadding::ClampToViewport(const Timeline::Padding& padding, float width, float height)
{
    Timeline::Padding clamped = padding;
    ClampAxis(clamped.Left, clamped.Right, width);
    ClampAxis(clamped.Bottom, clamped.Top, height);
    return clamped;
}

}  // namespace ZORVPlatform::Directing::Timeline
