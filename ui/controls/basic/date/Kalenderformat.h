#pragma once
// The toolkit's own locale record for dates: names in four lengths, five
// patterns, the first day of the week, the week-number rule and the 12-hour
// designators, with ten built-in presets. Immutable; any thread may read a
// format. Texts are UTF-8; limits count characters, buffers count bytes.

#include "base/DateTime.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Zerant::UI {

struct Sprachtexte;

enum class Wochenzaehlung : std::uint8_t {
    Iso = 0,           // ISO 8601
    ErsterTag = 1,     // week 1 contains 1 January
    ViertageWoche = 2, // week 1 is the first with four days in the year
    VolleWoche = 3,    // week 1 is the first wholly in the year
};

class Kalenderformat {
public:
    static constexpr std::size_t kNamenslaenge = 32;
    static constexpr std::size_t kMusterlaenge = 128;

    // A text whose data() is null counts as missing, "" as empty; a list
    // whose data() is null counts as missing.
    Kalenderformat(std::string_view name, std::string_view sprache, std::span<const std::string_view> monate,
        std::span<const std::string_view> monateKurz, std::span<const std::string_view> wochentage,
        std::span<const std::string_view> wochentageKurz, std::span<const std::string_view> wochentageKnapp,
        std::span<const std::string_view> wochentageBuchstabe, std::int32_t ersterWochentag,
        UI::Wochenzaehlung wochenzaehlung, std::string_view kurzesDatum, std::string_view langesDatum,
        std::string_view monatJahr, std::string_view kurzeZeit, std::string_view langeZeit,
        std::string_view vormittag, std::string_view nachmittag);

    const std::string& Name() const noexcept { return m_name; }
    const std::string& Sprache() const noexcept { return m_sprache; }
    std::span<const std::string, 12> Monate() const noexcept { return m_monate; }
    std::span<const std::string, 12> MonateKurz() const noexcept { return m_monateKurz; }
    std::span<const std::string, 7> Wochentage() const noexcept { return m_wochentage; }
    std::span<const std::string, 7> WochentageKurz() const noexcept { return m_wochentageKurz; }
    std::span<const std::string, 7> WochentageKnapp() const noexcept { return m_wochentageKnapp; }
    std::span<const std::string, 7> WochentageBuchstabe() const noexcept { return m_wochentageBuchstabe; }
    std::int32_t ErsterWochentag() const noexcept { return m_ersterWochentag; }
    UI::Wochenzaehlung Wochenzaehlung() const noexcept { return m_wochenzaehlung; }
    const std::string& KurzesDatum() const noexcept { return m_kurzesDatum; }
    const std::string& LangesDatum() const noexcept { return m_langesDatum; }
    const std::string& MonatJahr() const noexcept { return m_monatJahr; }
    const std::string& KurzeZeit() const noexcept { return m_kurzeZeit; }
    const std::string& LangeZeit() const noexcept { return m_langeZeit; }
    const std::string& Vormittag() const noexcept { return m_vormittag; }
    const std::string& Nachmittag() const noexcept { return m_nachmittag; }
    const std::string& Datumstrenner() const noexcept { return m_datumstrenner; }
    bool ZwoelfStunden() const noexcept { return m_zwoelfStunden; }
    std::string_view WocheKurz() const noexcept;

    // The week number; the first day is used by the three Gregorian rules
    // when it is 0 to 6, else ErsterWochentag.
    std::int32_t Woche(DateTime datum, std::int32_t ersterTag) const noexcept;

    // Bytes written, or -1 when they did not fit. Reads the first 128
    // characters of the pattern. Never fails.
    std::int32_t Formatiere(DateTime datum, std::string_view muster, char* ziel, std::size_t kapazitaet) const noexcept;
    // The empty text for an empty pattern or an output beyond 4096 bytes.
    std::string Formatiere(DateTime datum, std::string_view muster) const;

    // The first character that is no backslash, apostrophe, letter or
    // decimal digit; "." when there is none.
    static std::string FindeTrenner(std::string_view muster);
    static bool EnthaeltStundeZwoelf(std::string_view muster) noexcept;

    // The ten presets, built on first use.
    static std::span<const std::shared_ptr<const Kalenderformat>> Vorlagen();
    // "de" gives "de-CH", "fr" "fr-CH", "it" "it-CH", anything else "en-CH"
    // (exact, case-sensitive).
    static const std::shared_ptr<const Kalenderformat>& StandardFuer(std::string_view sprache);
    static const std::shared_ptr<const Kalenderformat>& Aktuell();

    // Handlers of AktuellGeaendert. One bound to a subscriber lives as long
    // as the subscriber and gets it when called, so it need not capture it;
    // none can be removed. Handlers run outside the registry's lock on the
    // raising thread; a failure is reported and the next still runs.
    template <typename T>
    static void AktuellGeaendert(const std::shared_ptr<T>& abonnent, std::function<void(T&)> handler)
    {
        FuegeGebundenHinzu(abonnent, [h = std::move(handler)](void* ziel) { h(*static_cast<T*>(ziel)); });
    }
    static void AktuellGeaendert(std::function<void()> handler);
    // Subscribers the registry still holds references to (dead ones
    // included until the next registration or raise).
    static std::size_t AktuellAbonnenten();

private:
    static void FuegeGebundenHinzu(std::shared_ptr<void> abonnent, std::function<void(void*)> handler);
    static void LoeseAktuellGeaendertAus();
    static void SpracheHatGewechselt();
    friend struct KalenderformatStatik;

    template <std::size_t N>
    static std::array<std::string, N> Kopiere(std::span<const std::string_view> liste, const char* paramName);
    static std::string PruefeMuster(std::string_view muster, const char* paramName);

    class Schreiber;
    struct Felder;
    void Teil(Schreiber& schreiber, const Felder& datum, char buchstabe, std::int32_t lauf) const noexcept;

    std::string m_name;
    std::string m_sprache;
    std::array<std::string, 12> m_monate;
    std::array<std::string, 12> m_monateKurz;
    std::array<std::string, 7> m_wochentage;
    std::array<std::string, 7> m_wochentageKurz;
    std::array<std::string, 7> m_wochentageKnapp;
    std::array<std::string, 7> m_wochentageBuchstabe;
    std::int32_t m_ersterWochentag;
    UI::Wochenzaehlung m_wochenzaehlung;
    std::string m_kurzesDatum;
    std::string m_langesDatum;
    std::string m_monatJahr;
    std::string m_kurzeZeit;
    std::string m_langeZeit;
    std::string m_vormittag;
    std::string m_nachmittag;
    std::string m_datumstrenner;
    bool m_zwoelfStunden;
};

}
