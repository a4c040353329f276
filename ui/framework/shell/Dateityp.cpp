/*
 * Builds and describes the type entries a file dialog offers. The constructor throws for a bad
 * name or pattern but quietly drops unusable MIME and Apple types, and it keeps its lists as
 * shared constant vectors, so copies of an entry share them. Endungen and the text form are worked
 * out from these lists on each call. The ready-made entries go through the same constructor.
 */
#include "ui/framework/shell/Dateityp.h"

#include "base/Exception.h"
#include "base/RecordText.h"
#include "base/Unicode.h"
#include "base/Utf.h"
#include "ui/framework/shell/Dateiauswahlhilfe.h"
#include "ui/framework/shell/Dateimuster.h"

namespace Zerant::UI {

namespace {

// Null stays null, so that "not given" differs from a given list whose entries were all dropped;
// the latter becomes an empty list.
Textliste Typenliste(const std::optional<std::vector<std::string>>& typen)
{
    if (!typen)
        return nullptr;
    auto liste = std::make_shared<std::vector<std::string>>();
    for (const std::string& typ : *typen) {
        // The cap counts kept entries, not those read: after 3 empty strings, 64 usable ones are
        // still all kept.
        if (liste->size() == Dateityp::kMaxTypen)
            break;
        std::size_t laenge = Utf16Laenge(typ);
        if (laenge >= 1 && laenge <= Dateityp::kMaxTypLaenge)
            liste->push_back(typ);
    }
    return liste;
}

}

Dateityp::Dateityp(std::string_view name, const std::vector<std::string>& muster,
    const std::optional<std::vector<std::string>>& mimeTypen, const std::optional<std::vector<std::string>>& appleTypen)
{
    // The trimmed copy serves only this test; the name goes on with its outer blanks.
    if (Trimme(name).empty())
        throw ArgumentException("Ein Dateityp braucht einen Namen.", "name");
    if (muster.empty() || muster.size() > kMaxMuster)
        throw ArgumentException("Ein Dateityp braucht 1 bis " + std::to_string(kMaxMuster) + " Muster.", "muster");
    for (const std::string& eines : muster) {
        if (!MusterRegel::Passt(eines))
            throw ArgumentException("„" + eines + "“ ist kein Muster der Form *.endung.", "muster");
    }
    m_name = Dateiauswahlhilfe::Kuerze(name, kMaxName);
    m_muster = std::make_shared<const std::vector<std::string>>(muster);
    m_mimeTypen = Typenliste(mimeTypen);
    m_appleTypen = Typenliste(appleTypen);
}

std::vector<std::string> Dateityp::Endungen() const
{
    std::vector<std::string> endungen;
    for (const std::string& eines : *m_muster) {
        // The constructor let in only patterns that start with "*.", so substr(2) stays in range:
        // "*.PNG" gives "png". Duplicates remain, so "*.jpg" and "*.JPG" give "jpg" twice.
        if (eines != "*.*")
            endungen.push_back(KleinInvariant(std::string_view(eines).substr(2)));
    }
    return endungen;
}

std::string ListenText(const std::vector<std::string>& liste)
{
    std::string text = "[";
    for (std::size_t i = 0; i < liste.size(); ++i)
        text += (i == 0 ? "" : ", ") + liste[i];
    return text + "]";
}

std::string Dateityp::ToString() const
{
    // A null list shows as nothing, an empty one as "[]".
    auto liste = [](const Textliste& l) { return l ? ListenText(*l) : std::string(); };
    return RecordText("Dateityp")
        .Feld("Name", m_name)
        .FeldText("Muster", liste(m_muster))
        .FeldText("MimeTypen", liste(m_mimeTypen))
        .FeldText("AppleTypen", liste(m_appleTypen))
        .FeldText("Endungen", ListenText(Endungen()))
        .Str();
}

const std::shared_ptr<const Dateityp>& Dateityp::AlleDateien()
{
    // Built on the first call and then shared. Since lists compare by identity, two entries built
    // separately from the same patterns would be unequal.
    static const auto typ = std::make_shared<const Dateityp>("Alle Dateien", std::vector<std::string> { "*.*" },
        std::vector<std::string> { "*/*" }, std::vector<std::string> { "public.item" });
    return typ;
}

const std::shared_ptr<const Dateityp>& Dateityp::Bilder()
{
    // The lists are not paired by position: seven patterns go with six MIME types, because "*.jpg"
    // and "*.jpeg" are both image/jpeg.
    static const auto typ = std::make_shared<const Dateityp>("Bilder",
        std::vector<std::string> { "*.png", "*.jpg", "*.jpeg", "*.gif", "*.bmp", "*.webp", "*.svg" },
        std::vector<std::string> { "image/png", "image/jpeg", "image/gif", "image/bmp", "image/webp", "image/svg+xml" },
        std::vector<std::string> { "public.image" });
    return typ;
}

const std::shared_ptr<const Dateityp>& Dateityp::Text()
{
    static const auto typ = std::make_shared<const Dateityp>("Text",
        std::vector<std::string> { "*.txt", "*.text", "*.md", "*.csv", "*.log" },
        std::vector<std::string> { "text/plain", "text/markdown", "text/csv" },
        std::vector<std::string> { "public.plain-text" });
    return typ;
}

const std::shared_ptr<const Dateityp>& Dateityp::Pdf()
{
    static const auto typ = std::make_shared<const Dateityp>("PDF", std::vector<std::string> { "*.pdf" },
        std::vector<std::string> { "application/pdf" }, std::vector<std::string> { "com.adobe.pdf" });
    return typ;
}

}
