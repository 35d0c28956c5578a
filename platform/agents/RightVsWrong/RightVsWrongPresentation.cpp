/*
 * Plays the right and wrong images as one timed sequence, built from tweens at the first show and
 * restarted at later ones. Show opens a refresh request, fills the views and hands over to the
 * tween step, whose completion closes the request before calling the caller back. The sequence and
 * the request flag are the shared state: hiding completes a running sequence, whereas destruction
 * kills it silently. The last part assembles the template, whose component pointers are remapped
 * in each clone.
 */
#include "platform/agents/RightVsWrong/RightVsWrongPresentation.h"

#include <stdexcept>

#include "engine/scene/GameObject.h"
#include "engine/scene/LayoutRebuilder.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/UITweens.h"

namespace ZORVPlatform::Agents::RightVsWrong
{

namespace
{
constexpr const char* RefreshNote = "debug";
}

// Copies the pointers as they are, so until OnCloned runs they still refer to the source's
// components.
RightVsWrongView::RightVsWrongView(const RightVsWrongView& other)
    : Component(other), Image(other.Image), CanvasGroup(other.CanvasGroup), aspectRatioFitter(other.aspectRatioFitter)
{
}

void RightVsWrongView::OnCloned(const Engine::CloneMap& map)
{
    map.Remap(Image);
    map.Remap(CanvasGroup);
    map.Remap(aspectRatioFitter);
}

void RightVsWrongView::SetTexture(std::shared_ptr<Engine::Texture> texture)
{
    // The aspect is read before the texture is moved away below. A 480 by 270 texture gives about
    // 1.78; a height of zero would divide by zero, so the fitter then keeps its former aspect.
    if (aspectRatioFitter != nullptr && texture != nullptr && texture->height() > 0)
        aspectRatioFitter->aspectRatio = static_cast<float>(texture->width()) / static_cast<float>(texture->height());
    if (Image != nullptr)
        Image->texture = std::move(texture);
}

// The sequence and the refresh flag are left out on purpose of ownership: a clone starts with
// neither, and builds tweens on its own components at its first show.
RightVsWrongPresentation::RightVsWrongPresentation(const RightVsWrongPresentation& other)
    : Presentation(other), rightView(other.rightView), wrongView(other.wrongView),
      contentRectTransform(other.contentRectTransform), fadeInDuration(other.fadeInDuration),
      delayBetweenWrongAndRight(other.delayBetweenWrongAndRight), wrongMoveDuration(other.wrongMoveDuration),
      bounceScale(other.bounceScale), bounceDuration(other.bounceDuration),
      bounceAnimationCurve(other.bounceAnimationCurve), eyeIconRectTransform(other.eyeIconRectTransform),
      eyeTweenDuration(other.eyeTweenDuration), eyeImageCanvasGroup(other.eyeImageCanvasGroup),
      eyeTweenDelay(other.eyeTweenDelay)
{
}

void RightVsWrongPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(rightView);
    map.Remap(wrongView);
    map.Remap(contentRectTransform);
    map.Remap(eyeIconRectTransform);
    map.Remap(eyeImageCanvasGroup);
}

// The flag makes this safe to call from several places: completion, a failed show and destruction
// may all reach it, and one begin gets one end.
void RightVsWrongPresentation::EndRefresh()
{
    if (_refreshOpen)
    {
        _refreshOpen = false;
        EndHighRefreshRate(HighRefreshRateType::TwoDimensional, RefreshNote);
    }
}

void RightVsWrongPresentation::Show(std::shared_ptr<Engine::Texture> right, std::shared_ptr<Engine::Texture> wrong,
                                    bool immediate, PAC::Callback onComplete)
{
    // A show still playing ends here, so its caller hears back before the new show takes over
    // the sequence (and with it the completion callback).
    if (_sequence != nullptr && _sequence->IsPlaying())
        _sequence->Complete();
    if (!_refreshOpen)
    {
        _refreshOpen = true;
        BeginHighRefreshRate(HighRefreshRateType::TwoDimensional, RefreshNote);
    }
    try
    {
        // Checked after the request is opened but inside the try block, so the handler closes the
        // request and leaves the object inactive.
        if (right == nullptr || wrong == nullptr)
            throw std::invalid_argument("Right versus wrong needs both images");
        gameObject()->SetActive(true);
        // Brings the layout up to date after activation, because TweenShow places the wrong image
        // by the content's position.
        if (contentRectTransform != nullptr)
            Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(contentRectTransform);
        rightView->SetTexture(std::move(right));
        wrongView->SetTexture(std::move(wrong));
        // The durations are read here once; changing those fields after the first show has no
        // effect on the existing sequence.
        if (_sequence == nullptr)
            BuildSequence();
    }
    catch (...)
    {
        EndRefresh();
        gameObject()->SetActive(false);
        throw;
    }
    TweenShow(immediate,
              [this, onComplete]
              {
                  // The request ends before the caller is told, so a callback that starts another
                  // show opens its own request and does not lose it here.
                  EndRefresh();
                  if (onComplete)
                      onComplete();
              });
}

// With the default values the eye takes 0 to 0.4 s, the wrong image fades in until 0.7, waits
// until 1.1 and slides until 1.5, the right image fades in until 1.8 and bounces until 2.2.
void RightVsWrongPresentation::BuildSequence()
{
    auto sequence = Engine::Tweens::NewSequence();
    // Without this the sequence would be killed on completion and could not be restarted for the
    // next show.
    sequence->SetAutoKill(false);
    sequence->Insert(0.0f, Engine::DOFade(eyeImageCanvasGroup, 1.0f, eyeTweenDuration));
    auto eye = Engine::DOScale(eyeIconRectTransform, Engine::Vector3{1, 1, 1}, eyeTweenDuration);
    eye->SetEase(Engine::Ease::OutBack);
    // Inserted at 0.1 s, it overlaps the fade and ends at 0.4 s; the appended steps follow from
    // that end.
    sequence->Insert(eyeTweenDelay, eye);
    sequence->Append(Engine::DOFade(wrongView->CanvasGroup, 1.0f, fadeInDuration));
    sequence->AppendInterval(delayBetweenWrongAndRight);
    sequence->Append(Engine::DOAnchorPosX(wrongView->RectTransform(), 0.0f, wrongMoveDuration));
    sequence->Append(Engine::DOFade(rightView->CanvasGroup, 1.0f, fadeInDuration));
    // The template's curve runs from 0 to 1 and back to 0, so a scale of 1 rises to 1.1 and
    // returns. A curve ending at 1 would leave the image enlarged.
    auto bounce = Engine::DOScale(rightView->RectTransform(), Engine::Vector3{1, 1, 1} * bounceScale, bounceDuration);
    if (bounceAnimationCurve)
        bounce->SetEase(bounceAnimationCurve);
    sequence->Append(bounce);
    // Held until TweenShow has set the starting state and the callback.
    sequence->Pause();
    _sequence = sequence;
}

// Resets what the last run left behind, then restarts the sequence. In the template the wrong
// image starts at the content's centre, 240 units right of its resting place, and slides back to
// anchored x 0.
void RightVsWrongPresentation::TweenShow(bool immediate, PAC::Callback onComplete)
{
    rightView->CanvasGroup->alpha = 0.0f;
    wrongView->CanvasGroup->alpha = 0.0f;
    if (contentRectTransform != nullptr)
        wrongView->RectTransform()->SetPosition(contentRectTransform->position());
    eyeIconRectTransform->SetLocalScale(Engine::Vector3{0.5f, 0.5f, 0.5f});
    eyeImageCanvasGroup->alpha = 0.0f;
    // Replaces the previous show's callback, and must precede Complete below, which runs the
    // callback before an immediate show returns.
    _sequence->OnComplete(std::move(onComplete));
    _sequence->Restart();
    if (immediate)
        _sequence->Complete();
}

// A running show is completed, not dropped, so its caller hears back and the refresh request
// closes before the object goes inactive.
void RightVsWrongPresentation::HideImmediate()
{
    if (_sequence != nullptr && _sequence->IsPlaying())
        _sequence->Complete();
    gameObject()->SetActive(false);
}

void RightVsWrongPresentation::Hide(PAC::Callback onComplete)
{
    HideImmediate();
    Presentation::Hide(std::move(onComplete));
}

void RightVsWrongPresentation::DisposeDynamicContent()
{
    auto white = Engine::Texture2D::whiteTexture();
    if (rightView != nullptr)
        rightView->SetTexture(white);
    if (wrongView != nullptr)
        wrongView->SetTexture(white);
}

RightVsWrongPresentation::~RightVsWrongPresentation()
{
    DropSequence();
}

// The destructor calls the same method; whichever comes second finds no sequence and no open
// request.
void RightVsWrongPresentation::InternalOnDestroy()
{
    DropSequence();
}

void RightVsWrongPresentation::DropSequence()
{
    if (_sequence != nullptr)
    {
        // The callback captures this view, so it is removed before the kill. The show's caller is
        // therefore not called back, and the refresh request has to be closed separately below.
        _sequence->OnComplete(nullptr);
        _sequence->Kill(false);
        _sequence.reset();
    }
    EndRefresh();
}

// ---- template ----

namespace
{
// A view anchored at the middle of its half of the content: at anchored x 0 it rests there, which
// is where the wrong view slides to from the content's centre.
RightVsWrongView* View(Engine::GameObject& parent, const char* name, float anchorX)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI(name, parent.transform());
    go->GetComponent<Engine::RectTransform>()->SetRaw({anchorX, 0.5f}, {anchorX, 0.5f}, {0, 0}, {420, 420},
                                                      {0.5f, 0.5f});
    auto* view = go->AddComponent<RightVsWrongView>();
    view->Image = go->AddComponent<Engine::RawImage>();
    view->CanvasGroup = go->AddComponent<Engine::CanvasGroup>();
    view->aspectRatioFitter = go->AddComponent<Engine::AspectRatioFitter>();
    return view;
}

// The content is 960 wide, so the views' anchors at 0.25 and 0.75 lie at 240 and 720. At 420 wide
// each, the images leave a gap of 60 between them.
void Build(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<RightVsWrongPresentation>();
    Engine::GameObject* content = Engine::GameObject::CreateUI("Content", root.transform());
    view->contentRectTransform = content->GetComponent<Engine::RectTransform>();
    view->contentRectTransform->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 480}, {0.5f, 0.5f});
    view->wrongView = View(*content, "WrongView", 0.25f);
    view->rightView = View(*content, "RightView", 0.75f);
    Engine::GameObject* eye = Engine::GameObject::CreateUI("EyeIcon", content->transform());
    view->eyeIconRectTransform = eye->GetComponent<Engine::RectTransform>();
    // Centred 40 above the content's top edge, the 80 high icon rests with its lower side on that
    // edge.
    view->eyeIconRectTransform->SetRaw({0.5f, 1}, {0.5f, 1}, {0, 40}, {80, 80}, {0.5f, 0.5f});
    eye->AddComponent<Engine::Image>();
    view->eyeImageCanvasGroup = eye->AddComponent<Engine::CanvasGroup>();
    // Up past the bounce scale and back: a quick overshoot that ends at rest.
    view->bounceAnimationCurve = [](float t) { return t < 0.5f ? t * 2.0f : (1.0f - t) * 2.0f; };
}
}  // namespace

void RegisterRightVsWrongTemplates()
{
    Engine::Resources::RegisterTemplate(RightVsWrongPresentation::TemplatePath, &Build);
}

}  // namespace ZORVPlatform::Agents::RightVsWrong
