#pragma once
// The layer of a window's open overlays (popups, menus, tool tips, drag
// images, badges) and one overlay with its owner and child. Entries are the
// layer's children in opening order, the last one topmost; an entry inherits
// from and routes to its owner.

#include "ui/framework/tree/FrameworkElement.h"

#include <functional>
#include <memory>

namespace Zerant::UI {

class OverlayEintrag;

class OverlayEbene : public FrameworkElement {
    ZERANT_TYP(OverlayEbene, FrameworkElement)

    static constexpr std::int32_t kMaxOffen = 256;

    OverlayEbene() = default;

    // The layer of the window the element is in, or none.
    // ArgumentNullException "element".
    static OverlayEbene* Von(const Visual* element);

    // ArgumentNullException "eintrag"; InvalidOperationException when the
    // entry is open, its owner is in another window, the layer is being
    // cleared or kMaxOffen entries are open.
    void Oeffne(const std::shared_ptr<OverlayEintrag>& eintrag);
    void Schliesse(OverlayEintrag* eintrag);
    // Asks the topmost light-dismiss entry to close; false when there is none.
    bool SchliesseOberstes();
    void SchliesseAlle();
    // Closes the entries whose owner lies in the removed subtree.
    void TeilbaumEntfernt(Visual& wurzel);
    void SichtbarkeitGeaendert();
    void PlatziereAlle();
    bool Leert() const noexcept { return m_leert; }

    // What a layer above keeps per window (the tool-tip timing), so that it
    // goes when the window goes; the layer never looks inside.
    const std::shared_ptr<void>& Dienst() const noexcept { return m_dienst; }
    void SetDienst(std::shared_ptr<void> dienst) noexcept { m_dienst = std::move(dienst); }

protected:
    using FrameworkElement::SichtbarkeitGeaendert;
    Graphics::Size MeasureOverride(double width, double height) override;
    bool HitTestCore(double x, double y) override;

private:
    template <typename Wahl>
    void Verliere(Wahl&& wahl);

    bool m_leert = false;
    std::shared_ptr<void> m_dienst;
};

class OverlayEintrag : public FrameworkElement {
    ZERANT_TYP(OverlayEintrag, FrameworkElement)

    // ArgumentNullException "besitzer".
    explicit OverlayEintrag(std::shared_ptr<UIElement> besitzer);
    ~OverlayEintrag() override;

    UIElement* Child() const noexcept { return m_kind.get(); }
    void SetChild(std::shared_ptr<UIElement> kind);
    UIElement* Besitzer() const noexcept { return m_besitzer.get(); }

    // Called instead of closing when set.
    std::function<void(OverlayEintrag&)> SchliessenVerlangt;
    // Clicks inside its rectangle on screen go through the entry.
    void SetDurchlass(const std::shared_ptr<Visual>& element) { m_durchlass = element; }
    // Catch presses over the whole window and close on them.
    bool LeichtesSchliessen = false;
    double GewuenschtX = 0;
    double GewuenschtY = 0;

    void PlatziereKind();
    bool ImDurchlass(double x, double y) const;

    Visual* RoutenEltern() const override { return m_besitzer.get(); }

    virtual Graphics::Point Platziere(double breite, double hoehe, double kindBreite, double kindHoehe);
    virtual void OnSchliessenVerlangt();
    virtual void OnBesitzerVerloren();
    virtual bool FolgtSichtbarkeit() const { return false; }

protected:
    Graphics::Size MeasureOverride(double width, double height) override;
    Graphics::Size ArrangeOverride(double width, double height) override;
    bool HitTestCore(double x, double y) override;

private:
    friend class OverlayEbene;
    void SchliesseInEbene();

    std::shared_ptr<UIElement> m_kind;
    // Held: the owner is the next object of routing and lookups.
    std::shared_ptr<UIElement> m_besitzer;
    std::weak_ptr<Visual> m_durchlass;
};

}
