#pragma once
// The registry of font faces: scans font folders, registers every face of
// every accepted file, answers which face to draw a family, a style or a
// character with, and keeps a bounded list of the problems it met. Faces
// found by scanning are registered from their names and class values alone
// and parsed from their file the first time they are chosen; faces the
// application registers stay in memory.

#include "ui/text/faces/Schrift.h"
#include "ui/text/faces/Systemschriftordner.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zerant::UI::Text {

struct SchriftMeldung {
    // Folder, file path, or path + " #" + face index.
    std::string Quelle;
    std::string Text;

    bool operator==(const SchriftMeldung&) const = default;
    std::string ToString() const;
};

// One registered face. The library changes `Schrift` and `Defekt` under its
// lock; read them through the library.
struct SchriftEintrag {
    std::string Familie;
    std::string Unterfamilie;
    std::string Quelle;
    std::shared_ptr<const Text::Schrift> Schrift;
    std::int32_t Gewicht = 400;
    std::int32_t Breite = 5;
    bool Kursiv = false;
    // 0 registered by the application, 1 found in a system folder.
    std::int32_t Art = 0;
    std::int32_t Index = 0;
    bool Defekt = false;
};

// The bytes of a font file, mapped read-only.
class Schriftdatei {
public:
    Schriftdatei(void* adresse, std::size_t laenge) noexcept : m_adresse(adresse), m_laenge(laenge) {}
    ~Schriftdatei();
    Schriftdatei(const Schriftdatei&) = delete;
    Schriftdatei& operator=(const Schriftdatei&) = delete;

    std::span<const std::uint8_t> Daten() const noexcept
    {
        return {static_cast<const std::uint8_t*>(m_adresse), m_laenge};
    }

private:
    void* m_adresse;
    std::size_t m_laenge;
};

class Schriftbibliothek {
public:
    using Eintrag_t = std::shared_ptr<SchriftEintrag>;

    static constexpr std::int32_t kMeldungenDeckel = 1000;
    static constexpr std::int32_t kEintraegeDeckel = 200'000;
    static constexpr std::int32_t kTiefe = 16;
    static constexpr std::int64_t kStandardDateigroesse = 134'217'728;
    static constexpr std::int32_t kStandardDateien = 10'000;
    static constexpr std::int32_t kStandardSchriften = 20'000;

    Schriftbibliothek(std::int64_t maxDateigroesse, std::int32_t maxDateien, std::int32_t maxSchriften);
    Schriftbibliothek(const Schriftbibliothek&) = delete;
    Schriftbibliothek& operator=(const Schriftbibliothek&) = delete;

    static std::vector<std::string> Standardersatzkette(Systemart art);
    static bool IstAkzeptiert(const std::filesystem::path& pfad) noexcept;

    // Returns the faces registered. When none was, that is recorded: every
    // text would otherwise draw nothing without a word.
    std::int32_t DurchsucheSystemschriften();
    std::int32_t DurchsucheOrdner(const std::filesystem::path& ordner, std::int32_t art);
    std::int32_t Registriere(std::span<const std::uint8_t> daten, const std::string& quelle, std::int32_t art,
                             bool behalten);
    // Null after recording why. Devices, FIFOs and empty files are refused
    // without blocking on them.
    std::unique_ptr<Schriftdatei> LeseDatei(const std::filesystem::path& pfad);
    void Melde(const std::string& quelle, const std::string& text);
    std::shared_ptr<const Schrift> Lade(const Eintrag_t& eintrag);
    bool EintraegeVoll() const;

    std::vector<SchriftMeldung> Meldungen() const;
    // Copies of the entries, in registration order.
    std::vector<SchriftEintrag> Eintraege() const;
    const std::vector<std::string>& Ersatzkette() const noexcept { return m_kette; }

    // Matching and fallback. Null when the family has no usable face.
    std::shared_ptr<const Schrift> Finde(std::string_view familie, std::int32_t gewicht, std::int32_t breite,
                                         bool kursiv);
    std::shared_ptr<const Schrift> Rueckfall(std::int32_t gewicht, std::int32_t breite, bool kursiv);
    // A face that can show the code point; `gewaehlt` when none can.
    // ArgumentNullException ("gewaehlt") without a face.
    std::shared_ptr<const Schrift> FuerZeichen(std::int32_t codePoint, const std::shared_ptr<const Schrift>& gewaehlt);
    // The same with emoji presentation asked for or not, whatever the code
    // point's default (VerlangtEmoji tells it for a cluster).
    std::shared_ptr<const Schrift> FuerZeichen(std::int32_t codePoint, const std::shared_ptr<const Schrift>& gewaehlt,
                                               bool emoji);
    std::shared_ptr<const std::vector<std::shared_ptr<const Schrift>>> Kette(const Schrift& schrift);
    std::vector<Eintrag_t> Kandidaten(std::string_view familie, std::int32_t art);
    static bool IstEmojiDarstellung(std::int32_t codePoint) noexcept;
    // Whether a cluster starting with `codePoint`, `folgender` its second
    // code point (0 for none), asks for emoji presentation: by default, or
    // by U+FE0F, an emoji modifier or the keycap after it.
    static bool VerlangtEmoji(std::int32_t codePoint, std::int32_t folgender) noexcept
    {
        return folgender == 0xFE0F || folgender == 0x20E3 || (folgender >= 0x1F3FB && folgender <= 0x1F3FF)
            || IstEmojiDarstellung(codePoint);
    }

private:
    using Stil_t = std::pair<std::uint64_t, bool>;
    using Kettenergebnis_t = std::shared_ptr<const std::vector<std::shared_ptr<const Schrift>>>;
    // Read without the library lock and replaced, never cleared, at each
    // registration, so a reader holding the old one sees a consistent state.
    struct Kettenspeicher {
        std::mutex Sperre;
        std::map<Stil_t, Kettenergebnis_t> Werte;
    };

    static Stil_t Stil(std::int32_t gewicht, std::int32_t breite, bool kursiv) noexcept;
    void MeldeUnterSperre(const std::string& quelle, const std::string& text);

    mutable std::recursive_mutex m_sperre;
    std::vector<Eintrag_t> m_eintraege;
    std::vector<SchriftMeldung> m_meldungen;
    bool m_unterdrueckt = false;
    std::unordered_map<std::string, std::map<Stil_t, std::shared_ptr<const Schrift>>> m_familien;
    std::vector<std::string> m_kette;
    std::atomic<std::shared_ptr<Kettenspeicher>> m_ketten;
    std::int64_t m_maxDateigroesse;
    std::int32_t m_maxDateien;
    std::int32_t m_maxSchriften;
    std::atomic<std::int32_t> m_gelesen{0};
};

}
