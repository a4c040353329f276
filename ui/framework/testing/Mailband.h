/*
 * Assembles a ribbon in the constructor with two helper lambdas: reiter appends a tab and gruppe
 * fills it with a group of buttons. Each button and menu entry gets a click handler that appends
 * its label to klicks, so a test can click and then compare the log; buttons of the tab "Start"
 * can also be looked up by label through start.
 */
#pragma once
// Test-only: the mail client's ribbon (four tabs, their groups and commands,
// the menu "Datei"), built as its main window builds it, with a click log in
// place of the commands' actions.

#include "ui/controls/items/menus/Ribbon.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::UI::Test {

struct Mailband {
    std::shared_ptr<Ribbon> ribbon = Neu<Ribbon>();
    std::shared_ptr<RibbonApplicationMenu> menue = Neu<RibbonApplicationMenu>();
    // Labels of the clicked commands, in order.
    std::vector<std::string> klicks;
    // Label → button, for the first command of each label on "Start".
    std::map<std::string, std::shared_ptr<RibbonButton>> start;

    // The handlers capture this, so the object has to stay at its address while the controls live;
    // the controls shared with a copy would still log into the original.
    explicit Mailband(RibbonDarstellung darstellung = RibbonDarstellung::Vereinfacht)
    {
        ribbon->SetDarstellung(darstellung);
        ribbon->SetMargin({4, 0, 8, 4});
        using Befehle = std::vector<std::pair<std::string, std::string>>;
        const auto gruppe = [this](RibbonTab& tab, const std::string& kopf, const Befehle& befehle) {
            auto g = Neu<RibbonGroup>();
            g->SetHeader(kopf);
            for (const auto& befehl : befehle) {
                const std::string label = befehl.first;
                auto b = Neu<RibbonButton>();
                b->SetLabel(label);
                b->SetIcon(Objekt::Von(befehl.second));
                b->AddHandler(ButtonBase::ClickEvent(), [this, label](UIElement&, RoutedEventArgs&) {
                    klicks.push_back(label);
                });
                // Relies on reiter having set the header before gruppe runs. emplace keeps the
                // earlier button on a repeated label, and "Alle Ordner senden/empfangen" of the
                // second tab stays out of the map, though it logs the same text.
                if (tab.Header() == "Start")
                    start.emplace(label, b);
                g->Items().Add(b);
            }
            tab.Groups().Add(g);
        };
        const auto reiter = [this](const std::string& kopf) {
            auto t = Neu<RibbonTab>();
            t->SetHeader(kopf);
            ribbon->Tabs().Add(t);
            return t;
        };
        auto s = reiter("Start");
        gruppe(*s, "Neu", {{"Neue E-Mail", "✉"}});
        gruppe(*s, "Löschen", {{"Löschen", "🗑"}, {"Archivieren", "🗄"}});
        gruppe(*s, "Verschieben", {{"Verschieben", "📁"}});
        gruppe(*s, "Antworten", {{"Antworten", "↩"}, {"Allen antworten", "↩↩"}, {"Weiterleiten", "→"}});
        gruppe(*s, "Kategorien", {{"Ungelesen/Gelesen", "✉"}, {"Zur Nachverfolgung", "⚑"}});
        gruppe(*s, "Senden/Empfangen", {{"Alle Ordner senden/empfangen", "⟳"}});
        auto se = reiter("Senden/Empfangen");
        gruppe(*se, "Senden und Empfangen",
            {{"Alle Ordner senden/empfangen", "⟳"}, {"Ordner aktualisieren", "⟳"}, {"Alle senden", "➤"}});
        auto a = reiter("Ansicht");
        gruppe(*a, "Filter", {{"Alle", "≡"}, {"Ungelesen", "✉"}});
        auto h = reiter("Hilfe");
        gruppe(*h, "Hilfe", {{"Über Zerant.Mail", "ⓘ"}});

        menue->SetHeader("Datei");
        for (const char* eintrag : {"Konto hinzufügen …", "PST-Datendatei öffnen …",
                 "Konto als PST-Datendatei speichern …", "Datendatei komprimieren", "Auto-Archiv …", "Beenden"}) {
            auto m = Neu<RibbonApplicationMenuItem>();
            m->SetHeader(eintrag);
            // An owned string for the handler to copy, so the log does not depend on the loop's
            // pointer.
            const std::string text = eintrag;
            // Shares the log with the ribbon buttons: clicking "Löschen" and then "Beenden" leaves
            // those two strings in that order.
            m->AddHandler(ButtonBase::ClickEvent(), [this, text](UIElement&, RoutedEventArgs&) {
                klicks.push_back(text);
            });
            menue->Items().Add(m);
        }
        ribbon->SetApplicationMenu(menue);
    }
};

}
