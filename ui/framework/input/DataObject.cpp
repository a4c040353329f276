/*
 * Keeps format and value pairs in a flat vector and layers typed getters and setters over it.
 * Writes run through SetData, which enforces a non-empty name, one entry per format and the size
 * limit. Typed reads look the entry up with Finde and then check the value's type, so a format
 * holding an unexpected type reads as null or empty. AlleDateipfade and HatSystemformat are built
 * on those getters.
 */
#include "ui/framework/input/DataObject.h"

#include "base/Exception.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Datei.h"

#include <algorithm>

namespace Zerant::UI {

namespace {

// One shared empty list per element type, created on first use, so the list getters can return a
// non-null result without allocating each time.
template <typename T>
std::shared_ptr<const std::vector<T>> Leer()
{
    static const auto leer = std::make_shared<const std::vector<T>>();
    return leer;
}

// Falls back to Leer in three cases: the format is absent, the value has another type, or it holds
// a null list pointer. Callers may therefore dereference the result unchecked.
template <typename T>
std::shared_ptr<const std::vector<T>> ListeOderLeer(const Objekt* wert)
{
    if (wert) {
        if (const auto* liste = wert->Als<std::shared_ptr<const std::vector<T>>>(); liste && *liste)
            return *liste;
    }
    return Leer<T>();
}

}

// The result points into m_eintraege, so it is valid only until the next SetData, which may erase,
// overwrite or reallocate.
const Objekt* DataObject::Finde(std::string_view format) const
{
    for (const auto& [name, wert] : m_eintraege) {
        if (name == format)
            return &wert;
    }
    return nullptr;
}

void DataObject::SetData(std::string_view format, Objekt wert)
{
    if (format.empty())
        throw ArgumentException("Das Format darf nicht leer sein.", "format");
    auto it = std::find_if(m_eintraege.begin(), m_eintraege.end(), [&](const auto& e) { return e.first == format; });
    // Removal is handled before the limit check, and removing an absent format does nothing.
    if (!wert.HatWert()) {
        if (it != m_eintraege.end())
            m_eintraege.erase(it);
        return;
    }
    // Replacing an existing format also comes before the limit check, so a full object still
    // accepts new values for the formats it has.
    if (it != m_eintraege.end()) {
        it->second = std::move(wert);
        return;
    }
    if (m_eintraege.size() >= kMaxFormate)
        throw InvalidOperationException("Höchstens " + std::to_string(kMaxFormate) + " Formate je Datenobjekt.");
    m_eintraege.emplace_back(std::string(format), std::move(wert));
}

Objekt DataObject::GetData(std::string_view format) const
{
    const Objekt* wert = Finde(format);
    return wert ? *wert : Objekt();
}

bool DataObject::HatFormat(std::string_view format) const { return Finde(format) != nullptr; }

void DataObject::SetText(std::string text) { SetData(kText, Objekt::Von(std::move(text))); }

const std::string* DataObject::GetText() const
{
    const Objekt* wert = Finde(kText);
    return wert ? wert->Als<std::string>() : nullptr;
}

void DataObject::SetFiles(std::vector<std::string> pfade)
{
    SetData(kFileDrop, Objekt::Von(Pfadliste(std::make_shared<const std::vector<std::string>>(std::move(pfade)))));
}

Pfadliste DataObject::GetFiles() const
{
    Pfadliste pfade = ListeOderLeer<std::string>(Finde(kFileDrop));
    // Without a marker the stored list itself is returned; a filtered copy is made only when
    // something has to be left out.
    if (std::none_of(pfade->begin(), pfade->end(), [](const std::string& p) { return Ziehordner::IstMarke(p); }))
        return pfade;
    auto ohne = std::make_shared<std::vector<std::string>>();
    for (const std::string& pfad : *pfade) {
        if (!Ziehordner::IstMarke(pfad))
            ohne->push_back(pfad);
    }
    return ohne;
}

void DataObject::SetDateien(std::vector<std::shared_ptr<const Datei>> dateien)
{
    SetData(kDateien, Objekt::Von(Dateiliste(std::make_shared<const std::vector<std::shared_ptr<const Datei>>>(
                          std::move(dateien)))));
}

Dateiliste DataObject::GetDateien() const { return ListeOderLeer<std::shared_ptr<const Datei>>(Finde(kDateien)); }

void DataObject::SetAdressen(std::vector<Adresseintrag> adressen)
{
    SetData(kAdressen,
        Objekt::Von(Adressliste(std::make_shared<const std::vector<Adresseintrag>>(std::move(adressen)))));
}

Adressliste DataObject::GetAdressen() const { return ListeOderLeer<Adresseintrag>(Finde(kAdressen)); }

std::shared_ptr<IVersprechen> DataObject::GetVersprechen() const
{
    const Objekt* wert = Finde(kVersprechen);
    const auto* versprechen = wert ? wert->Als<std::shared_ptr<IVersprechen>>() : nullptr;
    return versprechen ? *versprechen : nullptr;
}

Pfadliste DataObject::AlleDateipfade() const
{
    Pfadliste pfade = GetFiles();
    Dateiliste dateien = GetDateien();
    if (dateien->empty())
        return pfade;
    // Works on a copy because the list from GetFiles may be the stored one, which is shared and
    // const.
    auto alle = std::make_shared<std::vector<std::string>>(*pfade);
    for (const auto& datei : *dateien) {
        // Only files given by a path take part; a portal's own file records do not.
        const auto* pfaddatei = dynamic_cast<const Pfaddatei*>(datei.get());
        if (pfaddatei && !Ziehordner::IstMarke(pfaddatei->Pfad()) && std::find(alle->begin(), alle->end(), pfaddatei->Pfad()) == alle->end())
            alle->push_back(pfaddatei->Pfad());
    }
    return alle;
}

bool DataObject::HatSystemformat() const
{
    // A text entry counts even when the string is empty, whereas path and address lists must have
    // at least one entry after filtering.
    if (GetVersprechen() || GetText() || !AlleDateipfade()->empty() || !GetAdressen()->empty())
        return true;
    const Objekt* html = Finde(kHtml);
    return html && html->Als<std::string>();
}

}
