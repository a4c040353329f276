/*
 * Counts the elements one reading adds and, at the first refusal, sends a single exception to the
 * application's report instead of throwing it, so the caller just gets false.
 */
#include "ui/controls/text/codecs/DokumentZuwachs.h"

#include "base/Exception.h"
#include "ui/core/Anwendung.h"

#include <fmt/format.h>

namespace Zerant::UI {

bool DokumentZuwachs::Erlaubt()
{
    if (m_hinzugefuegt >= kHoechstElemente) {
        if (!m_gemeldet) {
            m_gemeldet = true;
            Anwendung::Melde(std::make_exception_ptr(InvalidOperationException(
                fmt::format("{} hat mehr als {} Absätze, Listenpunkte, Zeilen und Zellen; der Rest wird nicht angezeigt.",
                    m_quelle, kHoechstElemente))));
        }
        return false;
    }
    // Only granted elements are counted, so the counter stops at the limit.
    ++m_hinzugefuegt;
    return true;
}

}
