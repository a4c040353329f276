/*
 * Turns a mail draft into the bytes of a message. Schreibe appends the header lines to one string,
 * then Rumpf builds a tree of nodes from the innermost body outwards and lets it write itself to
 * the end of the same string. Header lines of the message and of its parts go through Zeile, which
 * checks and folds them, and file names go through Parameter first. The text is held as UTF-8
 * until the last step, which reduces it to ASCII bytes.
 */
#include "mail/mime/MimeSchreiber.h"

#include "base/Exception.h"
#include "base/Guid.h"
#include "base/Hex.h"
#include "base/Utf.h"
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace Zerant::Global::Mail {

namespace {

// Counted in UTF-16 units, without the closing CR LF.
constexpr std::size_t kZeilenLaenge = 78;
// The limit itself is excluded: a value of 60 units can still be quoted, one of 61 goes into
// sections.
constexpr std::size_t kParameterGrenze = 61;
// The most encoded characters in one section, not counting the parameter name and section number.
constexpr std::size_t kAbschnittLaenge = 40;

// A node appends its own header lines, the blank line and its content. Multiparts own their
// children through this base, hence the virtual destructor.
class Knoten {
public:
    virtual ~Knoten() = default;
    virtual void Schreibe(std::string& ziel) const = 0;
};

// The body arrives already encoded, and m_kodierung must name that encoding; nothing here compares
// the two.
class Blatt final : public Knoten {
public:
    Blatt(std::string contentType, std::optional<std::string> disposition, std::optional<std::string> contentId,
        std::string kodierung, std::string rumpf)
        : m_contentType(std::move(contentType)), m_disposition(std::move(disposition)),
          m_contentId(std::move(contentId)), m_kodierung(std::move(kodierung)), m_rumpf(std::move(rumpf))
    {
    }

    void Schreibe(std::string& ziel) const override
    {
        MimeSchreiber::Zeile(ziel, "Content-Type", m_contentType);
        if (m_disposition)
            MimeSchreiber::Zeile(ziel, "Content-Disposition", *m_disposition);
        if (m_contentId)
            MimeSchreiber::Zeile(ziel, "Content-ID", "<" + *m_contentId + ">");
        MimeSchreiber::Zeile(ziel, "Content-Transfer-Encoding", m_kodierung);
        ziel += "\r\n";
        ziel += m_rumpf;
        // Inside a multipart this line break belongs to the boundary line that follows, which has
        // to start on a line of its own.
        ziel += "\r\n";
    }

private:
    std::string m_contentType;
    std::optional<std::string> m_disposition;
    std::optional<std::string> m_contentId;
    std::string m_kodierung;
    std::string m_rumpf;
};

class Mehrteilig final : public Knoten {
public:
    // The characters "=_" cannot occur in quoted-printable or Base64 output, so no encoded body
    // can contain the boundary. The GUID keeps nested multiparts apart.
    Mehrteilig(std::string untertyp, std::vector<std::unique_ptr<Knoten>> teile)
        : m_untertyp(std::move(untertyp)), m_teile(std::move(teile)),
          m_boundary("=_Zerant_" + Guid::NewGuid().ToString('N'))
    {
    }

    void Schreibe(std::string& ziel) const override
    {
        // The boundary must be quoted because it contains '=', which an unquoted parameter value
        // may not.
        MimeSchreiber::Zeile(ziel, "Content-Type", "multipart/" + m_untertyp + "; boundary=\"" + m_boundary + "\"");
        ziel += "\r\n";
        for (const auto& teil : m_teile) {
            ziel += "--" + m_boundary + "\r\n";
            teil->Schreibe(ziel);
        }
        ziel += "--" + m_boundary + "--\r\n";
    }

private:
    std::string m_untertyp;
    std::vector<std::unique_ptr<Knoten>> m_teile;
    std::string m_boundary;
};

// The file name is written twice, as "name" and "filename", for readers that look at only one of
// them. Null data gives an empty body.
std::unique_ptr<Knoten> Anhang(const MimeAnhang& a, std::string_view disposition)
{
    static const std::vector<std::uint8_t> kLeer;
    return std::make_unique<Blatt>(a.Medientyp + MimeSchreiber::Parameter("name", a.Dateiname),
        std::string(disposition) + MimeSchreiber::Parameter("filename", a.Dateiname), a.ContentId, "base64",
        Kodierung::Base64Schreiben(a.Daten ? *a.Daten : kLeer));
}

void Rumpf(std::string& ziel, const MimeEntwurf& mail)
{
    std::unique_ptr<Knoten> wurzel = std::make_unique<Blatt>("text/plain; charset=utf-8", std::nullopt,
        std::nullopt, "quoted-printable", Kodierung::QuotedPrintableSchreiben(mail.Text));
    if (mail.Html) {
        // The plain text must come first: readers take the last alternative they can show, which
        // is to be the HTML.
        std::vector<std::unique_ptr<Knoten>> teile;
        teile.push_back(std::move(wurzel));
        teile.push_back(std::make_unique<Blatt>("text/html; charset=utf-8", std::nullopt, std::nullopt,
            "quoted-printable", Kodierung::QuotedPrintableSchreiben(*mail.Html)));
        wurzel = std::make_unique<Mehrteilig>("alternative", std::move(teile));
    }

    // An HTML mail with a logo that has a Content-ID and a PDF without one becomes
    // mixed(related(alternative(plain, html), logo), pdf). Layers with nothing to hold are left
    // out.
    std::vector<const MimeAnhang*> eingebettet;
    std::vector<const MimeAnhang*> andere;
    if (mail.Anhaenge) {
        for (const auto& a : *mail.Anhaenge) {
            // A Content-ID matters only if there is HTML to refer to it; without HTML the part is
            // an ordinary attachment. Among the ordinary ones, a repeat equal to an earlier entry
            // is dropped.
            if (mail.Html && a.ContentId) {
                eingebettet.push_back(&a);
            } else if (std::none_of(andere.begin(), andere.end(), [&](const MimeAnhang* b) { return *b == a; })) {
                andere.push_back(&a);
            }
        }
    }
    if (!eingebettet.empty()) {
        std::vector<std::unique_ptr<Knoten>> teile;
        teile.push_back(std::move(wurzel));
        for (const auto* a : eingebettet)
            teile.push_back(Anhang(*a, "inline"));
        wurzel = std::make_unique<Mehrteilig>("related", std::move(teile));
    }
    if (!andere.empty()) {
        std::vector<std::unique_ptr<Knoten>> teile;
        teile.push_back(std::move(wurzel));
        for (const auto* a : andere)
            teile.push_back(Anhang(*a, "attachment"));
        wurzel = std::make_unique<Mehrteilig>("mixed", std::move(teile));
    }
    wurzel->Schreibe(ziel);
}

// The list must not be null; the callers test that first.
std::string AdressZeile(const MimeListe<MimeAdresse>& liste)
{
    std::string wert;
    for (const auto& a : *liste) {
        if (!wert.empty())
            wert += ", ";
        wert += Kopfzeilen::Adresse({a.Name, Kopfzeilen::AsciiAdresse(a.Mail)});
    }
    return wert;
}

}

void MimeSchreiber::Zeile(std::string& ziel, std::string_view name, std::string_view wert)
{
    // The check runs before anything is appended, so a refused value leaves ziel unchanged. The
    // explicit length 3 is needed, since the literal would otherwise end at the NUL.
    if (wert.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw ArgumentException(
            fmt::format("Der Wert der Kopfzeile „{}“ enthält einen Zeilenumbruch oder ein NUL-Zeichen.", name), "wert");
    const std::string text = std::string(name) + ": " + std::string(wert);
    std::size_t zeile = 0;
    std::size_t pos = 0;
    bool erstes = true;
    while (true) {
        const auto blank = text.find(' ', pos);
        const std::string_view wort =
            std::string_view(text).substr(pos, blank == std::string::npos ? std::string::npos : blank - pos);
        if (erstes) {
            ziel += wort;
            zeile = Utf16Laenge(wort);
            erstes = false;
        } else {
            const std::size_t laenge = Utf16Laenge(wort);
            // With 70 units on the line, a word of 7 still fits (70 + 1 + 7 = 78), while one of 8
            // starts a new line. The blank then leads that line, so unfolding restores the value.
            // A word is never split, so a long one can exceed the limit.
            if (zeile + 1 + laenge > kZeilenLaenge) {
                ziel += "\r\n";
                zeile = 0;
            }
            ziel.push_back(' ');
            ziel += wort;
            zeile += 1 + laenge;
        }
        if (blank == std::string::npos)
            break;
        pos = blank + 1;
    }
    ziel += "\r\n";
}

std::string MimeSchreiber::Parameter(std::string_view name, std::string_view wert)
{
    bool einfach = Utf16Laenge(wert) < kParameterGrenze;
    for (std::size_t i = 0; einfach && i < wert.size(); ++i) {
        const auto c = static_cast<unsigned char>(wert[i]);
        // A blank (32) lies outside the range, so a name with blanks is percent-encoded and Zeile
        // can fold only between sections, not within the name.
        einfach = c >= 33 && c <= 126 && c != '"' && c != '\\' && c != ';';
    }
    if (einfach)
        return fmt::format("; {}=\"{}\"", name, wert);

    std::string kodiert = "utf-8''";
    for (const char ch : wert) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '-' || c == '.' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            kodiert.push_back(ch);
        } else {
            kodiert.push_back('%');
            kodiert.push_back(kHexGross[c >> 4]);
            kodiert.push_back(kHexGross[c & 15]);
        }
    }
    std::string out;
    std::size_t pos = 0;
    for (int nummer = 0; pos < kodiert.size(); ++nummer) {
        std::size_t laenge = std::min(kAbschnittLaenge, kodiert.size() - pos);
        // A cut must not split a "%XX" triple. For "a" and six "ü" the text has 44 characters and
        // index 38 holds a '%', so the first section shrinks from 40 to 38. The bytes of one
        // character may still fall into two sections, as readers join them before decoding.
        if (pos + laenge < kodiert.size()) {
            if (kodiert[pos + laenge - 1] == '%')
                laenge -= 1;
            else if (kodiert[pos + laenge - 2] == '%')
                laenge -= 2;
        }
        out += fmt::format("; {}*{}*={}", name, nummer, std::string_view(kodiert).substr(pos, laenge));
        pos += laenge;
    }
    return out;
}

// Bcc recipients are not written to any header; whoever sends the mail has to take them from the
// draft.
std::vector<std::uint8_t> MimeSchreiber::Schreibe(const MimeEntwurf& mail)
{
    std::string text;
    Zeile(text, "From", Kopfzeilen::Adresse({mail.Absender.Name, Kopfzeilen::AsciiAdresse(mail.Absender.Mail)}));
    if (mail.An && !mail.An->empty())
        Zeile(text, "To", AdressZeile(mail.An));
    if (mail.Cc && !mail.Cc->empty())
        Zeile(text, "Cc", AdressZeile(mail.Cc));
    Zeile(text, "Subject", Kopfzeilen::Kodiere(mail.Betreff));
    Zeile(text, "Date", Kopfzeilen::Datum(mail.Datum));
    Zeile(text, "Message-ID", mail.MessageId);
    if (mail.InReplyTo && !mail.InReplyTo->empty()) {
        Zeile(text, "In-Reply-To", *mail.InReplyTo);
        Zeile(text, "References", *mail.InReplyTo);
    }
    Zeile(text, "MIME-Version", "1.0");
    // No blank line goes before this call: the root node first writes its Content-Type lines,
    // which belong to the message header, and then the blank line itself.
    Rumpf(text, mail);

    // Only values taken over unchanged (the Message-IDs) can still hold
    // characters outside ASCII.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            bytes.push_back(static_cast<std::uint8_t>(text[i++]));
        } else {
            // Moves i past the whole character, so "é" with its two bytes becomes one '?' instead
            // of two.
            LiesCodepunkt(std::string_view(text), i);
            bytes.push_back('?');
        }
    }
    return bytes;
}

}
