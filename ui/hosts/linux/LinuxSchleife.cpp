/*
 * Runs the UI thread in turns: the dispatcher's work, one wait over the wake signal and the
 * sources' descriptors, then a call telling each source whether its descriptor is ready. Laufe
 * repeats Runde, which brackets InnereRunde with the flag that makes Entferne defer. Entry 0 of
 * m_eintraege is the wake signal and entry i + 1 belongs to m_quellen[i], so the list must keep
 * its order during a turn. Exceptions from sources are parked with Ausnahmefalle and thrown after
 * all of them had their call.
 */
#include "ui/hosts/linux/LinuxSchleife.h"

#include "base/Exception.h"
#include "ui/core/Dispatcher.h"
#include "ui/hosts/linux/Ausnahmefalle.h"
#include "ui/hosts/linux/Bibliotheken.h"

#include <algorithm>
#include <string>

namespace Zerant::UI::Linux {

namespace {
// poll reports errors and hang-ups unasked, so entries request kPollIn alone while all three bits
// count as ready.
constexpr short kBereit = Libc::kPollIn | Libc::kPollErr | Libc::kPollHup;
}

LinuxWarten::LinuxWarten()
{
    Bibliotheken::Richte();
    Libc::IgnoriereSigpipe();
}

int LinuxWarten::Warte(PollEintrag* eintraege, std::size_t anzahl, std::int32_t frist)
{
    return Libc::Poll(eintraege, anzahl, frist);
}

LinuxSchleife::LinuxSchleife(std::shared_ptr<ISystemWarten> warten, Uhr uhr)
    : m_warten(warten ? std::move(warten) : std::make_shared<LinuxWarten>())
    , m_uhr(uhr ? std::move(uhr) : Uhr(&Libc::Millisekunden))
    , m_eintraege(4)
{
}

void LinuxSchleife::Melde(std::shared_ptr<ISchleifenQuelle> quelle)
{
    if (!quelle)
        throw ArgumentNullException("quelle");
    if (std::find(m_quellen.begin(), m_quellen.end(), quelle) != m_quellen.end())
        return;
    if (m_quellen.size() >= kMaxQuellen)
        throw InvalidOperationException("Mehr als 64 Quellen in einer Schleife.");
    m_quellen.push_back(std::move(quelle));
    const std::size_t n = m_quellen.size();
    // Leaves room for the wake signal: the initial 4 entries hold 3 sources, and a fourth source
    // grows the array to 2 * 4 + 1 = 9.
    if (m_eintraege.size() < n + 1)
        m_eintraege.resize(2 * n + 1);
}

void LinuxSchleife::Entferne(const ISchleifenQuelle* quelle)
{
    if (m_inRunde) {
        // The pointer is only compared later, never dereferenced.
        m_spaeterEntfernen.push_back(quelle);
        return;
    }
    auto it = std::find_if(m_quellen.begin(), m_quellen.end(), [&](const auto& q) { return q.get() == quelle; });
    if (it != m_quellen.end())
        m_quellen.erase(it);
}

void LinuxSchleife::Laufe(Dispatcher& dispatcher, const std::function<bool()>& weiter)
{
    if (!weiter)
        throw ArgumentNullException("weiter");
    // The condition is asked between turns only; a turn blocked in the wait does not notice that
    // its answer changed.
    while (weiter())
        Runde(dispatcher);
}

void LinuxSchleife::RaeumeAuf() noexcept
{
    // Must come first, or Entferne would append to the list being walked instead of erasing.
    m_inRunde = false;
    for (const ISchleifenQuelle* q : m_spaeterEntfernen)
        Entferne(q);
    m_spaeterEntfernen.clear();
}

void LinuxSchleife::Runde(Dispatcher& dispatcher)
{
    dispatcher.Abarbeiten(DispatcherPrioritaet::Hintergrund);
    Ausnahmefalle::WirfAusstehende();
    m_inRunde = true;
    try {
        InnereRunde(dispatcher);
    } catch (...) {
        RaeumeAuf();
        throw;
    }
    RaeumeAuf();
}

void LinuxSchleife::InnereRunde(Dispatcher& dispatcher)
{
    std::int64_t jetzt = m_uhr();
    // 0 polls without blocking, -1 waits without limit. With an empty queue, sources answering 50,
    // -1 and 20 lead to a wait of 20 ms.
    std::int32_t frist = dispatcher.Anzahl() > 0 ? 0 : -1;
    Wartesignal& wecker = dispatcher.Arbeitssignal();
    m_eintraege[0] = { wecker.Deskriptor(), Libc::kPollIn, 0 };
    const std::size_t n = m_quellen.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy: Vorbereiten may register a source and move the list.
        const std::shared_ptr<ISchleifenQuelle> q = m_quellen[i];
        // Stays -1 if Deskriptor throws; poll skips negative descriptors.
        int fd = -1;
        try {
            fd = q->Deskriptor();
            const std::int32_t t = q->Vorbereiten(jetzt);
            if (frist < 0)
                frist = t;
            else if (t >= 0)
                frist = std::min(frist, t);
        } catch (...) {
            Ausnahmefalle::MerkeAktuelle();
        }
        m_eintraege[i + 1] = { fd, Libc::kPollIn, 0 };
    }
    // A parked exception must not sit behind a blocking wait.
    if (Ausnahmefalle::Ausstehend())
        frist = 0;

    const int r = m_warten->Warte(m_eintraege.data(), n + 1, frist);
    if (r < 0) {
        for (std::size_t i = 0; i <= n; ++i)
            m_eintraege[i].revents = 0;
        // A signal interrupts poll without anything being wrong; counting it
        // would let a stream of signals end the loop.
        const int fehler = Libc::LetzterFehler();
        if (fehler != Libc::kEintr) {
            ++m_fehlschlaege;
            m_letzterFehler = fehler;
        }
    } else {
        m_fehlschlaege = 0;
    }
    if (m_eintraege[0].revents & kBereit)
        wecker.Leere();

    // The wait may have slept, so the sources get a fresh time.
    jetzt = m_uhr();
    // Sources registered during this turn lie beyond n, have no poll entry and are first served in
    // the next turn.
    for (std::size_t j = 0; j < n && j < m_quellen.size(); ++j) {
        const std::shared_ptr<ISchleifenQuelle> q = m_quellen[j];
        const PollEintrag e = m_eintraege[j + 1];
        const bool bereit = e.fd >= 0 && (e.revents & kBereit) != 0;
        try {
            q->Bereit(bereit, jetzt);
        } catch (...) {
            Ausnahmefalle::MerkeAktuelle();
        }
    }
    Ausnahmefalle::WirfAusstehende();

    // The 1000th failure in a row throws; the reset gives a caller that carries on another full
    // count.
    if (m_fehlschlaege >= kFehlergrenze) {
        m_fehlschlaege = 0;
        throw InvalidOperationException("poll scheitert dauerhaft (errno " + std::to_string(m_letzterFehler)
            + "); die Nachrichtenschleife bricht ab.");
    }
}

}
