// The editing model's share of a keystroke in bodies of 10, 100 and 1,000
// paragraphs: the undo snapshot and the edit ("Schritt"), writing the model
// into the document and reading it back ("Umschreiben"); and the memory that
// 100 Backspaces with a snapshot each keep in a body of 1,000,000
// characters, once in mail lines and once in paragraphs of 10,000. Last
// line: "undo_anteil <undo memory of the mail lines / body bytes>" (goal
// below 2).
#include "ui/controls/text/FlowDocument.h"
#include "ui/controls/text/RichTextModell.h"

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using Uhr = std::chrono::steady_clock;

std::size_t Belegt()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

RichTextModell Koerper(std::int32_t absaetze, std::int32_t zeichen)
{
    std::u16string zeile;
    for (std::int32_t i = 0; i < zeichen; ++i)
        zeile += static_cast<char16_t>(u'a' + i % 26);
    std::u16string text;
    for (std::int32_t i = 0; i < absaetze; ++i) {
        if (i > 0)
            text += u'\n';
        text += zeile;
    }
    RichTextModell m;
    m.Einfuegen(0, text, {});
    ZeichenFormat fett;
    fett.Gewicht = 700;
    // Some formatting, so that paragraphs have several runs.
    for (std::int32_t i = 0; i < absaetze; i += 3)
        m.Formatiere(m.Global(i, 5), m.Global(i, 15), [&](const ZeichenFormat&) { return fett; });
    return m;
}

template <typename F>
double Mikrosekunden(int runden, F&& f)
{
    const auto t0 = Uhr::now();
    for (int i = 0; i < runden; ++i)
        f();
    return std::chrono::duration<double, std::micro>(Uhr::now() - t0).count() / runden;
}

void Tastendruck(std::int32_t absaetze)
{
    RichTextModell m = Koerper(absaetze, 72);
    std::vector<RichTextModell> schritte;
    std::int32_t p = m.Global(absaetze / 2, 30);
    const double schritt = Mikrosekunden(200, [&] {
        schritte.push_back(m.Klone());
        p = m.Einfuegen(p, u"x", m.FormatBei(p));
    });
    const auto doc = Neu<FlowDocument>();
    const double schreiben = Mikrosekunden(20, [&] { m.In(*doc); });
    const double lesen = Mikrosekunden(20, [&] { (void)RichTextModell::Aus(doc.get()); });
    std::printf("Absätze %5d: Schritt %.2f µs, Umschreiben %.0f µs (In %.0f, Aus %.0f)\n", absaetze, schritt,
        schreiben + lesen, schreiben, lesen);
}

double Undospeicher(std::int32_t absaetze, std::int32_t zeichen)
{
    std::vector<RichTextModell> schritte;
    RichTextModell m = Koerper(absaetze, zeichen);
    const std::size_t vorher = Belegt();
    std::int32_t p = m.Global(absaetze / 2, zeichen / 2);
    for (int i = 0; i < 100; ++i) {
        schritte.push_back(m.Klone());
        m.Loesche(p - 1, p);
        --p;
    }
    const auto undo = static_cast<double>(Belegt() - vorher);
    const double koerper = static_cast<double>(absaetze) * zeichen;
    std::printf("100 Backspaces in %d Absätzen zu %d Zeichen: Undo %.0f KB, Körper %.0f KB, Anteil %.3f\n",
        absaetze, zeichen, undo / 1024, koerper / 1024, undo / koerper);
    return undo / koerper;
}

}

int main()
{
    for (const std::int32_t n : { 10, 100, 1000 })
        Tastendruck(n);
    const double zeilen = Undospeicher(13'889, 72);
    Undospeicher(100, 10'000);
    std::printf("undo_anteil %.3f\n", zeilen);
}
