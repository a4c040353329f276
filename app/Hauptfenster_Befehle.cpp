#include "app/Hauptfenster.h"

#include "mailmodel/Konto.h"
#include "mailmodel/Mailordner.h"
#include "mailmodel/Nachricht.h"
#include "ui/controls/items/menus/ContextMenu.h"

namespace Zerant::Mail::Client {

void Hauptfenster::SetzeGelesen(const std::shared_ptr<Modell::Nachricht>&, bool) {}

void Hauptfenster::WechsleGelesen() {}

void Hauptfenster::WechsleKennzeichen() {}

asio::awaitable<void> Hauptfenster::LoescheGewaehlte()
{
    co_return;
}

void Hauptfenster::Verschiebe(const std::shared_ptr<Modell::Nachricht>&, const std::shared_ptr<Modell::Mailordner>&) {}

void Hauptfenster::ZeigeVerschiebemenue(const std::shared_ptr<UI::UIElement>&) {}

void Hauptfenster::Ablegen(const std::shared_ptr<Modell::Mailordner>&, const std::vector<std::shared_ptr<Modell::Nachricht>>&)
{
}

std::shared_ptr<UI::ContextMenu> Hauptfenster::Ordnermenue()
{
    return nullptr;
}

std::shared_ptr<Modell::Mailordner> Hauptfenster::NeuerOrdner(
    const std::shared_ptr<Modell::Konto>&, const std::shared_ptr<Modell::Mailordner>&, const std::string&)
{
    return nullptr;
}

void Hauptfenster::Umbenenne(const std::shared_ptr<Modell::Mailordner>&, const std::string&) {}

void Hauptfenster::LoescheOrdner(const std::shared_ptr<Modell::Mailordner>&) {}

void Hauptfenster::FuegeHinzu(const std::shared_ptr<Modell::Konto>&) {}

}
