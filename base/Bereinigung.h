#pragma once
// Scope guards: clean-up that runs when a scope is left, either always or only
// when it is left by an exception, in place of hand-written
// catch-clean-up-rethrow blocks.

#include <exception>
#include <type_traits>
#include <utility>

namespace Zerant {

enum class BereinigeWann { Immer, NurBeiAusnahme };

template <BereinigeWann Wann, typename F>
class [[nodiscard]] Bereinigung {
public:
    explicit Bereinigung(F f) noexcept(std::is_nothrow_move_constructible_v<F>)
        : m_f(std::move(f)), m_ausnahmen(std::uncaught_exceptions()) {}
    Bereinigung(const Bereinigung&) = delete;
    Bereinigung& operator=(const Bereinigung&) = delete;

    ~Bereinigung() {
        if (!m_aktiv)
            return;
        if (Wann == BereinigeWann::Immer || std::uncaught_exceptions() > m_ausnahmen)
            m_f();
    }

    // The guarded work succeeded; nothing is to be undone.
    void Verwerfe() noexcept { m_aktiv = false; }

private:
    F m_f;
    int m_ausnahmen;
    bool m_aktiv = true;
};

// Runs f when the scope is left in any way.
template <typename F>
auto BeimVerlassen(F f) {
    return Bereinigung<BereinigeWann::Immer, F>(std::move(f));
}

// Runs f only when the scope is left by an exception, which then goes on.
template <typename F>
auto BeiAusnahme(F f) {
    return Bereinigung<BereinigeWann::NurBeiAusnahme, F>(std::move(f));
}

} // namespace Zerant
