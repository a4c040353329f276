// The Secret Service client against a stand-in service whose answers each
// test chooses (prompts, locked items, empty and failing replies).
#include "base/Async.h"
#include "mail/passwords/KennwortspeicherException.h"
#include "mail/passwords/SecretService.h"
#include "mail/passwords/tests/Attrappe.h"

#include <gtest/gtest.h>

using namespace Zerant;
using namespace Zerant::Global::Kennwort;
using Test::Attrappe;

namespace {

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("ZERANT_TEST_DBUS_ADDRESS"))
            GTEST_SKIP() << "ZERANT_TEST_DBUS_ADDRESS ist nicht gesetzt (tools/test startet den Bus).";
    }

    std::unique_ptr<SecretService> Verbinde(const Attrappe& attrappe)
    {
        auto dienst = LaufeSynchron(SecretService::VerbindeAsync(attrappe.Adresse(), {}));
        EXPECT_TRUE(dienst);
        return dienst;
    }

    // Searches by application alone, although Setze also stores a "konto" attribute. No result
    // stays nullopt and is not turned into an empty string, so tests can tell the two apart.
    static std::optional<std::string> Hole(SecretService& dienst)
    {
        Attribute attribute;
        attribute.Set("application", "org.zerant.test");
        const auto geheim = LaufeSynchron(dienst.HoleAsync(attribute, {}));
        if (!geheim)
            return std::nullopt;
        return std::string(geheim->begin(), geheim->end());
    }

    static void Setze(SecretService& dienst)
    {
        Attribute attribute;
        attribute.Set("application", "org.zerant.test");
        attribute.Set("konto", "k");
        // Not valid text on purpose: the zero byte would end a C string and 0xFF never occurs in
        // UTF-8, so the secret has to travel as counted bytes.
        const std::uint8_t geheim[] = {0x00, 0xFF, 0x10};
        LaufeSynchron(dienst.SetzeAsync("Bezeichnung – x", attribute, geheim, {}));
    }
};

}

TEST_F(SecretServiceTest, reads_the_first_unlocked_item_only)
{
    Attrappe attrappe("zwei");
    auto dienst = Verbinde(attrappe);
    // The secret contains the path of the item it came from, so reading the wrong item would show
    // here.
    EXPECT_EQ(Hole(*dienst), "geheim/i/1");
    // Must finish before the log is read, because the session's Close is expected in it.
    LaufeSynchron(dienst->DisposeAsync());
    const auto protokoll = attrappe.Protokoll();
    EXPECT_NE(protokoll.find("OpenSession plain ''\n"), std::string::npos) << protokoll;
    EXPECT_NE(protokoll.find("SearchItems [('application', 'org.zerant.test')]"), std::string::npos) << protokoll;
    // The list holds a single path: the client asks for one secret even when the search finds
    // more.
    EXPECT_NE(protokoll.find("GetSecrets ['/i/1'] /s/1\n"), std::string::npos) << protokoll;
    EXPECT_NE(protokoll.find("Close"), std::string::npos) << protokoll;
}

TEST_F(SecretServiceTest, gives_none_for_locked_items_and_empty_answers)
{
    {
        // Unlock answers "/" without unlocking anything: no prompt is run.
        Attrappe attrappe("gesperrt");
        auto dienst = Verbinde(attrappe);
        EXPECT_EQ(Hole(*dienst), std::nullopt);
        EXPECT_EQ(attrappe.Protokoll().find("Prompt"), std::string::npos);
        EXPECT_EQ(attrappe.Protokoll().find("GetSecrets"), std::string::npos);
    }
    Attrappe attrappe("leer");
    auto dienst = Verbinde(attrappe);
    EXPECT_EQ(Hole(*dienst), std::nullopt);
}

TEST_F(SecretServiceTest, follows_an_answered_prompt_and_ignores_foreign_signals)
{
    // Before the real Completed signal the client sees one for another prompt
    // and a forged one from another connection naming /i/gefaelscht.
    Attrappe attrappe("bestaetigt");
    auto dienst = Verbinde(attrappe);
    EXPECT_EQ(Hole(*dienst), "geheim/i/1");
    Setze(*dienst);
    const auto protokoll = attrappe.Protokoll();
    // The two lines must follow each other directly. Had the client believed the forged signal,
    // GetSecrets would name /i/gefaelscht instead of /i/1.
    EXPECT_NE(protokoll.find("Prompt /p/1\nGetSecrets ['/i/1'] /s/1\n"), std::string::npos) << protokoll;
    // Storing has to wait for a prompt as well; this one comes from the Setze call.
    EXPECT_NE(protokoll.find("Prompt /p/3"), std::string::npos) << protokoll;
}

TEST_F(SecretServiceTest, treats_a_dismissed_prompt_as_none_when_reading_and_as_failure_when_storing)
{
    Attrappe attrappe("abgelehnt");
    auto dienst = Verbinde(attrappe);
    // Reading treats the refusal like a missing item, while storing below must throw, or the
    // caller would believe the secret was saved.
    EXPECT_EQ(Hole(*dienst), std::nullopt);
    try {
        Setze(*dienst);
        FAIL();
    } catch (const KennwortspeicherException& e) {
        EXPECT_STREQ(e.what(), "Der Schlüsselbund wurde nicht freigegeben.");
    }
    // The dismissed unlock of the default collection did not stop CreateItem.
    const auto protokoll = attrappe.Protokoll();
    // One search string across three log lines checks their order: unlock attempt, prompt, then
    // CreateItem straight after.
    EXPECT_NE(protokoll.find("Unlock ['/org/freedesktop/secrets/aliases/default']\nPrompt /p/1\nCreateItem"),
        std::string::npos)
        << protokoll;
}

TEST_F(SecretServiceTest, creates_the_item_without_waiting_when_no_prompt_is_needed)
{
    Attrappe attrappe("direkt");
    auto dienst = Verbinde(attrappe);
    Setze(*dienst);
    const auto protokoll = attrappe.Protokoll();
    // 00ff10 is the secret from Setze in hex, so all three bytes arrived, and the dash in the
    // label came through unchanged.
    EXPECT_NE(protokoll.find("CreateItem Bezeichnung – x [('application', 'org.zerant.test'), ('konto', 'k')] /s/1 "
                             "00ff10 application/octet-stream True"),
        std::string::npos)
        << protokoll;
    EXPECT_EQ(protokoll.find("Prompt"), std::string::npos);
}

TEST_F(SecretServiceTest, passes_on_a_failed_session)
{
    Attrappe attrappe("sitzungsfehler");
    try {
        LaufeSynchron(SecretService::VerbindeAsync(attrappe.Adresse(), {}));
        FAIL();
    } catch (const DBusFehlerException& e) {
        // The D-Bus error keeps its own type and name instead of becoming a
        // KennwortspeicherException; what() joins the name and the service's text with ": ".
        EXPECT_EQ(e.Fehlername(), "org.freedesktop.DBus.Error.NotSupported");
        EXPECT_STREQ(e.what(), "org.freedesktop.DBus.Error.NotSupported: kaputt");
    }
}
