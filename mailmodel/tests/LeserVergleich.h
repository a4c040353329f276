#pragma once
// Generated Internet messages whose bodies and attachments cross every size
// at which a data file stores a value differently (heap, one block, data
// trees of two and of many blocks, several attachments with values of their
// own), and their comparison with what the two independent readers export
// from a data file holding them: subject, text and every attachment's name
// and bytes.

#include "ModellPeer.h"
#include "PffSicht.h"

#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"
#include "mail/mime/MimeSchreiber.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Zerant::Mail::Modell::ModellTest {

struct LeserMail {
    std::string Betreff;
    std::string Text;
    // Name and bytes, in the order the mail lists them.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> Anlagen;
};

// A text as a reader gives it back: line ends as LF, none at the end.
inline std::string OhneZeilenenden(std::string text)
{
    std::erase(text, '\r');
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Body lengths in UTF-16 bytes: in the heap, at its largest allocation
// (3,580) and just past it, one full block (8,176) and just past it, the
// 8,176 + 640 split, two full blocks, and trees of 7 and 30 blocks.
inline const std::vector<std::size_t>& LeserTextlaengen()
{
    static const std::vector<std::size_t> kLaengen { 200, 3580, 3582, 8176, 8178, 8816, 16352, 16354, 57000, 245000 };
    return kLaengen;
}

// Mail i; its text counts its lines, so a block read twice or from the wrong
// place shows. Attachment sizes: in the attachment's heap, in a subnode of
// its own (two such per mail: each attachment's subnode tree then holds
// one), and as data trees.
inline LeserMail LeserQuelle(int i)
{
    LeserMail m;
    m.Betreff = fmt::format("Nachricht {:04}: Grüße – Prüfung", i);
    const std::size_t zeichen = LeserTextlaengen()[static_cast<std::size_t>(i) % LeserTextlaengen().size()] / 2;
    for (int zeile = 0; m.Text.size() < zeichen; ++zeile)
        m.Text += fmt::format("Zeile {} der Nachricht {} ohne Umlaute, damit ein Byte ein Zeichen ist.\r\n", zeile, i);
    m.Text.resize(zeichen);
    // No line end cut in half and no blank at the end, which the MIME form would change.
    for (std::size_t k = m.Text.size() - 3; k < m.Text.size(); ++k)
        if (m.Text[k] == '\r' || m.Text[k] == '\n' || m.Text[k] == ' ')
            m.Text[k] = 'x';
    static const std::vector<std::vector<std::size_t>> kAnlagen { {}, { 300 }, { 5000, 6000 }, { 100, 9000, 70000 },
        { 4000, 4100, 4200, 8176 } };
    const auto& groessen = kAnlagen[static_cast<std::size_t>(i / 3) % kAnlagen.size()];
    for (std::size_t k = 0; k < groessen.size(); ++k) {
        std::vector<std::uint8_t> bytes(groessen[k]);
        for (std::size_t b = 0; b < bytes.size(); ++b)
            bytes[b] = static_cast<std::uint8_t>((b * 31 + k * 7 + static_cast<std::size_t>(i)) >> 3);
        m.Anlagen.emplace_back(fmt::format("anlage-{}-{}.bin", i, k), std::move(bytes));
    }
    return m;
}

inline std::vector<std::uint8_t> LeserMime(const LeserMail& m, int i)
{
    Global::Mail::MimeEntwurf e;
    e.Absender = { "Absender", "absender@example.org" };
    e.An = Global::Mail::NeueMimeListe<Global::Mail::MimeAdresse>({ { "Anna", "anna@example.org" } });
    e.Betreff = m.Betreff;
    e.Text = m.Text;
    // Every other mail also in HTML, which the data file keeps beside the text.
    if (i % 2 == 1)
        e.Html = "<html><body><pre>" + m.Text.substr(0, m.Text.size() * static_cast<std::size_t>(i % 7) / 6) + "</pre></body></html>";
    e.Datum = DateTimeOffset(DateTime(2024, 3, 1, 12, 0, 0) + TimeSpan::FromMinutes(i), TimeSpan());
    e.MessageId = fmt::format("<leser-{}@example.org>", i);
    std::vector<Global::Mail::MimeAnhang> anlagen;
    for (const auto& [name, bytes] : m.Anlagen)
        anlagen.push_back({ name, "application/octet-stream", std::make_shared<const std::vector<std::uint8_t>>(bytes), std::nullopt });
    e.Anhaenge = Global::Mail::NeueMimeListe(std::move(anlagen));
    return Global::Mail::MimeSchreiber::Schreibe(e);
}

namespace LeserDetail {

inline void Sammle(const Global::Mail::MimeTeil& teil, LeserMail& m, bool& textGefunden)
{
    if (!teil.Teile().empty()) {
        for (const auto& kind : teil.Teile())
            Sammle(kind, m, textGefunden);
        return;
    }
    if (teil.IstAnhang()) {
        m.Anlagen.emplace_back(teil.Dateiname().value_or("?"), teil.Daten());
        return;
    }
    if (teil.Medientyp() == "text/plain" && !textGefunden) {
        m.Text = OhneZeilenenden(teil.Text());
        textGefunden = true;
    }
}

}

// readpst's mails (one .eml file each), by subject; a second mail of the
// same subject is kept under the subject with " (doppelt)".
inline std::map<std::string, LeserMail> ReadpstMails(const std::filesystem::path& pst, std::string& meldungen)
{
    namespace fs = std::filesystem;
    Global::Office::PstTest::TempDir arbeit("zt-readpst");
    meldungen = Ausgabe(fmt::format("cd {} && readpst -j 0 -e -D -b -o . {} 2>&1 >/dev/null",
        Global::Office::PstTest::Quote(arbeit.Pfad()), Global::Office::PstTest::Quote(pst)));
    std::map<std::string, LeserMail> mails;
    for (const auto& e : fs::recursive_directory_iterator(arbeit.Pfad())) {
        if (!e.is_regular_file() || e.path().extension() != ".eml")
            continue;
        const std::string bytes = DateiText(e.path());
        const auto teil = Global::Mail::MimeLeser::Teil(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        LeserMail m;
        m.Betreff = Global::Mail::Kopfzeilen::Dekodiere(teil.Kopfwert("Subject").value_or(""));
        bool text = false;
        LeserDetail::Sammle(teil, m, text);
        std::string schluessel = m.Betreff;
        while (mails.count(schluessel))
            schluessel += " (doppelt)";
        mails.emplace(schluessel, std::move(m));
    }
    return mails;
}

// pffexport's mails (a folder each, with Message.txt and Attachments/).
inline std::map<std::string, LeserMail> PffexportMails(const std::filesystem::path& pst)
{
    namespace fs = std::filesystem;
    Global::Office::PstTest::TempDir arbeit("zt-pffexport");
    Ausgabe(fmt::format("pffexport -q -f text -t {} {} 2>&1",
        Global::Office::PstTest::Quote(arbeit.Pfad() / "x"), Global::Office::PstTest::Quote(pst)));
    std::map<std::string, LeserMail> mails;
    const fs::path wurzel = arbeit.Pfad() / "x.export";
    if (!fs::exists(wurzel))
        return mails;
    for (auto it = fs::recursive_directory_iterator(wurzel); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_directory() || !fs::exists(it->path() / "Message.txt"))
            continue;
        const auto kopf = Global::Office::PstTest::Kopfdatei(it->path());
        if (!kopf)
            continue;
        it.disable_recursion_pending();
        LeserMail m;
        const auto felder = PffFelder(*kopf);
        if (const auto b = felder.find("Subject"); b != felder.end())
            m.Betreff = b->second;
        m.Text = OhneZeilenenden(DateiText(it->path() / "Message.txt"));
        if (fs::exists(it->path() / "Attachments")) {
            std::vector<fs::path> dateien;
            for (const auto& a : fs::recursive_directory_iterator(it->path() / "Attachments"))
                if (a.is_regular_file())
                    dateien.push_back(a.path());
            std::sort(dateien.begin(), dateien.end());
            for (const auto& d : dateien) {
                const std::string inhalt = DateiText(d);
                m.Anlagen.emplace_back(d.filename().string(), std::vector<std::uint8_t>(inhalt.begin(), inhalt.end()));
            }
        }
        std::string schluessel = m.Betreff;
        while (mails.count(schluessel))
            schluessel += " (doppelt)";
        mails.emplace(schluessel, std::move(m));
    }
    return mails;
}

// Every source mail once in what a reader exported, with its text and each
// attachment's bytes; attachments are compared by their bytes in order of
// name (the readers add numbers of their own to the file names).
inline void PruefeLeser(const char* leser, const std::map<int, LeserMail>& quellen,
    const std::map<std::string, LeserMail>& gelesen, const std::string& meldungen = "")
{
    std::size_t falsch = 0;
    for (const auto& [i, q] : quellen) {
        const auto it = gelesen.find(q.Betreff);
        if (it == gelesen.end()) {
            ADD_FAILURE() << leser << ": fehlt " << q.Betreff;
            ++falsch;
            continue;
        }
        const LeserMail& g = it->second;
        EXPECT_EQ(g.Text.size(), OhneZeilenenden(q.Text).size()) << leser << ": " << q.Betreff;
        const bool textGleich = g.Text == OhneZeilenenden(q.Text);
        if (!textGleich) {
            const std::string soll = OhneZeilenenden(q.Text);
            std::size_t ab = 0;
            while (ab < soll.size() && ab < g.Text.size() && soll[ab] == g.Text[ab])
                ++ab;
            ADD_FAILURE() << leser << ": Text von " << q.Betreff << " anders ab Zeichen " << ab << ": „"
                          << g.Text.substr(ab, 60) << "“ statt „" << soll.substr(ab, 60) << "“";
        }
        auto sortiert = [](std::vector<std::pair<std::string, std::vector<std::uint8_t>>> a) {
            std::sort(a.begin(), a.end(), [](const auto& x, const auto& y) {
                return x.second.size() != y.second.size() ? x.second.size() < y.second.size() : x.second < y.second;
            });
            std::vector<std::vector<std::uint8_t>> out;
            for (auto& [name, bytes] : a)
                out.push_back(std::move(bytes));
            return out;
        };
        const bool anlagenGleich = sortiert(g.Anlagen) == sortiert(q.Anlagen);
        EXPECT_EQ(g.Anlagen.size(), q.Anlagen.size()) << leser << ": " << q.Betreff;
        EXPECT_TRUE(anlagenGleich) << leser << ": Anlagen von " << q.Betreff << " anders";
        falsch += textGleich && anlagenGleich ? 0 : 1;
    }
    EXPECT_EQ(gelesen.size(), quellen.size()) << leser;
    EXPECT_EQ(falsch, 0u) << leser << " von " << quellen.size() << " Mails; Meldungen:\n" << meldungen.substr(0, 2000);
}

}
