// The ribbon's key tips: Alt shows a badge on every tab button, a tab's
// badge shows badges on its commands, a command's badge invokes it, Escape
// steps back. Tips of more than one character are typed key by key.

#include "ui/controls/basic/ToggleButton.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/controls/text/TextElement.h"
#include "ui/framework/input/KeyEventArgs.h"
#include "ui/framework/input/Tastenname.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/text/layout/TextFormatierer.h"
#include "ui/text/layout/TextZeichner.h"

#include "base/Unicode.h"
#include "base/Utf.h"

#include <fmt/format.h>

#include <limits>
#include <set>

namespace Zerant::UI {

namespace {

// The name of a key as its tips spell it: the member name, D0 … D9 as the digit.
std::string Tippname(Key taste)
{
    // The two-character test with a leading D turns D7 into 7. The letter key D has a
    // one-character name and stays D.
    const std::string_view name = Tastenname(taste);
    if (name.size() == 2 && name[0] == 'D')
        return std::string(name.substr(1));
    return std::string(name);
}

std::string ErstesZeichenGross(const std::string& text)
{
    // The first character is taken as a whole code point rather than a byte, so a header starting
    // with ä gives Ä and not half a sequence. The caller passes only headers it has found not to
    // be empty.
    std::size_t i = 0;
    std::string ergebnis;
    AnhaengenUtf8(ergebnis, GrossInvariant(LiesCodepunkt(text, i)));
    return ergebnis;
}

// Numbered tips of one stage: when one needs two digits, all get two, so
// that no number is the start of another.
void Nummeriere(std::vector<Ribbon::KeyTipPaar>& tips, const std::vector<std::pair<std::size_t, std::int32_t>>& nummern)
{
    // With no numbered tips the maximum stays 0, the width becomes 1 and the second loop writes
    // nothing.
    std::int32_t hoechste = 0;
    for (const auto& [platz, n] : nummern)
        hoechste = std::max(hoechste, n);
    // The width comes from the highest number: with 12 as the highest it is 2, so 3 is written as
    // 03. Left as 1, a tip would match at the first key and 12 could not be typed.
    const auto stellen = static_cast<int>(fmt::formatted_size("{}", hoechste));
    // The pairs hold positions in the list, not pointers, because the list still grows while the
    // numbers are being collected.
    for (const auto& [platz, n] : nummern)
        tips[platz].first = fmt::format("{:0{}}", n, stellen);
}

}

// A small state machine over m_keyTipStufe: negative means no tips, 0 the tab buttons, 1 the
// commands of the selected tab. Keys it has no use for stay unhandled.
void Ribbon::Taste(Ribbon& ribbon, KeyEventArgs& e)
{
    if (e.Handled())
        return;
    // Tested ahead of the stage, so Ctrl+F1 toggles the minimized state whether or not tips are
    // showing.
    if (e.Key == Key::F1 && e.Modifikatoren == ModifierKeys::Control) {
        ribbon.SetIsMinimized(!ribbon.IsMinimized());
        e.SetHandled(true);
        return;
    }
    // While no tips are up, Alt alone is taken here and other keys pass on untouched.
    if (ribbon.m_keyTipStufe < 0) {
        if (e.Key == Key::LeftAlt || e.Key == Key::RightAlt) {
            ZeigeKeyTips(ribbon, 0);
            e.SetHandled(true);
        }
        return;
    }
    if (e.Key == Key::Escape) {
        ZeigeKeyTips(ribbon, ribbon.m_keyTipStufe == 1 ? 0 : -1);
        e.SetHandled(true);
        return;
    }
    if (Passe(ribbon, e.Key))
        e.SetHandled(true);
}

// Appends the key to what was typed so far and looks for a tip. A full match acts, a mere
// beginning is remembered, and anything else resets the input. The result says whether the key was
// used.
bool Ribbon::Passe(Ribbon& ribbon, Key taste)
{
    const std::string kandidat = ribbon.m_keyTipPraefix + Tippname(taste);
    const auto& tips = ribbon.m_keyTips;
    const auto treffer = std::find_if(
        tips.begin(), tips.end(), [&kandidat](const KeyTipPaar& p) { return GleichOhneAsciiFall(p.first, kandidat); });
    // With the tips 01 to 12, typing 1 matches no whole tip but begins 10, 11 and 12, so it is
    // kept; a following 2 makes 12 and matches.
    if (treffer == tips.end()) {
        const bool beginnt = std::any_of(tips.begin(), tips.end(), [&kandidat](const KeyTipPaar& p) {
            return p.first.size() > kandidat.size() && BeginntOhneAsciiFall(p.first, kandidat);
        });
        // A dead end drops the whole typed prefix, not just the last key, so the next key starts a
        // new tip. The tips stay on screen.
        ribbon.m_keyTipPraefix = beginnt ? kandidat : std::string();
        return beginnt;
    }
    ribbon.m_keyTipPraefix.clear();
    // Copied out of the list, because ZeigeKeyTips clears m_keyTips and would leave the iterator
    // dangling before the element is used.
    const std::shared_ptr<UIElement> element = treffer->second;
    if (ribbon.m_keyTipStufe == 1) {
        // The tips go away before the click runs, so the command's handler already finds the
        // ribbon out of key-tip mode. A disabled command ends the mode as well, without being
        // invoked.
        ZeigeKeyTips(ribbon, -1);
        if (element->LaufzeitTyp().IstGleichOderAbgeleitet(ButtonBase::kTyp) && element->IsEnabled())
            static_cast<ButtonBase&>(*element).OnClick();
        return true;
    }
    // The tab is found by the identity of its button. It has to be selected before stage 1 is
    // shown, since that stage lists the commands of SelectedTab.
    if (element->LaufzeitTyp().IstGleichOderAbgeleitet(ToggleButton::kTyp)) {
        for (const auto& [index, knopf] : ribbon.m_reiterknoepfe) {
            if (knopf == element) {
                ribbon.SetSelectedIndex(index);
                break;
            }
        }
    }
    ZeigeKeyTips(ribbon, 1);
    return true;
}

// Builds the list for a stage from scratch and discards a half-typed tip. Any stage other than 0
// or 1 leaves the list empty, which is how -1 switches the tips off.
void Ribbon::ZeigeKeyTips(Ribbon& ribbon, std::int32_t stufe)
{
    ribbon.m_keyTipStufe = stufe;
    ribbon.m_keyTips.clear();
    ribbon.m_keyTipPraefix.clear();
    std::vector<std::pair<std::size_t, std::int32_t>> nummern;
    auto& tips = ribbon.m_keyTips;
    if (stufe == 0) {
        // Compares without ASCII case, as Passe does; otherwise the tips s and S would both be
        // listed and the second could not be reached.
        std::set<std::string, AsciiFallLos> benutzt;
        for (const auto& [index, knopf] : ribbon.m_reiterknoepfe) {
            // A button whose index lies past the end of the tabs gets no tip, which also keeps the
            // access below in range.
            if (index >= ribbon.m_tabs.Count())
                continue;
            const RibbonTab& tab = *ribbon.m_tabs[index];
            const std::int32_t n = index + 1;
            std::string text;
            bool nummer = false;
            // The tab's own key tip wins, then the first letter of its header, then its position
            // counted from 1.
            if (!tab.KeyTip().empty())
                text = tab.KeyTip();
            else if (const std::string kopf = tab.Header(); !kopf.empty())
                text = ErstesZeichenGross(kopf);
            else {
                text = std::to_string(n);
                nummer = true;
            }
            // For the tabs Start and Suche the first takes S; the second finds S in use and falls
            // back to its position, 2.
            if (!benutzt.insert(text).second) {
                text = std::to_string(n);
                nummer = true;
            }
            if (nummer)
                nummern.emplace_back(tips.size(), n);
            tips.emplace_back(std::move(text), knopf);
        }
    } else if (stufe == 1) {
        if (RibbonTab* tab = ribbon.SelectedTab()) {
            // Counts numbered commands only, across all groups: three buttons of which the second
            // has its own tip X are shown as 1, X, 2.
            std::int32_t zaehler = 1;
            for (const auto& gruppe : tab->Groups().Liste()) {
                for (const auto& item : gruppe->Items().Liste()) {
                    if (!item->LaufzeitTyp().IstGleichOderAbgeleitet(ButtonBase::kTyp))
                        continue;
                    // Other kinds of button have no key tip of their own to read; they leave this
                    // null and are numbered.
                    const auto* rk = item->LaufzeitTyp().IstGleichOderAbgeleitet(RibbonButton::kTyp)
                        ? static_cast<const RibbonButton*>(item.get())
                        : nullptr;
                    if (rk != nullptr && !rk->KeyTip().empty()) {
                        tips.emplace_back(rk->KeyTip(), item);
                        continue;
                    }
                    nummern.emplace_back(tips.size(), zaehler);
                    tips.emplace_back(std::to_string(zaehler), item);
                    ++zaehler;
                }
            }
        }
    }
    // Has to wait until the list is complete, because the padding depends on the highest number in
    // it.
    Nummeriere(tips, nummern);
    // An emptied list needs the redraw too, or the old badges would stay visible.
    if (ribbon.m_ebene) {
        ribbon.m_ebene->InvalidateVisual();
        ribbon.m_ebene->MeldeFlaeche();
    }
}

// --- Ribbon::KeyTipEbene ---

Ribbon::KeyTipEbene::KeyTipEbene(Ribbon& eigner) noexcept
    : m_eigner(eigner)
{
}

// The badge layer takes no hits, so a press on a badge reaches the button beneath it.
bool Ribbon::KeyTipEbene::HitTestCore(double, double)
{
    return false;
}

// Takes the point 4 units above the middle of the element's lower edge, maps it to the root and
// from there into this layer. For an anchor at (100, 50) and text of 10 by 14 the badge is at (92,
// 50), 16 by 16.
Graphics::Rect Ribbon::KeyTipEbene::Tippfeld(const UIElement& element, double textBreite, double textHoehe) const
{
    Graphics::Matrix zurueck;
    // A transform without an inverse, such as a scale of zero, yields an empty rectangle.
    if (!LokalZuWurzel().TryInvert(zurueck))
        return {};
    const Graphics::Point wurzel = element.LokalZuWurzel().Transform(element.RenderWidth() / 2, element.RenderHeight() - 4);
    const Graphics::Point anker = zurueck.Transform(wurzel.X, wurzel.Y);
    return {anker.X - textBreite / 2 - 3, anker.Y, textBreite + 6, textHoehe + 2};
}

void Ribbon::KeyTipEbene::OnRender(Graphics::DrawingContext& kontext)
{
    const auto& tips = m_eigner.KeyTips();
    if (tips.empty())
        return;
    // Only the check matters here; the inverse itself is computed again in Tippfeld. Without it
    // the loop would draw badges at the empty rectangle.
    Graphics::Matrix zurueck;
    if (!LokalZuWurzel().TryInvert(zurueck))
        return;
    const auto schrift = TextElement::LoeseSchrift(*this);
    if (!schrift)
        return;
    static const std::shared_ptr<const Graphics::Brush> grund
        = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 48, 48, 48});
    static const std::shared_ptr<const Graphics::Brush> vorn
        = std::make_shared<const Graphics::SolidColorBrush>(Graphics::Color{255, 255, 255, 255});
    const auto bibliothek = TextElement::WirksameBibliothek(*this);
    const Text::TextFormatierer formatierer(bibliothek.get(), FlowDirection() == FlowDirection::RightToLeft);
    for (const auto& [text, element] : tips) {
        // The unlimited width keeps a tip on one line.
        const auto layout = formatierer.Formatiere(
            Utf8ZuUtf16(text), schrift, Text::TextAusrichtung::Anfang, 11, std::numeric_limits<double>::infinity());
        const Graphics::Rect feld = Tippfeld(*element, layout->Breite(), layout->Hoehe());
        kontext.DrawRoundedRectangle(grund, nullptr, feld.X, feld.Y, feld.Width, feld.Height, 2, 2);
        // These offsets are half of the 6 and 2 that Tippfeld adds around the text; change them
        // together or the text moves off centre.
        Text::TextZeichner::DrawTextLayout(&kontext, vorn, layout.get(), feld.X + 3, feld.Y + 1);
    }
}

}
