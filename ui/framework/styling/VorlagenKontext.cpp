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
{
}

VorlagenKontext::~VorlagenKontext()
{
    // A context given up without release ends its subscriptions quietly.
    m_ersetzt = true;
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

void VorlagenKontext::Abonniere(
    const std::function<void()>& auffrischen, std::initializer_list<const ZerantProperty<>*> ausloeser)
{
    m_abos.push_back(m_control.Abonniere(FrameworkElement::ThemeProperty(), auffrischen));
    for (const ZerantProperty<>* eigenschaft : ausloeser) {
        if (eigenschaft == nullptr)
            throw ArgumentNullException("eigenschaft");
        m_abos.push_back(eigenschaft->Abonniere(m_control, auffrischen));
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
    std::exception_ptr fehler;
    for (Abmeldung& abo : m_abos) {
        try {
            abo.Dispose();
        } catch (...) {
            if (!fehler)
                fehler = std::current_exception();
        }
    }
    m_abos.clear();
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
