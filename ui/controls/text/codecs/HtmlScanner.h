#pragma once
// The one-pass tag scanner behind the HTML reader: it cuts HTML text into
// text, start tags with their attributes and end tags, skips comments,
// doctypes and processing instructions, and drops the content of elements
// whose text must never show (scripts, style sheets, forms and the like).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zerant::UI {

// The attributes of one start tag: at most kHoechstens distinct names,
// compared without ASCII case; a later duplicate replaces the earlier value.
class HtmlAttribute {
public:
    static constexpr std::size_t kHoechstens = 64;

    // The decoded value, or null when the tag has no such attribute.
    const std::string* Wert(std::string_view name) const noexcept;
    std::size_t Anzahl() const noexcept { return m_eintraege.size(); }

    // Reads the attributes of a tag text (what lies between "<" and ">").
    static HtmlAttribute Lies(std::string_view tagText);

private:
    void Setze(std::string_view name, std::string wert);

    std::vector<std::pair<std::string, std::string>> m_eintraege;
};

class HtmlEmpfaenger {
public:
    virtual ~HtmlEmpfaenger() = default;
    // Text with its character references decoded; never empty.
    virtual void Text(std::string text) = 0;
    // name is lower case.
    virtual void Anfang(std::string_view name, const HtmlAttribute& attribute, bool selbstschliessend) = 0;
    virtual void Ende(std::string_view name) = 0;
};

// Longer input is cut to this many UTF-16 code units before it is read.
inline constexpr std::size_t kHtmlHoechstZeichen = 20'000'000;

// The longest prefix of html that holds at most kHtmlHoechstZeichen UTF-16
// code units and ends on a character boundary.
std::string_view HtmlGekuerzt(std::string_view html) noexcept;

// True for the elements whose content the scanner drops.
bool HtmlInhaltVerworfen(std::string_view name) noexcept;

// Scans html from start to end; the receiver sees every piece in order.
void HtmlScanne(std::string_view html, HtmlEmpfaenger& empfaenger);

}
