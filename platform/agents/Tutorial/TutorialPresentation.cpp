#include "platform/agents/Tutorial/TutorialPresentation.h"

#include <limits>
#include <stdexcept>

#include "engine/core/ScopeExit.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/UITweens.h"

namespace ZORVPlatform::Agents::Tutorial
{

namespace
{
Engine::CanvasGroup* Group(TutorialHand* hand)
{
    return hand != nullptr ? hand->GetComponent<Engine::CanvasGroup>() : nullptr;
}
Engine::RectTransform* Rect(TutorialHand* hand)
{
    return hand->GetComponent<Engine::RectTransform>();
}
float Mirror(TutorialHand* hand)
{
    return hand->transform()->localScale().x < -0.5f ? -1.0f : 1.0f;
}
constexpr const char* UnmatchedEndLoop = "EndLoop found without a matching BeginLoop!";
/// Throws for an `EndLoop` that closes no open loop. Run over both hands' slices before any tween
/// is made: a sequence half built when the error comes would otherwise play on its own, a hand
/// shown and moving with nothing to end it.
void CheckLoops(const std::vector<TutorialAnimationSlice>& slices)
{
    bool open = false;
    for (const TutorialAnimationSlice& slice : slices)
    {
        if (slice.Marker == MarkerType::BeginLoop)
            open = true;
        else if (slice.Marker == MarkerType::EndLoop)
        {
            if (!open)
                throw std::logic_error(UnmatchedEndLoop);
            open = false;
        }
    }
}
}  // namespace

TutorialPresentation::TutorialPresentation(const TutorialPresentation& other)
    : Presentation(other), _firstHand(other._firstHand), _secondHand(other._secondHand)
{
}

void TutorialPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(_firstHand);
    map.Remap(_secondHand);
}

Engine::Vector2 TutorialPresentation::ViewSize()
{
    Engine::RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return {0, 0};
    const Engine::Rect r = rect->rect();
    return {r.width, r.height};
}

void TutorialPresentation::DeactivateHands()
{
    for (TutorialHand* hand : {_firstHand, _secondHand})
    {
        if (hand != nullptr)
            hand->gameObject()->SetActive(false);
    }
}

std::shared_ptr<Engine::Sequence> TutorialPresentation::GenerateShowHand(TutorialHand* hand, float duration,
                                                                        Engine::Vector2 position)
{
    const float s = Mirror(hand);
    auto show = Engine::Tweens::NewSequence();
    show->OnStart(
        [hand, position, s]
        {
            Rect(hand)->SetAnchoredPosition(position);
            if (auto* group = Group(hand))
                group->alpha = 0.0f;
            hand->transform()->SetLocalScale({s * 0.7f, 0.7f, 0.7f});
            hand->gameObject()->SetActive(true);
        });
    show->OnUpdate([hand] { hand->gameObject()->SetActive(true); });
    auto grow = Engine::DOScale(hand->transform(), Engine::Vector3{s, 1.0f, 1.0f}, duration);
    grow->SetEase(Engine::Ease::OutBounce);
    show->Append(grow);
    if (auto* group = Group(hand))
        show->Append(Engine::DOFade(group, 1.0f, duration));
    return show;
}

std::shared_ptr<Engine::Sequence> TutorialPresentation::GenerateHideHand(TutorialHand* hand, float duration)
{
    const Engine::Vector3 noted = hand->transform()->localScale();
    const float s = Mirror(hand);
    auto hide = Engine::Tweens::NewSequence();
    auto shrink = Engine::DOScale(hand->transform(), Engine::Vector3{s * 0.7f, 0.7f, 0.7f}, duration);
    shrink->SetEase(Engine::Ease::InQuad);
    hide->Append(shrink);
    if (auto* group = Group(hand))
        hide->Append(Engine::DOFade(group, 0.0f, duration));
    hide->AppendCallback(
        [hand, noted]
        {
            hand->transform()->SetLocalScale(noted);
            if (auto* group = Group(hand))
                group->alpha = 1.0f;
            hand->gameObject()->SetActive(false);
        });
    return hide;
}

std::shared_ptr<Engine::Sequence> TutorialPresentation::GenerateSequenceForHand(
    TutorialHand* hand, const std::vector<TutorialAnimationSlice>& slices)
{
    auto handSequence = Engine::Tweens::NewSequence();
    if (slices.empty() || hand == nullptr)
        return handSequence;
    const Engine::Vector2 size = ViewSize();
    std::shared_ptr<Engine::Sequence> loop;
    for (const TutorialAnimationSlice& slice : slices)
    {
        if (slice.Marker == MarkerType::BeginLoop)
        {
            loop = Engine::Tweens::NewSequence();
            continue;
        }
        if (slice.Marker == MarkerType::EndLoop)
        {
            if (loop == nullptr)
                throw std::logic_error(UnmatchedEndLoop);
            // Restarts until the tutorial is ended.
            loop->SetLoops(std::numeric_limits<std::int32_t>::max(), Engine::LoopType::Restart);
            handSequence->Append(loop);
            loop.reset();
            continue;
        }
        // A disabled motion is left out of the hand's sequence.
        if (!slice.IsEnabled)
            continue;
        auto sliceSequence = Engine::Tweens::NewSequence();
        const Engine::Vector2 target{slice.TargetPosition.x * size.x, slice.TargetPosition.y * size.y};
        if (!hand->gameObject()->activeSelf())
        {
            sliceSequence->Append(GenerateShowHand(hand, TutorialCommonConstants::HandShowDuration, target));
            Rect(hand)->SetAnchoredPosition(target);
            if (auto* group = Group(hand))
                group->alpha = 0.0f;
            hand->gameObject()->SetActive(true);
        }
        const bool pressed = slice.IsPressed();
        sliceSequence->OnUpdate([hand, pressed] { hand->SetPressed(pressed); });
        // The motion carries the slice's ease itself: a sequence plays its timeline linearly.
        auto move = Engine::DOAnchorPos(Rect(hand), target, slice.Duration);
        move->SetEase(slice.Ease);
        sliceSequence->Append(move);
        (loop != nullptr ? loop : handSequence)->Append(sliceSequence);
    }
    // A loop that no EndLoop closes is not part of the hand's sequence; left alone it would play on
    // its own, showing and moving the hand with nothing to end it.
    if (loop != nullptr)
        loop->Kill(false);
    handSequence->Append(GenerateHideHand(hand, TutorialCommonConstants::HandShowDuration));
    return handSequence;
}

std::shared_ptr<Engine::Sequence> TutorialPresentation::CreateTutorialSequence(TutorialAnimation& animation)
{
    std::vector<TutorialAnimationSlice> left, right;
    for (const TutorialAnimationSlice& slice : animation.Slices)
    {
        const bool marker = slice.Marker != MarkerType::None;
        if (marker || slice.Type == Hand::Left)
            left.push_back(slice);
        if (marker || slice.Type == Hand::Right)
            right.push_back(slice);
    }
    CheckLoops(left);
    CheckLoops(right);
    auto sequence = Engine::Tweens::NewSequence();
    TutorialAnimation* raw = &animation;
    sequence->OnUpdate(
        [this, raw]
        {
            TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional);
            // What the 3D view and the parts panel read of the hands while the tutorial plays.
            if (_firstHand != nullptr)
                raw->LeftHand.IsPressed = _firstHand->IsPressed();
            if (_secondHand != nullptr)
                raw->RightHand.IsPressed = _secondHand->IsPressed();
        });
    if (animation.Slices.empty())
        return sequence;
    DeactivateHands();
    sequence->Append(GenerateSequenceForHand(_firstHand, left));
    sequence->Join(GenerateSequenceForHand(_secondHand, right));
    animation.LeftHand.fingerTip = _firstHand != nullptr ? _firstHand->FingerTip() : nullptr;
    animation.RightHand.fingerTip = _secondHand != nullptr ? _secondHand->FingerTip() : nullptr;
    return sequence;
}

void TutorialPresentation::PlayTutorial(std::shared_ptr<TutorialAnimation> animation)
{
    // Asked for from the end events of a forced end, this is the tutorial that follows it.
    const bool fromEndEvents = _markedForDeletion;
    ForceEndCurrentTutorial();
    // A tutorial that the end events' handlers played in the meantime was asked for later and
    // stays; made current here, this one would leave it playing unseen with nothing to end it.
    if (!fromEndEvents && IsTutorialPlaying())
        return;
    if (animation == nullptr)
        return;
    // Built before it becomes current: an animation that cannot be built is never the current one.
    auto sequence = CreateTutorialSequence(*animation);
    _currentTutorial = animation;
    sequence->Pause();
    animation->Sequence = sequence;
    auto ended = std::make_shared<bool>(false);
    // A tutorial whose sequence ends is over before anybody hears of it: no longer current, a later
    // stop, abort or next tutorial neither ends it again nor takes its show back as skipped.
    const std::weak_ptr<TutorialAnimation> played = animation;
    const Engine::Sequence* own = sequence.get();
    auto end = [this, ended, played, own](bool didFinish)
    {
        if (*ended)
            return;
        *ended = true;
        if (auto over = played.lock(); over != nullptr && over->Sequence.get() == own)
        {
            over->Sequence.reset();
            if (_currentTutorial == over)
                _currentTutorial.reset();
        }
        OnTutorialComplete(didFinish);
    };
    sequence->OnComplete([end] { end(true); });
    sequence->OnKill([end] { end(false); });
    OnTutorialWillPlay.Invoke(animation);
    if (_currentTutorial == animation)
        sequence->Play();
}

void TutorialPresentation::OnTutorialComplete(bool didFinish)
{
    DeactivateHands();
    OnTutorialEnded.Invoke(didFinish);
}

void TutorialPresentation::ForceEndCurrentTutorial()
{
    if (_markedForDeletion)
        return;
    _markedForDeletion = true;
    // Cleared however this end returns: an end handler that throws must not leave every later end
    // taken for this one still under way.
    const Engine::ScopeExit unmark([this] { _markedForDeletion = false; });
    // The ended tutorial and its sequence are held here: a tutorial that the end events' handlers
    // play (another one, or this one again with a new sequence) is the current one afterwards.
    const std::shared_ptr<TutorialAnimation> ended = _currentTutorial;
    if (ended != nullptr && ended->Sequence != nullptr)
    {
        auto sequence = ended->Sequence;
        if (sequence->Elapsed(true) <= TutorialCommonConstants::HandShowDuration)
            OnTutorialSkippedEarly.Invoke(ended->Name);
        sequence->Kill(false);
        if (ended->Sequence == sequence)
            ended->Sequence.reset();
    }
    if (_currentTutorial == ended && (ended == nullptr || ended->Sequence == nullptr))
        _currentTutorial.reset();
}

bool TutorialPresentation::IsTutorialPlaying()
{
    return _currentTutorial != nullptr && _currentTutorial->Sequence != nullptr &&
           _currentTutorial->Sequence->IsActive();
}

void TutorialPresentation::ForceEndTutorial(const std::string& key)
{
    const bool blank = key.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blank || (_currentTutorial != nullptr && key == _currentTutorial->Name))
        ForceEndCurrentTutorial();
}

std::string TutorialPresentation::GetCurrentTutorialName()
{
    return _currentTutorial != nullptr ? _currentTutorial->Name : std::string();
}

TutorialPresentation::~TutorialPresentation()
{
    DropCurrentTutorial();
}

void TutorialPresentation::InternalOnDestroy()
{
    DropCurrentTutorial();
}

void TutorialPresentation::DropCurrentTutorial()
{
    if (_currentTutorial != nullptr && _currentTutorial->Sequence != nullptr)
    {
        auto sequence = _currentTutorial->Sequence;
        sequence->OnKill(nullptr);
        sequence->Kill(false);
        _currentTutorial->Sequence.reset();
    }
    _currentTutorial.reset();
}

// ---- template ----

namespace
{
std::shared_ptr<Engine::Sprite> HandSprite(const char* path)
{
    auto texture = Engine::Resources::LoadObject<Engine::Texture2D>(path);
    if (texture == nullptr)
        return nullptr;
    // A picture drawn larger than its pixels samples past its edges: clamped, the hand's top edge
    // does not blend in the cuff's dark bottom row.
    texture->SetWrapMode(Engine::TextureWrapMode::Clamp);
    const Engine::Rect area(0.0f, 0.0f, static_cast<float>(texture->width()),
                            static_cast<float>(texture->height()));
    auto sprite = Engine::Sprite::Create(texture, area, {0.3f, 0.95f});
    if (sprite != nullptr)
        sprite->name = std::string(path).substr(std::string(path).find_last_of('/') + 1);
    return sprite;
}

TutorialHand* MakeHand(Engine::GameObject& root, const char* name, bool mirrored)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI(name, root.transform());
    auto* rect = go->GetComponent<Engine::RectTransform>();
    // Anchored at the view's lower-left corner, pivoted at the finger tip: the anchored position is
    // the finger's point in the view.
    rect->SetRaw({0, 0}, {0, 0}, {0, 0}, {160, 200}, {0.3f, 0.95f});
    if (mirrored)
        go->transform()->SetLocalScale({-1, 1, 1});
    go->AddComponent<Engine::CanvasGroup>();
    auto* hand = go->AddComponent<TutorialHand>();
    // Each look fills the hand's rectangle with its hand picture; without the picture it is a grey
    // rectangle, so that the motions still show.
    auto look = [go](const char* lookName, const char* spritePath, float shade)
    {
        Engine::GameObject* image = Engine::GameObject::CreateUI(lookName, go->transform());
        image->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
        auto* graphic = image->AddComponent<Engine::Image>();
        graphic->sprite = HandSprite(spritePath);
        graphic->color =
            graphic->sprite != nullptr ? Engine::Color(1, 1, 1, 1) : Engine::Color(shade, shade, shade, 0.9f);
        return image;
    };
    hand->defaultState = look("Default", TutorialPresentation::DefaultHandSprite, 1.0f);
    hand->pressedState = look("Pressed", TutorialPresentation::PressedHandSprite, 0.8f);
    hand->pressedState->SetActive(false);
    Engine::GameObject* tip = Engine::GameObject::CreateUI("FingerTip", go->transform());
    tip->GetComponent<Engine::RectTransform>()->SetRaw({0.3f, 0.95f}, {0.3f, 0.95f}, {0, 0}, {8, 8}, {0.5f, 0.5f});
    hand->fingerTip = tip->GetComponent<Engine::RectTransform>();
    go->SetActive(false);
    return hand;
}

void Build(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    auto* view = root.AddComponent<TutorialPresentation>();
    view->_firstHand = MakeHand(root, "FirstHand", false);
    view->_secondHand = MakeHand(root, "SecondHand", true);
}
}  // namespace

void RegisterTutorialTemplates()
{
    Engine::Resources::RegisterTemplate(TutorialPresentation::TemplatePath, &Build);
}

}  // namespace ZORVPlatform::Agents::Tutorial
