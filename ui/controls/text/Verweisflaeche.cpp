/*
 * Turns a link's character range into rectangles on the block, and pointer, key and automation
 * input into activation of the link. Rechne derives the hit areas, the underlines and their bounds
 * from a finished layout; Auffrischen passes text, tool tip, cursor and visibility to the element
 * and relies on the hit areas Rechne left. The handlers are registered per type and keep capture
 * state in the instance, while pressed and hover state sit on the link, so a change there makes
 * the owning block redraw. Rectangles stay in block coordinates; hit testing and drawing shift by
 * the corner of m_grenzen.
 */
#include "ui/controls/text/Verweisflaeche.h"

#include "ui/controls/basic/ToolTipService.h"
#include "ui/controls/text/Hyperlink.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/input/Cursor.h"
#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/EventManager.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/theme/ThemeSchluessel.h"

#include "base/Utf.h"

#include <algorithm>
#include <cmath>

namespace Zerant::UI {

namespace {

using Flaeche = TextBlock::Verweisflaeche;
using PinselSchluessel = RessourcenSchluessel<std::shared_ptr<const Graphics::Brush>>;

// Clips r to the area from (0, 0) to (breite, hoehe): x -5 and width 20 in a block 100 wide become
// x 0 and width 15. The negated test also turns a NaN coordinate in r into the empty result, which
// a plain "re <= l" would let through.
Graphics::Rect Schnitt(const Graphics::Rect& r, double breite, double hoehe) noexcept
{
    const double l = std::max(r.X, 0.0), o = std::max(r.Y, 0.0);
    const double re = std::min(r.Right(), breite), u = std::min(r.Bottom(), hoehe);
    if (!(re > l && u > o))
        return {};
    return {l, o, re - l, u - o};
}

}

const PinselSchluessel& Flaeche::VerweisPinsel()
{
    return ThemeFarben::Verweis();
}

const PinselSchluessel& Flaeche::VerweisUeberPinsel()
{
    return ThemeFarben::VerweisUeber();
}

const PinselSchluessel& Flaeche::VerweisGedruecktPinsel()
{
    return ThemeFarben::VerweisGedrueckt();
}

const PinselSchluessel& Flaeche::TextAusPinsel()
{
    return Fluent::Farben::TextAus();
}

const PinselSchluessel& Flaeche::FokusPinsel()
{
    return Fluent::Farben::FokusAussen();
}

const RessourcenSchluessel<double>& Flaeche::FokusDicke()
{
    return ThemeMasse::FokusDicke();
}

Flaeche::Verweisflaeche()
{
    Registriere();
    Automation().SetRolle(AutomationRolle::Verweis);
    Automation().SetAktionen(AutomationAktionen::Ausloesen);
    Automation().SetAusfuehrer([this](AutomationAktionen aktion) {
        if (aktion == AutomationAktionen::Ausloesen)
            Loese();
    });
}

Flaeche::~Verweisflaeche() = default;

void Flaeche::Registriere()
{
    // The constructor calls this for every area; the static initialiser lets the registration run
    // only for the first, so no handler is added twice.
    static const bool einmal = [] {
        // Registered mutable; the accessor only hands it out read-only.
        const_cast<ZerantProperty<bool>&>(FocusableProperty()).OverrideMetadata(&kTyp, true);
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerPressedEvent(),
            [](UIElement& e, PointerEventArgs& a) {
                auto& f = static_cast<Flaeche&>(e);
                if (a.Handled() || a.GeaenderteTaste != ZeigerTasten::Links || f.m_gefangen)
                    return;
                // Marked handled before the capture is tried, so the press is consumed even when
                // no capture comes about. The pressed state is set only once the capture holds,
                // because the later handlers act on nothing without it.
                a.SetHandled(true);
                EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&f);
                if (eingabe == nullptr || !eingabe->Fange(&f, a.ZeigerId))
                    return;
                f.m_gefangen = true;
                f.m_zeiger = a.ZeigerId;
                f.SetzeFokusrahmen(false);
                f.SetzeGedrueckt(true);
            });
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerMovedEvent(),
            [](UIElement& e, PointerEventArgs& a) {
                auto& f = static_cast<Flaeche&>(e);
                if (!f.m_gefangen || a.ZeigerId != f.m_zeiger)
                    return;
                // Dragging off the link drops the pressed state and coming back restores it; the
                // capture is kept meanwhile.
                f.SetzeGedrueckt(f.Trifft(a.PositionIn(f.m_besitzer)));
                a.SetHandled(true);
            });
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerReleasedEvent(),
            [](UIElement& e, PointerEventArgs& a) {
                auto& f = static_cast<Flaeche&>(e);
                if (!f.m_gefangen || a.ZeigerId != f.m_zeiger || a.GeaenderteTaste != ZeigerTasten::Links)
                    return;
                a.SetHandled(true);
                // Worked out before SetzeGedrueckt(false) below clears the flag it reads. The link
                // must still be pressed and the pointer must be over it at the release itself.
                const bool innen = f.m_verweis && f.m_verweis->Gedrueckt() && f.Trifft(a.PositionIn(f.m_besitzer));
                // Cleared before the capture is given back, so a capture-lost event raised by that
                // release finds no press to end.
                f.m_gefangen = false;
                f.SetzeGedrueckt(false);
                if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&f))
                    eingabe->GibFrei(&f, a.ZeigerId);
                // Activation comes last, when capture and pressed state are already settled, so
                // handlers that change the tree meet no half-finished press.
                if (innen)
                    f.Loese();
            });
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerCaptureLostEvent(),
            [](UIElement& e, PointerEventArgs& a) {
                auto& f = static_cast<Flaeche&>(e);
                if (!f.m_gefangen || a.ZeigerId != f.m_zeiger)
                    return;
                // Losing the capture ends the press without activating the link.
                f.m_gefangen = false;
                f.SetzeGedrueckt(false);
            });
        const auto ueber = [](bool wert) {
            return [wert](UIElement& e, PointerEventArgs&) {
                auto& f = static_cast<Flaeche&>(e);
                if (!f.m_verweis || f.m_verweis->ZeigerDarueber() == wert)
                    return;
                f.m_verweis->SetZeigerDarueber(wert);
                if (f.m_besitzer)
                    f.m_besitzer->InvalidateVisual();
            };
        };
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerEnteredEvent(), ueber(true), true);
        EventManager::RegisterClassHandler<PointerEventArgs>(&kTyp, PointerExitedEvent(), ueber(false), true);
        EventManager::RegisterClassHandler<KeyEventArgs>(&kTyp, KeyDownEvent(), [](UIElement& e, KeyEventArgs& a) {
            // Only a plain Enter that started at this area counts; with a modifier held, the key
            // stays unhandled and free for others.
            if (a.Handled() || a.Source() != &e || a.Key != Key::Enter || a.Modifikatoren != ModifierKeys::None)
                return;
            a.SetHandled(true);
            static_cast<Flaeche&>(e).Loese();
        });
        const auto fokus = [](UIElement& e, RoutedEventArgs& a) {
            if (a.Source() != &e)
                return;
            auto& f = static_cast<Flaeche&>(e);
            EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(&f);
            // Asks for the current focus instead of going by the event, so gain and loss can share
            // one handler. The ring shows only while this very area has the focus and got it by
            // keyboard.
            f.SetzeFokusrahmen(
                eingabe != nullptr && eingabe->FocusedElement() == &f && eingabe->FokusDurchTastatur());
        };
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, GotFocusEvent(), fokus, true);
        EventManager::RegisterClassHandler<RoutedEventArgs>(&kTyp, LostFocusEvent(), fokus, true);
        return true;
    }();
    (void)einmal;
}

bool Flaeche::IsEnabledCore() const
{
    return !m_verweis || m_verweis->Wirksam();
}

bool Flaeche::Trifft(Graphics::Point p) const noexcept
{
    return std::any_of(m_treffer.begin(), m_treffer.end(), [p](const Graphics::Rect& r) { return r.Contains(p.X, p.Y); });
}

bool Flaeche::HitTestCore(double x, double y)
{
    // The point arrives relative to the area, while the hit rectangles are in block coordinates:
    // with m_grenzen.X at 40, a local x of 5 is tested as 45. For a link over several lines, the
    // parts of the bounds outside its text are not hit.
    return Trifft({x + m_grenzen.X, y + m_grenzen.Y});
}

void Flaeche::SetzeGedrueckt(bool wert)
{
    if (!m_verweis || m_verweis->Gedrueckt() == wert)
        return;
    m_verweis->SetGedrueckt(wert);
    if (m_besitzer)
        m_besitzer->InvalidateVisual();
}

void Flaeche::SetzeFokusrahmen(bool wert)
{
    if (m_fokusrahmen == wert)
        return;
    m_fokusrahmen = wert;
    // The ring is drawn by this area's own OnRender, so the area is redrawn here and not the
    // block.
    InvalidateVisual();
}

void Flaeche::Loese()
{
    if (!m_verweis || m_besitzer == nullptr || m_verweis->Wurzel() != m_besitzer || VisualParent() != m_besitzer)
        return;
    // The handlers may remove this area from its block.
    const auto selbst = shared_from_this();
    // The call runs on a copy, so the link lives until it returns even if a handler makes this
    // area drop m_verweis.
    const auto verweis = m_verweis;
    verweis->Loese();
}

// Needs m_besitzer to be set. The caller lends auswahl as scratch space; its former contents are
// lost.
void Flaeche::Rechne(const Text::TextLayout& layout, double breite, double hoehe, std::vector<Graphics::Rect>& auswahl)
{
    m_treffer.clear();
    m_unterstriche.clear();
    auswahl.clear();
    layout.Auswahl(m_anfang, m_ende, &auswahl);
    const double s = TextElement::WirksameGroesse(
        *m_besitzer, TextBlock::Wert(*m_besitzer, m_verweis.get(), TextElement::FontSizeProperty()));
    const auto& zeilen = layout.Zeilen();
    std::size_t z = 0;
    for (const Graphics::Rect& r : auswahl) {
        while (z + 1 < zeilen.size() && r.Y + 0.000001 >= zeilen[z].Oben + zeilen[z].Hoehe)
            ++z;
        const Graphics::Rect treffer = Schnitt(r, breite, hoehe);
        if (treffer.IsEmpty())
            continue;
        m_treffer.push_back(treffer);
        if (zeilen.empty())
            continue;
        // Offset and thickness follow the font size: at 28 the underline lies 2.8 below the
        // baseline and is 2 thick; at 14 and below it keeps a thickness of 1.
        const Graphics::Rect strich
            = Schnitt({r.X, zeilen[z].Grundlinie + s / 10, r.Width, std::max(1.0, s / 14)}, breite, hoehe);
        if (!strich.IsEmpty())
            m_unterstriche.push_back(strich);
    }
    m_grenzen = {};
    // The first rectangle seeds the union, so the reset value does not widen the bounds.
    for (std::size_t i = 0; i < m_treffer.size(); ++i)
        m_grenzen = i == 0 ? m_treffer[i] : m_grenzen.Union(m_treffer[i]);
}

void Flaeche::Auffrischen()
{
    const std::u16string text = m_besitzer->Inhalt();
    // Keeps 0 <= a <= e <= size, since substr throws on a start past the end: range 3 to 9 in a
    // text of 5 units gives a = 3 and e = 5.
    const auto a = static_cast<std::size_t>(std::clamp<std::int32_t>(m_anfang, 0, static_cast<std::int32_t>(text.size())));
    const auto e = static_cast<std::size_t>(std::clamp<std::int32_t>(m_ende, static_cast<std::int32_t>(a),
        static_cast<std::int32_t>(text.size())));
    Automation().SetName(Utf16ZuUtf8(std::u16string_view(text).substr(a, e - a)));

    const Objekt tip = m_verweis->ToolTip();
    if (!(tip == m_toolTip)) {
        m_toolTip = tip;
        ToolTipService::SetToolTip(this, tip);
    }
    const auto uri = m_verweis->NavigateUri();
    // Only an absolute target contributes its address, and only a tool tip that is a string
    // contributes its text. With both, the result is the tip followed by the address in
    // parentheses; with one, that one alone.
    std::string hilfe = uri && uri->IstAbsolut() ? m_verweis->Zieladresse() : std::string();
    if (const std::string* tipText = tip.Als<std::string>(); tipText && !tipText->empty())
        hilfe = hilfe.empty() ? *tipText : *tipText + " (" + hilfe + ")";
    Automation().SetHelpText(std::move(hilfe));

    if (m_verweis->Wirksam())
        SetCursor(Cursors::Von(CursorArt::Hand));
    else
        SetCursor(nullptr);
    AktualisiereIsEnabled();
    // A link clipped away entirely has no hit rectangles, and its area then collapses.
    SetVisibility(m_treffer.empty() ? UI::Visibility::Collapsed : UI::Visibility::Visible);
}

void Flaeche::Aufraeumen()
{
    bool geaendert = false;
    if (m_verweis) {
        // Read before the flags are cleared, since it decides whether the block must redraw. The
        // flags are set directly, so both changes share the one redraw at the end.
        geaendert = m_verweis->ZeigerDarueber() || m_verweis->Gedrueckt();
        m_verweis->SetZeigerDarueber(false);
        m_verweis->SetGedrueckt(false);
    }
    if (m_gefangen) {
        m_gefangen = false;
        try {
            if (EingabeVerwaltung* eingabe = EingabeVerwaltung::Von(this))
                eingabe->GibFrei(this, m_zeiger);
        } catch (...) {
            // The area leaves either way; a release that fails changes nothing.
        }
    }
    if (geaendert && m_besitzer)
        m_besitzer->InvalidateVisual();
}

void Flaeche::OnRender(Graphics::DrawingContext& kontext)
{
    if (!m_fokusrahmen || m_besitzer == nullptr)
        return;
    std::shared_ptr<const Graphics::Brush> pinsel;
    // A missing resource and a null brush both fall back to the block's foreground.
    if (!m_besitzer->TryFindResource(FokusPinsel(), pinsel) || !pinsel)
        pinsel = TextElement::WirksamerVordergrund(*m_besitzer);
    double t = 1;
    // The thickness is held between 1 and 2: a resource of 5 gives 2, one of 0.5 or a non-finite
    // one gives 1.
    if (double d = 0; m_besitzer->TryFindResource(FokusDicke(), d))
        t = std::isfinite(d) ? std::clamp(d, 1.0, 2.0) : 1;
    for (const Graphics::Rect& r : m_treffer) {
        const double x = r.X - m_grenzen.X, y = r.Y - m_grenzen.Y, w = r.Width, h = r.Height;
        // Where two edges of thickness t would fill the rectangle, the edges shrink to 1: t = 2
        // and h = 4 give d = 1.
        const double d = (w <= 2 * t || h <= 2 * t) ? 1 : t;
        kontext.DrawRectangle(pinsel, nullptr, x, y, w, d);
        kontext.DrawRectangle(pinsel, nullptr, x, y + h - d, w, d);
        // The side edges run between the top and bottom ones, so no corner is painted twice, which
        // a translucent brush would show: h = 20 and d = 2 leave 16. The lower bound of 0 covers
        // rectangles less than two edges high.
        kontext.DrawRectangle(pinsel, nullptr, x, y + d, d, std::max(0.0, h - 2 * d));
        kontext.DrawRectangle(pinsel, nullptr, x + w - d, y + d, d, std::max(0.0, h - 2 * d));
    }
}

}
