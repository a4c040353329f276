/*
 * Supplies the theme's key names as rows that become code only when a caller passes in a macro.
 * The caller defines it with four parameters for the palette or two for the other lists, and
 * undefines it afterwards so that the next list can reuse the name. Palette colours carry their
 * opacity in the top byte: 0xB3FFFFFF is white at 179/255, about 70 percent. Accent alphas use the
 * same scale, so 204 is 80 percent, while AkzentAus with 0 keeps its fixed colours despite its
 * name. A line comment between rows would swallow the rows after it, because each backslash joins
 * the next line on.
 */
#pragma once
// The one table of the theme's key names. Each list is a macro over its
// entries in declaration order; the key classes and everything that walks
// all keys (the palette writer, the tests) expand the same list, so a name
// is written here once.
//
// ZERANT_FLUENT_FARBEN(X): X(Name, light ARGB, dark ARGB, accent alpha).
// An accent alpha above 0 marks the rows that take the theme's accent colour
// with that alpha instead of a fixed colour.
//
// ZERANT_THEME_MASSE(X) and ZERANT_THEME_FARBEN(X): X(Name, value type), the
// type one of Pinsel, double, Thickness, CornerRadius, bool, std::int32_t and
// Geometrie as the key classes name them.

// clang-format off
#define ZERANT_FLUENT_FARBEN(X) \
    X(TextPrimaer,          0xE4000000u, 0xFFFFFFFFu, 0) \
    X(TextSekundaer,        0x9E000000u, 0xC5FFFFFFu, 0) \
    X(TextAus,              0x5C000000u, 0x5DFFFFFFu, 0) \
    X(FensterHintergrund,   0xFFF3F3F3u, 0xFF202020u, 0) \
    X(Flaeche,              0xB3FFFFFFu, 0x0FFFFFFFu, 0) \
    X(FlaecheUeber,         0x80F9F9F9u, 0x15FFFFFFu, 0) \
    X(FlaecheGedrueckt,     0x4DF9F9F9u, 0x08FFFFFFu, 0) \
    X(FlaecheAus,           0x4DF9F9F9u, 0x0BFFFFFFu, 0) \
    X(Rand,                 0x0F000000u, 0x12FFFFFFu, 0) \
    X(RandUnten,            0x29000000u, 0x18FFFFFFu, 0) \
    X(RandStark,            0x72000000u, 0x8BFFFFFFu, 0) \
    X(RandStarkAus,         0x37000000u, 0x28FFFFFFu, 0) \
    X(AltFlaeche,           0x06000000u, 0x19000000u, 0) \
    X(AltUeber,             0x0F000000u, 0x0BFFFFFFu, 0) \
    X(AltGedrueckt,         0x18000000u, 0x12FFFFFFu, 0) \
    X(Akzent,               0u,          0u,          255) \
    X(AkzentUeber,          0u,          0u,          230) \
    X(AkzentGedrueckt,      0u,          0u,          204) \
    X(AkzentAus,            0x37000000u, 0x28FFFFFFu, 0) \
    X(AkzentRand,           0x14FFFFFFu, 0x14FFFFFFu, 0) \
    X(AkzentRandUnten,      0x66000000u, 0x24000000u, 0) \
    X(TextAufAkzent,        0xFFFFFFFFu, 0xFF000000u, 0) \
    X(TextAufAkzentAus,     0xFFFFFFFFu, 0x87FFFFFFu, 0) \
    X(FokusAussen,          0xE4000000u, 0xFFFFFFFFu, 0) \
    X(FokusInnen,           0xB3FFFFFFu, 0xB3000000u, 0) \
    X(ToolTipFlaeche,       0xFFF9F9F9u, 0xFF2C2C2Cu, 0) \
    X(ToolTipRand,          0x0F000000u, 0x33000000u, 0) \
    X(LeisteFlaeche,        0xE6F9F9F9u, 0xE62C2C2Cu, 0) \
    X(EingabeAktiv,         0xFFFFFFFFu, 0xFF1E1E1Eu, 0) \
    X(Kritisch,             0xFFC42B1Cu, 0xFFFF99A4u, 0) \
    X(Erfolg,               0xFF0F7B0Fu, 0xFF6CCB5Fu, 0) \
    X(Warnung,              0xFF9D5D00u, 0xFFFCE100u, 0) \
    X(KnopfFlaeche,         0xFFFFFFFFu, 0xFF454545u, 0)

// The type must resolve inside both Masse and ThemeMasse, which is why each of them names Pinsel
// and Geometrie. The row's name becomes a method and, behind "Theme.", the key's string: ChipHoehe
// yields ThemeMasse::ChipHoehe() and "Theme.ChipHoehe", so a rename changes both. The name does
// not settle the type: DialogEckenRadius and KalenderZellRadius are single doubles, while
// ChipRadius is a CornerRadius. A name may stand here only once, since a second row would declare
// the same member again. The last row has no backslash, so a row appended after it needs one added
// there first.
#define ZERANT_THEME_MASSE(X) \
    X(AndockReiterRadius, CornerRadius) \
    X(AndockFensterRadius, CornerRadius) \
    X(AndockLinie, double) \
    X(ChipHoehe, double) \
    X(ChipRadius, CornerRadius) \
    X(ChipAbstand, double) \
    X(SegmentHoehe, double) \
    X(SegmentRadius, CornerRadius) \
    X(SegmentSchieber, bool) \
    X(SegmentHaken, bool) \
    X(BereichsreglerGriffGroesse, double) \
    X(BereichsreglerDicke, double) \
    X(BewertungGroesse, double) \
    X(BewertungAbstand, double) \
    X(IconGroesse, double) \
    X(DatumsfeldKnopfBreite, double) \
    X(DatumsfeldDrehknopfBreite, double) \
    X(DatumsfeldKnopfSymbol, Geometrie) \
    X(DatumsklappeRadius, CornerRadius) \
    X(DatumsklappeAbstand, double) \
    X(DatumsklappeSchatten, bool) \
    X(DialogBreiteMin, double) \
    X(DialogBreiteMax, double) \
    X(DialogEckenRadius, double) \
    X(DialogAbstand, Thickness) \
    X(DialogKnopfAbstand, double) \
    X(DialogBestaetigenZuletzt, bool) \
    X(DialogTitelImInhalt, bool) \
    X(DialogTextMittig, bool) \
    X(DialogKnoepfeGestapelt, bool) \
    X(DialogTextknoepfe, bool) \
    X(DrehknopfBreite, double) \
    X(DrehknopfSymbolGroesse, double) \
    X(DrehknopfGeteilt, bool) \
    X(DrehknopfUebereinander, bool) \
    X(DrehknopfPlusMinus, bool) \
    X(FeldHoehe, double) \
    X(FeldAbstand, Thickness) \
    X(FeldRadius, CornerRadius) \
    X(FokuslinieDicke, double) \
    X(GriffGroesse, double) \
    X(ReglerPunkt, double) \
    X(BalkenLinie, double) \
    X(BalkenAnzeiger, double) \
    X(KippBreite, double) \
    X(KippHoehe, double) \
    X(KippKnopf, double) \
    X(FarbflaecheRadius, CornerRadius) \
    X(FarbauswahlRing, double) \
    X(FarbreglerHoehe, double) \
    X(FarbreglerRadius, CornerRadius) \
    X(FarbfeldGroesse, double) \
    X(FarbfeldRadius, CornerRadius) \
    X(FarbfeldAbstand, double) \
    X(FarbvorschauHoehe, double) \
    X(FarbwahlKlappeBreite, double) \
    X(GitterZeileHoehe, double) \
    X(GitterKopfHoehe, double) \
    X(GitterZellAbstand, Thickness) \
    X(KalenderZelle, double) \
    X(KalenderZellRadius, double) \
    X(KalenderHeuteGefuellt, bool) \
    X(KalenderGesperrtDurchgestrichen, bool) \
    X(KalenderWochentagLaenge, std::int32_t) \
    X(KalenderTitelOben, bool) \
    X(KalenderBereichAlsBand, bool) \
    X(KalenderWochentagGross, bool) \
    X(KalenderHeuteFett, bool) \
    X(KalenderAuswahlFett, bool) \
    X(KalenderWochenKopf, bool) \
    X(KalenderRingDicke, double) \
    X(KalenderRandDicke, Thickness) \
    X(KalenderZustandAlsRand, bool) \
    X(KalenderFettGewicht, std::int32_t) \
    X(KlappknopfTrennerAbstand, double) \
    X(KlappknopfPfeilBreite, double) \
    X(KlappknopfKlappeRadius, CornerRadius) \
    X(KlappknopfKlappeSchatten, bool) \
    X(LeisteRadius, CornerRadius) \
    X(BenachrichtigungRadius, CornerRadius) \
    X(SnackbarRadius, CornerRadius) \
    X(KarteRadius, CornerRadius) \
    X(ZeileHoehe, double) \
    X(ZeileAbstand, Thickness) \
    X(ZeileRadius, CornerRadius) \
    X(BaumAbstand, Thickness) \
    X(MenueAbstand, Thickness) \
    X(MarkeBreite, double) \
    X(MarkeHoehe, double) \
    X(Einrueckung, double) \
    X(KlappRadius, CornerRadius) \
    X(KlappAbstand, Thickness) \
    X(ReiterHoehe, double) \
    X(ReiterStrich, double) \
    X(TeilerBreite, double) \
    X(TeilerTreffer, double) \
    X(TeilerGriffLaenge, double) \
    X(VerweisKnopfUnterstrichen, bool) \
    X(VorschlagEckenRadius, CornerRadius) \
    X(VorschlagSchatten, bool) \
    X(SuchfeldEckenRadius, CornerRadius) \
    X(SuchsymbolRechts, bool) \
    X(ZeitfeldKnopfSymbol, Geometrie) \
    X(WalzeZeilenHoehe, double) \
    X(WalzeZeilen, std::int32_t) \
    X(ZeitklappeBreite, double) \
    X(ZeitklappeKnopfleiste, bool) \
    X(Eckenradius, CornerRadius) \
    X(Schaltflaechenhoehe, double) \
    X(Innenabstand, Thickness) \
    X(Randdicke, Thickness) \
    X(Kaestchen, double) \
    X(KaestchenRadius, CornerRadius) \
    X(KreisRadius, CornerRadius) \
    X(KaestchenRand, Thickness) \
    X(Punkt, double) \
    X(AuswahlAbstand, Thickness) \
    X(FokusDicke, double) \
    X(FokusInnenDicke, double) \
    X(FokusAbstand, double) \
    X(Leistendicke, double) \
    X(Griffdicke, double) \
    X(GriffdickeUeber, double) \
    X(GriffRadius, CornerRadius) \
    X(QuickInfoRadius, CornerRadius) \
    X(QuickInfoAbstand, Thickness) \
    X(QuickInfoSchrift, double) \
    X(QuickInfoBreite, double)

// One row is not a brush: AssistentKreise is a bool. ThemeFarben also declares a method for each
// palette name, so a name from ZERANT_FLUENT_FARBEN cannot be repeated here; the class would
// declare that method twice and not compile. These rows get key objects of their own in Farben,
// while palette names are passed on to Fluent::Farben. Rand and ChipRand are therefore different
// keys, even if both lead to the same brush. The two colour classes name Pinsel but not Geometrie,
// so a geometry row belongs in the list above. A row fixes only the type; its value has to be
// stored under the key separately.
#define ZERANT_THEME_FARBEN(X) \
    X(AndockTitelAktiv, Pinsel) \
    X(AndockTitelAktivText, Pinsel) \
    X(AndockTitel, Pinsel) \
    X(AndockReiterGewaehlt, Pinsel) \
    X(AndockLeiste, Pinsel) \
    X(AssistentKreise, bool) \
    X(ChipFlaeche, Pinsel) \
    X(ChipFlaecheGewaehlt, Pinsel) \
    X(ChipRand, Pinsel) \
    X(ChipRandGewaehlt, Pinsel) \
    X(ChipText, Pinsel) \
    X(ChipTextGewaehlt, Pinsel) \
    X(SegmentFlaeche, Pinsel) \
    X(SegmentFlaecheGewaehlt, Pinsel) \
    X(SegmentRand, Pinsel) \
    X(SegmentText, Pinsel) \
    X(SegmentTextGewaehlt, Pinsel) \
    X(SegmentTrenner, Pinsel) \
    X(BereichsreglerSpur, Pinsel) \
    X(BereichsreglerSpurAus, Pinsel) \
    X(BereichsreglerBahn, Pinsel) \
    X(BewertungStern, Pinsel) \
    X(BewertungLeer, Pinsel) \
    X(BewertungVorschau, Pinsel) \
    X(BewertungAus, Pinsel) \
    X(Icon, Pinsel) \
    X(IconAus, Pinsel) \
    X(CodeSchluesselwort, Pinsel) \
    X(CodeBezeichner, Pinsel) \
    X(CodeZeichenkette, Pinsel) \
    X(CodeZahl, Pinsel) \
    X(CodeKommentar, Pinsel) \
    X(CodeOperator, Pinsel) \
    X(CodeTyp, Pinsel) \
    X(CodeFunktion, Pinsel) \
    X(CodeVariable, Pinsel) \
    X(CodeNamensraum, Pinsel) \
    X(CodeEigenschaft, Pinsel) \
    X(CodeParameter, Pinsel) \
    X(CodeKonstante, Pinsel) \
    X(CodeAufzaehlung, Pinsel) \
    X(CodeSchnittstelle, Pinsel) \
    X(CodeStruktur, Pinsel) \
    X(CodeMakro, Pinsel) \
    X(DatumsklappeFlaeche, Pinsel) \
    X(DatumsklappeRand, Pinsel) \
    X(SegmentAuswahlFlaeche, Pinsel) \
    X(SegmentAuswahlText, Pinsel) \
    X(SegmentPlatzhalterText, Pinsel) \
    X(DiagrammKante, Pinsel) \
    X(DiagrammAuswahl, Pinsel) \
    X(DiagrammHintergrund, Pinsel) \
    X(DialogFlaeche, Pinsel) \
    X(DialogRand, Pinsel) \
    X(DialogFussFlaeche, Pinsel) \
    X(DialogAbdunklung, Pinsel) \
    X(SymbolInfo, Pinsel) \
    X(SymbolWarnung, Pinsel) \
    X(SymbolFehler, Pinsel) \
    X(SymbolFrage, Pinsel) \
    X(DialogKopfbandBlau, Pinsel) \
    X(DialogKopfbandGrau, Pinsel) \
    X(DialogKopfbandGelb, Pinsel) \
    X(DialogKopfbandRot, Pinsel) \
    X(DialogKopfbandGruen, Pinsel) \
    X(DialogKopfbandText, Pinsel) \
    X(DrehknopfFlaecheUeber, Pinsel) \
    X(DrehknopfTrenner, Pinsel) \
    X(FeldRandFokus, Pinsel) \
    X(GriffRand, Pinsel) \
    X(PlatzhalterText, Pinsel) \
    X(FarbflaecheRand, Pinsel) \
    X(Schachbrett1, Pinsel) \
    X(Schachbrett2, Pinsel) \
    X(GitterFlaeche, Pinsel) \
    X(GitterLinie, Pinsel) \
    X(GitterKopf, Pinsel) \
    X(GitterKopfText, Pinsel) \
    X(GitterKopfUeber, Pinsel) \
    X(GitterKopfGedrueckt, Pinsel) \
    X(GitterZeileAbwechselnd, Pinsel) \
    X(KalenderFlaeche, Pinsel) \
    X(KalenderRand, Pinsel) \
    X(KalenderTitelText, Pinsel) \
    X(KalenderWochentagText, Pinsel) \
    X(KalenderTagText, Pinsel) \
    X(KalenderAndererMonatText, Pinsel) \
    X(KalenderTagUeber, Pinsel) \
    X(KalenderTagGedrueckt, Pinsel) \
    X(KalenderAuswahlFlaeche, Pinsel) \
    X(KalenderAuswahlText, Pinsel) \
    X(KalenderAuswahlRand, Pinsel) \
    X(KalenderHeuteFlaeche, Pinsel) \
    X(KalenderHeuteText, Pinsel) \
    X(KalenderHeuteRand, Pinsel) \
    X(KalenderBereichFlaeche, Pinsel) \
    X(KalenderGesperrtText, Pinsel) \
    X(KalenderWocheText, Pinsel) \
    X(KlappknopfTrenner, Pinsel) \
    X(KlappknopfKlappeFlaeche, Pinsel) \
    X(KlappknopfKlappeRand, Pinsel) \
    X(UmschaltknopfAn, Pinsel) \
    X(ZeileUeber, Pinsel) \
    X(ZeileGewaehlt, Pinsel) \
    X(ZeileGewaehltUeber, Pinsel) \
    X(ZeileGewaehltText, Pinsel) \
    X(ZeileFokus, Pinsel) \
    X(ZeileFokusText, Pinsel) \
    X(ZeileMarke, Pinsel) \
    X(KlappFlaeche, Pinsel) \
    X(KlappRand, Pinsel) \
    X(Trennlinie, Pinsel) \
    X(TeilerFlaeche, Pinsel) \
    X(TeilerGriff, Pinsel) \
    X(TeilerUeber, Pinsel) \
    X(TeilerGedrueckt, Pinsel) \
    X(TeilerVorschau, Pinsel) \
    X(TextauswahlFlaeche, Pinsel) \
    X(TextauswahlText, Pinsel) \
    X(TextauswahlFlaecheOhneFokus, Pinsel) \
    X(Verweis, Pinsel) \
    X(VerweisUeber, Pinsel) \
    X(VerweisGedrueckt, Pinsel) \
    X(VerweisBesucht, Pinsel) \
    X(VorschlagFlaeche, Pinsel) \
    X(VorschlagRand, Pinsel) \
    X(VorschlagTrefferText, Pinsel) \
    X(SuchfeldFlaeche, Pinsel) \
    X(SuchfeldRand, Pinsel) \
    X(SuchsymbolFarbe, Pinsel) \
    X(LoeschknopfFarbe, Pinsel) \
    X(WalzeAuswahlFlaeche, Pinsel) \
    X(WalzeAuswahlText, Pinsel) \
    X(WalzeText, Pinsel) \
    X(WalzeTextAus, Pinsel) \
    X(RandUeber, Pinsel) \
    X(SchaltflaecheText, Pinsel) \
    X(TextGedrueckt, Pinsel) \
    X(QuickInfoText, Pinsel) \
    X(LeisteGriff, Pinsel)
// clang-format on
