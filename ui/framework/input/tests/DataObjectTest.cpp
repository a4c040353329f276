/*
 * Tests the drag data container and the folders that dragged files pass through. The DataObject
 * tests cover the format limit, typed reads and the filtering of marker paths. The Ziehordner
 * tests work on real folders: how paths follow the environment, who may enter a folder, and when
 * one is removed. Tests that touch paths first create an Umgebung, because Ziehordner reads the
 * environment anew on each call and would otherwise use the user's own folders.
 */
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Datei.h"

#include "base/Exception.h"
#include "testsupport/Umgebung.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

namespace Zerant::UI {
namespace {

namespace fs = std::filesystem;

// Points XDG_RUNTIME_DIR and TMPDIR at a fresh folder for one test.
class Umgebung {
public:
    // With no value for XDG_RUNTIME_DIR, Basis falls back to the per-user folder below TMPDIR,
    // which is the branch that needs the ownership checks.
    Umgebung()
        : m_werte({ { "XDG_RUNTIME_DIR", nullptr }, { "TMPDIR", m_ordner.Pfad().c_str() } })
    {
    }
    ~Umgebung()
    {
        // A test takes the owner's rights from this folder.
        std::error_code fehler;
        // The error_code overload keeps the destructor from throwing when the test made no "fremd"
        // folder.
        fs::permissions(m_ordner / "fremd", fs::perms::owner_all, fehler);
    }
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;

    const fs::path& Ordner() const { return m_ordner.Pfad(); }
    void Setze(const char* name, const std::string& wert) { m_werte.Setze(name, wert); }

private:
    // Must stay declared before m_werte, whose initialiser takes the path from this member.
    Zerant::Test::TempOrdner m_ordner{"ziehordner"};
    Zerant::Test::GesetzteUmgebung m_werte;
};

// Builds a path in the current Marken folder. The default of 32 digits gives the 49 characters
// IstMarke demands (17 for the prefix); other counts give near misses. No file is created, since
// IstMarke compares text only.
std::string Marke(std::size_t ziffern = 32)
{
    return (Ziehordner::Marken() / ("Zerant.UI.Ziehen." + std::string(ziffern, 'a'))).string();
}

TEST(DataObject, FormateUndGrenze)
{
    DataObject daten;
    EXPECT_THROW(daten.SetData("", Objekt::Von(1)), ArgumentException);
    // An empty value under a new name adds no entry.
    daten.SetData("fehlt", Objekt());
    EXPECT_EQ(daten.Anzahl(), 0u);
    for (int i = 0; i < 64; ++i)
        daten.SetData("f" + std::to_string(i), Objekt::Von(i));
    // Caught by hand instead of with EXPECT_THROW so that the message text can be checked too.
    try {
        daten.SetData("f64", Objekt::Von(64));
        ADD_FAILURE() << "65. Format angenommen";
    } catch (const InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Höchstens 64 Formate je Datenobjekt.");
    }
    // Replacing an existing format works even at the limit. The empty value then removes "f3",
    // leaving 63, so "f64", refused before, now fits.
    daten.SetData("f3", Objekt::Von(std::string("neu")));
    EXPECT_EQ(*daten.GetData("f3").Als<std::string>(), "neu");
    daten.SetData("f3", Objekt());
    EXPECT_FALSE(daten.HatFormat("f3"));
    daten.SetData("f64", Objekt::Von(64));
    EXPECT_EQ(daten.Anzahl(), 64u);
}

TEST(DataObject, TypisierteZugriffeUndSystemformat)
{
    DataObject daten;
    EXPECT_FALSE(daten.HatSystemformat());
    EXPECT_EQ(daten.GetText(), nullptr);
    // Without data the two lists come back empty but can be dereferenced, while text and promise
    // come back null.
    EXPECT_TRUE(daten.GetFiles()->empty());
    EXPECT_TRUE(daten.GetAdressen()->empty());
    EXPECT_EQ(daten.GetVersprechen(), nullptr);

    daten.SetData("Zeilen", Objekt::Von(std::string("eigenes Format")));
    // A system format's name is not enough: with an int stored under it, the text reads as null
    // and the object has no system format.
    daten.SetData(DataObject::kText, Objekt::Von(7));
    daten.SetData(DataObject::kHtml, Objekt::Von(3));
    EXPECT_EQ(daten.GetText(), nullptr);
    EXPECT_FALSE(daten.HatSystemformat());

    struct Fall {
        const char* name;
        void (*setze)(DataObject&);
    };
    const Fall faelle[] = {
        { "Text", [](DataObject& d) { d.SetText("x"); } },
        { "Pfad", [](DataObject& d) { d.SetFiles({ "/a" }); } },
        { "Datei", [](DataObject& d) { d.SetDateien({ std::make_shared<Pfaddatei>("/b") }); } },
        { "Adresse", [](DataObject& d) { d.SetAdressen({ { "A", "a@example.org" } }); } },
        { "HTML", [](DataObject& d) { d.SetData(DataObject::kHtml, Objekt::Von(std::string("<p>"))); } },
        { "Versprechen",
            [](DataObject& d) {
                // A promise that names no files still counts as a system format.
                struct Leer : IVersprechen {
                    std::vector<std::string> Namen() const override { return {}; }
                    asio::awaitable<std::vector<std::string>> ErzeugeAsync(fs::path) override { co_return std::vector<std::string>(); }
                };
                d.SetData(DataObject::kVersprechen, Objekt::Von(std::shared_ptr<IVersprechen>(new Leer)));
            } },
    };
    // Each case gets a fresh object, so a format set by an earlier case cannot make a later one
    // pass.
    for (const Fall& fall : faelle) {
        DataObject d;
        fall.setze(d);
        EXPECT_TRUE(d.HatSystemformat()) << fall.name;
    }
    DataObject adressen;
    adressen.SetAdressen({ { "A", "a@example.org" } });
    EXPECT_EQ(adressen.GetAdressen()->front().Mail, "a@example.org");
}

TEST(DataObject, MarkenUndAlleDateipfade)
{
    Umgebung umgebung;
    DataObject daten;
    const std::string fremd = (umgebung.Ordner() / ("Zerant.UI.Ziehen." + std::string(32, 'a'))).string();
    daten.SetFiles({ "/a", Marke(), Marke(31), fremd, Marke() + "/" });
    // Both spellings of the marker are dropped, with and without the trailing slash. Marke(31)
    // stays because its name is one character short, and fremd because it lies outside Marken.
    EXPECT_EQ(*daten.GetFiles(), (std::vector<std::string> { "/a", Marke(31), fremd }));

    daten.SetDateien({ std::make_shared<Pfaddatei>("/a"), std::make_shared<Pfaddatei>(Marke()),
        std::make_shared<Pfaddatei>("/b"), std::make_shared<Pfaddatei>("/b") });
    // The paths of the files come first, then those of the Datei objects. The second "/a" and "/b"
    // are merged and the marker is left out here as well.
    EXPECT_EQ(*daten.AlleDateipfade(), (std::vector<std::string> { "/a", Marke(31), fremd, "/b" }));
}

TEST(Ziehordner, IstMarkeUndOrte)
{
    Umgebung umgebung;
    const fs::path basis = umgebung.Ordner() / ("Zerant.UI-" + std::to_string(::geteuid()));
    EXPECT_EQ(Ziehordner::Marken(), basis / "Ziehen");
    EXPECT_EQ(Ziehordner::Zwischen(), basis / "Zwischen");
    EXPECT_TRUE(Ziehordner::IstMarke(Marke()));
    // Upper-case hexadecimal digits are accepted too.
    EXPECT_TRUE(Ziehordner::IstMarke((basis / "Ziehen/" / ("Zerant.UI.Ziehen." + std::string(32, 'F'))).string()));
    // In turn: empty, one digit too few, one too many, a right name without a folder, and a right
    // length with a "g" among the digits.
    for (const std::string& nein : { std::string(), Marke(31), Marke(33), std::string("Zerant.UI.Ziehen.") + std::string(32, '0'),
             (basis / "Ziehen" / ("Zerant.UI.Ziehen." + std::string(31, '0') + "g")).string() })
        EXPECT_FALSE(Ziehordner::IstMarke(nein)) << nein;

    // An absolute XDG_RUNTIME_DIR takes precedence over TMPDIR. The folder "lauf" need not exist,
    // as only the path is built.
    umgebung.Setze("XDG_RUNTIME_DIR", (umgebung.Ordner() / "lauf").string());
    EXPECT_EQ(Ziehordner::Marken(), umgebung.Ordner() / "lauf/Zerant.UI/Ziehen");
}

TEST(Ziehordner, ZwischenordnerNurFuerDiesenBenutzer)
{
    Umgebung umgebung;
    fs::path neu = Ziehordner::NeuerZwischenordner();
    EXPECT_EQ(neu.parent_path(), Ziehordner::Zwischen());
    // The name is a Guid in the "N" format: 32 digits without hyphens.
    EXPECT_EQ(neu.filename().string().size(), 32u);
    struct stat info {};
    ASSERT_EQ(::stat(neu.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_NE(Ziehordner::NeuerZwischenordner(), neu);
}

// Files dragged out used to stay for the whole session: a finished drop
// takes its folder along, and folders a stopped run left behind go when
// the next run starts or the next drag makes its folder.
TEST(Ziehordner, FertigeUndVerwaisteOrdnerVerschwinden)
{
    Umgebung umgebung;
    const fs::path alt = Ziehordner::NeuerZwischenordner();
    const fs::path jung = Ziehordner::NeuerZwischenordner();
    std::ofstream(alt / "anhang.pdf") << "x";
    // Has to follow the write above, because creating a file inside renews the folder's own time.
    // At 61 minutes alt is past the one-hour limit, while jung is still new.
    fs::last_write_time(alt, fs::file_time_type::clock::now() - Ziehordner::kVerwaist - std::chrono::minutes(1));
    Ziehordner::RaeumeVerwaisteAuf();
    EXPECT_FALSE(fs::exists(alt));
    EXPECT_TRUE(fs::exists(jung));

    fs::last_write_time(jung, fs::file_time_type::clock::now() - Ziehordner::kVerwaist - std::chrono::minutes(1));
    // The clean-up runs before the new folder is made, so this call removes jung and returns a
    // folder that stays.
    const fs::path neu = Ziehordner::NeuerZwischenordner();
    EXPECT_FALSE(fs::exists(jung));

    // Only a folder directly in Zwischen is removed.
    const fs::path fremd = umgebung.Ordner() / "fremd";
    fs::create_directory(fremd);
    // None of these may delete anything: fremd and Zwischen itself have another parent, and the
    // dotted paths and the empty one normalise to a path without a file name.
    for (const fs::path& p : { fremd, Ziehordner::Zwischen(), Ziehordner::Zwischen() / "..", Ziehordner::Zwischen() / ".", neu / "..",
             fs::path() })
        Ziehordner::Entferne(p);
    EXPECT_TRUE(fs::exists(fremd));
    EXPECT_TRUE(fs::exists(neu));
    std::ofstream(neu / "a") << "a";
    Ziehordner::Entferne(neu);
    EXPECT_FALSE(fs::exists(neu));
    EXPECT_TRUE(fs::is_directory(Ziehordner::Zwischen()));
}

TEST(Ziehordner, GepflanzteOrdnerUndVerweiseWerdenAbgelehnt)
{
    Umgebung umgebung;
    const fs::path fremd = umgebung.Ordner() / "fremd";
    fs::create_directory(fremd);
    // The old shared place, planted as a link, and the user's own place as a
    // link and as a folder others may enter.
    fs::create_directory_symlink(fremd, umgebung.Ordner() / "Zerant.UI");
    // Basis carries the user id in its name, so the link "Zerant.UI" made above plays no part.
    const fs::path basis = Ziehordner::Basis();
    fs::create_directory_symlink(fremd, basis);
    EXPECT_THROW(Ziehordner::NeuerZwischenordner(), UnauthorizedAccessException);
    fs::remove(basis);
    // Now a real folder of this user, but with mode 0777; the check refuses any right for group or
    // others.
    fs::create_directory(basis);
    fs::permissions(basis, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    EXPECT_THROW(Ziehordner::NeuerZwischenordner(), UnauthorizedAccessException);
    // With Basis in order again, the next refusal can only come from the link at Zwischen.
    fs::permissions(basis, fs::perms::owner_all);
    fs::create_directory_symlink(fremd, basis / "Zwischen");
    EXPECT_THROW(Ziehordner::NeuerZwischenordner(), UnauthorizedAccessException);
    // Shows that no refused call created anything through a link.
    EXPECT_TRUE(fs::is_empty(fremd));

    // Removes the link itself, not its target; the next call then makes a real Zwischen in its
    // place.
    fs::remove(basis / "Zwischen");
    EXPECT_NO_THROW(Ziehordner::NeuerZwischenordner());
    EXPECT_TRUE(fs::is_empty(fremd));
}

}
}
