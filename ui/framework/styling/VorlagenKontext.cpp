#include "ui/framework/styling/VorlagenKontext.h"

#include "base/Unicode.h"

#include <fmt/format.h>

namespace Zerant::UI {

namespace {

// Walks of the membership test give up after this many steps.
constexpr std::int32_t kMaxSchritte = 10000;

}

VorlagenKontext::VorlagenKontext(UI::Control& control) noexcept
    : m_control(control)
    , m_arena(m_anfang, sizeof m_anfang)
    , m_teile(&m_arena)
    , m_bindungen(&m_arena)
    , m_ausloeser(&m_arena)
    , m_naechster(control.m_kontexte)
    , m_eingereiht(true)
{
    control.m_kontexte = this;
    control.MeldeJedeAenderung(true);
}

VorlagenKontext::~VorlagenKontext()
{
    // A context given up without release stops following quietly.
    m_ersetzt = true;
    Verlasse();
}

void VorlagenKontext::Verlasse() noexcept
{
    if (!m_eingereiht)
        return;
    m_eingereiht = false;
    for (VorlagenKontext** k = &m_control.m_kontexte; *k != nullptr; k = &(*k)->m_naechster) {
        if (*k == this) {
            *k = m_naechster;
            break;
        }
    }
    m_naechster = nullptr;
    if (m_control.m_kontexte == nullptr)
        m_control.MeldeJedeAenderung(false);
}

void VorlagenKontext::MerkeTeil(std::string_view name, std::shared_ptr<UIElement> element)
{
    if (Trimme(name).empty())
        throw ArgumentException("Der Wert darf nicht leer sein und nicht nur aus Leerraum bestehen.", "name");
    if (!element)
        throw ArgumentNullException("element");
    if (m_teile.contains(name))
        throw ArgumentException(fmt::format("Der Teil „{}“ ist in dieser Vorlage schon vergeben.", name), "name");
    m_teile.emplace(std::string(name), std::move(element));
}

const std::shared_ptr<UIElement>* VorlagenKontext::FindeTeil(std::string_view name) const
{
    const auto it = m_teile.find(name);
    return it == m_teile.end() ? nullptr : &it->second;
}

void VorlagenKontext::PruefeBindung(ZerantObject* ziel, const ZerantProperty<>* zielEigenschaft, bool berechne) const
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    if (zielEigenschaft == nullptr)
        throw ArgumentNullException("zielEigenschaft");
    if (!berechne)
        throw ArgumentNullException("berechne");
    if (m_ersetzt)
        throw InvalidOperationException("Die Vorlage ist schon ersetzt.");
    if (!GehoertZurVorlage(*ziel))
        throw ArgumentException(
            "Das Ziel gehört nicht zum Baum der Vorlage (nicht das Control selbst, kein fremdes Element).", "ziel");
    if (zielEigenschaft->IsReadOnly())
        throw ArgumentException(zielEigenschaft->ToString() + " ist nur lesbar.", "zielEigenschaft");
}

// Every binding recomputes on a theme change.
void VorlagenKontext::Abonniere(std::size_t bindung, std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    for (const ZerantProperty<>* eigenschaft : ausloeser) {
        if (eigenschaft == nullptr)
            throw ArgumentNullException("eigenschaft");
    }
    if (m_ausloeser.empty())
        m_ausloeser.reserve(kUeblicheBindungen * 2);
    // A binding's entries are the last ones.
    const auto merke = [this, bindung](const ZerantProperty<>* eigenschaft) {
        for (auto it = m_ausloeser.rbegin(); it != m_ausloeser.rend() && it->Bindung == bindung; ++it) {
            if (it->Eigenschaft == eigenschaft)
                return;
        }
        m_ausloeser.push_back({eigenschaft, bindung});
    };
    merke(&FrameworkElement::ThemeProperty());
    for (const ZerantProperty<>* eigenschaft : ausloeser)
        merke(eigenschaft);
}

void VorlagenKontext::Frische(const ZerantProperty<>* eigenschaft)
{
    // Indexed afresh each step: a binding's write may reach handlers that
    // bind more or release the template.
    for (std::size_t i = 0; i < m_ausloeser.size(); ++i) {
        if (m_ersetzt)
            return;
        if (m_ausloeser[i].Eigenschaft != eigenschaft)
            continue;
        const std::size_t platz = m_ausloeser[i].Bindung;
        if (platz >= m_bindungen.size())
            return;
        // Held: the binding must outlive its own write.
        const std::shared_ptr<BindungBasis> bindung = m_bindungen[platz];
        bindung->Frische();
    }
}

void VorlagenKontext::MerkeHandler(UIElement& element, const RoutedEvent& ereignis, HandlerZeiger handler)
{
    m_handler.push_back(
        {std::static_pointer_cast<UIElement>(element.shared_from_this()), &ereignis, std::move(handler)});
}

void VorlagenKontext::MerkeAbschluss(std::function<void()> abschluss)
{
    if (!abschluss)
        throw ArgumentNullException("abschluss");
    m_abschluesse.push_back(std::move(abschluss));
}

bool VorlagenKontext::GehoertZurVorlage(const ZerantObject& element) const
{
    if (&element == &m_control)
        return false;
    if (!element.LaufzeitTyp().IstGleichOderAbgeleitet(Visual::kTyp))
        return true;
    const Visual* v = &static_cast<const Visual&>(element);
    std::int32_t schritte = 0;
    for (; v->VisualParent() != nullptr; v = v->VisualParent()) {
        if (v->VisualParent() == &m_control)
            return true;
        if (++schritte > kMaxSchritte)
            return false;
    }
    const Visual* wurzel = &m_control;
    for (schritte = 0; wurzel->VisualParent() != nullptr; wurzel = wurzel->VisualParent()) {
        if (++schritte > kMaxSchritte)
            return false;
    }
    // A tree of its own is a part still being built.
    return v != wurzel;
}

void VorlagenKontext::Loese()
{
    m_ersetzt = true;
    Verlasse();
    std::exception_ptr fehler;
    m_ausloeser.clear();
    m_bindungen.clear();
    for (const Handlereintrag& h : m_handler) {
        if (const std::shared_ptr<UIElement> element = h.Element.lock())
            element->RemoveHandler(*h.Ereignis, h.Handler);
    }
    m_handler.clear();
    std::vector<std::function<void()>> abschluesse = std::move(m_abschluesse);
    m_abschluesse.clear();
    for (const auto& abschluss : abschluesse) {
        try {
            abschluss();
        } catch (...) {
            if (!fehler)
                fehler = std::current_exception();
        }
    }
    if (fehler)
        std::rethrow_exception(fehler);
}

}
