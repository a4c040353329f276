#pragma once
// Test-only: a mail-like folder tree. Child lists are observable, the
// expanded state lives in the node ("Offen") and is announced.

#include "ui/controls/items/tree/Baumdaten.h"
#include "ui/core/Aenderungsmeldung.h"
#include "ui/core/ObservableCollection.h"
#include "ui/core/ZerantObject.h"

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

class Ordner : public ZerantObject, public INotifyPropertyChanged {
    ZERANT_TYP(Ordner, ZerantObject)

    std::string name;
    bool offen = false;
    std::optional<bool> haken = false;
    std::optional<std::string> sperre;
    std::shared_ptr<ObservableCollection> kinder = std::make_shared<ObservableCollection>();
    Ereignis<std::string_view> geaendert;

    Ereignis<std::string_view>& PropertyChanged() override { return geaendert; }
    void SetzeOffen(bool wert)
    {
        offen = wert;
        geaendert.Raise("Offen");
    }
    std::shared_ptr<Ordner> Neu(const std::string& n)
    {
        auto kind = UI::Neu<Ordner>();
        kind->name = n;
        kinder->Add(kind);
        return kind;
    }
};

inline std::shared_ptr<Ordner> NeuerOrdner(const std::string& n)
{
    auto o = Neu<Ordner>();
    o->name = n;
    return o;
}

// Two accounts' worth of folders: Konto (Eingang with Rechnungen and
// Reisen, Gesendet) and Archiv with one folder per year.
struct Postfachordner {
    explicit Postfachordner(int jahre = 1, int erstesJahr = 2025)
        : konto(NeuerOrdner("Konto"))
        , archiv(NeuerOrdner("Archiv"))
        , wurzeln(std::make_shared<ObservableCollection>())
    {
        eingang = konto->Neu("Eingang");
        eingang->Neu("Rechnungen");
        eingang->Neu("Reisen");
        konto->Neu("Gesendet");
        for (int i = 0; i < jahre; ++i)
            archiv->Neu(std::to_string(erstesJahr + i));
        wurzeln->Add(konto);
        wurzeln->Add(archiv);
    }
    std::shared_ptr<Ordner> konto, archiv, eingang;
    std::shared_ptr<ObservableCollection> wurzeln;
};

// Check states in the nodes; from the given write on (counted from 1),
// writes fail, and with undoScheitert so do the writes after the failure.
struct Hakenschreiber {
    int schreibe = 0;
    int scheitertAb = 0;
    bool undoScheitert = false;
    bool gescheitert = false;
    void Schreibe(Ordner& o, const std::optional<bool>& v)
    {
        ++schreibe;
        if ((scheitertAb > 0 && schreibe == scheitertAb) || (gescheitert && undoScheitert)) {
            gescheitert = true;
            throw InvalidOperationException("Schreiben scheitert bei " + o.name);
        }
        o.haken = v;
    }
};

// Children and, with offenImKnoten, the expanded state in the node.
inline std::shared_ptr<Baumdaten<Ordner>> Ordnerdaten(bool offenImKnoten = true)
{
    auto daten = std::make_shared<Baumdaten<Ordner>>(
        [](const std::shared_ptr<Ordner>& o) { return std::static_pointer_cast<IListe>(o->kinder); });
    if (offenImKnoten)
        daten->Aufgeklappt = BindingPath::Stufe<Ordner, bool>(
            "Offen", [](Ordner& o) { return o.offen; }, [](Ordner& o, const bool& v) { o.SetzeOffen(v); });
    return daten;
}

}
