/*
 * Checks the text side of the input manager, the frame ticks it hands out, and the choice of the
 * mouse cursor. Most tests share one fixture, a window with a single focusable field that records
 * the characters and compositions reaching it. Text follows the focus, so the field must be
 * focused before it receives characters or may publish its input state. The tick tests register
 * participants that log their calls, finish, throw, change the list or close the window in the
 * middle of a round, and compare the resulting order.
 */
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/SichererBereich.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace Zerant::UI::Test {
namespace {

using E = EingabeEreignis;

// The member order matters: fenster is initialised last and calls Aufgebaut, which already uses
// the elements and the counters above it. The listeners capture this, so the fixture must not be
// copied or moved.
struct Textfeld {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100);
    std::shared_ptr<Flaeche> feld = NeueFlaeche("feld", 20, 10, 100, 30);
    std::vector<std::int32_t> zeichen;
    int kompositionen = 0;
    TestFenster fenster{Aufgebaut(), 200, 100};

    // Joins the field to the content and attaches the listeners before the window is opened.
    std::shared_ptr<Flaeche> Aufgebaut()
    {
        inhalt->Fuege(feld);
        feld->SetFocusable(true);
        feld->AddHandler<TextInputEventArgs>(
            UIElement::TextInputEvent(), [this](UIElement&, TextInputEventArgs& e) { zeichen.push_back(e.Zeichen); });
        feld->AddHandler<TextCompositionEventArgs>(
            UIElement::TextCompositionEvent(), [this](UIElement&, TextCompositionEventArgs&) { ++kompositionen; });
        return inhalt;
    }
};

TEST(Texteingabe, an_unhandled_composition_end_commits_its_scalar_values)
{
    Textfeld t;
    t.fenster.Bild();
    ASSERT_TRUE(t.feld->Focus());
    // Beginning and changing a composition produce no characters. The text is committed at the
    // end.
    t.fenster.Sende(E::Komposition(EingabeArt::KompositionBeginn, u"", 0, 0));
    t.fenster.Sende(E::Komposition(EingabeArt::KompositionAenderung, u"ab", 2, 0));
    EXPECT_TRUE(t.zeichen.empty());
    // "ab", a pair and a lone high surrogate.
    const std::u16string text{u'a', u'b', 0xD83D, 0xDE00, 0xD800};
    // The pair 0xD83D 0xDE00 arrives as the one value 0x1F600, and the lone 0xD800 is replaced by
    // 0xFFFD. Five code units thus give four characters.
    t.fenster.Sende(E::Komposition(EingabeArt::KompositionEnde, text, 0, 0));
    EXPECT_EQ(t.zeichen, (std::vector<std::int32_t>{'a', 'b', 0x1F600, 0xFFFD}));
    EXPECT_EQ(t.kompositionen, 3);

    // A handled end commits nothing.
    t.zeichen.clear();
    // Marked as handled in the preview, before the field's own handler, the end event must no
    // longer turn its text into characters.
    t.feld->AddHandler<TextCompositionEventArgs>(
        UIElement::PreviewTextCompositionEvent(), [](UIElement&, TextCompositionEventArgs& e) { e.SetHandled(true); });
    EXPECT_TRUE(t.fenster.Sende(E::Komposition(EingabeArt::KompositionEnde, u"cd", 0, 0)));
    EXPECT_TRUE(t.zeichen.empty());
    // Without focus the root gets the text.
    t.fenster.Eingabe().Fokussiere(nullptr);
    t.fenster.Sende(E::Text('x', ModifierKeys::None, 0));
    EXPECT_TRUE(t.zeichen.empty());
}

TEST(Texteingabe, published_state_follows_the_focus_owner_and_its_transform)
{
    Textfeld t;
    t.fenster.Bild();
    EingabeVerwaltung& v = t.fenster.Eingabe();
    // Reports a caret at (5, 2) in the field, w wide and 20 high. The keyboard value 12 is
    // deliberately outside the enumeration.
    auto melde = [&](double w) {
        v.MeldeTexteingabe(t.feld.get(), true, static_cast<Tastaturart>(12), Eingabeaktion::Senden, false, false, 5,
            2, w, 20);
    };
    // The field does not have the focus yet, so its report is ignored.
    melde(0);
    EXPECT_TRUE(t.fenster.Texteingaben.empty());
    ASSERT_TRUE(t.feld->Focus());
    melde(0);
    // The same state again is not published a second time, which keeps the list at one entry.
    melde(0);
    ASSERT_EQ(t.fenster.Texteingaben.size(), 1u);
    // A reference into the vector, so it must be read before another report appends to it.
    const TexteingabeZustand& z = t.fenster.Texteingaben.back();
    EXPECT_TRUE(z.Aktiv);
    // The caret is given in window coordinates: 20 + 5 and 10 + 2. The unknown keyboard 12 has
    // fallen back to Text.
    EXPECT_EQ(z.Caret, (Graphics::Rect{25, 12, 0, 20}));
    EXPECT_EQ(z.Tastatur, Tastaturart::Text);
    EXPECT_EQ(z.Aktion, Eingabeaktion::Senden);

    // Turned by 90 degrees about its origin: the caret box spans both corners.
    t.feld->SetRenderTransform({0, 1, -1, 0, 0, 0});
    t.fenster.Bild();
    melde(4);
    EXPECT_EQ(t.fenster.Texteingaben.back().Caret, (Graphics::Rect{20 - 22, 10 + 5, 20, 4}));

    // A focus change publishes the inactive state.
    v.Fokussiere(nullptr);
    EXPECT_EQ(t.fenster.Texteingaben.back(), TexteingabeZustand{});
    EXPECT_THROW(v.MeldeTexteingabe(nullptr, false, Tastaturart::Text, Eingabeaktion::Standard, false, false, 0, 0,
                     0, 0),
        ArgumentNullException);
    EXPECT_EQ(TexteingabeZustand{}.ToString().substr(0, 32), "TexteingabeZustand { Aktiv = Fal");
}

TEST(Texteingabe, the_root_pans_a_focused_field_above_the_keyboard)
{
    Textfeld t;
    // Moves the field to 80, so that with its height of 30 it ends at 110, below the window's
    // edge.
    t.feld->Y = 80;
    // The content itself ignores the keyboard, which leaves it to the root to shift everything.
    t.inhalt->SetValue(SichererBereich::TastaturAnpassungProperty(), TastaturAnpassung::Ignorieren);
    t.fenster.Bild();
    ASSERT_TRUE(t.feld->Focus());
    t.fenster.Eingabe().MeldeTexteingabe(
        t.feld.get(), true, Tastaturart::Text, Eingabeaktion::Standard, false, false, 0, 0, 1, 20);
    // Keyboard of 60 over a 100 high window: the field's bottom (110) plus 8
    // must come to 40, clamped to the keyboard's 60.
    t.fenster.Wurzel().SetzeEinzuege(0, 0, 0, 0, 0, 0, 0, 60);
    // The shift takes effect with the next frame. It would need 110 + 8 - 40 = 78, but no more
    // than the keyboard's 60 is allowed.
    t.fenster.Bild();
    EXPECT_EQ(t.fenster.Wurzel().Verschiebung(), 60);
    EXPECT_EQ(t.inhalt->LayoutY(), -60);
    // Without the keyboard the shift goes back to 0.
    t.fenster.Wurzel().SetzeEinzuege(0, 0, 0, 0, 0, 0, 0, 0);
    t.fenster.Bild();
    EXPECT_EQ(t.fenster.Wurzel().Verschiebung(), 0);
}

namespace {
// A clipboard that keeps only its text.
struct Textablage : IHostAblage {
    std::optional<std::string> text;
    bool SchreibeText(const std::string& t) override { text = t; return true; }
    // Stores the plain text and drops the additional formats, so LeseFormat has nothing to return.
    bool SchreibeFormate(const std::string& t, const std::vector<std::pair<std::string, std::string>>&) override
    {
        return SchreibeText(t);
    }
    std::optional<std::string> LeseText() override { return text; }
    std::optional<std::string> LeseFormat(const std::string&) override { return std::nullopt; }
};
}

TEST(Texteingabe, host_services_are_set_on_the_roots_thread_only)
{
    Textfeld t;
    std::shared_ptr<IHostAblage> ablage = std::make_shared<Textablage>();
    t.fenster.Eingabe().SetAblage(ablage);
    EXPECT_EQ(t.fenster.Eingabe().Ablage(), ablage);
    bool abgelehnt = false;
    // The exception is caught inside the thread, because one that left it would end the process.
    // The join makes abgelehnt readable afterwards without a race.
    std::thread([&] {
        try {
            t.fenster.Eingabe().SetMenueleiste(nullptr);
        } catch (const InvalidOperationException&) {
            abgelehnt = true;
        }
    }).join();
    EXPECT_TRUE(abgelehnt);
}

// Logs its name and the time of each tick and asks for runden ticks in all. The log belongs to the
// test and must outlive the participant.
struct Teilnehmer : ITaktTeilnehmer {
    std::string name;
    std::vector<std::string>* log;
    int runden;
    bool wirft = false;
    Teilnehmer(std::string n, std::vector<std::string>* l, int r) : name(std::move(n)), log(l), runden(r) {}
    bool Takt(std::int64_t jetzt) override
    {
        // Written before the throw, so a failing tick shows in the log too.
        log->push_back(name + "@" + std::to_string(jetzt));
        if (wirft)
            throw InvalidOperationException("Takt");
        // True asks for another tick: with runden 2 the first call returns true and the second
        // false.
        return --runden > 0;
    }
};

TEST(Takt, participants_tick_newest_first_and_leave_when_done)
{
    Textfeld t;
    EingabeVerwaltung& v = t.fenster.Eingabe();
    std::vector<std::string> log;
    auto a = std::make_shared<Teilnehmer>("A", &log, 2);
    auto b = std::make_shared<Teilnehmer>("B", &log, 1);
    const int vorher = t.fenster.Anforderungen();
    v.MeldeAnimation(a);
    // Registering the same participant twice has no effect: three calls give two frame requests
    // and two participants.
    v.MeldeAnimation(a);
    v.MeldeAnimation(b);
    EXPECT_EQ(t.fenster.Anforderungen(), vorher + 2);
    EXPECT_EQ(v.Taktteilnehmer(), 2);
    // B was registered last and ticks first. Its one round is used up, so A alone remains.
    t.fenster.Bild(16);
    EXPECT_EQ(log, (std::vector<std::string>{"B@16", "A@16"}));
    EXPECT_EQ(v.Taktteilnehmer(), 1);
    // A's second round is its last, and Takt returns false because nobody is left to tick.
    EXPECT_FALSE(v.Takt(32));
    EXPECT_EQ(v.Taktteilnehmer(), 0);

    // A throwing participant is dropped; the others still tick.
    auto c = std::make_shared<Teilnehmer>("C", &log, 5);
    auto d = std::make_shared<Teilnehmer>("D", &log, 5);
    d->wirft = true;
    v.MeldeAnimation(c);
    v.MeldeAnimation(d);
    log.clear();
    // D throws first, yet C still gets its tick before the exception reaches the caller. D is gone
    // afterwards, which leaves one participant.
    EXPECT_THROW(v.Takt(48), InvalidOperationException);
    EXPECT_EQ(log, (std::vector<std::string>{"D@48", "C@48"}));
    EXPECT_EQ(v.Taktteilnehmer(), 1);
    // Returns true for a participant that was registered, and false the second time.
    EXPECT_TRUE(v.EntferneTaktTeilnehmer(c.get()));
    EXPECT_FALSE(v.EntferneTaktTeilnehmer(c.get()));
    EXPECT_THROW(v.MeldeAnimation(nullptr), ArgumentNullException);
}

// A participant that takes others out, or adds one, during its tick.
struct Entferner : Teilnehmer {
    EingabeVerwaltung* v;
    // Plain pointers that are used to look participants up. The test keeps the objects alive.
    std::vector<const ITaktTeilnehmer*> weg;
    std::shared_ptr<ITaktTeilnehmer> neu;
    Entferner(std::string n, std::vector<std::string>* l, EingabeVerwaltung* e) : Teilnehmer(std::move(n), l, 9), v(e) {}
    bool Takt(std::int64_t jetzt) override
    {
        // The list is changed before the own entry is logged, so a removal takes effect while the
        // round is still running.
        for (const ITaktTeilnehmer* t : weg)
            v->EntferneTaktTeilnehmer(t);
        if (neu)
            v->MeldeAnimation(neu);
        return Teilnehmer::Takt(jetzt);
    }
};

TEST(Takt, removing_or_adding_others_during_a_tick_ticks_each_waiting_one_once)
{
    Textfeld t;
    EingabeVerwaltung& v = t.fenster.Eingabe();
    std::vector<std::string> log;
    auto a = std::make_shared<Teilnehmer>("A", &log, 9);
    auto b = std::make_shared<Teilnehmer>("B", &log, 9);
    auto c = std::make_shared<Teilnehmer>("C", &log, 9);
    auto e = std::make_shared<Entferner>("E", &log, &v);
    auto f = std::make_shared<Teilnehmer>("F", &log, 9);
    for (const auto& x : std::initializer_list<std::shared_ptr<ITaktTeilnehmer>> { a, b, c, e, f })
        v.MeldeAnimation(x);
    // E takes out B (still waiting) and F (already ticked) and adds N.
    e->weg = { b.get(), f.get() };
    // N joins during the round but does not tick in it. Of the round F, E, B, C, A just B is lost,
    // since F had its turn already. A, C, E and N remain, which makes four.
    e->neu = std::make_shared<Teilnehmer>("N", &log, 9);
    v.Takt(16);
    EXPECT_EQ(log, (std::vector<std::string> { "F@16", "E@16", "C@16", "A@16" }));
    EXPECT_EQ(v.Taktteilnehmer(), 4);
    log.clear();
    // In the second round N comes first as the newest. E then removes A and C before their turn,
    // so neither may tick.
    e->weg = { a.get(), c.get() };
    e->neu = nullptr;
    v.Takt(32);
    EXPECT_EQ(log, (std::vector<std::string> { "N@32", "E@32" }));
}

// A participant that closes the window in the middle of a frame.
struct Schliesser : ITaktTeilnehmer {
    Fensterwurzel* wurzel;
    explicit Schliesser(Fensterwurzel* w) : wurzel(w) {}
    bool Takt(std::int64_t) override
    {
        wurzel->LoeseInhalt();
        return false;
    }
};

TEST(Takt, a_participant_closing_the_window_lets_the_frame_finish)
{
    Textfeld t;
    t.fenster.Bild();
    // Puts the mouse over the field, so that there is a hover state to clear when the content
    // disappears.
    t.fenster.Bewege(50, 20);
    t.fenster.Eingabe().MeldeAnimation(std::make_shared<Schliesser>(&t.fenster.Wurzel()));
    t.fenster.Bild(100);
    EXPECT_EQ(t.fenster.Wurzel().Inhalt(), nullptr);
    // The frame has gone on after the tick and found the root under the pointer, and the field has
    // lost its hover flag.
    EXPECT_EQ(t.fenster.Eingabe().ZeigerUeber(1), &t.fenster.Wurzel());
    EXPECT_FALSE(t.feld->IsPointerOver());
}

TEST(Cursorwahl, forced_cursor_of_a_panel_wins_touch_changes_nothing_leaving_gives_arrow)
{
    Textfeld t;
    t.fenster.Bild();
    t.feld->SetCursor(Cursors::Von(CursorArt::IBeam));
    t.fenster.Bewege(50, 20);
    EXPECT_EQ(t.fenster.Eingabe().Cursor(), Cursors::Von(CursorArt::IBeam));
    // The panel lies behind the field, whose own cursor would win. ForceCursor on the next line
    // turns this round, and no further mouse move is needed.
    t.inhalt->SetCursor(Cursors::Von(CursorArt::Hand));
    t.inhalt->SetValue(UIElement::ForceCursorProperty(), true);
    EXPECT_EQ(t.fenster.Eingabe().Cursor(), Cursors::Von(CursorArt::Hand));
    // Once the mouse has left the window, the forced cursor no longer applies and the arrow
    // returns.
    t.fenster.Sende(E::Zeiger(EingabeArt::ZeigerVerlassen, 1, ZeigerArt::Maus, ZeigerTasten::Keine,
        ZeigerTasten::Keine, ModifierKeys::None, 0, 0, 0, 0));
    EXPECT_EQ(t.fenster.Eingabe().Cursor(), Cursors::Arrow());
    // Counts the changes so far, so that the touch at (50, 20), over the same field, can be shown
    // to add none.
    const std::size_t wechsel = t.fenster.Cursorwechsel.size();
    t.fenster.Sende(E::Zeiger(EingabeArt::ZeigerGedrueckt, 9, ZeigerArt::Touch, ZeigerTasten::Links,
        ZeigerTasten::Links, ModifierKeys::None, 0, 50, 20, 1));
    EXPECT_EQ(t.fenster.Cursorwechsel.size(), wechsel);
    EXPECT_EQ(t.fenster.Eingabe().Cursor(), Cursors::Arrow());
}

}
}
