/*
 * Checks what registering a property accepts, refuses and records: names, metadata, the flags of
 * the registration forms, the list of inheriting properties and default values per type.
 * Registered properties outlive the test that made them, so the tests use names of their own and
 * compare indices only with a property they have just registered. The last tests follow a per-type
 * default into objects, where it matters whether the object already had a store when the default
 * was overridden.
 */
#include "TestBaum.h"

namespace Zerant::UI::Test {
namespace {

// Exists for its name: ToString joins the owner's type name and the property name, which gives
// "FrameworkElement.Width".
class FrameworkElement : public ZerantObject {
    ZERANT_TYP(FrameworkElement, ZerantObject)
};

// Expects a failure of kind E with this message and parameter ("" for none).
template <typename E, typename F>
void ErwarteFehler(F&& aufruf, const std::string& nachricht, const std::string& parameter = {})
{
    // An exception of a kind other than E is not caught here; it leaves the helper and fails the
    // calling test.
    try {
        aufruf();
        ADD_FAILURE() << "kein Fehler, erwartet: " << nachricht;
    } catch (const E& e) {
        // An empty nachricht means that only the kind, and the parameter where there is one, is
        // checked.
        if (!nachricht.empty()) {
            EXPECT_EQ(e.what(), nachricht);
        }
        // Kinds not derived from ArgumentException skip this branch at compile time, so parameter
        // has no effect for them.
        if constexpr (std::is_base_of_v<ArgumentException, E>) {
            EXPECT_EQ(e.ParamName(), parameter);
        }
    }
}

TEST(Registrierung, duplicate_is_refused_without_using_an_index)
{
    auto& erste = ZerantProperty<int>::Register<KlasseA>("Doppelt");
    ErwarteFehler<ArgumentException>([] { ZerantProperty<int>::Register<KlasseA>("Doppelt"); },
        "Die Eigenschaft „Doppelt“ ist für KlasseA bereits registriert.", "name");
    // Same name on a subclass, other case: different properties.
    auto& aufB = ZerantProperty<double>::Register<KlasseB>("Doppelt");
    auto& klein = ZerantProperty<int>::Register<KlasseA>("doppelt");
    // The refused duplicate came between these registrations; had it taken an index, the two would
    // be at +2 and +3.
    EXPECT_EQ(aufB.GlobalIndex(), erste.GlobalIndex() + 1);
    EXPECT_EQ(klein.GlobalIndex(), erste.GlobalIndex() + 2);
    auto objekt = Neu<KlasseA>();
    objekt->SetValue(erste, 4);
    EXPECT_EQ(objekt->GetValue(erste), 4);
}

TEST(Registrierung, own_default_failing_validation_is_refused_before_the_name)
{
    // vorher and nachher enclose four refused registrations. Their indices must still be
    // neighbours, so a refusal at any stage uses up no index.
    auto& vorher = ZerantProperty<int>::Register<KlasseA>("VorDemFehler");
    PropertyMetadata<int> md{.DefaultValue = -1, .Validate = [](const int& v) { return v >= 0; }};
    ErwarteFehler<ArgumentException>([&] { ZerantProperty<int>::Register<KlasseA>("Negativ", md); },
        "Der Standardwert von „Negativ“ besteht die eigene Validierung nicht.", "metadata");
    // Even without a name, the metadata is looked at first.
    ErwarteFehler<ArgumentException>([&] { ZerantProperty<int>::Register<KlasseA>(nullptr, md); },
        "Der Standardwert von „“ besteht die eigene Validierung nicht.", "metadata");
    ErwarteFehler<ArgumentNullException>([] { ZerantProperty<int>::Register<KlasseA>(nullptr); }, "", "name");
    // A name made only of a space, a tab and a no-break space counts as missing, but is refused
    // with ArgumentException.
    ErwarteFehler<ArgumentException>([] { ZerantProperty<int>::Register<KlasseA>(" \t\u00a0"); }, "", "name");
    auto& nachher = ZerantProperty<int>::Register<KlasseA>("NachDemFehler");
    EXPECT_EQ(nachher.GlobalIndex(), vorher.GlobalIndex() + 1);
}

TEST(Registrierung, flags_and_defaults_of_the_four_forms)
{
    auto& normal = ZerantProperty<bool>::Register<KlasseA>("FormNormal");
    auto& angehaengt = ZerantProperty<bool>::RegisterAttached<KlasseA>("FormAngehaengt");
    const auto& nurLesbar = ZerantProperty<bool>::RegisterReadOnly<KlasseA>("FormNurLesbar");
    const auto& beides = ZerantProperty<bool>::RegisterAttachedReadOnly<KlasseA>("FormBeides");
    struct Fall {
        const ZerantProperty<bool>& p;
        bool attached, readOnly;
    };
    // The two read-only forms return a key, and the property itself is reached through Property().
    for (const Fall& f : {Fall{normal, false, false}, Fall{angehaengt, true, false},
             Fall{nurLesbar.Property(), false, true}, Fall{beides.Property(), true, true}}) {
        SCOPED_TRACE(f.p.ToString());
        EXPECT_EQ(f.p.IsAttached(), f.attached);
        EXPECT_EQ(f.p.IsReadOnly(), f.readOnly);
        EXPECT_FALSE(f.p.Inherits());
        EXPECT_FALSE(f.p.Metadata().Changed || f.p.Metadata().Coerce || f.p.Metadata().Validate);
        EXPECT_EQ(&f.p.OwnerType(), &KlasseA::kTyp);
    }
    // Without metadata the default is the empty value of the type, here 0.0 and "".
    EXPECT_EQ(ZerantProperty<double>::Register<KlasseA>("OhneMetadaten").Metadata().DefaultValue, 0.0);
    EXPECT_EQ(ZerantProperty<std::string>::Register<KlasseA>("TextOhne").Metadata().DefaultValue, "");
    EXPECT_EQ(ZerantProperty<double>::Register<FrameworkElement>("Width").ToString(), "FrameworkElement.Width");
}

TEST(Registrierung, inheriting_properties_are_listed_in_order)
{
    auto& eins = ZerantProperty<int>::Register<KlasseA>("ErbtEins", {.Inherits = true});
    ZerantProperty<int>::Register<KlasseA>("ErbtNicht");
    auto& zwei = ZerantProperty<int>::Register<KlasseA>("ErbtZwei", {.Inherits = true});
    auto liste = ZerantProperty<>::VererbendeEigenschaften();
    // Other tests in the same process may have added inheriting properties before, so only the
    // last two entries are compared. ErbtNicht was registered between them and must not appear.
    ASSERT_GE(liste.size(), 2u);
    EXPECT_EQ(liste[liste.size() - 2], &eins);
    EXPECT_EQ(liste.back(), &zwei);
}

TEST(Registrierung, per_type_default_of_the_nearest_class_wins)
{
    auto& p = ZerantProperty<int>::Register<Basis>("ProTyp", {.DefaultValue = 1});
    p.OverrideMetadata(&KlasseA::kTyp, 10);
    p.OverrideMetadata(&KlasseB::kTyp, 20);
    // The lookup goes from the object's class upwards: KlasseC finds 20 at KlasseB, KlasseD finds
    // 10 at KlasseA because KlasseB is not among its bases, and Basis keeps the registered 1.
    EXPECT_EQ(Neu<KlasseB>()->GetValue(p), 20);
    EXPECT_EQ(Neu<KlasseC>()->GetValue(p), 20);
    EXPECT_EQ(Neu<KlasseD>()->GetValue(p), 10);
    EXPECT_EQ(Neu<Basis>()->GetValue(p), 1);
    EXPECT_EQ(p.GetDefaultValue(&Basis::kTyp), 1);
    EXPECT_EQ(p.GetDefaultValue(&KlasseC::kTyp), 20);
    ErwarteFehler<ArgumentNullException>([&] { p.GetDefaultValue(nullptr); }, "", "forType");

    // Attached: the walk runs past the owner's subtree up to the root.
    auto& angehaengt = ZerantProperty<int>::RegisterAttached<KlasseA>("ProTypAngehaengt", {.DefaultValue = 1});
    // Fremd does not derive from KlasseA; a property that is not attached refuses such a type, as
    // the next test shows.
    angehaengt.OverrideMetadata(&Fremd::kTyp, 7);
    EXPECT_EQ(Neu<Fremd>()->GetValue(angehaengt), 7);
}

TEST(Registrierung, per_type_default_errors)
{
    // A bare Typ that belongs to no ZerantObject class; even an attached property refuses it.
    static constexpr Typ keinObjekt{"KeinObjekt", nullptr};
    auto& p = ZerantProperty<int>::Register<KlasseA>(
        "Ueberschreibbar", {.DefaultValue = 1, .Validate = [](const int& v) { return v < 100; }});
    auto& angehaengt = ZerantProperty<int>::RegisterAttached<KlasseA>("UeberschreibbarAngehaengt");

    ErwarteFehler<ArgumentNullException>([&] { p.OverrideMetadata(nullptr, 2); }, "", "forType");
    ErwarteFehler<ArgumentException>([&] { p.OverrideMetadata(&KlasseA::kTyp, 2); },
        "Für KlasseA gilt der registrierte Standardwert von KlasseA.Ueberschreibbar.", "forType");
    ErwarteFehler<ArgumentException>([&] { p.OverrideMetadata(&Fremd::kTyp, 2); },
        "Fremd trägt die Eigenschaft KlasseA.Ueberschreibbar nicht.", "forType");
    // Basis is a base of the owner and not part of its subtree, so it is refused just like the
    // unrelated Fremd.
    ErwarteFehler<ArgumentException>([&] { p.OverrideMetadata(&Basis::kTyp, 2); },
        "Basis trägt die Eigenschaft KlasseA.Ueberschreibbar nicht.", "forType");
    ErwarteFehler<ArgumentException>([&] { angehaengt.OverrideMetadata(&keinObjekt, 2); },
        "KeinObjekt trägt die Eigenschaft KlasseA.UeberschreibbarAngehaengt nicht.", "forType");
    // 100 fails v < 100. The refusal must leave no entry behind, or the valid override for KlasseB
    // below would be taken for a second one.
    ErwarteFehler<ArgumentException>([&] { p.OverrideMetadata(&KlasseB::kTyp, 100); },
        "Der Standardwert „100“ ist für KlasseA.Ueberschreibbar ungültig.", "defaultValue");

    p.OverrideMetadata(&KlasseB::kTyp, 2);
    ErwarteFehler<InvalidOperationException>([&] { p.OverrideMetadata(&KlasseB::kTyp, 3); },
        "Der Standardwert von KlasseA.Ueberschreibbar ist für KlasseB schon überschrieben.");
    EXPECT_EQ(p.GetDefaultValue(&KlasseB::kTyp), 2);
    // Of all the attempts on p, only the override with 2 was recorded.
    ASSERT_EQ(p.Ueberschreibungen().size(), 1u);
}

// Registers on the first call only. In Konkret that call is an argument of SetValue, so the
// override for KlasseA is in place before the object gets its store.
ZerantProperty<int>& KonkretProperty()
{
    static auto& p = [] () -> ZerantProperty<int>& {
        auto& q = ZerantProperty<int>::Register<Basis>("Konkret", {.DefaultValue = 1});
        q.OverrideMetadata(&KlasseA::kTyp, 2);
        return q;
    }();
    return p;
}

class Konkret : public KlasseA {
    ZERANT_TYP(Konkret, KlasseA)
    const Typ* gesehen = nullptr;

protected:
    // Runs as part of Neu, without a call from the test. LaufzeitTyp must already report Konkret
    // here and not the base class.
    void NachErzeugung() override
    {
        KlasseA::NachErzeugung();
        gesehen = &LaufzeitTyp();
        SetValue(KonkretProperty(), 5, Vorrang::Style);
    }
};

TEST(Registrierung, post_construction_step_sees_the_concrete_type)
{
    auto o = Neu<Konkret>();
    EXPECT_EQ(o->gesehen, &Konkret::kTyp);
    EXPECT_EQ(o->GetValue(KonkretProperty()), 5);
    // With the Style value 5 gone, the default shows: 2 from KlasseA, the nearest class with an
    // override.
    o->ClearValue(KonkretProperty(), Vorrang::Style);
    EXPECT_EQ(o->GetValue(KonkretProperty()), 2); // the store took the per-type default
}

TEST(Registrierung, late_per_type_default_reaches_only_objects_without_a_store)
{
    auto& p = ZerantProperty<int>::Register<Basis>("Spaet", {.DefaultValue = 1});
    auto mitSpeicher = Neu<KlasseA>();
    auto ohneSpeicher = Neu<KlasseA>();
    // Creates the store while the default is still 1, and the store keeps that number. The later
    // override with 9 therefore shows only in ohneSpeicher, which looks its default up on reading.
    mitSpeicher->SetValue(p, 5);
    p.OverrideMetadata(&KlasseA::kTyp, 9);
    EXPECT_EQ(ohneSpeicher->GetValue(p), 9);
    mitSpeicher->ClearValue(p);
    EXPECT_EQ(mitSpeicher->GetValue(p), 1);
}

}
}
