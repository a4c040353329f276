/*
 * Checks how a control builds its visual tree from a template and how bindings made through a
 * VorlagenKontext carry the control's values into that tree until the template goes. Most cases
 * take the same path: make a Knopf, set a template, force the build with ApplyTemplate, Measure or
 * a window frame, then change a property of the control and read it back from the part. Timed
 * cases step a TestFenster frame by frame with given times in milliseconds. A Meldefaenger made
 * with true collects errors as messages, while one made with false lets them come out as
 * exceptions as well.
 */
#include "ui/framework/animation/Interpolationen.h"
#include "ui/framework/layout/Border.h"
#include "ui/framework/styling/Control.h"
#include "ui/framework/styling/Theme.h"
#include "ui/framework/styling/VisualStateManager.h"
#include "ui/framework/styling/VorlagenKontext.h"
#include "ui/framework/styling/tests/Meldefaenger.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::UI::Test {

// Starts without a template, so a test decides alone what tree it gets.
class Knopf : public Control {
    ZERANT_TYP(Knopf, Control)
    Knopf() = default;
};

// Exists for the type check: a template made for this class must be refused by a plain Knopf.
class Sonderknopf : public Knopf {
    ZERANT_TYP(Sonderknopf, Knopf)
    Sonderknopf() = default;
};

namespace {

using Graphics::Color;
using Pinsel = std::shared_ptr<const Graphics::Brush>;

// Makes a new brush per call. Pinsel values compare by pointer, so a test that checks a brush with
// EXPECT_EQ has to keep the one it set.
Pinsel Farbe(Color c)
{
    return std::make_shared<Graphics::SolidColorBrush>(c);
}

// The cast is unchecked, so the brush must be a SolidColorBrush; null gives the default colour.
// Needed for blended brushes, which are new objects and can be compared by colour alone.
Color FarbeVon(const Pinsel& p)
{
    return p ? static_cast<const Graphics::SolidColorBrush&>(*p).Color() : Color{};
}

// Returns a fixed text when nothing was thrown, so a missing error shows up as a readable
// mismatch. Exceptions not derived from std::exception pass through.
std::string Fehlertext(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(kein Fehler)";
}

// A template of a border whose Background follows the control's, while the
// control is enabled, in 100 ms.
std::shared_ptr<const ControlTemplate> RahmenVorlage(int* gebaut = nullptr)
{
    return ControlTemplate::Fuer<Knopf>([gebaut](Knopf&, VorlagenKontext& k) -> std::shared_ptr<UIElement> {
        // The counter is held by pointer and must outlive the builds of this template.
        if (gebaut)
            ++*gebaut;
        auto rahmen = k.Teil("PART_Rahmen", Neu<Border>());
        // In order: target, target property, condition, value, transition, and the properties that
        // trigger a recompute. IsEnabled has to be listed beside Background because the condition
        // reads it; otherwise disabling the control would not re-evaluate the binding.
        k.Binde<Pinsel>(
            rahmen.get(), &Border::BackgroundProperty(), [](Control& c) { return c.IsEnabled(); },
            [](Control& c) { return c.Background(); },
            std::make_shared<const Uebergang<Pinsel>>(TimeSpan::FromMilliseconds(100), &Interpolationen::Pinsel),
            {&Control::BackgroundProperty(), &UIElement::IsEnabledProperty()});
        return rahmen;
    });
}

// Building is lazy and happens once per template: setting one merely stores it, and the next
// Measure, frame or ApplyTemplate builds it.
TEST(Control, OhneVorlageLeerMitVorlageEinmalGebaut)
{
    auto leer = Neu<Knopf>();
    leer->Measure(100, 100);
    EXPECT_EQ(leer->VisualChildrenCount(), 0);
    EXPECT_EQ(leer->DesiredSize(), (Graphics::Size{0, 0}));
    EXPECT_TRUE(leer->Focusable());
    {
        // Without a template the control is hit by its bounds; with one,
        // only its template's elements are.
        TestFenster fenster(leer, 40, 40);
        fenster.Bild(0);
        EXPECT_EQ(fenster.Wurzel().HitTest(5, 5).get(), leer.get());
        leer->SetTemplate(ControlTemplate::Fuer<Knopf>([](Knopf&, VorlagenKontext&) { return Neu<Border>(); }));
        fenster.Bild(16);
        EXPECT_NE(fenster.Wurzel().HitTest(5, 5).get(), leer.get());
    }

    int gebaut = 0;
    auto k = Neu<Knopf>();
    k->SetTemplate(RahmenVorlage(&gebaut));
    // Replaces the first template before anything was measured, so the first builder does not run
    // and the shared counter ends at 1, not 2.
    k->SetTemplate(RahmenVorlage(&gebaut));
    k->Measure(100, 100);
    // A different size forces a new layout pass, which must reuse the tree already built.
    k->Measure(50, 50);
    EXPECT_EQ(gebaut, 1);
    // False means there was nothing left to build.
    EXPECT_FALSE(k->ApplyTemplate());
    ASSERT_EQ(k->VisualChildrenCount(), 1);
    EXPECT_EQ(k->GetVisualChild(0), k->VorlagenWurzel());
    EXPECT_EQ(k->GetTemplateChild<Border>("PART_Rahmen").get(), k->VorlagenWurzel());

    // A new template discards the old tree and marks its root.
    const std::shared_ptr<UIElement> alt = k->GetTemplateChild<UIElement>("PART_Rahmen");
    k->SetTemplate(RahmenVorlage(&gebaut));
    EXPECT_TRUE(k->ApplyTemplate());
    EXPECT_EQ(alt->VisualParent(), nullptr);
    EXPECT_TRUE(Control::IstVerworfen(*alt));
    EXPECT_NE(k->VorlagenWurzel(), alt.get());
}

// Runs each failing template twice: once with the error collected, where the control must end up
// empty but usable, and once with the error thrown. In both runs no half-built tree may stay
// behind.
TEST(Control, FehlschlaegeHinterlassenNichts)
{
    // Already has halter as its visual parent, which makes it an invalid root for another control.
    const auto fremd = Neu<Border>();
    const auto halter = Neu<Border>();
    halter->SetChild(fremd);
    struct Fall {
        const char* name;
        // A function and not a finished control, because both runs need a control whose template
        // has not been tried yet.
        std::function<std::shared_ptr<Control>()> baue;
        // Left empty where the wording is not checked; the number of messages is checked all the
        // same.
        std::string meldung;
    } faelle[] = {
        {"Unterklasse auf Basisklasse",
            [] {
                auto k = Neu<Knopf>();
                k->SetTemplate(ControlTemplate::Fuer<Sonderknopf>(
                    [](Sonderknopf&, VorlagenKontext&) { return Neu<Border>(); }));
                return k;
            },
            "Die Vorlage für Sonderknopf passt nicht auf Knopf."},
        {"werfender Bauer",
            [] {
                auto k = Neu<Knopf>();
                k->SetTemplate(ControlTemplate::Fuer<Knopf>(
                    [](Knopf&, VorlagenKontext& kontext) -> std::shared_ptr<UIElement> {
                        // The part is registered before the throw, so the later lookup of PART_A
                        // proves that names from a failed build are dropped too.
                        kontext.Teil("PART_A", Neu<Border>());
                        throw InvalidOperationException("kaputt");
                    }));
                return k;
            },
            "kaputt"},
        {"Wurzel schon anderswo",
            [fremd] {
                auto k = Neu<Knopf>();
                k->SetTemplate(ControlTemplate::Fuer<Knopf>([fremd](Knopf&, VorlagenKontext&) { return fremd; }));
                return k;
            },
            ""},
        {"keine Wurzel",
            [] {
                auto k = Neu<Knopf>();
                k->SetTemplate(ControlTemplate::Fuer<Knopf>(
                    [](Knopf&, VorlagenKontext&) { return std::shared_ptr<UIElement>(); }));
                return k;
            },
            "Die Vorlage für Knopf hat keine Wurzel geliefert."},
    };
    for (const Fall& f : faelle) {
        {
            Meldefaenger faenger(true);
            auto k = f.baue();
            // A failed build still returns true: the template was processed, even though no root
            // came out of it.
            EXPECT_TRUE(k->ApplyTemplate()) << f.name;
            EXPECT_EQ(k->VisualChildrenCount(), 0) << f.name;
            EXPECT_EQ(k->VorlagenWurzel(), nullptr) << f.name;
            EXPECT_EQ(k->GetTemplateChild<UIElement>("PART_A"), nullptr) << f.name;
            ASSERT_EQ(faenger.Meldungen.size(), 1u) << f.name;
            if (!f.meldung.empty()) {
                EXPECT_EQ(faenger.Meldungen[0], f.meldung) << f.name;
            }
            // The failed template counts as done. If it were tried again here, one broken template
            // could report its error on each layout pass.
            EXPECT_FALSE(k->ApplyTemplate()) << f.name;
        }
        // The collecting catcher above went out of scope with its block, so the two modes do not
        // overlap.
        Meldefaenger faenger(false);
        auto k = f.baue();
        EXPECT_THROW(k->ApplyTemplate(), InvalidOperationException) << f.name;
        EXPECT_EQ(k->VisualChildrenCount(), 0) << f.name;
    }
    // After both attempts to use it as a root, the element still sits where it was.
    EXPECT_EQ(fremd->VisualParent(), halter.get());
}

// Covers the errors raised by template constructors, by part lookup and by part registration,
// along with their exact texts.
TEST(Control, VorlagenUndTeileMeldenFehler)
{
    EXPECT_EQ(Fehlertext([] { ControlTemplate(&Border::kTyp, [](Control&, VorlagenKontext&) { return nullptr; }); }),
        "Border ist kein Control.");
    EXPECT_THROW(ControlTemplate::Fuer<Knopf>(nullptr), ArgumentNullException);
    EXPECT_EQ(Fehlertext([] { DataTemplate([](const Objekt&) { return nullptr; }).Baue(Objekt()); }),
        "Die Datenvorlage hat kein Element geliefert.");

    auto k = Neu<Knopf>();
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    // Without the third argument, a part of the wrong type and a missing part both give null and
    // no message. A blank name is an error even then.
    EXPECT_EQ(k->GetTemplateChild<Knopf>("PART_Rahmen"), nullptr);
    EXPECT_EQ(k->GetTemplateChild<Border>("PART_Fehlt"), nullptr);
    EXPECT_THROW(k->GetTemplateChild<Border>("  "), ArgumentException);
    {
        Meldefaenger faenger(false);
        // With true the part is required, and the two failures get different texts: wrong type
        // names both types, missing names the part.
        EXPECT_EQ(Fehlertext([&] { k->GetTemplateChild<Knopf>("PART_Rahmen", true); }),
            "Der Teil „PART_Rahmen“ der Vorlage von Knopf ist ein Border, erwartet war Knopf.");
        EXPECT_EQ(Fehlertext([&] { k->GetTemplateChild<Border>("PART_Fehlt", true); }),
            "Die Vorlage von Knopf hat keinen Teil „PART_Fehlt“.");
    }
    Meldefaenger faenger(true);
    // In collecting mode a required part that is missing still comes back as null, so callers have
    // to check the pointer.
    EXPECT_EQ(k->GetTemplateChild<Border>("PART_Fehlt", true), nullptr);
    EXPECT_EQ(faenger.Meldungen.size(), 1u);

    // A second context on the same control has its own part names, so this one starts without
    // PART_Rahmen.
    VorlagenKontext kontext(*k);
    auto erstes = kontext.Teil("A", Neu<Border>());
    EXPECT_EQ(Fehlertext([&] { kontext.Teil("A", Neu<Border>()); }),
        "Der Teil „A“ ist in dieser Vorlage schon vergeben.");
    // The refused duplicate did not replace the first entry.
    EXPECT_EQ(kontext.FindeTeil("A")->get(), erstes.get());
    EXPECT_THROW(kontext.Teil<Border>("A2", nullptr), ArgumentNullException);
}

// Checks which targets a binding accepts, then that a replaced template lets go of its parts.
TEST(VorlagenKontext, ZieleUndFreigabe)
{
    // Puts the control below another element, so the test has an outsider that is reached by going
    // up from the control.
    auto eltern = Neu<Border>();
    auto k = Neu<Knopf>();
    eltern->SetChild(k);
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    // Refers to the context of the current template; use it just until the next template is
    // applied.
    VorlagenKontext& kontext = *k->Kontext();
    auto neu = Neu<Border>();
    EXPECT_FALSE(kontext.GehoertZurVorlage(*k));
    EXPECT_FALSE(kontext.GehoertZurVorlage(*eltern));
    // An element without a parent is accepted. Builders depend on this: they bind parts before
    // handing over the root, when nothing is attached to the control yet.
    EXPECT_TRUE(kontext.GehoertZurVorlage(*neu));
    EXPECT_TRUE(kontext.GehoertZurVorlage(*k->VorlagenWurzel()));

    const auto binde = [&](ZerantObject* ziel) {
        return Fehlertext([&] { kontext.Binde(ziel, &Border::PaddingProperty(), &Control::PaddingProperty()); });
    };
    const std::string fremd
        = "Das Ziel gehört nicht zum Baum der Vorlage (nicht das Control selbst, kein fremdes Element).";
    EXPECT_EQ(binde(k.get()), fremd);
    EXPECT_EQ(binde(eltern.get()), fremd);
    // The target is acceptable here, so it is the property that gets refused: a read-only property
    // cannot be bound through its public side.
    EXPECT_EQ(Fehlertext([&] {
        kontext.Binde(neu.get(), &UIElement::IsFocusedPropertyKey().Property(), &UIElement::IsEnabledProperty());
    }),
        "UIElement.IsFocused ist nur lesbar.");

    // The binding writes at once and follows the control until the release.
    auto teil = std::static_pointer_cast<Border>(k->GetTemplateChild<UIElement>("PART_Rahmen"));
    const Pinsel rot = Farbe({255, 255, 0, 0});
    // The template asks for a 100 ms transition, but without a window there are no frames to run
    // it, so the value lands at once.
    k->SetBackground(rot);
    EXPECT_EQ(teil->Background(), rot) << "ohne Fenster sofort";
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    k->SetBackground(Farbe({255, 0, 0, 255}));
    // The old part keeps the last value it got, since releasing the binding does not clear it.
    EXPECT_EQ(teil->Background(), rot);
}

// The control tells every live context of its changes, also one made beside
// its template's own; a context that goes stops following.
TEST(VorlagenKontext, JederLebendeKontextFolgt)
{
    auto k = Neu<Knopf>();
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    auto teil = std::static_pointer_cast<Border>(k->GetTemplateChild<UIElement>("PART_Rahmen"));
    auto daneben = std::make_unique<VorlagenKontext>(*k);
    // Has no parent, so the extra context accepts it as a target although it is not in the
    // template's tree.
    auto fremd = Neu<Border>();
    daneben->Binde(fremd.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    const Pinsel rot = Farbe({255, 255, 0, 0});
    const Pinsel blau = Farbe({255, 0, 0, 255});
    k->SetPadding({1, 1, 1, 1});
    k->SetBackground(rot);
    EXPECT_EQ(fremd->Padding(), (Thickness{1, 1, 1, 1}));
    EXPECT_EQ(teil->Background(), rot);
    // Destroying the context ends its bindings. The padding below stays at 1 while the template's
    // own binding moves on to blue.
    daneben.reset();
    k->SetPadding({2, 2, 2, 2});
    k->SetBackground(blau);
    EXPECT_EQ(fremd->Padding(), (Thickness{1, 1, 1, 1}));
    EXPECT_EQ(teil->Background(), blau);
    // Released with the template: neither follows any more.
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    k->SetBackground(rot);
    // The old part stays blue although the control is red again.
    EXPECT_EQ(teil->Background(), blau);
    EXPECT_NE(k->GetTemplateChild<UIElement>("PART_Rahmen"), teil);
}

// Loese runs the stored closing callbacks and shuts the context for good, so a late Binde reports
// an error and does not attach to a tree that is gone.
TEST(VorlagenKontext, NachErsetzenKeineBindungMehr)
{
    auto k = Neu<Knopf>();
    VorlagenKontext kontext(*k);
    auto teil = Neu<Border>();
    int abschluesse = 0;
    kontext.MerkeAbschluss([&] { ++abschluesse; });
    kontext.Loese();
    EXPECT_EQ(abschluesse, 1);
    EXPECT_EQ(Fehlertext([&] { kontext.Binde(teil.get(), &Border::PaddingProperty(), &Control::PaddingProperty()); }),
        "Die Vorlage ist schon ersetzt.");
}

// Counts how often the value function runs. The count matters because the theme is a trigger of
// its own and must not add up with listed properties.
TEST(VorlagenKontext, BindungFolgtThemaUndBedingung)
{
    auto k = Neu<Knopf>();
    int berechnet = 0;
    k->SetTemplate(ControlTemplate::Fuer<Knopf>([&](Knopf&, VorlagenKontext& kontext) -> std::shared_ptr<UIElement> {
        auto b = Neu<Border>();
        // No condition, no transition and no listed properties, so after the first write a theme
        // change is what recomputes it here.
        kontext.Binde<Thickness>(b.get(), &Border::PaddingProperty(), nullptr, [&](Control&) {
            ++berechnet;
            return Thickness{1, 1, 1, 1};
        }, nullptr);
        return b;
    }));
    k->ApplyTemplate();
    // The first computation happens during Binde itself.
    EXPECT_EQ(berechnet, 1);
    k->SetTheme(std::make_shared<const Theme>("Test"));
    EXPECT_EQ(berechnet, 2);

    // A binding that lists the theme itself still recomputes once per change.
    int mitThema = 0;
    VorlagenKontext daneben(*k);
    auto b = Neu<Border>();
    daneben.Binde<Thickness>(b.get(), &Border::PaddingProperty(), nullptr, [&](Control&) {
        ++mitThema;
        // The theme stands twice in the list and is a trigger anyway. The count must still be 2:
        // one run from Binde and one from the single theme change, not four.
        return Thickness{};
    }, nullptr, {&FrameworkElement::ThemeProperty(), &Control::PaddingProperty(), &FrameworkElement::ThemeProperty()});
    k->SetTheme(std::make_shared<const Theme>("Test2"));
    EXPECT_EQ(mitThema, 2);
    // The template's binding runs once more as well: bind, first theme, second theme.
    EXPECT_EQ(berechnet, 3);
}

// Several bindings share a target; a target that died is skipped while the
// others follow on. A target made afterwards may get the dead one's memory:
// it takes none of the dead one's bindings.
TEST(VorlagenKontext, GeteilteUndToteZiele)
{
    auto k = Neu<Knopf>();
    VorlagenKontext kontext(*k);
    auto a = Neu<Border>();
    auto b = Neu<Border>();
    // The bindings of a are deliberately not made in one row: b comes between them, so grouping by
    // target must not depend on order.
    kontext.Binde(a.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    kontext.Binde(a.get(), &Border::BackgroundProperty(), &Control::BackgroundProperty());
    kontext.Binde(b.get(), &Border::PaddingProperty(), &Control::PaddingProperty());
    kontext.Binde(a.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    const Pinsel rot = Farbe({255, 255, 0, 0});
    k->SetPadding({1, 1, 1, 1});
    k->SetBackground(rot);
    k->SetBorderThickness({2, 2, 2, 2});
    EXPECT_EQ(a->Padding(), (Thickness{1, 1, 1, 1}));
    EXPECT_EQ(a->Background(), rot);
    EXPECT_EQ(a->BorderThickness(), (Thickness{2, 2, 2, 2}));
    EXPECT_EQ(b->Padding(), (Thickness{1, 1, 1, 1}));

    // The test held the last owner, so this destroys the element while the context still has three
    // bindings for it. The context does not keep targets alive.
    a.reset();
    k->SetPadding({3, 3, 3, 3});
    k->SetBorderThickness({4, 4, 4, 4});
    EXPECT_EQ(b->Padding(), (Thickness{3, 3, 3, 3}));
    auto neu = Neu<Border>();
    kontext.Binde(neu.get(), &Border::BorderThicknessProperty(), &Control::BorderThicknessProperty());
    k->SetBorderThickness({5, 5, 5, 5});
    EXPECT_EQ(neu->BorderThickness(), (Thickness{5, 5, 5, 5}));
    // Padding was 3 on the control at this point. Had the new element inherited the dead one's
    // padding binding, a later change would show up here.
    EXPECT_EQ(neu->Padding(), Thickness{}) << "nur die eigene Bindung";
    // Triggers the padding bindings once more, now that the new element has a binding of its own.
    k->SetPadding({6, 6, 6, 6});
    EXPECT_EQ(neu->Padding(), Thickness{});
}

// A handler of a part that applies a new template to its own control while
// the old template's binding writes: the running context is released and
// freed after the write, and the new template follows the control.
TEST(VorlagenKontext, NeueVorlageAusEinerBindung)
{
    auto k = Neu<Knopf>();
    k->SetTemplate(RahmenVorlage());
    k->ApplyTemplate();
    auto alt = std::static_pointer_cast<Border>(k->GetTemplateChild<UIElement>("PART_Rahmen"));
    int gewechselt = 0;
    // Runs inside the SetBackground below, while the old context is in the middle of writing to
    // alt.
    auto abo = alt->Abonniere(Border::BackgroundProperty(), [&] {
        ++gewechselt;
        k->SetTemplate(RahmenVorlage());
        k->ApplyTemplate();
    });
    const Pinsel rot = Farbe({255, 255, 0, 0});
    const Pinsel blau = Farbe({255, 0, 0, 255});
    k->SetBackground(rot);
    auto neu = std::static_pointer_cast<Border>(k->GetTemplateChild<UIElement>("PART_Rahmen"));
    ASSERT_NE(neu, alt);
    // The handler hangs on the old part, and the new template has another Border, so replacing the
    // template does not call it again.
    EXPECT_EQ(gewechselt, 1);
    EXPECT_EQ(alt->Background(), rot);
    // The control already held red when the new template was applied, so its first write picked
    // that up.
    EXPECT_EQ(neu->Background(), rot);
    k->SetBackground(blau);
    EXPECT_EQ(neu->Background(), blau);
    // The old part was released with red and does not see blue.
    EXPECT_EQ(alt->Background(), rot);
    EXPECT_EQ(gewechselt, 1);
}

// Follows one binding through its whole life in a window: first write, animated change, condition
// off in mid-run, and condition on again.
TEST(VorlagenKontext, FalscheBedingungBeendetDenLaufUndLoescht)
{
    auto k = Neu<Knopf>();
    TestFenster fenster(k, 40, 40);
    const Pinsel rot = Farbe({255, 255, 0, 0});
    const Pinsel blau = Farbe({255, 0, 0, 255});
    k->SetBackground(rot);
    k->SetTemplate(RahmenVorlage());
    // This frame builds the template. The first value is not animated, since there is nothing to
    // blend from.
    fenster.Bild(0);
    auto teil = k->GetTemplateChild<Border>("PART_Rahmen");
    EXPECT_EQ(teil->Background(), rot) << "der erste Wert sofort";

    k->SetBackground(blau);
    // The run takes its start time from this frame, not from SetBackground. At 150 it is halfway
    // through its 100 ms, so red falls from 255 to 127.5, rounded to 128, and blue rises to the
    // same.
    fenster.Bild(100);
    fenster.Bild(150);
    EXPECT_EQ(FarbeVon(teil->Background()), (Color{255, 128, 0, 128}));
    // The condition turns false mid-run: level Lokal is cleared and stays so.
    k->SetIsEnabled(false);
    EXPECT_EQ(teil->Background(), nullptr);
    // These frames reach the planned end of the run and go beyond it. A run that was still alive
    // would write blue again here.
    fenster.Bild(200);
    fenster.Bild(300);
    EXPECT_EQ(teil->Background(), nullptr);
    // The stopped run has also left the frame clock, so it does not keep the window ticking.
    EXPECT_EQ(fenster.Eingabe().Taktteilnehmer(), 0);

    // True again: written again, animated from the style value.
    k->SetIsEnabled(true);
    // The new run has not had a frame yet, so the start value still shows.
    EXPECT_EQ(teil->Background(), nullptr);
    fenster.Bild(400);
    // The run starts at 400, so this is a quarter of the way. From no brush to blue just the alpha
    // changes: 255 * 0.25 = 63.75, rounded to 64, with the colour fully blue from the start.
    fenster.Bild(425);
    EXPECT_EQ(FarbeVon(teil->Background()), (Color{64, 0, 0, 255}));
    fenster.Bild(500);
    EXPECT_EQ(FarbeVon(teil->Background()), (Color{255, 0, 0, 255}));

    // The toolkit's templates make no state groups.
    EXPECT_FALSE(VisualStateManager::GoToState(k.get(), "Normal", true));
}

}
}

namespace Zerant::UI::Test {
namespace {

// An error in a value function must be reported once and leave the part with its last good value.
TEST(VorlagenKontext, FehlerBeimNeuberechnenWerdenEinmalGemeldet)
{
    auto k = Neu<Knopf>();
    bool werfen = false;
    std::shared_ptr<Border> teil;
    k->SetTemplate(ControlTemplate::Fuer<Knopf>([&](Knopf&, VorlagenKontext& kontext) -> std::shared_ptr<UIElement> {
        // Kept outside the builder so the test can read the part without looking it up by name.
        teil = Neu<Border>();
        kontext.Binde<Thickness>(teil.get(), &Border::PaddingProperty(), nullptr, [&](Control& c) {
            // Switched on after the template is applied, so the failure hits a recompute and not
            // the build.
            if (werfen)
                throw InvalidOperationException("Rechnung kaputt");
            return c.Padding();
        }, nullptr, {&Control::PaddingProperty()});
        return teil;
    }));
    k->ApplyTemplate();
    k->SetPadding(Thickness{1, 1, 1, 1});
    EXPECT_EQ(teil->Padding(), (Thickness{1, 1, 1, 1}));
    werfen = true;
    {
        Meldefaenger faenger(true);
        // In collecting mode the setter returns normally; the error goes to the catcher instead of
        // the caller.
        k->SetPadding(Thickness{2, 2, 2, 2});
        EXPECT_EQ(faenger.Meldungen, (std::vector<std::string>{"Rechnung kaputt"}));
        EXPECT_EQ(teil->Padding(), (Thickness{1, 1, 1, 1}));
    }
    Meldefaenger faenger(false);
    // In throwing mode the exception comes out of the property setter itself. The message is still
    // recorded, and just once.
    EXPECT_THROW(k->SetPadding(Thickness{3, 3, 3, 3}), InvalidOperationException);
    EXPECT_EQ(faenger.Meldungen.size(), 1u);
}

}
}
