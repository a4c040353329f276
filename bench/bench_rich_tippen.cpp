// Keystrokes in the rich-text editor with bodies of 10, 100 and 1,000
// paragraphs (about 100 characters each, every twelfth word bold) at 800
// units with DejaVu Sans: one typed character in the middle paragraph, end
// to end (the event with the step and the rewrite, layout with typesetting,
// drawing the editor), and each part timed on its own (the model's step,
// the rewrite of a document, typesetting, one 800 x 600 frame; the rewrite
// keeps the blocks of unchanged paragraphs and typesetting takes over their
// lines from the previous result, as the editor does); the median
// of 200 keystrokes. Then the memory the undo list holds after 100
// Backspaces in a body of 1 MB (1,000 paragraphs), counted as the text and
// runs of paragraph copies the current model does not share, against the
// body's text. The goals are a keystroke under 16 ms at 1,000 paragraphs
// and undo memory under twice the body. No peer library edits these
// models; the figures stand alone.
#include "base/Datei.h"
#include "base/Utf.h"
#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/RichTextBox.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/TextInputEventArgs.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/text/faces/Schriftbibliothek.h"
#include "testsupport/Systemschriften.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Zerant;
using namespace Zerant::UI;
using Uhr = std::chrono::steady_clock;

constexpr double kBreite = 800;
constexpr int kTasten = 200;

std::shared_ptr<Text::Schriftbibliothek> Schriften()
{
    const std::filesystem::path dejavu = Zerant::Test::Schriften::kDejaVuOrdner;
    auto b = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
    for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"})
        b->Registriere(AlsBytes(LiesDatei(dejavu / name)), (dejavu / name).string(), 1, true);
    return b;
}

std::shared_ptr<FlowDocument> Koerper(int absaetze, std::size_t zeichen)
{
    static const char* const kWoerter[] = {"Grüße", "aus", "Köln,", "die", "Straße", "ist", "heute", "voll", "und"};
    auto doc = Neu<FlowDocument>();
    for (int i = 0; i < absaetze; ++i) {
        auto p = Neu<Paragraph>();
        std::size_t n = 0;
        for (int w = 0; n < zeichen; ++w) {
            auto run = Neu<Run>();
            const std::string wort = std::string(kWoerter[(i + w) % 9]) + " ";
            run->SetText(wort);
            if (w % 12 == 3)
                run->SetValue(TextElement::FontWeightProperty(), 700);
            n += wort.size();
            p->Inlines().Add(std::move(run));
        }
        doc->Blocks().Add(std::move(p));
    }
    return doc;
}

double Median(std::vector<double> werte)
{
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

double Ms(const std::function<void()>& f)
{
    const auto t0 = Uhr::now();
    f();
    return std::chrono::duration<double, std::milli>(Uhr::now() - t0).count();
}

void Zeichne(Visual& v)
{
    static const auto liste = Graphics::DrawingList::CreateReusable();
    Graphics::DrawingContext kontext;
    kontext.Open(liste);
    v.Zeichne(&kontext, Graphics::Rect{0, 0, kBreite, 600});
    kontext.Close();
}

std::shared_ptr<RichTextBox> Editor(const std::shared_ptr<Text::Schriftbibliothek>& schriften,
    std::shared_ptr<FlowDocument> doc)
{
    auto box = Neu<RichTextBox>();
    box->SetValue(TextElement::SchriftbibliothekProperty(), schriften);
    box->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
    box->SetDocument(std::move(doc));
    box->Measure(kBreite, 1e9);
    box->Arrange(0, 0, kBreite, box->DesiredSize().Height);
    return box;
}

void Tastendruck(const std::shared_ptr<Text::Schriftbibliothek>& schriften, int absaetze)
{
    auto box = Editor(schriften, Koerper(absaetze, 100));
    const std::int32_t mitte = box->Modell().Global(absaetze / 2, 50);
    box->Waehle(mitte, mitte, false);
    std::vector<double> ganz, ereignis, layout, zeichnen, schritt, neu, satz, bild;
    auto doc = Neu<FlowDocument>();
    RichTextModell modell = box->Modell().Klone();
    Schreibstand stand;
    std::shared_ptr<const DokumentSatz> s;
    for (int k = 0; k < kTasten; ++k) {
        ganz.push_back(Ms([&] {
            ereignis.push_back(Ms([&] {
                TextInputEventArgs e(&UIElement::TextInputEvent());
                e.Zeichen = 'x';
                box->RaiseEvent(e);
            }));
            layout.push_back(Ms([&] {
                box->Measure(kBreite, 1e9);
                box->Arrange(0, 0, kBreite, box->DesiredSize().Height);
            }));
            zeichnen.push_back(Ms([&] { Zeichne(*box); }));
        }));
        schritt.push_back(Ms([&] {
            const RichTextModell vorher = modell.Klone();
            modell.Einfuegen(mitte + k, u"x", modell.FormatBei(mitte + k));
        }));
        neu.push_back(Ms([&] {
            modell.In(*doc, stand);
            doc->Melde();
            stand.Aenderungen = doc->Aenderungen();
        }));
        satz.push_back(Ms([&] { s = DokumentSatz::Setze(*box, *doc, true, kBreite, s.get()); }));
        bild.push_back(Ms([&] {
            static const auto liste = Graphics::DrawingList::CreateReusable();
            Graphics::DrawingContext kontext;
            kontext.Open(liste);
            s->Zeichne(kontext, 0, 0, kBreite, 600);
            kontext.Close();
        }));
    }
    std::printf("Tastendruck %4d Absätze: %.3f ms (im Editor: Ereignis %.3f, Layout %.3f, Zeichnen %.3f; "
                "einzeln: Schritt %.3f, Neuschreiben %.3f, Satz %.3f, Bild 800x600 %.3f)\n",
        absaetze, Median(ganz), Median(ereignis), Median(layout), Median(zeichnen), Median(schritt), Median(neu),
        Median(satz), Median(bild));
}

void Undospeicher(const std::shared_ptr<Text::Schriftbibliothek>& schriften)
{
    auto box = Editor(schriften, Koerper(1000, 1000));
    const RichTextModell& m = box->Modell();
    const std::int32_t mitte = m.Global(500, 500);
    box->Waehle(mitte, mitte, false);
    for (int k = 0; k < 100; ++k) {
        KeyEventArgs e(&UIElement::KeyDownEvent());
        e.Key = Key::Back;
        box->RaiseEvent(e);
    }
    std::set<const EditAbsatz*> aktuell;
    std::size_t koerper = 0;
    std::size_t text = 0;
    for (const EditAbsatz& a : m.Absaetze()) {
        aktuell.insert(&a);
        koerper += a.Text.size() * sizeof(char16_t) + a.Laeufe.size() * sizeof(FormatLauf);
        text += Utf8LaengeVon(a.Text);
    }
    std::set<const EditAbsatz*> gezaehlt;
    std::size_t undo = 0;
    for (const auto& s : box->Rueckgaengigliste())
        for (const EditAbsatz& a : s.Modell->Absaetze())
            if (!aktuell.count(&a) && gezaehlt.insert(&a).second)
                undo += a.Text.size() * sizeof(char16_t) + a.Laeufe.size() * sizeof(FormatLauf);
    std::printf("Undo nach 100 Rückschritten: %zu Schritte halten %.2f MB; Körper %.2f MB Text (UTF-8), "
                "%.2f MB im Modell; %.3f × Körpertext\n",
        box->Rueckgaengigliste().size(), undo / 1e6, text / 1e6, koerper / 1e6, double(undo) / double(text));
}

}

int main()
{
    const auto schriften = Schriften();
    for (int n : {10, 100, 1000})
        Tastendruck(schriften, n);
    Undospeicher(schriften);
    return 0;
}
