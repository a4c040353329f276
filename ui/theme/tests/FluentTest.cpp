// The theme factory: default themes, the variant cache, the re-entry guard
// and what the palette writer shares between keys.

#include "ui/controls/text/TextBoxBase.h"
#include "ui/framework/layout/Border.h"
#include "ui/theme/Fluent.h"
#include "ui/theme/PlattformMerkmale.h"
#include "ui/theme/ThemeSchluessel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace Zerant::UI {

// Reaches the factory's build probe.
struct FluentPruefung {
    // A null pointer takes the probe out again, which is how TearDown uses it.
    static void Setze(void (*probe)(Theme&)) { Fluent::s_bauprobe.store(probe); }
};

namespace Test {
namespace {

using Pinsel = std::shared_ptr<const Graphics::Brush>;
using Graphics::Color;

// The probe is a plain function pointer, so its lambda cannot capture. The counter and the
// switches live at namespace scope for that reason, and SetUp resets them before each test.
int g_bauten = 0;
bool g_wirf = false;
bool g_wiedereintritt = false;
bool g_element = false;

// Counts builds; on demand fails the build, or asks for a variant inside it.
class Bauprobe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Built before the probe counts.
        Fluent::Hell();
        Fluent::Dunkel();
        g_bauten = 0;
        g_wirf = false;
        g_wiedereintritt = false;
        g_element = false;
        // Counting comes first, so a build that fails further down still counts as one build.
        FluentPruefung::Setze([](Theme&) {
            ++g_bauten;
            if (g_element)
                Neu<Border>();
            // The inner request differs from the outer one in colour and family, so it cannot be
            // answered with the outer variant. Its exception passes through the probe into the
            // outer Erzeuge.
            if (g_wiedereintritt)
                Fluent::Erzeuge(false, Color{255, 1, 2, 3}, "Wiedereintritt");
            if (g_wirf)
                throw std::runtime_error("Bau scheitert");
        });
    }
    // Tests without this fixture share the process. A probe left in place would go on counting, or
    // throwing, in their builds.
    void TearDown() override { FluentPruefung::Setze(nullptr); }
};

// A missing key is reported with its name and the test goes on. A brush that is not a solid colour
// gives a default Color without a report of its own.
Color Farbe(const Theme& theme, const RessourcenSchluessel<Pinsel>& k)
{
    Pinsel p;
    EXPECT_TRUE(theme.Resources()->TryGet(k, p)) << k.Name();
    const auto* s = dynamic_cast<const Graphics::SolidColorBrush*>(p.get());
    return s ? s->Color() : Color{};
}

// Returns the brush object itself, so callers can compare identity where Farbe compares colour.
// The cast down from the base key is unchecked: the key passed in must be a brush key.
Pinsel Objekt(const Theme& theme, const RessourcenSchluesselBasis& k)
{
    Pinsel p;
    theme.Resources()->TryGet(static_cast<const RessourcenSchluessel<Pinsel>&>(k), p);
    return p;
}

TEST(Fluent, default_themes_are_named_frozen_and_found_for_default_requests)
{
    const auto& hell = Fluent::Hell();
    const auto& dunkel = Fluent::Dunkel();
    EXPECT_EQ(hell->Name(), "Fluent hell");
    EXPECT_EQ(dunkel->Name(), "Fluent dunkel");
    EXPECT_EQ(hell->Art(), 1);
    EXPECT_FALSE(hell->Dunkel());
    EXPECT_TRUE(dunkel->Dunkel());
    EXPECT_TRUE(hell->IstEingefroren());
    EXPECT_TRUE(dunkel->IstEingefroren());
    EXPECT_THROW(hell->Resources()->Setze(ThemeMasse::FeldHoehe(), 1.0), InvalidOperationException);
    // An empty or blank family counts as the default one, so together with no accent it yields the
    // very object of Hell or Dunkel, not an equal copy.
    for (const char* familie : {"", "   ", "Segoe UI Variable"}) {
        EXPECT_EQ(Fluent::Erzeuge(false, std::nullopt, familie), hell) << '"' << familie << '"';
        EXPECT_EQ(Fluent::Erzeuge(true, std::nullopt, familie), dunkel) << '"' << familie << '"';
    }
    // Compares the addresses of the shared pointers: Hell returns a reference to one lasting
    // pointer, which is why the tests may bind it by reference.
    EXPECT_EQ(&Fluent::Hell(), &hell);
}

TEST(Fluent, palette_writer_shares_the_palette_objects)
{
    const Theme& t = *Fluent::Hell();
    // The comparisons below are on pointers, so a second brush of the same colour would not pass
    // for the shared one.
    const Pinsel text = Objekt(t, Fluent::Farben::TextPrimaer());
    EXPECT_EQ(Objekt(t, Theme::Textfarbe()), text);
    EXPECT_EQ(Objekt(t, TextBoxBase::CaretPinsel()), text);
    EXPECT_EQ(Objekt(t, TextBoxBase::AuswahlPinsel()), Objekt(t, Fluent::Farben::Akzent()));
    EXPECT_EQ(Objekt(t, TextBoxBase::AuswahlTextPinsel()), Objekt(t, Fluent::Farben::TextAufAkzent()));
    // Same colour, own objects.
    EXPECT_NE(Objekt(t, ThemeFarben::SchaltflaecheText()), text);
    EXPECT_NE(Objekt(t, ThemeFarben::ZeileGewaehlt()), Objekt(t, ThemeFarben::ZeileUeber()));
    EXPECT_EQ(Objekt(t, ThemeFarben::ZeileFokus()), Objekt(t, ThemeFarben::ZeileUeber()));
    std::string familie;
    double groesse = 0;
    EXPECT_TRUE(t.Resources()->TryGet(Theme::Schriftfamilie(), familie));
    EXPECT_TRUE(t.Resources()->TryGet(Theme::Schriftgroesse(), groesse));
    EXPECT_EQ(familie, "Segoe UI Variable");
    EXPECT_EQ(groesse, 14);
}

TEST(Fluent, theme_farben_hands_out_the_palette_key_objects)
{
// Expands to one address check per palette colour. The three colour arguments of the list are not
// needed here.
#define ZERANT_X(name, hell, dunkel, akzent) EXPECT_EQ(&ThemeFarben::name(), &Fluent::Farben::name()) << #name;
    ZERANT_FLUENT_FARBEN(ZERANT_X)
#undef ZERANT_X
    // A key of the same name is another key.
    const RessourcenSchluessel<Pinsel> eigener("Fluent.Akzent");
    Pinsel p;
    EXPECT_FALSE(Fluent::Hell()->Resources()->TryGet(eigener, p));
}

struct Akzentfall {
    bool dunkel;
    Color akzent;
    Color erwartet;
};

TEST_F(Bauprobe, accent_variants_derive_their_colour_and_are_cached_by_all_four_bytes)
{
    const Color blau{255, 0x00, 0x78, 0xD4};
    // The dark theme moves each channel 60 % towards white: 0x78 is 120, plus 0.6 * 135 gives 201,
    // or 0xC9. The light theme keeps 80 %: 212 * 0.8 is 169.6, rounded to 170, or 0xAA. The third
    // case shows that the accent's own alpha does not reach the result, which stays opaque.
    for (const Akzentfall f : {Akzentfall{true, blau, {255, 0x99, 0xC9, 0xEE}}, {false, blau, {255, 0x00, 0x60, 0xAA}},
             {true, {0x80, 0x00, 0x78, 0xD4}, {255, 0x99, 0xC9, 0xEE}}}) {
        SCOPED_TRACE(f.akzent.ToString());
        const auto t = Fluent::Erzeuge(f.dunkel, f.akzent, {});
        EXPECT_EQ(t->Dunkel(), f.dunkel);
        EXPECT_EQ(Farbe(*t, Fluent::Farben::Akzent()), f.erwartet);
        Color ueber = f.erwartet, gedrueckt = f.erwartet;
        // Hover and pressed keep the derived colour and lower the alpha alone, to 230 (90 %) and
        // 204 (80 %) of 255.
        ueber.A = 0xE6;
        gedrueckt.A = 0xCC;
        EXPECT_EQ(Farbe(*t, Fluent::Farben::AkzentUeber()), ueber);
        EXPECT_EQ(Farbe(*t, Fluent::Farben::AkzentGedrueckt()), gedrueckt);
        EXPECT_EQ(Objekt(*t, ThemeFarben::TextauswahlFlaeche()), Objekt(*t, Fluent::Farben::Akzent()));
        // An alpha of 153 is 60 % of 255, again over the derived accent and not the requested one.
        EXPECT_EQ(Farbe(*t, ThemeFarben::TeilerGedrueckt()), (Color{153, f.erwartet.R, f.erwartet.G, f.erwartet.B}));
        // Links keep their colours whatever the accent.
        EXPECT_EQ(Farbe(*t, ThemeFarben::Verweis()),
            Farbe(f.dunkel ? *Fluent::Dunkel() : *Fluent::Hell(), ThemeFarben::Verweis()));
        EXPECT_EQ(Fluent::Erzeuge(f.dunkel, f.akzent, {}), t);
    }
    // Alpha 0x80 is a key of its own: three builds, no rebuild on the hits.
    EXPECT_EQ(g_bauten, 3);
}

TEST_F(Bauprobe, lower_case_default_family_is_a_variant_of_its_own)
{
    // The comparison with the default family is case-sensitive, and the variant carries the name
    // exactly as it was requested.
    const auto t = Fluent::Erzeuge(false, std::nullopt, "segoe ui variable");
    EXPECT_NE(t, Fluent::Hell());
    EXPECT_EQ(Fluent::Erzeuge(false, std::nullopt, "segoe ui variable"), t);
    std::string familie;
    EXPECT_TRUE(t->Resources()->TryGet(Theme::Schriftfamilie(), familie));
    EXPECT_EQ(familie, "segoe ui variable");
    EXPECT_EQ(g_bauten, 1);
}

TEST_F(Bauprobe, cache_evicts_the_oldest_of_seventeen_and_hits_do_not_protect)
{
    const auto variante = [](int i) {
        // Just the blue byte changes between variants. The index stays below 34 in this test, so
        // the narrowing cast loses nothing.
        return Fluent::Erzeuge(false, Color{255, 10, 20, static_cast<std::uint8_t>(i)}, "Verdrängung");
    };
    // The returned pointer dies with this statement and the weak one does not own the theme. From
    // here on the cache alone keeps it alive, so expiry proves the eviction.
    const std::weak_ptr<const Theme> erstes = variante(0);
    for (int i = 1; i < 17; ++i) {
        variante(0);  // a hit, which must not move it to the back
        variante(i);
    }
    EXPECT_EQ(g_bauten, 17);
    EXPECT_TRUE(erstes.expired()) << "the cache still holds the first variant";
    g_bauten = 0;
    // Variants 1 to 16 must all be hits: the seventeenth insertion dropped variant 0 and nothing
    // else.
    for (int i = 1; i < 17; ++i)
        variante(i);
    EXPECT_EQ(g_bauten, 0);
    // A window keeps its theme after the cache let it go.
    const auto gehalten = variante(1);
    // Seventeen new variants are enough to push out the sixteen held before, variant 1 among them.
    for (int i = 17; i < 34; ++i)
        variante(i);
    EXPECT_TRUE(gehalten->IstEingefroren());
    // The old theme is still held here, so the rebuilt one cannot land on the same address and
    // look equal by chance.
    EXPECT_NE(variante(1), gehalten);
}

TEST_F(Bauprobe, failing_build_caches_nothing_and_clears_the_build_flag)
{
    g_wirf = true;
    const Color akzent{255, 7, 7, 7};
    EXPECT_THROW(Fluent::Erzeuge(true, akzent, "Scheitern"), std::runtime_error);
    EXPECT_FALSE(Fluent::BautGerade());
    g_wirf = false;
    const auto t = Fluent::Erzeuge(true, akzent, "Scheitern");
    // One failed build and one good one. Had the failure been cached, the second request would not
    // have built.
    EXPECT_EQ(g_bauten, 2);
    EXPECT_EQ(Fluent::Erzeuge(true, akzent, "Scheitern"), t);
}

TEST_F(Bauprobe, request_during_a_build_fails_with_the_reentry_message)
{
    g_wiedereintritt = true;
    try {
        // The exception of the inner request leaves through the outer call, so the handler below
        // sees the inner message unchanged.
        Fluent::Erzeuge(false, Color{255, 4, 5, 6}, "Aussen");
        FAIL() << "no failure";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Fluent.Erzeuge wurde während des Aufbaus eines Fluent-Themes erneut aufgerufen.");
    }
    EXPECT_FALSE(Fluent::BautGerade());
    g_wiedereintritt = false;
    // The lock was released: the same thread builds again.
    EXPECT_NE(Fluent::Erzeuge(false, Color{255, 4, 5, 6}, "Aussen"), nullptr);
}

#ifndef NDEBUG
TEST_F(Bauprobe, element_made_during_a_build_trips_the_debug_check)
{
    // In this style the child process runs the test again from its start, including SetUp, instead
    // of going on from a fork of a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_element = true;
            Fluent::Erzeuge(false, Color{255, 9, 9, 9}, "Element");
        },
        "BautGerade");
}
#endif

// Sets or removes one environment variable for a scope and puts the former state back at its end,
// including the state of not being set.
class Umgebung {
public:
    Umgebung(const char* name, const char* wert)
        : m_name(name)
    {
        // The old value is copied before the change, because setenv and unsetenv may invalidate
        // the text getenv points to.
        if (const char* alt = std::getenv(name))
            m_alt = alt;
        // Null removes the variable while an empty string sets it to empty. The cases below tell
        // the two apart.
        if (wert)
            setenv(name, wert, 1);
        else
            unsetenv(name);
    }
    ~Umgebung()
    {
        if (m_alt)
            setenv(m_name, m_alt->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Kept as a bare pointer, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    std::optional<std::string> m_alt;
};

TEST(PlattformMerkmale, reads_desktop_and_theme_wish_each_time)
{
    struct Fall {
        const char* xdg;
        const char* session;
        const char* wunsch;
        std::optional<std::string> desktop;
        std::optional<std::string> themeWunsch;
    };
    // A blank desktop falls through to the session, and a blank session gives none. Values that
    // are taken keep their spaces, as in " GNOME ". The theme wish is passed on as it stands, so
    // an empty one is still a wish and differs from an absent one.
    for (const Fall& f : {Fall{"  ", "xfce", nullptr, "xfce", std::nullopt}, {nullptr, nullptr, " dunkel ", {}, " dunkel "},
             {" GNOME ", "xfce", "", " GNOME ", ""}, {"", " ", nullptr, {}, {}}}) {
        // The three guards end with each pass, so the next case starts from the original
        // environment.
        Umgebung a("XDG_CURRENT_DESKTOP", f.xdg), b("DESKTOP_SESSION", f.session), c("ZERANT_UI_THEME", f.wunsch);
        const PlattformMerkmale m = PlattformMerkmale::Aktuell();
        EXPECT_EQ(m.Desktop, f.desktop);
        EXPECT_EQ(m.ThemeWunsch, f.themeWunsch);
        EXPECT_EQ(m.Plattform, 3);
    }
}

}
}
}
