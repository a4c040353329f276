#pragma once
// The controls' own words (captions, navigation, labels, accessible names)
// in German, English, French and Italian, addressed by Standardtext. The
// tables are built once and read from any thread; the language stays German.

#include "base/GeteiltesEreignis.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace Zerant::UI {

enum class Standardtext : std::uint8_t {
    OK, Abbrechen, Ja, Nein, Wiederholen, Ignorieren, Beenden, Erneut, Weiter, Schliessen,
    Hilfe, DetailsEin, DetailsAus, Teiler, Information, Warnung, Fehler, Frage, Schild, Kalender,
    Heute, VorherigerMonat, NaechsterMonat, VorherigesJahr, NaechstesJahr, VorherigesJahrzehnt, NaechstesJahrzehnt,
    AnsichtWechseln, NichtVerfuegbar, Kalenderwoche,
    KalenderOeffnen, DatumWaehlen, ZeitWaehlen, Tag, Monat, Jahr, Stunde, Minute, Sekunde, Tageszeit,
    Uebernehmen, DatumUnlesbar, DatumAusserhalb, DatumGesperrt, ZeitUnlesbar, EingabeZuLang, Suchen, SucheLeeren,
    KeineTreffer, Vorschlaege,
    WeitereOptionen, Entfernen, Kopieren, AllesAuswaehlen, Erhoehen, Verringern, Untergrenze, Obergrenze, Bewertung,
    SterneVon,
    KeineBewertung, Farbe, FarbeWaehlen, Farbflaeche, Farbton, Saettigung, Helligkeit, Deckkraft, Rot, Gruen,
    Blau, Hexwert, Farbpalette, Vorschau, EingabeUnvollstaendig, ZeichenNichtErlaubt, FarbeUnlesbar, Farbkanaele,
    Suchfeld, Drucken,
    SeiteVon, VorherigeSeite, NaechsteSeite, Vergroessern, Verkleinern, Querformat, Papierformat, Druckvorschau,
    Pipette, Hinweis,
    Erfolg, InhaltSchliessen, InhaltAndocken, InhaltAusblenden, AlleReiter, Ersetzen, AlleErsetzen,
    GrossKleinBeachten, GanzesWort, RegulaererAusdruck,
    TrefferVon, GeheZuZeile, ZeileBis, NaechsterTreffer, VorigerTreffer, Diagramm, KanteNach, KanteVon, Zurueck,
    FertigStellen,
    SchrittVon, Schritte, Verschiedenes, NachKategorien, Alphabetisch, Eigenschaften, UngueltigerWert, Navigation,
    Aktualisieren, Ziehgriff,
    ReiheN, Minimieren, Maximieren, Wiederherstellen, Schriftart, Schriftschnitt, Schriftgrad, Normal, Kursiv, Fett,
    FettKursiv, Unterstrichen, Durchgestrichen, Befehlspalette, BefehlEingeben, NurInAuswahl, AktiveWerkzeugfenster,
    AktiveDokumente, Uebersichtskarte, Minimap,
    Navigator,
};

class Standardtexte {
public:
    Standardtexte() = delete;

    static constexpr std::int32_t kAnzahl = 141;
    static constexpr std::array<std::string_view, 4> kSprachen{"de", "en", "fr", "it"};

    // The text in the current language; empty for an identifier past the table.
    static std::string_view Text(Standardtext id) noexcept;
    // The text in the language of that index (0 to 3); empty outside.
    static std::string_view Text(Standardtext id, std::int32_t sprache) noexcept;
    static std::string_view Sprache() noexcept;
    static GeteiltesEreignis<>& SpracheGeaendert();
};

}
