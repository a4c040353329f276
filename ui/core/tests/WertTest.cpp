/*
 * Checks how property values are stored and worked out on an object: which level wins, when
 * Coerce, Validate and Changed run, and which exceptions reach the caller. A typical test
 * registers a property through Eigenschaft, writes it on an object from Neu, and compares GetValue
 * with what Finde and Speicher show of the stored levels. Zaehler hooks into the metadata so that
 * a test can tell a notified change from a silent write. One test drives two properties with the
 * same pseudo-random writes and compares them after each step; the last test covers the value
 * holder Objekt.
 */
#include "TestBaum.h"

#include "base/DateTime.h"
#include "ui/core/Objekt.h"

#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// Counts the Changed calls of a property and keeps the last (old, new).
template <typename T>
struct Zaehler {
    // While this is 0, alt and neu hold just T{} and say nothing about a change.
    int aufrufe = 0;
    T alt{};
    T neu{};
    // Replaces any Changed in md and leaves the other fields as given, so a test can pass Coerce
    // or Validate along. The callback captures this: the Zaehler must neither move nor die while
    // an object can still write the property.
    PropertyMetadata<T> Metadaten(PropertyMetadata<T> md = {})
    {
        md.Changed = [this](ZerantObject&, const T& a, const T& n) {
            ++aufrufe;
            alt = a;
            neu = n;
        };
        return md;
    }
};

// Coerce would turn the default 3 into 30, yet 3 is read even with CoerceDefault set: no coercion
// runs before the first write, and the read itself must not create a store.
TEST(Wert, unwritten_property_reads_the_uncoerced_default_without_a_store)
{
    auto& p = Eigenschaft<int>(
        {.DefaultValue = 3, .Coerce = [](ZerantObject&, const int& v) { return v * 10; }, .CoerceDefault = true});
    auto o = Neu<Basis>();
    EXPECT_EQ(o->GetValue(p), 3);
    EXPECT_TRUE(o->Speicher().empty());
    EXPECT_FALSE(o->HasLocalValue(p));
}

// The write at Style lies below the set Lokal, so it is stored for later but changes nothing
// visible. Clearing Lokal then uncovers it, which is the second notification, from 60 to 30.
TEST(Wert, higher_level_wins_and_lower_level_waits)
{
    Zaehler<int> z;
    int coerceAufrufe = 0;
    auto& p = Eigenschaft<int>(z.Metadaten({.Coerce = [&](ZerantObject&, const int& v) {
        ++coerceAufrufe;
        return v;
    }}));
    auto o = Neu<Basis>();
    o->SetValue(p, 60, Vorrang::Lokal);
    EXPECT_EQ(z.aufrufe, 1);
    o->SetValue(p, 30, Vorrang::Style);
    EXPECT_EQ(o->GetValue(p), 60);
    EXPECT_EQ(z.aufrufe, 1);
    EXPECT_EQ(coerceAufrufe, 2); // the winner is coerced again
    EXPECT_EQ(o->Finde(p)->Lies(Vorrang::Style), 30);
    o->ClearValue(p, Vorrang::Lokal);
    EXPECT_EQ(o->GetValue(p), 30);
    EXPECT_EQ(z.aufrufe, 2);
    EXPECT_EQ(z.alt, 60);
    EXPECT_EQ(z.neu, 30);
    // A level that is no longer set reads as 0 here, not as its former 60.
    EXPECT_EQ(o->Finde(p)->Lies(Vorrang::Lokal), 0);

    // Three calls without effect: an equal value, a level that was never set, and a level already
    // cleared. None may notify, so the count stays at 2.
    o->SetValue(p, 30, Vorrang::Style);
    o->ClearValue(p, Vorrang::Trigger);
    o->ClearValue(p, Vorrang::Lokal);
    EXPECT_EQ(z.aufrufe, 2);
}

TEST(Wert, clearing_never_creates_a_store)
{
    Zaehler<int> z;
    auto& p = Eigenschaft<int>(z.Metadaten());
    auto o = Neu<Basis>();
    o->ClearValue(p, Vorrang::Lokal);
    o->CoerceValue(p);
    EXPECT_TRUE(o->Speicher().empty());
    EXPECT_EQ(z.aufrufe, 0);
}

// Once a store exists, CoerceDefault applies: 5 reads as 105, and after the clear the default 3
// becomes 103. An object never written still reads 3, so the same property can show two different
// defaults.
TEST(Wert, coerced_default_after_the_last_level_is_cleared)
{
    Zaehler<int> z;
    auto& p = Eigenschaft<int>(z.Metadaten(
        {.DefaultValue = 3, .Coerce = [](ZerantObject&, const int& v) { return v + 100; }, .CoerceDefault = true}));
    auto o = Neu<Basis>();
    o->SetValue(p, 5);
    EXPECT_EQ(o->GetValue(p), 105);
    o->ClearValue(p);
    EXPECT_EQ(o->GetValue(p), 103);
    EXPECT_EQ(z.aufrufe, 2);
    EXPECT_EQ(z.alt, 105);
    EXPECT_EQ(z.neu, 103);
    // Without a set level, CoerceValue leaves even a coerced default alone.
    o->CoerceValue(p);
    EXPECT_EQ(z.aufrufe, 2);
    EXPECT_EQ(Neu<Basis>()->GetValue(p), 3);
}

// Coerce holds grenze by reference, so its result can change without a write; CoerceValue is what
// makes the object notice. Coercion starts from the written 50, not from the earlier result:
// min(50, 20) gives 20, while min(10, 20) would have stuck at 10.
TEST(Wert, coerce_value_notifies_only_a_change)
{
    int grenze = 10;
    Zaehler<int> z;
    auto& p = Eigenschaft<int>(z.Metadaten({.Coerce = [&](ZerantObject&, const int& v) { return std::min(v, grenze); }}));
    auto o = Neu<Basis>();
    o->SetValue(p, 50);
    EXPECT_EQ(o->GetValue(p), 10);
    o->CoerceValue(p);
    EXPECT_EQ(z.aufrufe, 1);
    grenze = 20;
    o->CoerceValue(p);
    EXPECT_EQ(o->GetValue(p), 20);
    EXPECT_EQ(z.aufrufe, 2);
    int lokal = 0;
    EXPECT_TRUE(o->TryReadLocalValue(p, lokal));
    EXPECT_EQ(lokal, 50);
}

// Writes a, then b, at level Lokal: whether the second write notified.
template <typename T>
bool MeldetWechsel(const T& a, const T& b)
{
    Zaehler<T> z;
    auto& p = Eigenschaft<T>(z.Metadaten());
    auto o = Neu<Basis>();
    o->SetValue(p, a);
    // The first write may or may not notify, depending on whether a equals the default, so the
    // second is measured against the count reached here.
    const int vorher = z.aufrufe;
    o->SetValue(p, b);
    return z.aufrufe > vorher;
}

TEST(Wert, equality_decides_what_is_a_change)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself under ==, so a plain comparison would notify on each repeated write
    // of NaN. Here it counts as equal, also inside an optional.
    EXPECT_FALSE(MeldetWechsel(nan, nan));
    EXPECT_FALSE(MeldetWechsel(0.0, -0.0));
    EXPECT_TRUE(MeldetWechsel(1.0, nan));
    EXPECT_FALSE(MeldetWechsel(true, true));
    EXPECT_TRUE(MeldetWechsel<std::int16_t>(1, 2));
    // The same ticks with a different Kind are no change.
    EXPECT_FALSE(MeldetWechsel(DateTime(5, DateTimeKind::Utc), DateTime(5, DateTimeKind::Local)));
    EXPECT_TRUE(MeldetWechsel(DateTime(5), DateTime(6)));
    EXPECT_TRUE(MeldetWechsel<std::optional<int>>(std::nullopt, 0));
    EXPECT_FALSE(MeldetWechsel<std::optional<int>>(std::nullopt, std::nullopt));
    EXPECT_FALSE(MeldetWechsel<std::optional<double>>(nan, nan));
    EXPECT_FALSE(MeldetWechsel<std::string>("gleich", "gleich"));
    // Shared text compares by content, not by pointer, but a null pointer still differs from an
    // empty text.
    EXPECT_FALSE(MeldetWechsel(std::make_shared<const std::string>("x"), std::make_shared<const std::string>("x")));
    EXPECT_TRUE(MeldetWechsel<std::shared_ptr<const std::string>>(nullptr, std::make_shared<const std::string>("")));
    // Toolkit objects compare by identity.
    EXPECT_TRUE(MeldetWechsel(Neu<Basis>(), Neu<Basis>()));
    EXPECT_TRUE(MeldetWechsel(Objekt(Neu<Basis>()), Objekt(Neu<Basis>())));
    EXPECT_FALSE(MeldetWechsel(Objekt::Von(2.5), Objekt::Von(2.5)));
    EXPECT_TRUE(MeldetWechsel(Objekt::Von(2.5), Objekt::Von(2)));
}

// EXPECT_EQ on shared_ptr compares pointers. The second write is equal in content, so the
// effective value keeps erster and nothing counts as changed, while the level itself already holds
// zweiter.
TEST(Wert, equal_text_keeps_the_first_instance)
{
    using Text = std::shared_ptr<const std::string>;
    auto& p = Eigenschaft<Text>();
    auto o = Neu<Basis>();
    auto erster = std::make_shared<const std::string>("Hallo");
    auto zweiter = std::make_shared<const std::string>("Hallo");
    o->SetValue(p, erster);
    o->SetValue(p, zweiter);
    EXPECT_EQ(o->GetValue(p), erster);
    EXPECT_EQ(o->Finde(p)->Lies(Vorrang::Lokal), zweiter);
}

// A text without Coerce reads its winning level directly; one with an
// identity Coerce keeps its own effective copy. The same writes, copied and
// moved, at every level and through inheritance must give both the same
// values and the same notifications.
TEST(Wert, text_without_coerce_behaves_as_one_with_a_copy)
{
    using Meldung = std::pair<std::string, std::string>;
    std::vector<Meldung> frei;
    std::vector<Meldung> begrenzt;
    // The returned callback refers to ziel, so both vectors must outlive the writes below.
    const auto protokoll = [](std::vector<Meldung>& ziel) {
        return [&ziel](ZerantObject&, const std::string& a, const std::string& n) { ziel.emplace_back(a, n); };
    };
    const std::string vorgabe = "die Vorgabe, lang genug für einen eigenen Block";
    auto& p = Eigenschaft<std::string>({.DefaultValue = vorgabe, .Changed = protokoll(frei), .Inherits = true});
    auto& q = Eigenschaft<std::string>({.DefaultValue = vorgabe,
        .Changed = protokoll(begrenzt),
        .Coerce = [](ZerantObject&, const std::string& v) { return v; },
        .Inherits = true});
    auto kette = Kette(2);
    // Empty, short and long texts mix strings that may sit inside the object with ones that need
    // the heap. vorgabe is among them so that a set level can equal the default.
    const std::string werte[] = {"", "kurz", vorgabe, "ein Text, der nicht in den kleinen Puffer passt", "kurz"};
    const Vorrang stufen[] = {Vorrang::Theme, Vorrang::Style, Vorrang::Trigger, Vorrang::Lokal};

    // The fixed seed makes each run draw the same steps, so a failing schritt can be reproduced.
    // The unsigned arithmetic wraps by definition, and the shift drops the low bits, which repeat
    // soonest in such a generator.
    std::uint32_t zufall = 12345;
    const auto naechste = [&zufall](std::uint32_t n) {
        zufall = zufall * 1103515245u + 12345u;
        return (zufall >> 16) % n;
    };
    for (int schritt = 0; schritt < 600; ++schritt) {
        Knoten& o = *kette[naechste(2)];
        const Vorrang stufe = stufen[naechste(4)];
        const std::string& wert = werte[naechste(5)];
        switch (naechste(4)) {
        case 0:
            o.ClearValue(p, stufe);
            o.ClearValue(q, stufe);
            break;
        case 1:
            o.SetValue(p, wert, stufe);
            o.SetValue(q, wert, stufe);
            break;
        case 2:
            // The temporary offers its buffer for moving, unlike the const reference in case 1;
            // each property gets its own copy, since a moved-from text must not feed the second
            // write.
            o.SetValue(p, std::string(wert), stufe);
            o.SetValue(q, std::string(wert), stufe);
            break;
        default:
            o.CoerceValue(p);
            o.CoerceValue(q);
        }
        for (const auto& k : kette) {
            ASSERT_EQ(k->GetValue(p), k->GetValue(q)) << schritt;
            // Runs over more than the four levels written above, so a difference at a level the
            // test never sets itself also shows up.
            for (int n = 1; n < kStufen; ++n) {
                const bool da = k->Finde(p) != nullptr;
                ASSERT_EQ(da, k->Finde(q) != nullptr);
                if (da) {
                    ASSERT_EQ(k->Finde(p)->Lies(Vorrang(n)), k->Finde(q)->Lies(Vorrang(n))) << schritt;
                }
            }
        }
        // Compares the whole history, so order and old values must match too, not just the number
        // of calls.
        ASSERT_EQ(frei, begrenzt) << schritt;
    }
    // Guards against an empty success: two logs that stay empty would also be equal.
    EXPECT_GT(frei.size(), 50u);

    std::string fremd[2];
    // Reads from a second thread must give the same texts. This thread waits in join, so no write
    // overlaps the reads and fremd is complete before it is compared.
    std::thread([&] {
        fremd[0] = kette[1]->GetValue(p);
        fremd[1] = kette[1]->GetValue(q);
    }).join();
    EXPECT_EQ(fremd[0], fremd[1]);
    EXPECT_EQ(fremd[0], kette[1]->GetValue(p));
}

// A written null pointer is a value, not the absence of one: it hides the text at Style until the
// local level is cleared.
TEST(Wert, none_at_a_higher_level_counts_as_set)
{
    using Text = std::shared_ptr<const std::string>;
    auto& p = Eigenschaft<Text>();
    auto o = Neu<Basis>();
    auto stil = std::make_shared<const std::string>("Stil");
    o->SetValue(p, stil, Vorrang::Style);
    o->SetValue(p, Text());
    EXPECT_EQ(o->GetValue(p), nullptr);
    EXPECT_TRUE(o->HasLocalValue(p));
    o->ClearValue(p);
    EXPECT_EQ(o->GetValue(p), stil);
}

// The entries must be in order of GlobalIndex after each write, whatever the order of writing,
// with one entry per written property.
TEST(Wert, stores_stay_sorted_and_grow_by_one)
{
    std::vector<ZerantProperty<int>*> p;
    for (int i = 0; i < 10; ++i)
        p.push_back(&Eigenschaft<int>());
    auto o = Neu<Basis>();
    std::vector<std::int32_t> erwartet;
    for (int i : {5, 2, 9}) {
        o->SetValue(*p[static_cast<std::size_t>(i)], i);
        erwartet.push_back(p[static_cast<std::size_t>(i)]->GlobalIndex());
        std::sort(erwartet.begin(), erwartet.end());
        std::vector<std::int32_t> ist;
        for (const auto& e : o->Speicher())
            ist.push_back(e.Index);
        EXPECT_EQ(ist, erwartet);
    }
    // Reads back after the last insert, to show that entries which moved kept their own values.
    // Property 3 was never written, and its lookup must not land on another entry.
    for (int i : {5, 2, 9})
        EXPECT_EQ(o->GetValue(*p[static_cast<std::size_t>(i)]), i);
    EXPECT_EQ(o->GetValue(*p[3]), 0);
}

// The level is set back when Coerce throws, but the store created for it stays: one entry with
// mask 0. So an existing entry does not mean that a value is set. With Style at 4, the failed
// local write leaves 4 in force and adds no notification.
TEST(Wert, throwing_coerce_on_a_direct_write_reaches_the_caller_unreported)
{
    Zaehler<int> z;
    auto& p = Eigenschaft<int>(z.Metadaten({.Coerce = [](ZerantObject&, const int& v) {
        if (v < 0)
            throw std::runtime_error("negativ");
        return v;
    }}));
    Meldefaenger faenger(true);
    auto o = Neu<Basis>();
    EXPECT_THROW(o->SetValue(p, -1), std::runtime_error);
    ASSERT_EQ(o->Speicher().size(), 1u);
    EXPECT_EQ(o->Finde(p)->Maske(), 0);
    o->SetValue(p, 4, Vorrang::Style);
    EXPECT_THROW(o->SetValue(p, -1), std::runtime_error);
    EXPECT_EQ(o->GetValue(p), 4);
    EXPECT_FALSE(o->HasLocalValue(p));
    EXPECT_EQ(z.aufrufe, 1);
    EXPECT_TRUE(faenger.gemeldet.empty());
}

TEST(Wert, level_checks_of_set_and_clear)
{
    auto& p = Eigenschaft<int>();
    auto o = Neu<Basis>();
    o->SetValue(p, 1, Vorrang::Theme);
    // Values next to and far beyond the settable levels; SetValue and ClearValue must reject them
    // with the same parameter name and text.
    for (int stufe : {0, 1, 7, 255}) {
        SCOPED_TRACE(stufe);
        const auto v = static_cast<Vorrang>(stufe);
        for (bool setzen : {true, false}) {
            try {
                if (setzen)
                    o->SetValue(p, 2, v);
                else
                    o->ClearValue(p, v);
                ADD_FAILURE();
            } catch (const ArgumentOutOfRangeException& e) {
                EXPECT_EQ(e.ParamName(), "stufe");
                EXPECT_STREQ(e.what(), "Setzbar sind die Stufen Theme bis Lokal; „Geerbt“ verwaltet der Baum.");
            }
        }
    }
    EXPECT_EQ(o->GetValue(p), 1);
    // The mask has one bit per level number, so Theme alone gives 1 << 2, which also shows that
    // the rejected calls left no bit behind.
    EXPECT_EQ(o->Finde(p)->Maske(), 1 << 2);
    o->SetValue(p, 5, Vorrang::Animation);
    EXPECT_EQ(o->GetValue(p), 5);
}

// Writing or clearing through the property throws; the key allows both and, without a stated
// level, works on Lokal.
TEST(Wert, read_only_property_is_written_through_its_key)
{
    const auto& schluessel = ZerantProperty<int>::RegisterReadOnly<Basis>("NurLesbarWert");
    const auto& p = schluessel.Property();
    auto o = Neu<Basis>();
    const std::string nachricht = "Basis.NurLesbarWert ist nur lesbar; schreiben kann nur der Besitzer des Schlüssels.";
    try {
        o->SetValue(p, 1);
        ADD_FAILURE();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(e.what(), nachricht);
    }
    o->SetValue(schluessel, 2);
    EXPECT_EQ(o->GetValue(p), 2);
    EXPECT_TRUE(o->HasLocalValue(p));
    EXPECT_THROW(o->ClearValue(p), InvalidOperationException);
    o->ClearValue(schluessel);
    EXPECT_EQ(o->GetValue(p), 0);
}

// Validate runs before anything is stored: 12.5 fails v < 10, so Style keeps 1.5 and the count
// stays at the one call for the first write. The message shows the number with a decimal comma.
TEST(Wert, rejected_value_changes_nothing)
{
    Zaehler<double> z;
    auto& p = Eigenschaft<double>(z.Metadaten({.Validate = [](const double& v) { return v < 10; }}));
    auto o = Neu<Basis>();
    o->SetValue(p, 1.5, Vorrang::Style);
    try {
        o->SetValue(p, 12.5, Vorrang::Style);
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "wert");
        EXPECT_EQ(e.what(), "Der Wert „12,5“ ist für " + p.ToString() + " ungültig.");
    }
    EXPECT_EQ(o->Finde(p)->Lies(Vorrang::Style), 1.5);
    EXPECT_EQ(z.aufrufe, 1);
}

TEST(Wert, local_value_is_the_written_one)
{
    auto& p = Eigenschaft<int>({.Coerce = [](ZerantObject&, const int& v) { return v * 2; }});
    auto o = Neu<Basis>();
    // Starts at 99 to show that a failed TryReadLocalValue resets the output to 0 instead of
    // leaving it alone.
    int wert = 99;
    EXPECT_FALSE(o->TryReadLocalValue(p, wert));
    EXPECT_EQ(wert, 0);
    o->SetValue(p, 4, Vorrang::Style);
    EXPECT_FALSE(o->HasLocalValue(p));
    EXPECT_FALSE(o->TryReadLocalValue(p, wert));
    o->SetValue(p, 7);
    EXPECT_TRUE(o->TryReadLocalValue(p, wert));
    EXPECT_EQ(wert, 7);
    EXPECT_EQ(o->GetValue(p), 14);
}

// The owner given at registration does not limit which objects can hold the value.
TEST(Wert, any_property_on_any_object)
{
    auto& p = ZerantProperty<int>::Register<KlasseB>("NurFuerB");
    auto fremd = Neu<Fremd>();
    fremd->SetValue(p, 3);
    EXPECT_EQ(fremd->GetValue(p), 3);
}

TEST(Objekt, holds_plain_values_and_objects)
{
    auto knoten = Neu<Knoten>();
    const Objekt o(knoten);
    EXPECT_TRUE(o.IstObjekt());
    EXPECT_EQ(o.ObjektTyp(), &Knoten::kTyp);
    EXPECT_EQ(o.ToString(), "Knoten");
    EXPECT_EQ(o, Objekt(knoten));
    const Objekt zahl = Objekt::Von(2.5);
    ASSERT_NE(zahl.Als<double>(), nullptr);
    EXPECT_EQ(*zahl.Als<double>(), 2.5);
    // Als matches the stored type exactly and does not convert. Equality also looks at the type:
    // the text "2,5" differs from the number 2.5 although both print alike.
    EXPECT_EQ(zahl.Als<int>(), nullptr);
    EXPECT_EQ(zahl.ToString(), "2,5");
    EXPECT_NE(zahl, Objekt::Von(std::string("2,5")));
    EXPECT_NE(zahl, Objekt());
    EXPECT_EQ(Objekt(), Objekt());
    EXPECT_FALSE(Objekt().HatWert());
}

}
}
