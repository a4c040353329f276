// Touch, pen, mouse and wheel streams as display servers may send them (24
// contact ids, positions NaN, infinite and huge, times that jump or go
// back) into nested scroll viewers and manipulable elements, with frames in
// between. After each step every viewer's offset lies within 0 and extent
// minus viewport, the tracker's cumulative scale within 1e-6 and 1e6 and
// every capture on an element of the window; after the stream, with every
// pointer cancelled, frames with time going on end every inertia.
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/Gesten.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/tests/TestElemente.h"

#include "ui/core/Dispatcher.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;

constexpr std::uint32_t kZeigerIds = 24;

double Wert(std::uint8_t b)
{
    constexpr double kWerte[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0, -3, 0.5};
    return b < 8 ? kWerte[b] : (b - 8) * 0.5;
}

void Pruefe(bool bedingung)
{
    if (!bedingung)
        std::abort();
}

struct Lauf {
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    std::vector<std::shared_ptr<ScrollViewer>> viewer;
    std::vector<std::shared_ptr<UIElement>> manipulierbar;
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;
    std::int64_t jetzt = 0;

    static std::shared_ptr<ScrollViewer> Viewer(std::shared_ptr<UIElement> inhalt, double hoehe)
    {
        auto v = Neu<ScrollViewer>();
        v->SetContent(std::move(inhalt));
        v->SetHorizontalScrollBarVisibility(ScrollBarVisibility::Auto);
        v->SetHeight(hoehe);
        return v;
    }

    // An outer viewer over a column with an inner viewer, a manipulable
    // box, and a manipulable column holding a viewer of its own.
    explicit Lauf(std::uint16_t modus)
    {
        auto spalte = Neu<StackPanel>();
        auto innen = Viewer(Test::NeuerKasten(300, 200, {255, 1, 2, 3}), 50);
        auto kasten = Test::NeuerKasten(60, 60, {255, 4, 5, 6});
        auto huelle = Neu<StackPanel>();
        auto tief = Viewer(Test::NeuerKasten(80, 400, {255, 7, 8, 9}), 40);
        huelle->FuegeHinzu(tief);
        spalte->FuegeHinzu(innen);
        spalte->FuegeHinzu(kasten);
        spalte->FuegeHinzu(huelle);
        spalte->FuegeHinzu(Test::NeuerKasten(64, 300, {255, 9, 9, 9}));
        auto aussen = Viewer(spalte, 48);
        kasten->SetValue(UIElement::ManipulationModeProperty(), static_cast<std::uint16_t>(modus & 0xFF));
        huelle->SetValue(UIElement::ManipulationModeProperty(), static_cast<std::uint16_t>((modus >> 8) & 0xFF));
        viewer = {aussen, innen, tief};
        manipulierbar = {kasten, huelle};
        wurzel = Neu<Fensterwurzel>(aussen);
        eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
    }

    ~Lauf()
    {
        eingabe->SetzeZurueck();
        dispatcher->Dispose();
    }

    void Bild(std::int64_t schritt)
    {
        jetzt += schritt;
        eingabe->Takt(jetzt);
        LayoutManager::Aktualisiere(wurzel.get(), 64, 48);
        dispatcher->Abarbeiten();
    }

    void Pruefe() const
    {
        for (const auto& v : viewer) {
            const auto o = v->Offset();
            const auto e = v->Extent();
            const auto s = v->Viewport();
            ::Pruefe(o.X >= 0 && o.Y >= 0);
            ::Pruefe(o.X <= std::max(0.0, e.Width - s.Width) && o.Y <= std::max(0.0, e.Height - s.Height));
        }
        if (const auto verfolgung = wurzel->GetValue(Gesten::GestenverfolgungProperty())) {
            const double skala = verfolgung->Kumuliert().Skalierung;
            ::Pruefe(skala >= 1e-6 && skala <= 1e6);
        }
        for (std::uint32_t id = 0; id < kZeigerIds; ++id) {
            if (UIElement* fang = eingabe->Fang(id))
                ::Pruefe(EingabeVerwaltung::Von(fang) == eingabe.get());
        }
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    Lauf lauf(static_cast<std::uint16_t>(data[0] | (data[1] << 8)));
    lauf.Bild(16);
    for (std::size_t i = 2; i + 5 <= size; i += 5) {
        const std::uint8_t* d = data + i;
        // Times jump ahead, stand still or go back.
        const std::int64_t dt = static_cast<std::int8_t>(d[4]) * (d[4] & 0x80 ? 1 : 3);
        lauf.jetzt += dt;
        const std::uint32_t id = d[1] % kZeigerIds;
        const auto geraet = static_cast<ZeigerArt>((d[1] >> 5) % 3);
        const double x = Wert(d[2]), y = Wert(d[3]);
        switch (d[0] % 8) {
        case 0:
        case 1:
        case 2:
        case 3: {
            const auto art = static_cast<EingabeArt>(d[0] % 4 == 3 ? 5 : d[0] % 4);
            const bool los = art == EingabeArt::ZeigerLosgelassen || art == EingabeArt::ZeigerAbgebrochen;
            const auto taste = static_cast<ZeigerTasten>(1u << ((d[0] >> 3) % 3));
            lauf.eingabe->Verarbeite(EingabeEreignis::Zeiger(art, id, geraet, los ? ZeigerTasten::Keine : taste,
                art == EingabeArt::ZeigerBewegt ? ZeigerTasten::Keine : taste, ModifierKeys::None, lauf.jetzt, x, y,
                0.5f));
            break;
        }
        case 4:
            lauf.eingabe->Verarbeite(EingabeEreignis::Rad(id, static_cast<ModifierKeys>(d[0] >> 4), lauf.jetzt, x,
                y, Wert(d[4]) / 8, Wert(d[3] ^ d[2]) / 8));
            break;
        case 5: lauf.Bild(d[4] % 40); break;
        case 6: lauf.viewer[d[2] % 3]->ScrolleZu(Wert(d[3]) * 4, Wert(d[4]) * 4); break;
        default:
            // A manipulable element leaves or rejoins the window, or turns off.
            if (d[2] & 1)
                lauf.manipulierbar[d[3] % 2]->SetIsEnabled(d[4] & 1);
            else
                lauf.manipulierbar[d[3] % 2]->SetVisibility(static_cast<Visibility>(d[4] % 3));
            break;
        }
        lauf.Pruefe();
    }
    // A held pointer keeps a scroll bar's repeat button ticking; the stream
    // ends as a display server ends it when the window goes, every pointer
    // cancelled, and then only inertia may still tick.
    for (std::uint32_t id = 0; id < kZeigerIds; ++id) {
        for (int geraet = 0; geraet < 3; ++geraet) {
            lauf.eingabe->Verarbeite(EingabeEreignis::Zeiger(EingabeArt::ZeigerAbgebrochen, id,
                static_cast<ZeigerArt>(geraet), ZeigerTasten::Keine, ZeigerTasten::Keine, ModifierKeys::None,
                lauf.jetzt, 0, 0, 0.5f));
        }
    }
    for (int n = 0; n < 1000 && lauf.eingabe->Taktteilnehmer() > 0; ++n)
        lauf.Bild(16);
    Pruefe(lauf.eingabe->Taktteilnehmer() == 0);
    lauf.Pruefe();
    return 0;
}
