#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/testing/TestFenster.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/tests/FensterElemente.h"

#include "base/Async.h"
#include "base/Exception.h"
#include "ui/core/Anwendung.h"
#include "ui/core/DispatcherExecutor.h"
#include "ui/core/ThreadIdentitaet.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace Zerant::UI::Test {
namespace {

using E = EingabeEreignis;
using A = EingabeArt;
using D = DragDropEffects;

constexpr D Alle = static_cast<D>(7);

E Ablage(A art, double x, double y, D erlaubt = Alle, ModifierKeys m = ModifierKeys::None,
    std::shared_ptr<DataObject> daten = nullptr)
{
    return E::Ablage(art, std::move(daten), erlaubt, m, 0, x, y);
}

// inhalt (200 x 100) holding a (10, 10, 30, 30) with a1 inside (5, 5, 10, 10),
// b (50, 10, 30, 30) and c (100, 10, 30, 30); a and b accept drops. The
// log leaves out the root, which every route passes.
struct Baum {
    std::shared_ptr<Flaeche> inhalt = NeueFlaeche("inhalt", 0, 0, 200, 100);
    std::shared_ptr<Flaeche> a = NeueFlaeche("a", 10, 10, 30, 30);
    std::shared_ptr<Flaeche> a1 = NeueFlaeche("a1", 5, 5, 10, 10);
    std::shared_ptr<Flaeche> b = NeueFlaeche("b", 50, 10, 30, 30);
    std::shared_ptr<Flaeche> c = NeueFlaeche("c", 100, 10, 30, 30);
    Protokoll p;
    TestFenster fenster { Aufgebaut(), 200, 100 };

    Baum() { fenster.Bild(); }
    std::shared_ptr<Flaeche> Aufgebaut()
    {
        inhalt->Fuege(a);
        inhalt->Fuege(b);
        inhalt->Fuege(c);
        a->Fuege(a1);
        a->SetValue(UIElement::AllowDropProperty(), true);
        b->SetValue(UIElement::AllowDropProperty(), true);
        for (Flaeche* f : { a.get(), a1.get(), b.get(), c.get() }) {
            for (const auto* ereignis : { &UIElement::PreviewDragEnterEvent(), &UIElement::DragEnterEvent(),
                     &UIElement::PreviewDragOverEvent(), &UIElement::DragOverEvent(),
                     &UIElement::PreviewDragLeaveEvent(), &UIElement::DragLeaveEvent(), &UIElement::PreviewDropEvent(),
                     &UIElement::DropEvent() })
                p.Hoere(*f, *ereignis);
        }
        return inhalt;
    }
};

TEST(Ziehen, AblagenVonAussenGebenIhreProtokolle)
{
    struct Fall {
        const char* name;
        void (*vorbereiten)(Baum&);
        std::vector<E> strom;
        const char* protokoll;
        D letzte;
    };
    const Fall faelle[] = {
        { "Ablage ohne vorheriges Darüber", nullptr, { Ablage(A::AblageAbgelegt, 25, 25) },
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDrop:a Drop:a", D::Move },
        { "Von a nach b und hinaus", nullptr,
            { Ablage(A::AblageDarueber, 15, 15), Ablage(A::AblageDarueber, 60, 20), Ablage(A::AblageVerlassen, 0, 0) },
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDragLeave:a DragLeave:a "
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDragLeave:b DragLeave:b",
            D::None },
        { "Ziel ohne Effekt bekommt Verlassen statt Ablage",
            [](Baum& t) {
                t.b->AddHandler<DragEventArgs>(
                    UIElement::DragOverEvent(), [](UIElement&, DragEventArgs& e) { e.Effekt = D::None; });
            },
            { Ablage(A::AblageDarueber, 60, 20), Ablage(A::AblageAbgelegt, 60, 20) },
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDragLeave:b DragLeave:b", D::None },
        { "Vorschau entscheidet den Effekt",
            [](Baum& t) {
                t.a->AddHandler<DragEventArgs>(UIElement::PreviewDragOverEvent(), [](UIElement&, DragEventArgs& e) {
                    e.Effekt = D::Copy;
                    e.SetHandled(true);
                });
                t.a->AddHandler<DragEventArgs>(UIElement::PreviewDropEvent(), [](UIElement&, DragEventArgs& e) {
                    e.Effekt = D::Link;
                });
            },
            { Ablage(A::AblageDarueber, 25, 25), Ablage(A::AblageAbgelegt, 25, 25) },
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a PreviewDrop:a Drop:a", D::Link },
        { "Ohne AllowDrop kein Ziel", nullptr,
            { Ablage(A::AblageDarueber, 110, 20), Ablage(A::AblageAbgelegt, 110, 20) }, "", D::None },
        { "Vorgabe Kopieren, wenn Verschieben fehlt", nullptr,
            { Ablage(A::AblageAbgelegt, 60, 20, static_cast<D>(5)) },
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDrop:b Drop:b", D::Copy },
        { "Strg und Umschalt geben Verknüpfen", nullptr,
            { Ablage(A::AblageAbgelegt, 60, 20, static_cast<D>(5), ModifierKeys::Control | ModifierKeys::Shift) },
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDrop:b Drop:b", D::Link },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Baum t;
        if (f.vorbereiten)
            f.vorbereiten(t);
        for (const E& e : f.strom)
            t.fenster.Sende(e);
        EXPECT_EQ(t.p.Nimm(), f.protokoll);
        EXPECT_EQ(t.fenster.Eingabe().LetzteAblage(), f.letzte);
        EXPECT_EQ(t.fenster.Eingabe().AussenZiehen(), nullptr);
    }
}

TEST(Ziehen, Vorgabeeffekte)
{
    struct Fall {
        ModifierKeys m;
        D erlaubt, erwartet;
    };
    const auto Strg = ModifierKeys::Control, Umschalt = ModifierKeys::Shift;
    const Fall faelle[] = {
        { ModifierKeys::None, Alle, D::Move },
        { Strg, Alle, D::Copy },
        { Strg | Umschalt, Alle, D::Link },
        { Umschalt, Alle, D::Move },
        { Strg | ModifierKeys::Alt, Alle, D::Copy },
        { ModifierKeys::None, static_cast<D>(5), D::Copy },
        { Strg | Umschalt, static_cast<D>(5), D::Link },
        { Strg, D::Link, D::Link },
        { Strg, D::None, D::None },
    };
    for (const Fall& f : faelle) {
        EXPECT_EQ(ZiehVorgang::Vorgabe(f.m, f.erlaubt), f.erwartet)
            << static_cast<int>(f.m) << " " << static_cast<int>(f.erlaubt);
    }
}

TEST(Ziehen, DatenPositionUndWechselDerDaten)
{
    Baum t;
    auto erste = std::make_shared<DataObject>(), zweite = std::make_shared<DataObject>();
    std::vector<std::shared_ptr<DataObject>> gesehen;
    Graphics::Point lokal {};
    t.a->AddHandler<DragEventArgs>(UIElement::DropEvent(), [&](UIElement& e, DragEventArgs& args) {
        gesehen.push_back(args.Daten);
        lokal = args.GetPosition(&e);
    });
    t.a->AddHandler<DragEventArgs>(
        UIElement::DragOverEvent(), [&](UIElement&, DragEventArgs& args) { gesehen.push_back(args.Daten); });
    EXPECT_TRUE(t.fenster.Sende(Ablage(A::AblageDarueber, 15, 15, Alle, ModifierKeys::None, erste)));
    EXPECT_TRUE(t.fenster.Sende(Ablage(A::AblageDarueber, 16, 15)));
    EXPECT_TRUE(t.fenster.Sende(Ablage(A::AblageAbgelegt, 17, 18, Alle, ModifierKeys::None, zweite)));
    EXPECT_EQ(gesehen, (std::vector<std::shared_ptr<DataObject>> { erste, erste, zweite, zweite }));
    EXPECT_EQ(lokal.X, 7);
    EXPECT_EQ(lokal.Y, 8);
}

TEST(Ziehen, ZielVerlaesstDenBaum)
{
    Baum t;
    t.fenster.Sende(Ablage(A::AblageDarueber, 60, 20));
    ASSERT_NE(t.fenster.Eingabe().AussenZiehen(), nullptr);
    EXPECT_EQ(t.fenster.Eingabe().AussenZiehen()->Ziel(), t.b.get());
    std::weak_ptr<Flaeche> schwach = t.b;
    t.inhalt->Nimm(t.b.get());
    t.b.reset();
    EXPECT_EQ(t.fenster.Eingabe().AussenZiehen()->Ziel(), nullptr);
    EXPECT_TRUE(schwach.expired());
    t.p.Nimm();
    EXPECT_FALSE(t.fenster.Sende(Ablage(A::AblageAbgelegt, 60, 20)));
    EXPECT_EQ(t.p.Nimm(), "");
}

TEST(Ziehen, HandlerfehlerHaeltDieAblageNichtAuf)
{
    Baum t;
    t.a->AddHandler<DragEventArgs>(
        UIElement::PreviewDragEnterEvent(), [](UIElement&, DragEventArgs&) { throw InvalidOperationException("x"); });
    EXPECT_THROW(t.fenster.Sende(Ablage(A::AblageAbgelegt, 25, 25)), InvalidOperationException);
    EXPECT_EQ(t.p.Nimm(), "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDrop:a Drop:a");
    EXPECT_EQ(t.fenster.Eingabe().LetzteAblage(), D::Move);
    EXPECT_EQ(t.fenster.Eingabe().AussenZiehen(), nullptr);
}

}
}

namespace Zerant::UI::Test {
namespace {

E Maus(A art, double x, double y, ZeigerTasten gehalten, ZeigerTasten geaendert = ZeigerTasten::Keine)
{
    return E::Zeiger(art, 1, ZeigerArt::Maus, gehalten, geaendert, ModifierKeys::None, 0, x, y, 0);
}

TEST(Ziehen, ImFensterGezogen)
{
    const auto L = ZeigerTasten::Links, K = ZeigerTasten::Keine;
    struct Fall {
        const char* name;
        std::vector<E> strom;
        bool escape;
        const char* protokoll;
        D ende;
    };
    const Fall faelle[] = {
        { "Von a nach b abgelegt", { Maus(A::ZeigerBewegt, 60, 20, L), Maus(A::ZeigerLosgelassen, 60, 20, K, L) },
            false,
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDragLeave:a DragLeave:a "
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDrop:b Drop:b",
            D::Move },
        { "Escape bricht ab", { Maus(A::ZeigerBewegt, 60, 20, L) }, true,
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDragLeave:a DragLeave:a "
            "PreviewDragEnter:b DragEnter:b PreviewDragOver:b DragOver:b PreviewDragLeave:b DragLeave:b",
            D::None },
        { "Verlassen ohne Übergabe bricht ab", { Maus(A::ZeigerVerlassen, 250, 20, L) }, false,
            "PreviewDragEnter:a DragEnter:a PreviewDragOver:a DragOver:a PreviewDragLeave:a DragLeave:a", D::None },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Baum t;
        EXPECT_EQ(DragDrop::DoDragDrop(t.a, std::make_shared<DataObject>(), Alle), nullptr);
        t.fenster.Sende(Maus(A::ZeigerGedrueckt, 25, 25, L, L));
        auto vorgang = DragDrop::DoDragDrop(t.a, std::make_shared<DataObject>(), static_cast<D>(0xFF));
        ASSERT_NE(vorgang, nullptr);
        EXPECT_EQ(vorgang->Erlaubt(), Alle);
        EXPECT_EQ(DragDrop::DoDragDrop(t.a, std::make_shared<DataObject>(), Alle), nullptr);
        EXPECT_EQ(t.fenster.Eingabe().Cursor(), Cursors::ZiehenVerschieben());
        // An outside drag waits while this one runs.
        EXPECT_FALSE(t.fenster.Sende(Ablage(A::AblageDarueber, 110, 20)));
        D beendet = static_cast<D>(99);
        vorgang->SetBeendet([&](ZiehVorgang&, D effekt) { beendet = effekt; });
        for (const E& e : f.strom)
            t.fenster.Sende(e);
        if (f.escape)
            t.fenster.Taste(Key::Escape);
        EXPECT_EQ(t.p.Nimm(), f.protokoll);
        EXPECT_EQ(beendet, f.ende);
        EXPECT_FALSE(vorgang->Aktiv());
        EXPECT_EQ(t.fenster.Eingabe().InnenZiehen(), nullptr);
        EXPECT_NE(t.fenster.Eingabe().Cursor(), Cursors::ZiehenVerschieben());
    }
    EXPECT_THROW(DragDrop::DoDragDrop(nullptr, std::make_shared<DataObject>(), Alle), ArgumentNullException);
}

}
}

namespace Zerant::UI::Test {
namespace {

// The drag image follows the pointer at (x + 2, y + 2), translucent over
// the target b, and goes when the drag ends.
TEST(Ziehen, golden_drag_image_under_the_pointer)
{
    Baum t;
    t.inhalt->Farbe = { 255, 230, 230, 230 };
    t.b->Farbe = { 255, 0, 160, 0 };
    t.inhalt->InvalidateVisual();
    t.b->InvalidateVisual();
    auto bild = NeueFlaeche("bild", 0, 0, 24, 16, { 255, 0, 0, 255 });
    bild->Fuege(NeueFlaeche("marke", 0, 0, 6, 16, { 255, 0, 0, 60 }));
    t.fenster.Druecke(25, 25);
    auto vorgang = DragDrop::DoDragDrop(t.a, std::make_shared<DataObject>(), Alle, bild);
    ASSERT_NE(vorgang, nullptr);
    OverlayEintrag* eintrag = vorgang->Abbild();
    ASSERT_NE(eintrag, nullptr);
    EXPECT_EQ(eintrag->Child(), bild.get());
    EXPECT_EQ(eintrag->Besitzer(), t.a.get());
    EXPECT_DOUBLE_EQ(eintrag->Opacity(), 0.7);
    EXPECT_FALSE(eintrag->IsHitTestVisible());
    EXPECT_FALSE(bild->IsHitTestVisible());
    t.fenster.Bewege(60, 20, ZeigerTasten::Links);
    t.fenster.Bild();
    EXPECT_EQ(bild->LayoutX(), 62);
    EXPECT_EQ(bild->LayoutY(), 22);
    t.fenster.PruefeGolden("ziehabbild", std::filesystem::path(ZERANT_SOURCE_DIR) / "ui/framework/input/tests/golden");
    // Under the image the target stays b.
    t.fenster.Bewege(65, 25, ZeigerTasten::Links);
    EXPECT_EQ(vorgang->Ziel(), t.b.get());
    t.fenster.LasseLos(65, 25);
    EXPECT_EQ(vorgang->Endeffekt(), D::Move);
    EXPECT_EQ(eintrag->VisualParent(), nullptr);
    EXPECT_EQ(eintrag->Child(), nullptr);
    EXPECT_EQ(bild->VisualParent(), nullptr);
}

asio::awaitable<void> WarteAufAbschluss(std::shared_ptr<ZiehVorgang> vorgang, std::optional<D>& ergebnis)
{
    ergebnis = co_await vorgang->Abschluss();
}

TEST(Ziehen, abschluss_kommt_nach_dem_ende_als_arbeit_des_dispatchers)
{
    auto d = Dispatcher::Erzeuge();
    {
        Baum t;
        t.fenster.Druecke(25, 25);
        auto vorgang = DragDrop::DoDragDrop(t.a, std::make_shared<DataObject>(), static_cast<D>(5));
        ASSERT_NE(vorgang, nullptr);
        std::optional<D> vorher, nachher;
        asio::co_spawn(DispatcherExecutor(*d), WarteAufAbschluss(vorgang, vorher), asio::detached);
        d->Abarbeiten();
        EXPECT_FALSE(vorher);
        t.fenster.LasseLos(60, 20);
        EXPECT_FALSE(vorgang->Aktiv());
        EXPECT_FALSE(vorher) << "never inside Ende";
        while (d->Abarbeiten() > 0) {
        }
        EXPECT_EQ(vorher, D::Copy);
        // Awaited after the end: complete at once, still by the dispatcher.
        asio::co_spawn(DispatcherExecutor(*d), WarteAufAbschluss(vorgang, nachher), asio::detached);
        while (d->Abarbeiten() > 0) {
        }
        EXPECT_EQ(nachher, D::Copy);
    }
    d->Dispose();
}

// A host window whose system drag completes when the test says so: with an
// effect, a failure or a cancellation, on the UI thread or on a pool thread;
// or one that cannot start a drag at all.
class Testhostfenster : public IHostZiehen {
public:
    bool wirftBeimStart = false;
    std::vector<std::pair<std::shared_ptr<DataObject>, D>> anfragen;
    std::function<void(std::exception_ptr, D)> vollende;

    asio::awaitable<D> ZieheHinausAsync(std::shared_ptr<DataObject> daten, D erlaubt) override
    {
        if (wirftBeimStart)
            throw InvalidOperationException("Das System kann das Ziehen nicht beginnen.");
        anfragen.emplace_back(std::move(daten), erlaubt);
        return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, D)>(
            [this](auto handler) {
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                // The call owns the handler: the coroutine it resumes may
                // drop the host before the call has returned.
                vollende = [h](std::exception_ptr fehler, D effekt) {
                    auto eigener = std::move(*h);
                    std::move(eigener)(fehler, effekt);
                };
            },
            asio::use_awaitable);
    }
};

TEST(Ziehen, uebergabe_an_den_host)
{
    enum class Ausgang { Erfolg, ErfolgAufPool, Fehler, Abbruch, StartWirft };
    struct Fall {
        const char* name;
        Ausgang ausgang;
        D hostEffekt;
        bool perVerlassen;
        D ende;
        const char* gemeldet;
    };
    const Fall faelle[] = {
        { "Erfolg beim Hinausbewegen", Ausgang::Erfolg, D::Copy, false, D::Copy, "" },
        { "Erfolg mit zwei Effekten nimmt den ersten erlaubten", Ausgang::Erfolg, static_cast<D>(6), true, D::Move, "" },
        { "Erfolg mit nicht erlaubtem Effekt", Ausgang::Erfolg, static_cast<D>(8), false, D::None, "" },
        { "Erfolg auf einem Pool-Thread", Ausgang::ErfolgAufPool, D::Link, false, D::Link, "" },
        { "Fehler", Ausgang::Fehler, D::Copy, true, D::None, "kaputt" },
        { "Abbruch", Ausgang::Abbruch, D::Copy, false, D::None, "" },
        { "Start wirft", Ausgang::StartWirft, D::Copy, true, D::None, "Das System kann das Ziehen nicht beginnen." },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto d = Dispatcher::Erzeuge();
        std::string gemeldet;
        const auto token = Anwendung::UnhandledException().Add([&](UnbehandelteAusnahmeEventArgs& a) {
            try {
                std::rethrow_exception(a.Exception());
            } catch (const std::exception& e) {
                gemeldet += e.what();
            }
            a.SetHandled(true);
        });
        {
            Baum t;
            auto host = std::make_shared<Testhostfenster>();
            host->wirftBeimStart = f.ausgang == Ausgang::StartWirft;
            t.fenster.Eingabe().SetZiehen(host);
            auto daten = std::make_shared<DataObject>();
            daten->SetText("Hallo");
            t.fenster.Druecke(25, 25);
            auto vorgang = DragDrop::DoDragDrop(t.a, daten, Alle, NeueFlaeche("bild", 0, 0, 8, 8));
            ASSERT_NE(vorgang, nullptr);
            std::int32_t endeThread = 0;
            int enden = 0;
            vorgang->SetBeendet([&](ZiehVorgang&, D) {
                endeThread = AktuelleThreadId();
                ++enden;
            });
            t.fenster.Bewege(60, 20, ZeigerTasten::Links);
            // Up to the window's last pixel the drag stays inside.
            t.fenster.Bewege(199.5, 99.5, ZeigerTasten::Links);
            EXPECT_FALSE(vorgang->Uebergeben());
            t.fenster.Bewege(60, 20, ZeigerTasten::Links);
            t.p.Nimm();
            if (f.perVerlassen)
                t.fenster.Sende(E::Zeiger(A::ZeigerVerlassen, 1, ZeigerArt::Maus, ZeigerTasten::Links,
                    ZeigerTasten::Keine, ModifierKeys::None, 0, 200, 20, 0));
            else
                t.fenster.Bewege(200, 20, ZeigerTasten::Links);
            EXPECT_EQ(t.p.Nimm(), "PreviewDragLeave:b DragLeave:b");
            EXPECT_TRUE(vorgang->Uebergeben());
            EXPECT_TRUE(vorgang->Aktiv());
            EXPECT_EQ(vorgang->Ziel(), nullptr);
            EXPECT_EQ(vorgang->AktuellerEffekt(), D::None);
            EXPECT_EQ(vorgang->Abbild()->VisualParent(), nullptr);
            // The host shows the drag now; the window's cursor is its own again.
            EXPECT_NE(t.fenster.Eingabe().Cursor(), Cursors::ZiehenVerschieben());
            // The window swallows the pointer while the host drags; no second hand-over.
            EXPECT_TRUE(t.fenster.Bewege(60, 20, ZeigerTasten::Links));
            EXPECT_TRUE(t.fenster.Bewege(300, 20, ZeigerTasten::Links));
            EXPECT_TRUE(t.fenster.LasseLos(60, 20));
            EXPECT_EQ(t.p.Nimm(), "");
            EXPECT_EQ(enden, 0) << "never inline";
            if (f.ausgang == Ausgang::StartWirft) {
                EXPECT_TRUE(host->anfragen.empty());
            } else {
                ASSERT_EQ(host->anfragen.size(), 1u);
                EXPECT_EQ(host->anfragen[0].first, daten);
                EXPECT_EQ(host->anfragen[0].second, Alle);
                // The host's drag begins in the dispatcher's first run.
                EXPECT_FALSE(host->vollende);
                d->Abarbeiten();
                ASSERT_TRUE(host->vollende);
                EXPECT_EQ(enden, 0);
                switch (f.ausgang) {
                case Ausgang::Erfolg: host->vollende(nullptr, f.hostEffekt); break;
                case Ausgang::ErfolgAufPool:
                    asio::post(Pool(), [ende = host->vollende, effekt = f.hostEffekt] { ende(nullptr, effekt); });
                    while (d->Anzahl() == 0)
                        d->Arbeitssignal().Warte(std::chrono::milliseconds(100));
                    break;
                case Ausgang::Fehler:
                    host->vollende(std::make_exception_ptr(InvalidOperationException("kaputt")), D::Copy);
                    break;
                default: host->vollende(std::make_exception_ptr(OperationCanceledException()), D::Copy); break;
                }
                EXPECT_EQ(enden, 0) << "never inside the host's completion";
            }
            // Ende waits for a work item of priority Normal.
            d->Abarbeiten(DispatcherPrioritaet::Eingabe);
            EXPECT_EQ(enden, 0);
            while (d->Abarbeiten() > 0) {
            }
            EXPECT_EQ(enden, 1);
            EXPECT_EQ(endeThread, AktuelleThreadId());
            EXPECT_FALSE(vorgang->Aktiv());
            EXPECT_EQ(vorgang->Endeffekt(), f.ende);
            EXPECT_EQ(t.fenster.Eingabe().InnenZiehen(), nullptr);
            EXPECT_EQ(gemeldet, f.gemeldet);
        }
        Anwendung::UnhandledException().Remove(token);
        d->Dispose();
    }
}

TEST(Ziehen, ohne_uebergabe_bleibt_der_zug_im_fenster)
{
    struct Fall {
        const char* name;
        bool mitDispatcher;
        bool mitHost;
        bool nurEigenesFormat;
    };
    const Fall faelle[] = {
        { "ohne Host", true, false, false },
        { "ohne Dispatcher", false, true, false },
        { "nur ein eigenes Format", true, true, true },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        auto d = f.mitDispatcher ? Dispatcher::Erzeuge() : nullptr;
        {
            Baum t;
            auto host = std::make_shared<Testhostfenster>();
            // Without a host the window's own hand-over goes too.
            t.fenster.Eingabe().SetZiehen(f.mitHost ? host : nullptr);
            auto daten = std::make_shared<DataObject>();
            if (f.nurEigenesFormat)
                daten->SetData("Zerant.Eigen", Objekt::Von(1));
            else
                daten->SetText("Hallo");
            t.fenster.Druecke(25, 25);
            auto vorgang = DragDrop::DoDragDrop(t.a, daten, Alle);
            ASSERT_NE(vorgang, nullptr);
            // Outside the window the drag moves on; the target under (-5, 20) is none.
            t.fenster.Bewege(60, 20, ZeigerTasten::Links);
            t.fenster.Bewege(-5, 20, ZeigerTasten::Links);
            EXPECT_FALSE(vorgang->Uebergeben());
            EXPECT_EQ(vorgang->Position().X, -5);
            EXPECT_EQ(vorgang->Ziel(), nullptr);
            t.fenster.Bewege(60, 20, ZeigerTasten::Links);
            t.p.Nimm();
            t.fenster.Sende(E::Zeiger(A::ZeigerVerlassen, 1, ZeigerArt::Maus, ZeigerTasten::Links,
                ZeigerTasten::Keine, ModifierKeys::None, 0, 250, 20, 0));
            EXPECT_EQ(t.p.Nimm(), "PreviewDragLeave:b DragLeave:b");
            EXPECT_FALSE(vorgang->Aktiv());
            EXPECT_EQ(vorgang->Endeffekt(), D::None);
            EXPECT_TRUE(host->anfragen.empty());
        }
        if (d)
            d->Dispose();
    }
}

}
}
