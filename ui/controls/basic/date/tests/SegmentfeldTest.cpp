/*
 * Drives a segment field in a small window through keys, text, wheel, pointer and its automation
 * methods, and compares cell texts, active segment and value. Feldbuehne builds the surroundings
 * for a test: it pins the clock, collects reported exceptions, shows the field and focuses it, and
 * undoes this in its destructor. Typed digits change the cell text first and reach the value when
 * they are complete or committed, so several tests look at both. Rows in one table use a new stage
 * each, while the other tests keep one field and build on its earlier state.
 */
#include "KalenderTestHilfe.h"

#include "base/Exception.h"
#include "base/testing/Allokationszaehler.h"
#include "ui/controls/basic/date/Kalenderdienst.h"
#include "ui/controls/basic/date/Kalenderformat.h"
#include "ui/controls/basic/date/Segmentfeld.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/Zelltext.h"
#include "ui/core/Anwendung.h"
#include "ui/framework/shell/Standardtexte.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// An unknown name throws, so a misspelt row fails at once and doesn't run with some other format.
const std::shared_ptr<const Kalenderformat>& Format(std::string_view name)
{
    for (const auto& f : Kalenderformat::Vorlagen()) {
        if (f->Name() == name)
            return f;
    }
    throw InvalidOperationException("Kein Format");
}

// Reports taken and counted, today pinned to 5 March 2026.
struct Feldbuehne {
    // The members are initialised in the order written here: the clock is pinned before the field
    // is created, and the list of reports exists before the handler that fills it.
    std::shared_ptr<Zeitquelle> alteZeit
        = Kalenderdienst::ErsetzeZeitquelle(std::make_shared<FesteZeit>(DateTime(2026, 3, 5, 12, 0, 0, 0, DateTimeKind::Utc)));
    std::vector<std::string> meldungen;
    // The handler keeps the address of this object, so a stage must stay where it was built and
    // must not be copied or moved.
    EreignisToken token = Anwendung::UnhandledException().Add([this](UnbehandelteAusnahmeEventArgs& e) {
        try {
            std::rethrow_exception(e.Exception());
        } catch (const std::exception& x) {
            meldungen.push_back(x.what());
        }
        e.SetHandled(true);
    });
    std::shared_ptr<Segmentfeld> feld = Neu<Segmentfeld>();
    std::unique_ptr<TestFenster> fenster;

    // The pattern and format come before the value, and the focus comes last, once the field
    // stands in a window. From then on the first editable segment is active and keys reach the
    // field.
    Feldbuehne(std::string_view muster, std::string_view format, DateTime wert)
    {
        feld->SetKalenderformat(Format(format));
        feld->SetMuster(std::string(muster));
        feld->SetWert(wert);
        fenster = std::make_unique<TestFenster>(feld, 400, 40);
        fenster->Bild();
        feld->Focus();
    }
    // The window is closed while the handler is still registered, then the handler goes, because
    // it refers to this object, and finally the previous clock returns.
    ~Feldbuehne()
    {
        fenster.reset();
        Anwendung::UnhandledException().Remove(token);
        Kalenderdienst::ErsetzeZeitquelle(alteZeit);
    }

    // Characters are typed; [Name] presses a key.
    void Gib(std::string_view eingaben)
    {
        static const std::map<std::string, Key, std::less<>> tasten = {{"Enter", Key::Enter}, {"Left", Key::Left},
            {"Right", Key::Right}, {"Up", Key::Up}, {"Down", Key::Down}, {"Home", Key::Home}, {"End", Key::End},
            {"Tab", Key::Tab}};
        for (std::size_t i = 0; i < eingaben.size(); ++i) {
            if (eingaben[i] == '[') {
                const std::size_t ende = eingaben.find(']', i);
                // A name that isn't in the table makes at() throw, so a typing error in a row
                // doesn't pass silently. Afterwards i stands on the closing bracket, and the loop
                // steps past it.
                fenster->Taste(tasten.at(std::string(eingaben.substr(i + 1, ende - i - 1))));
                i = ende;
            } else {
                fenster->Sende(EingabeEreignis::Text(static_cast<unsigned char>(eingaben[i]), ModifierKeys::None, 0));
            }
        }
    }

    // Literals have cells of their own, so the 5th of March 2026 reads "05|.|03|.|2026". The
    // indices used with Aktiv and Zelle count these separators too.
    std::string Texte() const
    {
        std::string s;
        for (std::int32_t i = 0; i < feld->Zellenanzahl(); ++i)
            s += (i ? "|" : "") + feld->Zelle(i)->Zelltext().Text();
        return s;
    }
};

// The text is day first, such as "05.03.2026 00:00:00". Comparing texts lets a failed row show
// both dates in readable form.
std::string Iso(DateTime d) { return d.ToString(); }

// Each row: the pattern and format, the start value, what is typed and
// pressed, the cell texts, the active segment and the value after it.
TEST(Segmentfeld, typing_keys_and_lock_follow_the_records)
{
    const DateTime tag(2026, 3, 5);
    // Same day and month as tag but another year, so a typed year that was taken over can be told
    // from one that is still pending.
    const DateTime frueher(2010, 3, 5);
    const DateTime zeit(2026, 3, 5, 9, 15, 0);
    struct Fall {
        std::string muster, format;
        DateTime wert;
        bool gesperrt;
        std::string eingaben, texte;
        std::int32_t aktiv;
        DateTime erwartet;
    };
    // A digit waits while another could follow: 2 may become 25, but no day starts with 4, so 4 is
    // complete and the field moves on. In the month, 13 is impossible, so the 3 starts afresh and
    // gives March. A year waits for four digits or a commit: "202" shows 0202 while the value
    // stays 2010. With today at 5 March 2026 the two-digit window starts on 5 March 1946, so 46
    // means 1946 for 5 March but 2046 for 4 March.
    const std::vector<Fall> faelle = {
        {"dd.MM.yyyy", "de-CH", tag, false, "", "05|.|03|.|2026", 0, tag},
        {"dd.MM.yyyy", "de-CH", tag, false, "2", "02|.|03|.|2026", 0, DateTime(2026, 3, 2)},
        {"dd.MM.yyyy", "de-CH", tag, false, "25", "25|.|03|.|2026", 2, DateTime(2026, 3, 25)},
        {"dd.MM.yyyy", "de-CH", tag, false, "4", "04|.|03|.|2026", 2, DateTime(2026, 3, 4)},
        {"dd.MM.yyyy", "de-CH", tag, false, "0", "05|.|03|.|2026", 0, tag},
        {"dd.MM.yyyy", "de-CH", tag, false, "07", "07|.|03|.|2026", 2, DateTime(2026, 3, 7)},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Right]1", "05|.|01|.|2026", 2, DateTime(2026, 1, 5)},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Right]13", "05|.|03|.|2026", 4, tag},
        {"dd.MM.yyyy", "de-CH", frueher, false, "[Right][Right]202", "05|.|03|.|0202", 4, frueher},
        {"dd.MM.yyyy", "de-CH", frueher, false, "[Right][Right]2026", "05|.|03|.|2026", 4, tag},
        {"dd.MM.yyyy", "de-CH", frueher, false, "[Right][Right]26[Enter]", "05|.|03|.|2026", 4, tag},
        {"dd.MM.yyyy", "de-CH", frueher, false, "[Right][Right]0000", "05|.|03|.|2010", 4, frueher},
        // Two-digit years fill the century from 80 years before today.
        {"dd.MM.yy", "de-CH", tag, false, "[Right][Right]45", "05|.|03|.|45", 4, DateTime(2045, 3, 5)},
        {"dd.MM.yy", "de-CH", tag, false, "[Right][Right]46", "05|.|03|.|46", 4, DateTime(1946, 3, 5)},
        {"dd.MM.yy", "de-CH", DateTime(2026, 3, 4), false, "[Right][Right]46", "04|.|03|.|46", 4, DateTime(2046, 3, 4)},
        {"dd.MM.yy", "de-CH", tag, false, "[Right][Right]7[Left]", "05|.|03|.|07", 2, DateTime(2007, 3, 5)},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Right][Right][Up]", "05|.|03|.|2027", 4, DateTime(2027, 3, 5)},
        {"dd.MM.yyyy", "de-CH", DateTime(9999, 3, 5), false, "[Right][Right][Up]", "05|.|03|.|9999", 4,
            DateTime(9999, 3, 5)},
        {"dd.MM.yyyy", "de-CH", DateTime(2024, 2, 10), false, "[End]", "29|.|02|.|2024", 0, DateTime(2024, 2, 29)},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Home][Down]", "31|.|03|.|2026", 0, DateTime(2026, 3, 31)},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Right][Right][Right][Tab]", "05|.|03|.|2026", 4, tag},
        {"dd.MM.yyyy", "de-CH", tag, false, "[Left]x", "05|.|03|.|2026", 0, tag},
        {"HH:mm", "de-CH", DateTime(2026, 3, 5, 10, 59, 0), false, "[Right][Up]", "10|:|00", 2, DateTime(2026, 3, 5, 10, 0, 0)},
        {"HH:mm", "de-CH", zeit, false, "3", "03|:|15", 2, DateTime(2026, 3, 5, 3, 15, 0)},
        {"HH:mm", "de-CH", zeit, false, "17", "17|:|15", 2, DateTime(2026, 3, 5, 17, 15, 0)},
        {"MMMM", "de-CH", tag, false, "j", "Januar", 0, DateTime(2026, 1, 5)},
        {"MMMM", "de-CH", tag, false, "jux", "Juni", 0, DateTime(2026, 6, 5)},
        {"MMMM", "de-CH", tag, false, "mai", "Mai", 0, DateTime(2026, 5, 5)},
        {"MMM", "de-CH", tag, false, "d", "Dez", 0, DateTime(2026, 12, 5)},
        {"h:mm tt", "en-US", zeit, false, "[Right][Right]p", "9|:|15| |PM", 4, DateTime(2026, 3, 5, 21, 15, 0)},
        {"h:mm tt", "en-US", zeit, false, "[Right][Right]x[Up]", "9|:|15| |PM", 4, DateTime(2026, 3, 5, 21, 15, 0)},
        {"h:mm tt", "en-US", zeit, false, "12", "12|:|15| |AM", 2, DateTime(2026, 3, 5, 0, 15, 0)},
        // The German designators are empty: only A and P choose.
        {"HH tt", "de-CH", DateTime(2026, 3, 5, 21, 0, 0), false, "[Right]a", "09| |", 2, DateTime(2026, 3, 5, 9, 0, 0)},
        {"dddd, d.M.", "de-CH", tag, false, "[Left]9", "Montag|, |9|.|3|.", 4, DateTime(2026, 3, 9)},
        {"dd.MM.yyyy", "de-CH", tag, true, "7[Up][Down][Home][End][Right]", "05|.|03|.|2026", 2, tag},
        {"dd.MM.yyyy", "de-CH", tag, true, "[Right][Right][Left]1", "05|.|03|.|2026", 2, tag},
    };
    for (const Fall& f : faelle) {
        Feldbuehne b(f.muster, f.format, f.wert);
        // Set after the stage has filled in the start value. The lock stops changes but not
        // movement: in the locked rows [Right] still reaches index 2.
        b.feld->SetIstGesperrt(f.gesperrt);
        b.Gib(f.eingaben);
        EXPECT_EQ(b.Texte(), f.texte) << f.muster << " " << f.eingaben;
        EXPECT_EQ(b.feld->Aktiv(), f.aktiv) << f.muster << " " << f.eingaben;
        EXPECT_EQ(Iso(b.feld->Wert()), Iso(f.erwartet)) << f.muster << " " << f.eingaben;
        EXPECT_TRUE(b.meldungen.empty());
    }
}

TEST(Segmentfeld, automation_operations)
{
    Feldbuehne b("dddd dd.MMM.yyyy tt", "de-CH", DateTime(2026, 3, 5));
    auto& f = *b.feld;
    // Wochentag, " ", Tag, ".", Monatsname, ".", Jahr, " ", Tageszeit.
    struct Fall {
        std::int32_t index;
        std::optional<std::string_view> text;
        std::string wert;
    };
    // The rows share one field, and each starts from the value the previous one left. Blanks and
    // tabs around the text are dropped, and month names match in either length and in any case. A
    // sign, a cut-off name like "Dezembe", no text, a part that can't be edited or an index
    // outside the pattern leaves the value alone.
    const std::vector<Fall> faelle = {
        {4, " MÄRZ ", "05.03.2026 00:00:00"},
        {4, "Aug", "05.08.2026 00:00:00"},
        {4, "7", "05.07.2026 00:00:00"},
        {4, "-7", "05.07.2026 00:00:00"},
        {4, "Dezembe", "05.07.2026 00:00:00"},
        {4, std::nullopt, "05.07.2026 00:00:00"},
        {2, "31", "31.07.2026 00:00:00"},
        {2, "99999999999999999999", "31.07.2026 00:00:00"},
        {6, "+2027", "31.07.2026 00:00:00"},
        {6, "\t2024 ", "31.07.2024 00:00:00"},
        {0, "1", "31.07.2024 00:00:00"},
        {1, "1", "31.07.2024 00:00:00"},
        {8, "", "31.07.2024 00:00:00"},
        {8, "1", "31.07.2024 12:00:00"},
        {9, "1", "31.07.2024 12:00:00"},
        {-1, "1", "31.07.2024 12:00:00"},
    };
    for (const Fall& c : faelle) {
        f.SetzeSegmentText(c.index, c.text);
        EXPECT_EQ(f.Wert().ToString(), c.wert) << c.index << " " << c.text.value_or("(nichts)");
    }

    // Positions count from 1 and only over the editable segments: day, month, year and half of the
    // day make 4. The weekday can't be edited and gets 0, the year at index 6 gets 3.
    std::int32_t anzahl = 0;
    EXPECT_EQ(f.Position(0, anzahl), 0);
    EXPECT_EQ(anzahl, 4);
    EXPECT_EQ(f.Position(6, anzahl), 3);
    EXPECT_EQ(f.Position(8, anzahl), 4);
    EXPECT_EQ(f.Zahl(4), 7);
    EXPECT_EQ(f.Zahl(8), 1);
    // An index beyond the parts is answered with a neutral value, here 0 and below an empty text,
    // and not with an exception.
    EXPECT_EQ(f.Zahl(40), 0);
    EXPECT_EQ(f.TextVon(0), "Mittwoch");
    EXPECT_EQ(f.TextVon(5), ".");
    EXPECT_EQ(f.TextVon(32), "");
    std::int32_t mi = -1, ma = -1;
    f.Bereich(2, mi, ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(1, 31));
    // Without bounds the year range is that of the calendar. With them it narrows to the years
    // they lie in, which is what automation is then told.
    f.SetMinimum(DateTime(2020, 1, 1));
    f.SetMaximum(DateTime(2030, 1, 1));
    f.Bereich(6, mi, ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(2020, 2030));
    f.Bereich(99, mi, ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(0, 0));

    // Activating commits a typed year and focuses the field.
    f.Aktiviere(6);
    b.Gib("21");
    EXPECT_EQ(f.TextVon(6), "0021");
    f.Aktiviere(2);
    EXPECT_EQ(f.Aktiv(), 2);
    EXPECT_EQ(f.Wert().Year(), 2021);
    // The weekday can't become active, so the day stays active and nothing else happens.
    f.Aktiviere(0);
    EXPECT_EQ(f.Aktiv(), 2);
    // A number below the range is raised to its lower end, so day 0 becomes the 1st.
    f.SetzeSegment(2, 0);
    EXPECT_EQ(f.Wert().Day(), 1);
    f.SetzeSegment(0, 3);
    EXPECT_EQ(f.Wert().Day(), 1);
    EXPECT_TRUE(b.meldungen.empty());
}

TEST(Segmentfeld, crossed_bounds_keep_the_minimum)
{
    Feldbuehne b("dd.MM.yyyy", "de-CH", DateTime(2026, 3, 5));
    auto& f = *b.feld;
    // Raising the minimum already moves the value from 5 March to 1 May. The maximum that follows
    // lies before the minimum, and in such a conflict the minimum wins.
    f.SetMinimum(DateTime(2026, 5, 1));
    f.SetMaximum(DateTime(2026, 1, 1));
    EXPECT_EQ(f.Wert(), DateTime(2026, 5, 1));
    // The inputs run one after another on the same field, going through day, month and year.
    // Whatever they produce is clamped back to the one date left.
    for (const char* eingabe : {"[Up]", "[Down]", "[End]", "[Right]12", "[Right]2099[Enter]"}) {
        b.Gib(eingabe);
        EXPECT_EQ(f.Wert(), DateTime(2026, 5, 1)) << eingabe;
    }
    f.SetWert(DateTime(1, 1, 1));
    EXPECT_EQ(f.Wert(), DateTime(2026, 5, 1));
    std::int32_t mi = 0, ma = 0;
    // With crossed bounds the range of the year shrinks to the minimum's year and doesn't turn
    // upside down.
    f.Bereich(4, mi, ma);
    EXPECT_EQ(std::pair(mi, ma), std::pair(2026, 2026));

    // Ordinary bounds clamp what the keys give.
    f.SetMaximum(DateTime(2026, 6, 15));
    f.Aktiviere(0);
    b.Gib("[End]");
    EXPECT_EQ(f.Wert(), DateTime(2026, 5, 31));
    f.Aktiviere(2);
    // The first step leads from 31 May into June and is cut to the 15th by the maximum. The second
    // would reach July and is clamped to the same day.
    b.Gib("[Up][Up]");
    EXPECT_EQ(f.Wert(), DateTime(2026, 6, 15));

    // New bounds clamp an empty field's value but leave it empty.
    f.SetIstLeer(true);
    f.SetMaximum(DateTime(2026, 6, 1));
    EXPECT_TRUE(f.IstLeer());
    EXPECT_EQ(f.Wert(), DateTime(2026, 6, 1));
    EXPECT_EQ(b.Texte(), "--|.|--|.|--");
}

TEST(Segmentfeld, overflow_nesting_and_failing_callbacks_are_reported)
{
    std::string muster;
    // Alternating letters make 33 runs of one letter, just one part more than the field shows.
    for (int i = 0; i < 33; ++i)
        muster += i % 2 ? "m" : "H";
    Feldbuehne b("dd", "de-CH", DateTime(2026, 3, 5, 10, 0, 0));
    auto& f = *b.feld;
    f.SetMuster(muster);
    EXPECT_EQ(f.Zellenanzahl(), 32);
    EXPECT_EQ(b.meldungen, std::vector<std::string>{"Das Muster hat mehr als 32 Teile; gezeigt werden die ersten 32."});
    // Setting the same pattern again is reported again, so the count goes to 2.
    f.SetMuster(muster);
    EXPECT_EQ(b.meldungen.size(), 2u);

    b.meldungen.clear();
    f.SetMuster("dd.MM.yyyy");
    int aufrufe = 0;
    // The callback changes the value and thereby raises itself again. It runs 8 times, from 1
    // March to 9 March. The notification for the last change is dropped and reported once, but the
    // change itself stays.
    f.SetWertGeaendert([&](Segmentfeld& s) {
        ++aufrufe;
        s.SetWert(s.Wert().AddDays(1));
    });
    f.SetWert(DateTime(2026, 3, 1));
    EXPECT_EQ(aufrufe, 8);
    EXPECT_EQ(b.meldungen,
        std::vector<std::string>{"WertGeaendert wurde 8-mal verschachtelt ausgelöst; die weiteren Meldungen entfallen."});
    EXPECT_EQ(f.Wert(), DateTime(2026, 3, 9));

    b.meldungen.clear();
    // The value is set before the owner is told, so an exception from the owner is reported and
    // doesn't undo the step from 9 to 10 March.
    f.SetWertGeaendert([](Segmentfeld&) { throw InvalidDataException("Besitzer scheitert"); });
    b.Gib("[Up]");
    EXPECT_EQ(f.Wert(), DateTime(2026, 3, 10));
    EXPECT_EQ(b.meldungen, std::vector<std::string>{"Besitzer scheitert"});
}

TEST(Segmentfeld, empty_focus_colours_wheel_and_pointer)
{
    Feldbuehne b("dd.MM.yyyy", "de-CH", DateTime(2026, 3, 5));
    auto& f = *b.feld;
    int aufrufe = 0;
    f.SetWertGeaendert([&](Segmentfeld&) { ++aufrufe; });
    // Reads only what the field has set on the cell itself. A null result means there is no local
    // colour and the cell falls back to what it inherits or defaults to.
    const auto farbe = [&](std::int32_t i) {
        std::shared_ptr<const Graphics::Brush> p;
        f.Zelle(i)->TryReadLocalValue(TextElement::ForegroundProperty(), p);
        return p;
    };
    const auto suche = [&](const RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>& k) {
        std::shared_ptr<const Graphics::Brush> p;
        f.TryFindResource(k, p);
        return p;
    };
    // Guards the comparisons below: if the resource were missing, both sides could be null and
    // would count as equal.
    ASSERT_NE(suche(ThemeFarben::SegmentAuswahlFlaeche()), nullptr);
    EXPECT_EQ(f.Zelle(0)->Background(), suche(ThemeFarben::SegmentAuswahlFlaeche()));
    EXPECT_EQ(farbe(0), suche(ThemeFarben::SegmentAuswahlText()));
    EXPECT_EQ(farbe(2), nullptr);

    f.SetIstLeer(true);
    EXPECT_EQ(b.Texte(), "--|.|--|.|--");
    EXPECT_EQ(farbe(2), suche(ThemeFarben::SegmentPlatzhalterText()));
    EXPECT_EQ(farbe(1), nullptr);
    // An unchanged value still fills an empty field and tells the owner.
    f.SetWert(f.Wert());
    EXPECT_FALSE(f.IstLeer());
    EXPECT_EQ(aufrufe, 1);
    EXPECT_EQ(farbe(2), nullptr);

    // Losing focus commits the typed year and drops the highlight.
    f.Aktiviere(4);
    b.Gib("19");
    // Takes the focus away without giving it to another control. The pending 19 is committed on
    // the way out and becomes 2019.
    b.fenster->Eingabe().Fokussiere(nullptr);
    EXPECT_EQ(f.Wert().Year(), 2019);
    EXPECT_EQ(f.Zelle(4)->Background(), nullptr);

    f.SetIsEnabled(false);
    EXPECT_EQ(farbe(0), suche(ThemeFarben::TextAus()));
    f.SetIsEnabled(true);
    // The field has lost the focus by now, so the first cell returns to no local colour and not to
    // the highlight.
    EXPECT_EQ(farbe(0), nullptr);

    // The wheel spins the active segment; a press on a cell activates it.
    b.fenster->Bild();
    f.Focus();
    // The pointer at 5,5 is over the day cell, yet the year turns, because the wheel acts on the
    // active segment and not on the one below the pointer.
    b.fenster->Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 5, 5, 0, 1));
    EXPECT_EQ(f.Wert().Year(), 2020);
    b.fenster->Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 5, 5, 0, -1));
    b.fenster->Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 5, 5, 0, -1));
    EXPECT_EQ(f.Wert().Year(), 2018);
    // The widths of the day and the first dot lead to the edge of the month cell, and 2 more are
    // inside it. Four less is on the dot, and pressing a literal leaves the active segment as it
    // is.
    const double x = f.Zelle(0)->RenderWidth() + f.Zelle(1)->RenderWidth() + 2;
    b.fenster->Druecke(x, 20);
    EXPECT_EQ(f.Aktiv(), 2);
    b.fenster->Druecke(x - 4, 20);
    EXPECT_EQ(f.Aktiv(), 2);
    // Shortcuts are no input.
    b.fenster->Sende(EingabeEreignis::Text('7', ModifierKeys::Control, 0));
    b.fenster->Taste(Key::Up, ModifierKeys::Alt);
    EXPECT_EQ(f.Wert().Month(), 3);

    // Right to left, Left steps to the next segment.
    f.SetFlowDirection(FlowDirection::RightToLeft);
    f.Aktiviere(0);
    b.Gib("[Left]");
    EXPECT_EQ(f.Aktiv(), 2);
    // One step leads back to the day. The second finds no earlier editable segment and stays
    // there, without wrapping round.
    b.Gib("[Right][Right]");
    EXPECT_EQ(f.Aktiv(), 0);
}

// Changing the value allocates nothing in the field; drawing the changed
// cell's text is the cell's business.
TEST(Segmentfeld, editing_allocates_nothing)
{
    Feldbuehne b("dd.MM.yyyy HH:mm", "de-CH", DateTime(2026, 3, 5, 10, 15, 0));
    auto& f = *b.feld;
    const std::int32_t minuten[] = {3, 34, 1, 12};
    // Runs the four minute values once before counting, so that memory needed on first use isn't
    // charged to the edits measured below.
    for (std::int32_t m : minuten)
        f.SetzeSegment(8, m);
    const long vorher = Zerant::Test::Allokationen();
    // Goes through both ways of setting, by number and by text, including text that has to be
    // trimmed. The last round uses minuten[3], which is the 12 expected at the end.
    for (int i = 0; i < 8; ++i) {
        f.SetzeSegment(8, minuten[i % 4]);
        f.SetzeSegmentText(i % 2 ? 2 : 4, i % 2 ? " 7 " : "3");
    }
    EXPECT_EQ(Zerant::Test::Allokationen() - vorher, 0);
    EXPECT_EQ(f.TextVon(8), "12");
}

// The current format changes on the thread that changed the language: there
// the field is left alone (typing goes on); on its own thread it rebuilds.
TEST(Segmentfeld, follows_the_current_format_on_its_own_thread_only)
{
    Feldbuehne b("dd.MM.yyyy", "de-CH", DateTime(2010, 3, 5));
    auto& f = *b.feld;
    // Without a format and a pattern of its own the field follows the current one, which is what
    // the event raised below concerns.
    f.SetKalenderformat(nullptr);
    f.SetMuster(std::nullopt);
    // Copied into a string, because the rebuild further down may replace the text the field refers
    // to.
    const std::string muster(f.WirksamesMuster());
    // The current format is not fixed by the test, so the active segment is picked at run time. A
    // year is preferred, as a single digit stays pending there.
    f.Aktiviere(Segmente::IstJahr(f.Teil(f.Anzahl() - 1).Art) ? f.Anzahl() - 1 : 0);
    const std::int32_t aktiv = f.Aktiv();
    b.Gib("1");
    const std::string getippt = f.TextVon(aktiv);
    // Joined before anything is read, so the checks don't race with the other thread. They must
    // find the typed digit untouched in the field and in its cell.
    std::thread([] { Standardtexte::SpracheGeaendert().Raise(); }).join();
    EXPECT_EQ(f.TextVon(aktiv), getippt);
    EXPECT_EQ(f.Zelle(aktiv)->Zelltext().Text(), getippt);
    // Now on the field's own thread: the pattern and the active segment survive the rebuild, but
    // the pending digit is gone from the display.
    Standardtexte::SpracheGeaendert().Raise();
    EXPECT_EQ(f.WirksamesMuster(), muster);
    EXPECT_EQ(f.Aktiv(), aktiv);
    EXPECT_NE(f.TextVon(aktiv), getippt);
}

}
}
