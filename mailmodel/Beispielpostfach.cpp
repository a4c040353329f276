/*
 * Builds a complete mailbox in memory from constants. Erzeuge cuts the given time to its day and
 * dates the messages relative to that midnight, so the sample looks fresh whenever it is built.
 * Ordner adds a folder to a list and hands it back for filling, Neu builds a message, and
 * UmStunden turns an hour offset into a date. Fuelle copies the inbox table into a folder and can
 * also be used on its own. The favourites come last, since they refer to folders and accounts
 * created before.
 */
#include "mailmodel/Beispielpostfach.h"

#include <cmath>
#include <fmt/format.h>

namespace Zerant::Mail::Modell {

namespace {

const char* const kZweiteAdresse = "max.muster@mail.example.net";

// Negative hours fall before d: from midnight, 12.37 gives 12:22:12 and -6.5 gives 17:30 on the
// day before. The product is rounded to the nearest tick, as a plain cast would cut off a whole
// tick when the floating-point result lands just below it.
DateTime UmStunden(DateTime d, double stunden)
{
    return d.AddTicks(static_cast<std::int64_t>(std::llround(stunden * static_cast<double>(TimeSpan::TicksPerHour))));
}

// One inbox row. The table fills it by position, so a new or moved field has to be matched in the
// rows; two swapped flags would still compile.
struct Mail {
    const char* Name;
    const char* Adresse;
    const char* Betreff;
    const char* Text;
    bool Gelesen;
    bool Anhaenge;
    bool Gekennzeichnet;
    double Stunden;
};

// Sets what the sample messages have in common. HatAnhaenge and Gekennzeichnet are not parameters;
// a caller that needs them sets them on the returned message.
std::shared_ptr<Nachricht> Neu(Adresse absender, std::vector<Adresse> an, std::string betreff, std::string text,
    DateTime datum, bool gelesen)
{
    auto n = std::make_shared<Nachricht>();
    n->SetAbsender(std::move(absender));
    n->SetAn(std::move(an));
    n->SetBetreff(std::move(betreff));
    n->SetText(std::move(text));
    n->SetDatum(datum);
    n->SetGelesen(gelesen);
    return n;
}

// The list and the returned pointer share the folder, so messages and subfolders added through the
// result appear in the tree. The order of the calls is the order of the folders.
std::shared_ptr<Mailordner> Ordner(std::vector<std::shared_ptr<Mailordner>>& liste, const char* name, Ordnerart art)
{
    auto ordner = std::make_shared<Mailordner>(name, art);
    liste.push_back(ordner);
    return ordner;
}

// Rows run from newest to oldest, and Fuelle keeps that order. The offsets spread over the date
// groups: twelve rows fall on the day itself, -6.5 and -9 on the day before, and -9600 is 400 days
// back.
const Mail kPosteingang[] = {
    { "Kontaktnetz", "benachrichtigung@kontaktnetz.example", "Neue Kontaktvorschläge für Sie",
        "Hallo Max,\r\ndiese Personen kennen Sie vielleicht: Anna Beispiel, Jonas Probe und 4 weitere.", false, false,
        false, 12.37 },
    { "Kochbrief", "rezepte@kochbrief.example", "Fünf schnelle Rezepte für die Woche",
        "Diese Woche: Linsensuppe, Ofengemüse, Kartoffelgratin, Pilzrisotto und Apfelkuchen.", false, false, false,
        10.1 },
    { "Tagesangebot", "angebote@tagesangebot.example", "Nur heute: Bürostuhl Ergo Plus 40 % günstiger",
        "Unser Angebot des Tages: der Bürostuhl Ergo Plus für 179 € statt 299 €.\r\n\r\nWeitere Angebote:\r\n"
        "- Schreibtischlampe LED für 24,90 €\r\n- Monitorhalterung für 39,00 €\r\n- Tastatur kabellos für 29,90 €\r\n"
        "- Kaffeevollautomat für 349,00 €\r\n- Rucksack für Laptops für 44,90 €\r\n- Kopfhörer mit Geräuschunterdrückung "
        "für 99,00 €\r\n- Wasserkocher für 19,90 €\r\n\r\nDie Angebote gelten bis Mitternacht.",
        false, false, false, 9.05 },
    { "Morgenblatt", "newsletter@morgenblatt.example", "Die Nachrichten des Tages",
        "Guten Morgen! Das sind die wichtigsten Meldungen von heute.", false, false, false, 8.5 },
    { "Kontaktnetz", "benachrichtigung@kontaktnetz.example", "Lena hat einen Beitrag geteilt",
        "Lena Beispiel hat einen Beitrag geteilt: „Unser Ausflug an den See“.", true, false, false, 8.25 },
    { "Stadtzeitung", "leserservice@stadtzeitung.example", "Die meistgelesenen Artikel der Woche",
        "Das haben unsere Leserinnen und Leser diese Woche am häufigsten gelesen.", false, false, false, 8.02 },
    { "Dokumentenbox", "service@dokumentenbox.example", "Neue Dokumente von Ihrer Bank",
        "In Ihrer Dokumentenbox liegen zwei neue Dokumente Ihrer Bank.", false, true, false, 7.9 },
    { "Möbelhaus Wohnfein", "newsletter@wohnfein.example", "Frische Ideen für Ihr Wohnzimmer",
        "Entdecken Sie unsere neue Kollektion für gemütliche Abende.", true, false, false, 7.7 },
    { "Berufsnetz", "hinweise@berufsnetz.example", "Jemand hat Ihr Profil angesehen",
        "Ihr Profil wurde diese Woche 3-mal angesehen.", false, false, false, 7.17 },
    { "Stadtzeitung", "redaktion@stadtzeitung.example", "Lesetipps der Redaktion",
        "Unsere Redaktion empfiehlt Ihnen diese Woche drei Reportagen.", true, false, false, 7.02 },
    { "Forum Heimwerken", "forum@heimwerken.example", "aw: [Heimwerken] Welcher Dübel für Gasbeton?",
        "Im Thema „Welcher Dübel für Gasbeton?“ gibt es eine neue Antwort.", false, false, false, 4.27 },
    { "E-Banking", "postfach@ebanking.example", "Ein neues E-Dokument liegt für Sie bereit",
        "In Ihrem E-Banking liegt ein neues E-Dokument: Kontoauszug.", false, true, true, 2.77 },
    { "Paula Kollegin", "paula.kollegin@firma.example", "Besprechung nächste Woche",
        "Hallo Max,\r\nwollen wir uns nächste Woche am Dienstag um 10 Uhr zur Projektplanung treffen?\r\n\r\nViele "
        "Grüße\r\nPaula",
        true, false, false, -6.5 },
    { "Paketdienst", "zustellung@paketdienst.example", "Ihr Paket wurde zugestellt",
        "Ihr Paket wurde heute beim Nachbarn abgegeben.", true, false, false, -9 },
    { "Versicherung Sicher", "kundenservice@versicherung.example", "Ihre neue Police",
        "Anbei erhalten Sie Ihre neue Versicherungspolice.", true, true, false, -30 },
    { "Gemeinde Musterstadt", "info@musterstadt.example", "Abfuhrkalender für das nächste Jahr",
        "Der neue Abfuhrkalender für Rest- und Biomüll steht bereit.", true, false, false, -52 },
    { "Turnverein", "vorstand@turnverein.example", "Einladung zur Generalversammlung",
        "Liebe Mitglieder, wir laden herzlich zur Generalversammlung ein.", true, false, false, -144 },
    { "Steueramt", "noreply@steueramt.example", "Ihre Steuererklärung ist eingegangen",
        "Wir bestätigen den Eingang Ihrer Steuererklärung.", true, false, true, -288 },
    { "Telefonanbieter", "rechnung@telefon.example", "Ihre Monatsrechnung",
        "Ihre Rechnung für den vergangenen Monat liegt bei.", true, true, false, -480 },
    { "Reisebüro Fernweh", "buchung@fernweh.example", "Buchungsbestätigung",
        "Vielen Dank für Ihre Buchung. Alle Reiseunterlagen folgen in Kürze.", true, false, false, -1080 },
    { "Tom Altbekannt", "tom@altbekannt.example", "Lange nichts gehört",
        "Hallo Max,\r\nwie geht es dir? Wir haben uns ja ewig nicht gesehen!\r\n\r\nTom", true, false, false, -9600 },
};

}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const Adresse& Beispielpostfach::Besitzer()
{
    static const Adresse besitzer { "Max Muster", "max@muster.example" };
    return besitzer;
}

// The date d is used as it comes: pass a midnight, since a time of day would shift the mails by
// that much. A second call on one folder adds the mails again.
void Beispielpostfach::Fuelle(Mailordner& posteingang, DateTime d)
{
    for (const Mail& m : kPosteingang) {
        auto n = Neu(Adresse { m.Name, m.Adresse }, { Besitzer() }, m.Betreff, m.Text, UmStunden(d, m.Stunden),
            m.Gelesen);
        n->SetHatAnhaenge(m.Anhaenge);
        n->SetGekennzeichnet(m.Gekennzeichnet);
        posteingang.Nachrichten().push_back(std::move(n));
    }
}

std::shared_ptr<Postfach> Beispielpostfach::Erzeuge(DateTime jetzt)
{
    // Offsets count from this midnight and not from jetzt, so a mail at 12.37 lies ahead of the
    // clock when the mailbox is built in the morning, yet still on the same day.
    const DateTime d = jetzt.Date();
    const Adresse& ich = Besitzer();
    auto postfach = std::make_shared<Postfach>();

    auto a = std::make_shared<Konto>(ich.Mail);
    auto& oben = a->Ordner();
    const auto posteingang = Ordner(oben, "Posteingang", Ordnerart::Posteingang);
    Fuelle(*posteingang, d);
    // A draft: no recipient, and a text that stops in mid-sentence. -48 + 16 reads as 16:00 two
    // days before.
    Ordner(oben, "Entwürfe", Ordnerart::Entwuerfe)
        ->Nachrichten()
        .push_back(Neu(ich, {}, "Angebot Webauftritt",
            "Sehr geehrte Damen und Herren,\r\n\r\ngerne unterbreiten wir Ihnen unser Angebot für", UmStunden(d, -48 + 16),
            true));
    const Adresse kollegin { "Paula Kollegin", "paula.kollegin@firma.example" };
    const auto gesendet = Ordner(oben, "Gesendete Elemente", Ordnerart::Gesendet);
    gesendet->Nachrichten().push_back(Neu(ich, { kollegin }, "AW: Besprechung nächste Woche",
        "Hallo Paula,\r\nDienstag um 10 Uhr passt mir gut.\r\n\r\nViele Grüße\r\nMax", UmStunden(d, -24 + 17.5), true));
    const auto geloescht = Ordner(oben, "Gelöschte Elemente", Ordnerart::Geloescht);
    // 4 * (i - 1) + 3 gives 3, 7, 11, 15 and 19 days back, each at 09:00, so the mails cross
    // several date groups.
    for (int i = 1; i <= 5; ++i)
        geloescht->Nachrichten().push_back(Neu(Adresse { "Werbung", "werbung@angebote.example" }, {},
            fmt::format("Angebot der Woche {}", i), "Nur diese Woche: alles zum halben Preis.",
            UmStunden(d, -24.0 * (4 * (i - 1) + 3) + 9), false));
    const auto admin = Ordner(oben, "Admin", Ordnerart::Normal);
    Ordner(admin->Unterordner(), "Server", Ordnerart::Normal);
    Ordner(admin->Unterordner(), "Zertifikate", Ordnerart::Normal);
    Ordner(oben, "Archiv", Ordnerart::Archiv);
    const auto arbeit = Ordner(oben, "Arbeit", Ordnerart::Normal);
    Ordner(arbeit->Unterordner(), "Projekte", Ordnerart::Normal)
        ->Nachrichten()
        .push_back(Neu(Adresse { "Jan Kollege", "jan.kollege@firma.example" }, { ich }, "Projektstand Webauftritt",
            "Hallo Max,\r\nder Entwurf ist fertig, die Tests laufen. Können wir am Montag kurz darüber sprechen?\r\n\r\n"
            "Jan",
            UmStunden(d, -24 + 14.25), false));
    Ordner(arbeit->Unterordner(), "Rechnungen", Ordnerart::Normal);
    const auto nora = Ordner(oben, "Nora", Ordnerart::Normal);
    // Here the days back are 2, 8, 14, 20 and 26, each at 11:00. The message needs a variable
    // because its attachment mark is set before it moves into the folder.
    for (int i = 1; i <= 5; ++i) {
        auto n = Neu(Adresse { "Grundschule Am Park", "sekretariat@grundschule.example" }, { ich },
            fmt::format("Elterninformation {}", i), "Liebe Eltern,\r\nanbei finden Sie die aktuellen Informationen.",
            UmStunden(d, -24.0 * (6 * (i - 1) + 2) + 11), false);
        n->SetHatAnhaenge(true);
        nora->Nachrichten().push_back(std::move(n));
    }
    Ordner(nora->Unterordner(), "Gesendet", Ordnerart::Normal);
    Ordner(nora->Unterordner(), "Wichtig", Ordnerart::Normal);
    Ordner(oben, "Postausgang", Ordnerart::Postausgang);
    Ordner(oben, "RSS-Feeds", Ordnerart::RssFeeds);
    const auto junk = Ordner(oben, "Junk-E-Mail", Ordnerart::Spam);
    // Twelve mails at 03:00, one per day from today to eleven days back. The sender has no name,
    // so its Anzeige falls back to the address; mails 0, 3, 6 and 9 count as read.
    for (int i = 0; i <= 11; ++i)
        junk->Nachrichten().push_back(Neu(Adresse { "", fmt::format("gewinn{}@spam.example", i) }, {},
            "Sie haben gewonnen!", "Klicken Sie hier.", UmStunden(d, -24.0 * i + 3), i % 3 == 0));
    Ordner(oben, "Wichtig", Ordnerart::Normal);
    Ordner(oben, "Suchordner", Ordnerart::Suchordner);

    // The second account names its deleted items folder Papierkorb but gives it the same
    // Ordnerart, so code that looks for that folder has to go by the kind.
    auto b = std::make_shared<Konto>(kZweiteAdresse);
    const auto bEingang = Ordner(b->Ordner(), "Posteingang", Ordnerart::Posteingang);
    bEingang->Nachrichten().push_back(Neu(Adresse { "Mailanbieter", "sicherheit@mail.example.net" },
        { Adresse { "", kZweiteAdresse } }, "Neue Anmeldung bei Ihrem Konto",
        "Hallo,\r\nwir haben eine neue Anmeldung bei Ihrem Konto festgestellt. Waren Sie das nicht, ändern Sie bitte "
        "Ihr Kennwort.",
        UmStunden(d, 7.2), false));
    Ordner(b->Ordner(), "Entwürfe", Ordnerart::Entwuerfe);
    Ordner(b->Ordner(), "Gesendete Elemente", Ordnerart::Gesendet);
    Ordner(b->Ordner(), "Papierkorb", Ordnerart::Geloescht);

    // An account named by a plain title instead of an address, with one empty inbox.
    auto c = std::make_shared<Konto>("Archiv 2025");
    Ordner(c->Ordner(), "Posteingang", Ordnerart::Posteingang);

    postfach->Konten() = { a, b, c };
    // Each favourite pairs a folder with the account it was created in, and the pairs have to
    // match. They refer to the same folder objects as the tree, not to copies.
    postfach->Favoriten() = { Favorit { posteingang, a }, Favorit { bEingang, b }, Favorit { gesendet, a } };
    return postfach;
}

}
