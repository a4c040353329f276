// A list box of 1,000,000 text rows ("Zeile 000001" on, DejaVu Sans) in an
// 800 x 600 headless window: the frame time (layout and drawing) of a
// PageDown, a three-row wheel step, a random jump and BringIndexIntoView
// (999,999), with fixed and with measured row heights; the heap bytes per
// realized row; the heap after scrolling 10^3, 10^6 and 10^7 rows of an
// indexed source and back to the top. The peer is a QListView (platform "offscreen", uniform
// item sizes) over a list model of the same rows in the same font, each
// step drawn by grab(). Last line: "ratio <our PageDown frame / Qt's>".
#include "base/Datei.h"
#include "base/Utf.h"
#include "testsupport/Systemschriften.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/VirtualizingStackPanel.h"
#include "ui/controls/text/TextElement.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/Headless.h"
#include "ui/text/faces/Schriftbibliothek.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFont>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Zerant::UI;
using Uhr = std::chrono::steady_clock;

constexpr std::int32_t kZeilen = 1000000;
constexpr int kWiederholungen = 200;

std::string Zeilentext(std::int32_t i)
{
    char s[32];
    std::snprintf(s, sizeof s, "Zeile %06d", i + 1);
    return s;
}

// The rows as a rule: nothing is stored per row.
class Zeilen final : public IListe {
public:
    explicit Zeilen(std::int32_t n)
        : m_n(n)
    {
    }
    std::int32_t Count() const override { return m_n; }
    Objekt Element(std::int32_t i) const override { return Objekt::Von(Zeilentext(i)); }
    std::int32_t IndexOf(const Objekt&) const override { return -1; }

private:
    std::int32_t m_n;
};

// Large blocks (the rows of a big tree) are mapped on their own and not
// counted in the arena: both together.
std::size_t Heap()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

struct Unsere {
    explicit Unsere(bool fest, std::int32_t n = kZeilen)
        : fenster(host.ErzeugeHeadlessFenster(FensterOptionen{std::nullopt, 800, 600, true}))
        , box(Neu<ListBox>())
    {
        const char* datei = Zerant::Test::Schriften::kDejaVuSans;
        auto bibliothek
            = std::make_shared<Text::Schriftbibliothek>(Text::Schriftbibliothek::kStandardDateigroesse, 10, 20);
        bibliothek->Registriere(Zerant::AlsBytes(Zerant::LiesDatei(datei)), datei, 1, true);
        box->SetValue(TextElement::SchriftbibliothekProperty(), bibliothek);
        box->SetValue(TextElement::FontFamilyProperty(), std::string("DejaVu Sans"));
        box->SetItemsPanel(std::make_shared<const ItemsPanelTemplate>([fest] {
            auto p = Neu<VirtualizingStackPanel>();
            if (fest)
                p->SetZeilenhoehe(20);
            return std::shared_ptr<Zerant::UI::Panel>(p);
        }));
        box->SetItemsSource(std::make_shared<Zeilen>(n));
        bindung = std::make_unique<Fensterbindung>(fenster, box);
        Bild();
        box->Modell().Klicke(0, ModifierKeys::None);
        box->ItemContainerGenerator().ContainerFromIndex(0)->Focus();
        Bild();
    }
    ~Unsere()
    {
        bindung->Dispose();
        while (dispatcher->Abarbeiten() > 0) {
        }
    }
    void Bild()
    {
        fenster->FordereBildAn();
        fenster->Takt(++jetzt);
    }
    VirtualizingStackPanel& Stapel() const { return static_cast<VirtualizingStackPanel&>(*box->Host()); }
    void Taste(Key k)
    {
        fenster->SendeEingabe(EingabeEreignis::Taste(true, k, ModifierKeys::None, false, jetzt));
        fenster->SendeEingabe(EingabeEreignis::Taste(false, k, ModifierKeys::None, false, jetzt));
    }

    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    HeadlessHost host;
    std::shared_ptr<HeadlessFenster> fenster;
    std::shared_ptr<ListBox> box;
    std::unique_ptr<Fensterbindung> bindung;
    std::int64_t jetzt = 0;
};

// Milliseconds per step, the step and its frame timed together.
double Miss(const std::function<void()>& schritt, const std::function<void()>& bild)
{
    for (int i = 0; i < 5; ++i) {
        schritt();
        bild();
    }
    const auto anfang = Uhr::now();
    for (int i = 0; i < kWiederholungen; ++i) {
        schritt();
        bild();
    }
    return std::chrono::duration<double, std::milli>(Uhr::now() - anfang).count() / kWiederholungen;
}

struct Schritte {
    double seite, rad, sprung, ende;
};

Schritte MissUnsere(bool fest)
{
    Unsere u(fest);
    std::mt19937 zufall(1);
    const auto bild = [&] { u.Bild(); };
    Schritte s{};
    s.seite = Miss([&] { u.Taste(Key::PageDown); }, bild);
    s.rad = Miss(
        [&] {
            u.fenster->SendeEingabe(EingabeEreignis::Rad(1, ModifierKeys::None, u.jetzt, 400, 300, 0, -1));
        },
        bild);
    s.sprung = Miss([&] { u.Stapel().SetOffset(0, static_cast<double>(zufall() % (kZeilen - 40)) * 20); }, bild);
    bool oben = false;
    s.ende = Miss(
        [&] {
            u.box->BringIndexIntoView((oben = !oben) ? 0 : kZeilen - 1);
        },
        bild);
    return s;
}

void MissSpeicher()
{
    {
        Unsere u(true);
        u.Stapel().SetPuffer(0);
        u.Bild();
        const std::size_t vorher = Heap();
        const std::size_t zeilenVorher = u.Stapel().Aktive().size();
        u.Stapel().SetPuffer(200);
        u.Bild();
        const std::size_t zeilen = u.Stapel().Aktive().size() - zeilenVorher;
        std::printf("heap bytes per realized row: %.0f\n",
            static_cast<double>(Heap() - vorher) / static_cast<double>(std::max<std::size_t>(zeilen, 1)));
    }
    Unsere u(true, 10000000);
    const auto scrolle = [&u](double zeilen) {
        u.Stapel().SetOffset(0, 0);
        u.Bild();
        const double schritt = zeilen / 1000 * 20;
        for (int i = 1; i <= 1000; ++i) {
            u.Stapel().SetOffset(0, std::fmod(schritt * i, 1e7 * 20 - 600));
            u.Bild();
        }
        // Back at the top, every round ends with the same rows realised: a
        // realised row holds about 40 KB, and where a round stops decides
        // whether 30 or 32 of them are on screen.
        u.Stapel().SetOffset(0, 0);
        u.Bild();
    };
    // The headless window keeps every presented rectangle, 16 bytes a frame,
    // in a vector that doubles as it grows: the window's log, not the list's.
    const auto ohneProtokoll = [&u] {
        const std::size_t n = u.fenster->GezeigteBereiche().size();
        return Heap() - std::bit_ceil(n) * sizeof(Raster::PixelRechteck);
    };
    // One unmeasured round first: the drawing's scratch buffers grow to the
    // largest frame (the first full redraw) and the glyph and shaping
    // caches fill (rows from 1,000,000 on have a seventh digit) once, at
    // any row count. What stays is what scrolling itself keeps.
    for (const double zeilen : {1e3, 1e6, 1e7})
        scrolle(zeilen);
    std::vector<std::size_t> heaps;
    for (const double zeilen : {1e3, 1e6, 1e7}) {
        scrolle(zeilen);
        heaps.push_back(ohneProtokoll());
        std::printf("heap after %.0f rows: %zu\n", zeilen, heaps.back());
    }
    const auto [klein, gross] = std::minmax_element(heaps.begin(), heaps.end());
    std::printf("heap spread: %zu bytes (flat when below 65536)\n", *gross - *klein);
}

class Modell final : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& eltern) const override { return eltern.isValid() ? 0 : kZeilen; }
    QVariant data(const QModelIndex& index, int rolle) const override
    {
        if (rolle != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(Zeilentext(index.row()));
    }
};

Schritte MissQt()
{
    Modell modell;
    QListView ansicht;
    ansicht.setUniformItemSizes(true);
    ansicht.setFont(QFont("DejaVu Sans"));
    ansicht.setModel(&modell);
    ansicht.resize(800, 600);
    ansicht.show();
    ansicht.setCurrentIndex(modell.index(0));
    std::mt19937 zufall(1);
    const auto bild = [&] {
        QPixmap p = ansicht.grab();
        (void)p;
    };
    QScrollBar* leiste = ansicht.verticalScrollBar();
    Schritte s{};
    s.seite = Miss([&] { leiste->triggerAction(QAbstractSlider::SliderPageStepAdd); }, bild);
    s.rad = Miss([&] { leiste->setValue(leiste->value() + 3); }, bild);
    s.sprung = Miss([&] { leiste->setValue(static_cast<int>(zufall() % (kZeilen - 40))); }, bild);
    bool oben = false;
    s.ende = Miss([&] { ansicht.scrollTo(modell.index((oben = !oben) ? 0 : kZeilen - 1)); }, bild);
    return s;
}

void Zeige(const char* wer, const Schritte& s)
{
    std::printf("%s: PageDown %.3f ms, wheel %.3f ms, jump %.3f ms, BringIndexIntoView %.3f ms\n", wer, s.seite, s.rad,
        s.sprung, s.ende);
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Schritte fest = MissUnsere(true);
    Zeige("zerant fixed", fest);
    Zeige("zerant measured", MissUnsere(false));
    MissSpeicher();
    const Schritte qt = MissQt();
    Zeige("qt", qt);
    std::printf("ratio %.2f\n", fest.seite / qt.seite);
    return 0;
}
