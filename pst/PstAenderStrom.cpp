/*
 * Edits a file through one open handle and remembers its length. Writes and cuts reach the file
 * first and adjust the remembered length only once they succeed.
 */
#include "pst/PstAenderStrom.h"

#include "base/Bereinigung.h"
#include "base/Exception.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace Zerant::Global::Office {

std::shared_ptr<PstAenderStrom> PstAenderStrom::Oeffne(const std::filesystem::path& path)
{
    OffeneDatei datei(path, OffeneDatei::Modus::LesenSchreiben, DateiFreigabe::Keine);
    return std::shared_ptr<PstAenderStrom>(new PstAenderStrom(std::move(datei)));
}

std::uint64_t PstAenderStrom::Laenge() const
{
    if (!m_laenge)
        m_laenge = m_datei.Laenge();
    return *m_laenge;
}

void PstAenderStrom::SchreibeAn(std::uint64_t offset, std::span<const std::uint8_t> data)
{
    {
        // A failed write may have grown the file part way.
        auto vergiss = BeiAusnahme([&] { m_laenge.reset(); });
        m_datei.SchreibeAn(offset, data);
    }
    // With length 100, 20 bytes at 90 give 110, while 20 bytes at 10 leave 100. An unknown length
    // stays unknown until Laenge asks.
    if (m_laenge && !data.empty())
        m_laenge = std::max(*m_laenge, offset + data.size());
}

void PstAenderStrom::SetzeLaenge(std::uint64_t laenge)
{
    {
        auto vergiss = BeiAusnahme([&] { m_laenge.reset(); });
        m_datei.SetzeLaenge(laenge);
    }
    m_laenge = laenge;
}

void PstAenderStrom::Synchronisiere()
{
    // Data only: the length is metadata fdatasync keeps too, timestamps are not needed.
    if (!m_datei.Offen())
        throw ObjectDisposedException("PstAenderStrom");
    // A signal can interrupt the call with EINTR, which is no failure of the file, so it is
    // repeated.
    int rc;
    do
        rc = ::fdatasync(m_datei.Fd());
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        WirfDateifehler(errno, m_datei.Pfad(), "Synchronisieren");
}

}
