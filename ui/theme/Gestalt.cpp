/*
 * Fills a theme's resource dictionary with the sizes and brushes that the control families look
 * up. A small writer, Tafel, holds the dictionary and the dark flag, and one function per family
 * writes through it. Some entries are fixed numbers or light and dark colour pairs; others reuse a
 * brush found under another key. Such copies are made at the time of the call, so base colours
 * such as text, accent and border must be in the dictionary first, and families that are copied
 * from must run before those that copy. Code colours are chosen by the brightness of the text.
 */
#include "ui/theme/Gestalt.h"

#include "ui/framework/shell/Symbole.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include <span>
#include <type_traits>

namespace Zerant::UI {

namespace {

using P = std::shared_ptr<const Graphics::Brush>;
using M = ThemeMasse;
using F = ThemeFarben;

CornerRadius Rund(double r)
{
    return {r, r, r, r};
}

// The writes of one build into its dictionary. "Gleich" stores the very
// object found under the source key, and nothing when that key is missing.
struct Tafel {
    // A reference, not a share in ownership: a Tafel is meant to live no longer than the build it
    // serves.
    ResourceDictionary& d;
    // Picks the second colour in Farbe. It has no influence on sizes or on copied brushes.
    bool dunkel;

    // The value does not take part in deducing T, so the key alone fixes the type. That is why a
    // plain 32, a braced {10, 5, 6, 6} or nullptr can be written at the calls below and is
    // converted to what the key holds.
    template <typename T>
    void Setze(const RessourcenSchluessel<T>& k, std::type_identity_t<T> wert) const
    {
        d.Setze(k, wert);
    }
    void Farbe(const RessourcenSchluessel<P>& k, std::uint32_t hell, std::uint32_t dunkelWert) const
    {
        d.Setze<P>(k, Fluent::Pinsel(dunkel ? dunkelWert : hell));
    }
    void Farbe(const RessourcenSchluessel<P>& k, std::uint32_t beide) const { Farbe(k, beide, beide); }
    // The target does not follow the source afterwards: if the source key gets another brush
    // later, the target still holds the earlier one.
    void Gleich(const RessourcenSchluessel<P>& ziel, const RessourcenSchluessel<P>& quelle) const
    {
        if (P p; d.TryGet(quelle, p))
            d.Setze(ziel, p);
    }
    // Unlike Gleich this one writes in either case. A missing source leaves an empty brush under
    // the target key, so a lookup finds an entry.
    void GleichOderLeer(const RessourcenSchluessel<P>& ziel, const RessourcenSchluessel<P>& quelle) const
    {
        P p;
        d.TryGet(quelle, p);
        d.Setze(ziel, p);
    }
    // Stores the accent colour with another alpha. When the accent is missing or not solid, the
    // stored brush is null.
    void Akzent(const RessourcenSchluessel<P>& ziel, std::uint8_t alpha) const
    {
        P akzent;
        d.TryGet(F::Akzent(), akzent);
        d.Setze(ziel, Gestalt::Akzentanteil(akzent, alpha));
    }
};

// Must run before TrageBereichsregler, which reads the thumb size written here.
void TrageEingabe(const Tafel& t, std::uint8_t art)
{
    t.Setze(M::FeldHoehe(), 32);
    t.Setze(M::FeldAbstand(), {10, 5, 6, 6});
    t.Setze(M::FeldRadius(), Rund(4));
    t.Setze(M::FokuslinieDicke(), 2);
    t.Setze(M::GriffGroesse(), 20);
    t.Setze(M::ReglerPunkt(), 12);
    t.Setze(M::BalkenLinie(), 1);
    t.Setze(M::BalkenAnzeiger(), 3);
    t.Setze(M::KippBreite(), 40);
    t.Setze(M::KippHoehe(), 20);
    t.Setze(M::KippKnopf(), 12);
    // Goes through the public function, so the placeholder colour has one definition for this
    // build and for other callers.
    Gestalt::TragePlatzhalter(t.d, art, t.dunkel);
    // The focused field shows no border brush of its own.
    t.Setze(F::FeldRandFokus(), nullptr);
}

// Runs early because later families copy from it: splitters take the separator brush, and date
// fields, suggestions and drop-down buttons take the flyout surface and border.
void TrageListen(const Tafel& t)
{
    t.Setze(M::ZeileHoehe(), 32);
    t.Setze(M::ZeileAbstand(), {12, 5, 12, 6});
    t.Setze(M::BaumAbstand(), {4, 0, 12, 0});
    t.Setze(M::MenueAbstand(), {11, 5, 11, 6});
    t.Setze(M::ZeileRadius(), Rund(4));
    t.Setze(M::MarkeBreite(), 3);
    t.Setze(M::MarkeHoehe(), 16);
    t.Setze(M::Einrueckung(), 16);
    t.Setze(M::KlappRadius(), Rund(8));
    t.Setze(M::KlappAbstand(), {0, 2, 0, 2});
    t.Setze(M::ReiterHoehe(), 0);
    t.Setze(M::ReiterStrich(), 3);
    t.Farbe(F::ZeileUeber(), 0x0F000000, 0x0BFFFFFF);
    // The same colours as for pointer over. A selected row stands out further once the pointer is
    // on it: alpha 24 after 15 in the light theme, 18 after 11 in the dark one.
    t.Farbe(F::ZeileGewaehlt(), 0x0F000000, 0x0BFFFFFF);
    t.Farbe(F::ZeileGewaehltUeber(), 0x18000000, 0x12FFFFFF);
    t.Gleich(F::ZeileGewaehltText(), F::TextPrimaer());
    t.Farbe(F::KlappFlaeche(), 0xFFF9F9F9, 0xFF2C2C2C);
    t.Farbe(F::KlappRand(), 0x0F000000, 0x33000000);
    t.Farbe(F::Trennlinie(), 0x0F000000, 0x12FFFFFF);
    t.Gleich(F::ZeileMarke(), F::Akzent());
    // Copies an entry written a few lines above, so it has to stay below it.
    t.Gleich(F::ZeileFokus(), F::ZeileUeber());
    t.Gleich(F::ZeileFokusText(), F::TextPrimaer());
}

void TrageBilder(const Tafel& t)
{
    t.Setze(M::IconGroesse(), 16);
    t.Gleich(F::Icon(), F::TextPrimaer());
    t.Gleich(F::IconAus(), F::TextAus());
}

// Its colours are given outright and copied from no other key, so its place in the sequence does
// not matter.
void TrageGitter(const Tafel& t)
{
    t.Setze(M::GitterZeileHoehe(), 32);
    t.Setze(M::GitterKopfHoehe(), 32);
    t.Setze(M::GitterZellAbstand(), {12, 0, 12, 0});
    t.Farbe(F::GitterFlaeche(), 0xFFFFFFFF, 0xFF272727);
    t.Farbe(F::GitterLinie(), 0x14000000, 0x1AFFFFFF);
    t.Farbe(F::GitterKopf(), 0x0F000000, 0x14FFFFFF);
    t.Farbe(F::GitterKopfText(), 0x9E000000, 0xC5FFFFFF);
    t.Farbe(F::GitterKopfUeber(), 0x0F000000, 0x0BFFFFFF);
    t.Farbe(F::GitterKopfGedrueckt(), 0x18000000, 0x12FFFFFF);
    t.Farbe(F::GitterZeileAbwechselnd(), 0x07000000, 0x0BFFFFFF);
}

void TrageTeiler(const Tafel& t)
{
    t.Setze(M::TeilerBreite(), 4);
    t.Setze(M::TeilerTreffer(), 8);
    t.Setze(M::TeilerGriffLaenge(), 16);
    // The splitter takes the separator's brush when there is one, so both lines look alike. In
    // TrageFamilien the lists have already written that key; the fixed pair is for a dictionary
    // without it.
    if (P trenner; t.d.TryGet(F::Trennlinie(), trenner))
        t.Setze(F::TeilerFlaeche(), trenner);
    else
        t.Farbe(F::TeilerFlaeche(), 0x14000000, 0x1AFFFFFF);
    t.Farbe(F::TeilerGriff(), 0x66000000, 0x80FFFFFF);
    t.Farbe(F::TeilerUeber(), 0x29000000, 0x33FFFFFF);
    // 153 of 255 is 60 percent of the accent colour.
    t.Akzent(F::TeilerGedrueckt(), 153);
    t.Farbe(F::TeilerVorschau(), 0x55000000, 0x55FFFFFF);
}

// Fixed link colours, whatever the accent.
void TrageVerweise(const Tafel& t)
{
    t.Setze(M::VerweisKnopfUnterstrichen(), false);
    t.Farbe(F::Verweis(), 0xFF0067C0, 0xFF99EBFF);
    t.Farbe(F::VerweisUeber(), 0xFF003E92, 0xFF60CDFF);
    t.Farbe(F::VerweisGedrueckt(), 0xFF005FB8, 0xFF4CC2FF);
    t.Farbe(F::VerweisBesucht(), 0xFF5C2D91, 0xFFB79CED);
}

void TrageDialoge(const Tafel& t)
{
    t.Setze(M::DialogBreiteMin(), 320);
    t.Setze(M::DialogBreiteMax(), 548);
    t.Setze(M::DialogEckenRadius(), 8);
    t.Setze(M::DialogAbstand(), {24, 24, 24, 24});
    t.Setze(M::DialogKnopfAbstand(), 8);
    t.Setze(M::DialogBestaetigenZuletzt(), false);
    t.Setze(M::DialogTitelImInhalt(), false);
    t.Setze(M::DialogTextMittig(), false);
    t.Setze(M::DialogKnoepfeGestapelt(), false);
    t.Setze(M::DialogTextknoepfe(), false);
    t.Farbe(F::DialogFlaeche(), 0xFFFFFFFF, 0xFF2B2B2B);
    // One value for both modes, since the half-transparent grey adapts to what lies beneath.
    t.Farbe(F::DialogRand(), 0x66757575);
    t.Farbe(F::DialogFussFlaeche(), 0xFFF3F3F3, 0xFF202020);
    t.Farbe(F::DialogAbdunklung(), 0x4D000000);
    t.Farbe(F::SymbolInfo(), 0xFF0067C0, 0xFF60CDFF);
    t.Farbe(F::SymbolWarnung(), 0xFF9D5D00, 0xFFFCE100);
    t.Farbe(F::SymbolFehler(), 0xFFC42B1C, 0xFFFF99A4);
    t.Farbe(F::SymbolFrage(), 0xFF0067C0, 0xFF60CDFF);
    // The header bands stay dark in both modes, while the symbols above get brighter in the dark
    // theme. The reason is the single white text colour at the end of this list, which has to be
    // readable on each band.
    t.Farbe(F::DialogKopfbandBlau(), 0xFF0067C0, 0xFF005A9E);
    t.Farbe(F::DialogKopfbandGrau(), 0xFF5E5E5E, 0xFF4A4A4A);
    t.Farbe(F::DialogKopfbandGelb(), 0xFF9D5D00, 0xFF7A4A00);
    t.Farbe(F::DialogKopfbandRot(), 0xFFC42B1C, 0xFFA52214);
    t.Farbe(F::DialogKopfbandGruen(), 0xFF0F7B0F, 0xFF107C10);
    t.Farbe(F::DialogKopfbandText(), 0xFFFFFFFF);
}

void TrageKalender(const Tafel& t)
{
    // A real brush that is fully transparent, not a missing one; two keys share the object.
    const P durchsichtig = Fluent::Pinsel(0x00000000);
    t.Setze(F::KalenderRand(), durchsichtig);
    t.Setze(F::KalenderAuswahlFlaeche(), durchsichtig);
    // From here on the calendar mostly borrows brushes of the base theme, so a changed accent or
    // text colour reaches it without further entries.
    t.Gleich(F::KalenderFlaeche(), F::FensterHintergrund());
    t.Gleich(F::KalenderTitelText(), F::TextPrimaer());
    t.Gleich(F::KalenderTagText(), F::TextPrimaer());
    t.Gleich(F::KalenderAuswahlText(), F::TextPrimaer());
    t.Gleich(F::KalenderWochentagText(), F::TextSekundaer());
    t.Gleich(F::KalenderAndererMonatText(), F::TextSekundaer());
    t.Gleich(F::KalenderWocheText(), F::TextSekundaer());
    t.Gleich(F::KalenderTagUeber(), F::FlaecheUeber());
    t.Gleich(F::KalenderTagGedrueckt(), F::FlaecheGedrueckt());
    t.Gleich(F::KalenderAuswahlRand(), F::Akzent());
    t.Gleich(F::KalenderHeuteFlaeche(), F::Akzent());
    t.Gleich(F::KalenderHeuteText(), F::TextAufAkzent());
    t.Gleich(F::KalenderHeuteRand(), F::TextAufAkzent());
    t.Gleich(F::KalenderGesperrtText(), F::TextAus());
    // 51 of 255 is a fifth of the accent colour, weak enough to leave the day numbers readable.
    t.Akzent(F::KalenderBereichFlaeche(), 51);
    t.Setze(M::KalenderZelle(), 40);
    // Half the cell size of 40, which turns the marking of a day into a circle. The two numbers
    // have to be changed together.
    t.Setze(M::KalenderZellRadius(), 20);
    t.Setze(M::KalenderHeuteGefuellt(), true);
    t.Setze(M::KalenderGesperrtDurchgestrichen(), true);
    t.Setze(M::KalenderWochentagLaenge(), 2);
    t.Setze(M::KalenderTitelOben(), true);
    t.Setze(M::KalenderBereichAlsBand(), false);
    t.Setze(M::KalenderWochentagGross(), false);
    t.Setze(M::KalenderHeuteFett(), false);
    t.Setze(M::KalenderAuswahlFett(), false);
    t.Setze(M::KalenderWochenKopf(), true);
    t.Setze(M::KalenderRingDicke(), 2);
    t.Setze(M::KalenderRandDicke(), {0, 0, 0, 0});
    t.Setze(M::KalenderZustandAlsRand(), false);
    t.Setze(M::KalenderFettGewicht(), 600);
}

void TrageDatumsfelder(const Tafel& t)
{
    t.Setze(M::DatumsfeldKnopfSymbol(), Symbole::KalenderSymbol());
    t.Setze(M::DatumsfeldKnopfBreite(), 32);
    t.Setze(M::DatumsfeldDrehknopfBreite(), 24);
    t.Setze(M::DatumsklappeRadius(), Rund(8));
    t.Setze(M::DatumsklappeAbstand(), 4);
    t.Setze(M::DatumsklappeSchatten(), true);
    // Surface and border are those of the other flyouts, written by TrageListen before.
    t.Gleich(F::DatumsklappeFlaeche(), F::KlappFlaeche());
    t.Gleich(F::DatumsklappeRand(), F::KlappRand());
    t.Gleich(F::SegmentAuswahlFlaeche(), F::Akzent());
    t.Gleich(F::SegmentAuswahlText(), F::TextAufAkzent());
    t.Gleich(F::SegmentPlatzhalterText(), F::TextSekundaer());
}

void TrageZeitauswahl(const Tafel& t)
{
    t.Setze(M::ZeitfeldKnopfSymbol(), Symbole::Uhr());
    t.Setze(M::WalzeZeilenHoehe(), 40);
    // An odd number leaves one row in the middle with three on either side. Seven rows of 40 come
    // to 280.
    t.Setze(M::WalzeZeilen(), 7);
    t.Setze(M::ZeitklappeBreite(), 242);
    t.Setze(M::ZeitklappeKnopfleiste(), true);
    t.Gleich(F::WalzeAuswahlFlaeche(), F::Akzent());
    t.Gleich(F::WalzeAuswahlText(), F::TextAufAkzent());
    t.Gleich(F::WalzeText(), F::TextPrimaer());
    t.Gleich(F::WalzeTextAus(), F::TextAus());
}

void TrageTextauswahl(const Tafel& t)
{
    t.Gleich(F::TextauswahlFlaeche(), F::Akzent());
    // The same brush as with focus, so a selection does not change colour when the focus leaves.
    t.Gleich(F::TextauswahlFlaecheOhneFokus(), F::Akzent());
    t.Gleich(F::TextauswahlText(), F::TextAufAkzent());
}

// Relies on TrageListen for the flyout brushes. The search field itself borrows the plain surface
// and border.
void TrageVorschlaege(const Tafel& t)
{
    t.Setze(M::VorschlagEckenRadius(), Rund(8));
    t.Setze(M::VorschlagSchatten(), true);
    t.Setze(M::SuchfeldEckenRadius(), Rund(4));
    t.Setze(M::SuchsymbolRechts(), true);
    t.Gleich(F::VorschlagFlaeche(), F::KlappFlaeche());
    t.Gleich(F::VorschlagRand(), F::KlappRand());
    t.Gleich(F::VorschlagTrefferText(), F::TextPrimaer());
    t.Gleich(F::SuchsymbolFarbe(), F::TextSekundaer());
    t.Gleich(F::LoeschknopfFarbe(), F::TextSekundaer());
    t.Gleich(F::SuchfeldFlaeche(), F::Flaeche());
    t.Gleich(F::SuchfeldRand(), F::Rand());
}

// Like the suggestions, this takes the flyout surface and border that TrageListen has written.
void TrageKlappknoepfe(const Tafel& t)
{
    t.Setze(M::KlappknopfTrennerAbstand(), 0);
    t.Setze(M::KlappknopfPfeilBreite(), 36);
    t.Setze(M::KlappknopfKlappeRadius(), Rund(8));
    t.Setze(M::KlappknopfKlappeSchatten(), true);
    t.Gleich(F::KlappknopfTrenner(), F::Rand());
    t.Gleich(F::KlappknopfKlappeFlaeche(), F::KlappFlaeche());
    t.Gleich(F::KlappknopfKlappeRand(), F::KlappRand());
    t.Gleich(F::UmschaltknopfAn(), F::Akzent());
}

// Chips and segments are filled in pairs from the same sources, so both look alike. Accent
// surfaces go with the text colour made for the accent; changing one without the other can make
// the label unreadable.
void TrageAuswahlknoepfe(const Tafel& t)
{
    t.Setze(M::ChipHoehe(), 28);
    t.Setze(M::ChipRadius(), Rund(4));
    t.Setze(M::ChipAbstand(), 8);
    t.Setze(M::SegmentHoehe(), 32);
    t.Setze(M::SegmentRadius(), Rund(4));
    t.Setze(M::SegmentSchieber(), false);
    t.Setze(M::SegmentHaken(), false);
    t.Gleich(F::ChipFlaeche(), F::Flaeche());
    t.Gleich(F::SegmentFlaeche(), F::Flaeche());
    t.Gleich(F::ChipRand(), F::Rand());
    t.Gleich(F::SegmentRand(), F::Rand());
    t.Gleich(F::SegmentTrenner(), F::Rand());
    t.Gleich(F::ChipText(), F::TextPrimaer());
    t.Gleich(F::SegmentText(), F::TextPrimaer());
    t.Gleich(F::ChipFlaecheGewaehlt(), F::Akzent());
    t.Gleich(F::ChipRandGewaehlt(), F::Akzent());
    t.Gleich(F::SegmentFlaecheGewaehlt(), F::Akzent());
    t.Gleich(F::ChipTextGewaehlt(), F::TextAufAkzent());
    t.Gleich(F::SegmentTextGewaehlt(), F::TextAufAkzent());
}

void TrageDrehknoepfe(const Tafel& t)
{
    t.Setze(M::DrehknopfBreite(), 28);
    t.Setze(M::DrehknopfSymbolGroesse(), 12);
    t.Setze(M::DrehknopfGeteilt(), false);
    t.Setze(M::DrehknopfUebereinander(), false);
    t.Setze(M::DrehknopfPlusMinus(), false);
    t.Gleich(F::DrehknopfFlaecheUeber(), F::FlaecheUeber());
    t.Gleich(F::DrehknopfTrenner(), F::Rand());
}

void TrageBereichsregler(const Tafel& t)
{
    t.Setze(M::BereichsreglerDicke(), 4);
    // The range slider takes over the thumb size of the ordinary slider. The 20 is used when that
    // key is absent.
    double griff = 20;
    t.d.TryGet(M::GriffGroesse(), griff);
    t.Setze(M::BereichsreglerGriffGroesse(), griff);
    t.Gleich(F::BereichsreglerSpur(), F::Akzent());
    t.Gleich(F::BereichsreglerSpurAus(), F::TextAus());
    t.Gleich(F::BereichsreglerBahn(), F::RandStark());
}

void TrageBewertung(const Tafel& t)
{
    t.Setze(M::BewertungGroesse(), 20);
    t.Setze(M::BewertungAbstand(), 4);
    t.Gleich(F::BewertungStern(), F::Akzent());
    t.Gleich(F::BewertungLeer(), F::TextSekundaer());
    // The preview takes the accent's pointer-over shade, which sets it apart from a rating already
    // given.
    t.Gleich(F::BewertungVorschau(), F::AkzentUeber());
    t.Gleich(F::BewertungAus(), F::TextAus());
}

void TrageFarbwahl(const Tafel& t)
{
    t.Setze(M::FarbflaecheRadius(), Rund(4));
    t.Setze(M::FarbauswahlRing(), 2);
    t.Setze(M::FarbreglerHoehe(), 12);
    // Half the height of 12, so the slider's ends are round.
    t.Setze(M::FarbreglerRadius(), Rund(6));
    t.Setze(M::FarbfeldGroesse(), 24);
    t.Setze(M::FarbfeldRadius(), Rund(4));
    t.Setze(M::FarbfeldAbstand(), 4);
    t.Setze(M::FarbvorschauHoehe(), 24);
    t.Setze(M::FarbwahlKlappeBreite(), 300);
    t.Gleich(F::FarbflaecheRand(), F::Rand());
    t.Farbe(F::Schachbrett1(), 0xFFFFFFFF, 0xFF3C3C3C);
    t.Farbe(F::Schachbrett2(), 0xFFD9D9D9, 0xFF2A2A2A);
}

void TrageLeisten(const Tafel& t)
{
    t.Setze(M::LeisteRadius(), Rund(8));
    t.Setze(M::BenachrichtigungRadius(), Rund(8));
    t.Setze(M::SnackbarRadius(), Rund(4));
    t.Setze(M::KarteRadius(), Rund(8));
    t.Farbe(F::Erfolg(), 0xFF0F7B0F, 0xFF6CCB5F);
    t.Farbe(F::Warnung(), 0xFF9D5D00, 0xFFFCE100);
}

void TrageAndocken(const Tafel& t)
{
    // The first two corners are the upper ones: a docked tab is rounded at the top and sits flat
    // on what is below.
    t.Setze(M::AndockReiterRadius(), {6, 6, 0, 0});
    t.Setze(M::AndockFensterRadius(), Rund(8));
    t.Setze(M::AndockLinie(), 2);
    // The docking keys get an entry even if the base brush is missing, in contrast to the families
    // that use Gleich.
    t.GleichOderLeer(F::AndockTitelAktiv(), F::Akzent());
    t.GleichOderLeer(F::AndockTitelAktivText(), F::TextAufAkzent());
    t.GleichOderLeer(F::AndockTitel(), F::FlaecheUeber());
    t.GleichOderLeer(F::AndockReiterGewaehlt(), F::Flaeche());
    t.GleichOderLeer(F::AndockLeiste(), F::FlaecheUeber());
}

// One row of the code colour tables: where to store, and the colour for dark and for light text.
struct Codefarbe {
    // The function that yields the key, not the key itself. This lets the tables be compile-time
    // constants, and the key is fetched when a row is written.
    const RessourcenSchluessel<P>& (*Schluessel)();
    std::uint32_t Hell;
    std::uint32_t Dunkel;
};

constexpr Codefarbe kCodeGrund[] = {
    {&F::CodeSchluesselwort, 0xFF0000FF, 0xFF569CD6},
    {&F::CodeZeichenkette, 0xFFFF0000, 0xFFCE9178},
    {&F::CodeZahl, 0xFF098658, 0xFFB5CEA8},
    {&F::CodeKommentar, 0xFF008000, 0xFF57A64A},
    {&F::CodeOperator, 0xFF808080, 0xFFB4B4B4},
    {&F::CodeTyp, 0xFF2B91AF, 0xFF4EC9B0},
    {&F::CodeFunktion, 0xFFFF00FF, 0xFFDCDCAA},
    {&F::CodeVariable, 0xFF1F377F, 0xFF9CDCFE},
};

// Finer kinds of names. In the light column enumerations, interfaces and structs share the colour
// of types; the dark column tells them apart. Parameters look like variables in both.
constexpr Codefarbe kCodeSemantisch[] = {
    {&F::CodeNamensraum, 0xFF000000, 0xFFDCDCDC},
    {&F::CodeEigenschaft, 0xFF000000, 0xFFDCDCDC},
    {&F::CodeParameter, 0xFF1F377F, 0xFF9CDCFE},
    {&F::CodeKonstante, 0xFF1F377F, 0xFF4FC1FF},
    {&F::CodeAufzaehlung, 0xFF2B91AF, 0xFFB8D7A3},
    {&F::CodeSchnittstelle, 0xFF2B91AF, 0xFFB8D7A3},
    {&F::CodeStruktur, 0xFF2B91AF, 0xFF86C691},
    {&F::CodeMakro, 0xFF6F008A, 0xFFBEB7FF},
};

// The code colours follow the text colour, not the dark flag: light text
// takes the dark column.
bool HelleSchrift(const Tafel& t)
{
    // A missing, empty or non-solid text brush counts as dark text, so the light column is used.
    P text;
    if (!t.d.TryGet(F::TextPrimaer(), text) || !text || text->Art() != Graphics::BrushArt::Solid)
        return false;
    const Graphics::Color c = static_cast<const Graphics::SolidColorBrush&>(*text).Color();
    // Weighted brightness in whole numbers. The weights add up to 10000, so the limit is 128 on
    // the scale to 255: white gives 2550000 and passes 1280000, black gives 0. A grey of exactly
    // 128 meets the limit without passing it and counts as dark.
    return 2126 * c.R + 7152 * c.G + 722 * c.B > 128 * 10000;
}

void TrageCode(const Tafel& t, std::span<const Codefarbe> tafel)
{
    // Here hell describes the text. Light text means a dark background, hence the Dunkel column.
    const bool hell = HelleSchrift(t);
    for (const Codefarbe& c : tafel)
        t.d.Setze<P>(c.Schluessel(), Fluent::Pinsel(hell ? c.Dunkel : c.Hell));
}

void TrageCodeGrund(const Tafel& t)
{
    TrageCode(t, kCodeGrund);
    // Plain identifiers look like ordinary text, so they take its brush and not a colour from the
    // table.
    t.Gleich(F::CodeBezeichner(), F::TextPrimaer());
}

void TrageDiagramm(const Tafel& t)
{
    t.Gleich(F::DiagrammKante(), F::TextSekundaer());
    t.Gleich(F::DiagrammAuswahl(), F::Akzent());
    t.Gleich(F::DiagrammHintergrund(), F::FensterHintergrund());
}

}

void Gestalt::TrageMasse(ResourceDictionary& d, std::uint8_t)
{
    // The dark flag is arbitrary here, because this function writes sizes and no colours.
    const Tafel t{d, false};
    t.Setze(M::Eckenradius(), Rund(4));
    t.Setze(M::Schaltflaechenhoehe(), 32);
    t.Setze(M::Innenabstand(), {11, 5, 11, 6});
    t.Setze(M::Randdicke(), {1, 1, 1, 1});
    t.Setze(M::Kaestchen(), 20);
    // Half of the 20 above, which makes the radio box a circle.
    t.Setze(M::KreisRadius(), Rund(10));
    t.Setze(M::KaestchenRadius(), Rund(4));
    t.Setze(M::KaestchenRand(), {1, 1, 1, 1});
    t.Setze(M::Punkt(), 12);
    t.Setze(M::AuswahlAbstand(), {8, 0, 0, 0});
    t.Setze(M::FokusDicke(), 2);
    t.Setze(M::FokusInnenDicke(), 1);
    // Outer and inner line, 2 and 1, add up to this distance, so the frame ends exactly where the
    // control begins.
    t.Setze(M::FokusAbstand(), 3);
    t.Setze(M::Leistendicke(), 12);
    t.Setze(M::Griffdicke(), 6);
    t.Setze(M::GriffdickeUeber(), 8);
    // Half of the resting thumb thickness of 6, so its ends are round.
    t.Setze(M::GriffRadius(), Rund(3));
    t.Setze(M::QuickInfoRadius(), Rund(4));
    t.Setze(M::QuickInfoAbstand(), {9, 6, 9, 8});
    t.Setze(M::QuickInfoSchrift(), 12);
    t.Setze(M::QuickInfoBreite(), 320);
}

// Expects the base brushes in the theme's dictionary already; the functions called here copy them
// but do not write them. Where one is missing, the keys taken from it through Gleich get no entry.
void Gestalt::TrageFamilien(Theme& theme)
{
    const Tafel t{*theme.Resources(), theme.Dunkel()};
    TrageEingabe(t, theme.Art());
    // Has to stay ahead of the splitters, date fields, suggestions and drop-down buttons, which
    // copy its brushes.
    TrageListen(t);
    TrageBilder(t);
    TrageGitter(t);
    TrageTeiler(t);
    TrageVerweise(t);
    TrageDialoge(t);
    TrageKalender(t);
    TrageDatumsfelder(t);
    TrageZeitauswahl(t);
    TrageTextauswahl(t);
    TrageVorschlaege(t);
    TrageKlappknoepfe(t);
    TrageAuswahlknoepfe(t);
    TrageDrehknoepfe(t);
    TrageBereichsregler(t);
    TrageBewertung(t);
    TrageFarbwahl(t);
    TrageLeisten(t);
    TrageAndocken(t);
    TrageCodeGrund(t);
    TrageCode(t, kCodeSemantisch);
    TrageDiagramm(t);
    t.Setze(F::AssistentKreise(), false);
}

void Gestalt::TragePlatzhalter(ResourceDictionary& d, std::uint8_t, bool dunkel)
{
    // A temporary writer is enough for a single entry. The second parameter is unnamed because the
    // colour does not depend on it.
    Tafel{d, dunkel}.Farbe(F::PlatzhalterText(), 0x9E000000, 0xC5FFFFFF);
}

// Makes a new brush in the colour of the given one. The alpha replaces the old value and is not
// multiplied with it: a brush with alpha 128 and an argument of 153 gives 153.
std::shared_ptr<const Graphics::Brush> Gestalt::Akzentanteil(
    const std::shared_ptr<const Graphics::Brush>& pinsel, std::uint8_t alpha)
{
    // The check of the brush kind is what makes the static_cast below valid. Without a solid
    // colour the result is null, and callers have to expect that.
    if (!pinsel || pinsel->Art() != Graphics::BrushArt::Solid)
        return nullptr;
    const Graphics::Color c = static_cast<const Graphics::SolidColorBrush&>(*pinsel).Color();
    return std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{alpha, c.R, c.G, c.B});
}

}
