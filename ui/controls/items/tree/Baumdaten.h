#pragma once
// What a tree view needs to know of its nodes: their children, and optional
// accessors of a node's parent, expanded state, check state and lock reason.
// The control talks to the non-generic base with plain objects; an object
// that is not a node of the adapter's type gets the empty answer everywhere.

#include "base/Exception.h"
#include "ui/core/Elementquellen.h"
#include "ui/core/Objekt.h"
#include "ui/core/ZerantObject.h"
#include "ui/framework/styling/BindingPath.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>

namespace Zerant::UI {

class BaumdatenBasis {
public:
    using Rueckruf = std::function<void()>;
    using Abo = std::optional<BindingPath::StufenAbo>;

    virtual ~BaumdatenBasis() = default;

    virtual std::int32_t AnzahlKinder(const Objekt& knoten) const = 0;
    virtual Objekt Kind(const Objekt& knoten, std::int32_t index) const = 0;
    virtual std::shared_ptr<IListe> KinderListe(const Objekt& knoten) const = 0;
    virtual Objekt Eltern(const Objekt& knoten) const = 0;
    virtual bool HatElternVon() const noexcept = 0;
    // Whether nodes carry a check state: the tree shows check boxes.
    virtual bool HatHakenZugriff() const noexcept = 0;

    virtual bool LiesAufgeklappt(const Objekt& knoten, bool& wert) const = 0;
    virtual bool LiesHaken(const Objekt& knoten, std::optional<bool>& wert) const = 0;
    virtual bool LiesSperre(const Objekt& knoten, std::optional<std::string>& wert) const = 0;
    virtual bool SchreibeAufgeklappt(const Objekt& knoten, bool wert) const = 0;
    virtual bool SchreibeHaken(const Objekt& knoten, std::optional<bool> wert) const = 0;
    virtual bool SchreibeSperre(const Objekt& knoten, std::optional<std::string> wert) const = 0;
    virtual Abo AbonniereAufgeklappt(const Objekt& knoten, Rueckruf rueckruf) const = 0;
    virtual Abo AbonniereHaken(const Objekt& knoten, Rueckruf rueckruf) const = 0;
    virtual Abo AbonniereSperre(const Objekt& knoten, Rueckruf rueckruf) const = 0;
};

template <typename T>
class Baumdaten final : public BaumdatenBasis {
public:
    using Zeiger = std::shared_ptr<T>;
    using Kinderfunktion = std::function<std::shared_ptr<IListe>(const Zeiger&)>;

    // ArgumentNullException "kinder".
    explicit Baumdaten(Kinderfunktion kinder)
        : m_kinder(std::move(kinder))
    {
        if (!m_kinder)
            throw ArgumentNullException("kinder");
    }

    std::function<Objekt(const Zeiger&)> ElternVon;
    std::shared_ptr<const IBindingPath<T, bool>> Aufgeklappt;
    std::shared_ptr<const IBindingPath<T, std::optional<bool>>> Haken;
    std::shared_ptr<const IBindingPath<T, std::optional<std::string>>> Sperre;

    std::int32_t AnzahlKinder(const Objekt& knoten) const override
    {
        const auto liste = KinderListe(knoten);
        return liste ? liste->Count() : 0;
    }
    Objekt Kind(const Objekt& knoten, std::int32_t index) const override
    {
        const auto liste = KinderListe(knoten);
        return liste ? liste->Element(index) : Objekt{};
    }
    std::shared_ptr<IListe> KinderListe(const Objekt& knoten) const override
    {
        const Zeiger k = Als(knoten);
        return k ? m_kinder(k) : nullptr;
    }
    Objekt Eltern(const Objekt& knoten) const override
    {
        const Zeiger k = Als(knoten);
        return k && ElternVon ? ElternVon(k) : Objekt{};
    }
    bool HatElternVon() const noexcept override { return static_cast<bool>(ElternVon); }
    bool HatHakenZugriff() const noexcept override { return Haken != nullptr; }

    bool LiesAufgeklappt(const Objekt& knoten, bool& wert) const override { return Lies(Aufgeklappt, knoten, wert); }
    bool LiesHaken(const Objekt& knoten, std::optional<bool>& wert) const override
    {
        wert = false;
        return Lies(Haken, knoten, wert);
    }
    bool LiesSperre(const Objekt& knoten, std::optional<std::string>& wert) const override
    {
        return Lies(Sperre, knoten, wert);
    }
    bool SchreibeAufgeklappt(const Objekt& knoten, bool wert) const override
    {
        return Schreibe(Aufgeklappt, knoten, wert);
    }
    bool SchreibeHaken(const Objekt& knoten, std::optional<bool> wert) const override
    {
        return Schreibe(Haken, knoten, wert);
    }
    bool SchreibeSperre(const Objekt& knoten, std::optional<std::string> wert) const override
    {
        return Schreibe(Sperre, knoten, wert);
    }
    Abo AbonniereAufgeklappt(const Objekt& knoten, Rueckruf rueckruf) const override
    {
        return Abonniere(Aufgeklappt, knoten, std::move(rueckruf));
    }
    Abo AbonniereHaken(const Objekt& knoten, Rueckruf rueckruf) const override
    {
        return Abonniere(Haken, knoten, std::move(rueckruf));
    }
    Abo AbonniereSperre(const Objekt& knoten, Rueckruf rueckruf) const override
    {
        return Abonniere(Sperre, knoten, std::move(rueckruf));
    }

private:
    static Zeiger Als(const Objekt& knoten)
    {
        const std::shared_ptr<ZerantObject>& objekt = knoten.AlsObjekt();
        if (!objekt)
            return nullptr;
        // Nodes are mostly of exactly T: no walk through the bases for them.
        ZerantObject& o = *objekt;
        if (typeid(o) == typeid(T))
            return Zeiger(objekt, static_cast<T*>(&o));
        return std::dynamic_pointer_cast<T>(objekt);
    }

    // The out value is reset first, so a node of another type reads as the
    // neutral value too.
    template <typename W, typename P>
    static bool Lies(const P& pfad, const Objekt& knoten, W& wert)
    {
        if constexpr (std::is_same_v<W, bool>)
            wert = false;
        else if constexpr (std::is_same_v<W, std::optional<std::string>>)
            wert.reset();
        if (!pfad)
            return false;
        // A plain step uses the node only for the call: a pointer that does
        // not own it spares two reference counts per read of a large list.
        ZerantObject* const objekt = knoten.AlsObjekt().get();
        const IBindingPath<T, W>& p = *pfad;
        if (objekt && typeid(*objekt) == typeid(T) && typeid(p) == typeid(BindingPath::EinzelStufe<T, W>))
            return p.TryGet(Zeiger(Zeiger(), static_cast<T*>(objekt)), wert);
        const Zeiger k = Als(knoten);
        return k && p.TryGet(k, wert);
    }
    template <typename W, typename P>
    static bool Schreibe(const P& pfad, const Objekt& knoten, const W& wert)
    {
        const Zeiger k = Als(knoten);
        return k && pfad && pfad->TrySet(k, wert);
    }
    template <typename P>
    static Abo Abonniere(const P& pfad, const Objekt& knoten, Rueckruf rueckruf)
    {
        const Zeiger k = Als(knoten);
        if (!k || !pfad)
            return std::nullopt;
        return pfad->Abonniere(k, std::move(rueckruf));
    }

    Kinderfunktion m_kinder;
};

}
