#pragma once
// Runtime type descriptors of the toolkit's classes: the simple name (used in
// messages), the base class, identity and the derives-from test. Every class
// has one static descriptor and answers the most derived one through
// ZerantObject::LaufzeitTyp.

#include <string_view>

namespace Zerant::UI {

class Typ {
public:
    constexpr Typ(std::string_view name, const Typ* basis) noexcept
        : m_name(name)
        , m_basis(basis)
    {
    }
    Typ(const Typ&) = delete;
    Typ& operator=(const Typ&) = delete;

    constexpr std::string_view Name() const noexcept { return m_name; }
    // None above the root class.
    constexpr const Typ* Basis() const noexcept { return m_basis; }

    // Whether this class is `andere` or derives from it.
    constexpr bool IstGleichOderAbgeleitet(const Typ& andere) const noexcept
    {
        for (const Typ* t = this; t != nullptr; t = t->m_basis) {
            if (t == &andere)
                return true;
        }
        return false;
    }

private:
    std::string_view m_name;
    const Typ* m_basis;
};

}

// Gives a class derived from ZerantObject its descriptor and the override of
// LaufzeitTyp. Leaves the access at public.
#define ZERANT_TYP(Klasse, Basisklasse)                                                  \
public:                                                                                  \
    static constexpr ::Zerant::UI::Typ kTyp{#Klasse, &Basisklasse::kTyp};                \
    const ::Zerant::UI::Typ& LaufzeitTyp() const noexcept override { return kTyp; }
