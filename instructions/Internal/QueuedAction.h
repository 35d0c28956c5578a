#pragma once
// An action a reader queues while it reads, to run once the references it names can be
// resolved (a sticker's part, a multi-build's master, a visibility range's element).
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace VEXO::QUIBLib::Internal
{
// Like std::function<void()>, but a callable of up to 48 bytes (the readers' usual capture: the
// reader, an object or two and an id view) is kept inline, so that queueing one per element
// asks the heap for nothing; a larger one is kept on the heap. Move-only.
class QueuedAction
{
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, QueuedAction>>>
    QueuedAction(F&& f)  // NOLINT: made from a lambda, as a std::function is
    {
        using Callable = std::decay_t<F>;
        if constexpr (FitsInline<Callable>)
        {
            new (_storage) Callable(std::forward<F>(f));
            _ops = &InlineOps<Callable>;
        }
        else
        {
            new (_storage) Callable*(new Callable(std::forward<F>(f)));
            _ops = &HeapOps<Callable>;
        }
    }
    QueuedAction(QueuedAction&& other) noexcept : _ops(other._ops)
    {
        if (_ops)
            _ops->move(other._storage, _storage);
        other._ops = nullptr;
    }
    QueuedAction& operator=(QueuedAction&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            _ops = other._ops;
            if (_ops)
                _ops->move(other._storage, _storage);
            other._ops = nullptr;
        }
        return *this;
    }
    QueuedAction(const QueuedAction&) = delete;
    QueuedAction& operator=(const QueuedAction&) = delete;
    ~QueuedAction() { Reset(); }

    void operator()() { _ops->invoke(_storage); }

private:
    static constexpr size_t InlineBytes = 48;

    template <class C>
    static constexpr bool FitsInline =
        sizeof(C) <= InlineBytes &&
        alignof(C) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<C>;

    struct Ops
    {
        void (*invoke)(void* storage);
        // Moves the callable from one storage to the other and ends it in the first.
        void (*move)(void* from, void* to) noexcept;
        void (*destroy)(void* storage) noexcept;
    };

    template <class C>
    static constexpr Ops InlineOps = {
        [](void* s) { (*std::launder(static_cast<C*>(s)))(); },
        [](void* from, void* to) noexcept
        {
            C* source = std::launder(static_cast<C*>(from));
            new (to) C(std::move(*source));
            source->~C();
        },
        [](void* s) noexcept { std::launder(static_cast<C*>(s))->~C(); },
    };
    template <class C>
    static constexpr Ops HeapOps = {
        [](void* s) { (**std::launder(static_cast<C**>(s)))(); },
        [](void* from, void* to) noexcept { new (to) C*(*std::launder(static_cast<C**>(from))); },
        [](void* s) noexcept { delete *std::launder(static_cast<C**>(s)); },
    };

    void Reset() noexcept
    {
        if (_ops)
            _ops->destroy(_storage);
        _ops = nullptr;
    }

    alignas(std::max_align_t) unsigned char _storage[InlineBytes];
    const Ops* _ops = nullptr;
};
}  // namespace VEXO::QUIBLib::Internal
