/*
 * Tests the Wayland client layer bottom up, from message tables to a window on a running
 * compositor. The hand-kept protocol tables are compared with the installed XML, then turned into
 * native descriptions whose type pointers are checked. Callback tests call entries of the listener
 * tables directly, with handles from Griff that stay valid until Gib. The last test joins both
 * halves: requests go out through the descriptions, and events come back through the listeners
 * into recording targets. Tests that need the protocol XML or weston skip themselves when it is
 * absent.
 */
#include "ui/hosts/linux/wayland/Wayland.h"
#include "ui/hosts/linux/wayland/WaylandRueckrufe.h"

#include "base/Exception.h"
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/tests/Weston.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace Zerant::UI::Linux;
using Zerant::InvalidOperationException;

namespace {

// The messages of one interface as the protocol XML of the distribution
// describes them, restricted to version 1.
std::map<std::string, Schnittstelle> AusXml(const std::string& datei)
{
    std::ifstream ein(datei);
    std::stringstream s;
    s << ein.rdbuf();
    const std::string text = s.str();
    std::map<std::string, Schnittstelle> ergebnis;
    // The pattern starts with a blank so that a name matches only as a whole attribute, not as the
    // tail of a longer one. An absent attribute gives nullopt, which callers either default or
    // dereference when the protocol format requires it.
    const auto attribut = [](const std::string& a, const char* name) -> std::optional<std::string> {
        const std::string muster = std::string(" ") + name + "=\"";
        const auto anfang = a.find(muster);
        if (anfang == std::string::npos)
            return std::nullopt;
        const auto von = anfang + muster.size();
        return a.substr(von, a.find('"', von) - von);
    };
    // (tag name, attributes with a leading blank) of every element tag.
    std::vector<std::pair<std::string, std::string>> tags;
    for (std::size_t i = text.find('<'); i != std::string::npos; i = text.find('<', i + 1)) {
        const auto ende = text.find('>', i);
        std::string inhalt = text.substr(i + 1, ende - i - 1);
        // Attributes may stand on continuation lines; turning line breaks and tabs into blanks
        // lets the blank-prefixed search find them there too.
        for (char& c : inhalt)
            c = c == '\n' || c == '\t' ? ' ' : c;
        const auto leer = inhalt.find_first_of(" \n\t/");
        tags.emplace_back(inhalt.substr(0, leer), leer == std::string::npos ? "" : " " + inhalt.substr(leer));
    }
    // State carried from tag to tag. Both pointers aim into containers that grow: map nodes stay
    // put, but a vector may move its elements, so nachricht is taken anew after each push_back.
    Schnittstelle* jetzt = nullptr;
    Nachricht* nachricht = nullptr;
    bool zaehlt = false;
    for (const auto& [art, a] : tags) {
        if (art == "interface") {
            jetzt = &ergebnis[*attribut(a, "name")];
            jetzt->Name = *attribut(a, "name");
        } else if (art == "request" || art == "event") {
            // A message without "since" belongs to version 1. Later ones are dropped, and zaehlt
            // stays false so that their arguments are not appended to the message before.
            zaehlt = attribut(a, "since").value_or("1") == "1";
            auto& liste = art == "request" ? jetzt->Anfragen : jetzt->Ereignisse;
            if (zaehlt) {
                liste.push_back(Nachricht{ *attribut(a, "name"), "", {} });
                nachricht = &liste.back();
            }
            // A self-closing message tag has no arguments, so no later one may be credited to it.
            if (!a.empty() && a.back() == '/')
                nachricht = nullptr;
        } else if (art == "arg" && nachricht && zaehlt) {
            static const std::map<std::string, char> zeichen = { { "int", 'i' }, { "uint", 'u' }, { "fixed", 'f' },
                { "string", 's' }, { "object", 'o' }, { "new_id", 'n' }, { "array", 'a' }, { "fd", 'h' } };
            // The nullable mark goes before the letter it qualifies. For get_popup, a new_id, a
            // nullable object and an object become "n?oo".
            if (attribut(a, "allow-null").value_or("") == "true")
                nachricht->Signatur += '?';
            const std::string typ = *attribut(a, "type");
            nachricht->Signatur += zeichen.at(typ);
            // One entry per argument, even for plain values, keeps Typen aligned with the letters
            // of the signature. Only objects and new ids can name an interface.
            nachricht->Typen.push_back(typ == "object" || typ == "new_id" ? attribut(a, "interface") : std::nullopt);
        } else if (art == "/request" || art == "/event") {
            nachricht = nullptr;
        }
    }
    return ergebnis;
}

// Records the announced globals twice: as "interface version" text for comparing, and by interface
// with the numeric name that a later bind needs. With werfen set, Global throws before recording
// anything.
class Ziel final : public IWaylandVerbindungsZiel {
public:
    std::vector<std::string> globale;
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> gesehen;
    bool werfen = false;
    void Global(std::uint32_t name, const std::string& s, std::uint32_t v) override
    {
        if (werfen)
            throw InvalidOperationException("im Rückruf");
        globale.push_back(s + " " + std::to_string(v));
        gesehen[s] = { name, v };
    }
    void GlobalEntfernt(std::uint32_t) override {}
    void AusgabeSkalierung(WlProxy*, std::int32_t) override {}
    void SitzFaehigkeiten(WlProxy*, std::uint32_t) override {}
    void ZeigerBetreten(std::uint32_t, WlProxy*, double, double) override {}
    void ZeigerVerlassen(std::uint32_t, WlProxy*) override {}
    void ZeigerBewegt(double, double) override {}
    void ZeigerTaste(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void ZeigerAchse(std::uint32_t, double, bool) override {}
    void ZeigerRahmen() override {}
    void Beruehrung(int, WlProxy*, std::int32_t, double, double) override {}
    void BeruehrungAbbruch() override {}
};

// Counts releases, so that a test can tell a delivered event from one that was dropped.
class Puffer final : public IWaylandPufferZiel {
public:
    int frei = 0;
    void Freigegeben() override { ++frei; }
};

// Reads one listener slot as a function pointer of type T by copying its bytes; index is the
// event's opcode. The caller must choose T to fit the event and name an interface that has a
// table, since a null table is not caught here.
template <typename T>
T Eintrag(std::string_view schnittstelle, std::size_t index)
{
    T f;
    auto* feld = WaylandRueckrufe::Tabelle(schnittstelle);
    std::memcpy(&f, &feld[index], sizeof f);
    return f;
}

}

TEST(WaylandProtokoll, our_table_matches_the_protocol_xml_message_by_message)
{
    const std::string wurzel = "/usr/share/wayland-protocols/";
    const std::vector<std::string> dateien = { "stable/xdg-shell/xdg-shell.xml",
        "unstable/xdg-decoration/xdg-decoration-unstable-v1.xml", "stable/viewporter/viewporter.xml",
        "staging/fractional-scale/fractional-scale-v1.xml", "unstable/text-input/text-input-unstable-v3.xml" };
    std::map<std::string, Schnittstelle> xml;
    for (const auto& d : dateien) {
        if (!std::filesystem::exists(wurzel + d))
            GTEST_SKIP() << "wayland-protocols fehlt: " << d;
        xml.merge(AusXml(wurzel + d));
    }
    ASSERT_EQ(WaylandProtokoll::Tabelle().size(), 11u);
    for (const Schnittstelle& unsere : WaylandProtokoll::Tabelle()) {
        ASSERT_TRUE(xml.count(unsere.Name)) << unsere.Name;
        Schnittstelle ihre = xml.at(unsere.Name);
        // The XML reader never fills in the version; it is set to the one its messages were
        // filtered by, so that the comparison covers the remaining fields.
        ihre.Version = 1;
        EXPECT_EQ(unsere, ihre) << unsere.Text() << "\n" << ihre.Text();
    }
}

TEST(WaylandProtokoll, native_descriptions_point_at_each_other_and_resolve_the_rest)
{
    // Only the address matters: it stands for an interface that the resolver supplies from
    // outside.
    static const WlInterface kern{};
    const WaylandProtokoll p(WaylandProtokoll::Tabelle(), [&](std::string_view name) -> const WlInterface* {
        return name == "wl_surface" || name == "wl_seat" || name == "wl_output" ? &kern : nullptr;
    });
    const WlInterface* xs = p.Hole("xdg_surface");
    ASSERT_NE(xs, nullptr);
    EXPECT_STREQ(xs->name, "xdg_surface");
    EXPECT_EQ(xs->version, 1);
    ASSERT_EQ(xs->method_count, 5);
    EXPECT_EQ(xs->event_count, 1);
    const WlMessage& popup = xs->methods[2];
    EXPECT_STREQ(popup.name, "get_popup");
    EXPECT_STREQ(popup.signature, "n?oo");
    EXPECT_EQ(popup.types[0], nullptr) << "xdg_popup exportiert niemand";
    // The parent of a popup is itself an xdg_surface, so the description has to point back at
    // itself.
    EXPECT_EQ(popup.types[1], xs);
    EXPECT_EQ(popup.types[2], nullptr);
    EXPECT_EQ(xs->methods[0].types[0], nullptr) << "ohne Argumente ein Platz";
    EXPECT_EQ(p.Hole("xdg_wm_base")->methods[2].types[1], &kern);
    EXPECT_EQ(p.Hole("wp_viewporter")->event_count, 0);
    EXPECT_EQ(p.Hole("wp_viewporter")->events, nullptr);
    // Hole answers only for the table's own interfaces; wl_surface is known to the resolver, yet
    // it is not handed out.
    EXPECT_EQ(p.Hole("wl_surface"), nullptr);
}

TEST(WaylandProtokoll, a_signature_that_disagrees_with_its_types_fails)
{
    // The signature holds three arguments, s, i and i, because the question mark does not count,
    // while the list has a single type. Construction must fail, since libwayland reads one type
    // slot per argument.
    const std::vector<Schnittstelle> falsch = { { "x", 1, { { "set", "?sii", { std::nullopt } } }, {} } };
    try {
        WaylandProtokoll p(falsch, nullptr);
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "set: 3 Argumente in „?sii“, aber 1 Typen.");
    }
}

TEST(WaylandProtokoll, argument_counts_and_bound_versions)
{
    EXPECT_EQ(WaylandProtokoll::ZaehleArgumente("n?oo"), 3);
    EXPECT_EQ(WaylandProtokoll::ZaehleArgumente("?sii"), 3);
    // A leading digit is the since-version in libwayland's notation, not an argument, which leaves
    // u, h, f and a.
    EXPECT_EQ(WaylandProtokoll::ZaehleArgumente("2uhfa"), 4);
    EXPECT_EQ(WaylandProtokoll::ZaehleArgumente(""), 0);
    struct Fall {
        std::int64_t angeboten, grenze, bibliothek;
        std::uint32_t erwartet;
    };
    // Every expected value is the smallest of offer, limit and library version, raised to at least
    // 1: 9, 4, 6 gives 4, while 7, 8, -1 gives 1.
    for (const Fall f : { Fall{ 5, 8, 9, 5 }, Fall{ 0, 8, 9, 1 }, Fall{ 7, 8, -1, 1 }, Fall{ 9, 4, 6, 4 },
             Fall{ 3, 4, 2, 2 }, Fall{ -3, 4, 6, 1 } })
        EXPECT_EQ(WaylandProtokoll::BindeVersion(f.angeboten, f.grenze, f.bibliothek), f.erwartet)
            << f.angeboten << " " << f.grenze << " " << f.bibliothek;
}

TEST(Wayland, a_request_on_no_proxy_sends_nothing)
{
    WlArgument a{};
    EXPECT_EQ(Wayland::Sende(nullptr, 0, nullptr, &a, 1), nullptr);
    Wayland::SendeZerstoerend(nullptr, 0);
}

TEST(WaylandKern, the_library_exports_the_sixteen_core_interfaces)
{
    WaylandKern kern;
    for (const char* name : WaylandKern::kNamen) {
        const WlInterface* s = kern.Hole(name);
        ASSERT_NE(s, nullptr) << name;
        EXPECT_STREQ(s->name, name);
    }
    EXPECT_GE(kern.Hole("wl_seat")->version, 7);
    // Adresse reports an unknown interface as null, whereas Hole throws for one.
    EXPECT_EQ(kern.Adresse("xdg_positioner"), nullptr);
    try {
        kern.Hole("xdg_popup");
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "libwayland-client exportiert xdg_popup_interface nicht.");
    }
}

TEST(WaylandRueckrufe, events_reach_only_a_live_target_of_the_expected_type)
{
    Ziel ziel;
    Puffer puffer;
    void* g = WaylandRueckrufe::Griff(&ziel);
    void* p = WaylandRueckrufe::Griff(&puffer);
    using Global = void (*)(void*, WlProxy*, std::uint32_t, const char*, std::uint32_t);
    using Release = void (*)(void*, WlProxy*);
    const auto global = Eintrag<Global>("wl_registry", 0);
    const auto release = Eintrag<Release>("wl_buffer", 0);

    global(g, nullptr, 1, "wl_shm", 1);
    // Handles carry the type of their target: a buffer handle given to a registry event is
    // ignored, as are a null handle and the registry target in a buffer release.
    global(p, nullptr, 2, "wl_seat", 7);
    global(nullptr, nullptr, 3, "wl_output", 2);
    release(g, nullptr);
    release(p, nullptr);
    // The buffer object is still alive, but its handle is not, so the second release must leave
    // the count at 1.
    WaylandRueckrufe::Gib(p);
    release(p, nullptr);
    EXPECT_EQ(ziel.globale, std::vector<std::string>{ "wl_shm 1" });
    EXPECT_EQ(puffer.frei, 1);

    // A name without a NUL within 256 bytes is cut there.
    std::string lang(300, 'x');
    lang[299] = '\0';
    global(g, nullptr, 4, lang.c_str(), 1);
    EXPECT_EQ(ziel.globale.back(), std::string(256, 'x') + " 1");
    WaylandRueckrufe::Gib(g);
    EXPECT_EQ(WaylandRueckrufe::Tabelle("wl_shm"), nullptr);
}

TEST(WaylandRueckrufe, a_failing_handler_waits_in_ausnahmefalle)
{
    Ziel ziel;
    ziel.werfen = true;
    void* g = WaylandRueckrufe::Griff(&ziel);
    using Global = void (*)(void*, WlProxy*, std::uint32_t, const char*, std::uint32_t);
    // An exception must not unwind through libwayland's C frames, so the callback returns normally
    // and the error is kept until WirfAusstehende raises it.
    Eintrag<Global>("wl_registry", 0)(g, nullptr, 1, "wl_shm", 1);
    WaylandRueckrufe::Gib(g);
    ASSERT_TRUE(Ausnahmefalle::Ausstehend());
    EXPECT_THROW(Ausnahmefalle::WirfAusstehende(), InvalidOperationException);
}

TEST(WaylandRueckrufe, states_are_read_as_at_most_64_words)
{
    std::vector<std::int32_t> worte(250, 1);
    // 250 words of four bytes make the 1000 bytes given as size; only the first 64 words are
    // taken.
    WlArray feld{ 1000, 1000, worte.data() };
    EXPECT_EQ(WaylandRueckrufe::Zustaende(&feld).size(), 64u);
    // Seven bytes hold one whole word; the three left over are ignored.
    feld.size = 7;
    EXPECT_EQ(WaylandRueckrufe::Zustaende(&feld).size(), 1u);
    EXPECT_TRUE(WaylandRueckrufe::Zustaende(nullptr).empty());
    // Wayland's fixed-point numbers have 8 fractional bits: -384 / 256 = -1.5.
    EXPECT_EQ(WaylandRueckrufe::Fest(-384), -1.5);
    EXPECT_EQ(WaylandRueckrufe::Zeichenkette(nullptr, 256), std::nullopt);
}

// Our own descriptions carry real requests: a toplevel on weston is
// configured through our listener tables.
TEST(WaylandWeston, a_toplevel_from_our_tables_is_configured)
{
    Zerant::Test::Weston weston;
    if (!weston.Laeuft())
        GTEST_SKIP() << "weston läuft nicht";
    WaylandKern kern;
    // Adresse is passed rather than Hole because the tables also refer to interfaces the library
    // does not export, such as xdg_popup, and these must resolve to null instead of throwing. The
    // call below with a null resolver shows that the shared instance is built only once.
    const auto& protokoll = WaylandProtokoll::Gemeinsam([&](std::string_view n) { return kern.Adresse(n); });
    EXPECT_EQ(&WaylandProtokoll::Gemeinsam(nullptr), &protokoll);
    WlDisplay* display = Wayland::DisplayConnect(nullptr);
    ASSERT_NE(display, nullptr);

    Ziel globale;
    struct Fenster final : public IWaylandFensterZiel {
        std::vector<std::uint32_t> serials;
        int toplevel = 0;
        void Konfiguriert(std::uint32_t s) override { serials.push_back(s); }
        void ToplevelKonfiguriert(std::int32_t, std::int32_t, std::span<const std::int32_t>) override { ++toplevel; }
        void SchliessenVerlangt() override {}
        void RahmenFertig(WlProxy*) override {}
        void SetzeSkalierung(bool, double) override {}
        void AusgabeBetreten(WlProxy*) override {}
        void AusgabeVerlassen(WlProxy*) override {}
    } fenster;
    void* gg = WaylandRueckrufe::Griff(&globale);
    void* gf = WaylandRueckrufe::Griff(&fenster);

    // Zeroed slots serve as new_id arguments, for which libwayland supplies the id of the proxy it
    // creates.
    WlArgument a[4]{};
    auto* registry = Wayland::Sende(reinterpret_cast<WlProxy*>(display), 1, kern.Hole("wl_registry"), a, 1);
    // The listener has to be attached before the roundtrip, which delivers the announcements that
    // the binds below look up.
    ASSERT_TRUE(WaylandRueckrufe::Haenge(registry, "wl_registry", gg));
    ASSERT_GE(Wayland::DisplayRoundtrip(display), 0);
    ASSERT_TRUE(globale.gesehen.count("xdg_wm_base"));

    // The arguments follow wl_registry.bind: numeric name, interface name, version and new id.
    // Version 1 is requested because our descriptions cover no later messages. An interface that
    // was not announced makes at() throw.
    auto binde = [&](const char* name, const WlInterface* s) {
        WlArgument b[4]{};
        b[0].u = globale.gesehen.at(name).first;
        b[1].s = s->name;
        b[2].u = 1;
        return Wayland::Sende(registry, 0, s, b, 4, 0, 1);
    };
    WlProxy* compositor = binde("wl_compositor", kern.Hole("wl_compositor"));
    WlProxy* wm = binde("xdg_wm_base", protokoll.Hole("xdg_wm_base"));
    ASSERT_TRUE(WaylandRueckrufe::Haenge(wm, "xdg_wm_base", nullptr));
    WlProxy* surface = Wayland::Sende(compositor, 0, kern.Hole("wl_surface"), a, 1);
    a[1].o = surface;
    WlProxy* xs = Wayland::Sende(wm, 2, protokoll.Hole("xdg_surface"), a, 2);
    ASSERT_TRUE(WaylandRueckrufe::Haenge(xs, "xdg_surface", gf));
    WlProxy* tl = Wayland::Sende(xs, 1, protokoll.Hole("xdg_toplevel"), a, 1);
    ASSERT_TRUE(WaylandRueckrufe::Haenge(tl, "xdg_toplevel", gf));
    WlArgument titel{};
    titel.s = "Zerant";
    Wayland::Sende(tl, 2, nullptr, &titel, 1);
    // Under xdg-shell the first commit, made without a buffer, asks for the initial configure;
    // both listeners must be attached by then.
    Wayland::Sende(surface, 6, nullptr, a, 0); // commit
    ASSERT_GE(Wayland::DisplayRoundtrip(display), 0);
    ASSERT_GE(Wayland::DisplayRoundtrip(display), 0);
    ASSERT_EQ(fenster.serials.size(), 1u);
    EXPECT_EQ(fenster.toplevel, 1);
    WlArgument ack{};
    ack.u = fenster.serials[0];
    // The configure has to be acknowledged with its own serial. A wrong opcode or argument would
    // surface as a protocol error in the display check after the roundtrip.
    Wayland::Sende(xs, 4, nullptr, &ack, 1);
    EXPECT_GE(Wayland::DisplayRoundtrip(display), 0);
    EXPECT_EQ(Wayland::DisplayGetError(display), 0);

    // xdg-shell prescribes this order: the role object goes before its xdg_surface, that one
    // before the wl_surface, and xdg_wm_base only after all surfaces made from it.
    Wayland::SendeZerstoerend(tl, 0);
    Wayland::SendeZerstoerend(xs, 0);
    Wayland::SendeZerstoerend(surface, 0);
    Wayland::SendeZerstoerend(wm, 0);
    // At version 1 neither compositor nor registry has a destroy request, so only the client-side
    // proxies are dropped.
    Wayland::ProxyDestroy(compositor);
    Wayland::ProxyDestroy(registry);
    Wayland::DisplayDisconnect(display);
    // The handles are given up after the disconnect, when no event can be dispatched to them any
    // more.
    WaylandRueckrufe::Gib(gg);
    WaylandRueckrufe::Gib(gf);
}
