#pragma once
// A value of any type, where a property or a content is typed "object":
// either a toolkit object by reference or a copy of a plain value. It tells
// its type and compares the way a change is detected: plain values by their
// ==, toolkit objects by identity. Empty is none.

#include "ui/core/Vorwaerts.h"
#include "ui/core/WertRegeln.h"

#include <concepts>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Zerant::UI {

class Typ;
struct ObjektIdentitaet;

class Objekt {
public:
    Objekt() noexcept = default;
    // A toolkit object, held by reference.
    template <typename T>
        requires std::is_base_of_v<ZerantObject, T>
    Objekt(std::shared_ptr<T> objekt) noexcept
        : m_objekt(std::move(objekt))
    {
    }
    // A copy of a plain value.
    template <typename T>
    static Objekt Von(T wert)
    {
        static_assert(!std::is_base_of_v<ZerantObject, T>, "Toolkit-Objekte werden als shared_ptr gehalten");
        Objekt o;
        o.m_wert = std::make_shared<const Wert<T>>(std::move(wert));
        return o;
    }

    bool HatWert() const noexcept { return m_objekt || m_wert; }
    bool IstObjekt() const noexcept { return m_objekt != nullptr; }
    const std::shared_ptr<ZerantObject>& AlsObjekt() const noexcept { return m_objekt; }
    // The plain value when it is of type T exactly, otherwise null.
    template <typename T>
    const T* Als() const noexcept
    {
        if (!m_wert || m_wert->Info() != typeid(T))
            return nullptr;
        return &static_cast<const Wert<T>&>(*m_wert).wert;
    }
    // The C++ type of a plain value (typeid(void) for none and for objects).
    const std::type_info& WertTyp() const noexcept { return m_wert ? m_wert->Info() : typeid(void); }
    // The toolkit type of an object, or null.
    const Typ* ObjektTyp() const noexcept;

    std::string ToString() const;

    friend bool operator==(const Objekt& a, const Objekt& b)
    {
        if (a.m_objekt || b.m_objekt)
            return a.m_objekt == b.m_objekt;
        if (a.m_wert == b.m_wert)
            return true;
        if (!a.m_wert || !b.m_wert || a.m_wert->Info() != b.m_wert->Info())
            return false;
        return a.m_wert->Gleich(*b.m_wert);
    }

    // Agrees with ==: objects by their address, plain values by their type's
    // hash (one value per type where it has none). May throw what the
    // value's own hash throws.
    std::size_t Hash() const;
    // The same object or the same copy of a value (both empty counts too):
    // for maps that must tell equal values apart.
    static bool IstDasselbe(const Objekt& a, const Objekt& b) noexcept
    {
        return a.m_objekt == b.m_objekt && a.m_wert == b.m_wert;
    }

private:
    friend struct ObjektIdentitaet;

    struct Inhalt {
        virtual ~Inhalt() = default;
        virtual const std::type_info& Info() const noexcept = 0;
        // Called only with a value of the same type.
        virtual bool Gleich(const Inhalt& anderer) const = 0;
        virtual std::string Text() const = 0;
        virtual std::size_t Hash() const = 0;
    };
    template <typename T>
    struct Wert final : Inhalt {
        explicit Wert(T w)
            : wert(std::move(w))
        {
        }
        const std::type_info& Info() const noexcept override { return typeid(T); }
        bool Gleich(const Inhalt& anderer) const override
        {
            if constexpr (std::equality_comparable<T>)
                return WertGleich(wert, static_cast<const Wert&>(anderer).wert);
            else
                return this == &anderer;
        }
        std::string Text() const override { return WertText(wert); }
        std::size_t Hash() const override
        {
            if constexpr (std::equality_comparable<T>)
                return WertHash(wert);
            else
                return std::hash<const void*>{}(this);
        }
        T wert;
    };

    std::shared_ptr<ZerantObject> m_objekt;
    std::shared_ptr<const Inhalt> m_wert;
};

// Hashes as Objekt::Hash; equal by Objekt's ==.
struct ObjektHash {
    std::size_t operator()(const Objekt& o) const { return o.Hash(); }
};
// Hashes and compares by identity (Objekt::IstDasselbe).
struct ObjektIdentitaet {
    std::size_t operator()(const Objekt& o) const noexcept;
    bool operator()(const Objekt& a, const Objekt& b) const noexcept { return Objekt::IstDasselbe(a, b); }
};

}

template <>
struct std::hash<Zerant::UI::Objekt> {
    std::size_t operator()(const Zerant::UI::Objekt& o) const { return o.Hash(); }
};
