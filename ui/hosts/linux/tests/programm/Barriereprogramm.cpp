// Test-only: a window for the accessibility bridge's bus test. A button
// "Neue E-Mail" opens a compose frame; a multi-line text box, a password
// field, a list of folders, a button whose name holds a lone surrogate, and
// buttons that add a list row, remove a panel and replace the text, so the
// test sees every kind of change a caching client must follow. With
// "--bank <buttons> <rows>" it is the accessibility benchmark's window
// instead: that many buttons and list rows and a text box of 65,536
// characters.
#include "ui/accessibility/AutomationDaten.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Window.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/controls/text/tests/TextSchriften.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/hosts/linux/ZerantApp.h"

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

using namespace Zerant::UI;

namespace {

// Each call gives a new button whose content is the text wrapped in an Objekt. No handler is
// attached here: the callers that need a click add one themselves, the others get an inert button.
std::shared_ptr<Button> Knopf(const std::string& text)
{
    auto b = Neu<Button>();
    b->SetContent(Objekt::Von(text));
    b->SetHorizontalAlignment(HorizontalAlignment::Left);
    b->SetMargin(Thickness{ 8, 4, 0, 0 });
    return b;
}

// 1,024 lines of 64 characters (one two-byte), the last without a line break.
std::string Banktext()
{
    // The text comes to 1,024 × 64 = 65,536 characters but 66,560 bytes, since every line holds
    // one ü that takes two bytes. Keep the two counts apart when changing a number here.
    std::string text;
    for (int zeile = 0; zeile < 1024; ++zeile) {
        // Without padding a line is 39 bytes long for a one-digit number and 42 for a four-digit
        // one, so the filling below adds only spaces.
        std::string z = "Zeile " + std::to_string(zeile) + " eins zwei drei vier f\xC3\xBCnf sechs";
        while (z.size() < 65)
            z += ' ';
        // resize counts bytes. The cut at 64 takes off one padding space and cannot split the ü,
        // which lies far in front of it. 64 bytes are 63 characters here.
        z.resize(64);
        text += z;
        // The 64th character of a line is its line break. The last line gets a space instead, so
        // that it is as long as the others and no empty line follows it.
        text += zeile == 1023 ? ' ' : '\n';
    }
    return text;
}

// The window's size in elements comes from the two counts alone. A count of zero or less skips its
// loop and leaves that panel or list empty, while the text box has its full text either way.
class Bankanwendung final : public ZerantAnwendung {
public:
    Bankanwendung(int knoepfe, int zeilen) : m_knoepfe(knoepfe), m_zeilen(zeilen) {}
    void BeimStart(IZerantHost&) override {}

    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        m_haupt = Neu<Window>();
        m_haupt->SetTitle("Zerant Bank");
        m_haupt->SetWidth(1000);
        m_haupt->SetHeight(700);
        // The test fonts are applied only when they can be had; otherwise the window keeps the
        // fonts it was made with.
        if (Test::TestSchriften())
            Test::MitTestSchriften(*m_haupt);
        auto reihe = Neu<StackPanel>();
        reihe->SetOrientation(Orientation::Horizontal);
        auto knoepfe = Neu<StackPanel>();
        for (int i = 0; i < m_knoepfe; ++i)
            knoepfe->FuegeHinzu(Knopf("Knopf " + std::to_string(i)));
        reihe->FuegeHinzu(knoepfe);

        auto liste = Neu<ListBox>();
        liste->Automation().SetName("Nachrichten");
        liste->SetWidth(300);
        liste->SetHeight(680);
        for (int i = 0; i < m_zeilen; ++i)
            liste->Items().Add(Objekt::Von("Nachricht " + std::to_string(i)));
        reihe->FuegeHinzu(liste);

        auto text = Neu<TextBox>();
        text->SetAcceptsReturn(true);
        text->SetWidth(500);
        text->SetHeight(680);
        text->Automation().SetName("Nachricht");
        text->SetText(Banktext());
        reihe->FuegeHinzu(text);

        // The cast settles what the Objekt is made from: a pointer to UIElement, not one to
        // StackPanel. The other windows here set their content the same way.
        m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(reihe)));
        return m_haupt;
    }

private:
    int m_knoepfe;
    int m_zeilen;
    // Shared with the caller of ErzeugeHauptfenster, so the window lives at least as long as the
    // application object unless this is set again.
    std::shared_ptr<Window> m_haupt;
};

// The click handlers capture this and reach the elements through the members, so the application
// object must outlive every click on its window.
class Barriereanwendung final : public ZerantAnwendung {
public:
    void BeimStart(IZerantHost&) override {}

    std::shared_ptr<Window> ErzeugeHauptfenster() override
    {
        m_haupt = Neu<Window>();
        m_haupt->SetTitle("Zerant Barriere");
        m_haupt->SetWidth(420);
        m_haupt->SetHeight(460);
        if (Test::TestSchriften())
            Test::MitTestSchriften(*m_haupt);
        auto stapel = Neu<StackPanel>();

        auto neu = Knopf("Neue E-Mail");
        // Each click builds a new compose window with a single text box named "Betreff". The main
        // window is already in m_haupt by then, so it can be set as the owner before the new one
        // is shown.
        neu->AddHandler<RoutedEventArgs>(ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) {
            auto verfassen = Neu<Window>();
            verfassen->SetTitle("Neue E-Mail");
            verfassen->SetWidth(300);
            verfassen->SetHeight(200);
            if (Test::TestSchriften())
                Test::MitTestSchriften(*verfassen);
            auto betreff = Neu<TextBox>();
            betreff->Automation().SetName("Betreff");
            verfassen->SetContent(Objekt(std::static_pointer_cast<UIElement>(betreff)));
            verfassen->SetOwner(m_haupt);
            verfassen->Show();
            // The local pointer ends with the handler, and this member holds the window beyond it.
            // A second click puts the newer window here and lets go of this reference to the
            // earlier one.
            m_verfassen = verfassen;
        });
        stapel->FuegeHinzu(neu);

        m_text = Neu<TextBox>();
        m_text->SetAcceptsReturn(true);
        m_text->SetWidth(300);
        m_text->SetHeight(60);
        m_text->SetHorizontalAlignment(HorizontalAlignment::Left);
        m_text->Automation().SetName("Nachricht");
        // The text has 32 characters, 33 UTF-16 units and 36 bytes in UTF-8: the ü takes two
        // bytes, the emoji four bytes and two units. An offset counted in the wrong unit is
        // therefore off after the ü or the emoji.
        m_text->SetText("eins zwei drei\nvier f\xC3\xBCnf \xF0\x9F\x98\x80 sechs");
        stapel->FuegeHinzu(m_text);

        auto kennwort = Neu<PasswordBox>();
        kennwort->SetWidth(200);
        kennwort->SetHorizontalAlignment(HorizontalAlignment::Left);
        kennwort->Automation().SetName("Kennwort");
        kennwort->SetPassword(u"geheim");
        stapel->FuegeHinzu(kennwort);

        m_liste = Neu<ListBox>();
        m_liste->Automation().SetName("Ordner");
        m_liste->SetWidth(200);
        m_liste->SetHorizontalAlignment(HorizontalAlignment::Left);
        for (const char* ordner : { "Posteingang", "Entwürfe", "Gesendet" })
            m_liste->Items().Add(Objekt::Von(std::string(ordner)));
        stapel->FuegeHinzu(m_liste);

        // A name with a lone surrogate, as a careless peer might hand it over.
        auto kaputt = Knopf("Kaputt");
        // The bytes ED A0 80 are what U+D800 would be in UTF-8, which does not allow surrogates.
        // Only the automation name holds them; the button's content stays "Kaputt".
        kaputt->Automation().SetName("Kaputt \xED\xA0\x80 Name");
        stapel->FuegeHinzu(kaputt);

        m_tafel = Neu<StackPanel>();
        m_tafel->Automation().SetName("Tafel");
        m_tafel->FuegeHinzu(Knopf("In der Tafel"));
        stapel->FuegeHinzu(m_tafel);

        auto zeile = Knopf("Zeile hinzufügen");
        // Every click appends one more row with the same text: the list grows from three rows to
        // four, then five, and from the second click on it holds equal entries.
        zeile->AddHandler<RoutedEventArgs>(ButtonBase::ClickEvent(),
            [this](UIElement&, RoutedEventArgs&) { m_liste->Items().Add(Objekt::Von(std::string("Archiv"))); });
        stapel->FuegeHinzu(zeile);
        auto weg = Knopf("Tafel entfernen");
        // stapel is a local of the enclosing method and has to be captured. m_tafel still holds
        // the panel after the removal, so the raw pointer given to Remove stays valid on later
        // clicks.
        weg->AddHandler<RoutedEventArgs>(ButtonBase::ClickEvent(), [this, stapel](UIElement&, RoutedEventArgs&) {
            stapel->Children().Remove(m_tafel.get());
        });
        stapel->FuegeHinzu(weg);
        auto ersetze = Knopf("Text ersetzen");
        ersetze->AddHandler<RoutedEventArgs>(
            ButtonBase::ClickEvent(), [this](UIElement&, RoutedEventArgs&) { m_text->SetText("neuer Text"); });
        stapel->FuegeHinzu(ersetze);

        m_haupt->SetContent(Objekt(std::static_pointer_cast<UIElement>(stapel)));
        return m_haupt;
    }

private:
    std::shared_ptr<Window> m_haupt;
    // Null until "Neue E-Mail" is clicked for the first time.
    std::shared_ptr<Window> m_verfassen;
    std::shared_ptr<TextBox> m_text;
    std::shared_ptr<ListBox> m_liste;
    std::shared_ptr<StackPanel> m_tafel;
};

}

// Only "--bank" with exactly two further arguments opens the benchmark window; "--bank 200" alone
// opens the ordinary one. atoi turns an argument that is not a number into 0. A std::exception
// that gets this far is written to stderr and gives exit code 1.
int main(int argc, char** argv)
{
    try {
        if (argc == 4 && std::string_view(argv[1]) == "--bank")
            return ZerantApp::Starte(
                std::make_shared<Bankanwendung>(std::atoi(argv[2]), std::atoi(argv[3])), Hostwahl::Aktuell());
        return ZerantApp::Starte(std::make_shared<Barriereanwendung>(), Hostwahl::Aktuell());
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
