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
        : f_(std::move(f)), ausnahmen_(std::uncaught_exceptions()) {}
    Bereinigung(const Bereinigung&) = delete;
    Bereinigung& operator=(const Bereinigung&) = delete;

    ~Bereinigung() {
        if (!aktiv_)
            return;
        if (Wann == BereinigeWann::Immer || std::uncaught_exceptions() > ausnahmen_)
            f_();
    }

    // The guarded work succeeded; nothing is to be undone.
    void Verwerfe() noexcept { aktiv_ = false; }

private:
    F f_;
    int ausnahmen_;
    bool aktiv_ = true;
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
