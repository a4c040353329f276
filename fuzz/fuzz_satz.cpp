// Fuzzed mail HTML read into a flow document and typeset at a width taken
// from the first two bytes, left to right or right to left: every placed
// position and size stays finite, and drawing the whole result and a band
// of it works.
#include "ui/controls/text/codecs/DokumentHtml.h"
#include "ui/controls/text/DokumentSatz.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace Zerant::UI;

void Endlich(double v)
{
    if (!std::isfinite(v))
        std::abort();
}

void Endlich(const Graphics::Rect& r)
{
    Endlich(r.X);
    Endlich(r.Y);
    Endlich(r.Width);
    Endlich(r.Height);
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const double breite = static_cast<double>((data[0] | (data[1] << 8)) & 0x3FFF) / 4;
    const bool rtl = (data[1] & 0x80) != 0;
    const auto doc = DokumentHtml::Lies(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    static const auto host = Neu<TextBlock>();
    host->SetFlowDirection(rtl ? FlowDirection::RightToLeft : FlowDirection::LeftToRight);
    const auto satz = DokumentSatz::Setze(*host, *doc, true, breite);
    Endlich(satz->Hoehe());
    for (const auto& a : satz->Absaetze()) {
        Endlich(a.Huelle());
        Endlich(a.Block);
    }
    for (const auto& k : satz->Kaesten())
        Endlich(k.Rechteck);
    for (const auto& m : satz->Marken()) {
        Endlich(m.X);
        Endlich(m.Y);
    }
    for (const auto& e : satz->Eingebettete())
        Endlich(e.Rechteck);
    for (const auto& z : satz->Zellen())
        Endlich(z.second);
    Graphics::DrawingContext kontext;
    kontext.Open(Graphics::DrawingList::CreateReusable());
    satz->Zeichne(kontext, 0, 0, breite, satz->Hoehe());
    satz->Zeichne(kontext, breite / 3, satz->Hoehe() / 2, breite / 3, 50);
    (void)kontext.Close();
    return 0;
}
