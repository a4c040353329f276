/*
 * Fills a message's text, HTML and images on first use and builds the preview and the search on
 * top of them. Each getter runs its loader under its own once_flag, so simultaneous readers wait
 * for one load and then share the cached value.
 */
#include "mailmodel/Nachricht.h"

#include "base/Unicode.h"
#include "base/Utf.h"

namespace Zerant::Mail::Modell {

namespace {

constexpr std::size_t kVorschauLaenge = 120;

}

bool OhneFall::operator()(std::string_view a, std::string_view b) const noexcept
{
    std::size_t i = 0;
    std::size_t j = 0;
    // "ab" sorts before "ABC" because it runs out first, while "ab" and "AB" are equal and so form
    // one key in a Bilderkarte.
    while (i < a.size() && j < b.size()) {
        const char32_t x = GrossInvariant(LiesCodepunkt(a, i));
        const char32_t y = GrossInvariant(LiesCodepunkt(b, j));
        if (x != y)
            return x < y;
    }
    return i == a.size() && j < b.size();
}

bool EnthaeltOhneFall(std::string_view haystack, std::string_view needle)
{
    return GrossInvariant(haystack).find(GrossInvariant(needle)) != std::string::npos;
}

const std::string& Nachricht::Text() const
{
    // A text given by SetText wins over the loader. A loader that throws leaves the flag unset, so
    // the next call tries again.
    std::call_once(m_textFlagge, [this] {
        if (!m_text && m_textLader)
            m_text = m_textLader();
        if (!m_text)
            m_text.emplace();
    });
    return *m_text;
}

const std::optional<std::string>& Nachricht::Html() const
{
    std::call_once(m_htmlFlagge, [this] {
        if (m_htmlLader)
            m_html = m_htmlLader();
        // Also set when there is no loader, but not when the loader throws.
        m_htmlGeladen = true;
    });
    return m_html;
}

const Bilderkarte& Nachricht::Bilder() const
{
    std::call_once(m_bilderFlagge, [this] {
        if (!m_bilderLader)
            return;
        if (auto bilder = m_bilderLader())
            m_bilder = std::move(*bilder);
    });
    return m_bilder;
}

std::string Nachricht::Vorschau() const
{
    std::string woerter;
    const std::string& text = Text();
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t anfang = text.find_first_not_of(" \r\n\t", i);
        if (anfang == std::string::npos)
            break;
        std::size_t ende = text.find_first_of(" \r\n\t", anfang);
        if (ende == std::string::npos)
            ende = text.size();
        if (!woerter.empty())
            woerter += ' ';
        woerter.append(text, anfang, ende - anfang);
        i = ende;
        // Enough for the cut; the rest is never shown.
        if (woerter.size() > 4 * kVorschauLaenge)
            break;
    }
    // Stopping above 480 bytes is enough: UTF-8 spends at most three bytes on a UTF-16 unit, which
    // leaves at least 160 units for the cut to 120.
    const std::u16string breit = Utf8ZuUtf16(woerter);
    return Utf16ZuUtf8(Utf16Praefix(breit, kVorschauLaenge));
}

bool Nachricht::Passt(std::string_view text) const
{
    return EnthaeltOhneFall(m_betreff, text) || EnthaeltOhneFall(m_absender.Name, text)
        || EnthaeltOhneFall(m_absender.Mail, text) || EnthaeltOhneFall(Text(), text);
}

}
