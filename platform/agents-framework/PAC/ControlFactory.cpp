#include "platform/agents-framework/PAC/ControlFactory.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "engine/core/PlayerLoop.h"

namespace ZORVPlatform::PAC
{

namespace
{
struct ReleaseQueue
{
    std::vector<std::unique_ptr<IControl>> pending;
    bool scheduled = false;
    int scheduledFrame = 0;
    /// The frame loop's reset count when the flush was queued (a reset sets queued actions aside).
    std::uint64_t scheduledLoop = 0;
};

ReleaseQueue& Queue()
{
    // Never destroyed: freeing a control at exit hands its children to this queue again.
    static ReleaseQueue* queue = new ReleaseQueue();
    return *queue;
}

void Schedule()
{
    ReleaseQueue& q = Queue();
    auto& loop = Engine::PlayerLoop::Instance();
    const int frame = loop.frameCount();
    const std::uint64_t loopGeneration = Engine::PlayerLoop::ResetCount();
    // A flush queued earlier is due at the end of its frame; when frames have gone by without it
    // or the loop was reset since (which set it aside), queue a new one.
    if (q.scheduled && q.scheduledLoop == loopGeneration && frame >= q.scheduledFrame &&
        frame <= q.scheduledFrame + 1)
    {
        return;
    }
    q.scheduled = true;
    q.scheduledFrame = frame;
    q.scheduledLoop = loopGeneration;
    loop.QueueOnce(Engine::PlayerLoopTiming::PostLateUpdate, [] { ControlFactory::FlushReleased(); });
}
}  // namespace

ControlFactory::ControlFactory(IMediator* owner, IMediator* parent)
    : _owner(owner), _parent(parent), _self(std::make_shared<ControlFactory*>(this))
{
}

ControlFactory::~ControlFactory()
{
    *_self = nullptr;
    for (auto& child : _immediateChildren)
    {
        ReleaseLater(std::move(child));
    }
}

void ControlFactory::Send(const EventArgumentPtr& request)
{
    if (_parent != nullptr && !_disposed && !_disposingChildren)
    {
        _parent->Notify(request);
    }
}

void ControlFactory::Append(std::unique_ptr<IControl> child)
{
    _immediateChildren.push_back(std::move(child));
}

void ControlFactory::Abandon(std::unique_ptr<IControl> control)
{
    detail::DisposeUnclaimedControl(std::move(control));
}

namespace detail
{
void DisposeUnclaimedControl(std::unique_ptr<IControl> control)
{
    if (control == nullptr)
    {
        return;
    }
    // Freed at the end of the frame, not here: the control's own code may still be on the stack.
    IControl* raw = control.get();
    ControlFactory::ReleaseLater(std::move(control));
    raw->Dispose();
}
}  // namespace detail

bool ControlFactory::RemoveChild(IControl* child)
{
    auto taken = TakeChild(child);
    if (taken == nullptr)
    {
        return false;
    }
    ReleaseLater(std::move(taken));
    return true;
}

std::unique_ptr<IControl> ControlFactory::TakeChild(IControl* child)
{
    if (child == nullptr)
    {
        return nullptr;
    }
    auto it = std::find_if(_immediateChildren.begin(), _immediateChildren.end(),
                           [&](const std::unique_ptr<IControl>& c) { return c.get() == child; });
    if (it == _immediateChildren.end())
    {
        return nullptr;
    }
    std::unique_ptr<IControl> taken = std::move(*it);
    _immediateChildren.erase(it);
    return taken;
}

void ControlFactory::DisposeChildren()
{
    // The walked list is taken out first, so a child's disposal cannot change it. No child joins
    // while the children go (a request made in answer to a disposal, such as a parent opening the
    // next popup when one closes, is not sent): the list ends empty and no child is left to be
    // freed undisposed with the factory.
    // A child's disposal may also dispose this factory's owner, which frees the factory: the walk
    // goes on over its own list and touches the factory no more once the token says it is gone.
    const std::shared_ptr<ControlFactory*> self = _self;
    const bool wasDisposingChildren = _disposingChildren;
    _disposingChildren = true;
    // A child whose disposal fails stops none of the others (they would be freed undisposed, their
    // views left behind): every child goes, then the first failure is passed on.
    std::vector<std::unique_ptr<IControl>> children = std::move(_immediateChildren);
    _immediateChildren.clear();
    std::exception_ptr failure;
    for (auto& child : children)
    {
        try
        {
            child->Dispose();
        }
        catch (...)
        {
            if (failure == nullptr)
            {
                failure = std::current_exception();
            }
        }
    }
    for (auto& child : children)
    {
        ReleaseLater(std::move(child));
    }
    if (*self != nullptr)
    {
        _disposingChildren = wasDisposingChildren;
    }
    if (failure != nullptr)
    {
        std::rethrow_exception(failure);
    }
}

void ControlFactory::Dispose()
{
    const std::shared_ptr<ControlFactory*> self = _self;
    std::exception_ptr failure;
    try
    {
        DisposeChildren();
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    if (*self != nullptr)
    {
        _owner = nullptr;
        _parent = nullptr;
        _disposed = true;
    }
    if (failure != nullptr)
    {
        std::rethrow_exception(failure);
    }
}

std::vector<IControl*> ControlFactory::GetChildren() const
{
    std::vector<IControl*> children;
    children.reserve(_immediateChildren.size());
    for (const auto& c : _immediateChildren)
    {
        children.push_back(c.get());
    }
    return children;
}

void ControlFactory::ReleaseLater(std::unique_ptr<IControl> control)
{
    if (control == nullptr)
    {
        return;
    }
    Queue().pending.push_back(std::move(control));
    Schedule();
}

void ControlFactory::FlushReleased()
{
    ReleaseQueue& q = Queue();
    q.scheduled = false;
    // Freeing a control frees its factory, which hands its own children over again.
    while (!q.pending.empty())
    {
        std::vector<std::unique_ptr<IControl>> batch = std::move(q.pending);
        q.pending.clear();
        batch.clear();
    }
}

std::size_t ControlFactory::PendingReleases()
{
    return Queue().pending.size();
}

}  // namespace ZORVPlatform::PAC
