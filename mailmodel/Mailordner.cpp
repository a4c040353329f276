/*
 * Derives a folder's counters from its own message list on each call, leaving out subfolders and
 * caching nothing.
 */
#include "mailmodel/Mailordner.h"

#include <algorithm>

namespace Zerant::Mail::Modell {

Mailordner::Mailordner(std::string name, Ordnerart art)
    : m_name(std::move(name))
    , m_art(art)
{
}

int Mailordner::Ungelesen() const noexcept
{
    return static_cast<int>(std::count_if(
        m_nachrichten.begin(), m_nachrichten.end(), [](const auto& n) { return !n->Gelesen(); }));
}

std::string Mailordner::Zaehler() const
{
    // These three kinds count all their messages, read or not: three drafts, all read, give "[3]".
    if (m_art == Ordnerart::Entwuerfe || m_art == Ordnerart::Postausgang || m_art == Ordnerart::Spam)
        return m_nachrichten.empty() ? std::string() : "[" + std::to_string(m_nachrichten.size()) + "]";
    const int ungelesen = Ungelesen();
    return ungelesen > 0 ? std::to_string(ungelesen) : std::string();
}

}
