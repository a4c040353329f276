// Random streams of host input records into a window with overlays, focus
// scopes and handlers that insert, remove, hide, disable, capture and focus,
// with frames in between. Pointer ids beyond the 16 slots, positions NaN,
// infinite and huge, every button and key, composition texts with lone
// surrogates and beyond the record's limit. Drags start inside the window
// with images, and a host window takes those that leave it and ends them
// with any effect, a failure or a cancellation, or fails to start them.
// After each step at most 16 slots are used, hover, capture, focus and drop
// targets rest only on elements of the tree, at most one drag runs per
// window and the images of ended or handed-over drags are closed.
//
// Buttons hang in the tree and move through it, some clicked on the press,
// default or cancel, with commands; no button stays pressed without a
// pointer it captured or the focus (Space). Beside it, a shown window on a
// headless host opens dialogs that end by a result, a close, the host's
// request or Enter and Escape; the owner is blocked exactly while one of
// its dialogs is open.
//
// Popups hang in the tree and move, open and close with any placement and
// offsets, and elements carry tool tips (strings or a shared tip control);
// at most 256 entries are open, a popup has an open entry exactly while it
// is open and its child hangs in that entry or nowhere.
//
// Repeat buttons, radio buttons in named, inherited and unnamed groups and
// thumbs hang in the tree too, move, lose their names and are disabled;
// frames tick the repeats. No thumb drags without its pointer's capture.
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Popup.h"
#include "ui/controls/basic/RadioButton.h"
#include "ui/controls/basic/RepeatButton.h"
#include "ui/controls/basic/Thumb.h"
#include "ui/controls/basic/ToolTip.h"
#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/basic/Window.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/HostDienste.h"
#include "ui/framework/input/ZiehVorgang.h"
#include "ui/framework/shell/Datei.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/graphics/DrawingList.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/hosts/FensterVerbindung.h"
#include "ui/hosts/Headless.h"

#include "base/Exception.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/DispatcherExecutor.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/use_awaitable.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace Zerant::UI;
using Zerant::UI::Test::Flaeche;

// A host window whose system drags end when the input says so.
class Hostfenster : public IHostZiehen {
public:
    bool wirftBeimStart = false;
    std::function<void(std::exception_ptr, DragDropEffects)> vollende;

    asio::awaitable<DragDropEffects> ZieheHinausAsync(std::shared_ptr<DataObject>, DragDropEffects) override
    {
        if (wirftBeimStart)
            throw Zerant::InvalidOperationException("Das System kann das Ziehen nicht beginnen.");
        return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, DragDropEffects)>(
            [this](auto handler) {
                auto h = std::make_shared<decltype(handler)>(std::move(handler));
                vollende = [h](std::exception_ptr fehler, DragDropEffects effekt) {
                    auto eigener = std::move(*h);
                    std::move(eigener)(fehler, effekt);
                };
            },
            asio::use_awaitable);
    }

    void Ende(std::uint8_t b)
    {
        const auto ende = std::exchange(vollende, nullptr);
        if (!ende)
            return;
        if (b % 4 == 1)
            ende(std::make_exception_ptr(Zerant::OperationCanceledException()), DragDropEffects::None);
        else if (b % 4 == 2)
            ende(std::make_exception_ptr(Zerant::InvalidOperationException("Host")), DragDropEffects::None);
        else
            ende(nullptr, static_cast<DragDropEffects>(b >> 2));
    }
};

constexpr std::size_t kElemente = 12;
constexpr std::size_t kKnoepfe = 4;
constexpr std::size_t kDialoge = 3;
constexpr std::size_t kPopups = 3;
// Two repeat buttons, four radio buttons, two thumbs.
constexpr std::size_t kTeile = 8;
constexpr std::uint32_t kZeigerIds = 24;

double Wert(std::uint8_t b)
{
    constexpr double kWerte[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), 1e300, -1e300, 0, -3, 0.5};
    return b < 8 ? kWerte[b] : (b - 8) * 0.8;
}

struct Lauf {
    std::vector<std::shared_ptr<Flaeche>> elemente;
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<EingabeVerwaltung> eingabe;
    std::vector<std::shared_ptr<OverlayEintrag>> eintraege;
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Hostfenster> host = std::make_shared<Hostfenster>();
    std::vector<std::shared_ptr<ZiehVorgang>> zuege;
    Graphics::DrawingContext kontext;
    std::shared_ptr<Graphics::DrawingList> liste = Graphics::DrawingList::CreateReusable();
    std::int64_t jetzt = 0;
    std::vector<std::shared_ptr<Button>> knoepfe;
    std::vector<std::shared_ptr<RepeatButton>> wiederholer;
    std::vector<std::shared_ptr<RadioButton>> radios;
    std::vector<std::shared_ptr<Thumb>> griffe;
    // The shown window and its dialogs.
    HeadlessHost fensterHost;
    std::shared_ptr<Window> haupt = Neu<Window>();
    std::vector<std::shared_ptr<Window>> dialoge;
    std::vector<std::shared_ptr<Popup>> popups;
    std::shared_ptr<ToolTip> tip = Neu<ToolTip>();

    class Befehl : public ICommand {
    public:
        bool kann = true;
        bool CanExecute(const Objekt&) override { return kann; }
        void Execute(const Objekt&) override {}
    };
    std::shared_ptr<Befehl> befehl = std::make_shared<Befehl>();

    Lauf()
    {
        for (std::size_t i = 0; i < kElemente; ++i) {
            elemente.push_back(Test::NeueFlaeche("e" + std::to_string(i), static_cast<double>(i % 4) * 15,
                static_cast<double>(i / 4) * 15, 30, 30, {255, static_cast<std::uint8_t>(i * 20), 90, 160}));
            elemente.back()->SetFocusable(i % 3 != 0);
            elemente.back()->SetValue(UIElement::AllowDropProperty(), i % 2 == 1);
            if (i > 0)
                elemente[(i - 1) / 2]->Fuege(elemente.back());
        }
        for (std::size_t i = 0; i < kKnoepfe; ++i) {
            knoepfe.push_back(Neu<Button>());
            knoepfe.back()->SetWidth(20);
            knoepfe.back()->SetHeight(10);
            elemente[i + 1]->Fuege(knoepfe.back());
        }
        for (std::size_t i = 0; i < kTeile; ++i) {
            std::shared_ptr<Control> teil;
            if (i < 2) {
                wiederholer.push_back(Neu<RepeatButton>());
                wiederholer.back()->SetDelay(static_cast<std::int32_t>(i * 20));
                teil = wiederholer.back();
            } else if (i < 6) {
                radios.push_back(Neu<RadioButton>());
                if (i < 4)
                    radios.back()->SetGroupName("g");
                teil = radios.back();
            } else {
                griffe.push_back(Neu<Thumb>());
                teil = griffe.back();
            }
            teil->SetWidth(12);
            teil->SetHeight(8);
            teil->SetBackground(std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, 10, 10, 10}));
            elemente[(i + 5) % kElemente]->Fuege(teil);
        }
        RadioButtonGroup::SetGroupName(*elemente[2], "h");
        knoepfe[1]->SetClickMode(ClickMode::Press);
        knoepfe[2]->SetCommand(befehl);
        wurzel = Neu<Fensterwurzel>(elemente[0]);
        eingabe = std::make_shared<EingabeVerwaltung>(wurzel);
        eingabe->SetZiehen(host);
        auto leiste = Neu<StackPanel>();
        haupt->SetContent(Objekt(leiste));
        haupt->Show(fensterHost);
        for (std::size_t i = 0; i < kDialoge; ++i)
            dialoge.push_back(NeuerDialog());
        for (std::size_t i = 0; i < kPopups; ++i) {
            popups.push_back(Neu<Popup>());
            popups.back()->SetChild(Test::NeueFlaeche("p" + std::to_string(i), 0, 0, 10.0 + 20 * i, 15, {255, 40, 40, 40}));
        }
    }

    std::shared_ptr<Window> NeuerDialog()
    {
        auto dialog = Neu<Window>();
        auto ja = Neu<Button>();
        auto nein = Neu<Button>();
        ja->SetIsDefault(true);
        nein->SetIsCancel(true);
        std::weak_ptr<Window> schwach = dialog;
        ja->AddHandler(ButtonBase::ClickEvent(), [schwach](UIElement&, RoutedEventArgs&) {
            if (const auto d = schwach.lock(); d && d->IstOffenerDialog())
                d->SetDialogResult(true);
        });
        auto leiste = Neu<StackPanel>();
        leiste->FuegeHinzu(ja);
        leiste->FuegeHinzu(nein);
        dialog->SetContent(Objekt(leiste));
        dialog->SetOwner(haupt);
        return dialog;
    }

    static HeadlessFenster* HostFenster(const Window& w)
    {
        return w.Verbindung() && w.IstGezeigt() ? static_cast<HeadlessFenster*>(w.Verbindung()->Fenster().get()) : nullptr;
    }

    // A button's step: hung elsewhere, removed, disabled, defaulted, its
    // command flipped or a handler that acts when it is clicked.
    void Knopfschritt(const std::uint8_t* d)
    {
        Button& k = *knoepfe[d[1] % kKnoepfe];
        const auto teilen = std::static_pointer_cast<Visual>(k.shared_from_this());
        switch (d[2] % 6) {
        case 0:
            if (Visual* p = k.VisualParent())
                p->RemoveVisualChild(&k);
            E(d[3]).Fuege(teilen);
            break;
        case 1:
            if (Visual* p = k.VisualParent())
                p->RemoveVisualChild(&k);
            break;
        case 2: k.SetIsEnabled(d[3] & 1); break;
        case 3:
            k.SetIsDefault(d[3] & 1);
            k.SetIsCancel(d[3] & 2);
            break;
        case 4:
            befehl->kann = d[3] & 1;
            befehl->CanExecuteChanged().Raise();
            break;
        default: {
            auto aktion = Aktion(d[3], d[3] >> 3, d[1] >> 2, d[1] % kZeigerIds);
            k.AddHandler(ButtonBase::ClickEvent(), [aktion](UIElement&, RoutedEventArgs&) { aktion(); });
            break;
        }
        }
    }

    // A popup hung elsewhere or taken out, opened, closed, placed or given a
    // target; or an element given a tool tip.
    void Popupschritt(const std::uint8_t* d)
    {
        Popup& p = *popups[d[1] % kPopups];
        switch (d[2] % 8) {
        case 0:
            if (Visual* eltern = p.VisualParent())
                static_cast<Flaeche*>(eltern)->Nimm(&p);
            E(d[3]).Fuege(std::static_pointer_cast<Visual>(p.shared_from_this()));
            break;
        case 1:
            if (Visual* eltern = p.VisualParent())
                static_cast<Flaeche*>(eltern)->Nimm(&p);
            break;
        case 2: p.SetIsOpen(d[3] & 1); break;
        case 3: p.SetPlacement(static_cast<PlacementMode>(d[3] % 7)); break;
        case 4:
            p.SetHorizontalOffset(Wert(d[3]));
            p.SetVerticalOffset(Wert(d[1]));
            break;
        case 5: p.SetStaysOpen(d[3] & 1); break;
        case 6:
            p.SetPlacementTarget(d[3] & 1 ? std::static_pointer_cast<UIElement>(E(d[3] >> 1).shared_from_this()) : nullptr);
            break;
        default: {
            Objekt wert;
            if (d[3] % 3 == 1)
                wert = Objekt::Von(std::string(d[3] % 7, 'x'));
            else if (d[3] % 3 == 2)
                wert = Objekt(tip);
            ToolTipService::SetToolTip(&E(d[1] >> 2), wert);
            break;
        }
        }
    }

    Control& Teil(std::uint8_t b) const
    {
        const std::size_t i = b % kTeile;
        if (i < 2)
            return *wiederholer[i];
        if (i < 6)
            return *radios[i - 2];
        return *griffe[i - 6];
    }

    // A repeat button, radio button or thumb moved, disabled, renamed,
    // checked, retimed or its drag cancelled.
    void Teilschritt(const std::uint8_t* d)
    {
        Control& t = Teil(d[1]);
        const auto teilen = std::static_pointer_cast<Visual>(t.shared_from_this());
        switch (d[2] % 6) {
        case 0:
            if (Visual* p = t.VisualParent())
                p->RemoveVisualChild(&t);
            if (d[3] & 1)
                E(d[3] >> 1).Fuege(teilen);
            break;
        case 1: t.SetIsEnabled(d[3] & 1); break;
        case 2:
            if (auto* r = dynamic_cast<RadioButton*>(&t))
                r->SetGroupName(d[3] % 3 == 0 ? "" : d[3] % 3 == 1 ? "g" : "h");
            else
                RadioButtonGroup::SetGroupName(E(d[3]), d[3] & 1 ? "h" : "");
            break;
        case 3:
            if (auto* r = dynamic_cast<ToggleButton*>(&t))
                r->SetIsChecked(d[3] % 3 == 2 ? std::nullopt : std::optional<bool>(d[3] & 1));
            else if (auto* g = dynamic_cast<Thumb*>(&t))
                g->CancelDrag();
            break;
        case 4:
            if (auto* w = dynamic_cast<RepeatButton*>(&t)) {
                w->SetDelay(d[3] * 240);
                w->SetInterval(1 + d[3] % 100);
            } else {
                t.SetFocusable(d[3] & 1);
            }
            break;
        default: {
            auto aktion = Aktion(d[3], d[3] >> 3, d[1] >> 2, d[1] % kZeigerIds);
            const RoutedEvent& ereignis = dynamic_cast<Thumb*>(&t) ? static_cast<const RoutedEvent&>(Thumb::DragDeltaEvent())
                : dynamic_cast<ToggleButton*>(&t) ? static_cast<const RoutedEvent&>(ToggleButton::CheckedEvent())
                                                   : static_cast<const RoutedEvent&>(ButtonBase::ClickEvent());
            t.AddHandler(ereignis, NeuerRoutedEventHandler<RoutedEventArgs>([aktion](UIElement&, RoutedEventArgs&) { aktion(); }));
            break;
        }
        }
    }

    // A dialog shown, ended one of the ways a user or program ends it, or
    // sent a record.
    void Dialogschritt(const std::uint8_t* d)
    {
        // A back request nobody handled closes the main window.
        if (haupt->IstGeschlossen()) {
            haupt = Neu<Window>();
            haupt->Show(fensterHost);
            for (auto& alt : dialoge)
                alt = NeuerDialog();
        }
        auto& dialog = dialoge[d[1] % kDialoge];
        if (dialog->IstGeschlossen())
            dialog = NeuerDialog();
        HeadlessFenster* f = HostFenster(*dialog);
        switch (d[2] % 7) {
        case 0:
            if (!dialog->IstGezeigt())
                asio::co_spawn(DispatcherExecutor(*dispatcher), dialog->ZeigeDialogAsync(), asio::detached);
            break;
        case 1: dialog->Close(); break;
        case 2:
            if (dialog->IstOffenerDialog())
                dialog->SetDialogResult(d[3] % 3 == 0 ? std::nullopt : std::optional<bool>(d[3] & 1));
            break;
        case 3:
            if (f)
                f->FrageSchliessen();
            break;
        case 4:
        case 5:
            if (f) {
                const Key taste = d[2] % 7 == 4 ? Key::Enter : Key::Escape;
                f->SendeEingabe(EingabeEreignis::Taste(true, taste, static_cast<ModifierKeys>(d[3] & 3), false, jetzt));
                if (HeadlessFenster* noch = HostFenster(*dialog))
                    noch->SendeEingabe(EingabeEreignis::Taste(false, taste, ModifierKeys::None, false, jetzt));
            }
            break;
        default:
            if (HeadlessFenster* h = HostFenster(*haupt))
                h->SendeEingabe(Record(d));
            break;
        }
        dispatcher->Abarbeiten();
    }

    ~Lauf()
    {
        // The handlers that throw on purpose also answer the last events.
        try {
            eingabe->SetzeZurueck();
        } catch (const Zerant::InvalidOperationException&) {
        }
        try {
            wurzel->LoeseInhalt();
        } catch (const Zerant::InvalidOperationException&) {
        }
        // The host holds a waiting hand-over until its drag ends.
        host->vollende = nullptr;
        try {
            haupt->Close();
        } catch (const Zerant::InvalidOperationException&) {
        }
        dispatcher->Abarbeiten();
        dispatcher->Dispose();
    }

    // Everything but the content may move; element 0 stays the content.
    Flaeche& E(std::uint8_t b) { return *elemente[1 + b % (kElemente - 1)]; }

    static void Loese(Flaeche& x)
    {
        if (Visual* p = x.VisualParent()) {
            if (p->LaufzeitTyp().IstGleichOderAbgeleitet(OverlayEintrag::kTyp))
                static_cast<OverlayEintrag*>(p)->SetChild(nullptr);
            else
                p->RemoveVisualChild(&x);
        }
    }

    void Haenge(Flaeche& x, Flaeche& y)
    {
        try {
            Loese(x);
            y.Fuege(std::static_pointer_cast<Visual>(x.shared_from_this()));
        } catch (const Zerant::InvalidOperationException&) {
        }
    }

    // A handler's action on another element.
    std::function<void()> Aktion(std::uint8_t art, std::uint8_t x, std::uint8_t y, std::uint32_t zeiger)
    {
        switch (art % 7) {
        case 0: return [this, x, y] { Haenge(E(x), E(y)); };
        case 1: return [this, x] { Loese(E(x)); };
        case 2: return [this, x, y] { E(x).SetVisibility(static_cast<Visibility>(y % 3)); };
        case 3: return [this, x, y] { E(x).SetIsEnabled(y & 1); };
        case 4: return [this, x, zeiger] { eingabe->Fange(&E(x), zeiger); };
        case 5: return [this, x] { E(x).Focus(); };
        default: return [] { throw Zerant::InvalidOperationException("Handler"); };
        }
    }

    void Bild()
    {
        jetzt += 16;
        eingabe->Takt(jetzt);
        LayoutManager::Aktualisiere(wurzel.get(), 64, 48);
        wurzel->NimmSchmutzBereich();
        kontext.Open(liste);
        wurzel->Zeichne(&kontext);
        kontext.Close();
        eingabe->FuehreSystemansichtenNach();
        dispatcher->Abarbeiten();
    }

    // A drag of the first pointer holding a button, with system data or
    // not, and an image that is new or taken out of the tree.
    void Ziehe(const std::uint8_t* d)
    {
        Flaeche& quelle = E(d[1]);
        std::shared_ptr<UIElement> abbild;
        if (d[3] & 8) {
            Flaeche& bild = E(d[2]);
            if (&bild != &quelle) {
                Loese(bild);
                abbild = std::static_pointer_cast<UIElement>(bild.shared_from_this());
            }
        } else if (d[3] & 16) {
            abbild = Test::NeueFlaeche("bild", 0, 0, d[2] % 40, d[3] % 40, {255, 0, 0, 200});
        }
        host->wirftBeimStart = d[3] & 32;
        auto daten = Daten(d[2]);
        if (auto vorgang = DragDrop::DoDragDrop(std::static_pointer_cast<UIElement>(quelle.shared_from_this()),
                daten ? daten : std::make_shared<DataObject>(), static_cast<DragDropEffects>(d[3] & 7), abbild))
            zuege.push_back(std::move(vorgang));
    }

    std::u16string Komposition(std::uint8_t b)
    {
        const std::size_t laenge = b % 4 == 0 ? 5000 : b % 4;
        std::u16string t(laenge, u'a');
        for (std::size_t i = 0; i < laenge; i += 3)
            t[i] = static_cast<char16_t>(b & 1 ? 0xD800 + i % 0x800 : 0x41 + i % 26);
        return t;
    }

    EingabeEreignis Record(const std::uint8_t* d)
    {
        const auto art = static_cast<EingabeArt>(d[1] % 17);
        const std::uint32_t id = d[2] % kZeigerIds;
        const auto geraet = static_cast<ZeigerArt>(d[3] % 3);
        const auto tasten = static_cast<ZeigerTasten>(d[2] & 31);
        const auto geaendert = static_cast<ZeigerTasten>(1u << (d[3] % 5));
        const auto mod = static_cast<ModifierKeys>(d[3] & 15);
        switch (art) {
        case EingabeArt::ZeigerGedrueckt:
        case EingabeArt::ZeigerBewegt:
        case EingabeArt::ZeigerLosgelassen:
        case EingabeArt::ZeigerVerlassen:
        case EingabeArt::ZeigerAbgebrochen:
            return EingabeEreignis::Zeiger(art, id, geraet, tasten, geaendert, mod, jetzt, Wert(d[2]), Wert(d[3]), 0.5f);
        case EingabeArt::ZeigerRad: return EingabeEreignis::Rad(id, mod, jetzt, Wert(d[2]), Wert(d[3]), Wert(d[1]), 3);
        case EingabeArt::TasteGedrueckt:
        case EingabeArt::TasteLosgelassen:
            return EingabeEreignis::Taste(art == EingabeArt::TasteGedrueckt, static_cast<Key>(d[2] % 119), mod,
                d[3] & 16, jetzt);
        case EingabeArt::Text: return EingabeEreignis::Text(d[2] | (d[3] << 8), mod, jetzt);
        case EingabeArt::KompositionBeginn:
        case EingabeArt::KompositionAenderung:
        case EingabeArt::KompositionEnde:
            return EingabeEreignis::Komposition(art, Komposition(d[2]), static_cast<std::int8_t>(d[3]), jetzt);
        case EingabeArt::AblageDarueber:
        case EingabeArt::AblageVerlassen:
        case EingabeArt::AblageAbgelegt:
            return EingabeEreignis::Ablage(art, Daten(d[1]), static_cast<DragDropEffects>(d[1] >> 4), mod, jetzt,
                Wert(d[2]), Wert(d[3]));
        default: {
            EingabeEreignis e;
            e.Art = art;
            return e;
        }
        }
    }

    void Schritt(const std::uint8_t* d)
    {
        Flaeche& a = E(d[1]);
        switch (d[0] % 15) {
        case 0:
        case 1:
        case 2:
        case 3: eingabe->Verarbeite(Record(d)); break;
        case 4: {
            const RoutedEvent* ereignisse[] = {&UIElement::PointerPressedEvent(), &UIElement::PointerMovedEvent(),
                &UIElement::PointerEnteredEvent(), &UIElement::GotFocusEvent(), &UIElement::LostFocusEvent(),
                &UIElement::KeyDownEvent(), &UIElement::PointerCaptureLostEvent()};
            const RoutedEvent& ereignis = *ereignisse[d[2] % 7];
            auto aktion = Aktion(d[3], d[2] >> 3, d[3] >> 3, d[2] % kZeigerIds);
            auto f = [aktion](UIElement&, RoutedEventArgs&) { aktion(); };
            if (&ereignis == &UIElement::GotFocusEvent() || &ereignis == &UIElement::LostFocusEvent())
                a.AddHandler<RoutedEventArgs>(UIElement::GotFocusEvent(), f);
            else if (&ereignis == &UIElement::KeyDownEvent())
                a.AddHandler<KeyEventArgs>(UIElement::KeyDownEvent(), [aktion](UIElement&, KeyEventArgs&) { aktion(); });
            else
                a.AddHandler(ereignis, NeuerRoutedEventHandler<PointerEventArgs>(
                                           [aktion](UIElement&, PointerEventArgs&) { aktion(); }));
            break;
        }
        case 5: {
            auto e = Neu<OverlayEintrag>(std::static_pointer_cast<UIElement>(a.shared_from_this()));
            e->LeichtesSchliessen = d[3] & 1;
            e->GewuenschtX = Wert(d[2]);
            e->GewuenschtY = Wert(d[3]);
            Flaeche& kind = E(d[2]);
            if (&kind != &a) {
                Loese(kind);
                e->SetChild(std::static_pointer_cast<UIElement>(kind.shared_from_this()));
            }
            if (OverlayEbene* ebene = OverlayEbene::Von(&a)) {
                ebene->Oeffne(e);
                eintraege.push_back(e);
            } else {
                e->SetChild(nullptr);
            }
            break;
        }
        case 6:
            if (!eintraege.empty()) {
                auto e = eintraege[d[2] % eintraege.size()];
                if (OverlayEbene* ebene = OverlayEbene::Von(e.get()))
                    ebene->Schliesse(e.get());
                e->SetChild(nullptr);
            }
            break;
        case 7:
            FocusManager::SetIsFocusScope(&a, d[2] & 1);
            KeyboardNavigation::SetDirectionalNavigation(a, static_cast<KeyboardNavigationMode>(d[3] % 6));
            a.SetValue(UIElement::TabIndexProperty(), static_cast<std::int32_t>(d[2] % 4));
            break;
        case 8: Aktion(d[2], d[3], d[2] >> 2, d[3] % kZeigerIds)(); break;
        case 9: Popupschritt(d); break;
        case 10: Ziehe(d); break;
        case 11:
            host->Ende(d[2]);
            dispatcher->Abarbeiten();
            break;
        case 12: Knopfschritt(d); break;
        case 13: Dialogschritt(d); break;
        case 14: Teilschritt(d); break;
        default: Bild(); break;
        }
    }

    static bool ImBaum(const Visual* e, const Visual& wurzel)
    {
        const Visual* v = e;
        for (int n = 0; v != nullptr && n <= Visual::kMaxTiefe; ++n, v = v->VisualParent()) {
            if (v == &wurzel)
                return true;
        }
        return false;
    }

    // Drop data as other programs send it: none, or a mix of formats with
    // odd values, marker-like paths and files.
    static std::shared_ptr<DataObject> Daten(std::uint8_t b)
    {
        if ((b & 7) == 0)
            return nullptr;
        auto daten = std::make_shared<DataObject>();
        if (b & 1)
            daten->SetText(std::string(b % 5, '\0'));
        if (b & 2)
            daten->SetFiles({ "", "/tmp/Zerant.UI.Ziehen.", std::string(1, static_cast<char>(b)) });
        if (b & 4)
            daten->SetDateien({ std::make_shared<Pfaddatei>("/a/../b"), nullptr });
        if (b & 8)
            daten->SetData(DataObject::kFileDrop, Objekt::Von(static_cast<int>(b)));
        daten->GetFiles();
        daten->AlleDateipfade();
        daten->HatSystemformat();
        return daten;
    }

    void PruefePopups() const
    {
        if (wurzel->Ebene().VisualChildrenCount() > OverlayEbene::kMaxOffen)
            std::abort();
        for (const auto& p : popups) {
            const auto eintrag = p->Eintrag();
            if (eintrag && (!p->IsOpen() || eintrag->Besitzer() != p.get()))
                std::abort();
            if (!p->IsOpen() && eintrag)
                std::abort();
            const Visual* eltern = p->Child()->VisualParent();
            if (eltern != nullptr && eltern != eintrag.get())
                std::abort();
        }
    }

    void Pruefe() const
    {
        // At most one outside drag, alive and with its target in the tree.
        if (const ZiehVorgang* vorgang = eingabe->AussenZiehen();
            vorgang && (!vorgang->Aktiv() || (vorgang->Ziel() && !ImBaum(vorgang->Ziel(), *wurzel))))
            std::abort();
        // At most one drag of the window, the manager's; the others ended.
        const ZiehVorgang* innen = eingabe->InnenZiehen();
        if (innen && (!innen->Aktiv() || (innen->Ziel() && !ImBaum(innen->Ziel(), *wurzel))))
            std::abort();
        for (const auto& zug : zuege) {
            if (zug.get() != innen && zug->Aktiv())
                std::abort();
            const bool offen = zug->Abbild() && zug->Abbild()->VisualParent() != nullptr;
            if (offen && (!zug->Aktiv() || zug->Uebergeben()))
                std::abort();
        }
        if (eingabe->BelegteSlots() > EingabeVerwaltung::kSlots)
            std::abort();
        for (std::uint32_t id = 0; id < kZeigerIds; ++id) {
            const UIElement* ueber = eingabe->ZeigerUeber(id);
            const UIElement* fang = eingabe->Fang(id);
            if ((ueber && !ImBaum(ueber, *wurzel)) || (fang && !ImBaum(fang, *wurzel)))
                std::abort();
        }
        if (const UIElement* f = eingabe->FocusedElement(); f && !ImBaum(f, *wurzel))
            std::abort();
        // A pressed button holds a pointer's capture or the focus; a thumb
        // drags only with a capture.
        const auto gefangen = [this](const UIElement* e) {
            for (std::uint32_t id = 0; id < kZeigerIds; ++id) {
                if (eingabe->Fang(id) == e)
                    return true;
            }
            return false;
        };
        for (std::size_t i = 0; i < knoepfe.size() + 6; ++i) {
            const ButtonBase& k = i < knoepfe.size() ? static_cast<const ButtonBase&>(*knoepfe[i])
                : i < knoepfe.size() + 2             ? static_cast<const ButtonBase&>(*wiederholer[i - knoepfe.size()])
                                                     : static_cast<const ButtonBase&>(*radios[i - knoepfe.size() - 2]);
            if (k.IsPressed() && eingabe->FocusedElement() != &k && !gefangen(&k))
                std::abort();
        }
        for (const auto& g : griffe) {
            if (g->IsDragging() && !gefangen(g.get()))
                std::abort();
        }
        PruefePopups();
        // The owner is blocked exactly while one of its dialogs is open.
        bool offen = false;
        for (const auto& dialog : dialoge)
            offen = offen || (dialog->IstOffenerDialog() && dialog->IstGezeigt());
        const HeadlessFenster* h = HostFenster(*haupt);
        if (h ? h->Gesperrt() != offen : offen)
            std::abort();
    }
};

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Lauf lauf;
    for (std::size_t i = 0; i + 4 <= size && i < 4 * 256; i += 4) {
        try {
            lauf.Schritt(data + i);
        } catch (const Zerant::ArgumentException&) {
            // Values a validation refuses.
        } catch (const Zerant::InvalidOperationException&) {
            // Refused overlays and the handlers that throw on purpose.
        }
        lauf.Pruefe();
    }
    return 0;
}
