#pragma once
// What the model tests that read real files share: the mailbox as one line
// per folder and message (the sender as a reply writes it), in the form the independent reader in
// peers/modell.py prints, and that reader's output for a file.

#include "PstBearbeiterHilfen.h"
#include "PstPeerHilfen.h"
#include "mailmodel/Entwurf.h"
#include "mailmodel/Konto.h"
#include "pst/MapiMessage.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Zerant::Mail::Modell::ModellTest {

inline void DumpOrdner(const Mailordner& o, int einzug, std::string& out)
{
    const std::string rand(static_cast<std::size_t>(2 * einzug), ' ');
    out += fmt::format("{}{} [{}]\n", rand, o.Name(), static_cast<int>(o.Art()));
    // Sorted: the other reader lists a folder's messages in another order than its contents table.
    std::vector<std::string> zeilen;
    for (const auto& n : o.Nachrichten()) {
        const std::int64_t datum = n->Datum().Ticks() == 0 ? 0 : n->Datum().ToUniversalTime().ToFileTimeUtc();
        zeilen.push_back(fmt::format("{}| {} | {} | {} | {}{}{}\n", rand, n->Betreff(), Entwurf::Antwort(n, false, {}).An, datum, n->Gelesen() ? 1 : 0, n->HatAnhaenge() ? 1 : 0, n->Gekennzeichnet() ? 1 : 0));
    }
    std::sort(zeilen.begin(), zeilen.end());
    for (const std::string& z : zeilen)
        out += z;
    for (const auto& u : o.Unterordner())
        DumpOrdner(*u, einzug + 1, out);
}

inline std::string Dump(const Konto& konto)
{
    std::string out;
    for (const auto& o : konto.Ordner())
        DumpOrdner(*o, 0, out);
    return out;
}

// The first message with the subject, in folder order.
inline std::shared_ptr<Nachricht> MitBetreff(const Konto& konto, const std::string& betreff)
{
    for (const auto& o : konto.AlleOrdner())
        for (const auto& n : o->Nachrichten())
            if (n->Betreff() == betreff)
                return n;
    return nullptr;
}

inline std::string Ausgabe(const std::string& befehl)
{
    std::string out;
    std::FILE* rohr = ::popen(befehl.c_str(), "r");
    if (!rohr)
        return "popen failed";
    char puffer[4096];
    for (std::size_t n; (n = std::fread(puffer, 1, sizeof puffer, rohr)) > 0;)
        out.append(puffer, n);
    ::pclose(rohr);
    return out;
}

inline std::string PeerDump(const std::filesystem::path& datei)
{
    return Ausgabe(fmt::format("/usr/bin/python3 {}/mailmodel/tests/peers/modell.py {} 2>&1", ZERANT_SOURCE_DIR,
        Global::Office::PstTest::Quote(datei)));
}

// lspst's mail lines ("Email", From: the sender's name, Subject:), sorted;
// none when it could not read the file (it stops at some real files).
inline std::optional<std::vector<std::string>> LspstMails(const std::filesystem::path& datei)
{
    const std::string text = Ausgabe(fmt::format("lspst {} 2>&1", Global::Office::PstTest::Quote(datei)));
    if (text.find("Sorry") != std::string::npos || text.find("rror") != std::string::npos)
        return std::nullopt;
    std::vector<std::string> zeilen;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t ende = text.find('\n', i);
        if (ende == std::string::npos)
            ende = text.size();
        if (text.compare(i, 6, "Email\t") == 0)
            zeilen.push_back(text.substr(i, ende - i));
        i = ende + 1;
    }
    std::sort(zeilen.begin(), zeilen.end());
    return zeilen;
}

inline std::vector<std::string> UnsereMails(const Konto& konto)
{
    std::vector<std::string> zeilen;
    for (const auto& o : konto.AlleOrdner())
        for (const auto& n : o->Nachrichten())
            zeilen.push_back(fmt::format("Email\tFrom: {}\tSubject: {}", n->Absender().Name, n->Betreff()));
    std::sort(zeilen.begin(), zeilen.end());
    return zeilen;
}

inline bool HatPypff()
{
    return std::system("/usr/bin/python3 -c 'import pypff' >/dev/null 2>&1") == 0;
}

// A MAPI message for the outbox "Blind" to Vier with Geheim as Bcc recipient.
inline std::shared_ptr<const Global::Office::IMapiMessage> Blind()
{
    using Global::Office::PstTest::Wert;
    Global::Office::MapiPropertyListe p { Wert(0x001A, 0x001F, std::string("IPM.Note")),
        Wert(0x0037, 0x001F, std::string("Blind")), Wert(0x1000, 0x001F, std::string("Text von Blind")) };
    Global::Office::MapiEmpfaengerListe r {
        { Wert(0x3001, 0x001F, std::string("Vier")), Wert(0x3003, 0x001F, std::string("vier@example.org")),
            Wert(0x3002, 0x001F, std::string("SMTP")), Wert(0x0C15, 0x0003, std::int32_t { 1 }) },
        { Wert(0x3001, 0x001F, std::string("Geheim")), Wert(0x3003, 0x001F, std::string("geheim@example.org")),
            Wert(0x3002, 0x001F, std::string("SMTP")), Wert(0x0C15, 0x0003, std::int32_t { 3 }) },
    };
    return std::make_shared<Global::Office::MapiMessage>(std::move(p), std::move(r), Global::Office::MapiAnlagenListe {});
}

}
