/*
 * Fills two combo boxes with the same items and styling in one loop, then gives each its own
 * selection and mode. Hauptfenster must run before Gezeigt, which uses the first box; opening its
 * list there arms m_gewaehlt, and the next closing of the list reports the box's text through
 * Beendet and closes the window.
 */
#pragma once
// Test-only: the combo box scene. A main window with a plain combo box over
// five mail folders, "Entwürfe" selected, and an editable one below it
// showing "Archiv"; once shown, the first box opens its drop-down. Choosing
// a folder answers with its name.

#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ComboBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/testing/Szenen.h"
#include "ui/graphics/Brush.h"

#include <memory>
#include <string>

namespace Zerant::UI::Test {

class Kombinationsszene final : public Szene {
public:
    static constexpr const char* kName = "kombinationsfeld";
    static constexpr const char* kTitel = "Zerant – Kombinationsfeld";
    static constexpr std::int32_t kBreite = 320;
    static constexpr std::int32_t kHoehe = 240;

    std::shared_ptr<Window> Hauptfenster() override
    {
        m_haupt = Neu<Window>();
        m_haupt->SetTitle(kTitel);
        m_haupt->SetWidth(kBreite);
        m_haupt->SetHeight(kHoehe);
        if (TestSchriften())
            MitTestSchriften(*m_haupt);
        auto stapel = Neu<StackPanel>();
        stapel->SetBackground(Farbe(250, 250, 250));
        stapel->SetSpacing(12);
        // Walks the addresses of the members, so the new boxes land in m_liste and m_editierbar
        // themselves and the first box can be told apart by address below.
        for (auto* box : {&m_liste, &m_editierbar}) {
            *box = Neu<ComboBox>();
            ComboBox& b = **box;
            for (const char* ordner : {"Posteingang", "Entwürfe", "Gesendet", "Archiv", "Papierkorb"})
                b.Items().Add(Objekt::Von(std::string(ordner)));
            b.SetWidth(200);
            b.SetHorizontalAlignment(HorizontalAlignment::Left);
            // Only the first box needs a top margin; the stack's spacing of 12 separates the
            // second from it.
            b.SetMargin(Thickness{16, box == &m_liste ? 16.0 : 0.0, 0, 0});
            b.SetBackground(Farbe(255, 255, 255));
            b.SetBorderBrush(Farbe(138, 138, 138));
            b.SetBorderThickness(Thickness{1, 1, 1, 1});
            b.SetPadding(Thickness{8, 4, 8, 4});
            stapel->FuegeHinzu(*box);
        }
        // Indices count from zero and need the items added above: 1 is "Entwürfe", 3 is "Archiv".
        m_liste->SetSelectedIndex(1);
        m_editierbar->SetIsEditable(true);
        m_editierbar->SetSelectedIndex(3);
        m_liste->DropDownClosed().Add([this](ComboBox& b) {
            // Closings before Gezeigt has opened the list are ignored; after that, even a closing
            // with the selection unchanged ends the scene.
            if (!m_gewaehlt)
                return;
            if (Beendet)
                Beendet(b.Text());
            m_haupt->Close();
        });
        m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(stapel)));
        return m_haupt;
    }

    void Gezeigt() override
    {
        m_liste->Focus();
        m_liste->SetIsDropDownOpen(true);
        // Set last, so a close event raised while the list is being opened does not end the scene.
        m_gewaehlt = true;
    }

    const std::shared_ptr<Window>& Fenster() const noexcept { return m_haupt; }
    const std::shared_ptr<ComboBox>& Liste() const noexcept { return m_liste; }

private:
    static std::shared_ptr<const Graphics::Brush> Farbe(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return std::make_shared<Graphics::SolidColorBrush>(Graphics::Color{255, r, g, b});
    }

    std::shared_ptr<Window> m_haupt;
    std::shared_ptr<ComboBox> m_liste;
    std::shared_ptr<ComboBox> m_editierbar;
    bool m_gewaehlt = false;
};

}
