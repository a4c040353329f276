#pragma once
// A queued piece of work: a move-only callable taking no arguments. Small
// callables (up to six pointers, the usual lambda or Asio handler) live inside
// the object, so queueing them allocates nothing; larger ones go to the heap.
// Destroying an Aufgabe that never ran destroys what it captured.

#include <concepts>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Zerant {

class Aufgabe {
public:
    Aufgabe() noexcept = default;

    template <typename F>
        requires(!std::same_as<std::remove_cvref_t<F>, Aufgabe> && std::invocable<std::remove_cvref_t<F>&>)
    Aufgabe(F&& f) // NOLINT: implicit, like std::function
    {
        using Fn = std::remove_cvref_t<F>;
        if constexpr (kPasstInnen<Fn>) {
            ::new (static_cast<void*>(m_puffer)) Fn(std::forward<F>(f));
            m_ops = &kInnen<Fn>;
        } else {
            ::new (static_cast<void*>(m_puffer)) Fn*(new Fn(std::forward<F>(f)));
            m_ops = &kAussen<Fn>;
        }
    }

    Aufgabe(Aufgabe&& andere) noexcept
        : m_ops(std::exchange(andere.m_ops, nullptr))
    {
        if (m_ops)
            m_ops->verschiebe(andere.m_puffer, m_puffer);
    }

    Aufgabe& operator=(Aufgabe&& andere) noexcept
    {
        if (this != &andere) {
            Leere();
            m_ops = std::exchange(andere.m_ops, nullptr);
            if (m_ops)
                m_ops->verschiebe(andere.m_puffer, m_puffer);
        }
        return *this;
    }

    Aufgabe(const Aufgabe&) = delete;
    Aufgabe& operator=(const Aufgabe&) = delete;
    ~Aufgabe() { Leere(); }

    explicit operator bool() const noexcept { return m_ops != nullptr; }
    void operator()() { m_ops->aufruf(m_puffer); }

    // Destroys the callable without running it.
    void Leere() noexcept
    {
        if (const Ops* ops = std::exchange(m_ops, nullptr))
            ops->zerstoere(m_puffer);
    }

private:
    static constexpr std::size_t kGroesse = 6 * sizeof(void*);

    struct Ops {
        void (*aufruf)(void*);
        // Moves the callable from one buffer into the other and ends the source.
        void (*verschiebe)(void* von, void* nach) noexcept;
        void (*zerstoere)(void*) noexcept;
    };

    template <typename Fn>
    static constexpr bool kPasstInnen = sizeof(Fn) <= kGroesse && alignof(Fn) <= alignof(std::max_align_t)
        && std::is_nothrow_move_constructible_v<Fn>;

    template <typename Fn>
    static constexpr Ops kInnen = {
        [](void* p) { (*static_cast<Fn*>(p))(); },
        [](void* von, void* nach) noexcept {
            ::new (nach) Fn(std::move(*static_cast<Fn*>(von)));
            static_cast<Fn*>(von)->~Fn();
        },
        [](void* p) noexcept { static_cast<Fn*>(p)->~Fn(); },
    };

    template <typename Fn>
    static constexpr Ops kAussen = {
        [](void* p) { (**static_cast<Fn**>(p))(); },
        [](void* von, void* nach) noexcept { ::new (nach) Fn*(*static_cast<Fn**>(von)); },
        [](void* p) noexcept { delete *static_cast<Fn**>(p); },
    };

    const Ops* m_ops = nullptr;
    alignas(std::max_align_t) unsigned char m_puffer[kGroesse];
};

}
