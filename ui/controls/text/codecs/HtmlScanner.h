#pragma once
// The one-pass tag scanner behind the HTML reader: it cuts HTML text into
// text, start tags with their attributes and end tags, skips comments,
// doctypes and processing instructions, and drops the content of elements
// whose text must never show (scripts, style sheets, forms and the like).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zerant::UI {

// The attributes of one start tag: at most kHoechstens distinct names,
// compared without ASCII case; a later duplicate replaces the earlier value.
// Names and values without references are views into the tag text, which
// must outlive the attributes.
class HtmlAttribute {
public:
    static constexpr std::size_t kHoechstens = 64;

    // The decoded value, or none when the tag has no such attribute.
    std::optional<std::string_view> Wert(std::string_view name) const noexcept;
    std::size_t Anzahl() const noexcept { return m_eintraege.size(); }

    // Reads the attributes of a tag text (what lies between "<" and ">").
    static HtmlAttribute Lies(std::string_view tagText);
    // The same in place of the attributes held, keeping their storage: the
    // scanner reads every tag into one object.
    void LiesNeu(std::string_view tagText);

private:
    struct Eintrag {
        std::string_view Name;
        std::string_view Roh;
        // Index into m_geloest when the value held references, else -1.
        std::int32_t Geloest = -1;
    };
    void Setze(std::string_view name, std::string_view roh);

    std::vector<Eintrag> m_eintraege;
    std::vector<std::string> m_geloest;
    std::size_t m_geloestAnzahl = 0;
};

class HtmlEmpfaenger {
public:
    virtual ~HtmlEmpfaenger() = default;
    // Text with its character references decoded; never empty. The buffer is
    // the scanner's, reused for the next text: the receiver may change it.
    virtual void Text(std::string& text) = 0;
    // name is lower case.
    virtual void Anfang(std::string_view name, const HtmlAttribute& attribute, bool selbstschliessend) = 0;
    virtual void Ende(std::string_view name) = 0;
    // True once nothing later in the text can change what the receiver
    // makes of it: the scan stops there.
    virtual bool Fertig() const noexcept { return false; }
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
