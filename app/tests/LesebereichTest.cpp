// The reading pane: header and body, inline images from the message's parts
// and data addresses, and nothing ever fetched from the net or the disk.
#include "app/Lesebereich.h"

#include "Fensterprobe.h"
#include "base/Base64.h"
#include "mailmodel/Nachricht.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/text/FlowDocumentScrollViewer.h"
#include "ui/controls/text/TextBlock.h"
#include "ui/framework/layout/ScrollViewer.h"
#include "ui/framework/tree/FrameworkElement.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace Zerant::Mail::Client {
namespace {

using Probe::Fensterprobe;

// A one-pixel PNG.
const std::string kPng
    = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

// The loaders keep their own copies of the text and the images, so callers may pass temporaries
// although loading happens later.
std::shared_ptr<Modell::Nachricht> MitHtml(const std::string& html, Modell::Bilderkarte bilder = {})
{
    auto n = Probe::Neue("Bilder", Probe::Probezeit());
    n->SetHtmlLader([html] { return std::optional<std::string>(html); });
    n->SetBilderLader([bilder] { return std::optional<Modell::Bilderkarte>(bilder); });
    return n;
}

std::vector<std::uint8_t> Png()
{
    return *Base64::DekodiereStreng(kPng);
}

// Counts every connection made to a loopback port while it lives.
class Horcher {
public:
    Horcher()
    {
        // The port is left at zero, so the system picks a free one, and getsockname then tells
        // which. The thread starts last, when the socket already listens and the port is known.
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t laenge = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &laenge);
        port = ntohs(a.sin_port);
        m_faden = std::thread([this] {
            while (!m_ende) {
                // Waits at most 20 milliseconds at a time. A plain accept would block until
                // somebody connects, and the end flag would not be seen.
                pollfd p { m_fd, POLLIN, 0 };
                if (::poll(&p, 1, 20) > 0) {
                    const int c = ::accept(m_fd, nullptr, nullptr);
                    if (c >= 0) {
                        ++anfragen;
                        ::close(c);
                    }
                }
            }
        });
    }
    ~Horcher()
    {
        // First the flag, then the join, then the close: the thread must have left its loop before
        // the descriptor it polls is given back.
        m_ende = true;
        m_faden.join();
        ::close(m_fd);
    }

    int port = 0;
    std::atomic<int> anfragen { 0 };

private:
    int m_fd = -1;
    std::atomic<bool> m_ende { false };
    std::thread m_faden;
};

std::vector<std::string> Texte(const UI::Visual& wurzel)
{
    return Fensterprobe::Texte(wurzel);
}

bool HatHinweis(const UI::Visual& wurzel)
{
    const auto texte = Texte(wurzel);
    return std::find(texte.begin(), texte.end(), Lesebereich::kHinweis) != texte.end();
}

TEST(Lesebereich, NothingOnTheNetIsFetchedAndTheNoticeShows)
{
    Fensterprobe probe(std::make_shared<Modell::Postfach>());
    Horcher horcher;
    const std::string ziel = "http://127.0.0.1:" + std::to_string(horcher.port);
    // Each entry names an outside resource by another route of HTML or CSS. The paths differ from
    // a to h, so a route can be told by its letter.
    const std::vector<std::string> stellen = {
        "<img src=\"" + ziel + "/a.png\">",
        "<img srcset=\"" + ziel + "/b.png 2x\" alt=\"b\">",
        "<div style=\"background-image:url('" + ziel + "/c.png')\">c</div>",
        "<link rel=\"stylesheet\" href=\"" + ziel + "/d.css\">",
        "<iframe src=\"" + ziel + "/e.html\"></iframe>",
        "<object data=\"" + ziel + "/f.swf\"></object>",
        "<table background=\"" + ziel + "/g.png\"><tr><td>g</td></tr></table>",
        "<style>body{background:url(" + ziel + "/h.png)}</style>",
    };
    std::string alle = "<html><body><p>Hallo</p>";
    for (const std::string& s : stellen)
        alle += s;
    alle += "</body></html>";

    // Shown in the window and drawn, so that layout and rendering had their chance.
    auto mail = MitHtml(alle);
    probe.fenster->WaehleNachricht(mail);
    probe.Bild();
    probe.Bild();
    EXPECT_TRUE(HatHinweis(*probe.fenster->Lesebereichhalter()));
    // The same routes once more, each in a pane of its own, so that one cannot hide another. These
    // panes have no window, hence they are measured and arranged by hand.
    for (const std::string& s : stellen) {
        SCOPED_TRACE(s);
        auto pane = Lesebereich::Baue(MitHtml("<p>x</p>" + s), nullptr, nullptr, nullptr);
        pane->Measure(800, 600);
        pane->Arrange(0, 0, 800, 600);
    }
    // The listener would have had the connections by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(horcher.anfragen.load(), 0);
}

TEST(Lesebereich, ImageAddressesResolveOnlyFromTheMessage)
{
    const std::string png = kPng;
    // The same image with a line break and two blanks after 20 characters, the way long data
    // addresses are often wrapped in mails.
    std::string umbrochen = png;
    umbrochen.insert(20, "\r\n  ");
    const auto nachricht = MitHtml("", Modell::Bilderkarte { { "bild 1@beispiel.de", Png() }, { "ä@x", Png() } });
    // For each address: whether an image comes out, and whether it counts as refused, which is
    // what brings up the notice.
    struct Fall {
        std::string adresse;
        bool bild;
        bool abgelehnt;
    };
    // Scheme and content ID are compared without regard to case; %20 and + both stand for a blank,
    // %C3%A4 for "ä". A lone % is simply no hit. Data addresses need base64 that decodes to a real
    // image: "AAAA" decodes, but to three zero bytes. Web addresses, also those starting with //,
    // set the flag; file paths and ftp give no image and no flag.
    const std::vector<Fall> faelle = {
        { "CID:bild%201%40Beispiel.de", true, false },
        { "cid:bild+1@beispiel.de", true, false },
        { "Cid:%C3%A4@x", true, false },
        { "cid:fehlt@x", false, false },
        { "cid:%", false, false },
        { "data:image/png;base64," + png, true, false },
        { "DATA:IMAGE/PNG;BASE64," + umbrochen, true, false },
        { "data:image/png;base64,iVBORw0K!!!", false, false },
        { "data:image/png;base64,iVBORw0KGgo", false, false },
        { "data:image/png," + png, false, false },
        { "data:image/png;base64,AAAA", false, false },
        { "file:///etc/passwd", false, false },
        { "file:" + std::string(ZERANT_SOURCE_DIR) + "/app/tests/LesebereichTest.cpp", false, false },
        { "/etc/hostname", false, false },
        { "https://bilder.example/a.png", false, true },
        { "HTTP://bilder.example/a.png", false, true },
        { "//bilder.example/a.png", false, true },
        { "ftp://bilder.example/a.png", false, false },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.adresse);
        bool abgelehnt = false;
        EXPECT_EQ(Lesebereich::LoeseBild(*nachricht, f.adresse, abgelehnt) != nullptr, f.bild);
        EXPECT_EQ(abgelehnt, f.abgelehnt);
    }
}

TEST(Lesebereich, BodyIsPlainTextWithoutHtmlAndTheFlagFollowsTheImages)
{
    struct Fall {
        std::optional<std::string> html;
        bool flussdokument;
        bool abgelehnt;
    };
    // HTML of nothing but blanks counts as missing, and the plain text is shown. A broken data
    // image leaves a gap without the notice, since the flag is for images on the web only.
    const std::vector<Fall> faelle = {
        { std::nullopt, false, false },
        { " \r\n\t ", false, false },
        { "<p>Hallo</p>", true, false },
        { "<img src=\"cid:bild\"><img src=\"data:image/png;base64," + kPng + "\">", true, false },
        { "<img src=\"data:image/png;base64,%%%\">", true, false },
        { "<img src=\"https://x.example/a.png\">", true, true },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.html.value_or("(none)"));
        auto n = Probe::Neue("Betreff", Probe::Probezeit(), true, "Nur Text");
        n->SetHtmlLader([html = f.html] { return html; });
        n->SetBilderLader([] { return std::optional<Modell::Bilderkarte>(Modell::Bilderkarte { { "bild", Png() } }); });
        const Lesebereich::Koerper k = Lesebereich::Inhalt(*n);
        EXPECT_EQ(std::dynamic_pointer_cast<UI::FlowDocumentScrollViewer>(k.Element) != nullptr, f.flussdokument);
        EXPECT_EQ(k.Abgelehnt, f.abgelehnt);
        if (!f.flussdokument) {
            EXPECT_EQ(std::dynamic_pointer_cast<UI::TextBlock>(k.Element)->Text(), "Nur Text");
        }
        auto pane = Lesebereich::Baue(n, nullptr, nullptr, nullptr);
        // The flag from Inhalt and the notice in the finished pane must agree, so both are checked
        // for each case.
        EXPECT_EQ(HatHinweis(*pane), f.abgelehnt);
    }
}

TEST(Lesebereich, HeaderShowsSenderRecipientsDateAndTheButtons)
{
    auto n = Probe::Neue("Quartalszahlen", DateTime(2024, 3, 5, 14, 30, 0, 0, DateTimeKind::Local));
    // The second recipient has no name and must appear with the address instead. 5 March 2024 was
    // a Tuesday, hence "Di" in the date line.
    n->SetAn({ { "Bert", "bert@example.org" }, { "", "cora@example.org" } });
    std::vector<std::string> geklickt;
    // The middle action is missing on purpose. Its button is still there and gets clicked like the
    // others, but must do nothing, so just two entries are recorded.
    auto pane = Lesebereich::Baue(n, [&] { geklickt.push_back("antworten"); }, nullptr,
        [&] { geklickt.push_back("weiter"); });
    const auto texte = Texte(*pane);
    for (const char* erwartet : { "Quartalszahlen", "A", "Anna Berg <anna@example.org>",
             "An   Bert; cora@example.org", "Di 05.03.2024 14:30" })
        EXPECT_NE(std::find(texte.begin(), texte.end(), erwartet), texte.end()) << erwartet;
    const auto knoepfe = Fensterprobe::Alle<UI::Button>(*pane);
    std::vector<std::string> beschriftungen;
    for (const auto& k : knoepfe) {
        beschriftungen.push_back(*k->Content().Als<std::string>());
        k->OnClick();
    }
    EXPECT_EQ(beschriftungen,
        (std::vector<std::string> { "↩  Antworten", "↩↩  Allen antworten", "→  Weiterleiten", "⋯" }));
    EXPECT_EQ(geklickt, (std::vector<std::string> { "antworten", "weiter" }));

    // No recipient line without recipients; a plain body scrolls in a viewer.
    auto ohne = Lesebereich::Baue(Probe::Neue("Ohne", Probe::Probezeit()), nullptr, nullptr, nullptr);
    for (const auto& t : Texte(*ohne))
        EXPECT_FALSE(t.starts_with("An   ")) << t;
    EXPECT_FALSE(Fensterprobe::Alle<UI::ScrollViewer>(*ohne).empty());
}

TEST(Lesebereich, Base64IsStrictButTakesBlanksAndLineBreaks)
{
    struct Fall {
        std::string text;
        std::optional<std::string> bytes;
    };
    // Line breaks and blanks are skipped before the strict check. Seven characters without
    // padding, a foreign character or = in the middle give nothing at all, while empty input is
    // valid and gives zero bytes.
    const std::vector<Fall> faelle = {
        { "SGFsbG8=", "Hallo" },
        { "  SGFs\r\nbG8=\n", "Hallo" },
        { "", "" },
        { "SGFsbG8", std::nullopt },
        { "SGFs*G8=", std::nullopt },
        { "SG=sbG8=", std::nullopt },
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.text);
        const auto bytes = Lesebereich::Base64(f.text);
        ASSERT_EQ(bytes.has_value(), f.bytes.has_value());
        if (bytes) {
            EXPECT_EQ(std::string(bytes->begin(), bytes->end()), *f.bytes);
        }
    }
}

}
}
