#include "ui/framework/tree/Visual.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"
#include "ui/core/SignalArgs.h"
#include "ui/framework/tree/Nahtstellen.h"
#include "ui/graphics/DrawingContext.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/Wertgleichheit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace Zerant::UI {

using Graphics::Matrix;
using Graphics::Rect;

// The child array: raw pointers for snapshots (KinderStand hands them out)
// beside the owning pointers; a snapshot holds the whole array, and with it
// every child in it. Most visuals have a few children: up to kKlein they sit
// in the array's own allocation.
struct Visual::Kinderfeld {
    static constexpr std::size_t kKlein = 4;

    explicit Kinderfeld(std::size_t kapazitaet)
        : kapazitaet(kapazitaet)
    {
        if (kapazitaet > kKlein) {
            m_zeigerAussen.assign(kapazitaet, nullptr);
            m_halterAussen.resize(kapazitaet);
            zeiger = m_zeigerAussen.data();
            halter = m_halterAussen.data();
        }
    }
    Kinderfeld(const Kinderfeld&) = delete;
    Kinderfeld& operator=(const Kinderfeld&) = delete;

    const std::size_t kapazitaet;
    ZerantObject** zeiger = m_zeigerKlein;
    std::shared_ptr<Visual>* halter = m_halterKlein;

private:
    ZerantObject* m_zeigerKlein[kKlein] = {};
    std::shared_ptr<Visual> m_halterKlein[kKlein];
    std::vector<ZerantObject*> m_zeigerAussen;
    std::vector<std::shared_ptr<Visual>> m_halterAussen;
};

namespace {

// A point stays a point under any matrix and adds nothing to a union, so it
// marks nothing.
bool IstPunkt(const Rect& r) noexcept
{
    return r.Width == 0 && r.Height == 0;
}

struct Renderzustand {
    std::int32_t tiefe = 0;
    std::int64_t pass = 0;
    // Empty while a recording uses it, so a nested recording makes its own.
    std::unique_ptr<Graphics::DrawingContext> kontext;
};
thread_local Renderzustand t_render;

Visual& AlsVisual(ZerantObject& o)
{
    return static_cast<Visual&>(o);
}

}

// The shared empty array every visual starts with; full at capacity 0, so
// the first insert replaces it and nobody writes into it.
const std::shared_ptr<Visual::Kinderfeld>& Visual::LeeresFeld()
{
    static const auto* leer = new std::shared_ptr<Kinderfeld>(std::make_shared<Kinderfeld>(0));
    return *leer;
}

// --- Properties ---

const ZerantProperty<Matrix>& Visual::RenderTransformProperty()
{
    static const auto& p = ZerantProperty<Matrix>::Register<Visual>("RenderTransform",
        {.Changed = [](ZerantObject& o, const Matrix& alt, const Matrix& neu) {
            Visual& v = AlsVisual(o);
            v.m_transform = neu;
            v.TransformGeaendert(alt);
        }});
    return p;
}

const ZerantProperty<double>& Visual::OpacityProperty()
{
    static const auto& p = ZerantProperty<double>::Register<Visual>("Opacity",
        {.DefaultValue = 1.0,
            .Changed =
                [](ZerantObject& o, const double&, const double& neu) {
                    Visual& v = AlsVisual(o);
                    v.m_deckkraft = neu;
                    v.MeldeTeilbaum();
                },
            .Coerce = [](ZerantObject&, const double& v) { return std::isnan(v) || v < 0 ? 0.0 : std::min(v, 1.0); }});
    return p;
}

const ZerantProperty<std::shared_ptr<const Graphics::PathGeometry>>& Visual::ClipProperty()
{
    using Wert = std::shared_ptr<const Graphics::PathGeometry>;
    static const auto& p = ZerantProperty<Wert>::Register<Visual>(
        "Clip", {.Changed = [](ZerantObject& o, const Wert&, const Wert& neu) {
            Visual& v = AlsVisual(o);
            v.m_clip = neu;
            v.MeldeTeilbaum();
        }});
    return p;
}

const ZerantProperty<UI::Visibility>& Visual::VisibilityProperty()
{
    static const auto& p = ZerantProperty<UI::Visibility>::Register<Visual>("Visibility",
        {.Changed = [](ZerantObject& o, const UI::Visibility& alt,
                        const UI::Visibility& neu) {
            Visual& v = AlsVisual(o);
            v.m_sichtbarkeit = neu;
            v.SichtbarkeitGeaendert(alt, neu);
        },
            .Validate = [](const UI::Visibility& v) { return static_cast<std::uint8_t>(v) < 3; }});
    return p;
}

const ZerantProperty<bool>& Visual::IsHitTestVisibleProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Visual>("IsHitTestVisible", {.DefaultValue = true});
    return p;
}

const ZerantProperty<bool>& Visual::ClipToBoundsProperty()
{
    static const auto& p = ZerantProperty<bool>::Register<Visual>(
        "ClipToBounds", {.Changed = [](ZerantObject& o, const bool&, const bool& neu) {
            Visual& v = AlsVisual(o);
            v.m_grenzenSchneiden = neu;
            v.MeldeTeilbaum();
        }});
    return p;
}

// --- Life ---

Visual::~Visual()
{
    LasseKinderLos();
    delete m_bildAngefordert.load(std::memory_order_acquire);
}

GeteiltesEreignis<>& Visual::BildAngefordert()
{
    if (GeteiltesEreignis<>* e = m_bildAngefordert.load(std::memory_order_acquire))
        return *e;
    auto neu = std::make_unique<GeteiltesEreignis<>>();
    GeteiltesEreignis<>* erwartet = nullptr;
    if (m_bildAngefordert.compare_exchange_strong(erwartet, neu.get(), std::memory_order_acq_rel))
        return *neu.release();
    return *erwartet;
}

void Visual::FordereBildAn() const
{
    if (const GeteiltesEreignis<>* e = m_bildAngefordert.load(std::memory_order_acquire))
        e->Raise();
}

void Visual::LasseKinderLos() noexcept
{
    if (!m_kinder)
        return;
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        const std::shared_ptr<Visual>& kind = m_kinder->halter[static_cast<std::size_t>(i)];
        if (!kind)
            continue;
        kind->m_eltern = nullptr;
        // A child that lives on (held by someone else) must not keep a
        // pointer to this dying parent as its inheritance parent.
        if (kind.use_count() > 1) {
            try {
                kind->SetzeVererbungsEltern(nullptr);
            } catch (const std::exception&) {
                Anwendung::Melde(std::current_exception());
            }
        }
    }
}

// --- Children ---

void Visual::AddVisualChild(std::shared_ptr<Visual> kind)
{
    if (!kind)
        throw ArgumentNullException("kind");
    FuegeEin(m_anzahl, std::move(kind));
}

void Visual::InsertVisualChild(std::int32_t index, std::shared_ptr<Visual> kind)
{
    if (!kind)
        throw ArgumentNullException("kind");
    if (index < 0 || index > m_anzahl)
        throw ArgumentOutOfRangeException("index", fmt::format("Erlaubt ist 0 bis {}.", m_anzahl));
    FuegeEin(index, std::move(kind));
}

void Visual::FuegeEin(std::int32_t index, std::shared_ptr<Visual> kind)
{
    if (!kind)
        throw ArgumentNullException("kind");
    PruefeZugriff();
    kind->PruefeZugriff();
    if (kind->m_eltern != nullptr)
        throw InvalidOperationException("Das Visual hat schon einen Elternteil; zuerst dort entfernen.");
    // Without children of its own the child can only be above this visual by
    // being it: a fresh leaf costs no walk up the tree.
    for (const Visual* v = this; v != nullptr; v = kind->m_anzahl > 0 ? v->m_eltern : nullptr) {
        if (v == kind.get())
            throw InvalidOperationException("Ein Visual kann nicht unter sich selbst oder einem Nachkommen hängen.");
    }
    if (index < 0 || index > m_anzahl)
        throw ArgumentOutOfRangeException("index", fmt::format("Erlaubt ist 0 bis {}.", m_anzahl));

    if (!m_kinder)
        m_kinder = LeeresFeld();
    const std::size_t kapazitaet = m_kinder->kapazitaet;
    const bool voll = static_cast<std::size_t>(m_anzahl) == kapazitaet;
    if (m_offen > 0 || voll)
        Ersetze(voll ? std::max<std::size_t>(4, 2 * static_cast<std::size_t>(m_anzahl)) : kapazitaet);
    Kinderfeld& feld = *m_kinder;
    for (std::int32_t i = m_anzahl; i > index; --i) {
        const auto z = static_cast<std::size_t>(i);
        feld.zeiger[z] = feld.zeiger[z - 1];
        feld.halter[z] = std::move(feld.halter[z - 1]);
    }
    feld.zeiger[static_cast<std::size_t>(index)] = kind.get();
    feld.halter[static_cast<std::size_t>(index)] = kind;
    ++m_anzahl;
    kind->m_eltern = this;

    std::exception_ptr gehalten;
    try {
        kind->SetzeVererbungsEltern(this);
    } catch (...) {
        if (kind->VererbungsEltern() != this) {
            // The tree as before: a handler may have moved entries, so find it.
            const std::int32_t i = IndexVon(kind.get());
            if (i >= 0)
                EntferneEintrag(i);
            kind->m_eltern = nullptr;
            throw;
        }
        gehalten = std::current_exception();
    }
    if (kind->m_verweise) {
        try {
            MerkeVerweise();
            Nahtstelle::VerweiseNachEinhaengen(*kind);
        } catch (...) {
            if (!gehalten)
                gehalten = std::current_exception();
        }
    }
    try {
        kind->m_schmutz = Rect{};
        kind->MeldeTeilbaum();
        Nahtstelle::NachEinhaengen(*kind);
    } catch (...) {
        if (!gehalten)
            gehalten = std::current_exception();
    }
    if (gehalten)
        std::rethrow_exception(gehalten);
}

void Visual::RemoveVisualChild(Visual* kind)
{
    if (kind == nullptr)
        throw ArgumentNullException("kind");
    PruefeZugriff();
    if (kind->m_eltern != this)
        throw InvalidOperationException("Das Visual ist kein Kind dieses Elternteils.");
    kind->MeldeTeilbaum();
    const std::int32_t index = IndexVon(kind);
    // Held until the clean-up below ran, whoever else lets go of it.
    const std::shared_ptr<Visual> halt = m_kinder->halter[static_cast<std::size_t>(index)];

    const std::size_t kapazitaet = m_kinder->kapazitaet;
    if (kapazitaet > 16 && kapazitaet / 4 >= static_cast<std::size_t>(m_anzahl - 1))
        Ersetze(kapazitaet / 2);
    EntferneEintrag(index);
    kind->m_eltern = nullptr;

    SignalArgs::Bereich bereich;
    std::exception_ptr fehler;
    try {
        kind->SetzeVererbungsEltern(nullptr);
    } catch (...) {
        fehler = std::current_exception();
    }
    try {
        KindEntfernt(*kind);
    } catch (...) {
        if (!fehler)
            fehler = std::current_exception();
    }
    if (fehler) {
        SignalArgs::MeldeEinmal(fehler);
        std::rethrow_exception(fehler);
    }
}

void Visual::EntferneEintrag(std::int32_t index)
{
    if (m_offen > 0)
        Ersetze(m_kinder->kapazitaet);
    Kinderfeld& feld = *m_kinder;
    for (std::int32_t i = index; i + 1 < m_anzahl; ++i) {
        const auto z = static_cast<std::size_t>(i);
        feld.zeiger[z] = feld.zeiger[z + 1];
        feld.halter[z] = std::move(feld.halter[z + 1]);
    }
    --m_anzahl;
    feld.zeiger[static_cast<std::size_t>(m_anzahl)] = nullptr;
    feld.halter[static_cast<std::size_t>(m_anzahl)].reset();
}

void Visual::Ersetze(std::size_t kapazitaet)
{
    auto neu = std::make_shared<Kinderfeld>(kapazitaet);
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        const auto z = static_cast<std::size_t>(i);
        neu->zeiger[z] = m_kinder->zeiger[z];
        neu->halter[z] = m_kinder->halter[z];
    }
    m_kinder = std::move(neu);
    m_offen = 0;
    m_marke = 0;
}

std::int32_t Visual::IndexVon(const Visual* kind) const noexcept
{
    for (std::int32_t i = m_anzahl - 1; i >= 0; --i) {
        if (m_kinder->zeiger[static_cast<std::size_t>(i)] == kind)
            return i;
    }
    return -1;
}

Visual* Visual::GetVisualChild(std::int32_t index) const
{
    if (index < 0 || index >= m_anzahl || !m_kinder->halter[static_cast<std::size_t>(index)])
        throw ArgumentOutOfRangeException("index");
    return m_kinder->halter[static_cast<std::size_t>(index)].get();
}

std::shared_ptr<Visual> Visual::KindGehalten(std::int32_t i) const
{
    if (i < 0 || i >= m_anzahl)
        return nullptr;
    return m_kinder->halter[static_cast<std::size_t>(i)];
}

KinderStand Visual::NimmKinderStand()
{
    static ZerantObject* const kKeine[1] = {nullptr};
    KinderStand stand;
    stand.Quelle = this;
    if (Besitzer() != AktuelleThreadId() || !m_kinder) {
        stand.Elemente = kKeine;
        return stand;
    }
    stand.Elemente = m_kinder->zeiger;
    stand.Halter = m_kinder;
    stand.Anzahl = std::min(m_anzahl, static_cast<std::int32_t>(m_kinder->kapazitaet));
    if (m_offen < std::numeric_limits<std::int32_t>::max()) {
        ++m_offen;
        stand.VorigeMarke = m_marke;
        stand.Marke = m_marke = ++m_markenZaehler;
    }
    return stand;
}

void Visual::GibVererbungsStand(ZerantObject* const* elemente, std::int64_t marke, std::int64_t vorigeMarke)
{
    if (Besitzer() != AktuelleThreadId() || marke != m_marke || !m_kinder || elemente != m_kinder->zeiger)
        return;
    m_marke = vorigeMarke;
    m_offen = std::max(0, m_offen - 1);
}

void Visual::MerkeVerweise() noexcept
{
    Visual* v = this;
    for (std::int32_t n = 0; v != nullptr && n < kMaxTiefe && !v->m_verweise; ++n, v = v->RoutenEltern())
        v->m_verweise = true;
}

// --- Layout slot and geometry ---

void Visual::SetzeLage(double x, double y, double width, double height)
{
    using Graphics::GleichWert;
    PruefeZugriff();
    if (GleichWert(x, m_layoutX) && GleichWert(y, m_layoutY) && GleichWert(width, m_renderWidth)
        && GleichWert(height, m_renderHeight))
        return;
    MeldeTeilbaum();
    const bool groesse = !GleichWert(width, m_renderWidth) || !GleichWert(height, m_renderHeight);
    m_layoutX = x;
    m_layoutY = y;
    m_renderWidth = width;
    m_renderHeight = height;
    if (groesse) {
        m_gueltig.reset();
        m_grenzClip.reset();
    }
    MeldeTeilbaum();
}

Matrix Visual::LokalZuEltern() const
{
    return LokalZuEltern(Gespiegelt());
}

Matrix Visual::LokalZuEltern(bool gespiegelt) const
{
    // The Changed callback keeps m_transform; before the first frame only a
    // per-type default can differ from it, and another thread reads the store.
    const bool gehalten = m_werteGelesen
        || (RenderTransformProperty().Ueberschreibungen().empty() && Besitzer() == AktuelleThreadId());
    const Matrix transform = gehalten ? m_transform : RenderTransform();
    // Most elements carry no transform: their slot's translation alone.
    Matrix m = transform.IsIdentity() ? Matrix::CreateTranslation(m_layoutX, m_layoutY)
                                      : transform * Matrix::CreateTranslation(m_layoutX, m_layoutY);
    if (gespiegelt)
        m = Matrix{-1, 0, 0, 1, m_renderWidth, 0} * m;
    return m;
}

Matrix Visual::LokalZuWurzel() const
{
    Matrix m = LokalZuEltern();
    const Visual* v = m_eltern;
    for (std::int32_t n = 1; v != nullptr && n < kMaxTiefe; ++n, v = v->m_eltern)
        m = m * v->LokalZuEltern();
    return m;
}

bool Visual::Gespiegelt() const
{
    const bool eigen = DarstellungRechtsNachLinks();
    return m_eltern ? eigen != m_eltern->DarstellungRechtsNachLinks() : eigen;
}

bool Visual::AufSchirmGespiegelt() const
{
    bool ergebnis = false;
    const Visual* v = this;
    for (std::int32_t n = 0; v != nullptr && n < kMaxTiefe; ++n, v = v->m_eltern)
        ergebnis ^= v->Gespiegelt();
    return ergebnis;
}

Rect Visual::Transformiere(const Matrix& m, const Rect& r) noexcept
{
    return m.TransformBounds(r);
}

// --- Invalidation ---

void Visual::InvalidateVisual()
{
    PruefeZugriff();
    m_gueltig.reset();
    MeldeFlaeche();
}

void Visual::MeldeFlaeche()
{
    const Rect flaeche = Zeichenbereich();
    // A point stays a point under any matrix and marks nothing: an element
    // not yet arranged needs no matrix.
    if (IstPunkt(flaeche)) {
        VergissAusdehnung();
        return;
    }
    MeldeFlaeche(LokalZuEltern(), flaeche);
}

void Visual::MeldeTeilbaum()
{
    VergissAusdehnung();
    // Once the whole window is dirty, no subtree can add to it: the walk
    // over the subtree is skipped (a full layout moves every element).
    const Visual* wurzel = this;
    for (std::int32_t n = 0; n < kMaxTiefe - 1 && wurzel->m_eltern != nullptr; ++n)
        wurzel = wurzel->m_eltern;
    const Rect& s = wurzel->m_schmutz;
    if (wurzel->m_eltern == nullptr && !s.IsEmpty() && wurzel->m_renderWidth > 0 && wurzel->m_renderHeight > 0
        && s.X <= 0 && s.Y <= 0 && s.Right() >= wurzel->m_renderWidth && s.Bottom() >= wurzel->m_renderHeight)
        return;
    // A point stays a point under any matrix, so it marks nothing: an element
    // not yet arranged costs no walk up the tree, and a subtree of such
    // elements (a template being built) no matrix for each of them. The
    // extent is bound to be a point when every drawing area below is one, as
    // an empty rectangle adds nothing to a union.
    const auto nurPunkte = [](const auto& selbst, const Visual& v, std::int32_t tiefe) -> bool {
        if (!IstPunkt(v.Zeichenbereich()))
            return false;
        for (std::int32_t i = 0; tiefe < kMaxTiefe && i < v.m_anzahl; ++i) {
            const Visual* kind = v.m_kinder->halter[static_cast<std::size_t>(i)].get();
            if (kind && !selbst(selbst, *kind, tiefe + 1))
                return false;
        }
        return true;
    };
    if (nurPunkte(nurPunkte, *this, 0))
        return;
    const Rect ausdehnung = Ausdehnung(0);
    if (IstPunkt(ausdehnung))
        return;
    MeldeFlaeche(LokalZuEltern(), ausdehnung);
}

void Visual::MeldeFlaeche(const Matrix& matrix, const Rect& flaeche)
{
    VergissAusdehnung();
    Rect r = Transformiere(matrix, flaeche);
    if (r.IsEmpty())
        return;
    Visual* knoten = this;
    for (std::int32_t n = 0; n < kMaxTiefe - 1 && knoten->m_eltern != nullptr; ++n) {
        knoten = knoten->m_eltern;
        r = Transformiere(knoten->LokalZuEltern(), r);
    }
    const bool warLeer = knoten->m_schmutz.IsEmpty();
    knoten->m_schmutz = knoten->m_schmutz.Union(r);
    if (knoten->m_eltern == nullptr && warLeer)
        knoten->FordereBildAn();
}

void Visual::TransformGeaendert(const Matrix& alt)
{
    const Rect ausdehnung = Ausdehnung(0);
    MeldeFlaeche(alt * Matrix::CreateTranslation(m_layoutX, m_layoutY), ausdehnung);
    MeldeFlaeche(LokalZuEltern(), ausdehnung);
}

Rect Visual::Ausdehnung(std::int32_t tiefe) const
{
    Rect r = Zeichenbereich();
    if (tiefe >= kMaxTiefe)
        return r;
    // Nothing here runs code that could change the children: not held.
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        const Visual* kind = m_kinder->halter[static_cast<std::size_t>(i)].get();
        if (kind && kind->Visibility() == UI::Visibility::Visible)
            r = r.Union(Transformiere(kind->LokalZuEltern(), kind->Ausdehnung(tiefe + 1)));
    }
    return r;
}

void Visual::VergissAusdehnung() noexcept
{
    m_ausdehnungGueltig = false;
    Visual* v = m_eltern;
    for (std::int32_t n = 1; v != nullptr && n < kMaxTiefe && v->m_ausdehnungGueltig; ++n, v = v->m_eltern)
        v->m_ausdehnungGueltig = false;
}

// A child counts both as drawn and as mirrored within its width: which of
// the two a frame draws is decided by directions up the tree, and a change
// there need not reach this cache.
const Rect& Visual::GemerkteAusdehnung(std::int32_t tiefe)
{
    if (m_ausdehnungGueltig)
        return m_ausdehnung;
    Rect r = Zeichenbereich();
    if (tiefe < kMaxTiefe) {
        for (std::int32_t i = 0; i < m_anzahl; ++i) {
            Visual* kind = m_kinder->halter[static_cast<std::size_t>(i)].get();
            if (kind == nullptr)
                continue;
            kind->LiesWerte();
            if (kind->m_sichtbarkeit != UI::Visibility::Visible)
                continue;
            const Rect& e = kind->GemerkteAusdehnung(tiefe + 1);
            const Rect beide = e.Union({kind->m_renderWidth - e.Right(), e.Y, e.Width, e.Height});
            r = r.Union(Transformiere(kind->LokalZuEltern(false), beide));
        }
    }
    m_ausdehnung = r;
    m_ausdehnungGueltig = true;
    return m_ausdehnung;
}

Rect Visual::NimmSchmutzBereich() noexcept
{
    const Rect r = m_schmutz;
    m_schmutz = Rect{};
    return r;
}

// --- Rendering ---

void Visual::OnRender(Graphics::DrawingContext&) {}

void Visual::Zeichne(Graphics::DrawingContext* ziel)
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    ZeichneAb(*ziel, nullptr);
}

void Visual::Zeichne(Graphics::DrawingContext* ziel, const Rect& bereich)
{
    if (ziel == nullptr)
        throw ArgumentNullException("ziel");
    // The extents are the owner's: another thread draws everything.
    ZeichneAb(*ziel, Besitzer() == AktuelleThreadId() ? &bereich : nullptr);
}

void Visual::ZeichneAb(Graphics::DrawingContext& ziel, const Rect* bereich)
{
    if (t_render.tiefe++ == 0)
        ++t_render.pass;
    const auto zurueck = BeimVerlassen([] { --t_render.tiefe; });
    ZeichneRekursiv(ziel, 0, false, m_eltern != nullptr && m_eltern->DarstellungRechtsNachLinks(), bereich);
}

void Visual::LiesWerte()
{
    if (m_werteGelesen)
        return;
    m_transform = RenderTransform();
    m_deckkraft = Opacity();
    m_clip = Clip();
    m_sichtbarkeit = Visibility();
    m_grenzenSchneiden = ClipToBounds();
    m_werteGelesen = true;
}

// The parent's direction comes down the recursion: each visual asks only
// its own, once.
// bereich (null: everything) is in the parent's space; it comes down as the
// bounding box of its preimage, which only ever grows it.
void Visual::ZeichneRekursiv(Graphics::DrawingContext& ziel, std::int32_t tiefe, bool geerbtGespiegelt,
    bool elternRechtsNachLinks, const Rect* bereich)
{
    if (tiefe > kMaxTiefe - 1)
        return;
    LiesWerte();
    if (m_sichtbarkeit != UI::Visibility::Visible)
        return;
    const double deckkraft = m_deckkraft;
    if (!(deckkraft > 0))
        return;
    const bool rechtsNachLinks = DarstellungRechtsNachLinks();
    m_gespiegeltZuletzt = rechtsNachLinks != elternRechtsNachLinks;
    const Matrix m = LokalZuEltern(m_gespiegeltZuletzt);

    Rect innen;
    const Rect* kinderBereich = nullptr;
    if (bereich != nullptr) {
        const Rect e = Transformiere(m, GemerkteAusdehnung(tiefe));
        const Rect& b = *bereich;
        // NaN compares false either way: such a subtree is drawn.
        if (e.X >= b.Right() || e.Right() <= b.X || e.Y >= b.Bottom() || e.Bottom() <= b.Y)
            return;
        Matrix umkehr;
        // Wholly inside: nothing below is left out.
        const bool ganz = e.X >= b.X && e.Right() <= b.Right() && e.Y >= b.Y && e.Bottom() <= b.Bottom();
        if (!ganz && m_anzahl > 0 && m.TryInvert(umkehr)) {
            innen = Transformiere(umkehr, b);
            kinderBereich = &innen;
        }
    }

    int pushes = 0;
    const auto pop = BeimVerlassen([&ziel, &pushes] {
        for (; pushes > 0; --pushes)
            ziel.Pop();
    });
    if (!m.IsIdentity()) {
        ziel.PushTransform(m);
        ++pushes;
    }
    if (deckkraft < 1) {
        ziel.PushOpacity(deckkraft);
        ++pushes;
    }
    if (m_clip) {
        ziel.PushClip(m_clip);
        ++pushes;
    }
    if (m_grenzenSchneiden) {
        if (!m_grenzClip)
            m_grenzClip = Graphics::PathGeometry::Rectangle(0, 0, m_renderWidth, m_renderHeight);
        ziel.PushClip(m_grenzClip);
        ++pushes;
    }

    const bool gespiegelt = geerbtGespiegelt != m_gespiegeltZuletzt;
    const std::shared_ptr<Graphics::DrawingList>& eigene = EigeneZeichnung(gespiegelt);
    if (Besitzer() == AktuelleThreadId() && eigene == m_zuletzt)
        m_passZuletzt = t_render.pass;
    ziel.DrawDrawing(eigene);

    if (m_anzahl > 0) {
        const KinderStand stand = NimmKinderStand();
        const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
        for (std::int32_t i = 0; i < stand.Anzahl; ++i) {
            if (ZerantObject* kind = stand.Elemente[i])
                AlsVisual(*kind).ZeichneRekursiv(ziel, tiefe + 1, gespiegelt, rechtsNachLinks, kinderBereich);
        }
    }
}

const std::shared_ptr<Graphics::DrawingList>& Visual::EigeneZeichnung(bool gespiegelt)
{
    if (m_gueltig && m_gespiegeltAufgenommen == gespiegelt)
        return m_gueltig;
    m_gueltig.reset();
    PruefeZugriff();
    if (m_zeichnetGerade) {
        // Re-entered from its own OnRender: what it showed before.
        if (m_zuletzt)
            return m_zuletzt;
        static const auto* leer = new std::shared_ptr<Graphics::DrawingList>(Graphics::DrawingList::CreateReusable());
        return *leer;
    }
    std::shared_ptr<Graphics::DrawingList> liste
        = m_vorher && m_passVorher != t_render.pass ? m_vorher : Graphics::DrawingList::CreateReusable();
    std::unique_ptr<Graphics::DrawingContext> kontext = std::move(t_render.kontext);
    if (!kontext)
        kontext = std::make_unique<Graphics::DrawingContext>();
    kontext->Open(liste);
    kontext->SetAnfangGespiegelt(gespiegelt);
    m_gespiegeltAufgenommen = gespiegelt;
    m_zeichnetGerade = true;
    {
        const auto fertig = BeimVerlassen([this] { m_zeichnetGerade = false; });
        // On a failure the context is dropped with its half recording; the
        // next recording makes a fresh one.
        OnRender(*kontext);
        kontext->Close();
    }
    t_render.kontext = std::move(kontext);
    m_vorher = std::move(m_zuletzt);
    m_passVorher = m_passZuletzt;
    m_zuletzt = std::move(liste);
    m_passZuletzt = 0;
    m_gueltig = m_zuletzt;
    return m_gueltig;
}

// --- Hit testing ---

std::shared_ptr<Visual> Visual::HitTest(double x, double y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return nullptr;
    SignalArgs::Bereich bereich;
    return Treffer(0, x, y);
}

std::shared_ptr<Visual> Visual::Treffer(std::int32_t tiefe, double x, double y)
{
    if (tiefe >= kMaxTiefe || Visibility() != UI::Visibility::Visible || !IsHitTestVisible())
        return nullptr;
    Matrix umkehr;
    if (!LokalZuEltern().TryInvert(umkehr))
        return nullptr;
    const Graphics::Point p = umkehr.Transform(x, y);
    // The extent the drawing path keeps holds all a subtree draws, and
    // nothing hits where nothing is drawn: a point outside it skips the
    // subtree (a NaN extent is searched). The extents are the owner's.
    if (Besitzer() == AktuelleThreadId()) {
        const Rect& e = GemerkteAusdehnung(tiefe);
        if (p.X < e.X || p.X > e.Right() || p.Y < e.Y || p.Y > e.Bottom())
            return nullptr;
    }
    if (const auto clip = Clip(); clip && !clip->Contains(p.X, p.Y))
        return nullptr;
    if (ClipToBounds() && !Rect{0, 0, m_renderWidth, m_renderHeight}.Contains(p.X, p.Y))
        return nullptr;
    // Held: HitTestCore of a child may remove this visual from the tree.
    const auto selbst = std::static_pointer_cast<Visual>(shared_from_this());
    if (m_anzahl > 0) {
        const KinderStand stand = NimmKinderStand();
        const auto rueckgabe = BeimVerlassen([&stand] { stand.Dispose(); });
        for (std::int32_t i = stand.Anzahl - 1; i >= 0; --i) {
            if (ZerantObject* kind = stand.Elemente[i]) {
                if (auto treffer = AlsVisual(*kind).Treffer(tiefe + 1, p.X, p.Y))
                    return treffer;
            }
        }
    }
    return HitTestCore(p.X, p.Y) ? selbst : nullptr;
}

bool Visual::HitTestCore(double x, double y)
{
    return Rect{0, 0, m_renderWidth, m_renderHeight}.Contains(x, y);
}

Rect Visual::Zeichenbereich() const
{
    return {0, 0, m_renderWidth, m_renderHeight};
}

void Visual::KindEntfernt(Visual&) {}

// --- Visibility ---

void Visual::SichtbarkeitGeaendert(UI::Visibility alt, UI::Visibility neu)
{
    MeldeTeilbaum();
    Nahtstelle::OverlaySichtbarkeitGeaendert(*this, alt, neu);
    if (neu == UI::Visibility::Visible && alt != UI::Visibility::Visible) {
        SichtbarWieder();
        WeckeNachkommen(1);
    }
}

void Visual::SichtbarWieder() {}

void Visual::WeckeNachkommen(std::int32_t tiefe)
{
    for (std::int32_t i = 0; i < m_anzahl; ++i) {
        const std::shared_ptr<Visual> kind = KindGehalten(i);
        if (!kind || kind->Visibility() != UI::Visibility::Visible)
            continue;
        kind->SichtbarWieder();
        if (tiefe < kMaxTiefe)
            kind->WeckeNachkommen(tiefe + 1);
    }
}

}
