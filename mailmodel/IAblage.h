#pragma once
// The writable store behind an account. Messages and folders are named to
// it by their node ids (Kennung).

#include <cstdint>
#include <string>

namespace Zerant::Global::Office {
class IMapiMessage;
}

namespace Zerant::Mail::Modell {

class Mailordner;
class Nachricht;

class IAblage {
public:
    virtual ~IAblage() = default;

    virtual void SetzeGelesen(const Nachricht& nachricht, bool wert) = 0;
    virtual void SetzeKennzeichen(const Nachricht& nachricht, bool wert) = 0;
    virtual void Verschiebe(const Nachricht& nachricht, const Mailordner& ziel) = 0;
    virtual void Loesche(const Nachricht& nachricht) = 0;
    virtual std::uint32_t Hinzufuegen(const Mailordner& ziel, const Global::Office::IMapiMessage& mail) = 0;
    // eltern null: a top folder.
    virtual std::uint32_t NeuerOrdner(const Mailordner* eltern, const std::string& name) = 0;
    virtual void Umbenenne(const Mailordner& ordner, const std::string& name) = 0;
    virtual void LoescheOrdner(const Mailordner& ordner) = 0;
    // Closes the file; a second call does nothing.
    virtual void Dispose() = 0;
};

}
