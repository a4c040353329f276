// Arbitrary method calls on the AT-SPI2 object model over the snapshot of a
// headless window with a calendar, a list, a text box, a password field and
// a button. Each call is: a path byte (the root, a node of the snapshot, the
// null path or raw digits), an interface byte, a member byte, a signature
// byte (mostly the one the member expects, else raw), then a body length
// byte and that many bytes. A zero path byte runs a frame instead. Every
// call must be answered exactly once, or be told to name no object, and
// nothing may escape the model.
#include "fuzz/Bytefolge.h"
#include "mail/dbus/DBusNachricht.h"
#include "ui/accessibility/AtspiObjekte.h"
#include "ui/accessibility/Barrierebaum.h"
#include "ui/controls/basic/Button.h"
#include "ui/controls/basic/date/Calendar.h"
#include "ui/controls/items/ListBox.h"
#include "ui/controls/text/PasswordBox.h"
#include "ui/controls/text/TextBox.h"
#include "ui/core/Dispatcher.h"
#include "ui/framework/layout/StackPanel.h"
#include "ui/framework/tree/Fensterwurzel.h"
#include "ui/framework/tree/LayoutManager.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Zerant::UI;
using namespace Zerant::UI::Hosts::Barriere;
using Zerant::Global::DBus::DBusNachricht;
using Zerant::Global::DBus::DBusSchreiber;

namespace {

// Entries are picked by byte modulo the list's length, so adding or moving one changes what saved
// inputs do. The empty last entry tries a call with an empty interface name.
constexpr const char* kSchnittstellen[] = { "org.a11y.atspi.Accessible", "org.a11y.atspi.Component",
    "org.a11y.atspi.Text", "org.a11y.atspi.EditableText", "org.a11y.atspi.Action", "org.a11y.atspi.Value",
    "org.a11y.atspi.Selection", "org.a11y.atspi.Table", "org.a11y.atspi.TableCell", "org.a11y.atspi.Application",
    "org.freedesktop.DBus.Properties", "" };
// Picked independently of the interface, so members also arrive at interfaces that do not have
// them.
constexpr const char* kMitglieder[] = { "GetRole", "GetState", "GetRoleName", "GetLocalizedRoleName", "GetChildren",
    "GetInterfaces", "GetAttributes", "GetRelationSet", "GetApplication", "GetIndexInParent", "GetChildAtIndex",
    "GetSize", "GetAlpha", "GetLayer", "GrabFocus", "GetMDIZOrder", "ScrollTo", "GetExtents", "GetPosition",
    "Contains", "GetAccessibleAtPoint", "GetActions", "GetNActions", "GetName", "DoAction", "GetKeyBinding",
    "GetDescription", "GetLocalizedName", "GetNSelections", "GetDefaultAttributes", "GetDefaultAttributeSet",
    "GetSelection", "SetCaretOffset", "RemoveSelection", "GetCharacterAtOffset", "GetText", "AddSelection",
    "SetSelection", "GetAttributeRun", "GetAttributeValue", "GetTextAtOffset", "GetTextBeforeOffset",
    "GetTextAfterOffset", "GetStringAtOffset", "GetCharacterExtents", "SetTextContents", "SelectAll",
    "ClearSelection", "SelectChild", "DeselectChild", "IsChildSelected", "GetSelectedChild", "DeselectSelectedChild",
    "GetSelectedRows", "GetSelectedColumns", "GetRowHeader", "GetColumnHeader", "GetRowAtIndex", "GetColumnAtIndex",
    "IsRowSelected", "IsColumnSelected", "AddRowSelection", "AddColumnSelection", "RemoveRowSelection",
    "RemoveColumnSelection", "GetRowDescription", "GetColumnDescription", "GetRowColumnExtentsAtIndex", "GetIndexAt",
    "IsSelected", "GetRowExtentAt", "GetColumnExtentAt", "GetAccessibleAt", "GetRowColumnSpan",
    "GetColumnHeaderCells", "GetRowHeaderCells", "Get", "Set", "GetAll", "Unbekannt" };
constexpr const char* kSignaturen[] = { "", "i", "u", "ii", "iu", "iiu", "iii", "ib", "is", "s", "ss", "ssv", "v",
    "(so)", "a{sv}", "ai", "x" };

// N comes from the array type, so the index always fits the list: with 12 interfaces, byte 255
// picks entry 3.
template <typename T, std::size_t N>
const T& Wahl(const T (&liste)[N], std::uint8_t b)
{
    return liste[b % N];
}

// Counts replies and errors alike, since either one answers a call; the caller compares the sum
// with what Beantworte returned.
struct Zaehler final : IAtspiAntwort {
    int antworten = 0;
    void Antworte(const DBusNachricht&, std::string_view, const DBusSchreiber* rumpf) override
    {
        // A reply may come without a body, so null is accepted; a body that is there must keep to
        // the writer's own limit.
        if (rumpf != nullptr && rumpf->Laenge() > DBusSchreiber::kHoechstlaenge)
            std::abort();
        ++antworten;
    }
    void Fehler(const DBusNachricht&, std::string_view name, std::string_view) override
    {
        if (name.empty())
            std::abort();
        ++antworten;
    }
};

// One window serves all inputs, so what a call changes in it can still be there for the next
// input.
struct Fenster {
    // Declared first, so the dispatcher exists before the constructor makes any control and goes
    // away after the tree and the root.
    std::shared_ptr<Dispatcher> dispatcher = Dispatcher::Erzeuge();
    std::shared_ptr<Fensterwurzel> wurzel;
    std::shared_ptr<Barrierebaum> baum;

    Fenster()
    {
        auto stapel = Neu<StackPanel>();
        auto knopf = Neu<Button>();
        knopf->SetContent(Objekt::Von(std::string("Neue E-Mail")));
        stapel->FuegeHinzu(knopf);
        stapel->FuegeHinzu(Neu<Calendar>());
        auto liste = Neu<ListBox>();
        for (const char* ordner : { "Posteingang", "Entwürfe", "Gesendet" })
            liste->Items().Add(Objekt::Von(std::string(ordner)));
        stapel->FuegeHinzu(liste);
        auto text = Neu<TextBox>();
        text->SetAcceptsReturn(true);
        // Two lines with characters beyond ASCII, so that byte offsets and character offsets
        // differ.
        text->SetText("eins zwei\ndrei \xF0\x9F\x98\x80 \xED\xA0\x80");
        stapel->FuegeHinzu(text);
        auto kennwort = Neu<PasswordBox>();
        kennwort->SetPassword(u"geheim");
        stapel->FuegeHinzu(kennwort);
        wurzel = Neu<Fensterwurzel>(stapel);
        baum = std::make_shared<Barrierebaum>(wurzel);
        // Lays the window out once before the tree is activated.
        Bild();
        baum->Aktiviere();
    }

    // One frame: layout first, then the work it queued, and only then the snapshot, so that it
    // shows the settled state. The tree is marked dirty every time, whether or not anything
    // changed.
    void Bild()
    {
        LayoutManager::Aktualisiere(wurzel.get(), 400, 600);
        dispatcher->Abarbeiten();
        baum->MarkiereSchmutzig();
        if (baum->Aktiv())
            baum->Aktualisiere();
    }
};

// Takes one byte for the kind of path, and more only for kinds 1 and 2, so the length of a call in
// the input varies.
std::string Pfad(Zerant::Fuzz::Bytefolge& in, const Fenster& f)
{
    const std::uint8_t b = in.Byte();
    const auto stand = f.baum->Stand();
    switch (b % 4) {
    case 0:
        return std::string(AtspiObjekte::kWurzelpfad);
    case 1:
        if (stand && stand->Knoten().Size() > 0) {
            // The nodes are reached by iteration, so i counts down to the one wanted: 2 passes two
            // nodes and returns the third. Without a snapshot or nodes the null path is used.
            std::size_t i = in.Byte() % stand->Knoten().Size();
            for (const auto& [id, k] : stand->Knoten()) {
                if (i-- == 0)
                    return AtspiObjekte::Pfad(id);
            }
        }
        return std::string(AtspiObjekte::kNullpfad);
    case 2:
        // The number need not belong to any node, which tries paths to objects that do not exist.
        return std::string(AtspiObjekte::kKnotenpfad) + std::to_string(in.Wort());
    default:
        return std::string(AtspiObjekte::kNullpfad);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Fenster fenster;
    Zerant::Fuzz::Bytefolge in(data, size);
    // The object model is new for each input, unlike the window.
    AtspiObjekte objekte;
    objekte.SetEigenerName(":1.7");
    objekte.Fuege(fenster.baum, [] { return 1.25; }, [] { return std::pair{ 10, 20 }; });
    // At most 64 steps, frames included, which bounds the time per input.
    for (int n = 0; n < 64 && !in.Leer(); ++n) {
        // This byte only decides between frame and call; Pfad reads its own byte after it.
        if (in.Byte() == 0) {
            fenster.Bild();
            continue;
        }
        DBusNachricht aufruf;
        // Starts at 1, because D-Bus forbids the serial 0.
        aufruf.Nummer = static_cast<std::uint32_t>(n + 1);
        aufruf.Pfad = Pfad(in, fenster);
        aufruf.Schnittstelle = Wahl(kSchnittstellen, in.Byte());
        aufruf.Mitglied = Wahl(kMitglieder, in.Byte());
        const std::uint8_t s = in.Byte();
        const auto erwartet = AtspiObjekte::Erwartet(*aufruf.Schnittstelle, *aufruf.Mitglied);
        // Three quarters of the byte values take the expected signature, so that most calls get
        // past that check. From 192 on, or when none is known, the list is used: 200 % 17 = 13
        // gives "(so)".
        aufruf.Signatur = erwartet && s < 192 ? std::string(*erwartet) : std::string(Wahl(kSignaturen, s));
        // Up to 255 raw bytes that need not fit the signature.
        std::vector<std::uint8_t> rumpf(in.Byte());
        for (auto& b : rumpf)
            b = in.Byte();
        DBusSchreiber roh;
        // The call is written out and read back, so the model gets a message as the reader
        // delivers it, and calls the reader rejects never reach it.
        aufruf.Schreibe(roh, rumpf);
        DBusNachricht gelesen;
        std::size_t verbraucht = 0;
        try {
            if (!DBusNachricht::Lese(roh.Daten(), 1u << 20, Zerant::Global::DBus::DBusRumpf::Kopieren, gelesen,
                    verbraucht))
                continue;
        } catch (const std::exception&) {
            // Only the reader may throw. Beantworte stands outside the try, so an exception from
            // it ends the run.
            continue;
        }
        Zaehler zaehler;
        const bool objekt = objekte.Beantworte(gelesen, zaehler);
        // A second answer is as wrong as a missing one, and a call that named no object must get
        // none.
        if (zaehler.antworten != (objekt ? 1 : 0))
            std::abort();
        // Runs what the call queued before the next one. The answers are already counted, so an
        // answer has to come within Beantworte itself.
        fenster.dispatcher->Abarbeiten();
    }
    return 0;
}
