#pragma once
// Inside the object model only: one call being answered, its argument
// reader and the shared reply writer.

#include "ui/accessibility/AtspiObjekte.h"

#include "base/Utf.h"

#include <string>

namespace Zerant::UI::Hosts::Barriere {

inline constexpr std::string_view kUnbekannteMethode = "org.freedesktop.DBus.Error.UnknownMethod";
inline constexpr std::string_view kZugreifbar = "org.a11y.atspi.Accessible";
inline constexpr std::string_view kKomponente = "org.a11y.atspi.Component";
inline constexpr std::string_view kTextschnittstelle = "org.a11y.atspi.Text";
inline constexpr std::string_view kEditierbar = "org.a11y.atspi.EditableText";
inline constexpr std::string_view kAktionen = "org.a11y.atspi.Action";
inline constexpr std::string_view kWertschnittstelle = "org.a11y.atspi.Value";
inline constexpr std::string_view kAuswahlschnittstelle = "org.a11y.atspi.Selection";
inline constexpr std::string_view kTabellenschnittstelle = "org.a11y.atspi.Table";
inline constexpr std::string_view kZellenschnittstelle = "org.a11y.atspi.TableCell";
inline constexpr std::string_view kAnwendungsschnittstelle = "org.a11y.atspi.Application";
inline constexpr std::string_view kEigenschaften = "org.freedesktop.DBus.Properties";

// What the Text interface reads: nothing of a password field.
inline std::u16string TextVon(const BarriereKnoten& k)
{
    // Tested before the pattern, so neither the value nor the name gets out.
    if (k.Kennwort)
        return {};
    // The result is UTF-16, so its length counts code units: a character beyond U+FFFF counts as
    // 2.
    return Utf8ZuUtf16(k.HatMuster(BarriereMuster::Text) ? k.Wert : k.Name);
}

// Holds references and views, so the message, the target, the writer and both names must outlive
// it.
struct AtspiObjekte::Aufruf {
    const Global::DBus::DBusNachricht& Nachricht;
    IAtspiAntwort& Ziel;
    Global::DBus::DBusSchreiber& W;
    std::string_view Schnittstelle;
    std::string_view Mitglied;
    Global::DBus::DBusLeser Leser;

    bool Ist(std::string_view mitglied) const noexcept { return Mitglied == mitglied; }
    // Reinterprets the same four bytes: 0xFFFFFFFF on the wire becomes -1.
    std::int32_t I() { return static_cast<std::int32_t>(Leser.UInt32()); }
    std::uint32_t U() { return Leser.UInt32(); }
    void Antworte(std::string_view signatur) { Ziel.Antworte(Nachricht, signatur, &W); }
    void Unbekannt(std::string_view schnittstelle, std::string_view mitglied)
    {
        Ziel.Fehler(Nachricht, kUnbekannteMethode,
            "Unbekannt: " + std::string(schnittstelle) + "." + std::string(mitglied));
    }
    void Bool(bool wert)
    {
        // A D-Bus boolean takes four bytes and may only be 0 or 1. W must be empty beforehand, or
        // the body would not match the signature "b".
        W.UInt32(wert ? 1 : 0);
        Antworte("b");
    }
    void Int(std::int32_t wert)
    {
        W.UInt32(static_cast<std::uint32_t>(wert));
        Antworte("i");
    }
};

}
