/*
 * Turns presses, moves and releases of one pointer into selection calls on the control's rules.
 * Druecke selects and remembers where the drag extends from, Fange then starts the drag, Bewege
 * extends it through Ziehe, and LasseLos ends it. The text and selection are reached only through
 * the functions in m_regeln.
 */
#include "ui/controls/text/Auswahlgeste.h"

#include "ui/framework/input/EingabeVerwaltung.h"
#include "ui/framework/input/PointerEventArgs.h"
#include "ui/framework/tree/UIElement.h"

#include <utility>

namespace Zerant::UI {

Auswahlgeste::Auswahlgeste(Regeln regeln)
    : m_regeln(std::move(regeln))
{
}

std::int32_t Auswahlgeste::Druecke(const PointerEventArgs& e)
{
    const std::int32_t klicks = m_klickfolge.Druck(e.Zeit, e.Position);
    const std::int32_t i = m_regeln.PositionBei(e);
    if (const std::optional<Einheit> einheit = m_regeln.EinheitBei(klicks, i)) {
        m_regeln.Waehle(einheit->Anfang, einheit->Ende);
        m_einheitAnfang = einheit->Anfang;
    } else {
        // The drag start is i even when Shift keeps an older anchor; a caret drag extends from
        // Anker(), not from m_einheitAnfang.
        m_regeln.Waehle(Hat(e.Modifikatoren, ModifierKeys::Shift) ? m_regeln.Anker() : i, i);
        m_einheitAnfang = i;
    }
    return klicks;
}

void Auswahlgeste::Fange(UIElement& element, const PointerEventArgs& e, Fang fang)
{
    EingabeVerwaltung* v = EingabeVerwaltung::Von(&element);
    const bool gefangen = v != nullptr && v->Fange(&element, e.ZeigerId);
    // Without an input manager the capture counts as refused, and under Noetig no drag starts.
    if (gefangen || fang == Fang::Erwuenscht) {
        m_zieht = true;
        m_zeiger = e.ZeigerId;
    }
}

bool Auswahlgeste::Zieht(const PointerEventArgs& e) const noexcept
{
    return m_zieht && e.ZeigerId == m_zeiger;
}

void Auswahlgeste::Ziehe(const PointerEventArgs& e)
{
    const std::int32_t klicks = m_klickfolge.Klicks();
    const std::int32_t i = m_regeln.PositionBei(e);
    const std::optional<Einheit> hier = m_regeln.EinheitBei(klicks, i);
    if (!hier) {
        m_regeln.Waehle(m_regeln.Anker(), i);
        return;
    }
    // The press's unit is asked again, so that it fits the text as it is now.
    const Einheit anfang
        = m_regeln.EinheitBei(klicks, m_einheitAnfang).value_or(Einheit{m_einheitAnfang, m_einheitAnfang});
    // Anchor and caret swap sides so the pressed unit stays selected: from a press on 4..7, a drag
    // into 10..13 gives 4 to 13, and one into 0..3 gives 7 to 0.
    if (i >= m_einheitAnfang)
        m_regeln.Waehle(anfang.Anfang, hier->Ende);
    else
        m_regeln.Waehle(anfang.Ende, hier->Anfang);
}

void Auswahlgeste::Bewege(PointerEventArgs& e)
{
    if (e.Handled() || !Zieht(e))
        return;
    e.SetHandled(true);
    Ziehe(e);
}

void Auswahlgeste::LasseLos(UIElement& element, PointerEventArgs& e)
{
    if (e.Handled() || !Zieht(e))
        return;
    e.SetHandled(true);
    // Cleared before the capture is given back, so whatever runs inside GibFrei already finds no
    // drag.
    m_zieht = false;
    if (EingabeVerwaltung* v = EingabeVerwaltung::Von(&element))
        v->GibFrei(&element, e.ZeigerId);
}

}
