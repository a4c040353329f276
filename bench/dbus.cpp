// Marshalling and parsing of one accessibility-sized message (a cache update
// of 25 objects, 350 values) with our codec and with libdbus-1
// (dbus_message_marshal / dbus_message_demarshal), in the same run. Parsing
// reads every value on both sides. Prints last one line "ratio <ours/libdbus>",
// the geometric mean over writing and reading.
#include "bench/Zeitsammler.h"
#include "mail/dbus/DBusNachricht.h"

#include <benchmark/benchmark.h>
#include <dbus/dbus.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace Zerant::Global::DBus;

namespace {

// Each message is built and parsed twice over, once through DBusSchreiber and DBusNachricht and
// once through libdbus iterators, and both sides follow this signature by hand, so a change here
// must be repeated in all four functions. One element holds two references of two strings each,
// two integers, three interface names, a name, a role, a description and two state words: 14
// values, times 25 objects gives the 350. main first checks that the checksums agree, then times
// the four benchmarks.
constexpr const char* kSignatur = "a((so)(so)iiassusau)";
constexpr int kObjekte = 25;

struct Objekt {
    std::string pfad;
    std::string eltern;
    std::string name;
    std::string beschreibung;
};

// Built once on the first call, which main makes before any benchmark runs, so composing the
// strings is not timed. The list is never changed afterwards, so the c_str() pointers handed to
// libdbus stay valid.
const std::vector<Objekt>& Objekte()
{
    static const std::vector<Objekt> objekte = [] {
        std::vector<Objekt> liste;
        for (int i = 0; i < kObjekte; ++i) {
            liste.push_back({"/org/a11y/atspi/accessible/" + std::to_string(1000 + i), "/org/a11y/atspi/accessible/root",
                "Schaltfläche " + std::to_string(i), "Öffnet den Posteingang"});
        }
        return liste;
    }();
    return objekte;
}

constexpr const char* kBus = ":1.42";
constexpr const char* kSchnittstellen[] = {"org.a11y.atspi.Accessible", "org.a11y.atspi.Component", "org.a11y.atspi.Action"};

// ---- ours ----

void SchreibeUnsere(DBusSchreiber& rumpf, DBusSchreiber& nachricht)
{
    // The writer is reused across iterations, so the body must start again from length 0.
    rumpf.SetLaenge(0);
    // The elements are structs, which D-Bus aligns to 8 bytes; the padding before the first one
    // does not count towards the array's length. The returned mark goes back to BeendeFeld once
    // the last element is written.
    const auto feld = rumpf.BeginneFeld(8);
    int index = 0;
    for (const auto& o : Objekte()) {
        // An element ends with an array of 4-byte words and so may stop halfway between two 8-byte
        // boundaries; the next struct needs the padding.
        rumpf.Richte(8);
        rumpf.Referenz(kBus, o.pfad);
        rumpf.Referenz(kBus, o.eltern);
        // The signature says "i" here, but a small non-negative number has the same four bytes
        // signed or unsigned.
        rumpf.UInt32(static_cast<std::uint32_t>(index++));
        rumpf.UInt32(0);
        const auto namen = rumpf.BeginneFeld(4);
        for (const char* s : kSchnittstellen)
            rumpf.String(s);
        rumpf.BeendeFeld(namen);
        rumpf.String(o.name);
        rumpf.UInt32(43);
        rumpf.String(o.beschreibung);
        const auto zustaende = rumpf.BeginneFeld(4);
        rumpf.UInt32(0x10000000);
        rumpf.UInt32(0x3);
        rumpf.BeendeFeld(zustaende);
    }
    rumpf.BeendeFeld(feld);

    // The header comes after the body because a D-Bus header carries the body's length and
    // signature. Path, interface, member and serial repeat those in SchreibeLibdbus.
    DBusNachricht m;
    m.Art = DBusNachricht::kSignal;
    m.Nummer = 1;
    m.Pfad = "/org/a11y/atspi/cache";
    m.Schnittstelle = "org.a11y.atspi.Cache";
    m.Mitglied = "AddAccessible";
    m.Signatur = kSignatur;
    m.Schreibe(nachricht, rumpf.Daten());
}

// Returns a checksum of everything read, so nothing is optimised away.
std::size_t LiesUnsere(std::span<const std::uint8_t> bytes)
{
    DBusNachricht m;
    std::size_t verbraucht = 0;
    if (!DBusNachricht::Lese(bytes, 4194304, DBusRumpf::Leihen, m, verbraucht))
        std::abort();
    // Starts with the length of the member name, 13 for "AddAccessible", as LiesLibdbus does; both
    // sums must take in the same fields to be comparable.
    std::size_t summe = m.Mitglied->size();
    auto r = m.Leser();
    // Feld yields the position where the array ends, so the loop runs until the reader reaches it
    // and an empty array gives no round.
    for (const auto ende = r.Feld(8); r.Position() < ende;) {
        r.Richte(8);
        for (int referenz = 0; referenz < 2; ++referenz) {
            // Each reference is a struct of its own and starts on an 8-byte boundary; the second
            // one follows an object path of varying length.
            r.Richte(8);
            summe += r.String().size() + r.String().size();
        }
        summe += r.UInt32() + r.UInt32();
        for (const auto namenEnde = r.Feld(4); r.Position() < namenEnde;)
            summe += r.String().size();
        summe += r.String().size() + r.UInt32() + r.String().size();
        for (const auto zustandEnde = r.Feld(4); r.Position() < zustandEnde;)
            summe += r.UInt32();
    }
    return summe;
}

// ---- libdbus-1 ----

void HaengeReferenzAn(DBusMessageIter& aussen, const char* pfad)
{
    // While the inner struct is open, only s may be appended to; aussen is usable again after the
    // close. append_basic takes the address of the value, for strings the address of the char
    // pointer.
    DBusMessageIter s;
    dbus_message_iter_open_container(&aussen, DBUS_TYPE_STRUCT, nullptr, &s);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &kBus);
    dbus_message_iter_append_basic(&s, DBUS_TYPE_OBJECT_PATH, &pfad);
    dbus_message_iter_close_container(&aussen, &s);
}

// Builds a fresh message on every call. The returned bytes belong to the caller, who must release
// them with dbus_free.
std::pair<char*, int> SchreibeLibdbus()
{
    DBusMessage* m = dbus_message_new_signal("/org/a11y/atspi/cache", "org.a11y.atspi.Cache", "AddAccessible");
    DBusMessageIter iter;
    DBusMessageIter feld;
    dbus_message_iter_init_append(m, &iter);
    // The contained signature is kSignatur without its leading "a", since the container type
    // already says array.
    dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "((so)(so)iiassusau)", &feld);
    dbus_int32_t index = 0;
    for (const auto& o : Objekte()) {
        DBusMessageIter s;
        dbus_message_iter_open_container(&feld, DBUS_TYPE_STRUCT, nullptr, &s);
        HaengeReferenzAn(s, o.pfad.c_str());
        HaengeReferenzAn(s, o.eltern.c_str());
        dbus_int32_t kinder = 0;
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT32, &index);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_INT32, &kinder);
        ++index;
        DBusMessageIter namen;
        dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "s", &namen);
        for (const char* n : kSchnittstellen)
            dbus_message_iter_append_basic(&namen, DBUS_TYPE_STRING, &n);
        dbus_message_iter_close_container(&s, &namen);
        const char* name = o.name.c_str();
        const char* beschreibung = o.beschreibung.c_str();
        dbus_uint32_t rolle = 43;
        dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &name);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_UINT32, &rolle);
        dbus_message_iter_append_basic(&s, DBUS_TYPE_STRING, &beschreibung);
        DBusMessageIter zustaende;
        dbus_message_iter_open_container(&s, DBUS_TYPE_ARRAY, "u", &zustaende);
        for (dbus_uint32_t z : {0x10000000u, 0x3u})
            dbus_message_iter_append_basic(&zustaende, DBUS_TYPE_UINT32, &z);
        dbus_message_iter_close_container(&s, &zustaende);
        dbus_message_iter_close_container(&feld, &s);
    }
    dbus_message_iter_close_container(&iter, &feld);
    // D-Bus forbids a serial of 0; 1 is also what SchreibeUnsere sets.
    dbus_message_set_serial(m, 1);
    char* bytes = nullptr;
    int laenge = 0;
    if (!dbus_message_marshal(m, &bytes, &laenge))
        std::abort();
    // The marshalled bytes are a buffer of their own, so they outlive the message.
    dbus_message_unref(m);
    return {bytes, laenge};
}

// Reads the string at the iterator and steps past it, so consecutive calls read consecutive
// values. The pointer belongs to the message.
std::size_t LiesText(DBusMessageIter& iter)
{
    const char* text = nullptr;
    dbus_message_iter_get_basic(&iter, &text);
    dbus_message_iter_next(&iter);
    return std::string(text).size();
}

// Serves the signed and the unsigned fields alike: libdbus copies four bytes for either, and the
// signed values here are never negative.
std::size_t LiesZahl(DBusMessageIter& iter)
{
    dbus_uint32_t zahl = 0;
    dbus_message_iter_get_basic(&iter, &zahl);
    dbus_message_iter_next(&iter);
    return zahl;
}

std::size_t LiesLibdbus(const char* bytes, int laenge)
{
    DBusError fehler;
    dbus_error_init(&fehler);
    DBusMessage* m = dbus_message_demarshal(bytes, laenge, &fehler);
    if (!m)
        std::abort();
    std::size_t summe = std::string(dbus_message_get_member(m)).size();
    DBusMessageIter iter;
    DBusMessageIter feld;
    dbus_message_iter_init(m, &iter);
    dbus_message_iter_recurse(&iter, &feld);
    // At the end of the array the type becomes DBUS_TYPE_INVALID, which ends this loop and the
    // inner ones.
    while (dbus_message_iter_get_arg_type(&feld) == DBUS_TYPE_STRUCT) {
        DBusMessageIter s;
        dbus_message_iter_recurse(&feld, &s);
        for (int referenz = 0; referenz < 2; ++referenz) {
            DBusMessageIter r;
            dbus_message_iter_recurse(&s, &r);
            summe += LiesText(r) + LiesText(r);
            // Recursing leaves the outer iterator where it was, so it has to be moved past each
            // struct or array explicitly.
            dbus_message_iter_next(&s);
        }
        summe += LiesZahl(s) + LiesZahl(s);
        DBusMessageIter namen;
        dbus_message_iter_recurse(&s, &namen);
        while (dbus_message_iter_get_arg_type(&namen) == DBUS_TYPE_STRING)
            summe += LiesText(namen);
        dbus_message_iter_next(&s);
        summe += LiesText(s) + LiesZahl(s) + LiesText(s);
        DBusMessageIter zustaende;
        dbus_message_iter_recurse(&s, &zustaende);
        while (dbus_message_iter_get_arg_type(&zustaende) == DBUS_TYPE_UINT32)
            summe += LiesZahl(zustaende);
        dbus_message_iter_next(&feld);
    }
    dbus_message_unref(m);
    return summe;
}

// ---- benchmarks ----

void UnserSchreiben(benchmark::State& state)
{
    // Both writers live across the iterations, so only the writing is timed and not their
    // construction.
    DBusSchreiber rumpf;
    DBusSchreiber nachricht;
    for (auto _ : state) {
        SchreibeUnsere(rumpf, nachricht);
        benchmark::DoNotOptimize(nachricht.Daten().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void LibdbusSchreiben(benchmark::State& state)
{
    for (auto _ : state) {
        auto [bytes, laenge] = SchreibeLibdbus();
        benchmark::DoNotOptimize(bytes);
        // Freeing is part of the timed work, as each call allocates a new buffer.
        dbus_free(bytes);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void UnserLesen(benchmark::State& state, std::vector<std::uint8_t> bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LiesUnsere(bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void LibdbusLesen(benchmark::State& state, std::vector<std::uint8_t> bytes)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(LiesLibdbus(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}


}

int main(int argc, char** argv)
{
    // Both sides must produce the same message and read the same values
    // from each other's bytes before their speed means anything.
    DBusSchreiber rumpf;
    DBusSchreiber nachricht;
    SchreibeUnsere(rumpf, nachricht);
    const std::vector<std::uint8_t> unsere(nachricht.Daten().begin(), nachricht.Daten().end());
    auto [roh, laenge] = SchreibeLibdbus();
    const std::vector<std::uint8_t> ihre(roh, roh + laenge);
    dbus_free(roh);
    const std::size_t summe = LiesUnsere(unsere);
    // Crosses the sides: our reader on libdbus's bytes and libdbus on ours must both reach the sum
    // our reader got from our own bytes.
    if (LiesUnsere(ihre) != summe || LiesLibdbus(reinterpret_cast<const char*>(unsere.data()), static_cast<int>(unsere.size())) != summe) {
        std::fprintf(stderr, "Die beiden Seiten lesen verschiedene Werte.\n");
        return 1;
    }
    std::printf("Nachricht: %zu Bytes (libdbus: %zu Bytes)\n", unsere.size(), ihre.size());

    benchmark::RegisterBenchmark("Schreiben/Zerant", UnserSchreiben);
    benchmark::RegisterBenchmark("Schreiben/libdbus", LibdbusSchreiben);
    // Both readers get the same bytes, ours, so a difference in time comes from the parsing alone.
    benchmark::RegisterBenchmark("Lesen/Zerant", UnserLesen, unsere);
    benchmark::RegisterBenchmark("Lesen/libdbus", LibdbusLesen, unsere);
    benchmark::Initialize(&argc, argv);
    // Collects the times as reporter during the run; the loop below looks them up by the names
    // registered above, so the two must match.
    Zerant::Bench::Zeitsammler sammler;
    benchmark::RunSpecifiedBenchmarks(&sammler);
    benchmark::Shutdown();

    Zerant::Bench::Gesamtverhaeltnis gesamt;
    for (const char* richtung : {"Schreiben", "Lesen"}) {
        const auto unser = sammler.Zeit(std::string(richtung) + "/Zerant");
        const auto v = sammler.Verhaeltnis(std::string(richtung) + "/Zerant", std::string(richtung) + "/libdbus");
        // A benchmark that did not run, for instance because of a filter on the command line,
        // leaves no ratio, and its direction is left out.
        if (!v)
            continue;
        // Times are in nanoseconds per message, and libdbus's is recovered from ours and the
        // ratio: 2000 ns at ratio 0.5 means 4000 ns, printed as 500000 / 250000. Below 1 we are
        // faster.
        std::printf("%s: %.0f / %.0f Nachrichten pro Sekunde, ratio %.3f\n", richtung, 1e9 / *unser,
            1e9 / (*unser / *v), *v);
        gesamt.Dazu(*v);
    }
    gesamt.Drucke();
    return 0;
}
