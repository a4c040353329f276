/*
 * Splits the first line of an IMAP response into status word, text and bracketed code, all within
 * the constructor. It cuts the tag and then the status off the line, and looks for a code only
 * when a status was found.
 */
#include "mail/net/ImapAntwort.h"

#include "base/Utf.h"

namespace Zerant::Global::Mail {

namespace {

bool IstStatus(std::string_view gross) noexcept
{
    return gross == "OK" || gross == "NO" || gross == "BAD" || gross == "BYE" || gross == "PREAUTH";
}

}

ImapAntwort::ImapAntwort(std::string kennung, std::vector<ImapWert> werte, std::string_view ersteZeile)
    : m_kennung(std::move(kennung))
    , m_werte(std::move(werte))
{
    std::string_view rest = ersteZeile.size() > m_kennung.size() ? ersteZeile.substr(m_kennung.size() + 1)
                                                                  : std::string_view();
    if (!m_werte.empty() && m_werte.front().Art() == ImapWertArt::Atom) {
        std::string gross = AsciiGross(m_werte.front().RohText());
        if (IstStatus(gross)) {
            rest = rest.size() > gross.size() ? rest.substr(gross.size() + 1) : std::string_view();
            m_status = std::move(gross);
        }
    }
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
        rest.remove_suffix(1);
    m_text = std::string(rest);
    // The text keeps its brackets: "* OK [UIDVALIDITY 7] ready" gives the text "[UIDVALIDITY 7]
    // ready", the code "UIDVALIDITY" and the code text "7". Without a space, as in "[ALERT]", the
    // code text stays empty.
    if (m_status && !m_text.empty() && m_text.front() == '[') {
        const std::size_t zu = m_text.find(']');
        if (zu != std::string::npos && zu >= 1) {
            const std::string_view innen = std::string_view(m_text).substr(1, zu - 1);
            const std::size_t leer = innen.find(' ');
            m_code = AsciiGross(innen.substr(0, leer));
            if (leer != std::string_view::npos)
                m_codeText = std::string(innen.substr(leer + 1));
        }
    }
}

}
