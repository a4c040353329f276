/*
 * Forms the root of a window's visual tree, with the content and an overlay layer as its children.
 * System and keyboard insets come in through SetzeEinzuege, are split by Teile into a margin the
 * root applies and a rest the content is told about, and take effect in the next measure and
 * arrange. Arrange only notes that the focused text element should be brought into view; Nachlauf
 * does it afterwards. Class handlers send Escape and the back event to the topmost overlay first.
 * A process-wide list of weak pointers lets Alle find the living roots.
 */
#include "ui/framework/tree/Fensterwurzel.h"

#include "base/Exception.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/menus/MenuBase.h"
#include "ui/core/Anwendung.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/Gesten.h"
#include "ui/framework/tree/OverlayEbene.h"
#include "ui/framework/tree/SichererBereich.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Zerant::UI {

using Graphics::Size;

namespace {

struct Wurzelliste {
    std::mutex sperre;
    std::vector<std::weak_ptr<Fensterwurzel>> eintraege;
    // Gone roots are swept only when the list has doubled since the last
    // sweep, so opening n windows stays linear.
    std::size_t naechsteLese = 16;
};

Wurzelliste& Liste()
{
    static Wurzelliste liste;
    return liste;
}

bool SindGleich(const Thickness& a, const Thickness& b) noexcept
{
    return a == b;
}

}

Fensterwurzel::Fensterwurzel(std::shared_ptr<UIElement> inhalt)
    : m_inhalt(std::move(inhalt))
{
    if (!m_inhalt)
        throw ArgumentNullException("inhalt");
    // Content without a visual parent that still has an input manager is itself the root of
    // another tree, so it cannot be adopted here.
    if (m_inhalt->VisualParent() == nullptr && EingabeVerwaltung::Von(m_inhalt.get()) != nullptr)
        throw InvalidOperationException("Der Inhalt ist schon die Wurzel einer Eingabeverwaltung.");
    RegistriereKlassenhandler();
    // Class handlers run in registration order: gestures first, then the
    // menus and tool tips in their one fixed order.
    Gesten::Registriere();
    MenuBase::RegistriereFensterklassen();
}

Fensterwurzel::~Fensterwurzel() = default;

void Fensterwurzel::NachErzeugung()
{
    // The children are attached here and not in the constructor, since shared_from_this below
    // needs an object that a shared_ptr already owns.
    FrameworkElement::NachErzeugung();
    AddVisualChild(m_inhalt);
    m_ebene = Neu<OverlayEbene>();
    AddVisualChild(m_ebene);
    m_dispatcher = Dispatcher::Aktuell();
    SetValue(FlowDirectionProperty(), Anwendung::WirksameFlowDirection(), Vorrang::Theme);
    Wurzelliste& liste = Liste();
    const std::scoped_lock sperre(liste.sperre);
    // If 10 of 16 entries survive a sweep, the next one waits for 20 entries; if 3 survive, the
    // floor of 16 applies.
    if (liste.eintraege.size() >= liste.naechsteLese) {
        std::erase_if(liste.eintraege, [](const std::weak_ptr<Fensterwurzel>& w) { return w.expired(); });
        liste.naechsteLese = std::max<std::size_t>(16, 2 * liste.eintraege.size());
    }
    liste.eintraege.push_back(std::static_pointer_cast<Fensterwurzel>(shared_from_this()));
}

std::vector<std::shared_ptr<Fensterwurzel>> Fensterwurzel::Alle()
{
    Wurzelliste& liste = Liste();
    const std::scoped_lock sperre(liste.sperre);
    std::vector<std::shared_ptr<Fensterwurzel>> alle;
    // The result holds strong references, so the caller can work through the roots after the lock
    // is released without one vanishing.
    for (const auto& w : liste.eintraege) {
        if (auto r = w.lock())
            alle.push_back(std::move(r));
    }
    return alle;
}

void Fensterwurzel::RegistriereKlassenhandler()
{
    // A function-local static runs its initializer once, even when threads race, so creating more
    // roots adds no second set of handlers.
    static const bool einmal = [] {
        EventManager::RegisterClassHandler<KeyEventArgs>(
            &kTyp, PreviewKeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
                // Acting in the preview event lets an open overlay take a plain Escape before
                // KeyDown handlers see it. If nothing was closed, the key stays unhandled and
                // travels on.
                if (a.Handled() || a.Key != Key::Escape || a.Modifikatoren != ModifierKeys::None)
                    return;
                if (static_cast<Fensterwurzel&>(e).m_ebene->SchliesseOberstes())
                    a.SetHandled(true);
            });
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            auto& wurzel = static_cast<Fensterwurzel&>(e);
            // Lets through only unhandled keys whose source is the root itself, and only when the
            // content is a Window; the casts below depend on that type check.
            if (a.Handled() || a.Source() != &wurzel || !wurzel.m_inhalt
                || !wurzel.m_inhalt->LaufzeitTyp().IstGleichOderAbgeleitet(Window::kTyp))
                return;
            // Held: the window may close itself on Escape.
            const std::shared_ptr<UIElement> fenster = wurzel.m_inhalt;
            static_cast<Window&>(*fenster).StandardTaste(a);
            static_cast<Window&>(*fenster).SystemTaste(a);
        });
        EventManager::RegisterClassHandler<RoutedEventArgs>(
            &kTyp, PreviewZurueckEvent(), [](UIElement& e, RoutedEventArgs& a) {
                if (!a.Handled() && static_cast<Fensterwurzel&>(e).m_ebene->SchliesseOberstes())
                    a.SetHandled(true);
            });
        return true;
    }();
    (void)einmal;
}

// --- Content and insets ---

void Fensterwurzel::LoeseInhalt()
{
    PruefeZugriff();
    if (!m_inhalt)
        return;
    // Moving the content out first leaves m_inhalt null, so code that runs while the overlays
    // close already sees a root without content, and a second call returns at once.
    const std::shared_ptr<UIElement> inhalt = std::move(m_inhalt);
    std::exception_ptr fehler;
    try {
        m_ebene->SchliesseAlle();
    } catch (...) {
        // The error is kept and not thrown yet, so that the content is still detached when an
        // overlay fails to close. The first error wins.
        fehler = std::current_exception();
    }
    try {
        inhalt->ClearValue(SichererBereich::EinzuegePropertyKey());
        RemoveVisualChild(inhalt.get());
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

void Fensterwurzel::SetzeEinzuege(double sysLinks, double sysOben, double sysRechts, double sysUnten,
    double tasLinks, double tasOben, double tasRechts, double tasUnten)
{
    PruefeZugriff();
    const Thickness system = SichererBereich::Saubere(sysLinks, sysOben, sysRechts, sysUnten);
    const Thickness tastatur = SichererBereich::Saubere(tasLinks, tasOben, tasRechts, tasUnten);
    const bool systemNeu = !SindGleich(system, m_system);
    const bool tastaturNeu = !SindGleich(tastatur, m_tastatur);
    if (!systemNeu && !tastaturNeu)
        return;
    // A changed keyboard may cover the focused element, and changed system insets may do so while
    // the keyboard is up. ArrangeOverride picks the request up.
    if (tastaturNeu || (systemNeu && tastatur.Bottom > 0))
        m_fokusAnfrage = true;
    m_system = system;
    m_tastatur = tastatur;
    EinzuegeGeaendert();
}

// Rand is what the root itself keeps free around the content; the second part is what remains of
// the total after Rand and goes to the content as a property. Edge-to-edge content starts with an
// empty Rand. With Ignorieren the keyboard enters neither part, and ArrangeOverride shifts the
// content instead.
Fensterwurzel::Aufteilung Fensterwurzel::Teile() const
{
    if (!m_inhalt)
        return {};
    Thickness rand = SichererBereich::GetRandZuRand(m_inhalt.get()) ? Thickness{} : m_system;
    const TastaturAnpassung modus = SichererBereich::GetTastaturAnpassung(m_inhalt.get());
    if (modus == TastaturAnpassung::Einruecken)
        rand = SichererBereich::Groesser(rand, m_tastatur);
    const Thickness gesamt
        = modus == TastaturAnpassung::Ignorieren ? m_system : SichererBereich::Groesser(m_system, m_tastatur);
    return {rand, SichererBereich::Abzug(gesamt, rand)};
}

void Fensterwurzel::EinzuegeGeaendert()
{
    const Aufteilung a = Teile();
    // The flag tells whether the margin differs from the one the last measure used.
    Markiere(*this, !SindGleich(a.Rand, m_letzterRand));
    if (m_inhalt)
        m_inhalt->SetValue(SichererBereich::EinzuegePropertyKey(), a.Eigen);
}

// --- Layout ---

Size Fensterwurzel::MeasureOverride(double width, double height)
{
    const Aufteilung a = Teile();
    m_letzterRand = a.Rand;
    const Thickness& r = a.Rand;
    if (m_inhalt)
        m_inhalt->Measure(std::max(width - r.Left - r.Right, 0.0), std::max(height - r.Top - r.Bottom, 0.0));
    // The overlay layer gets the full size without insets, and its own wish does not count towards
    // the size returned below.
    m_ebene->Measure(width, height);
    if (!m_inhalt)
        return {};
    return {r.Left + r.Right + m_inhalt->DesiredSize().Width, r.Top + r.Bottom + m_inhalt->DesiredSize().Height};
}

Size Fensterwurzel::ArrangeOverride(double width, double height)
{
    const Aufteilung a = Teile();
    const Thickness& r = a.Rand;
    if (m_inhalt && SichererBereich::GetTastaturAnpassung(m_inhalt.get()) == TastaturAnpassung::Ignorieren
        && m_tastatur.Bottom > 0)
        m_verschiebung = std::min(m_verschiebung, std::max(m_tastatur.Bottom - r.Bottom, 0.0));
    else
        m_verschiebung = 0;
    if ((width != m_letzteBreite || height != m_letzteHoehe) && m_tastatur.Bottom > 0)
        m_fokusAnfrage = true;
    m_letzteBreite = width;
    m_letzteHoehe = height;
    if (m_inhalt) {
        // The shift moves the content up without changing its size, so no new measure is needed
        // for it.
        m_inhalt->Arrange(r.Left, r.Top - m_verschiebung, std::max(width - r.Left - r.Right, 0.0),
            std::max(height - r.Top - r.Bottom, 0.0));
    }
    // The request is only passed on, because bringing the focus into view needs the positions that
    // this pass is still assigning.
    if (m_fokusAnfrage) {
        m_fokusAnfrage = false;
        m_fokusAusstehend = true;
    }
    m_ebene->Arrange(0, 0, width, height);
    // Runs after the content has been arranged, so overlays are placed against its new position.
    m_ebene->PlatziereAlle();
    return {width, height};
}

bool Fensterwurzel::HitTestCore(double, double)
{
    return false;
}

void Fensterwurzel::Nachlauf()
{
    if (!m_fokusAusstehend)
        return;
    // Cleared before the call, so a request raised while the focus is being shown is not lost.
    m_fokusAusstehend = false;
    ZeigeFokusJetzt();
}

bool Fensterwurzel::IstImInhalt(const Visual* element) const noexcept
{
    const Visual* v = element;
    // The depth limit ends the walk even if the parent chain should contain a loop. Elements in
    // the overlay layer never meet the content on the way up and yield false.
    for (std::int32_t n = 0; v != nullptr && n <= kMaxTiefe; ++n, v = v->VisualParent()) {
        if (v == m_inhalt.get())
            return true;
    }
    return false;
}

void Fensterwurzel::ZeigeFokusJetzt()
{
    if (!m_inhalt || m_tastatur.Bottom <= 0)
        return;
    const TastaturAnpassung modus = SichererBereich::GetTastaturAnpassung(m_inhalt.get());
    if (modus == TastaturAnpassung::Verschieben)
        return;
    EingabeVerwaltung* verwaltung = EingabeVerwaltung::Von(this);
    if (verwaltung == nullptr || !verwaltung->Texteingabe().Aktiv)
        return;
    UIElement* fokus = verwaltung->FocusedElement();
    if (fokus == nullptr || !fokus->LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp)
        || !IstImInhalt(fokus))
        return;
    auto& element = static_cast<FrameworkElement&>(*fokus);
    const Graphics::Matrix zuWurzel = element.LokalZuWurzel();
    Graphics::Matrix umgekehrt;
    // A transform that cannot be inverted, such as a scale of 0, gives no way to place the caret
    // inside the element.
    if (!zuWurzel.TryInvert(umgekehrt))
        return;
    const Graphics::Rect caret = Transformiere(umgekehrt, verwaltung->Texteingabe().Caret);
    const Aufteilung a = Teile();
    const double t = a.Rand.Top, b = a.Rand.Bottom, H = RenderHeight(), k = m_tastatur.Bottom;
    if (modus == TastaturAnpassung::Ignorieren) {
        const double sichtbarUnten = H - k;
        const double interesse = element.RenderHeight() > H - k - t
            ? caret.Y + caret.Height + 8
            : Transformiere(zuWurzel, {0, 0, element.RenderWidth(), element.RenderHeight()}).Bottom() + 8;
        // The element's position already contains the current shift, so that is added back in.
        // With a height of 800, a keyboard of 300 and no margins, 500 stays visible; an element
        // ending at 620 gives 628 - 500 = 128. After that shift it ends at 492, and 128 + 500 -
        // 500 is 128 again, so the value settles.
        const double neu = std::clamp(m_verschiebung + interesse - sichtbarUnten, 0.0, std::max(k - b, 0.0));
        // Skipping an unchanged value stops the arrange and Nachlauf steps from triggering each
        // other forever; the finite check keeps NaN out of the layout.
        if (std::isfinite(neu) && neu != m_verschiebung) {
            m_verschiebung = neu;
            Markiere(*this, false);
        }
        return;
    }
    // The whole element is asked for first and the caret second, so the caret has the last word
    // when the element is too tall to fit. A caret without width is widened to 1 so the rectangle
    // is not empty.
    element.BringIntoView(0, -8, element.RenderWidth(), element.RenderHeight() + 16);
    element.BringIntoView(caret.X, caret.Y - 8, std::max(caret.Width, 1.0), caret.Height + 16);
}

}
