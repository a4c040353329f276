/*
 * Keeps an account's folder tree and its store in step. A change first checks its arguments, then
 * goes to the store if there is one, and only then alters the tree, so an exception from the store
 * leaves the tree as it was. Folders and messages are recognised by object identity, not by name
 * or node id. Without a store, or after Schliesse, the same calls change only memory.
 */
#include "mailmodel/Konto.h"

#include "base/Exception.h"

#include <algorithm>

namespace Zerant::Mail::Modell {

namespace {

constexpr const char* kNichtImKonto = "Die Nachricht gehört nicht zu diesem Konto.";
constexpr const char* kOrdnerNichtImKonto = "Der Ordner gehört nicht zu diesem Konto.";

// A folder comes before its subfolders, and siblings keep their order. Searches that take the
// first match rely on this.
void SammleAlle(const std::shared_ptr<Mailordner>& ordner, std::vector<std::shared_ptr<Mailordner>>& out)
{
    out.push_back(ordner);
    for (const auto& unter : ordner->Unterordner())
        SammleAlle(unter, out);
}

// Leaves the names from the root to the target in pfad on success. Searching Alt under B after a
// root A: A is pushed and popped again, then B and Alt stay.
bool SuchePfad(const std::shared_ptr<Mailordner>& ordner, const Mailordner* ziel, std::vector<std::string>& pfad)
{
    pfad.push_back(ordner->Name());
    if (ordner.get() == ziel)
        return true;
    for (const auto& unter : ordner->Unterordner())
        if (SuchePfad(unter, ziel, pfad))
            return true;
    pfad.pop_back();
    return false;
}

template <typename T>
bool Enthaelt(const std::vector<std::shared_ptr<T>>& liste, const std::shared_ptr<T>& wert)
{
    return std::find(liste.begin(), liste.end(), wert) != liste.end();
}

// The value must be in the list: erasing at end() is undefined. Callers establish this beforehand
// through QuelleVon or Enthaelt.
template <typename T>
void Entnimm(std::vector<std::shared_ptr<T>>& liste, const std::shared_ptr<T>& wert)
{
    liste.erase(std::find(liste.begin(), liste.end(), wert));
}

}

Konto::Konto(std::string name)
    : m_name(std::move(name))
{
}

Konto::~Konto() = default;

std::vector<std::shared_ptr<Mailordner>> Konto::Alle(const std::shared_ptr<Mailordner>& ordner)
{
    std::vector<std::shared_ptr<Mailordner>> out;
    if (ordner)
        SammleAlle(ordner, out);
    return out;
}

std::vector<std::shared_ptr<Mailordner>> Konto::AlleOrdner() const
{
    std::vector<std::shared_ptr<Mailordner>> out;
    for (const auto& ordner : m_ordner)
        SammleAlle(ordner, out);
    return out;
}

std::shared_ptr<Mailordner> Konto::OrdnerVon(const std::shared_ptr<Nachricht>& nachricht) const
{
    for (const auto& ordner : AlleOrdner())
        if (Enthaelt(ordner->Nachrichten(), nachricht))
            return ordner;
    return nullptr;
}

// The name matters only when no folder of the kind exists; one that is found keeps its own name. A
// new one is created at the top level.
std::shared_ptr<Mailordner> Konto::OrdnerDerArt(Ordnerart art, const std::string& name)
{
    for (const auto& ordner : AlleOrdner())
        if (ordner->Art() == art)
            return ordner;
    return NeuerOrdner(nullptr, name, art);
}

std::optional<std::vector<std::string>> Konto::Pfad(const std::shared_ptr<Mailordner>& ziel) const
{
    std::vector<std::string> pfad;
    // A failed search pops all it pushed, so pfad is empty again for the next root.
    for (const auto& ordner : m_ordner)
        if (ziel && SuchePfad(ordner, ziel.get(), pfad))
            return pfad;
    return std::nullopt;
}

void Konto::SetzeGelesen(const std::shared_ptr<Nachricht>& nachricht, bool wert)
{
    if (!nachricht)
        throw ArgumentNullException("nachricht");
    // An unchanged value never reaches the store, so repeated calls cause no further store
    // changes.
    if (nachricht->Gelesen() == wert)
        return;
    if (m_ablage)
        m_ablage->SetzeGelesen(*nachricht, wert);
    nachricht->SetGelesen(wert);
}

void Konto::SetzeKennzeichen(const std::shared_ptr<Nachricht>& nachricht, bool wert)
{
    if (!nachricht)
        throw ArgumentNullException("nachricht");
    if (nachricht->Gekennzeichnet() == wert)
        return;
    if (m_ablage)
        m_ablage->SetzeKennzeichen(*nachricht, wert);
    nachricht->SetGekennzeichnet(wert);
}

std::shared_ptr<Mailordner> Konto::QuelleVon(const std::shared_ptr<Nachricht>& nachricht) const
{
    if (!nachricht)
        throw ArgumentNullException("nachricht");
    auto quelle = OrdnerVon(nachricht);
    if (!quelle)
        throw ArgumentException(kNichtImKonto, "nachricht");
    return quelle;
}

void Konto::PruefeEigen(const std::shared_ptr<Mailordner>& ordner, const char* parameter) const
{
    // Two data files' standard folders share node ids, so a folder of
    // another account would silently name one of ours to the store.
    const auto alle = AlleOrdner();
    // A null folder is not in the list either and is refused by the same check.
    if (!Enthaelt(alle, ordner))
        throw ArgumentException(kOrdnerNichtImKonto, parameter);
}

void Konto::Verschiebe(const std::shared_ptr<Nachricht>& nachrichtRef, const std::shared_ptr<Mailordner>& ziel)
{
    // Callers pass the folder's own element; taking it out of the folder
    // would leave the reference pointing at its neighbour or at freed memory.
    const std::shared_ptr<Nachricht> nachricht = nachrichtRef;
    const auto quelle = QuelleVon(nachricht);
    if (!ziel)
        throw ArgumentNullException("ziel");
    // Without this the message would be sent to the store for nothing and moved to the end of its
    // own folder.
    if (ziel == quelle)
        return;
    PruefeEigen(ziel, "ziel");
    if (m_ablage)
        m_ablage->Verschiebe(*nachricht, *ziel);
    Entnimm(quelle->Nachrichten(), nachricht);
    ziel->Nachrichten().push_back(nachricht);
}

void Konto::Loesche(const std::shared_ptr<Nachricht>& nachricht)
{
    const auto quelle = QuelleVon(nachricht);
    for (const auto& ordner : AlleOrdner()) {
        if (ordner->Art() != Ordnerart::Geloescht)
            continue;
        // Only the first folder of this kind counts. A message elsewhere is moved into it; one
        // already there falls through to final removal, as does any message when no such folder
        // exists.
        if (ordner != quelle) {
            Verschiebe(nachricht, ordner);
            return;
        }
        break;
    }
    EntferneAus(quelle, nachricht);
}

void Konto::Entferne(const std::shared_ptr<Nachricht>& nachricht)
{
    EntferneAus(QuelleVon(nachricht), nachricht);
}

void Konto::EntferneAus(const std::shared_ptr<Mailordner>& quelle, const std::shared_ptr<Nachricht>& nachricht)
{
    if (m_ablage)
        m_ablage->Loesche(*nachricht);
    // nachricht may refer to the element in this very list, so it must not be read after this
    // call.
    Entnimm(quelle->Nachrichten(), nachricht);
}

std::shared_ptr<Mailordner> Konto::NeuerOrdner(
    const std::shared_ptr<Mailordner>& eltern, const std::string& name, Ordnerart art)
{
    if (eltern)
        PruefeEigen(eltern, "eltern");
    std::uint32_t kennung = 0;
    // The store comes first because it supplies the node id the new folder object needs. A null
    // parent means the top level.
    if (m_ablage)
        kennung = m_ablage->NeuerOrdner(eltern.get(), name);
    auto ordner = std::make_shared<Mailordner>(name, art);
    ordner->SetKennung(kennung);
    // Tells a real node id from the placeholder 0 of an account without a store.
    ordner->SetHatKennung(m_ablage != nullptr);
    (eltern ? eltern->Unterordner() : m_ordner).push_back(ordner);
    return ordner;
}

void Konto::Umbenenne(const std::shared_ptr<Mailordner>& ordner, const std::string& name)
{
    if (!ordner)
        throw ArgumentNullException("ordner");
    // The store is called while the folder still carries its old name.
    if (m_ablage)
        m_ablage->Umbenenne(*ordner, name);
    ordner->SetName(name);
}

void Konto::LoescheOrdner(const std::shared_ptr<Mailordner>& ordner)
{
    if (!ordner)
        throw ArgumentNullException("ordner");
    std::vector<std::shared_ptr<Mailordner>>* liste = nullptr;
    if (Enthaelt(m_ordner, ordner)) {
        liste = &m_ordner;
    } else {
        for (const auto& kandidat : AlleOrdner()) {
            if (Enthaelt(kandidat->Unterordner(), ordner)) {
                // The pointer stays valid after the loop's temporary list is gone, because the
                // tree itself still holds the parent folder.
                liste = &kandidat->Unterordner();
                break;
            }
        }
    }
    if (!liste)
        throw ArgumentException(kOrdnerNichtImKonto, "ordner");
    if (m_ablage)
        m_ablage->LoescheOrdner(*ordner);
    // Taking out this one entry also removes its subfolders and messages from the tree, as they
    // are reachable only through it.
    Entnimm(*liste, ordner);
}

void Konto::Schliesse()
{
    if (!m_ablage)
        return;
    // The store is detached before Dispose, so if that throws the account no longer uses it, and a
    // second Schliesse returns at once.
    const auto ablage = std::move(m_ablage);
    m_ablage = nullptr;
    ablage->Dispose();
}

}
