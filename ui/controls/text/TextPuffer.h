#pragma once
// The model behind every plain-text box: the text as one flat array of
// UTF-16 code units, the selection as anchor and caret, a length limit, and
// an undo log whose texts share one store. Every array that held text is
// wiped before it is released, and so is every part that falls out of use:
// typed text (passwords too) never lingers in freed memory.

#include "base/Wischpuffer.h"
#include "base/Wischtext.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Zerant::UI {

enum class Protokollart : std::uint8_t {
    Tippen = 0,
    Loeschen = 1,
    // A selection replaced or removed: cut, paste, deleting a selection.
    Ersetzen = 2,
    Komposition = 3,
};

// What a deletion by key removes when nothing is selected.
enum class Loeschweite : std::uint8_t { Graphem, Wort };

struct Protokolleintrag {
    std::int32_t Position = 0;
    std::int32_t EntferntAb = 0;
    std::int32_t EntferntLaenge = 0;
    std::int32_t EingefuegtAb = 0;
    std::int32_t EingefuegtLaenge = 0;
    std::int32_t AnkerVorher = 0;
    std::int32_t CaretVorher = 0;
    Protokollart Art = Protokollart::Tippen;
    bool Rueckwaerts = false;

    bool operator==(const Protokolleintrag&) const = default;
};

class TextPuffer {
public:
    static constexpr std::int32_t kGroessteLaenge = 16'777'216;
    static constexpr std::int32_t kGroessterSpeicher = 1'048'576;
    static constexpr std::int32_t kGroessteGrenze = 10'000;

    explicit TextPuffer(std::u16string_view text = {});

    std::u16string_view Text() const noexcept { return {m_text.Daten(), m_text.Groesse()}; }
    Wischtext ToString() const { return Wischtext(Text()); }
    std::int32_t Laenge() const noexcept { return static_cast<std::int32_t>(m_text.Groesse()); }

    std::int32_t Anker() const noexcept { return m_anker; }
    std::int32_t Caret() const noexcept { return m_caret; }
    std::int32_t AuswahlAnfang() const noexcept { return m_anker < m_caret ? m_anker : m_caret; }
    std::int32_t AuswahlEnde() const noexcept { return m_anker < m_caret ? m_caret : m_anker; }
    bool HatAuswahl() const noexcept { return m_anker != m_caret; }

    // 0 means no limit but the buffer's own.
    std::int32_t MaxLaenge() const noexcept { return m_maxLaenge; }
    void SetMaxLaenge(std::int32_t wert) noexcept { m_maxLaenge = wert; }
    std::int32_t RueckgaengigGrenze() const noexcept { return m_grenze; }
    void SetRueckgaengigGrenze(std::int32_t wert);
    std::int64_t Version() const noexcept { return m_version; }
    // The span that differs between the text at `version` and now: text
    // before `anfang` and from `altesEnde` (then) or `neuesEnde` (now) on is
    // the same. False when that version lies further back than the buffer
    // keeps track of; a view then lays everything out again.
    bool GeaendertSeit(std::int64_t version, std::int32_t& anfang, std::int32_t& altesEnde,
                       std::int32_t& neuesEnde) const noexcept;
    bool Zusammenfassen() const noexcept { return m_zusammenfassen; }
    void SetZusammenfassen(bool wert) noexcept { m_zusammenfassen = wert; }

    // The undo log as it stands: entries before Stand are done, the rest undone.
    std::span<const Protokolleintrag> Eintraege() const noexcept { return m_eintraege.Ansicht(); }
    std::int32_t Stand() const noexcept { return m_stand; }
    std::u16string_view Zeichenspeicher() const noexcept { return {m_speicher.Daten(), m_speicher.Groesse()}; }

    void SetzeText(std::u16string_view text);
    void Leere() noexcept;
    void Waehle(std::int32_t anker, std::int32_t caret) noexcept;
    bool Ersetze(std::u16string_view text, Protokollart art);
    // Not logged: the caller puts the text back as it was before the next
    // logged change, undo or redo (a running composition does so).
    std::int32_t ErsetzeOhneProtokoll(std::int32_t anfang, std::int32_t ende, std::u16string_view text);
    bool LoescheRueckwaerts(Loeschweite weite);
    bool LoescheVorwaerts(Loeschweite weite);
    std::int32_t ZeilenAnfang(std::int32_t i) const noexcept;
    std::int32_t ZeilenEnde(std::int32_t i) const noexcept;
    bool Rueckgaengig();
    bool Wiederholen();

private:
    bool PasstZumText(std::int32_t position, std::int32_t laenge) noexcept;
    std::int32_t Ausgerichtet(std::int32_t position) const noexcept;
    std::int32_t Raum(std::int32_t anfang, std::int32_t ende) const noexcept;
    Wischpuffer<char16_t> Abgesichert(std::u16string_view& text) const;
    void Aendere(std::int32_t anfang, std::int32_t ende, std::u16string_view text, Protokollart art,
                 bool rueckwaerts);
    void Protokolliere(std::int32_t anfang, std::int32_t ende, std::u16string_view text, Protokollart art,
                       bool rueckwaerts);
    bool FasseZusammen(std::int32_t anfang, std::int32_t ende, std::u16string_view text, Protokollart art,
                       bool rueckwaerts);
    void VerwirfRedo() noexcept;
    std::int32_t Belegt(std::int32_t eintraege) const noexcept;
    void VerwirfAelteste(std::int32_t anzahl);
    void LeereProtokoll() noexcept;
    void Tausche(std::int32_t anfang, std::int32_t ende, std::u16string_view text);
    void Vermerke(std::int32_t anfang, std::int32_t ende, std::int32_t laenge) noexcept;

    // Positions only, never text: the last changes, by version.
    struct Aenderung {
        std::int32_t Anfang = 0;
        std::int32_t Ende = 0;
        std::int32_t Laenge = 0;
    };
    static constexpr std::size_t kVermerkt = 32;

    Wischpuffer<char16_t> m_text;
    std::int32_t m_anker = 0;
    std::int32_t m_caret = 0;
    std::int32_t m_maxLaenge = 0;
    std::int32_t m_grenze = 100;
    std::int64_t m_version = 0;
    bool m_zusammenfassen = false;
    Wischpuffer<Protokolleintrag> m_eintraege;
    std::int32_t m_stand = 0;
    Wischpuffer<char16_t> m_speicher;
    std::array<Aenderung, kVermerkt> m_aenderungen{};
};

}
