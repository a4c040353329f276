#pragma once
// One message as the user interface shows it. Text, HTML and images are
// read through loaders on first use and cached; each cache fills once, also
// when an export on the pool reads it at the same time as the UI thread.

#include "base/DateTime.h"
#include "mailmodel/Adresse.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::Global::Office {
class IMapiMessage;
}

namespace Zerant::Mail::Modell {

// Orders text ignoring case by code point (invariant upper case).
struct OhneFall {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// Content id to the image file's bytes.
using Bilderkarte = std::map<std::string, std::vector<std::uint8_t>, OhneFall>;

class Nachricht {
public:
    using TextLaderTyp = std::function<std::optional<std::string>()>;
    using HtmlLaderTyp = std::function<std::optional<std::string>()>;
    using BilderLaderTyp = std::function<std::optional<Bilderkarte>()>;
    using MapiLaderTyp = std::function<std::shared_ptr<const Global::Office::IMapiMessage>()>;

    const Adresse& Absender() const noexcept { return m_absender; }
    void SetAbsender(Adresse absender) { m_absender = std::move(absender); }
    const std::vector<Adresse>& An() const noexcept { return m_an; }
    void SetAn(std::vector<Adresse> an) { m_an = std::move(an); }
    const std::string& Betreff() const noexcept { return m_betreff; }
    void SetBetreff(std::string betreff) { m_betreff = std::move(betreff); }

    void SetTextLader(TextLaderTyp lader) { m_textLader = std::move(lader); }
    // Sets the cached text; only before the text was first asked for.
    void SetText(std::optional<std::string> text) { m_text = std::move(text); }
    void SetHtmlLader(HtmlLaderTyp lader) { m_htmlLader = std::move(lader); }
    void SetBilderLader(BilderLaderTyp lader) { m_bilderLader = std::move(lader); }
    const MapiLaderTyp& MapiLader() const noexcept { return m_mapiLader; }
    void SetMapiLader(MapiLaderTyp lader) { m_mapiLader = std::move(lader); }

    bool Gelesen() const noexcept { return m_gelesen; }
    void SetGelesen(bool wert) noexcept { m_gelesen = wert; }
    bool Gekennzeichnet() const noexcept { return m_gekennzeichnet; }
    void SetGekennzeichnet(bool wert) noexcept { m_gekennzeichnet = wert; }
    bool HatAnhaenge() const noexcept { return m_hatAnhaenge; }
    void SetHatAnhaenge(bool wert) noexcept { m_hatAnhaenge = wert; }
    bool HatKennung() const noexcept { return m_hatKennung; }
    void SetHatKennung(bool wert) noexcept { m_hatKennung = wert; }
    std::uint32_t Kennung() const noexcept { return m_kennung; }
    void SetKennung(std::uint32_t kennung) noexcept { m_kennung = kennung; }
    // Local time; the minimum date-time when the message has none.
    DateTime Datum() const noexcept { return m_datum; }
    void SetDatum(DateTime datum) noexcept { m_datum = datum; }

    // The plain text, the empty string when there is none.
    const std::string& Text() const;
    // The HTML body, or none.
    const std::optional<std::string>& Html() const;
    bool HtmlGeladen() const noexcept { return m_htmlGeladen; }
    const Bilderkarte& Bilder() const;
    // The text's words joined by one blank, cut to 120 characters.
    std::string Vorschau() const;
    // Whether the text occurs, ignoring case, in the subject, the sender's
    // name or address, or the text (loaded only when the others fail).
    bool Passt(std::string_view text) const;

private:
    Adresse m_absender;
    std::vector<Adresse> m_an;
    std::string m_betreff;
    TextLaderTyp m_textLader;
    HtmlLaderTyp m_htmlLader;
    BilderLaderTyp m_bilderLader;
    MapiLaderTyp m_mapiLader;
    mutable std::once_flag m_textFlagge;
    mutable std::optional<std::string> m_text;
    mutable std::once_flag m_htmlFlagge;
    mutable std::optional<std::string> m_html;
    mutable bool m_htmlGeladen = false;
    mutable std::once_flag m_bilderFlagge;
    mutable Bilderkarte m_bilder;
    bool m_gelesen = false;
    bool m_gekennzeichnet = false;
    bool m_hatAnhaenge = false;
    bool m_hatKennung = false;
    std::uint32_t m_kennung = 0;
    DateTime m_datum;
};

// Whether needle occurs in haystack, ignoring case by code point.
bool EnthaeltOhneFall(std::string_view haystack, std::string_view needle);

}
