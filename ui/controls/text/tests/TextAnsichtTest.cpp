#include "ui/controls/text/Absatzsatz.h"
#include "ui/controls/text/TextAnsicht.h"
#include "ui/controls/text/TextBoxBase.h"
#include "ui/controls/text/TextElement.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/TestFenster.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <random>
#include <string>

namespace Zerant::UI::Test {
namespace {

class Kasten : public TextBoxBase {};

struct Aufbau {
    std::shared_ptr<StackPanel> Panel = Neu<StackPanel>();
    std::shared_ptr<Kasten> Box = Neu<Kasten>();
    std::unique_ptr<TestFenster> Fenster;

    Aufbau(std::u16string_view text, UI::TextWrapping umbruch, std::int32_t breite = 300, std::int32_t hoehe = 120)
    {
        MitTestSchriften(*Panel);
        Panel->FuegeHinzu(Box);
        Box->SetAcceptsReturn(true);
        Box->SetTextWrapping(umbruch);
        Box->SetHeight(hoehe);
        Fenster = std::make_unique<TestFenster>(Panel, breite, hoehe);
        Box->SetzeTextVonAussen(text);
        Box->Focus();
        Fenster->Bild();
    }

    TextAnsicht& Ansicht() const { return Box->Ansicht(); }

    // The box's text laid out whole, as the view did before it kept
    // paragraphs: at the width limit of the last arrange, or unlimited.
    std::shared_ptr<const Text::TextLayout> Ganz(bool unbegrenzt = false) const
    {
        const double grenze = unbegrenzt ? std::numeric_limits<double>::infinity() : Ansicht().Satz()->Fuer().Grenze;
        return Text::TextFormatierer(TestSchriften().get(), false)
            .Formatiere(Box->Puffer().Text(), TextElement::LoeseSchrift(*Box), Box->TextAlignment(),
                        TextElement::WirksameGroesse(*Box), grenze);
    }
};

std::u16string Zeilen(int anzahl)
{
    std::u16string t;
    for (int i = 0; i < anzahl; ++i)
        t += u"Zeile " + std::u16string(1, char16_t(u'a' + i % 26)) + u" mit etwas Text zum Umbrechen\n";
    return t;
}

// Keys, typing, undo and clicks in any order, with 1 to 40 of them between
// frames (more than the buffer keeps track of, too): after each frame the
// view answers as the layout of the whole text does.
TEST(TextAnsichtTest, BearbeitenGleichtDemGanzenSatz)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    const std::u16string tippbar[] = {u"a", u" ", u"\u05E9", u"\U0001F44D", u"e\u0301", u"\r"};
    const Key tasten[] = {Key::Back, Key::Delete, Key::Enter, Key::Up, Key::Down, Key::Home, Key::End, Key::Left,
                          Key::Right, Key::Z, Key::Y};
    std::mt19937 zufall(46);
    const std::pair<UI::TextWrapping, Text::TextAusrichtung> faelle[] = {
        {UI::TextWrapping::NoWrap, Text::TextAusrichtung::Anfang},
        {UI::TextWrapping::Wrap, Text::TextAusrichtung::Anfang},
        {UI::TextWrapping::NoWrap, Text::TextAusrichtung::Mitte},
    };
    for (const auto& [umbruch, ausrichtung] : faelle) {
        SCOPED_TRACE(testing::Message() << (umbruch == UI::TextWrapping::Wrap ? "umbrochen" : "ohne Umbruch")
                                        << ", Ausrichtung " << int(ausrichtung));
        Aufbau a(Zeilen(12), umbruch);
        a.Box->SetTextAlignment(ausrichtung);
        for (int bild = 0; bild < 40; ++bild) {
            const int schritte = bild % 9 == 8 ? 40 : 1 + int(zufall() % 4);
            for (int s = 0; s < schritte; ++s) {
                switch (zufall() % 4) {
                case 0:
                    for (char16_t c : tippbar[zufall() % std::size(tippbar)])
                        a.Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
                    break;
                case 1: {
                    const Key k = tasten[zufall() % std::size(tasten)];
                    const bool strg = k == Key::Z || k == Key::Y || zufall() % 5 == 0;
                    a.Fenster->Taste(k, (strg ? ModifierKeys::Control : ModifierKeys::None)
                                            | (zufall() % 4 == 0 ? ModifierKeys::Shift : ModifierKeys::None));
                    break;
                }
                case 2:
                    a.Fenster->Druecke(double(zufall() % 300), double(zufall() % 120));
                    a.Fenster->LasseLos(0, 0);
                    break;
                default:
                    a.Fenster->Taste(Key::Back);
                    break;
                }
            }
            a.Fenster->Bild();
            const auto ganz = a.Ganz();
            const auto& soll = ganz->Werte();
            const auto& ist = a.Ansicht().AktuellesLayout()->Werte();
            SCOPED_TRACE(testing::Message() << "Bild " << bild);
            ASSERT_EQ(ist.Zeilen.size(), soll.Zeilen.size());
            EXPECT_EQ(ist.CaretAnfang, soll.CaretAnfang);
            EXPECT_EQ(ist.CpZuUtf16, soll.CpZuUtf16);
            for (std::int32_t i = 0; i <= ganz->Laenge(); ++i) {
                const Graphics::Rect c = ganz->Caret(i);
                EXPECT_EQ(a.Ansicht().CaretBei(i), (Graphics::Rect{std::max(c.X - 0.5, 0.0), c.Y, 1, c.Height}))
                    << "Caret " << i;
            }
            if (umbruch == UI::TextWrapping::NoWrap) {
                const auto gemessen = a.Ganz(true);
                EXPECT_EQ(a.Ansicht().DesiredSize().Width, gemessen->Breite() + 1);
                EXPECT_EQ(a.Ansicht().DesiredSize().Height, gemessen->Hoehe());
            }
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// A keystroke in a long text formats its own paragraph and maybe one
// neighbour, not the text; a centred box, which measures unlimited and
// arranges at its width, does so in both layouts.
TEST(TextAnsichtTest, TastendruckSetztNurSeinenAbsatz)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    for (const auto ausrichtung : {Text::TextAusrichtung::Anfang, Text::TextAusrichtung::Mitte}) {
        Aufbau a(Zeilen(2000), UI::TextWrapping::Wrap);
        a.Box->SetTextAlignment(ausrichtung);
        a.Box->Select(30000, 0);
        a.Fenster->Bild();
        for (const char16_t c : std::u16string(u"x\ry")) {
            const auto vorher = Absatzsatz::Formatierungen();
            a.Fenster->Sende(EingabeEreignis::Text(c, ModifierKeys::None, 0));
            a.Fenster->Bild();
            EXPECT_LE(Absatzsatz::Formatierungen() - vorher, 4) << int(ausrichtung);
        }
        EXPECT_EQ(a.Ansicht().Satz()->Absatzzahl(), 2002);
    }
}

// Only lines near the viewport are drawn; a scroll far away draws the lines
// it brings into view, and so does the way back.
TEST(TextAnsichtTest, BildlaufZeichnetDieNeuenZeilen)
{
    ZERANT_BRAUCHT_SCHRIFTEN();
    Aufbau a(Zeilen(300), UI::TextWrapping::NoWrap);
    const auto tinte = [&] {
        std::size_t n = 0;
        for (const std::uint32_t p : a.Fenster->Flaeche().Pixel())
            n += p != 0xFFFFFFFFu;
        return n;
    };
    const std::size_t oben = tinte();
    EXPECT_GT(oben, 200u);
    // The wheel moves only the scroll offset: nothing else asks the view to draw.
    for (const double rad : {-1000.0, 3.0, 1000.0, -1000.0}) {
        a.Fenster->Sende(EingabeEreignis::Rad(1, ModifierKeys::None, 0, 50, 50, 0, rad));
        a.Fenster->Bild();
        EXPECT_GT(tinte(), oben / 2) << rad;
    }
    EXPECT_LT(a.Ansicht().LokalZuWurzel().OffsetY, -4000) << "scrolled far below the first screen";
}

}
}
