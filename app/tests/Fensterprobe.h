#pragma once
// Test-only: a main window over a given mailbox on the headless host, with
// the dispatcher turned by hand: find elements and ribbon commands, click
// them, and answer the message boxes and dialogs the window opens.

#include "app/Hauptfenster.h"
#include "mailmodel/Konto.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "mailmodel/Postfach.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/Meldungsfenster.h"
#include "ui/controls/basic/Meldungskarte.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/items/menus/Ribbon.h"
#include "ui/controls/items/menus/RibbonGroup.h"
#include "ui/controls/items/tree/TreeView.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/core/Dispatcher.h"
#include "ui/core/Uhr.h"
#include "ui/framework/tree/Visual.h"
#include "ui/hosts/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zerant::Mail::Client::Probe {

// A clock the test moves for the dispatcher's timers.
struct Testuhr final : UI::Uhr {
    std::int64_t jetzt = 1000;
    std::int64_t Jetzt() override { return jetzt; }
    void WeckeUm(std::int64_t, UI::Dispatcher&) override {}
    void Loese(UI::Dispatcher&) override {}
};

// Tuesday, 5 March 2024, 14:30 local time: the clock of the window's lists.
inline DateTime Probezeit()
{
    return DateTime(2024, 3, 5, 14, 30, 0, 0, DateTimeKind::Local);
}

class Fensterprobe {
public:
    struct Optionen {
        std::shared_ptr<Modell::KontoVerwaltung> verwaltung;
        std::shared_ptr<Modell::AutoArchivSpeicher> regeln;
        bool zeigen = true;
    };

    explicit Fensterprobe(std::shared_ptr<Modell::Postfach> postfach, Optionen optionen)
        : postfach(std::move(postfach))
    {
        fenster = UI::Neu<Hauptfenster>(this->postfach, host.LeseSystemDarstellung(), [] { return Probezeit(); },
            optionen.regeln, optionen.verwaltung);
        if (optionen.zeigen) {
            fenster->Show(host);
            Turns();
        }
    }
    explicit Fensterprobe(std::shared_ptr<Modell::Postfach> postfach)
        : Fensterprobe(std::move(postfach), Optionen {})
    {
    }

    ~Fensterprobe()
    {
        if (fenster && !fenster->IstGeschlossen())
            fenster->Close();
        Turns();
        fenster.reset();
        Turns();
        dispatcher->Dispose();
    }

    Fensterprobe(const Fensterprobe&) = delete;
    Fensterprobe& operator=(const Fensterprobe&) = delete;

    // Runs the dispatcher until it has nothing left (timers aside).
    void Turns(int hoechstens = 1000)
    {
        for (int i = 0; i < hoechstens && dispatcher->Abarbeiten() > 0; ++i) {
        }
    }
    // One turn only.
    int Turn() { return dispatcher->Abarbeiten(); }
    // Moves the timer clock on and lets due timers fire.
    void Warte(std::int64_t ms)
    {
        uhr->jetzt += ms;
        dispatcher->WeckePruefung();
        Turns();
    }

    // The ribbon command with the label on the first tab that has it.
    std::shared_ptr<UI::RibbonButton> Befehl(const std::string& label, const std::string& tab = {}) const
    {
        UI::Ribbon& band = *fenster->Menueband();
        for (std::int32_t t = 0; t < band.Tabs().Count(); ++t) {
            const auto& reiter = band.Tabs()[t];
            if (!tab.empty() && reiter->Header() != tab)
                continue;
            for (std::int32_t g = 0; g < reiter->Groups().Count(); ++g) {
                auto& items = reiter->Groups()[g]->Items();
                for (std::int32_t i = 0; i < items.Count(); ++i) {
                    auto knopf = std::dynamic_pointer_cast<UI::RibbonButton>(items[i]);
                    if (knopf && knopf->Label() == label)
                        return knopf;
                }
            }
        }
        return nullptr;
    }

    static void Klicke(UI::ButtonBase& knopf) { knopf.OnClick(); }

    // Every element of the type below the root, in tree order.
    template <typename T>
    static std::vector<std::shared_ptr<T>> Alle(const UI::Visual& wurzel)
    {
        std::vector<std::shared_ptr<T>> gefunden;
        const std::function<void(const UI::Visual&)> gehe = [&](const UI::Visual& v) {
            for (std::int32_t i = 0; i < v.VisualChildrenCount(); ++i) {
                UI::Visual* kind = v.GetVisualChild(i);
                if (!kind)
                    continue;
                if (auto* t = dynamic_cast<T*>(kind))
                    gefunden.push_back(std::static_pointer_cast<T>(t->shared_from_this()));
                gehe(*kind);
            }
        };
        gehe(wurzel);
        return gefunden;
    }

    // The texts of every text block below the root, in tree order.
    static std::vector<std::string> Texte(const UI::Visual& wurzel)
    {
        std::vector<std::string> texte;
        for (const auto& block : Alle<UI::TextBlock>(wurzel))
            texte.push_back(block->Text());
        return texte;
    }

    // The texts the user can see below the root: collapsed parts, such as
    // containers a list keeps for reuse, left out.
    static std::vector<std::string> SichtbareTexte(const UI::Visual& wurzel)
    {
        std::vector<std::string> texte;
        const std::function<void(const UI::Visual&)> gehe = [&](const UI::Visual& v) {
            for (std::int32_t i = 0; i < v.VisualChildrenCount(); ++i) {
                UI::Visual* kind = v.GetVisualChild(i);
                if (!kind || kind->Visibility() != UI::Visibility::Visible)
                    continue;
                if (auto* t = dynamic_cast<UI::TextBlock*>(kind))
                    texte.push_back(t->Text());
                gehe(*kind);
            }
        };
        gehe(wurzel);
        return texte;
    }

    // The window shown last among those the main window owns, or none.
    std::shared_ptr<UI::Window> Dialog() const
    {
        const auto besessen = fenster->OwnedWindows();
        for (auto it = besessen.rbegin(); it != besessen.rend(); ++it) {
            if ((*it)->IstGezeigt())
                return *it;
        }
        return nullptr;
    }

    // The open message box's text, or "" without one.
    std::string Meldung() const
    {
        const auto box = std::dynamic_pointer_cast<UI::Meldungsfenster>(Dialog());
        return box ? box->Karte()->Text() : std::string();
    }

    // Answers the open message box with a button caption ("Ja", "Nein").
    void Antworte(const std::string& beschriftung)
    {
        const auto box = Dialog();
        ASSERT_NE(box, nullptr);
        for (const auto& knopf : Alle<UI::Button>(*box)) {
            const UI::Objekt inhalt = knopf->Content();
            const std::string* text = inhalt.Als<std::string>();
            if (text && *text == beschriftung) {
                knopf->OnClick();
                Turns();
                return;
            }
        }
        FAIL() << "kein Knopf " << beschriftung;
    }

    // One frame in every window that asked for one: layout realises the rows.
    void Bild()
    {
        const auto fenster = host.Fenster();
        for (const auto& f : fenster)
            f->Takt(m_takt += 16);
        Turns();
    }

    std::shared_ptr<Testuhr> uhr = std::make_shared<Testuhr>();
    std::shared_ptr<UI::Dispatcher> dispatcher = UI::Dispatcher::Erzeuge(uhr);
    UI::HeadlessHost host;
    std::shared_ptr<Modell::Postfach> postfach;
    std::shared_ptr<Hauptfenster> fenster;

private:
    std::int64_t m_takt = 0;
};

// A folder of the account by name, at any depth; none without one.
inline std::shared_ptr<Modell::Mailordner> OrdnerNamens(const Modell::Konto& konto, const std::string& name)
{
    for (const auto& o : konto.AlleOrdner()) {
        if (o->Name() == name)
            return o;
    }
    return nullptr;
}

// A message with the fields the list shows; the body through a loader.
inline std::shared_ptr<Modell::Nachricht> Neue(const std::string& betreff, DateTime datum, bool gelesen = true,
    const std::string& text = {})
{
    auto n = std::make_shared<Modell::Nachricht>();
    n->SetBetreff(betreff);
    n->SetAbsender(Modell::Adresse { "Anna Berg", "anna@example.org" });
    n->SetDatum(datum);
    n->SetGelesen(gelesen);
    n->SetTextLader([text] { return std::optional<std::string>(text); });
    return n;
}

}
