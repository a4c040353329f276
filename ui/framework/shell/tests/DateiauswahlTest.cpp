/*
 * Pins down how file types, dialog options and path helpers check and normalise their input.
 * Refused values go through ErwarteArgument, which wants an ArgumentException with the exact
 * parameter name and German message. Accepted values are read back and compared, for options from
 * the result of Geprueft.
 */
#include "ui/framework/shell/Datei.h"
#include "ui/framework/shell/Dateiauswahlhilfe.h"
#include "ui/framework/shell/Dateityp.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

namespace Zerant::UI {
namespace {

// Without the ADD_FAILURE a call that throws nothing would pass unnoticed. An exception of another
// type is not caught here and fails the test through gtest.
template <typename F>
void ErwarteArgument(F&& f, const std::string& param, const std::string& meldung)
{
    try {
        f();
        ADD_FAILURE() << "keine Ausnahme für " << meldung;
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), param);
        EXPECT_EQ(e.Message(), meldung);
    }
}

TEST(Dateityp, PrueftNameUndMuster)
{
    ErwarteArgument([] { Dateityp(" ", { "*.txt" }); }, "name", "Ein Dateityp braucht einen Namen.");
    ErwarteArgument([] { Dateityp("T", {}); }, "muster", "Ein Dateityp braucht 1 bis 64 Muster.");
    // 65 is one past the limit; the next check shows that 64 still passes.
    ErwarteArgument([] { Dateityp("T", std::vector<std::string>(65, "*.a")); }, "muster",
        "Ein Dateityp braucht 1 bis 64 Muster.");
    EXPECT_NO_THROW(Dateityp("T", std::vector<std::string>(64, "*.a")));
    // The bad pattern stands second, so a valid first one must not end the check early.
    for (const char* falsch : { "*.tar.gz", "*." }) {
        ErwarteArgument([&] { Dateityp("T", { "*.txt", falsch }); }, "muster",
            std::string("„") + falsch + "“ ist kein Muster der Form *.endung.");
    }
    // The name is cut to 256 UTF-16 units, never inside a surrogate pair.
    std::string lang = std::string(255, 'n') + "\xF0\x9F\x98\x80";
    // The last character takes two UTF-16 units, 257 in total. A cut at 256 would split it, so it
    // goes whole and 255 remain.
    EXPECT_EQ(Dateityp(lang, { "*.*" }).Name(), std::string(255, 'n'));
}

TEST(Dateityp, EndungenUndTypenlisten)
{
    // The catch-all pattern adds no extension, and the others are lower-cased.
    EXPECT_EQ(Dateityp("B", { "*.PNG", "*.*" }).Endungen(), std::vector<std::string> { "png" });
    EXPECT_EQ(Dateityp("B", { "*.JPG", "*.*", "*.jpeg" }).Endungen(), (std::vector<std::string> { "jpg", "jpeg" }));

    // The empty entry and the one of 129 characters are dropped; of the 70 left the first 64 stay,
    // typ/0 to typ/63.
    std::vector<std::string> mime = { "", std::string(129, 'm') };
    for (int i = 0; i < 70; ++i)
        mime.push_back("typ/" + std::to_string(i));
    Dateityp typ("B", { "*.*" }, mime);
    ASSERT_EQ(typ.MimeTypen()->size(), 64u);
    EXPECT_EQ(typ.MimeTypen()->front(), "typ/0");
    EXPECT_EQ(typ.MimeTypen()->back(), "typ/63");
    EXPECT_EQ(typ.AppleTypen(), nullptr);

    // Lists compare by identity: two equal-looking types differ, a copy does not.
    EXPECT_NE(Dateityp("B", { "*.*" }), Dateityp("B", { "*.*" }));
    Dateityp kopie = typ;
    EXPECT_EQ(kopie, typ);
    EXPECT_EQ(Dateityp::Pdf()->ToString(),
        "Dateityp { Name = PDF, Muster = [*.pdf], MimeTypen = [application/pdf], AppleTypen = [com.adobe.pdf], "
        "Endungen = [pdf] }");
    EXPECT_EQ(Dateityp::Bilder()->Endungen().size(), 7u);
}

TEST(Dateiauswahl, Standardendung)
{
    struct Fall {
        const char* eingabe;
        const char* ergebnis; // null: fails
    };
    // Outer blanks and leading dots go, then the rest is lower-cased. Nothing left is a valid
    // result, but a dot inside the rest is refused.
    const Fall faelle[] = {
        { " ..TXT", "txt" },
        { ".PDF ", "pdf" },
        { "", "" },
        { "...", "" },
        { ".tar.gz", nullptr },
        { "Bild.png", nullptr },
    };
    for (const Fall& fall : faelle) {
        DateiSpeichernOptionen optionen;
        optionen.Standardendung = fall.eingabe;
        if (fall.ergebnis) {
            EXPECT_EQ(optionen.Geprueft().Standardendung, fall.ergebnis) << fall.eingabe;
        } else {
            // The message quotes the input as it was given, leading dot included.
            ErwarteArgument([&] { optionen.Geprueft(); }, "Standardendung",
                std::string("„") + fall.eingabe + "“ ist keine Dateiendung.");
        }
    }
}

TEST(Dateiauswahl, VorschlagTitelUndStartpfad)
{
    EXPECT_EQ(Dateiauswahlhilfe::Dateiname("a/b:c?.txt"), "a_b_c_.txt");
    // U+0085 is two bytes in UTF-8 but one character, so it becomes a single underscore.
    EXPECT_EQ(Dateiauswahlhilfe::Dateiname("\x01x\xC2\x85y\"*<>\\|\x7F"), "_x_y_______");
    EXPECT_EQ(Dateiauswahlhilfe::Dateiname(std::string(300, 'v')).size(), 255u);
    EXPECT_EQ(Dateiauswahlhilfe::Dateiname(""), "");

    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::string("relativ/pfad")), std::nullopt);
    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::string("/") + std::string(4999, 'p')), std::nullopt);
    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::string("  ")), std::nullopt);
    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::nullopt), std::nullopt);
    // Cleaned by its text: the double slash merges, "x/.." cancels out and the final dot goes.
    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::string("/home//x/../y/.")), "/home/y");
    // The explicit length 4 keeps the NUL and the b; without it the string would end at "/a".
    EXPECT_EQ(Dateiauswahlhilfe::Startpfad(std::string("/a\0b", 4)), std::nullopt);

    DateiOeffnenOptionen offen;
    offen.Titel = std::string(300, 't');
    auto typen = std::make_shared<std::vector<std::shared_ptr<const Dateityp>>>();
    // Even indices are null and get dropped, which leaves 35 of 70.
    for (int i = 0; i < 70; ++i)
        typen->push_back(i % 2 == 0 ? nullptr : Dateityp::Text());
    offen.Dateitypen = typen;
    offen.Mehrfach = true;
    DateiOeffnenOptionen geprueft = offen.Geprueft();
    EXPECT_EQ(geprueft.Titel.size(), 256u);
    EXPECT_EQ(geprueft.Dateitypen->size(), 35u);
    EXPECT_TRUE(geprueft.Mehrfach);
    EXPECT_EQ(DateiOeffnenOptionen {}, DateiOeffnenOptionen {});
    // Options without file types come back with an empty list, not a null one.
    EXPECT_EQ(DateiOeffnenOptionen {}.Geprueft().Dateitypen->size(), 0u);
}

TEST(Pfaddatei, VollerPfadUndName)
{
    Pfaddatei datei("/tmp//a/../Bericht.pdf");
    EXPECT_EQ(datei.Pfad(), "/tmp/Bericht.pdf");
    EXPECT_EQ(datei.Name(), "Bericht.pdf");
    EXPECT_EQ(datei.ToString(), "Bericht.pdf");
    for (const char* falsch : { "", "  ", "Bericht.pdf", "./a" })
        ErwarteArgument([&] { Pfaddatei { falsch }; }, "pfad", "Eine Pfaddatei braucht einen vollen Pfad.");
}

}
}
