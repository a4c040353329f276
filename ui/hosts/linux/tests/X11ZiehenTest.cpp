// Xdnd and direct save: the message coding for any words, the file
// hand-over against names from mail, and drags on a real Xvfb between our
// own windows, against a python3-xlib direct-save target and xdotool.
#include "ui/hosts/linux/x11/X11Ziehen.h"

#include "base/Async.h"
#include "ui/framework/input/DataObject.h"
#include "ui/framework/input/GestenArgumente.h"
#include "ui/framework/input/Versprechen.h"
#include "ui/framework/input/Ziehordner.h"
#include "ui/framework/shell/Datei.h"
#include "ui/framework/tree/tests/FensterElemente.h"
#include "ui/hosts/Fensterbindung.h"
#include "ui/hosts/linux/Libc.h"
#include "ui/hosts/linux/Ziehablage.h"
#include "ui/hosts/linux/x11/X11Fenster.h"
#include "ui/hosts/linux/tests/X11Testserver.h"
#include "testsupport/Umgebung.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Covers dragging out of and into our windows on three levels. Xdnd's coding functions run on
// plain words with made-up atoms, the file hand-over of Ziehablage runs on temporary folders, and
// whole drags run on an Xvfb, where xdotool supplies the pointer and the other side is one of our
// own windows or a Python script. In those drags Starte presses the button and spawns the drag's
// coroutine on m_io, and Pumpe has to keep turning both the X11 loop and that context, or the drag
// gets no further. The scripts report what they saw as text, which the tests compare.
extern char** environ;

using namespace Zerant::UI;
using namespace Zerant::UI::Linux;
namespace fs = std::filesystem;
using D = DragDropEffects;

namespace {

// Numbers the Xdnd atoms 100, 101 and so on, so they are distinct and nonzero and the coding tests
// run without a server.
X11Atome Testatome()
{
    X11Atome a;
    for (std::size_t i = 0; i < a.Xdnd.size(); ++i)
        a.Xdnd[i] = 100 + i;
    return a;
}

std::string Lies(const fs::path& pfad)
{
    // A file that cannot be opened gives an empty string, which lets callers poll for a report
    // that does not exist yet.
    std::ifstream ein(pfad, std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
}

void Schreibe(const fs::path& pfad, const std::string& inhalt)
{
    std::ofstream(pfad, std::ios::binary) << inhalt;
}

std::set<std::string> Eintraege(const fs::path& ordner)
{
    std::set<std::string> namen;
    for (const auto& e : fs::directory_iterator(ordner))
        namen.insert(e.path().filename().string());
    return namen;
}

// A temporary folder that is also XDG_RUNTIME_DIR, so that drag folders
// of the test land inside it.
struct Arbeitsordner {
    // The order of the members matters: pfad is read from ordner, and since destruction runs
    // backwards, laufzeit goes before the folder its variable points into.
    Zerant::Test::TempOrdner ordner{"zerant-xdnd"};
    fs::path pfad = ordner.Pfad();
    Zerant::Test::GesetzteUmgebung laufzeit;
    Arbeitsordner()
    {
        fs::create_directory(pfad / "laufzeit");
        // The XDG rules ask for a runtime folder that its owner alone can access.
        fs::permissions(pfad / "laufzeit", fs::perms::owner_all);
        laufzeit.Setze("XDG_RUNTIME_DIR", (pfad / "laufzeit").string());
    }
};

// A promise that writes its entries naively, as a careless writer would:
// whatever the mail named them.
struct Naiv final : IVersprechen {
    std::vector<std::string> namen;
    explicit Naiv(std::vector<std::string> n)
        : namen(std::move(n))
    {
    }
    std::vector<std::string> Namen() const override { return namen; }
    asio::awaitable<std::vector<std::string>> ErzeugeAsync(fs::path ordner) override
    {
        std::vector<std::string> pfade;
        for (const std::string& n : namen) {
            // The name is joined unchecked: "../x" lands beside the folder, and "a/b" cannot be
            // opened because there is no folder a.
            const fs::path p = ordner / n;
            std::ofstream(p) << "Inhalt " << n;
            // Reports what came into being, so "a/b" is missing from the result while "../x" is in
            // it, with a path that leads out of the folder.
            if (fs::exists(p))
                pfade.push_back(p.string());
        }
        co_return pfade;
    }
};

std::shared_ptr<DataObject> Versprochen(std::vector<std::string> namen)
{
    auto d = std::make_shared<DataObject>();
    d->SetData(DataObject::kVersprechen, Objekt::Von(std::shared_ptr<IVersprechen>(std::make_shared<Naiv>(std::move(namen)))));
    return d;
}

// A file record whose shown name came from a mail.
struct Anhang final : Datei {
    std::string name;
    Anhang(std::string pfad, std::string n)
        : Datei(std::move(pfad))
        , name(std::move(n))
    {
    }
    std::string Name() const override { return name; }
};

}

TEST(Xdnd, messages_code_and_decode_as_the_protocol_lays_them_out)
{
    const X11Atome a = Testatome();
    const unsigned long fuenf[] = { 11, 12, 13, 14, 15 };
    const Xdnd::Worte enter = Xdnd::Enter(0x400001, 5, fuenf);
    // The version sits in the top byte, so version 5 with the flag is 0x05000001. The message has
    // room for three types, which is why 14 and 15 are missing from the words checked next.
    EXPECT_EQ(enter[1], (5L << 24) | 1) << "more than three types set bit 0";
    EXPECT_EQ((std::vector<long>(enter.begin() + 2, enter.end())), (std::vector<long>{ 11, 12, 13 }));
    // Version 4 with bit 0 clear: the types come from the last three words, and the zero between 7
    // and 9 is an empty slot that is dropped.
    const Xdnd::Eintritt e = Xdnd::LiesEnter({ 0x400001, (4L << 24), 7, 0, 9 });
    EXPECT_EQ(e.Quelle, 0x400001u);
    EXPECT_EQ(e.Version, 4);
    EXPECT_FALSE(e.MehrTypen);
    EXPECT_EQ(e.Typen, (std::vector<unsigned long>{ 7, 9 }));
    EXPECT_EQ(Xdnd::Enter(1, 9, {})[1], 5L << 24) << "never more than version 5";

    // A round trip with large and different coordinates, so x and y would show it if they were
    // swapped or ran into each other.
    const Xdnd::Lage p = Xdnd::LiesPosition(Xdnd::Position(3, 1279, 799, 4242, a.Xdnd[Xdnd::kMove]));
    EXPECT_EQ(std::make_tuple(p.Quelle, p.X, p.Y, p.Zeit, p.Aktion),
        std::make_tuple(3UL, 1279, 799, 4242UL, a.Xdnd[Xdnd::kMove]));
    // Bit 0 accepts the drop and bit 1 asks for further positions, so 3 becomes 2 on refusal, and
    // the action 55 gives way to 0.
    EXPECT_EQ(Xdnd::Status(8, true, 55), (Xdnd::Worte{ 8, 3, 0, 0, 55 }));
    EXPECT_EQ(Xdnd::Status(8, false, 55), (Xdnd::Worte{ 8, 2, 0, 0, 0 }));

    // Before version 5 a finish always counts as taken, without an action.
    const Xdnd::Fertig alt = Xdnd::LiesFertig({ 9, 0, 77, 0, 0 }, 4);
    // For version 4 the flag word 0 and the action 77 are both ignored, whereas a clear flag means
    // refused in version 5 below.
    EXPECT_TRUE(alt.Genommen);
    EXPECT_EQ(alt.Aktion, 0u);
    const Xdnd::Fertig neu = Xdnd::LiesFertig(Xdnd::Finished(9, false, 77), 5);
    EXPECT_FALSE(neu.Genommen);
    EXPECT_EQ(Xdnd::LiesFertig(Xdnd::Finished(9, true, 77), 5).Aktion, 77u);

    struct Fall {
        D erlaubt;
        D vorschlag;
        std::size_t aktion;
    };
    // 3 allows copy and move and proposes move; 5 allows copy and link and proposes copy.
    for (const Fall& f : { Fall{ static_cast<D>(3), D::Move, Xdnd::kMove }, Fall{ D::Copy, D::Copy, Xdnd::kCopy },
             Fall{ D::Link, D::Link, Xdnd::kLink }, Fall{ static_cast<D>(5), D::Copy, Xdnd::kCopy } }) {
        EXPECT_EQ(Xdnd::VorgeschlageneWirkung(f.erlaubt), f.vorschlag);
        EXPECT_EQ(Xdnd::Aktion(a, f.erlaubt), a.Xdnd[f.aktion]);
    }
    EXPECT_EQ(Xdnd::Aktion(a, D::None), 0u);
    EXPECT_EQ(Xdnd::Wirkung(a, a.Xdnd[Xdnd::kAsk]), D::Copy) << "ask counts as copy";
    EXPECT_EQ(Xdnd::Wirkung(a, a.Xdnd[Xdnd::kLink]), D::Link);
    EXPECT_EQ(Xdnd::Wirkung(a, 4711), D::None);

    // Type lists: at most 256 atoms, zeros dropped, format 32 only.
    std::vector<unsigned long> viele(300, 5);
    // The zero lies within the first 256 entries: the list is cut from 300 to 256 and then loses
    // this one, which leaves 255. Dropping zeros before the cut would give 256. Xlib hands over
    // format 32 data as an array of unsigned long, hence the element type.
    viele[1] = 0;
    EXPECT_EQ(Xdnd::Typliste(32, viele.size(), reinterpret_cast<const unsigned char*>(viele.data())).size(), 255u);
    EXPECT_TRUE(Xdnd::Typliste(8, viele.size(), reinterpret_cast<const unsigned char*>(viele.data())).empty());
    const unsigned long gross = 100000;
    EXPECT_EQ(Xdnd::AwareVersion(32, 1, reinterpret_cast<const unsigned char*>(&gross)), 255);
    EXPECT_EQ(Xdnd::AwareVersion(32, 0, reinterpret_cast<const unsigned char*>(&gross)), 0);
    EXPECT_FALSE(Xdnd::XdsText(32, 4, reinterpret_cast<const unsigned char*>(&gross)).has_value());
}

TEST(Ziehablage, names_from_mail_never_leave_the_folder_they_are_written_to)
{
    struct Fall {
        const char* name;
        bool schlicht;
        const char* ersatz;
    };
    const Fall faelle[] = {
        { "Rechnung.pdf", true, "Rechnung.pdf" },
        { "../x", false, ".._x" },
        { "a/b", false, "a_b" },
        { "Zeile\nUmbruch", false, "Zeile_Umbruch" },
        { "..", false, "Datei" },
        { ".", false, "Datei" },
        { "", false, "Datei" },
        { "/", false, "_" },
    };
    // A plain name can be used unchanged. In the others a slash or line break becomes an
    // underscore, so "../x" turns into ".._x", and a name that is empty, "." or ".." is replaced
    // by Datei.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Ziehablage::IstSchlichterName(f.name), f.schlicht);
        EXPECT_EQ(Ziehablage::SchlichterName(f.name), f.ersatz);
    }
    EXPECT_FALSE(Ziehablage::IstSchlichterName(std::string("a\0b", 3)));

    Arbeitsordner arbeit;
    const fs::path ziel = arbeit.pfad / "ziel";
    fs::create_directory(ziel);
    Schreibe(arbeit.pfad / "quelle", "Daten");
    // The link leads to a folder that is accepted under its own path, so the refusal below can
    // come only from the link.
    fs::create_symlink(ziel, arbeit.pfad / "verweis");
    Schreibe(arbeit.pfad / "datei", "");
    EXPECT_LT(Ziehablage::OeffneZielordner((arbeit.pfad / "verweis").string()), 0) << "a link in the folder's place";
    EXPECT_LT(Ziehablage::OeffneZielordner((arbeit.pfad / "datei").string()), 0);
    EXPECT_LT(Ziehablage::OeffneZielordner((arbeit.pfad / "fehlt").string()), 0);
    if (::geteuid() == 0) {
        fs::create_directory(arbeit.pfad / "fremd");
        ASSERT_EQ(::chown((arbeit.pfad / "fremd").c_str(), 65534, 65534), 0);
        EXPECT_LT(Ziehablage::OeffneZielordner((arbeit.pfad / "fremd").string()), 0) << "another user's folder";
    }
    const int fd = Ziehablage::OeffneZielordner(ziel.string());
    ASSERT_GE(fd, 0);
    // An entry already there, or a link planted under the name, is never
    // written through.
    fs::create_symlink(arbeit.pfad / "opfer", ziel / "gepflanzt");
    Schreibe(ziel / "da", "alt");
    // Three names are refused for their form and two because the entry exists: gepflanzt is a link
    // to a file that is not there, da an ordinary file.
    for (const char* name : { "../x", "a/b", "Zeile\nUmbruch", "gepflanzt", "da" })
        EXPECT_FALSE(Ziehablage::Kopiere((arbeit.pfad / "quelle").string(), fd, name)) << name;
    EXPECT_FALSE(Ziehablage::Kopiere((arbeit.pfad / "verweis").string(), fd, "neu")) << "no folder as source";
    EXPECT_TRUE(Ziehablage::Kopiere((arbeit.pfad / "quelle").string(), fd, "neu"));
    ::close(fd);
    EXPECT_EQ(Lies(ziel / "neu"), "Daten");
    EXPECT_EQ(Lies(ziel / "da"), "alt");
    // Writing through the planted link would have created this file.
    EXPECT_FALSE(fs::exists(arbeit.pfad / "opfer"));
    EXPECT_FALSE(fs::exists(arbeit.pfad / "x"));
}

TEST(Ziehablage, promised_and_dragged_files_reach_others_only_under_plain_names)
{
    Arbeitsordner arbeit;
    const fs::path ziel = arbeit.pfad / "ziel";
    fs::create_directory(ziel);
    // Of these four names Naiv fails to write only "a/b", so it is the hand-over that has to hold
    // back "../x" and the name with the line break.
    const auto versprechen = std::make_shared<Naiv>(std::vector<std::string>{ "gut.txt", "../x", "a/b", "Zeile\nUmbruch" });
    const std::vector<std::string> geschrieben = Zerant::LaufeSynchron(
        Ziehablage::SchreibeVersprechen(versprechen, Ziehablage::OeffneZielordner(ziel.string()), ziel.string()));
    EXPECT_EQ(geschrieben, (std::vector<std::string>{ (ziel / "gut.txt").string() }));
    EXPECT_EQ(Eintraege(ziel), (std::set<std::string>{ "gut.txt" }));
    EXPECT_EQ(Lies(ziel / "gut.txt"), "Inhalt gut.txt");
    EXPECT_FALSE(fs::exists(arbeit.pfad / "x"));
    // The promise's own folder is gone once its entries are copied.
    EXPECT_TRUE(Eintraege(Ziehordner::Zwischen()).count("x") <= 1);

    // Dragged files go out as copies inside a drag folder of this user.
    Schreibe(arbeit.pfad / "eins", "1");
    Schreibe(arbeit.pfad / "zwei", "2");
    Schreibe(arbeit.pfad / "drei", "3");
    auto daten = std::make_shared<DataObject>();
    daten->SetText("Text");
    // eins has no record and keeps its file name. zwei and drei appear both here and as records,
    // and have to come out once each, under the record's name made plain.
    daten->SetFiles({ (arbeit.pfad / "eins").string(), (arbeit.pfad / "zwei").string(), (arbeit.pfad / "drei").string() });
    daten->SetDateien({ std::make_shared<Anhang>((arbeit.pfad / "zwei").string(), "../x"),
        std::make_shared<Anhang>((arbeit.pfad / "drei").string(), "a/b") });
    const auto aus = Ziehablage::InZiehordner(daten);
    ASSERT_NE(aus, daten);
    EXPECT_EQ(*aus->GetText(), "Text");
    const auto pfade = aus->AlleDateipfade();
    ASSERT_EQ(pfade->size(), 3u);
    const std::string basis = Ziehordner::Zwischen().string() + "/";
    std::set<std::string> namen;
    for (const std::string& p : *pfade) {
        EXPECT_EQ(p.rfind(basis, 0), 0u) << p;
        const fs::path ordner = fs::path(p).parent_path();
        // Masking with all leaves the nine access bits, of which the owner's three must be set and
        // the others clear.
        EXPECT_EQ(fs::status(ordner).permissions() & fs::perms::all, fs::perms::owner_all);
        namen.insert(fs::path(p).filename().string());
    }
    EXPECT_EQ(namen, (std::set<std::string>{ "eins", ".._x", "a_b" }));
    const auto uris = Ziehformate::Inhalt(*aus, Ziehformate::kUriListe);
    ASSERT_TRUE(uris);
    const auto liste = Ziehformate::LiesUriListe(std::string(uris->begin(), uris->end()));
    // The URI list is written and read again, so any escaping has to lead back to the same paths
    // in the same order.
    EXPECT_EQ(liste.Dateien, *pfade);
    EXPECT_EQ(Lies((*pfade)[1]), "2");
}

namespace {

class X11ZiehenTest : public X11Testfall {
protected:
    X11ZiehenTest()
        : X11Testfall("800x600x24")
    {
    }

    void TearDown() override
    {
        // The bindings hold on to their windows, so they go before the base class runs its
        // teardown.
        m_bindungen.clear();
        X11Testfall::TearDown();
    }

    std::shared_ptr<X11Fenster> Fenster(int x, int y)
    {
        FensterOptionen o;
        o.Breite = 200;
        o.Hoehe = 150;
        auto f = m_verbindung->ErzeugeFenster(o);
        f->Zeige();
        f->SetzeLage(x, y);
        Pumpe();
        return f;
    }

    // A window whose content takes every drop as a copy and notes the data.
    std::shared_ptr<X11Fenster> Zielfenster(int x, int y, std::vector<std::shared_ptr<DataObject>>& abgelegt)
    {
        auto f = Fenster(x, y);
        auto inhalt = Zerant::UI::Test::NeueFlaeche("ziel", 0, 0, 200, 150);
        inhalt->SetValue(UIElement::AllowDropProperty(), true);
        inhalt->AddHandler<DragEventArgs>(UIElement::DragOverEvent(), [](UIElement&, DragEventArgs& e) { e.Effekt = D::Copy; });
        // abgelegt is captured by reference, so no drop may arrive once the test's vector is gone.
        // The pointer itself is stored, which lets a test check that it got the very same object.
        inhalt->AddHandler<DragEventArgs>(UIElement::DropEvent(), [&abgelegt](UIElement&, DragEventArgs& e) {
            abgelegt.push_back(e.Daten);
            e.Effekt = D::Copy;
        });
        m_bindungen.push_back(std::make_unique<Fensterbindung>(f, inhalt));
        Pumpe();
        return f;
    }

    void Pumpe(int millisekunden = 100)
    {
        const std::int64_t ende = Libc::Millisekunden() + millisekunden;
        while (Libc::Millisekunden() < ende) {
            X11Runde(*m_verbindung, 5);
            m_io.poll();
            // poll leaves the context stopped once it runs out of work; without restart the next
            // poll would return at once and the coroutines would stand still.
            m_io.restart();
        }
    }

    // Runs a command while our loop turns; gives its standard output.
    std::string Fuehre(const std::string& befehl)
    {
        const std::string aus = "/tmp/zerant-xdnd-aus-" + std::to_string(::getpid());
        const std::string ganz = befehl + " > " + aus;
        std::vector<char*> argv = { const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
            const_cast<char*>(ganz.c_str()), nullptr };
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        // The command may wait for something our loop has to answer, such as a selection request,
        // so the loop turns on instead of blocking in waitpid.
        while (::waitpid(pid, &status, WNOHANG) == 0)
            Pumpe(5);
        const std::string text = Lies(aus);
        ::unlink(aus.c_str());
        return text;
    }

    // Starts a drag out of the window as the toolkit does, with the
    // button held inside it.
    void Starte(X11Fenster& f, std::shared_ptr<DataObject> daten, D erlaubt, std::optional<D>& ergebnis)
    {
        Fuehre("xdotool mousemove --window " + std::to_string(f.Id()) + " 20 20 mousedown 1");
        // The button press has to be read before the drag starts, since the selection is taken
        // with its time.
        Pumpe(50);
        // The result arrives through a reference, so ergebnis must outlive the drag. The lambda
        // takes its values as parameters and not as captures: parameters live in the coroutine's
        // frame, while the closure is gone at the end of this statement.
        asio::co_spawn(m_io,
            [](asio::awaitable<D> lauf, std::optional<D>& aus) -> asio::awaitable<void> { aus = co_await std::move(lauf); }(
                f.ZieheHinausAsync(std::move(daten), erlaubt), ergebnis),
            asio::detached);
    }

    unsigned long Selektionsbesitzer()
    {
        return X11Einsprunge::Lade().XGetSelectionOwner(m_verbindung->Display(), m_verbindung->Atome().Xdnd[Xdnd::kSelection]);
    }

    std::vector<std::unique_ptr<Fensterbindung>> m_bindungen;
    asio::io_context m_io;
};

const std::string kXdsZiel = std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/xds_ziel.py";
const std::string kGtk = std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/gtk_ziehen.py";

const std::string kPeer = std::string(ZERANT_SOURCE_DIR) + "/ui/hosts/linux/tests/xdnd_peer.py";

// A peer window in a process of its own; its report goes into a file.
struct Peer {
    pid_t pid = -1;
    std::string bericht;
    Peer(const std::string& skript, const std::string& argumente, const fs::path& ordner)
    {
        // Several peers can use the same folder in turn; removing the old report keeps an earlier
        // BEREIT from being taken for the new peer's.
        bericht = (ordner / "peer.txt").string();
        ::unlink(bericht.c_str());
        // exec puts Python in the shell's place, so pid names the peer itself and SIGTERM reaches
        // it. Standard error joins the report, so a Python failure shows up in the test's message.
        const std::string befehl = "GDK_BACKEND=x11 NO_AT_BRIDGE=1 exec /usr/bin/python3 " + skript + " " + argumente
            + " > " + bericht + " 2>&1";
        std::vector<char*> argv = { const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
            const_cast<char*>(befehl.c_str()), nullptr };
        EXPECT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ), 0);
    }
    ~Peer()
    {
        // kill with -1 would signal every process we are allowed to signal, so a peer without a
        // pid is left alone.
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    std::string Text() const { return Lies(bericht); }
};

// The URIs of a Python bytes repr holding a URI list.
std::vector<std::string> UrisAusRepr(const std::string& zeile)
{
    std::vector<std::string> uris;
    // The bytes stand between b' and the last quote of the line. For b'' the closing quote is at a
    // + 2, and the result is an empty list.
    const std::size_t a = zeile.find("b'");
    const std::size_t e = zeile.rfind('\'');
    if (a == std::string::npos || e == std::string::npos || e <= a + 2)
        return uris;
    std::string rest = zeile.substr(a + 2, e - a - 2);
    for (std::size_t pos; (pos = rest.find("\\r\\n")) != std::string::npos; rest.erase(0, pos + 4))
        uris.push_back(rest.substr(0, pos));
    return uris;
}

}

TEST_F(X11ZiehenTest, a_drag_between_two_of_our_windows_hands_over_the_same_data)
{
    std::vector<std::shared_ptr<DataObject>> abgelegt;
    auto quelle = Fenster(0, 0);
    // The source covers x from 0 to 200 and the target from 400 to 600, so the pointer at 450, 50
    // is inside the target.
    auto ziel = Zielfenster(400, 0, abgelegt);
    auto daten = std::make_shared<DataObject>();
    daten->SetText("Hallo");
    std::optional<D> ergebnis;
    Starte(*quelle, daten, static_cast<D>(3), ergebnis);
    // The loop has not turned since Starte, so the first call itself marks the drag as running.
    // Both refusals are thrown by the call, without anything being awaited.
    EXPECT_THROW((void)quelle->ZieheHinausAsync(daten, D::Copy), Zerant::InvalidOperationException);
    EXPECT_THROW((void)quelle->ZieheHinausAsync(nullptr, D::Copy), Zerant::ArgumentNullException);
    // The pauses let our loop answer between the steps: entering the target, a second position
    // there, and the release.
    Fuehre("xdotool mousemove 450 50 sleep 0.1 mousemove 460 60 sleep 0.1 mouseup 1");
    Pumpe(300);
    ASSERT_TRUE(ergebnis.has_value());
    EXPECT_EQ(*ergebnis, D::Copy);
    ASSERT_EQ(abgelegt.size(), 1u);
    EXPECT_EQ(abgelegt[0], daten) << "no transfer through the selection";
    EXPECT_FALSE(quelle->Ziehen().ZiehtHinaus());

    // Escape ends a drag with nothing.
    std::optional<D> abgebrochen;
    Starte(*quelle, daten, D::Copy, abgebrochen);
    // Key events go to the focused window, so the source gets the focus before Escape. The mouseup
    // at the end gives the button back after the drag has ended.
    Fuehre("xdotool windowfocus " + std::to_string(quelle->Id()) + " mousemove 450 50 sleep 0.1 key Escape sleep 0.1 mouseup 1");
    Pumpe(200);
    ASSERT_TRUE(abgebrochen.has_value());
    EXPECT_EQ(*abgebrochen, D::None);
    EXPECT_EQ(abgelegt.size(), 1u);

    // A closed window ends a drag at once.
    quelle->Dispose();
    // Nobody turns the X11 loop here, so the call has to finish by itself or LaufeSynchron would
    // not return.
    EXPECT_EQ(Zerant::LaufeSynchron(quelle->ZieheHinausAsync(daten, D::Copy)), D::None);
}

TEST_F(X11ZiehenTest, the_selection_is_taken_with_the_time_of_the_button_press)
{
    auto quelle = Fenster(0, 0);
    std::optional<D> ergebnis;
    auto daten = std::make_shared<DataObject>();
    daten->SetText("t");
    Starte(*quelle, daten, D::Copy, ergebnis);
    const unsigned long druck = m_verbindung->LetzteEingabezeit();
    ASSERT_NE(druck, 0u);
    ASSERT_EQ(Selektionsbesitzer(), quelle->Id());
    // The server lets another client take the selection with any time
    // after ours, and refuses one before it.
    const auto& x = X11Einsprunge::Lade();
    XDisplay* anderer = x.XOpenDisplay(nullptr);
    ASSERT_NE(anderer, nullptr);
    const unsigned long fenster = x.XCreateSimpleWindow(anderer, x.XRootWindow(anderer, 0), 0, 0, 1, 1, 0, 0, 0);
    const unsigned long auswahl = x.XInternAtom(anderer, "XdndSelection", 0);
    // The server ignores a claim older than the time the current owner gave, so with druck - 1 the
    // owner stays.
    x.XSetSelectionOwner(anderer, auswahl, fenster, druck - 1);
    x.XSync(anderer, 0);
    EXPECT_EQ(x.XGetSelectionOwner(anderer, auswahl), quelle->Id());
    // The server also ignores a time ahead of its own clock, so 300 ms pass before druck + 1 is
    // claimed. Had we taken the selection with a time well after the press, that claim would count
    // as too old.
    Pumpe(300);
    x.XSetSelectionOwner(anderer, auswahl, fenster, druck + 1);
    x.XSync(anderer, 0);
    EXPECT_EQ(x.XGetSelectionOwner(anderer, auswahl), fenster) << "taken with a later time, not the press";
    x.XCloseDisplay(anderer);
    Fuehre("xdotool mouseup 1");
    Pumpe();
}

TEST_F(X11ZiehenTest, direct_save_answers_S_with_the_files_or_F)
{
    Arbeitsordner arbeit;
    const fs::path ordner = arbeit.pfad / "ablage";
    fs::create_directory(ordner);
    fs::create_symlink(ordner, arbeit.pfad / "verweis");
    char rechner[256] = {};
    ::gethostname(rechner, sizeof rechner - 1);
    auto quelle = Fenster(0, 0);
    std::optional<D> ergebnis;
    Starte(*quelle, Versprochen({ "Brief.eml", "../x", "a/b", "Zeile\nUmbruch" }), D::Copy, ergebnis);
    const auto& x = X11Einsprunge::Lade();
    {
        // The proposed name is the first entry's.
        unsigned long typ = 0, anzahl = 0, rest = 0;
        int format = 0;
        unsigned char* roh = nullptr;
        // A requested type of 0 accepts whatever type the property has, which is checked
        // afterwards. The read does not delete the property, because the drag is still running.
        x.XGetWindowProperty(m_verbindung->Display(), quelle->Id(), m_verbindung->Atom("XdndDirectSave0"), 0, 100, 0, 0,
            &typ, &format, &anzahl, &rest, &roh);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(roh), anzahl), "Brief.eml");
        EXPECT_EQ(m_verbindung->AtomName(typ), "text/plain");
        if (roh)
            x.XFree(roh);
    }
    struct Fall {
        std::string uri;
        const char* antwort;
    };
    // The refusals run against the same drag as the last case, so they also show that a refused
    // save leaves the offer standing. A file URI may name its host: ours is accepted and another
    // is not. A link or a missing folder in the target's place is refused too.
    const Fall faelle[] = {
        { "-", "F" },
        { "file://fremd.example" + ordner.string() + "/Brief.eml", "F" },
        { "file://" + (arbeit.pfad / "verweis").string() + "/Brief.eml", "F" },
        { "file://" + (arbeit.pfad / "fehlt").string() + "/Brief.eml", "F" },
        { "file://" + std::string(rechner) + ordner.string() + "/Brief.eml", "S" },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.uri);
        const std::string antwort
            = Fuehre("/usr/bin/python3 " + kXdsZiel + " " + std::to_string(quelle->Id()) + " '" + f.uri + "'");
        EXPECT_EQ(antwort, std::string(f.antwort) + "\n");
    }
    // Written without waiting; only the plain name arrives.
    const std::int64_t ende = Libc::Millisekunden() + 5000;
    while (!fs::exists(ordner / "Brief.eml") && Libc::Millisekunden() < ende)
        Pumpe(20);
    // The whole listing is compared, so an entry under a changed name such as ".._x" would fail as
    // well.
    EXPECT_EQ(Eintraege(ordner), (std::set<std::string>{ "Brief.eml" }));
    EXPECT_EQ(Lies(ordner / "Brief.eml"), "Inhalt Brief.eml");
    EXPECT_FALSE(fs::exists(arbeit.pfad / "x"));
    Fuehre("xdotool mouseup 1");
    Pumpe();
    ASSERT_TRUE(ergebnis.has_value());
    EXPECT_EQ(*ergebnis, D::None) << "released over no target";
}

TEST_F(X11ZiehenTest, files_and_text_cross_to_and_from_a_gtk_window)
{
    Arbeitsordner arbeit;
    Schreibe(arbeit.pfad / "a.txt", "A");
    std::vector<std::shared_ptr<DataObject>> abgelegt;
    auto unser = Zielfenster(0, 0, abgelegt);
    // Returns the report even when the time runs out, so callers have to look for the text
    // themselves and can print what did arrive.
    const auto warte = [this](const Peer& g, const char* text) {
        const std::int64_t ende = Libc::Millisekunden() + 10000;
        while (g.Text().find(text) == std::string::npos && Libc::Millisekunden() < ende)
            Pumpe(20);
        return g.Text();
    };
    {
        // A relative path and a NUL lose their entries.
        Peer gtk(kGtk, "quelle 400 0 file://" + (arbeit.pfad / "a.txt").string() + " relativ/b.txt file:///tmp/x%00y",
            arbeit.pfad);
        ASSERT_NE(warte(gtk, "BEREIT").find("BEREIT"), std::string::npos) << gtk.Text();
        // The short first move is for GTK, which starts a drag only after the pointer has
        // travelled some way with the button held. At x 300 the pointer is between the windows, at
        // 100 it is in ours.
        Fuehre("xdotool mousemove 450 50 mousedown 1 sleep 0.1 mousemove 440 60 sleep 0.1 mousemove 300 60 sleep 0.2 "
               "mousemove 100 60 sleep 0.2 mousemove 90 70 sleep 0.3 mouseup 1");
        const std::string bericht = warte(gtk, "ENDE");
        EXPECT_NE(bericht.find("ENDE 2"), std::string::npos) << bericht;
        ASSERT_EQ(abgelegt.size(), 1u) << bericht;
        ASSERT_NE(abgelegt[0], nullptr);
        EXPECT_EQ(*abgelegt[0]->GetFiles(), (std::vector<std::string>{ (arbeit.pfad / "a.txt").string() }));
        ASSERT_NE(abgelegt[0]->GetText(), nullptr);
        EXPECT_EQ(*abgelegt[0]->GetText(), "Grüße");
    }
    {
        // Our files reach the GTK window only as copies in our drag folder.
        Schreibe(arbeit.pfad / "zwei", "2");
        Schreibe(arbeit.pfad / "drei", "3");
        auto daten = std::make_shared<DataObject>();
        daten->SetText("Hallo");
        daten->SetFiles({ (arbeit.pfad / "zwei").string(), (arbeit.pfad / "drei").string() });
        daten->SetDateien({ std::make_shared<Anhang>((arbeit.pfad / "zwei").string(), "../x"),
            std::make_shared<Anhang>((arbeit.pfad / "drei").string(), "a/b") });
        Peer gtk(kGtk, "ziel 400 0", arbeit.pfad);
        ASSERT_NE(warte(gtk, "BEREIT").find("BEREIT"), std::string::npos) << gtk.Text();
        std::optional<D> ergebnis;
        Starte(*unser, daten, static_cast<D>(3), ergebnis);
        Fuehre("xdotool mousemove 300 60 sleep 0.1 mousemove 450 50 sleep 0.2 mousemove 460 60 sleep 0.3 mouseup 1");
        const std::string bericht = warte(gtk, "AKTION");
        Pumpe(200);
        EXPECT_NE(bericht.find("TYPEN text/uri-list text/plain;charset=utf-8 UTF8_STRING text/plain"), std::string::npos)
            << bericht;
        EXPECT_NE(bericht.find("DATEN UTF8_STRING b'Hallo'"), std::string::npos) << bericht;
        EXPECT_NE(bericht.find("AKTION 2"), std::string::npos) << bericht;
        const std::size_t zeile = bericht.find("DATEN text/uri-list");
        ASSERT_NE(zeile, std::string::npos) << bericht;
        // Cuts out the one line with the URI list, because UrisAusRepr goes up to the last quote
        // of the text it is given.
        const auto uris = UrisAusRepr(bericht.substr(zeile, bericht.find('\n', zeile) - zeile));
        // Two and not four: a file given both as a path and as a record is handed over once.
        ASSERT_EQ(uris.size(), 2u) << bericht;
        const std::string basis = "file://" + Ziehordner::Zwischen().string() + "/";
        for (const std::string& uri : uris)
            EXPECT_EQ(uri.rfind(basis, 0), 0u) << uri;
        EXPECT_NE(uris[0].find("/.._x"), std::string::npos) << uris[0];
        EXPECT_NE(uris[1].find("/a_b"), std::string::npos) << uris[1];
        ASSERT_TRUE(ergebnis.has_value());
        EXPECT_EQ(*ergebnis, D::Copy);
        // The finished drop took its drag folder along.
        EXPECT_FALSE(fs::exists(fs::path(uris[0].substr(std::strlen("file://"))).parent_path()));
    }
}

TEST_F(X11ZiehenTest, a_bare_peer_sees_the_protocol_as_laid_down)
{
    Arbeitsordner arbeit;
    std::vector<std::shared_ptr<DataObject>> abgelegt;
    auto unser = Zielfenster(0, 0, abgelegt);
    {
        // Five types come through XdndTypeList; only the preferred one is
        // fetched, once, on the first position.
        const std::string bericht = Fuehre("/usr/bin/python3 " + kPeer + " quelle " + std::to_string(unser->Id()) + " 50 50");
        // The whole report is compared, so a second request for data would show. The 3 means
        // accepted and further positions wanted, as in the status coding test.
        EXPECT_EQ(bericht, "ANFRAGE text/plain;charset=utf-8\nSTATUS 3 XdndActionCopy\nFERTIG 1 XdndActionCopy\n");
        ASSERT_EQ(abgelegt.size(), 1u);
        ASSERT_NE(abgelegt[0]->GetText(), nullptr);
        EXPECT_EQ(*abgelegt[0]->GetText(), "Aus Python");
        // A source speaking version 2 is not answered.
        EXPECT_EQ(Fuehre("/usr/bin/python3 " + kPeer + " quelle " + std::to_string(unser->Id()) + " 50 50 2"), "ZEIT\n");
        EXPECT_EQ(abgelegt.size(), 1u);
    }
    {
        // Moves while a status is awaited send one position, the last one,
        // when the status arrives; copy and move allowed propose move.
        Peer ziel(kPeer, "ziel 400 0", arbeit.pfad);
        const std::int64_t ende = Libc::Millisekunden() + 10000;
        // The pointer may move only once the peer is ready, or the drag would pass before there is
        // a target.
        while (ziel.Text().find("BEREIT") == std::string::npos && Libc::Millisekunden() < ende)
            Pumpe(20);
        auto daten = std::make_shared<DataObject>();
        daten->SetText("x");
        std::optional<D> ergebnis;
        Starte(*unser, daten, static_cast<D>(3), ergebnis);
        // The moves come 50 ms apart and fall into the wait for the first status; 460, 60 is
        // overtaken by 470, 70 and must not show up in the report.
        Fuehre("xdotool mousemove 450 50 sleep 0.05 mousemove 460 60 sleep 0.05 mousemove 470 70 sleep 0.8 mouseup 1");
        const std::int64_t bis = Libc::Millisekunden() + 3000;
        while (ziel.Text().find("DROP") == std::string::npos && Libc::Millisekunden() < bis)
            Pumpe(20);
        const std::string bericht = ziel.Text();
        const std::size_t bereit = bericht.find('\n');
        ASSERT_NE(bereit, std::string::npos) << bericht;
        EXPECT_EQ(bericht.substr(bereit + 1),
            "ENTER 0 5 text/plain;charset=utf-8\nPOSITION 450 50 XdndActionMove\nSTATUS-GESENDET\n"
            "POSITION 470 70 XdndActionMove\nDROP\n");
        ASSERT_TRUE(ergebnis.has_value());
        // The positions proposed move, yet the drag ends with copy: the result must not simply
        // repeat the proposal.
        EXPECT_EQ(*ergebnis, D::Copy);
    }
}

TEST_F(X11ZiehenTest, a_refused_or_unfinished_drop_ends_the_drag_all_the_same)
{
    Arbeitsordner arbeit;
    auto unser = Fenster(0, 0);
    struct Fall {
        const char* art;
        const char* ende;
        D effekt;
        // Shortest time in milliseconds from the release to the end of the drag; 0 leaves it open.
        std::int64_t mindestens;
    };
    // Refused: a leave instead of a drop. Never finished: after 2000 ms
    // with the effect of the last status.
    for (const Fall& f : { Fall{ "nein", "LEAVE\n", D::None, 0 }, Fall{ "stumm", "DROP\n", D::Copy, 1900 } }) {
        SCOPED_TRACE(f.art);
        Peer ziel(kPeer, std::string("ziel 400 0 ") + f.art, arbeit.pfad);
        const std::int64_t frist = Libc::Millisekunden() + 10000;
        while (ziel.Text().find("BEREIT") == std::string::npos && Libc::Millisekunden() < frist)
            Pumpe(20);
        auto daten = std::make_shared<DataObject>();
        daten->SetText("x");
        std::optional<D> ergebnis;
        Starte(*unser, daten, D::Copy, ergebnis);
        // The pauses give the peer time to answer a position, so a status is known when the button
        // is released.
        Fuehre("xdotool mousemove 450 50 sleep 0.7 mousemove 460 60 sleep 0.2");
        // Taken before xdotool runs, so the span covers the whole wait; 1900 leaves 100 ms of
        // slack under the 2000.
        const std::int64_t los = Libc::Millisekunden();
        Fuehre("xdotool mouseup 1");
        // The limit of five seconds makes a drag that never ends fail the assertion below instead
        // of hanging the test.
        while (!ergebnis && Libc::Millisekunden() < los + 5000)
            Pumpe(20);
        ASSERT_TRUE(ergebnis.has_value());
        EXPECT_EQ(*ergebnis, f.effekt);
        EXPECT_GE(Libc::Millisekunden() - los, f.mindestens);
        // The peer prints in its own time.
        const std::int64_t bis = Libc::Millisekunden() + 3000;
        while (ziel.Text().find(f.ende) == std::string::npos && Libc::Millisekunden() < bis)
            Pumpe(20);
        const std::string bericht = ziel.Text();
        // Compares only the end of the report. The min keeps the start from running below zero: a
        // report of 3 characters against the 6 of LEAVE and its line break is compared from 0.
        EXPECT_EQ(bericht.substr(bericht.size() - std::min(bericht.size(), std::strlen(f.ende))), f.ende) << bericht;
    }
}
