/*
 * Tests keyboard and text input of the Wayland host at three depths: text-input batches, caret
 * conversion and xkb keymaps as plain objects, then the connection's handlers called directly
 * beside a scripted compositor, and last real keys through weston. Input records are collected in
 * order and compared as whole sequences of lines or as the text they add up to. Keymaps come from
 * libxkbcommon as text in a memfd, whose descriptor passes to the code under test. Key records
 * reach a window only after a keyboard enter has named its surface, and what a compositor sends
 * arrives only while the test runs loop turns.
 */
#include "ui/hosts/linux/wayland/WaylandFenster.h"
#include "ui/hosts/linux/wayland/WaylandTexteingabe.h"
#include "ui/hosts/linux/wayland/WaylandVerbindung.h"
#include "ui/hosts/linux/wayland/XkbTastatur.h"

#include "base/Exception.h"
#include "base/Utf.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/tests/Testcompositor.h"
#include "ui/hosts/linux/tests/WaylandRunden.h"
#include "ui/hosts/linux/tests/Weston.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;

namespace {

using Aufzeichnung = std::vector<EingabeEreignis>;

// Joins the Text records alone, each holding one code point, into UTF-8. Composition text and key
// records are left out, so an empty result means that nothing was typed, not that nothing
// happened.
std::string Text(const Aufzeichnung& a)
{
    std::string t;
    for (const auto& e : a) {
        if (e.Art == EingabeArt::Text)
            Zerant::AnhaengenUtf8(t, static_cast<char32_t>(e.Zeichen));
    }
    return t;
}

// A compact line per record, for comparing whole sequences.
std::string Zeile(const EingabeEreignis& e)
{
    switch (e.Art) {
    case EingabeArt::KompositionBeginn:
        return "beginn";
    case EingabeArt::KompositionAenderung:
        // The text is printed as UTF-8, but the cursor stays a UTF-16 index: "éa" with the cursor
        // at its end prints 2, although the text has three bytes.
        return "vorlaeufig " + Zerant::Utf16ZuUtf8(e.KompositionsText) + " " + std::to_string(e.KompositionsCursor);
    case EingabeArt::KompositionEnde:
        return "ende " + Zerant::Utf16ZuUtf8(e.KompositionsText);
    case EingabeArt::Text:
        return "text " + std::to_string(e.Zeichen);
    // Other kinds keep their number, so an unexpected record makes a sequence comparison fail
    // instead of vanishing from it.
    default:
        return "art " + std::to_string(static_cast<int>(e.Art));
    }
}

std::vector<std::string> Zeilen(const Aufzeichnung& a)
{
    std::vector<std::string> z;
    for (const auto& e : a)
        z.push_back(Zeile(e));
    return z;
}

// The compositor's keymap as libxkbcommon writes it for a layout, in a
// memfd as a compositor hands it over.
struct Plantext {
    std::string text;
    // Compiles the layout with libxkbcommon and keeps the keymap as text. When the library does
    // not load or the layout gives no keymap, text stays empty, which the tests check before they
    // use it.
    explicit Plantext(const char* layout)
    {
        void* b = ::dlopen("libxkbcommon.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!b)
            return;
        // Stands in for xkb_rule_names of the library's header, which is not included here. The
        // library reads it by position, so the five pointers must keep this order.
        struct Namen {
            const char *rules, *model, *layout, *variant, *options;
        };
        // The function types are written out by hand against void pointers. The compiler cannot
        // check them, so they must match the library's C signatures.
        auto neu = reinterpret_cast<void* (*)(int)>(::dlsym(b, "xkb_context_new"));
        auto ausNamen = reinterpret_cast<void* (*)(void*, const Namen*, int)>(::dlsym(b, "xkb_keymap_new_from_names"));
        auto alsText = reinterpret_cast<char* (*)(void*, int)>(::dlsym(b, "xkb_keymap_get_as_string"));
        auto planWeg = reinterpret_cast<void (*)(void*)>(::dlsym(b, "xkb_keymap_unref"));
        auto kontextWeg = reinterpret_cast<void (*)(void*)>(::dlsym(b, "xkb_context_unref"));
        void* k = neu(0);
        const Namen n{ "evdev", "pc105", layout, "", "" };
        void* plan = k ? ausNamen(k, &n, 0) : nullptr;
        if (plan) {
            // The 1 asks for the text format version 1, the same number the tests later announce
            // as the keymap's format. The returned string belongs to the caller, so it is copied
            // and then freed.
            char* t = alsText(plan, 1);
            text = t;
            std::free(t);
            // Keymap and context are released while the library is still loaded; after dlclose
            // these function pointers may no longer be called.
            planWeg(plan);
        }
        if (k)
            kontextWeg(k);
        ::dlclose(b);
    }
    // A descriptor of the text and a NUL; size is what to announce.
    int Fd(std::size_t* groesse = nullptr) const
    {
        // Each call makes a new file, because a descriptor handed to Plan is closed there and
        // cannot serve a second time.
        const int fd = ::memfd_create("plan", MFD_CLOEXEC);
        EXPECT_EQ(::write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
        if (groesse)
            *groesse = text.size() + 1;
        return fd;
    }
};

// F_GETFD fails on a closed descriptor. The kernel gives out the lowest free number again, so ask
// right after the call under test, before anything else opens a file.
bool Offen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

using Umgebung = Zerant::Test::GesetzteUmgebung;

// Evdev codes name key positions, not characters: 13 is the dead acute only under the German
// layout. X keycodes are 8 higher, so the same key is 21 for xdotool below.
constexpr std::uint32_t kA = 30, kE = 18, kQ = 16, kAkut = 13, kLinksShift = 42;

}

TEST(TextEingabeV3, a_batch_becomes_composition_and_text_records)
{
    struct Fall {
        const char* name;
        // Within one batch the commit is applied before the preedit: with a composition running,
        // commit "a" and preedit "b" give "ende a", "beginn", "vorlaeufig b 1".
        std::optional<std::string> vorlaeufig, uebernahme;
        // A byte offset into the UTF-8 preedit, while the expected lines hold a UTF-16 index. Byte
        // 1 lies inside the é and falls back to 0, 99 in "ab" is cut to 2, and -1 means the end.
        std::int32_t marke;
        bool laeuft;
        std::vector<std::string> erwartet;
    };
    // "éa": é takes two bytes, so byte 3 is after the a, index 2.
    const std::vector<Fall> faelle = {
        { "preedit", "\xc3\xa9" "a", std::nullopt, 3, false, { "beginn", "vorlaeufig \xc3\xa9" "a 2" } },
        { "cursor inside a character", "\xc3\xa9" "a", std::nullopt, 1, false, { "beginn", "vorlaeufig \xc3\xa9" "a 0" } },
        { "no cursor: at the end", "xy", std::nullopt, -1, false, { "beginn", "vorlaeufig xy 2" } },
        { "cursor past the end", "ab", std::nullopt, 99, false, { "beginn", "vorlaeufig ab 2" } },
        { "commit without composition", std::nullopt, "hi", -1, false, { "text 104", "text 105" } },
        { "commit ends a composition", std::nullopt, "hi", -1, true, { "ende hi" } },
        { "commit first, then the new preedit", "b", "a", 1, true, { "ende a", "beginn", "vorlaeufig b 1" } },
        { "neither ends the composition", std::nullopt, std::nullopt, -1, true, { "ende " } },
        { "an empty preedit ends it too", "", std::nullopt, 0, true, { "ende " } },
        { "neither and nothing running", std::nullopt, std::nullopt, -1, false, {} },
    };
    for (const auto& f : faelle) {
        Aufzeichnung a;
        Kompositionsfolge folge([&](const EingabeEreignis& e) { a.push_back(e); });
        // Starts a composition for the cases that need one. Its own records are cleared right
        // after, so only those of the batch are compared.
        if (f.laeuft)
            folge.Vorlaeufig(u"z", -1, 1);
        a.clear();
        TextEingabeV3 stand{ f.vorlaeufig, f.uebernahme, f.marke };
        stand.Fertig(&folge, 7);
        EXPECT_EQ(Zeilen(a), f.erwartet) << f.name;
        // Fertig uses the batch up: both strings are gone and the cursor is back at -1. Otherwise
        // the next Fertig would apply the same text again.
        EXPECT_FALSE(stand.Vorlaeufig || stand.Uebernahme) << f.name;
        EXPECT_EQ(stand.Marke, -1) << f.name;
    }
}

TEST(TextEingabeV3, leaving_drops_the_batch_and_a_missing_sequence_fails)
{
    Aufzeichnung a;
    Kompositionsfolge folge([&](const EingabeEreignis& e) { a.push_back(e); });
    TextEingabeV3 stand{ "x", std::nullopt, 1 };
    stand.Fertig(&folge, 1);
    // This second batch never gets its Fertig. Verlassen must drop "y" and "z" and end the running
    // "x" with empty text, so neither string shows up in the records.
    stand = { "y", "z", 0 };
    stand.Verlassen(&folge, 2);
    EXPECT_EQ(Zeilen(a), (std::vector<std::string>{ "beginn", "vorlaeufig x 1", "ende " }));
    EXPECT_FALSE(stand.Vorlaeufig || stand.Uebernahme);
    // An empty batch with no composition running gives no record, so the count stays at 3.
    stand.Fertig(&folge, 3);
    EXPECT_EQ(a.size(), 3u) << "nothing left of the dropped batch";
    EXPECT_THROW(stand.Fertig(nullptr, 0), Zerant::ArgumentNullException);
    EXPECT_THROW(stand.Verlassen(nullptr, 0), Zerant::ArgumentNullException);
}

TEST(WaylandTexteingabe, coordinates_round_halves_to_even_within_a_million)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 2.5 and 3.5 tell the rounding apart: halves go to the even neighbour, giving 2 and 4, where
    // std::round would give 3 and 4. NaN and both infinities become 0, while finite values are cut
    // to plus or minus 1000000, since converting a double outside the integer's range is
    // undefined.
    const std::pair<double, std::int32_t> faelle[] = { { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { 10.49, 10 },
        { nan, 0 }, { inf, 0 }, { -inf, 0 }, { 2e6, 1000000 }, { -1e300, -1000000 } };
    for (auto [wert, erwartet] : faelle)
        EXPECT_EQ(WaylandTexteingabe::Ganzzahl(wert), erwartet) << wert;
}

TEST(WaylandTexteingabe, requests_follow_the_state)
{
    using A = WaylandTexteingabe::Anfrage;
    // The first number is the request's opcode in text-input-v3: 1 enable, 2 disable, 5
    // set_content_type, 6 set_cursor_rectangle, 7 commit. The last is how many of the arguments
    // count. A commit closes each non-empty list, because the protocol holds the other requests
    // back until then.
    const A enable{ 1, {}, 0 }, disable{ 2, {}, 0 }, inhalt{ 5, { 0, 0 }, 2 }, commit{ 7, {}, 0 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Fall {
        const char* name;
        bool aktiv, an;
        // The rectangle goes out in whole numbers with a width of at least 1: { 10.5, 20.5, 0, 16
        // } becomes 10, 20, 1, 16. A caret with NaN leaves out request 6, but the others are still
        // sent.
        Graphics::Rect caret;
        std::vector<A> erwartet;
    };
    const std::vector<Fall> faelle = {
        { "switched on", true, false, { 10.5, 20.5, 0, 16 }, { enable, inhalt, { 6, { 10, 20, 1, 16 }, 4 }, commit } },
        { "already on", true, true, { 1, 2, 3, 4 }, { inhalt, { 6, { 1, 2, 3, 4 }, 4 }, commit } },
        { "caret at NaN", true, false, { nan, 5, 1, 1 }, { enable, inhalt, commit } },
        { "switched off", false, true, { 1, 2, 3, 4 }, { disable, commit } },
        { "stays off", false, false, { 1, 2, 3, 4 }, {} },
    };
    for (const auto& f : faelle) {
        // Anfragen reads this flag as the state so far and writes the new one back, so each case
        // works on its own copy.
        bool an = f.an;
        EXPECT_EQ(WaylandTexteingabe::Anfragen(f.aktiv, f.caret, an), f.erwartet) << f.name;
        EXPECT_EQ(an, f.aktiv) << f.name;
    }
}

TEST(XkbTastatur, the_locale_comes_from_the_first_nonempty_variable)
{
    struct Fall {
        const char *lcAll, *lcCtype, *lang, *erwartet;
    };
    // The order is LC_ALL, LC_CTYPE, LANG. An empty value counts like a missing one: in the second
    // row "" gives way to fr_FR, and in the last, where nothing is left, the answer is "C".
    const Fall faelle[] = { { "de_DE.UTF-8", "fr_FR", "C.UTF-8", "de_DE.UTF-8" }, { "", "fr_FR", "C.UTF-8", "fr_FR" },
        { nullptr, "", "C.UTF-8", "C.UTF-8" }, { nullptr, nullptr, "", "C" } };
    for (const auto& f : faelle) {
        Umgebung a("LC_ALL", f.lcAll), b("LC_CTYPE", f.lcCtype), c("LANG", f.lang);
        EXPECT_EQ(XkbTastatur::Gebietsschema(), f.erwartet);
    }
}

TEST(XkbTastatur, a_keymap_is_taken_only_within_its_limits_and_its_descriptor_is_always_closed)
{
    const Plantext de("de");
    ASSERT_FALSE(de.text.empty()) << "libxkbcommon und xkb-data fehlen";
    XkbTastatur xkb;
    std::size_t n = 0;
    const struct {
        const char* name;
        std::uint32_t format;
        bool groesse0, zuGross;
    } abgelehnt[] = { { "another format", 2, false, false }, { "size 0", 1, true, false },
        { "above 16 MiB", 1, false, true } };
    for (const auto& f : abgelehnt) {
        const int fd = de.Fd(&n);
        // Each row breaks a single rule. For the one above 16 MiB only the announced size is too
        // large; the file itself stays small, so the refusal has to come from the number.
        const std::uint32_t g = f.groesse0 ? 0 : f.zuGross ? XkbTastatur::kMaxPlan + 1 : static_cast<std::uint32_t>(n);
        EXPECT_FALSE(xkb.Plan(f.format, fd, g)) << f.name;
        // The descriptor passes over with the call, so a refused keymap must close it too, or each
        // refusal would leak one.
        EXPECT_FALSE(Offen(fd)) << f.name;
    }
    EXPECT_FALSE(xkb.HatZustand());
    // A file with room after its text: the text ends at its NUL.
    int fd = de.Fd(&n);
    // The file grows by 4096 zero bytes, and the announced size grows with it. The keymap must
    // still compile, so the size is an upper bound for the text and not its length.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(n + 4096)), 0);
    EXPECT_TRUE(xkb.Plan(1, fd, static_cast<std::uint32_t>(n + 4096)));
    EXPECT_FALSE(Offen(fd));
    EXPECT_TRUE(xkb.HatZustand());
    EXPECT_EQ(xkb.Text(kA, xkb.Symbol(kA)), "a");

    // Garbage leaves the old keymap.
    fd = ::memfd_create("unsinn", MFD_CLOEXEC);
    // 19 bytes is the text without a NUL, so this file lacks both a valid keymap and a terminator.
    ASSERT_EQ(::write(fd, "xkb_keymap { kaputt", 19), 19);
    EXPECT_FALSE(xkb.Plan(1, fd, 19));
    EXPECT_FALSE(Offen(fd));
    EXPECT_EQ(xkb.Text(kA, xkb.Symbol(kA)), "a");
    // Whether a key repeats is asked per key of the keymap: a letter does, Shift does not.
    EXPECT_TRUE(xkb.Wiederholt(kA));
    EXPECT_FALSE(xkb.Wiederholt(kLinksShift));

    // A size past the end of a file without a NUL: the pages beyond it
    // would fault when read.
    fd = ::memfd_create("ohne-nul", MFD_CLOEXEC);
    // The file fills exactly 4096 bytes. With pages of that size no zero-filled rest follows the
    // text that could pass for its NUL.
    const std::string seite(4096, 'x');
    ASSERT_EQ(::write(fd, seite.data(), seite.size()), 4096);
    EXPECT_FALSE(xkb.Plan(1, fd, 3 * 4096));
    EXPECT_FALSE(Offen(fd));
    EXPECT_EQ(xkb.Text(kA, xkb.Symbol(kA)), "a");
}

TEST(XkbTastatur, without_the_library_it_stays_unusable_and_closes_the_descriptor)
{
    const Plantext de("de");
    ASSERT_FALSE(de.text.empty());
    int geladen = 0;
    // The loader is passed in, so the missing library can be played without removing it. The
    // counter shows how often it is asked.
    XkbTastatur xkb([&]() -> const XkbTastaturEinsprunge& {
        ++geladen;
        throw BibliothekFehltException("libxkbcommon");
    });
    // The second round matters: the keyboard already knows that the library is missing, must not
    // load again, and still has to close the new descriptor.
    for (int i = 0; i < 2; ++i) {
        const int fd = de.Fd();
        EXPECT_FALSE(xkb.Plan(1, fd, static_cast<std::uint32_t>(de.text.size() + 1)));
        EXPECT_FALSE(Offen(fd));
    }
    EXPECT_TRUE(xkb.Unbrauchbar());
    EXPECT_EQ(geladen, 1) << "tried once, then given up";
    // Without the library the queries answer with neutral values, symbol 0, false and empty text,
    // instead of throwing.
    EXPECT_EQ(xkb.Symbol(kA), 0u);
    EXPECT_FALSE(xkb.Wiederholt(kA));
    EXPECT_EQ(xkb.Text(kA, 0), "");
    EXPECT_FALSE(xkb.Modifikatoren(1, 0, 0, 0));
}

TEST(XkbTastatur, modifiers_and_compose_sequences_of_the_locale)
{
    const Plantext de("de");
    ASSERT_FALSE(de.text.empty());
    // The locale is set before the keyboard object and its keymap exist, because the compose table
    // is chosen by it.
    Umgebung lcAll("LC_ALL", nullptr), lcCtype("LC_CTYPE", nullptr), lang("LANG", "C.UTF-8");
    XkbTastatur xkb;
    const int fd = de.Fd();
    ASSERT_TRUE(xkb.Plan(1, fd, static_cast<std::uint32_t>(de.text.size() + 1)));
    ASSERT_TRUE(xkb.HatCompose()) << "keine Compose-Tabelle für C.UTF-8 (libx11-data)";
    // Shift is mask 1, Control 4, Mod1 8 and Mod4 64 in the keymaps libxkbcommon writes.
    EXPECT_EQ(xkb.Modifikatoren(1 | 4, 0, 0, 0), ModifierKeys::Shift | ModifierKeys::Control);
    // The masks add up bitwise: 8 | 64 is 72 and gives Alt together with Windows.
    EXPECT_EQ(xkb.Modifikatoren(8 | 64, 0, 0, 0), ModifierKeys::Alt | ModifierKeys::Windows);
    EXPECT_EQ(xkb.Modifikatoren(0, 0, 0, 0), ModifierKeys::None);
    // Called for its effect on the state: the next Text sees Shift and gives "A". Each call
    // replaces the masks of the one before, so the zeros further down release it again.
    xkb.Modifikatoren(1, 0, 0, 0);
    EXPECT_EQ(xkb.Text(kA, xkb.Symbol(kA)), "A");
    xkb.Modifikatoren(0, 0, 0, 0);
    // The dead acute composes; a letter it has no sequence with cancels it.
    EXPECT_EQ(xkb.Text(kAkut, xkb.Symbol(kAkut)), "");
    EXPECT_EQ(xkb.Text(kE, xkb.Symbol(kE)), "\xc3\xa9");
    EXPECT_EQ(xkb.Text(kAkut, xkb.Symbol(kAkut)), "");
    // The q has no sequence with the acute and is swallowed along with it. The e after it must
    // come out plain, which shows that no half sequence is left behind.
    EXPECT_EQ(xkb.Text(kQ, xkb.Symbol(kQ)), "");
    EXPECT_EQ(xkb.Text(kE, xkb.Symbol(kE)), "e") << "the cancelled sequence is over";
}

namespace {

using Zerant::Test::Bis;
using Zerant::Test::Runde;

// Creates and shows a window, then runs turns until the compositor has configured it. If that does
// not happen within the 200 turns, the test is marked as failed, but the window is still returned.
std::shared_ptr<WaylandFenster> Offenes(WaylandVerbindung& v, double breite = 320, double hoehe = 200)
{
    FensterOptionen o;
    o.Breite = breite;
    o.Hoehe = hoehe;
    auto f = v.ErzeugeFenster(o);
    f->Zeige();
    EXPECT_TRUE(Bis(v, [&] { return f->Konfiguriert(); }));
    return f;
}

// Records a window's input for as long as it lives. The handler holds this object's address, so it
// must not be moved or copied, and the window must outlive it because the destructor unsubscribes
// there.
struct Mitschrift {
    Aufzeichnung eingaben;
    WaylandFenster& fenster;
    Zerant::EreignisToken e;
    explicit Mitschrift(WaylandFenster& f)
        : fenster(f)
    {
        e = f.Eingabe().Add([this](const EingabeEreignis& x) { eingaben.push_back(x); });
    }
    ~Mitschrift() { fenster.Eingabe().Remove(e); }
    // Presses and releases in their order, repeated presses included; text and pointer records are
    // left out.
    std::vector<EingabeEreignis> Tasten() const
    {
        std::vector<EingabeEreignis> t;
        for (const auto& x : eingaben) {
            if (x.Art == EingabeArt::TasteGedrueckt || x.Art == EingabeArt::TasteLosgelassen)
                t.push_back(x);
        }
        return t;
    }
};

class WaylandTastaturTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        verbindung = WaylandVerbindung::Verbinde();
        ASSERT_NE(verbindung, nullptr);
        fenster = Offenes(*verbindung);
    }
    // This also runs when SetUp stopped at its assertion, hence the check for a connection. The
    // window's reference is given up before the connection is disposed.
    void TearDown() override
    {
        fenster.reset();
        if (verbindung)
            verbindung->Dispose();
    }
    // Delivers a keymap as the compositor's keymap event would: format 1, a descriptor and the
    // size including the NUL. The descriptor is not closed here, since it goes over with the call.
    void GibPlan(const char* layout = "de")
    {
        const Plantext p(layout);
        ASSERT_FALSE(p.text.empty());
        std::size_t n = 0;
        const int fd = p.Fd(&n);
        verbindung->TastaturPlan(1, fd, static_cast<std::uint32_t>(n));
        ASSERT_TRUE(verbindung->Xkb().HatZustand());
    }

    // Declared first, so it runs before SetUp connects and is destroyed after the window and the
    // connection.
    Zerant::Test::Testcompositor compositor{ { .sitze = 1, .toplevel = true, .texteingabe = true } };
    std::shared_ptr<WaylandVerbindung> verbindung;
    std::shared_ptr<WaylandFenster> fenster;
};

}

// The handlers are driven directly here: the scripted compositor has no
// keyboard, weston's is below.
TEST_F(WaylandTastaturTest, only_key_button_and_keyboard_enter_serials_count_for_a_selection)
{
    EXPECT_EQ(verbindung->LetzteEingabeSerie(), 0u);
    // The first argument of these handlers is the event's serial. A Wayland client must name such
    // a serial when it sets the selection. Keyboard enter 5, button 11 and key 12 move the stored
    // value on; pointer enter 9 leaves it at 5.
    verbindung->TastaturBetreten(5, fenster->Flaeche(), {});
    EXPECT_EQ(verbindung->LetzteEingabeSerie(), 5u);
    verbindung->ZeigerBetreten(9, fenster->Flaeche(), 1, 1);
    EXPECT_EQ(verbindung->LetzteEingabeSerie(), 5u) << "a pointer enter is no input serial";
    verbindung->ZeigerTaste(11, 0x110, 1);
    EXPECT_EQ(verbindung->LetzteEingabeSerie(), 11u);
    verbindung->TastaturTaste(12, kA, 1);
    EXPECT_EQ(verbindung->LetzteEingabeSerie(), 12u);
}

TEST_F(WaylandTastaturTest, without_a_keymap_keys_give_records_from_evdev_codes_and_never_repeat)
{
    Mitschrift m(*fenster);
    verbindung->TastaturTaste(1, kA, 1);
    EXPECT_TRUE(m.eingaben.empty()) << "no keyboard window yet";
    verbindung->TastaturBetreten(2, fenster->Flaeche(), {});
    verbindung->TastaturTaste(3, kLinksShift, 1);
    verbindung->TastaturTaste(4, kA, 1);
    verbindung->TastaturTaste(5, kA, 0);
    verbindung->TastaturTaste(6, kLinksShift, 0);
    verbindung->TastaturTaste(7, kA, 1);
    const auto t = m.Tasten();
    // Shift down, A down, A up, Shift up, A down: the key pressed before the enter is missing. The
    // last A comes after Shift's release and so carries no modifier.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].Key, Key::LeftShift);
    EXPECT_EQ(t[1].Key, Key::A);
    EXPECT_EQ(t[1].Modifikatoren, ModifierKeys::Shift) << "tracked from the modifier key";
    EXPECT_EQ(t[2].Art, EingabeArt::TasteLosgelassen);
    EXPECT_EQ(t[4].Modifikatoren, ModifierKeys::None);
    EXPECT_EQ(Text(m.eingaben), "");
    // The A is still held here, so this shows that nothing is scheduled without a keymap, not
    // merely that a release ended it.
    EXPECT_EQ(verbindung->Wiederholung().Faellig(), Tastenwiederholung::kNie);
}

TEST_F(WaylandTastaturTest, with_a_keymap_keys_give_text_but_not_with_control_held)
{
    GibPlan();
    Mitschrift m(*fenster);
    verbindung->TastaturBetreten(1, fenster->Flaeche(), {});
    verbindung->TastaturTaste(2, kA, 1);
    verbindung->TastaturTaste(3, kA, 0);
    // Mask 4 is Control. The next press and release of A give key records but no text, so the "aA"
    // below comes from the first press and from the one under mask 1.
    verbindung->TastaturModifikatoren(4, 4, 0, 0, 0);
    verbindung->TastaturTaste(5, kA, 1);
    verbindung->TastaturTaste(6, kA, 0);
    verbindung->TastaturModifikatoren(7, 1, 0, 0, 0);
    verbindung->TastaturTaste(8, kA, 1);
    EXPECT_EQ(Text(m.eingaben), "aA");
    const auto t = m.Tasten();
    // Two pairs of press and release and one press still open; index 2 is the press under Control.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2].Key, Key::A);
    EXPECT_EQ(t[2].Modifikatoren, ModifierKeys::Control);

    // Leaving clears the modifiers, so a later pointer event carries none.
    verbindung->TastaturVerlassen(9, fenster->Flaeche());
    EXPECT_EQ(verbindung->Tastaturfenster(), nullptr);
    verbindung->ZeigerBetreten(10, fenster->Flaeche(), 3, 4);
    ASSERT_FALSE(m.eingaben.empty());
    EXPECT_EQ(m.eingaben.back().Art, EingabeArt::ZeigerBewegt);
    // Mask 1 was still in force when the keyboard left, so None here comes from the clearing.
    EXPECT_EQ(m.eingaben.back().Modifikatoren, ModifierKeys::None);
}

TEST_F(WaylandTastaturTest, a_held_key_repeats_after_the_delay_at_the_rate_until_released)
{
    GibPlan();
    verbindung->TastaturBetreten(1, fenster->Flaeche(), {});
    // Before any repeat_info: 600 ms, then every 40 ms.
    std::int64_t vorher = Libc::Millisekunden();
    verbindung->TastaturTaste(2, kA, 1);
    // The clock was read before the press, so the due time can only be later than this bound,
    // however slow the machine is.
    EXPECT_GE(verbindung->Wiederholung().Faellig(), vorher + 600);
    EXPECT_EQ(verbindung->Wiederholung().Abstand(), 40);
    verbindung->TastaturTaste(3, kA, 0);
    EXPECT_EQ(verbindung->Wiederholung().Faellig(), Tastenwiederholung::kNie);

    // Rate 50 per second and a delay of 100 ms: 1000 / 50 gives a repeat every 20 ms.
    verbindung->TastaturWiederholung(50, 100);
    Mitschrift m(*fenster);
    vorher = Libc::Millisekunden();
    verbindung->TastaturTaste(4, kA, 1);
    // Shift goes down and up while A is held. Only the release of the repeating key may stop the
    // repeat.
    verbindung->TastaturTaste(5, kLinksShift, 1);
    verbindung->TastaturTaste(6, kLinksShift, 0);
    EXPECT_NE(verbindung->Wiederholung().Faellig(), Tastenwiederholung::kNie) << "another key's release";
    // A Wayland compositor announces rate and delay, and the client makes the repeats itself. They
    // appear only while turns run, here until 400 ms after the press.
    while (Libc::Millisekunden() < vorher + 400)
        Runde(*verbindung);
    verbindung->TastaturTaste(7, kA, 0);
    const std::int64_t losgelassen = Libc::Millisekunden();
    // More turns after the release give a repeat that was not stopped the chance to show up in the
    // records.
    for (int i = 0; i < 10; ++i)
        Runde(*verbindung);
    std::vector<std::int64_t> zeiten;
    for (const auto& e : m.Tasten()) {
        if (e.Wiederholung) {
            EXPECT_EQ(e.Key, Key::A);
            zeiten.push_back(e.Zeit);
        }
    }
    // 300 ms after the delay at 20 ms: about 15; a busy machine loses some.
    ASSERT_GE(zeiten.size(), 5u);
    // With the first repeat at 100 ms and one every 20 ms up to 400 ms there are 300 / 20 + 1 = 16
    // at most.
    EXPECT_LE(zeiten.size(), 16u);
    EXPECT_GE(zeiten.front(), vorher + 100);
    EXPECT_LE(zeiten.back(), losgelassen);
    // One more than the repeats, for the first press. The count works in bytes because "a" takes
    // one.
    EXPECT_EQ(Text(m.eingaben).size(), zeiten.size() + 1) << "each repeat types again";

    verbindung->TastaturWiederholung(0, 100);
    verbindung->TastaturTaste(8, kA, 1);
    EXPECT_EQ(verbindung->Wiederholung().Faellig(), Tastenwiederholung::kNie) << "rate 0 switches repeat off";
}

TEST_F(WaylandTastaturTest, a_handler_that_closes_the_window_ends_keys_repeat_and_text_input_for_it)
{
    GibPlan();
    verbindung->TastaturBetreten(1, fenster->Flaeche(), {});
    // Event 0 of text-input-v3 is enter, here for the window's surface.
    compositor.Texteingabe([](wl_resource* t, wl_resource* f) { wl_resource_post_event(t, 0, f); });
    ASSERT_TRUE(Bis(*verbindung, [&] { return compositor.AufgabenErledigt(); }));
    // A finished task means only that the compositor has posted the event; these turns let the
    // connection read and handle it.
    for (int i = 0; i < 5; ++i)
        Runde(*verbindung);
    std::size_t tasten = 0;
    auto* f = fenster.get();
    const auto token = f->Eingabe().Add([&](const EingabeEreignis& e) {
        ++tasten;
        // The window is closed from inside its own handler, while the connection is still handling
        // the key.
        if (e.Art == EingabeArt::TasteGedrueckt)
            f->Dispose();
    });
    verbindung->TastaturTaste(2, kA, 1);
    // One record although a keymap is loaded: the text "a" that would follow the press must not
    // reach the closed window.
    EXPECT_EQ(tasten, 1u);
    EXPECT_TRUE(f->Geschlossen());
    EXPECT_EQ(verbindung->Tastaturfenster(), nullptr);
    EXPECT_EQ(verbindung->Wiederholung().Faellig(), Tastenwiederholung::kNie);
    // Nothing left to reach: no key, no batch, no state of the closed window.
    verbindung->TastaturTaste(3, kA, 0);
    verbindung->TextVorschau("x", 1, 1);
    verbindung->TextFertig(4);
    TexteingabeZustand z;
    // This state would switch text input on for an open window with the focus; for the closed one
    // it has to stay off.
    z.Aktiv = z.ImeErlaubt = true;
    f->SetzeTexteingabe(z);
    EXPECT_FALSE(verbindung->TexteingabeAn());
    f->Eingabe().Remove(token);
}

TEST_F(WaylandTastaturTest, text_input_follows_the_focused_state_and_batches_reach_the_window)
{
    Mitschrift m(*fenster);
    compositor.Texteingabe([](wl_resource* t, wl_resource* f) { wl_resource_post_event(t, 0, f); });
    ASSERT_TRUE(Bis(*verbindung, [&] { return compositor.AufgabenErledigt(); }));
    for (int i = 0; i < 5; ++i)
        Runde(*verbindung);
    // The enter has arrived, but focus alone sends nothing: text input also needs a window state
    // that asks for it.
    EXPECT_TRUE(compositor.Textanfragen().empty()) << "no state set yet";

    TexteingabeZustand z;
    z.Aktiv = true;
    z.ImeErlaubt = true;
    z.Caret = { 10.5, 20.5, 0, 16 };
    fenster->SetzeTexteingabe(z);
    EXPECT_TRUE(verbindung->TexteingabeAn());
    z.ImeErlaubt = false;
    fenster->SetzeTexteingabe(z);
    EXPECT_FALSE(verbindung->TexteingabeAn());
    z.ImeErlaubt = true;
    z.Caret.X = std::numeric_limits<double>::quiet_NaN();
    fenster->SetzeTexteingabe(z);
    // Nine requests in all: four for switching on, two for switching off, and three for switching
    // on again, where the NaN caret leaves out the rectangle.
    ASSERT_TRUE(Bis(*verbindung, [&] { return compositor.Textanfragen().size() >= 9; }));
    EXPECT_EQ(compositor.Textanfragen(),
        (std::vector<std::string>{ "enable", "set_content_type 0 0", "set_cursor_rectangle 10 20 1 16", "commit",
            "disable", "commit", "enable", "set_content_type 0 0", "commit" }));

    // "ä" is two bytes: cursor byte 2 is UTF-16 index 1.
    compositor.Texteingabe([](wl_resource* t, wl_resource* f) {
        // Event 2 is preedit, 3 commit, 4 delete surrounding text, 5 done and 1 leave. Strings
        // only collect until a done: the first batch shows "ä", the second ends it with "äb" and
        // starts "c".
        wl_resource_post_event(t, 2, "\xc3\xa4", 2, 2);
        wl_resource_post_event(t, 5, 1u);
        // The literal is split because b is a hex digit and would otherwise become part of the
        // escape before it.
        wl_resource_post_event(t, 3, "\xc3\xa4" "b");
        wl_resource_post_event(t, 2, "c", 1, 1);
        // The request to delete text goes along in the batch and gives no record of its own.
        wl_resource_post_event(t, 4, 1u, 0u);
        wl_resource_post_event(t, 5, 2u);
        wl_resource_post_event(t, 1, f);
    });
    // Two records from the first batch, three from the second and one from the leave, which ends
    // "c" with empty text.
    ASSERT_TRUE(Bis(*verbindung, [&] { return m.eingaben.size() >= 6; }));
    EXPECT_EQ(Zeilen(m.eingaben),
        (std::vector<std::string>{ "beginn", "vorlaeufig \xc3\xa4 1", "ende \xc3\xa4" "b", "beginn", "vorlaeufig c 1",
            "ende " }));
    EXPECT_FALSE(verbindung->TexteingabeAn()) << "leave";
}

namespace {

// Xvfb takes no new XKB layout, and weston compiles its keymap from the X
// server's rule names: those name the German layout, and the keys xdotool
// types carry its symbols (ß, ü) in the core mapping.
constexpr const char* kDeutsch = "from Xlib import display, Xatom, XK\n"
                                 "d = display.Display()\n"
                                 "s = lambda n: XK.string_to_keysym(n)\n"
                                 "d.change_keyboard_mapping(20, [(s(\"ssharp\"), s(\"question\"))])\n"
                                 "d.change_keyboard_mapping(34, [(s(\"udiaeresis\"), s(\"Udiaeresis\"))])\n"
                                 "r = d.screen().root\n"
                                 "r.change_property(d.intern_atom(\"_XKB_RULES_NAMES\"), Xatom.STRING, 8, "
                                 "b\"evdev\\0pc105\\0de\\0\\0\\0\")\n"
                                 "d.sync()\n"
                                 "import sys\n"
                                 "sys.stdin.read()\n";

}

// Real keys: weston on its X11 backend inside an Xvfb whose layout is German
// (weston takes the X server's keymap), xdotool typing through XTEST. The
// compose table is the locale's from libx11-data.
TEST(WaylandTastaturWeston, typed_text_compose_repeat_and_shortcuts)
{
    Zerant::Test::Xvfb x;
    if (x.display.empty() || std::system("command -v xdotool > /dev/null") != 0
        || std::system("/usr/bin/python3 -c 'import Xlib' 2> /dev/null") != 0)
        GTEST_SKIP() << "Xvfb, xdotool oder python3-xlib fehlt";
    const std::string auf = "DISPLAY=" + x.display + " ";
    // The X server resets when its last client leaves, so the script stays
    // connected until its input closes.
    std::unique_ptr<FILE, int (*)(FILE*)> deutsch(
        ::popen((auf + "/usr/bin/python3 -c '" + kDeutsch + "'").c_str(), "w"), &::pclose);
    ASSERT_NE(deutsch, nullptr);
    // The script runs on its own, so its effect is polled for up to 100 times 50 ms. Weston may
    // start only afterwards, since it takes the keymap from the X server's rule names.
    const auto deutschGesetzt = [&] {
        return std::system((auf + "xprop -root _XKB_RULES_NAMES 2> /dev/null | grep -q '\"de\"'").c_str()) == 0;
    };
    for (int i = 0; i < 100 && !deutschGesetzt(); ++i)
        ::usleep(50000);
    ASSERT_TRUE(deutschGesetzt());
    // Rate 20 and delay 300 are what the checks for 50 ms and 300 ms and the repeat count at the
    // end rest on.
    Zerant::Test::Weston weston({}, x.display, "[keyboard]\nkeymap_layout=de\nrepeat-rate=20\nrepeat-delay=300\n");
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    Umgebung lcAll("LC_ALL", nullptr), lcCtype("LC_CTYPE", nullptr), lang("LANG", "C.UTF-8");
    auto v = WaylandVerbindung::Verbinde();
    ASSERT_NE(v, nullptr);
    auto f = Offenes(*v, 800, 600);
    auto flaeche = std::make_shared<Raster::PixelFlaeche>(800, 600);
    // A Wayland surface is shown only once it has content, and without that the click below would
    // find no window.
    f->BildTakt().Add([&](std::int64_t) { f->ZeigeBereiche({}, flaeche); });
    f->FordereBildAn();
    Mitschrift m(*f);
    // xdotool has finished before the turns start, so its keys wait in the connection and are read
    // here; 15 turns wait up to about 300 ms.
    const auto xdo = [&](const std::string& befehl, int runden = 15) {
        EXPECT_EQ(std::system((auf + "xdotool " + befehl + " > /dev/null 2>&1").c_str()), 0) << befehl;
        for (int i = 0; i < runden; ++i)
            Runde(*v);
    };
    // The click into the window's area gives it the keyboard focus; until then keys would not
    // reach it.
    xdo("mousemove 400 300 click 1");
    ASSERT_TRUE(Bis(*v, [&] { return v->Tastaturfenster() == f.get(); })) << "keine Tastatur im Fenster";
    ASSERT_TRUE(v->Xkb().HatZustand());
    EXPECT_EQ(v->Wiederholung().Abstand(), 50) << "weston's rate";
    EXPECT_EQ(v->Wiederholung().Verzoegerung(), 300);

    m.eingaben.clear();
    xdo("type --delay 30 'Grüße'", 30);
    EXPECT_EQ(Text(m.eingaben), "Grüße");
    const auto t = m.Tasten();
    // The capital G has to arrive as the key G with Shift and not only as finished text.
    EXPECT_NE(std::find_if(t.begin(), t.end(), [](const auto& e) { return e.Key == Key::G && e.Modifikatoren == ModifierKeys::Shift; }),
        t.end());
    EXPECT_NE(std::find_if(t.begin(), t.end(), [](const auto& e) { return e.Key == Key::E; }), t.end());

    m.eingaben.clear();
    // The German dead acute by its X keycode: xdotool would type a dead
    // key's symbol through a spare keycode that weston's keymap lacks.
    ASSERT_TRUE(v->Xkb().HatCompose()) << "keine Compose-Tabelle für C.UTF-8 (libx11-data)";
    xdo("key 21 e");
    EXPECT_EQ(Text(m.eingaben), "\xc3\xa9");

    m.eingaben.clear();
    xdo("key ctrl+a");
    EXPECT_EQ(Text(m.eingaben), "");
    const auto strg = m.Tasten();
    // Control suppresses the text, but the key itself must still arrive, or shortcuts would not
    // work.
    EXPECT_NE(std::find_if(strg.begin(), strg.end(),
                  [](const auto& e) { return e.Key == Key::A && e.Modifikatoren == ModifierKeys::Control; }),
        strg.end());

    m.eingaben.clear();
    // Just one turn here, so that the second measured below starts close to the press.
    xdo("keydown a", 1);
    const std::int64_t ab = Libc::Millisekunden();
    while (Libc::Millisekunden() < ab + 1000)
        Runde(*v);
    xdo("keyup a");
    std::size_t wiederholt = 0;
    for (const auto& e : m.Tasten())
        wiederholt += e.Wiederholung ? 1 : 0;
    // 700 ms after the delay at 50 ms: 14; the loop's own latency costs a few.
    EXPECT_GE(wiederholt, 8u);
    // 700 / 50 + 1 = 15, counting the repeat right at the end of the delay.
    EXPECT_LE(wiederholt, 15u);
    // Each repeat types one more "a" after that of the first press; a text of any other length
    // means that key and text records have drifted apart.
    EXPECT_EQ(Text(m.eingaben), std::string(wiederholt + 1, 'a'));
    v->Dispose();
}
