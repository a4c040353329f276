/*
 * Shows a flyout as an entry in the overlay layer of the target's window. ZeigeFuer makes a new
 * entry for each opening, and Verberge closes it and resets IsOpen. The entry passes dismissal and
 * the loss of its owner back to Verberge, so the state is reset in one place. Flyout and entry
 * refer to each other weakly, so neither keeps the other alive.
 */
#include "ui/controls/basic/FlyoutBase.h"

#include "ui/controls/basic/Popup.h"
#include "ui/core/Anwendung.h"

namespace Zerant::UI {

using Graphics::Point;

namespace {

// Auto shares the default with Bottom; Full is dealt with in Platziere before this is called.
PlacementMode AlsPopupLage(FlyoutPlacementMode modus) noexcept
{
    switch (modus) {
    case FlyoutPlacementMode::Top: return PlacementMode::Top;
    case FlyoutPlacementMode::Left: return PlacementMode::Left;
    case FlyoutPlacementMode::Right: return PlacementMode::Right;
    default: return PlacementMode::Bottom;
    }
}

}

const ZerantProperty<FlyoutPlacementMode>& FlyoutBase::PlacementProperty()
{
    static const auto& p = ZerantProperty<FlyoutPlacementMode>::Register<FlyoutBase>("Placement",
        {.DefaultValue = FlyoutPlacementMode::Auto,
            .Validate = [](const FlyoutPlacementMode& v) { return static_cast<std::uint8_t>(v) <= 5; }});
    return p;
}

const ZerantPropertyKey<bool>& FlyoutBase::IsOpenPropertyKey()
{
    static const auto& k = ZerantProperty<bool>::RegisterReadOnly<FlyoutBase>("IsOpen");
    return k;
}

const ZerantProperty<std::shared_ptr<FlyoutBase>>& FlyoutBase::ContextFlyoutProperty()
{
    static const auto& p = ZerantProperty<std::shared_ptr<FlyoutBase>>::RegisterAttached<FlyoutBase>("ContextFlyout");
    return p;
}

FlyoutBase::FlyoutBase()
{
    PlacementProperty();
    IsOpenPropertyKey();
    ContextFlyoutProperty();
}

FlyoutBase::~FlyoutBase()
{
    // The entry can outlive the flyout, so its content is taken out here.
    if (const auto eintrag = m_eintrag.lock())
        eintrag->SetChild(nullptr);
}

std::shared_ptr<OverlayEintrag> FlyoutBase::Eintrag() const
{
    auto eintrag = m_eintrag.lock();
    // The weak pointer can still yield an entry that has already been closed, so being open is
    // tested separately.
    return eintrag && Popup::IstOffen(*eintrag) ? std::move(eintrag) : nullptr;
}

void FlyoutBase::ZeigeFuer(FrameworkElement& ziel)
{
    PruefeZugriff();
    // A repeated call for the same target changes nothing; another target closes the current entry
    // first, so a flyout has one open entry at most.
    if (const auto offen = Eintrag()) {
        if (offen->Besitzer() == &ziel)
            return;
        Verberge();
    }
    OverlayEbene* ebene = OverlayEbene::Von(&ziel);
    if (ebene == nullptr)
        return;
    // Darstellung is overridable and may run code that drops the last outside reference, so the
    // flyout holds itself until the end.
    const std::shared_ptr<ZerantObject> halt = shared_from_this();
    std::shared_ptr<Klappe> eintrag;
    try {
        std::shared_ptr<UIElement> inhalt = Darstellung();
        if (!inhalt)
            return;
        eintrag = Neu<Klappe>(std::static_pointer_cast<UIElement>(ziel.shared_from_this()), *this);
        eintrag->LeichtesSchliessen = true;
        eintrag->SetChild(std::move(inhalt));
        ebene->Oeffne(eintrag);
    } catch (...) {
        // Frees the content from the failed entry, since a subclass may hand out the same element
        // at the next opening.
        if (eintrag)
            eintrag->SetChild(nullptr);
        if (!Anwendung::MeldeAusnahme(std::current_exception()))
            throw;
        return;
    }
    // Recorded only after the layer has taken the entry, so a failed opening leaves IsOpen as it
    // was.
    m_eintrag = eintrag;
    SetValue(IsOpenPropertyKey(), true);
}

void FlyoutBase::Verberge()
{
    PruefeZugriff();
    const auto eintrag = m_eintrag.lock();
    // Cleared before closing, so a nested call to Verberge finds no entry to close again.
    m_eintrag.reset();
    if (eintrag) {
        if (Popup::IstOffen(*eintrag))
            static_cast<OverlayEbene*>(eintrag->VisualParent())->Schliesse(eintrag.get());
        eintrag->SetChild(nullptr);
    }
    SetValue(IsOpenPropertyKey(), false);
}

// --- Entry ---

FlyoutBase::Klappe::Klappe(std::shared_ptr<UIElement> ziel, FlyoutBase& flyout)
    : OverlayEintrag(std::move(ziel))
    , m_flyout(std::static_pointer_cast<FlyoutBase>(flyout.shared_from_this()))
{
}

Point FlyoutBase::Klappe::Platziere(double breite, double hoehe, double kindBreite, double kindHoehe)
{
    const auto flyout = m_flyout.lock();
    const FlyoutPlacementMode modus = flyout ? flyout->Placement() : FlyoutPlacementMode::Auto;
    // Full centres the content: a width of 200 in a layer of 1000 gives x = 400, and content
    // larger than the layer gets a negative offset.
    if (modus == FlyoutPlacementMode::Full)
        return {(breite - kindBreite) / 2, (hoehe - kindHoehe) / 2};
    const UIElement& ziel = *Besitzer();
    const bool rechtsNachLinks = ziel.LaufzeitTyp().IstGleichOderAbgeleitet(FrameworkElement::kTyp)
        && static_cast<const FrameworkElement&>(ziel).FlowDirection() == UI::FlowDirection::RightToLeft;
    return Popup::Lage(AlsPopupLage(modus), Popup::Huelle(ziel), rechtsNachLinks, breite, hoehe, kindBreite,
        kindHoehe, 0, 0);
}

void FlyoutBase::Klappe::OnSchliessenVerlangt()
{
    // Closing goes through the flyout so that IsOpen is reset as well; once the flyout is gone,
    // the base class handles the request.
    if (const auto flyout = m_flyout.lock())
        flyout->Verberge();
    else
        OverlayEintrag::OnSchliessenVerlangt();
}

void FlyoutBase::Klappe::OnBesitzerVerloren()
{
    OnSchliessenVerlangt();
}

}
