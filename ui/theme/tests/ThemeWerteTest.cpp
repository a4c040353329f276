// Every key of the Fluent theme with its light and dark value, written down
// once from the theme's tables, against both default themes.

#include "ui/framework/shell/Symbole.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <variant>

namespace Zerant::UI::Test {
namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;
using Geometrie = std::shared_ptr<const Graphics::PathGeometry>;

using Schluessel = std::variant<const RessourcenSchluessel<Pinsel>*, const RessourcenSchluessel<double>*,
    const RessourcenSchluessel<Thickness>*, const RessourcenSchluessel<CornerRadius>*,
    const RessourcenSchluessel<bool>*, const RessourcenSchluessel<std::int32_t>*,
    const RessourcenSchluessel<Geometrie>*>;

// Every key object under its name, through the classes' own members.
std::map<std::string, Schluessel> AlleSchluessel()
{
    // The map keeps the address of a key object beside its name, and the variant alternative
    // holding that address records the key's value type. The objects must outlive the map, so the
    // accessors called below have to hand out references to lasting objects, not temporaries.
    std::map<std::string, Schluessel> alle;
    // The lambda is generic so that one body takes keys of any value type listed in Schluessel; a
    // key type missing from that variant does not compile here. emplace leaves an existing entry
    // alone and returns false in second, so a name used by two keys is reported as a failure while
    // the collecting goes on.
    const auto trage = [&alle](const auto& k) { EXPECT_TRUE(alle.emplace(k.Name(), &k).second) << k.Name(); };
// The list hands over four arguments per colour, but just the name is used. The light and dark
// values are dropped on purpose of the check: the expected numbers come from Tafel, so a wrong
// number in the list cannot confirm itself.
#define ZERANT_X(name, hell, dunkel, akzent) trage(Fluent::Farben::name());
    // Expands to one trage call per colour in the list. The macro has to be undefined afterwards
    // because the next two lists pass two arguments, and a macro cannot be redefined with a
    // different parameter list.
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, typ) trage(ThemeMasse::name());
    ZERANT_THEME_MASSE(ZERANT_X)
#undef ZERANT_X
#define ZERANT_X(name, typ) trage(ThemeFarben::name());
    ZERANT_THEME_FARBEN(ZERANT_X)
#undef ZERANT_X
    return alle;
}

// Expects a solid brush of this colour. It is a type of its own so that Pruefe can tell a colour
// from a plain number in Wert.
struct Farbe {
    // Alpha sits in the top byte, then red, green and blue. 0xE4000000 is black with alpha 0xE4,
    // which is 228 of 255.
    std::uint32_t Argb;
};
// The very object stored under another key.
struct Wie {
    // Name of the other key, looked up in the key map and not in Tafel, so the order of rows does
    // not matter. It must name an existing brush key: an unknown name makes alle.at throw, and a
    // key of another type is reported by Hole.
    const char* Quelle;
};
// The key is present in the theme but holds a null brush. This differs from Fehlt, where the
// lookup itself has to come back false.
struct Leer { };
// The theme must have no entry for the key, although the key object itself exists and is listed in
// AlleSchluessel.
struct Fehlt { };
// Stands for a geometry in the table. Pruefe turns it into the real object when it compares, so a
// row needs no geometry pointer.
enum class Symbol { Kalender, Uhr };

using Wert = std::variant<Farbe, Wie, double, Thickness, CornerRadius, bool, std::int32_t, Symbol, Leer, Fehlt>;

// One key with its expectation for the light and for the dark theme. The constructors are not
// explicit, which lets Tafel write its rows as plain braces.
struct Zeile {
    // For keys that expect the same in both themes, such as Fluent.AkzentRand with 0x14FFFFFF.
    // With Wie the rule is the same but is applied inside each theme separately; the light and the
    // dark brush need not be one object. The literal's type picks the alternative of Wert: 32.0
    // becomes a double, while 32 would become a std::int32_t and fail the type check in Hole on a
    // double key.
    Zeile(const char* n, Wert beide)
        : Name(n)
        , Hell(beide)
        , Dunkel(beide)
    {
    }
    // For keys whose two themes differ. The order is light, then dark; Fluent.TextAus, for
    // example, has 0x5C000000 and 0x5DFFFFFF.
    Zeile(const char* n, Wert hell, Wert dunkel)
        : Name(n)
        , Hell(hell)
        , Dunkel(dunkel)
    {
    }
    // Kept as a bare pointer, so it has to point to text that lives as long as the row; the table
    // passes string literals.
    const char* Name;
    Wert Hell;
    Wert Dunkel;
};

// Same radius at all four corners, so R(4) is {4, 4, 4, 4}. Uneven corners are written out, as in
// Theme.AndockReiterRadius with {6, 6, 0, 0}.
CornerRadius R(double r)
{
    return {r, r, r, r};
}

// Gives the number the type Farbe. A bare integer has no implicit conversion to Farbe and so would
// never select the colour alternative of Wert.
Farbe F(std::uint32_t argb)
{
    return {argb};
}

// The expected values, one row per key. A value changed in the theme has to be changed here too,
// and a new key needs a new row. F pins a colour and accepts any solid brush that has it; Wie pins
// the object. Theme.SchaltflaecheText repeats the numbers of Fluent.TextPrimaer and may be a
// separate brush, whereas Theme.ZeileGewaehltText must be the very same one.
const std::vector<Zeile>& Tafel()
{
    // Built on the first call and kept until the program ends, so the returned reference and the
    // rows reached through it stay valid.
    static const std::vector<Zeile> t = {
        // Palette.
        {"Fluent.TextPrimaer", F(0xE4000000), F(0xFFFFFFFF)},
        {"Fluent.TextSekundaer", F(0x9E000000), F(0xC5FFFFFF)},
        {"Fluent.TextAus", F(0x5C000000), F(0x5DFFFFFF)},
        {"Fluent.FensterHintergrund", F(0xFFF3F3F3), F(0xFF202020)},
        {"Fluent.Flaeche", F(0xB3FFFFFF), F(0x0FFFFFFF)},
        {"Fluent.FlaecheUeber", F(0x80F9F9F9), F(0x15FFFFFF)},
        {"Fluent.FlaecheGedrueckt", F(0x4DF9F9F9), F(0x08FFFFFF)},
        {"Fluent.FlaecheAus", F(0x4DF9F9F9), F(0x0BFFFFFF)},
        {"Fluent.Rand", F(0x0F000000), F(0x12FFFFFF)},
        {"Fluent.RandUnten", F(0x29000000), F(0x18FFFFFF)},
        {"Fluent.RandStark", F(0x72000000), F(0x8BFFFFFF)},
        {"Fluent.RandStarkAus", F(0x37000000), F(0x28FFFFFF)},
        {"Fluent.AltFlaeche", F(0x06000000), F(0x19000000)},
        {"Fluent.AltUeber", F(0x0F000000), F(0x0BFFFFFF)},
        {"Fluent.AltGedrueckt", F(0x18000000), F(0x12FFFFFF)},
        {"Fluent.Akzent", F(0xFF005FB8), F(0xFF60CDFF)},
        {"Fluent.AkzentUeber", F(0xE6005FB8), F(0xE660CDFF)},
        {"Fluent.AkzentGedrueckt", F(0xCC005FB8), F(0xCC60CDFF)},
        {"Fluent.AkzentAus", F(0x37000000), F(0x28FFFFFF)},
        {"Fluent.AkzentRand", F(0x14FFFFFF)},
        {"Fluent.AkzentRandUnten", F(0x66000000), F(0x24000000)},
        {"Fluent.TextAufAkzent", F(0xFFFFFFFF), F(0xFF000000)},
        {"Fluent.TextAufAkzentAus", F(0xFFFFFFFF), F(0x87FFFFFF)},
        {"Fluent.FokusAussen", F(0xE4000000), F(0xFFFFFFFF)},
        {"Fluent.FokusInnen", F(0xB3FFFFFF), F(0xB3000000)},
        {"Fluent.ToolTipFlaeche", F(0xFFF9F9F9), F(0xFF2C2C2C)},
        {"Fluent.ToolTipRand", F(0x0F000000), F(0x33000000)},
        {"Fluent.LeisteFlaeche", F(0xE6F9F9F9), F(0xE62C2C2C)},
        {"Fluent.EingabeAktiv", F(0xFFFFFFFF), F(0xFF1E1E1E)},
        {"Fluent.Kritisch", F(0xFFC42B1C), F(0xFFFF99A4)},
        {"Fluent.Erfolg", F(0xFF0F7B0F), F(0xFF6CCB5F)},
        {"Fluent.Warnung", F(0xFF9D5D00), F(0xFFFCE100)},
        {"Fluent.KnopfFlaeche", F(0xFFFFFFFF), F(0xFF454545)},
        // Written with the palette.
        {"Theme.RandUeber", F(0x0F000000), F(0x12FFFFFF)},
        {"Theme.SchaltflaecheText", F(0xE4000000), F(0xFFFFFFFF)},
        {"Theme.QuickInfoText", F(0xE4000000), F(0xFFFFFFFF)},
        {"Theme.LeisteGriff", F(0x72000000), F(0x8BFFFFFF)},
        // Common metrics.
        {"Theme.Eckenradius", R(4)},
        {"Theme.Schaltflaechenhoehe", 32.0},
        {"Theme.Innenabstand", Thickness{11, 5, 11, 6}},
        {"Theme.Randdicke", Thickness{1, 1, 1, 1}},
        {"Theme.Kaestchen", 20.0},
        {"Theme.KreisRadius", R(10)},
        {"Theme.KaestchenRadius", R(4)},
        {"Theme.KaestchenRand", Thickness{1, 1, 1, 1}},
        {"Theme.Punkt", 12.0},
        {"Theme.AuswahlAbstand", Thickness{8, 0, 0, 0}},
        {"Theme.FokusDicke", 2.0},
        {"Theme.FokusInnenDicke", 1.0},
        {"Theme.FokusAbstand", 3.0},
        {"Theme.Leistendicke", 12.0},
        {"Theme.Griffdicke", 6.0},
        {"Theme.GriffdickeUeber", 8.0},
        {"Theme.GriffRadius", R(3)},
        {"Theme.QuickInfoRadius", R(4)},
        {"Theme.QuickInfoAbstand", Thickness{9, 6, 9, 8}},
        {"Theme.QuickInfoSchrift", 12.0},
        {"Theme.QuickInfoBreite", 320.0},
        // Input.
        {"Theme.FeldHoehe", 32.0},
        {"Theme.FeldAbstand", Thickness{10, 5, 6, 6}},
        {"Theme.FeldRadius", R(4)},
        {"Theme.FokuslinieDicke", 2.0},
        {"Theme.GriffGroesse", 20.0},
        {"Theme.ReglerPunkt", 12.0},
        {"Theme.BalkenLinie", 1.0},
        {"Theme.BalkenAnzeiger", 3.0},
        {"Theme.KippBreite", 40.0},
        {"Theme.KippHoehe", 20.0},
        {"Theme.KippKnopf", 12.0},
        {"Theme.PlatzhalterText", F(0x9E000000), F(0xC5FFFFFF)},
        {"Theme.FeldRandFokus", Leer{}},
        {"Theme.GriffRand", Fehlt{}},
        {"Theme.TextGedrueckt", Fehlt{}},
        // Lists.
        {"Theme.ZeileHoehe", 32.0},
        {"Theme.ZeileAbstand", Thickness{12, 5, 12, 6}},
        {"Theme.BaumAbstand", Thickness{4, 0, 12, 0}},
        {"Theme.MenueAbstand", Thickness{11, 5, 11, 6}},
        {"Theme.ZeileRadius", R(4)},
        {"Theme.MarkeBreite", 3.0},
        {"Theme.MarkeHoehe", 16.0},
        {"Theme.Einrueckung", 16.0},
        {"Theme.KlappRadius", R(8)},
        {"Theme.KlappAbstand", Thickness{0, 2, 0, 2}},
        {"Theme.ReiterHoehe", 0.0},
        {"Theme.ReiterStrich", 3.0},
        {"Theme.ZeileUeber", F(0x0F000000), F(0x0BFFFFFF)},
        {"Theme.ZeileGewaehlt", F(0x0F000000), F(0x0BFFFFFF)},
        {"Theme.ZeileGewaehltUeber", F(0x18000000), F(0x12FFFFFF)},
        {"Theme.ZeileGewaehltText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.KlappFlaeche", F(0xFFF9F9F9), F(0xFF2C2C2C)},
        {"Theme.KlappRand", F(0x0F000000), F(0x33000000)},
        {"Theme.Trennlinie", F(0x0F000000), F(0x12FFFFFF)},
        {"Theme.ZeileMarke", Wie{"Fluent.Akzent"}},
        {"Theme.ZeileFokus", Wie{"Theme.ZeileUeber"}},
        {"Theme.ZeileFokusText", Wie{"Fluent.TextPrimaer"}},
        // Icons.
        {"Theme.IconGroesse", 16.0},
        {"Theme.Icon", Wie{"Fluent.TextPrimaer"}},
        {"Theme.IconAus", Wie{"Fluent.TextAus"}},
        // Data grid.
        {"Theme.GitterZeileHoehe", 32.0},
        {"Theme.GitterKopfHoehe", 32.0},
        {"Theme.GitterZellAbstand", Thickness{12, 0, 12, 0}},
        {"Theme.GitterFlaeche", F(0xFFFFFFFF), F(0xFF272727)},
        {"Theme.GitterLinie", F(0x14000000), F(0x1AFFFFFF)},
        {"Theme.GitterKopf", F(0x0F000000), F(0x14FFFFFF)},
        {"Theme.GitterKopfText", F(0x9E000000), F(0xC5FFFFFF)},
        {"Theme.GitterKopfUeber", F(0x0F000000), F(0x0BFFFFFF)},
        {"Theme.GitterKopfGedrueckt", F(0x18000000), F(0x12FFFFFF)},
        {"Theme.GitterZeileAbwechselnd", F(0x07000000), F(0x0BFFFFFF)},
        // Splitters.
        {"Theme.TeilerBreite", 4.0},
        {"Theme.TeilerTreffer", 8.0},
        {"Theme.TeilerGriffLaenge", 16.0},
        {"Theme.TeilerFlaeche", Wie{"Theme.Trennlinie"}},
        {"Theme.TeilerGriff", F(0x66000000), F(0x80FFFFFF)},
        {"Theme.TeilerUeber", F(0x29000000), F(0x33FFFFFF)},
        {"Theme.TeilerGedrueckt", F(0x99005FB8), F(0x9960CDFF)},
        {"Theme.TeilerVorschau", F(0x55000000), F(0x55FFFFFF)},
        // Links.
        {"Theme.VerweisKnopfUnterstrichen", false},
        {"Theme.Verweis", F(0xFF0067C0), F(0xFF99EBFF)},
        {"Theme.VerweisUeber", F(0xFF003E92), F(0xFF60CDFF)},
        {"Theme.VerweisGedrueckt", F(0xFF005FB8), F(0xFF4CC2FF)},
        {"Theme.VerweisBesucht", F(0xFF5C2D91), F(0xFFB79CED)},
        // Dialogs.
        {"Theme.DialogBreiteMin", 320.0},
        {"Theme.DialogBreiteMax", 548.0},
        {"Theme.DialogEckenRadius", 8.0},
        {"Theme.DialogAbstand", Thickness{24, 24, 24, 24}},
        {"Theme.DialogKnopfAbstand", 8.0},
        {"Theme.DialogBestaetigenZuletzt", false},
        {"Theme.DialogTitelImInhalt", false},
        {"Theme.DialogTextMittig", false},
        {"Theme.DialogKnoepfeGestapelt", false},
        {"Theme.DialogTextknoepfe", false},
        {"Theme.DialogFlaeche", F(0xFFFFFFFF), F(0xFF2B2B2B)},
        {"Theme.DialogRand", F(0x66757575)},
        {"Theme.DialogFussFlaeche", F(0xFFF3F3F3), F(0xFF202020)},
        {"Theme.DialogAbdunklung", F(0x4D000000)},
        {"Theme.SymbolInfo", F(0xFF0067C0), F(0xFF60CDFF)},
        {"Theme.SymbolWarnung", F(0xFF9D5D00), F(0xFFFCE100)},
        {"Theme.SymbolFehler", F(0xFFC42B1C), F(0xFFFF99A4)},
        {"Theme.SymbolFrage", F(0xFF0067C0), F(0xFF60CDFF)},
        {"Theme.DialogKopfbandBlau", F(0xFF0067C0), F(0xFF005A9E)},
        {"Theme.DialogKopfbandGrau", F(0xFF5E5E5E), F(0xFF4A4A4A)},
        {"Theme.DialogKopfbandGelb", F(0xFF9D5D00), F(0xFF7A4A00)},
        {"Theme.DialogKopfbandRot", F(0xFFC42B1C), F(0xFFA52214)},
        {"Theme.DialogKopfbandGruen", F(0xFF0F7B0F), F(0xFF107C10)},
        {"Theme.DialogKopfbandText", F(0xFFFFFFFF)},
        // Calendar.
        {"Theme.KalenderRand", F(0x00000000)},
        {"Theme.KalenderAuswahlFlaeche", Wie{"Theme.KalenderRand"}},
        {"Theme.KalenderFlaeche", Wie{"Fluent.FensterHintergrund"}},
        {"Theme.KalenderTitelText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.KalenderTagText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.KalenderAuswahlText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.KalenderWochentagText", Wie{"Fluent.TextSekundaer"}},
        {"Theme.KalenderAndererMonatText", Wie{"Fluent.TextSekundaer"}},
        {"Theme.KalenderWocheText", Wie{"Fluent.TextSekundaer"}},
        {"Theme.KalenderTagUeber", Wie{"Fluent.FlaecheUeber"}},
        {"Theme.KalenderTagGedrueckt", Wie{"Fluent.FlaecheGedrueckt"}},
        {"Theme.KalenderAuswahlRand", Wie{"Fluent.Akzent"}},
        {"Theme.KalenderHeuteFlaeche", Wie{"Fluent.Akzent"}},
        {"Theme.KalenderHeuteText", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.KalenderHeuteRand", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.KalenderGesperrtText", Wie{"Fluent.TextAus"}},
        {"Theme.KalenderBereichFlaeche", F(0x33005FB8), F(0x3360CDFF)},
        {"Theme.KalenderZelle", 40.0},
        {"Theme.KalenderZellRadius", 20.0},
        {"Theme.KalenderHeuteGefuellt", true},
        {"Theme.KalenderGesperrtDurchgestrichen", true},
        {"Theme.KalenderWochentagLaenge", std::int32_t{2}},
        {"Theme.KalenderTitelOben", true},
        {"Theme.KalenderBereichAlsBand", false},
        {"Theme.KalenderWochentagGross", false},
        {"Theme.KalenderHeuteFett", false},
        {"Theme.KalenderAuswahlFett", false},
        {"Theme.KalenderWochenKopf", true},
        {"Theme.KalenderRingDicke", 2.0},
        {"Theme.KalenderRandDicke", Thickness{0, 0, 0, 0}},
        {"Theme.KalenderZustandAlsRand", false},
        {"Theme.KalenderFettGewicht", std::int32_t{600}},
        // Date fields.
        {"Theme.DatumsfeldKnopfSymbol", Symbol::Kalender},
        {"Theme.DatumsfeldKnopfBreite", 32.0},
        {"Theme.DatumsfeldDrehknopfBreite", 24.0},
        {"Theme.DatumsklappeRadius", R(8)},
        {"Theme.DatumsklappeAbstand", 4.0},
        {"Theme.DatumsklappeSchatten", true},
        {"Theme.DatumsklappeFlaeche", Wie{"Theme.KlappFlaeche"}},
        {"Theme.DatumsklappeRand", Wie{"Theme.KlappRand"}},
        {"Theme.SegmentAuswahlFlaeche", Wie{"Fluent.Akzent"}},
        {"Theme.SegmentAuswahlText", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.SegmentPlatzhalterText", Wie{"Fluent.TextSekundaer"}},
        // Time fields.
        {"Theme.ZeitfeldKnopfSymbol", Symbol::Uhr},
        {"Theme.WalzeZeilenHoehe", 40.0},
        {"Theme.WalzeZeilen", std::int32_t{7}},
        {"Theme.ZeitklappeBreite", 242.0},
        {"Theme.ZeitklappeKnopfleiste", true},
        {"Theme.WalzeAuswahlFlaeche", Wie{"Fluent.Akzent"}},
        {"Theme.WalzeAuswahlText", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.WalzeText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.WalzeTextAus", Wie{"Fluent.TextAus"}},
        // Text selection.
        {"Theme.TextauswahlFlaeche", Wie{"Fluent.Akzent"}},
        {"Theme.TextauswahlFlaecheOhneFokus", Wie{"Fluent.Akzent"}},
        {"Theme.TextauswahlText", Wie{"Fluent.TextAufAkzent"}},
        // Suggestions and search.
        {"Theme.VorschlagEckenRadius", R(8)},
        {"Theme.VorschlagSchatten", true},
        {"Theme.SuchfeldEckenRadius", R(4)},
        {"Theme.SuchsymbolRechts", true},
        {"Theme.VorschlagFlaeche", Wie{"Theme.KlappFlaeche"}},
        {"Theme.VorschlagRand", Wie{"Theme.KlappRand"}},
        {"Theme.VorschlagTrefferText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.SuchsymbolFarbe", Wie{"Fluent.TextSekundaer"}},
        {"Theme.LoeschknopfFarbe", Wie{"Fluent.TextSekundaer"}},
        {"Theme.SuchfeldFlaeche", Wie{"Fluent.Flaeche"}},
        {"Theme.SuchfeldRand", Wie{"Fluent.Rand"}},
        // Split buttons.
        {"Theme.KlappknopfTrennerAbstand", 0.0},
        {"Theme.KlappknopfPfeilBreite", 36.0},
        {"Theme.KlappknopfKlappeRadius", R(8)},
        {"Theme.KlappknopfKlappeSchatten", true},
        {"Theme.KlappknopfTrenner", Wie{"Fluent.Rand"}},
        {"Theme.KlappknopfKlappeFlaeche", Wie{"Theme.KlappFlaeche"}},
        {"Theme.KlappknopfKlappeRand", Wie{"Theme.KlappRand"}},
        {"Theme.UmschaltknopfAn", Wie{"Fluent.Akzent"}},
        // Chips and segments.
        {"Theme.ChipHoehe", 28.0},
        {"Theme.ChipRadius", R(4)},
        {"Theme.ChipAbstand", 8.0},
        {"Theme.SegmentHoehe", 32.0},
        {"Theme.SegmentRadius", R(4)},
        {"Theme.SegmentSchieber", false},
        {"Theme.SegmentHaken", false},
        {"Theme.ChipFlaeche", Wie{"Fluent.Flaeche"}},
        {"Theme.SegmentFlaeche", Wie{"Fluent.Flaeche"}},
        {"Theme.ChipRand", Wie{"Fluent.Rand"}},
        {"Theme.SegmentRand", Wie{"Fluent.Rand"}},
        {"Theme.SegmentTrenner", Wie{"Fluent.Rand"}},
        {"Theme.ChipText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.SegmentText", Wie{"Fluent.TextPrimaer"}},
        {"Theme.ChipFlaecheGewaehlt", Wie{"Fluent.Akzent"}},
        {"Theme.ChipRandGewaehlt", Wie{"Fluent.Akzent"}},
        {"Theme.SegmentFlaecheGewaehlt", Wie{"Fluent.Akzent"}},
        {"Theme.ChipTextGewaehlt", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.SegmentTextGewaehlt", Wie{"Fluent.TextAufAkzent"}},
        // Spin buttons.
        {"Theme.DrehknopfBreite", 28.0},
        {"Theme.DrehknopfSymbolGroesse", 12.0},
        {"Theme.DrehknopfGeteilt", false},
        {"Theme.DrehknopfUebereinander", false},
        {"Theme.DrehknopfPlusMinus", false},
        {"Theme.DrehknopfFlaecheUeber", Wie{"Fluent.FlaecheUeber"}},
        {"Theme.DrehknopfTrenner", Wie{"Fluent.Rand"}},
        // Range sliders.
        {"Theme.BereichsreglerDicke", 4.0},
        {"Theme.BereichsreglerGriffGroesse", 20.0},
        {"Theme.BereichsreglerSpur", Wie{"Fluent.Akzent"}},
        {"Theme.BereichsreglerSpurAus", Wie{"Fluent.TextAus"}},
        {"Theme.BereichsreglerBahn", Wie{"Fluent.RandStark"}},
        // Rating.
        {"Theme.BewertungGroesse", 20.0},
        {"Theme.BewertungAbstand", 4.0},
        {"Theme.BewertungStern", Wie{"Fluent.Akzent"}},
        {"Theme.BewertungLeer", Wie{"Fluent.TextSekundaer"}},
        {"Theme.BewertungVorschau", Wie{"Fluent.AkzentUeber"}},
        {"Theme.BewertungAus", Wie{"Fluent.TextAus"}},
        // Colour picker.
        {"Theme.FarbflaecheRadius", R(4)},
        {"Theme.FarbauswahlRing", 2.0},
        {"Theme.FarbreglerHoehe", 12.0},
        {"Theme.FarbreglerRadius", R(6)},
        {"Theme.FarbfeldGroesse", 24.0},
        {"Theme.FarbfeldRadius", R(4)},
        {"Theme.FarbfeldAbstand", 4.0},
        {"Theme.FarbvorschauHoehe", 24.0},
        {"Theme.FarbwahlKlappeBreite", 300.0},
        {"Theme.FarbflaecheRand", Wie{"Fluent.Rand"}},
        {"Theme.Schachbrett1", F(0xFFFFFFFF), F(0xFF3C3C3C)},
        {"Theme.Schachbrett2", F(0xFFD9D9D9), F(0xFF2A2A2A)},
        // Bars and cards.
        {"Theme.LeisteRadius", R(8)},
        {"Theme.BenachrichtigungRadius", R(8)},
        {"Theme.SnackbarRadius", R(4)},
        {"Theme.KarteRadius", R(8)},
        // Docking.
        {"Theme.AndockReiterRadius", CornerRadius{6, 6, 0, 0}},
        {"Theme.AndockFensterRadius", R(8)},
        {"Theme.AndockLinie", 2.0},
        {"Theme.AndockTitelAktiv", Wie{"Fluent.Akzent"}},
        {"Theme.AndockTitelAktivText", Wie{"Fluent.TextAufAkzent"}},
        {"Theme.AndockTitel", Wie{"Fluent.FlaecheUeber"}},
        {"Theme.AndockReiterGewaehlt", Wie{"Fluent.Flaeche"}},
        {"Theme.AndockLeiste", Wie{"Fluent.FlaecheUeber"}},
        // Code colours.
        {"Theme.CodeSchluesselwort", F(0xFF0000FF), F(0xFF569CD6)},
        {"Theme.CodeZeichenkette", F(0xFFFF0000), F(0xFFCE9178)},
        {"Theme.CodeZahl", F(0xFF098658), F(0xFFB5CEA8)},
        {"Theme.CodeKommentar", F(0xFF008000), F(0xFF57A64A)},
        {"Theme.CodeOperator", F(0xFF808080), F(0xFFB4B4B4)},
        {"Theme.CodeTyp", F(0xFF2B91AF), F(0xFF4EC9B0)},
        {"Theme.CodeFunktion", F(0xFFFF00FF), F(0xFFDCDCAA)},
        {"Theme.CodeVariable", F(0xFF1F377F), F(0xFF9CDCFE)},
        {"Theme.CodeBezeichner", Wie{"Fluent.TextPrimaer"}},
        {"Theme.CodeNamensraum", F(0xFF000000), F(0xFFDCDCDC)},
        {"Theme.CodeEigenschaft", F(0xFF000000), F(0xFFDCDCDC)},
        {"Theme.CodeParameter", F(0xFF1F377F), F(0xFF9CDCFE)},
        {"Theme.CodeKonstante", F(0xFF1F377F), F(0xFF4FC1FF)},
        {"Theme.CodeAufzaehlung", F(0xFF2B91AF), F(0xFFB8D7A3)},
        {"Theme.CodeSchnittstelle", F(0xFF2B91AF), F(0xFFB8D7A3)},
        {"Theme.CodeStruktur", F(0xFF2B91AF), F(0xFF86C691)},
        {"Theme.CodeMakro", F(0xFF6F008A), F(0xFFBEB7FF)},
        // Diagrams.
        {"Theme.DiagrammKante", Wie{"Fluent.TextSekundaer"}},
        {"Theme.DiagrammAuswahl", Wie{"Fluent.Akzent"}},
        {"Theme.DiagrammHintergrund", Wie{"Fluent.FensterHintergrund"}},
        {"Theme.AssistentKreise", false},
    };
    return t;
}

// Reads a key's value from the theme; T follows from the type of the output variable. False has
// two causes: a wrong key type, which is also recorded as a test failure, and a key the theme does
// not hold, which is left to the caller to judge. The Fehlt check depends on that second, silent
// case.
template <typename T>
bool Hole(const Theme& theme, const Schluessel& s, T& wert)
{
    // get_if returns the address of the stored pointer, or null if the variant holds a key of
    // another type. That makes k a pointer to a pointer, hence the double dereference below.
    const auto* k = std::get_if<const RessourcenSchluessel<T>*>(&s);
    // Reached when the row's value type does not match the key, for instance a double written for
    // a std::int32_t key.
    if (k == nullptr) {
        // Without this record a Fehlt row on a key that is not a brush would pass, because the
        // false returned below is just what that row expects. ADD_FAILURE does not leave the
        // function, and the fatal ASSERT macros cannot be used in a function that returns a value.
        ADD_FAILURE() << "falscher Typ";
        return false;
    }
    return theme.Resources()->TryGet(**k, wert);
}

// Fetches the brush a Wie row refers to. A null result can mean a missing key or a stored null;
// the missing key is recorded as a failure here.
Pinsel HolePinsel(const Theme& theme, const std::map<std::string, Schluessel>& alle, const std::string& name)
{
    Pinsel p;
    // EXPECT and not ASSERT, since the function returns a value. After a failure p is still handed
    // back and the caller's comparison runs as well.
    EXPECT_TRUE(Hole(theme, alle.at(name), p)) << name;
    return p;
}

// Checks one side of a row against one theme: z supplies the key name, w the expectation, and the
// caller must pair z.Hell with the light theme and z.Dunkel with the dark one.
void Pruefe(const Theme& theme, const std::map<std::string, Schluessel>& alle, const Zeile& z, const Wert& w)
{
    // at throws on an unknown name, so the test makes sure the name is in the map before it calls
    // this function.
    const Schluessel& s = alle.at(z.Name);
    // The lambda is compiled once per alternative of Wert and must return void each time, which
    // the ASSERT macros need too. A failed ASSERT leaves the lambda and with it ends the check of
    // this side.
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            // E is the plain type, stripped of const and reference; the raw decltype(e) would
            // match none of the comparisons. if constexpr discards the other branches, which would
            // not compile for every E, since members such as Argb and Quelle exist on one type
            // each.
            if constexpr (std::is_same_v<E, Farbe>) {
                Pinsel p;
                ASSERT_TRUE(Hole(theme, s, p));
                // A cast of a null pointer yields null, so an empty brush and a brush of another
                // kind, such as a gradient, are both caught by the next line before solid is
                // dereferenced.
                const auto* solid = dynamic_cast<const Graphics::SolidColorBrush*>(p.get());
                ASSERT_NE(solid, nullptr);
                EXPECT_EQ(solid->Color(), Fluent::Argb(e.Argb));
            } else if constexpr (std::is_same_v<E, Wie>) {
                Pinsel p;
                ASSERT_TRUE(Hole(theme, s, p));
                // Two null pointers compare equal, so without this line a row would pass when both
                // keys hold no brush.
                EXPECT_NE(p, nullptr);
                // shared_ptr compares addresses, so an equal colour in a second brush is not
                // enough. Theme.ZeileFokus must return the object stored under Theme.ZeileUeber in
                // the same theme; the colour itself, 0x0F000000 in light, is checked by the row
                // for Theme.ZeileUeber.
                EXPECT_EQ(p, HolePinsel(theme, alle, e.Quelle)) << "nicht dasselbe Objekt wie " << e.Quelle;
            } else if constexpr (std::is_same_v<E, Symbol>) {
                Geometrie g;
                ASSERT_TRUE(Hole(theme, s, g));
                // Compares the pointers and not the outlines, so the symbol functions have to
                // return the same shared object on every call. Whatever is not Kalender is taken
                // as Uhr; a further enumerator needs its own case here.
                EXPECT_EQ(g, e == Symbol::Kalender ? Symbole::KalenderSymbol() : Symbole::Uhr());
            } else if constexpr (std::is_same_v<E, Leer>) {
                // Starts with a real brush so that a null afterwards proves the lookup wrote it.
                // Starting from null, an output left untouched would look like success. The colour
                // is arbitrary and is never compared.
                Pinsel p = Fluent::Pinsel(0xFF123456);
                EXPECT_TRUE(Hole(theme, s, p));
                EXPECT_EQ(p, nullptr);
            } else if constexpr (std::is_same_v<E, Fehlt>) {
                Pinsel p;
                // The output has to be a Pinsel, so Fehlt suits brush keys such as
                // Theme.GriffRand. For a key of another type Hole also returns false, but it
                // records a failure first.
                EXPECT_FALSE(Hole(theme, s, p));
            } else {
                // Takes the remaining alternatives: double, Thickness, CornerRadius, bool and
                // std::int32_t. Here the expectation's type is also the key's value type. A new
                // alternative in Wert ends up here unless it gets a branch of its own.
                E wert{};
                ASSERT_TRUE(Hole(theme, s, wert));
                // Exact comparison without tolerance, for doubles as well.
                EXPECT_EQ(wert, e);
            }
        },
        w);
}

// Compares in both directions: the loop over Tafel finds rows without a key, rows given twice and
// wrong values, and the loop at the end finds keys without a row.
TEST(ThemeWerte, every_key_has_its_value_in_both_default_themes)
{
    const std::map<std::string, Schluessel> alle = AlleSchluessel();
    // 301 keys in all, 33 of them the Fluent. names. The fixed number catches what the loops
    // cannot: a key removed from its list and from Tafel together leaves both loops content.
    // Adding or removing a key means adjusting the sum.
    EXPECT_EQ(alle.size(), 33u + 128u + 140u);
    // Collects the names of the rows already seen, first to spot duplicates and then for the
    // closing check.
    std::set<std::string> beschrieben;
    for (const Zeile& z : Tafel()) {
        // Puts the key name on any failure raised in this pass, including those inside Pruefe,
        // whose own messages mostly do not say which key was being checked.
        SCOPED_TRACE(z.Name);
        // Fatal, because Pruefe would throw on the unknown name. It ends the whole test, so later
        // rows and the closing loop do not run.
        ASSERT_TRUE(alle.contains(z.Name));
        // insert returns false in second when the name was there already. The failure is not
        // fatal, and the repeated row is still checked.
        EXPECT_TRUE(beschrieben.insert(z.Name).second) << "zweimal in der Tafel";
        {
            // The inner block limits the trace to the light check; without it, failures in the
            // dark check would carry both labels.
            SCOPED_TRACE("hell");
            // A fatal failure inside Pruefe returns from that call alone, so the dark side and the
            // following rows are still checked.
            Pruefe(*Fluent::Hell(), alle, z, z.Hell);
        }
        {
            SCOPED_TRACE("dunkel");
            // Same row against the dark theme. Fluent.Akzent has to give 0xFF005FB8 above and
            // 0xFF60CDFF here, so themes that were swapped would show up.
            Pruefe(*Fluent::Dunkel(), alle, z, z.Dunkel);
        }
    }
    // The opposite direction: a key added to one of the lists without a row in Tafel is reported
    // by name, where the size check above gives just a number.
    for (const auto& [name, k] : alle)
        EXPECT_TRUE(beschrieben.contains(name)) << name << " fehlt in der Tafel";
}

}
}
