/*
 * Drives the keyring through one DBusBus: an operation writes its arguments into a DBusSchreiber,
 * sends them with RufeAsync and decodes the reply inside DBusBus::LiesGeprueft. VerbindeAsync
 * comes first, since it alone builds the object and stores in m_sitzung the session path that
 * GetSecrets and CreateItem must name. Reading searches and unlocks only if it has to; writing
 * unlocks the default collection and then creates the item. Where the keyring wants the user's
 * consent it answers with a prompt path, which RueckfrageAsync carries through to its Completed
 * signal. DisposeAsync ends the session and then the connection.
 */
#include "mail/passwords/SecretService.h"

#include "mail/dbus/DBusFormatException.h"
#include "mail/passwords/KennwortspeicherException.h"

namespace Zerant::Global::Kennwort {

using DBus::DBusLeser;
using DBus::DBusNachricht;
using DBus::DBusSchreiber;

namespace {

constexpr std::string_view kPfad = "/org/freedesktop/secrets";
constexpr std::string_view kStandardsammlung = "/org/freedesktop/secrets/aliases/default";
constexpr std::string_view kDienstSchnittstelle = "org.freedesktop.Secret.Service";
// The keyring returns this path in place of a prompt when no consent is needed. It names no
// object, so it must be compared before RueckfrageAsync is called.
constexpr std::string_view kKeineRueckfrage = "/";

// a{ss}
void Woerterbuch(DBusSchreiber& w, const Attribute& attribute)
{
    const auto feld = w.BeginneFeld(8);
    for (const auto& [schluessel, wert] : attribute) {
        // Dictionary entries start on 8-byte boundaries. A one-letter key and value take 6 + 2
        // padding + 6 = 14 bytes, so the next entry begins at 16.
        w.Richte(8);
        w.String(schluessel);
        w.String(wert);
    }
    w.BeendeFeld(feld);
}

// ao
void Pfade(DBusSchreiber& w, const std::vector<std::string>& pfade)
{
    // Object paths are laid out on the wire just like strings, so String serves for both; only the
    // signature given to the call tells them apart.
    const auto feld = w.BeginneFeld(4);
    for (const auto& pfad : pfade)
        w.String(pfad);
    w.BeendeFeld(feld);
}

std::vector<std::string> Pfade(DBusLeser& r)
{
    std::vector<std::string> pfade;
    // The loop ends by offset, not by count, so an empty array gives an empty list. The reader
    // then stands behind the array, which lets SucheAsync read two lists in a row.
    for (const auto ende = r.Feld(4); r.Position() < ende;)
        pfade.push_back(r.String());
    return pfade;
}

std::vector<std::uint8_t> Bytes(DBusLeser& r)
{
    const auto ende = r.Feld(1);
    // Takes a view of the array's bytes, moves the reader past them and returns a copy, so the
    // result does not depend on the reply's buffer.
    const auto daten = r.Daten().subspan(r.Position(), ende - r.Position());
    r.SetPosition(ende);
    return {daten.begin(), daten.end()};
}

}

SecretService::SecretService(std::unique_ptr<DBusBus> bus, std::string besitzer)
    : m_bus(std::move(bus))
    , m_besitzer(std::move(besitzer))
{
}

SecretService::~SecretService() = default;

asio::awaitable<std::unique_ptr<SecretService>> SecretService::VerbindeAsync(std::optional<std::string> adresse,
    std::stop_token token)
{
    auto bus = co_await DBusBus::VerbindeAsync(std::move(adresse), std::nullopt, token);
    if (!bus)
        co_return nullptr;
    // Kept outside the try block because a handler may not contain co_await: the handler only
    // notes the failure, and the connection is closed below before the exception goes on.
    std::unique_ptr<SecretService> dienst;
    bool fehlgeschlagen = false;
    std::exception_ptr fehler;
    try {
        std::string besitzer = co_await bus->BesitzerAsync(std::string(kDienst), token);
        // From here on bus is null and dienst owns the connection; the clean-up below relies on
        // this to find the owner. The constructor is private, so std::make_unique could not be
        // used.
        dienst.reset(new SecretService(std::move(bus), std::move(besitzer)));
        DBusSchreiber rumpf;
        rumpf.String("plain");
        rumpf.VarianteString("");
        const auto antwort = co_await dienst->RufeAsync(kPfad, kDienstSchnittstelle, "OpenSession", "sv", &rumpf, token);
        dienst->m_sitzung = DBusBus::LiesGeprueft([&] {
            auto r = antwort.Leser();
            // The reply is a variant followed by the session's path. The variant must be skipped
            // for the reader to reach the path.
            std::size_t pos = 0;
            r.UeberspringeEinen("v", pos, 0);
            return r.String();
        });
    } catch (const std::exception&) {
        fehlgeschlagen = true;
        fehler = std::current_exception();
    }
    if (fehlgeschlagen) {
        if (dienst)
            co_await dienst->m_bus->DisposeAsync();
        else if (bus)
            co_await bus->DisposeAsync();
        std::rethrow_exception(fehler);
    }
    co_return dienst;
}

asio::awaitable<DBusNachricht> SecretService::RufeAsync(std::string_view pfad, std::string_view schnittstelle,
    std::string_view mitglied, std::string_view signatur, const DBusSchreiber* rumpf, std::stop_token token)
{
    // Not a coroutine: it passes on the bus's awaitable. Since rumpf is a bare pointer, callers
    // keep the writer as a local variable across the co_await.
    return m_bus->RufeAsync(kDienst, pfad, schnittstelle, mitglied, signatur, rumpf, std::move(token));
}

asio::awaitable<SecretService::Suchergebnis> SecretService::SucheAsync(Attribute attribute, std::stop_token token)
{
    DBusSchreiber rumpf;
    Woerterbuch(rumpf, attribute);
    const auto antwort = co_await RufeAsync(kPfad, kDienstSchnittstelle, "SearchItems", "a{ss}", &rumpf, token);
    co_return DBusBus::LiesGeprueft([&] {
        auto r = antwort.Leser();
        Suchergebnis ergebnis;
        // The reply lists the unlocked items first and the locked ones second, so these two reads
        // must keep their order.
        ergebnis.Entsperrt = Pfade(r);
        ergebnis.Gesperrt = Pfade(r);
        return ergebnis;
    });
}

asio::awaitable<std::vector<std::string>> SecretService::EntsperreAsync(std::vector<std::string> pfade,
    std::stop_token token)
{
    DBusSchreiber rumpf;
    Pfade(rumpf, pfade);
    const auto antwort = co_await RufeAsync(kPfad, kDienstSchnittstelle, "Unlock", "ao", &rumpf, token);
    auto [entsperrt, rueckfrage] = DBusBus::LiesGeprueft([&] {
        auto r = antwort.Leser();
        auto liste = Pfade(r);
        return std::pair(std::move(liste), r.String());
    });
    // Without a prompt the first list is already the whole result. With one, that list is dropped
    // and the prompt's own result counts; a dismissal becomes an empty list.
    if (rueckfrage == kKeineRueckfrage)
        co_return entsperrt;
    auto ergebnis = co_await RueckfrageAsync(rueckfrage, token);
    co_return ergebnis ? std::move(*ergebnis) : std::vector<std::string>();
}

asio::awaitable<std::optional<std::vector<std::string>>> SecretService::RueckfrageAsync(std::string rueckfrage,
    std::stop_token token)
{
    // The bus delivers a broadcast signal only to connections that asked for it.
    DBusSchreiber regel;
    regel.String("type='signal',sender='" + m_besitzer + "',interface='org.freedesktop.Secret.Prompt',"
        + "member='Completed',path='" + rueckfrage + "'");
    // Must be finished before Prompt is called, or a prompt that completes at once could send its
    // signal before the bus forwards it here.
    co_await m_bus->RufeAsync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
        "s", &regel, token);

    DBusSchreiber rumpf;
    rumpf.String("");
    co_await RufeAsync(rueckfrage, "org.freedesktop.Secret.Prompt", "Prompt", "s", &rumpf, token);
    const auto signal = co_await m_bus->WarteAufSignalAsync(
        [this, &rueckfrage](const DBusNachricht& n) {
            // Signals carry the sender's unique name, never the well-known one, hence m_besitzer.
            // The path keeps another prompt's completion from being taken for this one.
            return n.Absender == m_besitzer && n.Pfad == rueckfrage && n.Mitglied == "Completed";
        },
        token);
    co_return DBusBus::LiesGeprueft([&]() -> std::optional<std::vector<std::string>> {
        auto r = signal.Leser();
        if (r.Bool())
            return std::nullopt;
        // Not every prompt yields a list: creating an item yields a single path, "o". That gives
        // an empty list, which is still a success, unlike the none of a dismissal.
        if (r.Signatur() != "ao")
            return std::vector<std::string>();
        return Pfade(r);
    });
}

asio::awaitable<void> SecretService::BestaetigeAsync(std::string rueckfrage, std::stop_token token)
{
    if (rueckfrage == kKeineRueckfrage)
        co_return;
    // Awaited outside the condition: g++ 12 miscompiles co_await there.
    const auto ergebnis = co_await RueckfrageAsync(std::move(rueckfrage), token);
    if (!ergebnis)
        throw KennwortspeicherException("Der Schlüsselbund wurde nicht freigegeben.");
}

asio::awaitable<std::optional<std::vector<std::uint8_t>>> SecretService::HoleAsync(Attribute attribute,
    std::stop_token token)
{
    auto gefunden = co_await SucheAsync(attribute, token);
    // Locked items matter only if no unlocked one matches: with one unlocked and two locked, the
    // user is not asked. None is returned both for no match and for a dismissed prompt.
    if (gefunden.Entsperrt.empty() && !gefunden.Gesperrt.empty())
        gefunden.Entsperrt = co_await EntsperreAsync(gefunden.Gesperrt, token);
    if (gefunden.Entsperrt.empty())
        co_return std::nullopt;

    DBusSchreiber rumpf;
    Pfade(rumpf, {gefunden.Entsperrt.front()});
    rumpf.String(m_sitzung);
    const auto antwort = co_await RufeAsync(kPfad, kDienstSchnittstelle, "GetSecrets", "aoo", &rumpf, token);
    co_return DBusBus::LiesGeprueft([&]() -> std::optional<std::vector<std::uint8_t>> {
        // a{o(oayays)}: only the first entry's value counts.
        auto r = antwort.Leser();
        const auto ende = r.Feld(8);
        if (r.Position() >= ende)
            return std::nullopt;
        // Order within the entry: item path, then the 8-aligned struct of session path, parameters
        // and value. The parameters are skipped, and the content type after the value stays
        // unread.
        r.Richte(8);
        r.String();
        r.Richte(8);
        r.String();
        std::size_t pos = 0;
        r.UeberspringeEinen("ay", pos, 1);
        return Bytes(r);
    });
}

asio::awaitable<void> SecretService::SetzeAsync(std::string bezeichnung, Attribute attribute,
    std::span<const std::uint8_t> geheimnis, std::stop_token token)
{
    const std::vector<std::string> sammlung{std::string(kStandardsammlung)};
    // The returned paths are not looked at; whether the item can be created shows in the reply to
    // CreateItem.
    co_await EntsperreAsync(sammlung, token);

    DBusSchreiber rumpf;
    const auto eigenschaften = rumpf.BeginneFeld(8);
    rumpf.Richte(8);
    rumpf.String("org.freedesktop.Secret.Item.Label");
    rumpf.VarianteString(bezeichnung);
    rumpf.Richte(8);
    rumpf.String("org.freedesktop.Secret.Item.Attributes");
    // The value is a variant holding a dictionary, so its signature is written by hand before the
    // contents.
    rumpf.Signatur("a{ss}");
    Woerterbuch(rumpf, attribute);
    rumpf.BeendeFeld(eigenschaften);
    rumpf.Richte(8);
    rumpf.String(m_sitzung);
    // Begun and ended at once, this writes the secret's parameters as an empty byte array; the
    // field may not be left out.
    rumpf.BeendeFeld(rumpf.BeginneFeld(1));
    const auto wert = rumpf.BeginneFeld(1);
    rumpf.Bytes(geheimnis);
    rumpf.BeendeFeld(wert);
    rumpf.String("application/octet-stream");
    // The replace flag, true: an item with the same attributes is overwritten instead of gaining a
    // twin. D-Bus sends booleans as 32-bit numbers.
    rumpf.UInt32(1);

    const auto antwort = co_await RufeAsync(kStandardsammlung, "org.freedesktop.Secret.Collection", "CreateItem",
        "a{sv}(oayays)b", &rumpf, token);
    const std::string rueckfrage = DBusBus::LiesGeprueft([&] {
        auto r = antwort.Leser();
        r.String();
        return r.String();
    });
    co_await BestaetigeAsync(rueckfrage, token);
}

asio::awaitable<void> SecretService::DisposeAsync(std::stop_token token)
{
    // A failure while closing the session is kept until the bus is disposed of, so that the
    // connection is closed on this path too.
    std::exception_ptr fehler;
    // After a cancellation nobody waits for the keyring any more.
    if (!m_sitzung.empty() && !token.stop_requested()) {
        try {
            co_await RufeAsync(m_sitzung, "org.freedesktop.Secret.Session", "Close", "", nullptr, token);
        } catch (const KennwortspeicherException&) {
            // The bus ends the session with the connection anyway.
        } catch (const std::exception&) {
            fehler = std::current_exception();
        }
    }
    co_await m_bus->DisposeAsync();
    if (fehler)
        std::rethrow_exception(fehler);
}

}
