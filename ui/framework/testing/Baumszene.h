/*
 * Builds two folder trees from the same code and puts them in a two-column grid, which can be used
 * alone or as the content of a window. Inhalt calls Baum once per column and stores the views, so
 * Baeume holds null pointers until Inhalt or Hauptfenster has run. The check box variant differs
 * in its data, not in its structure: extra binding paths tell the view where to find the tick and
 * the lock.
 */
#pragma once
// Test-only: the folder tree scene. Two tree views side by side over the
// same kind of mail folders: on the left two accounts, the first expanded
// down to its inbox's folders with "Rechnungen" selected, the second
// collapsed, and an expanded archive; on the right the same with check
// boxes (ticked, clear and indeterminate) and "Gesendet" locked. Closing
// the window ends the scene.

#include "ui/controls/basic/Window.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/items/tree/tests/Ordnerbaum.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/Grid.h"
#include "ui/framework/styling/ControlTemplate.h"
#include "ui/framework/testing/Szenen.h"

#include <array>
#include <memory>
#include <string>

namespace Zerant::UI::Test {

class Baumszene final : public Szene {
public:
    static constexpr const char* kName = "baum";
    static constexpr const char* kTitel = "Zerant – Ordner";
    static constexpr std::int32_t kBreite = 480;
    static constexpr std::int32_t kHoehe = 280;

    // The two trees in their grid, without a window.
    std::shared_ptr<UIElement> Inhalt()
    {
        auto raster = Neu<Grid>();
        for (int i = 0; i < 2; ++i) {
            raster->ColumnDefinitions().Add(std::make_shared<ColumnDefinition>());
            // A reference to the array slot, so the view placed in the grid is also the one Baeume
            // returns.
            auto& baum = m_baeume[static_cast<std::size_t>(i)];
            baum = Baum(i == 1);
            Grid::SetColumn(*baum, i);
            raster->FuegeHinzu(baum);
        }
        if (TestSchriften())
            MitTestSchriften(*raster);
        return std::static_pointer_cast<UIElement>(raster);
    }

    std::shared_ptr<Window> Hauptfenster() override
    {
        m_haupt = Neu<Window>();
        m_haupt->SetTitle(kTitel);
        m_haupt->SetWidth(kBreite);
        m_haupt->SetHeight(kHoehe);
        m_haupt->SetContent(Objekt(Inhalt()));
        // Captures this, so the scene must still exist when the window closes. Beendet may be
        // unset.
        m_haupt->Closed().Add([this](Window&) {
            if (Beendet)
                Beendet("geschlossen");
        });
        return m_haupt;
    }
    void Gezeigt() override {}

    // Plain, with check boxes.
    const std::array<std::shared_ptr<TreeView>, 2>& Baeume() const noexcept { return m_baeume; }

private:
    // Works from data to view: folders first, then the paths that read them, then the view, and
    // the selection last, when the items are there to be selected.
    std::shared_ptr<TreeView> Baum(bool haken)
    {
        auto wurzeln = std::make_shared<ObservableCollection>();
        auto privat = NeuerOrdner("Privat");
        privat->offen = true;
        auto eingang = privat->Neu("Posteingang");
        eingang->offen = true;
        auto rechnungen = eingang->Neu("Rechnungen");
        // Neu returns the new child, so the chained call puts 2026 below Reisen and not below the
        // inbox.
        eingang->Neu("Reisen")->Neu("2026");
        privat->Neu("Entwürfe");
        auto gesendet = privat->Neu("Gesendet");
        privat->Neu("Papierkorb");
        auto arbeit = NeuerOrdner("Arbeit");
        arbeit->Neu("Posteingang");
        arbeit->Neu("Gesendet");
        auto archiv = NeuerOrdner("Archiv");
        archiv->offen = true;
        archiv->Neu("2024");
        archiv->Neu("2025");
        for (const auto& o : {privat, arbeit, archiv})
            wurzeln->Add(o);

        auto daten = Ordnerdaten();
        if (haken) {
            // Has a setter beside the getter, so a click in the view can write back to the folder.
            // The lock below has just a getter.
            daten->Haken = BindingPath::Stufe<Ordner, std::optional<bool>>(
                "Haken", [](Ordner& o) { return o.haken; },
                [](Ordner& o, const std::optional<bool>& v) { o.haken = v; });
            daten->Sperre = BindingPath::Stufe<Ordner, std::optional<std::string>>(
                "Sperre", [](Ordner& o) { return o.sperre; });
            // Ticks are set by hand on parents and children alike and have to agree. The inbox is
            // indeterminate because Rechnungen is ticked and Reisen is not, and that carries up to
            // Privat. Archiv is ticked because both its years are.
            privat->haken = std::nullopt;
            eingang->haken = std::nullopt;
            rechnungen->haken = true;
            gesendet->haken = true;
            // The lock is a text, not a flag: a folder with a text is locked, and the text gives
            // the reason.
            gesendet->sperre = "Vom Server verwaltet";
            archiv->haken = true;
            // The cast is unchecked, so the children must be Ordner objects.
            for (const Objekt& k : *archiv->kinder)
                std::static_pointer_cast<Ordner>(k.AlsObjekt())->haken = true;
        }
        auto baum = Neu<TreeView>();
        baum->SetItemTemplate(std::make_shared<const DataTemplate>([](const Objekt& knoten) {
            auto text = Neu<TextBlock>();
            text->SetText(std::static_pointer_cast<Ordner>(knoten.AlsObjekt())->name);
            return text;
        }));
        baum->SetBaum(daten);
        baum->SetItemsSource(wurzeln);
        baum->Auswaehlen(rechnungen);
        // Keeps the folders for as long as the scene lives. Calling Inhalt again adds two more
        // collections and drops none.
        m_ordner.push_back(wurzeln);
        return baum;
    }

    std::shared_ptr<Window> m_haupt;
    std::array<std::shared_ptr<TreeView>, 2> m_baeume;
    std::vector<std::shared_ptr<ObservableCollection>> m_ordner;
};

}
