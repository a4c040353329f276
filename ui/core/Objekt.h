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

private:
    struct Inhalt {
        virtual ~Inhalt() = default;
        virtual const std::type_info& Info() const noexcept = 0;
        // Called only with a value of the same type.
        virtual bool Gleich(const Inhalt& anderer) const = 0;
        virtual std::string Text() const = 0;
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
        T wert;
    };

    std::shared_ptr<ZerantObject> m_objekt;
    std::shared_ptr<const Inhalt> m_wert;
};

}
