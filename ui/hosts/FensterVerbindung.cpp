/*
 * Opens a host window, binds a content tree to it and splits the host's change reports into
 * separate events for size, state, activity and position. Close requests are passed on with the
 * same argument object, so an answer written by a handler reaches the host. The end of the window
 * is learned from the binding, not from the host, and BeiGeschlossen then undoes the
 * subscriptions.
 */
#include "ui/hosts/FensterVerbindung.h"

#include "base/Exception.h"

#include <cmath>

namespace Zerant::UI {

std::unique_ptr<FensterVerbindung> FensterVerbindung::Oeffne(
    IZerantHost& host, std::shared_ptr<UIElement> fenster, const FensterOptionen& optionen, Systemmenue systemmenue)
{
    if (!fenster)
        throw ArgumentNullException("fenster");
    std::shared_ptr<IHostWindow> hostFenster = host.ErzeugeFenster(optionen);
    try {
        // The window pointer is copied, not moved, because the catch block still needs it to
        // dispose the window.
        return std::make_unique<FensterVerbindung>(hostFenster, std::move(fenster), std::move(systemmenue));
    } catch (...) {
        // A second exception from Dispose is swallowed so that the caller gets the one that made
        // the binding fail.
        try {
            hostFenster->Dispose();
        } catch (...) {
        }
        throw;
    }
}

FensterVerbindung::FensterVerbindung(
    std::shared_ptr<IHostWindow> hostFenster, std::shared_ptr<UIElement> fenster, Systemmenue systemmenue)
    : m_fenster(std::move(hostFenster))
{
    if (!m_fenster)
        throw ArgumentNullException("hostFenster");
    if (!fenster)
        throw ArgumentNullException("fenster");
    m_bindung = std::make_unique<Fensterbindung>(m_fenster, std::move(fenster));
    // After the binding's, so the binding has handled a change before it is reported.
    m_aenderungToken = m_fenster->Geaendert().Add([this](const FensterAenderung& a) { BeiAenderung(a); });
    m_schliessenToken = m_fenster->SchliessenAngefragt().Add([this](SchliessenArgs& a) { m_schliessenAngefragt.Raise(a); });
    m_geschlossenToken = m_bindung->Geschlossen().Add([this] { BeiGeschlossen(); });
    // The menu callback is handed over only if the window has this facet and the callback is not
    // empty. The flag makes BeiGeschlossen clear only what was set here.
    if (auto* menue = dynamic_cast<IHostSystemmenue*>(m_fenster.get()); menue && systemmenue) {
        menue->SetzeSystemmenue(std::move(systemmenue));
        m_systemmenue = true;
    }
}

FensterVerbindung::~FensterVerbindung()
{
    // After a reported close BeiGeschlossen has already removed these three handlers.
    if (!m_geschlossen) {
        m_fenster->Geaendert().Remove(m_aenderungToken);
        m_fenster->SchliessenAngefragt().Remove(m_schliessenToken);
        m_bindung->Geschlossen().Remove(m_geschlossenToken);
    }
}

IHostLage* FensterVerbindung::BekannteLage() const noexcept
{
    auto* lage = dynamic_cast<IHostLage*>(m_fenster.get());
    return lage && lage->LageBekannt() ? lage : nullptr;
}

std::optional<Graphics::Point> FensterVerbindung::Lage() const
{
    if (const IHostLage* lage = BekannteLage())
        return lage->Lage();
    return std::nullopt;
}

void FensterVerbindung::SetzeLage(double x, double y)
{
    if (IHostLage* lage = BekannteLage(); lage && std::isfinite(x) && std::isfinite(y))
        lage->SetzeLage(x, y);
}

void FensterVerbindung::SetzeBesitzer(const FensterVerbindung* besitzer)
{
    m_fenster->SetzeBesitzer(besitzer ? besitzer->m_fenster : nullptr);
}

void FensterVerbindung::BeiAenderung(const FensterAenderung& aenderung)
{
    switch (aenderung.Art) {
    case FensterAenderungsArt::Groesse: m_groesseGeaendert.Raise(aenderung.Groesse); break;
    case FensterAenderungsArt::Aktiviert: m_aktivGeaendert.Raise(true); break;
    case FensterAenderungsArt::Deaktiviert: m_aktivGeaendert.Raise(false); break;
    case FensterAenderungsArt::Minimiert: m_zustandGeaendert.Raise(1); break;
    case FensterAenderungsArt::Wiederhergestellt: m_zustandGeaendert.Raise(0); break;
    case FensterAenderungsArt::Maximiert: m_zustandGeaendert.Raise(2); break;
    case FensterAenderungsArt::Vollbild: m_zustandGeaendert.Raise(3); break;
    case FensterAenderungsArt::Lage:
        // The position is read back from the window, and no event is raised while it is unknown.
        if (const auto lage = Lage())
            m_lageGeaendert.Raise(lage->X, lage->Y);
        break;
    default: break;
    }
}

void FensterVerbindung::BeiGeschlossen()
{
    // Set before the event below, so its handlers already see IstGeschlossen() as true and the
    // destructor skips its removals.
    m_geschlossen = true;
    m_bindung->Geschlossen().Remove(m_geschlossenToken);
    if (m_systemmenue) {
        if (auto* menue = dynamic_cast<IHostSystemmenue*>(m_fenster.get()))
            menue->SetzeSystemmenue(nullptr);
    }
    m_fenster->Geaendert().Remove(m_aenderungToken);
    m_fenster->SchliessenAngefragt().Remove(m_schliessenToken);
    m_geschlossenEreignis.Raise();
}

}
