/*
 * Feeds one callback with composition records in order: a begin, then changes, then one end. The
 * active flag carries this order: the first non-empty pre-edit text sets it, a commit or cancel
 * clears it.
 */
#include "ui/hosts/Kompositionsfolge.h"

#include "base/Exception.h"
#include "base/Utf.h"

#include <utility>

namespace Zerant::UI {

Kompositionsfolge::Kompositionsfolge(Ziel ziel)
    : m_ziel(std::move(ziel))
{
    if (!m_ziel)
        throw ArgumentNullException("ziel");
}

void Kompositionsfolge::Vorlaeufig(std::u16string_view text, std::int32_t cursor, std::int64_t zeit)
{
    if (!m_aktiv) {
        if (text.empty())
            return;
        m_aktiv = true;
        m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionBeginn, u"", -1, zeit));
    }
    m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionAenderung, text, cursor, zeit));
}

void Kompositionsfolge::Uebernimm(std::u16string_view text, std::int64_t zeit, ModifierKeys modifikatoren)
{
    if (m_aktiv) {
        // Cleared before the callback runs, so code that calls back in sees no running
        // composition.
        m_aktiv = false;
        m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionEnde, text, -1, zeit));
        return;
    }
    const std::u16string_view teil = Utf16Praefix(text, kMaxText);
    for (std::size_t i = 0; i < teil.size();) {
        // LiesCodepunkt moves i on, so a surrogate pair gives one record; control characters give
        // none.
        const char32_t c = LiesCodepunkt(teil, i);
        if (c > 31 && c != 127)
            m_ziel(EingabeEreignis::Text(static_cast<std::int32_t>(c), modifikatoren, zeit));
    }
}

void Kompositionsfolge::Breche(std::int64_t zeit)
{
    if (!m_aktiv)
        return;
    m_aktiv = false;
    m_ziel(EingabeEreignis::Komposition(EingabeArt::KompositionEnde, u"", -1, zeit));
}

}
