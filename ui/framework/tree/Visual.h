#pragma once
// The node of the element tree: an ordered list of owned child visuals, the
// layout slot, render transform, opacity and clips, the element's own
// recorded drawing, and the bookkeeping that turns changes into a dirty
// rectangle on the root and a frame request (BildAngefordert). It renders a
// tree into a DrawingContext and answers hit tests. Abstract: UIElement is
// the only class derived from it.
//
// Children are owned; a child refers to its parent by a plain pointer that
// the parent clears when it lets the child go. Child snapshots, routes and
// hit-test walks hold their elements strongly, so code they call may remove
// anything from the tree.

#include "base/GeteiltesEreignis.h"
#include "ui/core/ZerantObject.h"
#include "ui/graphics/Matrix.h"
#include "ui/graphics/Rect.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zerant::UI::Graphics {
class DrawingContext;
class DrawingList;
class PathGeometry;
}

namespace Zerant::UI {

enum class Visibility : std::uint8_t { Visible = 0, Hidden = 1, Collapsed = 2 };

class Visual : public ZerantObject {
    ZERANT_TYP(Visual, ZerantObject)

    // Depth cap of renders, extents, hit tests and ancestor walks.
    static constexpr std::int32_t kMaxTiefe = 1024;

    ~Visual() override;

    static const ZerantProperty<Graphics::Matrix>& RenderTransformProperty();
    static const ZerantProperty<double>& OpacityProperty();
    static const ZerantProperty<std::shared_ptr<const Graphics::PathGeometry>>& ClipProperty();
    static const ZerantProperty<UI::Visibility>& VisibilityProperty();
    static const ZerantProperty<bool>& IsHitTestVisibleProperty();
    static const ZerantProperty<bool>& ClipToBoundsProperty();

    Graphics::Matrix RenderTransform() const { return GetValue(RenderTransformProperty()); }
    void SetRenderTransform(const Graphics::Matrix& value) { SetValue(RenderTransformProperty(), value); }
    double Opacity() const { return GetValue(OpacityProperty()); }
    void SetOpacity(double value) { SetValue(OpacityProperty(), value); }
    std::shared_ptr<const Graphics::PathGeometry> Clip() const { return GetValue(ClipProperty()); }
    void SetClip(std::shared_ptr<const Graphics::PathGeometry> value) { SetValue(ClipProperty(), value); }
    UI::Visibility Visibility() const { return GetValue(VisibilityProperty()); }
    void SetVisibility(UI::Visibility value) { SetValue(VisibilityProperty(), value); }
    // Visibility from the copy its change callback keeps, without a read of
    // the value store: for walks over a whole tree. Owner thread only.
    UI::Visibility GemerkteSichtbarkeit()
    {
        LiesWerte();
        return m_sichtbarkeit;
    }
    bool IsHitTestVisible() const { return GetValue(IsHitTestVisibleProperty()); }
    void SetIsHitTestVisible(bool value) { SetValue(IsHitTestVisibleProperty(), value); }
    bool ClipToBounds() const { return GetValue(ClipToBoundsProperty()); }
    void SetClipToBounds(bool value) { SetValue(ClipToBoundsProperty(), value); }

    // --- Children (owner thread) ---

    // ArgumentNullException "kind"; InvalidOperationException when the child
    // has a parent or the parent is the child or below it.
    void AddVisualChild(std::shared_ptr<Visual> kind);
    // Also ArgumentOutOfRangeException "index" above the count.
    void InsertVisualChild(std::int32_t index, std::shared_ptr<Visual> kind);
    void FuegeEin(std::int32_t index, std::shared_ptr<Visual> kind);
    // InvalidOperationException when it is not a child of this visual.
    void RemoveVisualChild(Visual* kind);
    // ArgumentOutOfRangeException "index" outside 0 .. count - 1.
    Visual* GetVisualChild(std::int32_t index) const;
    std::int32_t VisualChildrenCount() const noexcept { return m_anzahl; }
    Visual* VisualParent() const noexcept { return m_eltern; }

    // On another thread an empty snapshot: the owner shifts its array in place.
    KinderStand NimmKinderStand();
    void GibVererbungsStand(ZerantObject* const* elemente, std::int64_t marke, std::int64_t vorigeMarke) override;
    std::int32_t VererbungsKinderAnzahl() const override { return m_anzahl; }
    KinderStand NimmVererbungsStand() override { return NimmKinderStand(); }
    ZerantObject* VererbungsKind(std::int32_t index) override { return GetVisualChild(index); }
    std::int32_t OffeneStaende() const noexcept { return m_offen; }

    // --- Layout slot and geometry ---

    void SetzeLage(double x, double y, double width, double height);
    double LayoutX() const noexcept { return m_layoutX; }
    double LayoutY() const noexcept { return m_layoutY; }
    double RenderWidth() const noexcept { return m_renderWidth; }
    double RenderHeight() const noexcept { return m_renderHeight; }

    Graphics::Matrix LokalZuEltern() const;
    Graphics::Matrix LokalZuWurzel() const;
    // Right-to-left differs from the parent's: drawn mirrored against it.
    bool Gespiegelt() const;
    bool AufSchirmGespiegelt() const;
    // Bounding box of the transformed rectangle.
    static Graphics::Rect Transformiere(const Graphics::Matrix& matrix, const Graphics::Rect& rect) noexcept;

    // --- Invalidation ---

    void InvalidateVisual();
    void MeldeFlaeche();
    void MeldeTeilbaum();
    Graphics::Rect Ausdehnung(std::int32_t tiefe) const;
    // The root's dirty rectangle, reset to empty.
    Graphics::Rect NimmSchmutzBereich() noexcept;
    const Graphics::Rect& SchmutzBereich() const noexcept { return m_schmutz; }
    // A root's frame request; any thread may add and remove handlers. Made
    // on first use: only roots are asked for it.
    GeteiltesEreignis<>& BildAngefordert();

    // --- Rendering and hit testing ---

    // ArgumentNullException "ziel".
    void Zeichne(Graphics::DrawingContext* ziel);
    // Leaves out every subtree whose extent lies wholly outside bereich (in
    // this visual's parent space): a frame that redraws only its dirty area
    // records only what reaches into it. An override of Zeichenbereich must
    // report a change of it (InvalidateVisual), as the extents are kept.
    void Zeichne(Graphics::DrawingContext* ziel, const Graphics::Rect& bereich);
    // The topmost visual hit at the point in this visual's parent space.
    std::shared_ptr<Visual> HitTest(double x, double y);

    // This visual or one below it holds references resolved after an attach.
    bool TraegtVerweise() const noexcept { return m_verweise; }

    virtual bool DarstellungRechtsNachLinks() const { return false; }
    // The next element of a route; an overlay entry routes to its owner.
    virtual Visual* RoutenEltern() const { return m_eltern; }

protected:
    Visual() = default;

    // Raises the frame request if anyone ever asked for it.
    void FordereBildAn() const;

    virtual void OnRender(Graphics::DrawingContext& kontext);
    virtual void KindEntfernt(Visual& kind);
    virtual bool HitTestCore(double x, double y);
    virtual Graphics::Rect Zeichenbereich() const;
    virtual void SichtbarkeitGeaendert(UI::Visibility alt, UI::Visibility neu);
    virtual void SichtbarWieder();

    // Marks this visual and its route ancestors, up to the first one marked.
    void MerkeVerweise() noexcept;
    // Whether the last render drew this visual mirrored against its parent.
    bool ZuletztGespiegelt() const noexcept { return m_gespiegeltZuletzt; }

    // Reports area dirty under matrix on the root.
    void MeldeFlaeche(const Graphics::Matrix& matrix, const Graphics::Rect& flaeche);
    // The child at index i, held; null past the end.
    std::shared_ptr<Visual> KindGehalten(std::int32_t i) const;

private:
    struct Kinderfeld;
    static const std::shared_ptr<Kinderfeld>& LeeresFeld();

    void Ersetze(std::size_t kapazitaet);
    void EntferneEintrag(std::int32_t index);
    std::int32_t IndexVon(const Visual* kind) const noexcept;
    void ZeichneRekursiv(Graphics::DrawingContext& ziel, std::int32_t tiefe, bool geerbtGespiegelt,
        bool elternRechtsNachLinks, const Graphics::Rect* bereich);
    void ZeichneAb(Graphics::DrawingContext& ziel, const Graphics::Rect* bereich);
    void LiesWerte();
    const Graphics::Rect& GemerkteAusdehnung(std::int32_t tiefe);
    void VergissAusdehnung() noexcept;
    Graphics::Matrix LokalZuEltern(bool gespiegelt) const;
    const std::shared_ptr<Graphics::DrawingList>& EigeneZeichnung(bool gespiegelt);
    std::shared_ptr<Visual> Treffer(std::int32_t tiefe, double x, double y);
    void TransformGeaendert(const Graphics::Matrix& alt);
    void WeckeNachkommen(std::int32_t tiefe);
    void LasseKinderLos() noexcept;

    std::int32_t m_anzahl = 0;
    std::shared_ptr<Kinderfeld> m_kinder;
    std::shared_ptr<Graphics::DrawingList> m_gueltig;
    std::shared_ptr<Graphics::DrawingList> m_zuletzt;
    std::shared_ptr<Graphics::DrawingList> m_vorher;
    std::shared_ptr<const Graphics::PathGeometry> m_grenzClip;
    Visual* m_eltern = nullptr;
    std::atomic<GeteiltesEreignis<>*> m_bildAngefordert{nullptr};
    std::int64_t m_marke = 0;
    std::int64_t m_markenZaehler = 0;
    std::int64_t m_passZuletzt = 0;
    std::int64_t m_passVorher = 0;
    std::int32_t m_offen = 0;
    bool m_zeichnetGerade = false;
    bool m_gespiegeltAufgenommen = false;
    bool m_gespiegeltZuletzt = false;
    bool m_verweise = false;
    // The walk's copies of its properties, kept by their change callbacks;
    // read once in full, in case a type overrides a default.
    bool m_werteGelesen = false;
    bool m_grenzenSchneiden = false;
    UI::Visibility m_sichtbarkeit = UI::Visibility::Visible;
    // Extent in local space, mirrored or not; invalid here means invalid on
    // every ancestor too, so forgetting stops at the first one invalid.
    bool m_ausdehnungGueltig = false;
    double m_deckkraft = 1;
    Graphics::Matrix m_transform;
    std::shared_ptr<const Graphics::PathGeometry> m_clip;
    Graphics::Rect m_ausdehnung{};
    double m_layoutX = 0;
    double m_layoutY = 0;
    double m_renderWidth = 0;
    double m_renderHeight = 0;
    Graphics::Rect m_schmutz{};
};

}
