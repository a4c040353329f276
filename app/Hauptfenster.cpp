#include "app/Hauptfenster.h"

#include "app/Baumknoten.h"
#include "base/Exception.h"
#include "mailmodel/KontoVerwaltung.h"
#include "mailmodel/Postfach.h"
#include "ui/controls/text/TextBlock.h"

namespace Zerant::Mail::Client {

Hauptfenster::Hauptfenster(std::shared_ptr<Modell::Postfach> postfach, std::optional<UI::SystemDarstellung> darstellung,
    Uhr uhr, std::shared_ptr<Modell::AutoArchivSpeicher> regeln, std::shared_ptr<Modell::KontoVerwaltung> verwaltung)
    : m_postfach(std::move(postfach))
    , m_darstellung(std::move(darstellung))
    , m_uhr(std::move(uhr))
    , m_regeln(std::move(regeln))
    , m_verwaltung(std::move(verwaltung))
{
    if (!m_postfach)
        throw ArgumentNullException("postfach");
    if (!m_uhr)
        m_uhr = [] { return DateTime::Now(); };
}

Hauptfenster::~Hauptfenster() = default;

void Hauptfenster::NachErzeugung()
{
    Window::NachErzeugung();
}

std::string Hauptfenster::Status() const
{
    return m_status ? m_status->Text() : std::string();
}

void Hauptfenster::SetStatus(const std::string& text)
{
    if (m_status)
        m_status->SetText(text);
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueKopf()
{
    return nullptr;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueMenueband()
{
    return nullptr;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueNavigation()
{
    return nullptr;
}

std::shared_ptr<UI::FrameworkElement> Hauptfenster::BaueStatusleiste()
{
    return nullptr;
}

void Hauptfenster::ZeigeBereich(std::int32_t) {}

std::shared_ptr<UI::TextBlock> Hauptfenster::Kopfschalter(const std::string&)
{
    return nullptr;
}

std::shared_ptr<UI::Border> Hauptfenster::Flaeche(
    const std::shared_ptr<UI::UIElement>&, double, double, double, double)
{
    return nullptr;
}

std::shared_ptr<UI::TextBlock> Hauptfenster::Leer(const std::string&)
{
    return nullptr;
}

void Hauptfenster::Aufgefrischt() {}

void Hauptfenster::Nebenher(asio::awaitable<void>) {}

asio::awaitable<std::optional<std::string>> Hauptfenster::FrageName(std::string, std::string)
{
    co_return std::nullopt;
}

}
