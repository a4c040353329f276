#include "ui/framework/tree/tests/TestElemente.h"

#include "base/Exception.h"
#include "ui/graphics/DrawingList.h"
#include "ui/graphics/PathGeometry.h"
#include "ui/graphics/raster/PixelFlaeche.h"
#include "ui/graphics/raster/Rasterisierer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace Zerant::UI::Test {
namespace {

using Graphics::Matrix;
using Graphics::Rect;

template <typename F>
std::string Meldung(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "keine Ausnahme";
}

TEST(Visual, insert_checks_index_parent_and_cycles)
{
    auto a = NeuerKasten(10, 10), b = NeuerKasten(10, 10), c = NeuerKasten(10, 10);
    a->Fuege(b);
    a->InsertVisualChild(1, NeuerKasten(1, 1));
    EXPECT_EQ(a->VisualChildrenCount(), 2);
    EXPECT_EQ(Meldung([&] { a->InsertVisualChild(3, c); }), "Erlaubt ist 0 bis 2.");
    // The parent message comes before the cycle message.
    EXPECT_EQ(Meldung([&] { b->Fuege(b); }), "Das Visual hat schon einen Elternteil; zuerst dort entfernen.");
    EXPECT_EQ(Meldung([&] { c->Fuege(b); }), "Das Visual hat schon einen Elternteil; zuerst dort entfernen.");
    EXPECT_EQ(Meldung([&] { b->Fuege(a); }), "Ein Visual kann nicht unter sich selbst oder einem Nachkommen hängen.");
    EXPECT_EQ(a->VisualParent(), nullptr);
    EXPECT_EQ(b->VisualChildrenCount(), 0);
    EXPECT_EQ(Meldung([&] { c->RemoveVisualChild(b.get()); }), "Das Visual ist kein Kind dieses Elternteils.");
    EXPECT_THROW(a->GetVisualChild(2), ArgumentOutOfRangeException);
    a->RemoveVisualChild(b.get());
    EXPECT_EQ(b->VisualParent(), nullptr);
    EXPECT_EQ(b->VererbungsEltern(), nullptr);
}

TEST(Visual, open_snapshot_keeps_its_children)
{
    auto eltern = NeuerKasten(10, 10);
    std::vector<std::shared_ptr<Kasten>> kinder;
    for (int i = 0; i < 40; ++i) {
        kinder.push_back(NeuerKasten(1, 1));
        eltern->Fuege(kinder.back());
    }
    const KinderStand stand = eltern->NimmKinderStand();
    eltern->RemoveVisualChild(kinder[0].get());
    EXPECT_EQ(stand.Anzahl, 40);
    EXPECT_EQ(stand.Item(0), kinder[0].get());
    const KinderStand neu = eltern->NimmKinderStand();
    EXPECT_EQ(neu.Anzahl, 39);
    EXPECT_EQ(neu.Item(0), kinder[1].get());
    neu.Dispose();
    stand.Dispose();
    EXPECT_EQ(eltern->OffeneStaende(), 0);
    // Removing down to a quarter halves the array; the tree stays right.
    for (int i = 1; i < 35; ++i)
        eltern->RemoveVisualChild(kinder[static_cast<std::size_t>(i)].get());
    ASSERT_EQ(eltern->VisualChildrenCount(), 5);
    EXPECT_EQ(eltern->GetVisualChild(4), kinder[39].get());
}

TEST(Visual, snapshot_on_another_thread_is_empty)
{
    auto eltern = NeuerKasten(10, 10);
    eltern->Fuege(NeuerKasten(1, 1));
    KinderStand fremd;
    std::thread([&] { fremd = eltern->NimmKinderStand(); }).join();
    EXPECT_EQ(fremd.Anzahl, 0);
    EXPECT_NE(fremd.Elemente, nullptr);
    EXPECT_EQ(fremd.Marke, 0);
    EXPECT_EQ(eltern->OffeneStaende(), 0);
}

TEST(Visual, first_dirty_report_requests_one_frame)
{
    auto wurzel = NeuerKasten(100, 100), kind = NeuerKasten(20, 10);
    int anforderungen = 0;
    wurzel->BildAngefordert().Add([&] { ++anforderungen; });
    Platziere(*wurzel, 0, 0);
    wurzel->Fuege(kind);
    Platziere(*kind, 5, 6);
    EXPECT_EQ(anforderungen, 1);
    wurzel->NimmSchmutzBereich();
    kind->InvalidateVisual();
    EXPECT_EQ(wurzel->NimmSchmutzBereich(), (Rect{5, 6, 20, 10}));
    EXPECT_EQ(anforderungen, 2);
    kind->InvalidateVisual();
    kind->InvalidateVisual();
    EXPECT_EQ(anforderungen, 3);
    wurzel->NimmSchmutzBereich();
    // A zero-size area reports nothing.
    auto leer = NeuerKasten(0, 0);
    kind->Fuege(leer);
    leer->InvalidateVisual();
    EXPECT_TRUE(wurzel->SchmutzBereich().IsEmpty());
    EXPECT_EQ(anforderungen, 3);
}

// An element not yet arranged marks nothing when it is attached, but an
// arranged element below it does, through its parent's transform.
TEST(Visual, attaching_marks_what_an_unarranged_subtree_holds)
{
    auto wurzel = NeuerKasten(100, 100);
    Platziere(*wurzel, 0, 0);
    wurzel->NimmSchmutzBereich();

    auto leer = NeuerKasten(20, 10), leerUnten = NeuerKasten(20, 10);
    leer->Fuege(leerUnten);
    wurzel->Fuege(leer);
    EXPECT_TRUE(wurzel->SchmutzBereich().IsEmpty());

    auto mitte = NeuerKasten(0, 0), zwischen = NeuerKasten(0, 0), blatt = NeuerKasten(20, 10);
    mitte->SetRenderTransform(Matrix::CreateTranslation(10, 0));
    mitte->Fuege(zwischen);
    zwischen->Fuege(blatt);
    Platziere(*blatt, 5, 6);
    wurzel->Fuege(mitte);
    EXPECT_EQ(wurzel->NimmSchmutzBereich(), (Rect{15, 6, 20, 10}));
}

// A frame that records only what reaches into its dirty area shows there
// what a full frame shows: after moves, a rotation, a child that overflows
// its parent, a mirroring flip nobody reported, hiding and a new child.
TEST(Visual, dirty_area_frame_leaves_out_only_what_lies_outside)
{
    constexpr int kB = 160, kH = 100;
    auto wurzel = NeuerKasten(kB, kH, {255, 255, 255, 255});
    auto links = NeuerKasten(40, 30, {255, 200, 0, 0}), ueber = NeuerKasten(30, 10, {255, 0, 0, 200});
    auto rtl = NeuerKasten(50, 40, {255, 0, 150, 0}), innen = NeuerKasten(10, 10, {255, 250, 200, 0});
    auto tief = NeuerKasten(10, 10, {255, 0, 0, 250});
    auto gedreht = NeuerKasten(20, 20, {255, 90, 0, 90}), fern = NeuerKasten(10, 10, {255, 0, 90, 90});
    Platziere(*wurzel, 0, 0);
    wurzel->Fuege(links);
    Platziere(*links, 5, 5);
    links->Fuege(ueber);
    Platziere(*ueber, 30, 25);  // reaches out of links to the right and down
    wurzel->Fuege(rtl);
    rtl->RechtsNachLinks = true;
    Platziere(*rtl, 100, 40);
    rtl->Fuege(innen);
    Platziere(*innen, 0, 0);
    // Mirrored in innen, tief lies left of rtl, which shows it at its right.
    innen->Fuege(tief);
    Platziere(*tief, 15, 20);
    wurzel->Fuege(gedreht);
    Platziere(*gedreht, 20, 60);
    gedreht->SetRenderTransform({0.6, 0.8, -0.8, 0.6, 0, 0});
    wurzel->Fuege(fern);
    Platziere(*fern, 140, 5);

    Graphics::DrawingContext kontext;
    const auto liste = Graphics::DrawingList::CreateReusable();
    Raster::Rasterisierer raster;
    Raster::PixelFlaeche bild(kB, kH), voll(kB, kH);
    const auto male = [&](Raster::PixelFlaeche& f, const Raster::PixelRechteck& r, const Rect* bereich) {
        kontext.Open(liste);
        if (bereich != nullptr)
            wurzel->Zeichne(&kontext, *bereich);
        else
            wurzel->Zeichne(&kontext);
        kontext.Close();
        raster.Zeichne(liste.get(), &f, r, 1);
    };
    male(bild, bild.Gesamt(), nullptr);
    wurzel->NimmSchmutzBereich();

    const std::vector<std::pair<const char*, std::function<void()>>> schritte = {
        {"Farbe",
            [&] {
                ueber->Farbe = {255, 10, 10, 10};
                ueber->InvalidateVisual();
            }},
        {"verschoben", [&] { Platziere(*ueber, 45, 40); }},
        {"gedreht", [&] { gedreht->SetRenderTransform({0.8, -0.6, 0.6, 0.8, 0, 0}); }},
        {"gespiegelt ueberstehend",
            [&] {
                tief->Farbe = {255, 250, 0, 250};
                tief->InvalidateVisual();
            }},
        {"ungemeldet nicht mehr gespiegelt",
            [&] {
                innen->RechtsNachLinks = true;
                tief->InvalidateVisual();
            }},
        {"verborgen", [&] { links->SetVisibility(Visibility::Hidden); }},
        {"wieder sichtbar", [&] { links->SetVisibility(Visibility::Visible); }},
        {"neues Kind", [&] {
             auto neu = NeuerKasten(12, 12, {255, 0, 0, 0});
             rtl->Fuege(neu);
             Platziere(*neu, -20, 30);
         }},
    };
    for (const auto& [name, schritt] : schritte) {
        schritt();
        const Rect s = wurzel->NimmSchmutzBereich();
        ASSERT_FALSE(s.IsEmpty()) << name;
        const int l = std::max(0, static_cast<int>(std::floor(s.X))), o = std::max(0, static_cast<int>(std::floor(s.Y)));
        const int r = std::min(kB, static_cast<int>(std::ceil(s.Right()))), u = std::min(kH, static_cast<int>(std::ceil(s.Bottom())));
        const Raster::PixelRechteck bereich{l, o, r - l, u - o};
        const Rect b{static_cast<double>(l), static_cast<double>(o), static_cast<double>(r - l), static_cast<double>(u - o)};
        male(bild, bereich, &b);
        male(voll, voll.Gesamt(), nullptr);
        int falsch = 0;
        for (int y = o; y < u; ++y) {
            for (int x = l; x < r; ++x) {
                const auto i = static_cast<std::size_t>(y * kB + x);
                falsch += bild.Pixel()[i] != voll.Pixel()[i];
            }
        }
        EXPECT_EQ(falsch, 0) << name << " in " << b.ToString();
    }

    // A visual outside the area is not even recorded; inside it is.
    const int vorher = fern->Zeichnungen;
    fern->InvalidateVisual();
    const Rect abseits{0, 0, 20, 20}, dort{135, 0, 20, 20};
    male(bild, {0, 0, 20, 20}, &abseits);
    EXPECT_EQ(fern->Zeichnungen, vorher);
    male(bild, {135, 0, 20, 20}, &dort);
    EXPECT_EQ(fern->Zeichnungen, vorher + 1);
}

// The walk keeps its own copies of these properties: each change, and a
// clear back to the default, shows in the next frame.
TEST(Visual, frame_follows_opacity_clip_and_clip_to_bounds_changes)
{
    auto wurzel = NeuerKasten(40, 20, {255, 255, 255, 255}), kind = NeuerKasten(10, 10, {255, 0, 0, 255});
    auto ueber = NeuerKasten(10, 10, {255, 255, 0, 0});
    Platziere(*wurzel, 0, 0);
    wurzel->Fuege(kind);
    Platziere(*kind, 0, 0);
    kind->Fuege(ueber);
    Platziere(*ueber, 15, 0);  // outside kind
    Graphics::DrawingContext kontext;
    const auto liste = Graphics::DrawingList::CreateReusable();
    Raster::Rasterisierer raster;
    Raster::PixelFlaeche bild(40, 20);
    // The pixels at the middle of kind and of ueber.
    const auto male = [&] {
        kontext.Open(liste);
        wurzel->Zeichne(&kontext);
        kontext.Close();
        raster.Zeichne(liste.get(), &bild, bild.Gesamt(), 1);
        return std::pair{bild.Pixel()[5 * 40 + 5], bild.Pixel()[5 * 40 + 20]};
    };
    constexpr std::uint32_t kWeiss = 0xffffffffu, kBlau = 0xff0000ffu, kRot = 0xffff0000u;
    EXPECT_EQ(male(), std::pair(kBlau, kRot));
    kind->SetOpacity(0);
    EXPECT_EQ(male(), std::pair(kWeiss, kWeiss));
    kind->ClearValue(Visual::OpacityProperty());
    kind->SetClipToBounds(true);
    EXPECT_EQ(male(), std::pair(kBlau, kWeiss));
    kind->ClearValue(Visual::ClipToBoundsProperty());
    kind->SetClip(Graphics::PathGeometry::Rectangle(15, 0, 10, 10));
    EXPECT_EQ(male(), std::pair(kWeiss, kRot));
    kind->ClearValue(Visual::ClipProperty());
    EXPECT_EQ(male(), std::pair(kBlau, kRot));
}

TEST(Visual, hit_test_honours_visibility_opacity_transform_and_edges)
{
    auto wurzel = NeuerKasten(100, 100), kind = NeuerKasten(20, 20);
    Platziere(*wurzel, 0, 0);
    wurzel->Fuege(kind);
    Platziere(*kind, 10, 10);
    EXPECT_EQ(wurzel->HitTest(15, 15), kind);
    EXPECT_EQ(wurzel->HitTest(30, 15), wurzel);  // x = render width is outside
    EXPECT_EQ(wurzel->HitTest(29.99, 15), kind);
    EXPECT_EQ(wurzel->HitTest(NAN, 1), nullptr);
    kind->SetRenderTransform(Matrix::CreateScale(0, 1));
    EXPECT_EQ(wurzel->HitTest(10, 15), wurzel);
    kind->ClearValue(Visual::RenderTransformProperty());
    for (Visibility v : {Visibility::Hidden, Visibility::Collapsed}) {
        kind->SetVisibility(v);
        EXPECT_EQ(wurzel->HitTest(15, 15), wurzel);
    }
    kind->SetVisibility(Visibility::Visible);
    kind->SetIsHitTestVisible(false);
    EXPECT_EQ(wurzel->HitTest(15, 15), wurzel);
}

// A hit test used to visit every element; now subtrees whose drawn extent
// misses the point are skipped, and what a subtree draws beyond its root
// (an overflowing child, a render transform) is still found.
TEST(Visual, hit_test_skips_subtrees_the_point_misses_and_finds_overflowing_ones)
{
    auto wurzel = NeuerKasten(1000, 10);
    Platziere(*wurzel, 0, 0);
    int besucht = 0;
    for (int i = 0; i < 1000; ++i) {
        auto spalte = NeuerKasten(1, 10), zelle = NeuerKasten(1, 5);
        spalte->BeimTreffen = zelle->BeimTreffen = [&besucht](Kasten&) { ++besucht; };
        wurzel->Fuege(spalte);
        Platziere(*spalte, i, 0);
        spalte->Fuege(zelle);
        Platziere(*zelle, 0, 5);
    }
    Visual* mitte = wurzel->GetVisualChild(500);
    EXPECT_EQ(wurzel->HitTest(500.5, 7).get(), mitte->GetVisualChild(0));
    EXPECT_EQ(wurzel->HitTest(500.5, 2).get(), mitte);
    EXPECT_LE(besucht, 4);

    // A child placed outside its small parent, then moved by a transform.
    auto eltern = NeuerKasten(10, 10), kind = NeuerKasten(10, 10);
    auto oben = NeuerKasten(300, 300);
    Platziere(*oben, 0, 0);
    oben->Fuege(eltern);
    Platziere(*eltern, 0, 0);
    eltern->Fuege(kind);
    Platziere(*kind, 50, 50);
    EXPECT_EQ(oben->HitTest(55, 55), kind);
    kind->SetRenderTransform(Matrix::CreateTranslation(100, 0));
    EXPECT_EQ(oben->HitTest(155, 55), kind);
    EXPECT_EQ(oben->HitTest(55, 55), oben);
    eltern->SetRenderTransform(Matrix::CreateTranslation(0, 100));
    EXPECT_EQ(oben->HitTest(155, 155), kind);
    EXPECT_EQ(oben->HitTest(5, 105), eltern);
    // A clip on the parent still cuts the child off.
    eltern->SetClip(Graphics::PathGeometry::Rectangle(0, 0, 10, 10));
    EXPECT_EQ(oben->HitTest(155, 155), oben);
}

TEST(Visual, right_to_left_under_left_to_right_is_mirrored_once)
{
    auto wurzel = NeuerKasten(100, 50), rtl = NeuerKasten(40, 20), innen = NeuerKasten(10, 10);
    Platziere(*wurzel, 0, 0);
    wurzel->Fuege(rtl);
    rtl->RechtsNachLinks = innen->RechtsNachLinks = true;
    Platziere(*rtl, 10, 0);
    rtl->Fuege(innen);
    Platziere(*innen, 0, 0);
    EXPECT_TRUE(rtl->Gespiegelt());
    EXPECT_FALSE(innen->Gespiegelt());
    EXPECT_TRUE(innen->AufSchirmGespiegelt());
    // The inner box at x 0 of its right-to-left parent shows at its right edge.
    EXPECT_EQ(innen->LokalZuWurzel().Transform(0, 0), (Graphics::Point{50, 0}));
    EXPECT_EQ(wurzel->HitTest(45, 5), innen);
}

// Handlers and renders that take the element they run for out of the tree
// touch no freed memory: snapshots and hit-test walks hold their elements.
TEST(Visual, render_and_hit_test_survive_removal_of_their_own_subtree)
{
    auto wurzel = NeuerKasten(100, 100);
    Platziere(*wurzel, 0, 0);
    for (int runde = 0; runde < 2; ++runde) {
        auto eltern = NeuerKasten(50, 50), kind = NeuerKasten(10, 10);
        wurzel->Fuege(eltern);
        Platziere(*eltern, 0, 0);
        eltern->Fuege(kind);
        Platziere(*kind, 0, 0);
        Visual* w = wurzel.get();
        std::function<void(Kasten&)> entferne = [w](Kasten& k) {
            if (auto* e = k.VisualParent()) {
                auto* oben = e->VisualParent();
                if (oben == w)
                    oben->RemoveVisualChild(e);
            }
        };
        (runde == 0 ? kind->BeimZeichnen : kind->BeimTreffen) = entferne;
        std::weak_ptr<Kasten> schwach = kind;
        eltern.reset();
        kind.reset();
        if (runde == 0) {
            Graphics::DrawingContext dc;
            wurzel->Zeichne(&dc);
            dc.Close();
        } else {
            // The removed box is still the hit; the walk held it.
            auto treffer = wurzel->HitTest(5, 5);
            EXPECT_TRUE(treffer && treffer != wurzel);
            treffer.reset();
        }
        EXPECT_TRUE(schwach.expired());
        EXPECT_EQ(wurzel->VisualChildrenCount(), 0);
    }
}

TEST(Visual, failing_render_leaves_no_valid_drawing_and_restores_thread_state)
{
    auto wurzel = NeuerKasten(10, 10, {255, 1, 2, 3});
    Platziere(*wurzel, 0, 0);
    bool wirf = true;
    wurzel->BeimZeichnen = [&](Kasten&) {
        if (wirf)
            throw std::runtime_error("kaputt");
    };
    Graphics::DrawingContext dc;
    wurzel->SetOpacity(0.5);
    EXPECT_THROW(wurzel->Zeichne(&dc), std::runtime_error);
    wirf = false;
    // The pushes were popped on the way out, so the target closes; the next
    // pass records again with a fresh context.
    EXPECT_NO_THROW(dc.Close());
    wurzel->Zeichne(&dc);
    dc.Close();
    EXPECT_EQ(wurzel->Zeichnungen, 2);
    wurzel->Zeichne(&dc);
    dc.Close();
    EXPECT_EQ(wurzel->Zeichnungen, 2);
}

}
}
