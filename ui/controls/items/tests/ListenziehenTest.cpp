/*
 * Tests dragging list rows to a new place, from the bare list operation up to pointer input in a
 * window. The first tests call Listenziehen::Lege on plain lists and check order, object identity
 * and what is left when an insert throws; the next covers the dragged data, its limit on entries
 * and the distance that starts a drag. The window tests use rows 10 high, so a y position
 * translates directly into a row. They select rows, then press, move and release in that order,
 * because the drag starts from the pressed selection and the drop place follows the last move.
 */
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/Listenziehen.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/items/tests/Quellen.h"
#include "ui/controls/items/tests/Zeilen.h"
#include "ui/core/ObservableCollection.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/SchlichtesTheme.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using A = EingabeArt;
using D = DragDropEffects;

// Puts one space between the element texts, and an empty list gives an empty string. Equal texts
// look alike here, so where identity matters the tests also ask Objekt::IstDasselbe.
std::string Inhalt(const IListe& liste)
{
    std::string s;
    for (std::int32_t i = 0; i < liste.Count(); ++i)
        s += (i ? " " : "") + liste.Element(i).ToString();
    return s;
}

std::shared_ptr<ObservableCollection> Liste(std::initializer_list<const char*> texte)
{
    auto l = std::make_shared<ObservableCollection>();
    for (const Objekt& o : Texte(texte))
        l->Add(o);
    return l;
}

// A changeable list that fails on the given insert (counted from 1).
class Wackelliste final : public IAenderbareListe {
public:
    explicit Wackelliste(int fehltBei)
        : m_fehltBei(fehltBei)
    {
    }
    std::int32_t Count() const override { return static_cast<std::int32_t>(Elemente.size()); }
    Objekt Element(std::int32_t i) const override { return Elemente.at(static_cast<std::size_t>(i)); }
    std::int32_t IndexOf(const Objekt& e) const override
    {
        for (std::size_t i = 0; i < Elemente.size(); ++i) {
            if (Elemente[i] == e)
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    bool IsReadOnly() const override { return false; }
    bool IsFixedSize() const override { return false; }
    void Insert(std::int32_t i, Objekt e) override
    {
        // The count goes up before the check, so the failing call uses up its number and later
        // inserts succeed again. The throw comes before Elemente is touched, so a failed insert
        // adds nothing itself.
        if (++m_einfuegungen == m_fehltBei)
            throw InvalidOperationException("Einfügen scheitert");
        // The index is not checked: i has to lie between 0 and the size, where the size itself
        // appends.
        Elemente.insert(Elemente.begin() + i, std::move(e));
    }
    void RemoveAt(std::int32_t i) override { Elemente.erase(Elemente.begin() + i); }

    // Public so that a test can fill the list without Insert, which leaves the count of inserts at
    // zero.
    std::vector<Objekt> Elemente;

private:
    int m_fehltBei;
    int m_einfuegungen = 0;
};

ListenEintraege Eintraege(const std::shared_ptr<IAenderbareListe>& quelle, std::vector<std::int32_t> zeilen)
{
    // The row numbers are turned into objects at once, so they refer to the list as it stands at
    // the call, and later shifts do not matter.
    std::vector<Objekt> elemente;
    for (const std::int32_t i : zeilen)
        elemente.push_back(quelle->Element(i));
    // The lambda holds the source by shared_ptr and so keeps it alive with the entries; it names
    // that same list as the origin of every element.
    return ListenEintraege(nullptr, std::move(elemente), [quelle](const Objekt&) { return quelle; });
}

TEST(ListenziehenTest, LegenVerschiebtUndKopiert)
{
    // The index is a place in the list before the move. With rows 2 and 3 gone, 0 1 4 is left, so
    // place 5 becomes 3 and the result is 0 1 4 2 3. A copy removes nothing, so its index needs no
    // shift. Indexes out of range end up at the nearest end: 99 appends and -7 inserts at the
    // front.
    struct Fall {
        std::vector<std::int32_t> zeilen;
        std::int32_t index;
        bool verschieben;
        const char* danach;
    };
    const Fall faelle[] = {
        {{2, 3}, 1, true, "0 2 3 1 4"},
        {{2, 3}, 5, true, "0 1 4 2 3"},
        {{2, 3}, 1, false, "0 2 3 1 2 3 4"},
        {{0, 4}, 99, true, "1 2 3 0 4"},
        {{1}, -7, true, "1 0 2 3 4"},
    };
    for (const Fall& f : faelle) {
        // Lege changes the list, so each case needs a fresh one.
        auto l = Liste({"0", "1", "2", "3", "4"});
        EXPECT_TRUE(Listenziehen::Lege(*l, f.index, Eintraege(l, f.zeilen), f.verschieben));
        EXPECT_EQ(Inhalt(*l), f.danach) << f.index;
    }

    // The same object twice: a move takes its first place; an equal copy
    // elsewhere is not that object.
    auto l = Liste({"x", "1", "2", "3"});
    const Objekt x = l->Element(0);
    l->Insert(3, x);
    l->Insert(1, Text("x"));
    // The list is now x, copy, 1, 2, x, 3: the same x at 0 and 4, the equal copy at 1. Moving x to
    // 6 takes it from 0 and puts it at 5, so the copy slides to 0 and the second x to 3.
    ListenEintraege eins(nullptr, {x}, [&l](const Objekt&) { return l; });
    EXPECT_TRUE(Listenziehen::Lege(*l, 6, eins, true));
    EXPECT_EQ(Inhalt(*l), "x 1 2 x 3 x");
    EXPECT_TRUE(Objekt::IstDasselbe(l->Element(5), x));
    EXPECT_FALSE(Objekt::IstDasselbe(l->Element(0), x));
    // A newly made text is the same object as none in the list, so here equality decides and the
    // first equal element, at 0, is found.
    EXPECT_EQ(Listenziehen::Stelle(*l, Text("x")), 0);

    // Into another list: the source gives them up, the target takes them.
    auto quelle = Liste({"a", "b", "c"});
    auto ziel = Liste({"z"});
    // Removing rows from the source does not shift the target, so index 0 stays 0, and a and c
    // keep their order.
    EXPECT_TRUE(Listenziehen::Lege(*ziel, 0, Eintraege(quelle, {0, 2}), true));
    EXPECT_EQ(Inhalt(*quelle), "b");
    EXPECT_EQ(Inhalt(*ziel), "a c z");
}

TEST(ListenziehenTest, ScheiterndesEinfuegenVerliertKeineZeile)
{
    for (const bool genommen : {true, false}) {
        SCOPED_TRACE(genommen);
        auto quelle = Liste({"0", "1", "2", "3", "4"});
        // The second insert fails, so row 2 is already in the target when row 3 throws. That first
        // insert has to be undone, and the source must still hold both rows.
        auto ziel = std::make_shared<Wackelliste>(2);
        ziel->Elemente = Texte({"z"});
        // The flag decides how the failure ends: if the report is taken, Lege returns false; if
        // not, the exception reaches the caller. Both ways the lists are as before and there is
        // exactly one message.
        Meldefaenger melder(genommen);
        const ListenEintraege e = Eintraege(quelle, {2, 3});
        if (genommen)
            EXPECT_FALSE(Listenziehen::Lege(*ziel, 1, e, true));
        else
            EXPECT_THROW(Listenziehen::Lege(*ziel, 1, e, true), InvalidOperationException);
        EXPECT_EQ(Inhalt(*quelle), "0 1 2 3 4");
        EXPECT_EQ(Inhalt(*ziel), "z");
        EXPECT_EQ(melder.Meldungen, std::vector<std::string>{"Einfügen scheitert"});
    }
}

TEST(ListenziehenTest, DatenFormatUndGrenzen)
{
    auto l = Liste({"a", "c"});
    l->Add(Objekt());
    const auto e = std::make_shared<const ListenEintraege>(
        nullptr, std::vector<Objekt>{l->Element(0), l->Element(1)}, [](const Objekt&) { return nullptr; });
    const auto daten = Listenziehen::Daten(e, nullptr);
    ASSERT_NE(daten->GetText(), nullptr);
    // The text form puts a line break between the elements and none after the last.
    EXPECT_EQ(*daten->GetText(), "a\r\nc");
    EXPECT_EQ(Listenziehen::Eintraege(daten.get()), e);
    EXPECT_EQ(e->Herkunft(l->Element(0)), nullptr) << "null answers are not kept";
    const std::string eigener = "eigen";
    // A text passed in replaces the one joined from the elements.
    EXPECT_EQ(*Listenziehen::Daten(e, &eigener)->GetText(), "eigen");
    // An empty element keeps its line: a, nothing, b gives two breaks in a row, so the number of
    // lines still matches the number of elements.
    EXPECT_EQ(*Listenziehen::Daten(std::make_shared<const ListenEintraege>(nullptr,
                                       std::vector<Objekt>{Text("a"), Objekt(), Text("b")},
                                       [](const Objekt&) { return nullptr; }),
        nullptr)
                   ->GetText(),
        "a\r\n\r\nb");
    // Anything else under the name counts as absent.
    DataObject fremd;
    fremd.SetData(Listenziehen::kFormat, Text("kein Eintrag"));
    EXPECT_EQ(Listenziehen::Eintraege(&fremd), nullptr);

    std::vector<Objekt> viele;
    // The bound is inclusive, which makes 10001 items, one more than the entries keep. The last
    // one kept is therefore 9999.
    for (int i = 0; i <= 10000; ++i)
        viele.push_back(Objekt::Von(i));
    const ListenEintraege gross(nullptr, viele, [](const Objekt&) { return nullptr; });
    EXPECT_EQ(gross.Elemente().size(), 10000u);
    EXPECT_EQ(gross.Elemente().back(), Objekt::Von(9999));

    // Changeable lists: own items, an open source; not a read-only one.
    auto box = Neu<ListBox>();
    // Without a source the box's own Items are the list to change; the addresses are compared
    // because it has to be that very object.
    EXPECT_EQ(Listenziehen::Veraenderbar(*box).get(), &box->Items());
    box->SetItemsSource(l);
    EXPECT_EQ(Listenziehen::Veraenderbar(*box), l);
    // Zahlen is an IListe but no IAenderbareListe, so there is nothing to insert into and the
    // answer is null.
    box->SetItemsSource(std::make_shared<Zahlen>(3));
    EXPECT_EQ(Listenziehen::Veraenderbar(*box), nullptr);

    struct Fall {
        double x, y;
        bool ueber;
    };
    // Each axis counts by itself, and exactly 4 is enough. The point (-3, 3.9) is about 4.9 away
    // in a straight line but starts nothing, while (4, 0) does.
    for (const Fall f : {Fall{3, 3, false}, Fall{-3, 3.9, false}, Fall{4, 0, true}, Fall{0, -4, true}}) {
        Ziehbeginn z;
        EXPECT_FALSE(z.Ueberschritten(f.x, f.y)) << "not armed";
        z.Scharf(10, 10);
        EXPECT_EQ(z.Ueberschritten(10 + f.x, 10 + f.y), f.ueber) << f.x << "," << f.y;
        // A crossing is answered once per arming, so further moves do not start a second drag.
        EXPECT_FALSE(z.Ueberschritten(10 + f.x, 10 + f.y)) << "once";
    }
}

// A reorderable list box of [0 1 2 3 4] with rows 10 high.
struct Reihe {
    Reihe()
        : box(Neu<ListBox>())
    {
        box->SetItemsPanel(Panel(10));
        // The items are texts, not numbers, so the rule is called with 0 for each row; it ignores
        // the number. Row n then covers y from 10n to 10n + 10, and below 50 the list has no rows.
        box->SetItemTemplate(Kaesten([](std::int32_t) { return 10; }));
        box->SetItemsSource(Liste({"0", "1", "2", "3", "4"}));
        box->SetCanReorderItems(true);
        box->SetSelectionMode(SelectionMode::Extended);
        Schlicht(*box);
        fenster = std::make_unique<TestFenster>(box, 100, 100);
        fenster->Bild();
    }
    std::string Gewaehlt() const
    {
        // Walks the items from the top, so the result is in list order and not in the order of
        // selecting.
        std::string s;
        for (std::int32_t i = 0; i < box->Items().Count(); ++i) {
            if (box->Modell().IstGewaehlt(box->Items()[i]))
                s += (s.empty() ? "" : " ") + box->Items()[i].ToString();
        }
        return s;
    }
    // Rows 2 and 3 pressed, dragged and dropped at y.
    void Ziehe(double y)
    {
        // The rows are selected through the model, so that the press at y 25 meets row 2 when it
        // is already selected.
        box->Modell().Klicke(2, ModifierKeys::None);
        box->Modell().Klicke(3, ModifierKeys::Shift);
        fenster->Druecke(20, 25);
        EXPECT_EQ(Gewaehlt(), "2 3") << "the press on a selected row waits";
        fenster->Bewege(22, 27, ZeigerTasten::Links);
        EXPECT_EQ(fenster->Eingabe().InnenZiehen(), nullptr) << "3 in x and y start nothing";
        // x has gone from 20 to 24, exactly the 4 that starts a drag, while y is back where the
        // press was.
        fenster->Bewege(24, 25, ZeigerTasten::Links);
        // A failed ASSERT leaves only Ziehe; the calling test goes on with its own checks.
        ASSERT_NE(fenster->Eingabe().InnenZiehen(), nullptr);
        fenster->Bewege(20, y, ZeigerTasten::Links);
        fenster->Bild();
        fenster->LasseLos(20, y);
        fenster->Bild();
    }

    std::shared_ptr<ListBox> box;
    std::unique_ptr<TestFenster> fenster;
};

TEST(ListenziehenTest, ZeilenImFensterGezogen)
{
    struct Fall {
        double y;
        const char* danach;
    };
    // y 12 is in the upper half of row 1, so the drop goes before it, at 1. y 47 is in the lower
    // half of row 4, so it goes after it, at 5. y 90 is below the last row and also gives 5.
    for (const Fall f : {Fall{12, "0 2 3 1 4"}, Fall{47, "0 1 4 2 3"}, Fall{90, "0 1 4 2 3"}}) {
        SCOPED_TRACE(f.y);
        Reihe r;
        r.Ziehe(f.y);
        EXPECT_EQ(Inhalt(*std::dynamic_pointer_cast<IListe>(r.box->ItemsSource())), f.danach);
        EXPECT_EQ(r.Gewaehlt(), "2 3");
        EXPECT_FALSE(r.box->Marke().Offen());
        EXPECT_EQ(r.fenster->Eingabe().InnenZiehen(), nullptr);
    }

    // The marker shows where a drop inserts: a line as wide as the list.
    Reihe r;
    r.box->Modell().Klicke(2, ModifierKeys::None);
    r.fenster->Druecke(20, 25);
    // Moving 10 down is enough to start the drag; the next move brings it to the place whose
    // marker is checked.
    r.fenster->Bewege(20, 35, ZeigerTasten::Links);
    r.fenster->Bewege(20, 12, ZeigerTasten::Links);
    r.fenster->Bild();
    ASSERT_TRUE(r.box->Marke().Offen());
    // The drop would go before row 1, at y 10. The line is 2 high and centred on that edge, so its
    // top is at 9.
    EXPECT_EQ(r.box->Marke().Lage(), (Graphics::Point{0, 9}));
    EXPECT_EQ(r.box->Marke().Linie().RenderWidth(), r.box->RenderWidth());
    EXPECT_EQ(r.box->Marke().Linie().RenderHeight(), 2);
    EXPECT_NE(r.box->Marke().Linie().Background(), nullptr);
    // The marker lies over the rows and must not catch the pointer in their place.
    EXPECT_FALSE(r.box->Marke().Linie().IsHitTestVisible());
    // Escape ends the drag without a drop: the marker closes and the order stays.
    r.fenster->Taste(Key::Escape);
    EXPECT_FALSE(r.box->Marke().Offen());
    EXPECT_EQ(Inhalt(*std::dynamic_pointer_cast<IListe>(r.box->ItemsSource())), "0 1 2 3 4");

    // A press on one of several selected rows that does not become a drag
    // selects that row alone on release.
    Reihe k;
    k.box->Modell().Klicke(1, ModifierKeys::None);
    k.box->Modell().Klicke(3, ModifierKeys::Shift);
    k.fenster->Druecke(20, 25);
    EXPECT_EQ(k.Gewaehlt(), "1 2 3");
    k.fenster->LasseLos(20, 25);
    EXPECT_EQ(k.Gewaehlt(), "2");
}

TEST(ListenziehenTest, FremdeDatenUndSchreibgeschuetzteQuelle)
{
    // Text from elsewhere is refused, without a marker.
    Reihe r;
    auto text = std::make_shared<DataObject>();
    text->SetText("von aussen");
    // The point is over row 1, where dragged rows do get a marker, so it is the data that is
    // refused and not the place.
    EXPECT_FALSE(r.fenster->Sende(EingabeEreignis::Ablage(A::AblageDarueber, text, D::Copy, ModifierKeys::None, 0, 20, 12)));
    EXPECT_FALSE(r.box->Marke().Offen());
    r.fenster->Sende(EingabeEreignis::Ablage(A::AblageAbgelegt, text, D::Copy, ModifierKeys::None, 0, 20, 12));
    EXPECT_EQ(Inhalt(*std::dynamic_pointer_cast<IListe>(r.box->ItemsSource())), "0 1 2 3 4");

    // A read-only source drags, but takes no drop; another list copies.
    auto spalte = Neu<StackPanel>();
    auto fest = Neu<ListBox>();
    auto offen = Neu<ListBox>();
    for (const auto& b : {fest, offen}) {
        // In the column, fest thus covers y 0 to 50 and offen y 50 to 100.
        b->SetHeight(50);
        b->SetItemsPanel(Panel(10));
        b->SetItemTemplate(Kaesten([](std::int32_t) { return 10; }));
        b->SetCanReorderItems(true);
        b->SetSelectionMode(SelectionMode::Extended);
        spalte->FuegeHinzu(b);
    }
    fest->SetItemsSource(std::make_shared<Zahlen>(10001));
    auto ziel = Liste({"z"});
    offen->SetItemsSource(ziel);
    Schlicht(*spalte);
    TestFenster fenster(spalte, 100, 100);
    fenster.Bild();
    fest->Modell().AlleAuswaehlen();
    fenster.Druecke(20, 15);
    fenster.Bewege(20, 25, ZeigerTasten::Links);
    ZiehVorgang* vorgang = fenster.Eingabe().InnenZiehen();
    ASSERT_NE(vorgang, nullptr);
    const auto eintraege = Listenziehen::Eintraege(vorgang->Daten().get());
    ASSERT_NE(eintraege, nullptr);
    EXPECT_EQ(eintraege->Elemente().size(), 10000u) << "the first 10,000 in item order";
    EXPECT_EQ(eintraege->Elemente().front(), Objekt::Von(0));
    EXPECT_EQ(eintraege->Quelle(), fest);
    fenster.Bewege(20, 30, ZeigerTasten::Links);
    EXPECT_FALSE(fest->Marke().Offen());
    EXPECT_EQ(vorgang->AktuellerEffekt(), D::None);
    // Below the last realized row of the other list: after that row.
    fenster.Bewege(20, 95, ZeigerTasten::Links);
    fenster.Bild();
    EXPECT_TRUE(offen->Marke().Offen());
    // z is the only row, so the place after it is 1, however far below it the point lies.
    EXPECT_EQ(offen->Einfuegestelle(1000).Index, 1);
    fenster.LasseLos(20, 95);
    // z and the 10,000 copied rows make 10001. The source cannot give up rows, so the drop copies
    // and N stays as it was.
    EXPECT_EQ(ziel->Count(), 10001);
    EXPECT_EQ(ziel->Element(0), Text("z"));
    EXPECT_EQ(ziel->Element(1), Objekt::Von(0));
    EXPECT_EQ(static_cast<Zahlen&>(*fest->ItemsSource()).N, 10001);

    // A long virtualized list inserts after its last realized row, not at
    // the end of all its items.
    auto lang = Neu<ListBox>();
    lang->SetItemsPanel(Panel(10));
    lang->SetItemTemplate(Kaesten([](std::int32_t) { return 10; }));
    lang->SetItemsSource(std::make_shared<Zahlen>(1000));
    Schlicht(*lang);
    TestFenster langFenster(lang, 100, 100);
    langFenster.Bild();
    // Ten rows fill the window's height of 100 and three more are realized. The last realized row
    // is 12, so the drop place is 13 at y 130, far from 1000.
    const ListBox::Stelle unten = lang->Einfuegestelle(1000);
    EXPECT_EQ(unten.Index, 13);
    EXPECT_EQ(unten.Y, 130);
}

}
}
