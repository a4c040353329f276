#include "pst/PstAenderStrom.h"

#include "base/Exception.h"

#include <cerrno>
#include <unistd.h>

namespace Zerant::Global::Office {

std::shared_ptr<PstAenderStrom> PstAenderStrom::Oeffne(const std::filesystem::path& path)
{
    OffeneDatei datei(path, OffeneDatei::Modus::LesenSchreiben, DateiFreigabe::Keine);
    return std::shared_ptr<PstAenderStrom>(new PstAenderStrom(std::move(datei)));
}

void PstAenderStrom::Synchronisiere()
{
    // Data only: the length is metadata fdatasync keeps too, timestamps are not needed.
    if (!m_datei.Offen())
        throw ObjectDisposedException("PstAenderStrom");
    int rc;
    do
        rc = ::fdatasync(m_datei.Fd());
    while (rc != 0 && errno == EINTR);
    if (rc != 0)
        WirfDateifehler(errno, m_datei.Pfad(), "Synchronisieren");
}

}
