/*
 * Tests a single step of a binding path: reading and writing through the functions it is given,
 * and following a source that reports changes. The sources are a small object whose change event
 * the tests raise by hand, one that reports nothing, and a list that reports its own changes.
 * Callbacks add to a counter that is not reset, so each expected number includes the calls made
 * earlier in the same test.
 */
#include "ui/core/ObservableCollection.h"
#include "ui/framework/styling/BindingPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

// A folder-like item that announces its property changes.
struct Ordner : INotifyPropertyChanged {
    bool offen = false;
    std::string name = "Posteingang";
    Ereignis<std::string_view> geaendert;

    Ereignis<std::string_view>& PropertyChanged() override { return geaendert; }
};

// An item that announces nothing.
struct Stumm {
    virtual ~Stumm() = default;
    bool offen = false;
};

// The setter changes the field without raising the event, so the calls counted below come from the
// explicit Raise calls alone. The step's name differs from the field's in its first letter, which
// the subscription test uses.
auto OffenStufe()
{
    return BindingPath::Stufe<Ordner, bool>(
        "Offen", [](Ordner& o) { return o.offen; }, [](Ordner& o, const bool& v) { o.offen = v; });
}

TEST(BindingPathTest, LesenUndSchreiben)
{
    auto stufe = OffenStufe();
    auto ordner = std::make_shared<Ordner>();
    // Starts as true so that the failed read must visibly reset it to false.
    bool wert = true;
    EXPECT_FALSE(stufe->TryGet(nullptr, wert));
    EXPECT_FALSE(wert) << "no source gives the default value";
    EXPECT_TRUE(stufe->TrySet(ordner, true));
    EXPECT_TRUE(stufe->TryGet(ordner, wert));
    EXPECT_TRUE(wert);
    EXPECT_FALSE(stufe->TrySet(nullptr, false));

    auto nurLesen = BindingPath::Stufe<Ordner, bool>("Offen", [](Ordner& o) { return o.offen; });
    EXPECT_FALSE(nurLesen->TrySet(ordner, false));
    EXPECT_TRUE(ordner->offen) << "a step without write function leaves the source";

    try {
        BindingPath::Stufe<Ordner, bool>(nullptr, [](Ordner& o) { return o.offen; });
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "name");
    }
    try {
        BindingPath::Stufe<Ordner, bool>("Offen", nullptr);
        ADD_FAILURE();
    } catch (const ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "lesen");
    }
}

TEST(BindingPathTest, AboFolgtDerQuelle)
{
    auto stufe = OffenStufe();
    auto ordner = std::make_shared<Ordner>();
    int rufe = 0;
    auto abo = stufe->Abonniere(ordner, [&] { ++rufe; });
    struct Fall {
        std::string_view name;
        int erwartet;
    };
    // The expected counts add up from row to row. "offen" must leave the count at 0, because names
    // are compared with their case; "Offen" then brings it to 1.
    for (const Fall& f : {Fall{"Name", 0}, Fall{"offen", 0}, Fall{"Offen", 1}, Fall{"", 2}}) {
        ordner->geaendert.Raise(f.name);
        EXPECT_EQ(rufe, f.erwartet) << "\"" << f.name << "\"";
    }

    // The count stands at 2 here. After the first subscription is disposed, one Raise adds only
    // the 100 of the second and gives 102; 103 would mean the first was still attached.
    auto zweites = stufe->Abonniere(ordner, [&] { rufe += 100; });
    abo.Dispose();
    ordner->geaendert.Raise("Offen");
    EXPECT_EQ(rufe, 102);
    zweites.Dispose();
    ordner->geaendert.Raise("Offen");
    EXPECT_EQ(rufe, 102);
    EXPECT_TRUE(zweites.Entsorgt());
    zweites.Haenge(ordner);
    ordner->geaendert.Raise("");
    EXPECT_EQ(rufe, 102) << "a disposed subscription cannot be attached again";
    EXPECT_TRUE(ordner->geaendert.Empty());
}

TEST(BindingPathTest, NichtAmDisposeWaehrendDerMeldung)
{
    auto stufe = OffenStufe();
    auto ordner = std::make_shared<Ordner>();
    int rufe = 0;
    // Declared before the first subscription because that callback reaches it by reference, and
    // filled before the Raise. The first callback must run first: it disposes the second, so the
    // count stays at 1, while 11 would mean the second still ran.
    std::unique_ptr<BindingPath::StufenAbo> spaeter;
    auto erstes = stufe->Abonniere(ordner, [&] {
        ++rufe;
        spaeter->Dispose();
    });
    spaeter = std::make_unique<BindingPath::StufenAbo>(stufe->Abonniere(ordner, [&] { rufe += 10; }));
    ordner->geaendert.Raise("Offen");
    EXPECT_EQ(rufe, 1) << "disposed while the notification was under way";
}

TEST(BindingPathTest, ListenUndStummeQuellen)
{
    auto liste = std::make_shared<ObservableCollection>();
    std::vector<Sammlungsaenderung> gesehen;
    liste->CollectionChanged().Add([&](const Sammlungsaenderung& a) { gesehen.push_back(a); });
    auto stufe = BindingPath::Stufe<ObservableCollection, std::int32_t>(
        "Count", [](ObservableCollection& l) { return l.Count(); });
    int rufe = 0;
    auto abo = stufe->Abonniere(liste, [&] { ++rufe; });
    // The list goes through [a], [a, b], [c, b], [b, c], [c] and empty. Each of the six changes
    // calls the subscriber once, even Set and Move, which leave the count as it was.
    liste->Add(Objekt::Von(std::string("a")));
    liste->Add(Objekt::Von(std::string("b")));
    liste->Set(0, Objekt::Von(std::string("c")));
    liste->Move(0, 1);
    liste->RemoveAt(0);
    liste->Clear();
    EXPECT_EQ(rufe, 6);
    ASSERT_EQ(gesehen.size(), 6u);
    EXPECT_EQ(gesehen[1].Art, Aenderungsart::Add);
    EXPECT_EQ(*gesehen[1].NeueElemente, std::vector<Objekt>{Objekt::Von(std::string("b"))});
    EXPECT_EQ(gesehen[1].NeuerIndex, 1);
    EXPECT_EQ(gesehen[2].Art, Aenderungsart::Replace);
    EXPECT_EQ(*gesehen[2].AlteElemente, std::vector<Objekt>{Objekt::Von(std::string("a"))});
    EXPECT_EQ(gesehen[3].NeuerIndex, 1);
    EXPECT_EQ(gesehen[3].AlterIndex, 0);
    EXPECT_EQ(gesehen[4].Art, Aenderungsart::Remove);
    EXPECT_EQ(gesehen[5].Art, Aenderungsart::Reset);
    EXPECT_EQ(gesehen[5].NeueElemente, nullptr);
    EXPECT_EQ(gesehen[0].ToString(),
        "Sammlungsaenderung { Art = Add, NeueElemente = [" + Objekt::Von(std::string("a")).ToString() +
            "], AlteElemente = , NeuerIndex = 0, AlterIndex = -1 }");
    // The list is empty after Clear, so even index 0 is out of range for a removal, and 2 lies
    // past the end for an insertion.
    EXPECT_THROW(liste->RemoveAt(0), ArgumentOutOfRangeException);
    EXPECT_THROW(liste->Insert(2, Objekt()), ArgumentOutOfRangeException);

    // A source without notifications is not watched, and a step over it still reads.
    auto stumm = std::make_shared<Stumm>();
    auto stummStufe = BindingPath::Stufe<Stumm, bool>("offen", [](Stumm& s) { return s.offen; });
    auto stummAbo = stummStufe->Abonniere(stumm, [&] { ++rufe; });
    bool wert = true;
    EXPECT_TRUE(stummStufe->TryGet(stumm, wert));
    EXPECT_FALSE(wert);
    // Having nothing to watch is not the same as being disposed.
    EXPECT_FALSE(stummAbo.Entsorgt());
}

}
}
