/*
 * Keeps a map from account to password in one AES-256-GCM encrypted file, while its 32-byte key
 * lies in the keyring under an item named after the file's identifier. EntsperreMitBetriebssystem
 * must succeed first: it fetches the key and decrypts the map, or makes a new key and an empty
 * store. From then on Hole answers from memory, while Setze takes the lock, brings in the file's
 * entries through Uebernimm, changes one entry and writes everything back with Speichere. A filled
 * m_schluessel marks the store as open, and Dispose empties it.
 */
#include "mail/passwords/Kennwortspeicher.h"

#include "base/Async.h"
#include "base/Datei.h"
#include "base/Unicode.h"
#include "mail/passwords/KennwortspeicherException.h"
#include "mail/passwords/SecretService.h"

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_future.hpp>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <future>
#include <thread>
#include <memory>

namespace Zerant::Global::Kennwort {

namespace {

// "kennwoerter.bin" (little-endian):
//   0  4  magic "QXSB"            10+n 12 AES-GCM nonce, new at every save
//   4  1  format version 1         22+n 16 AES-GCM tag
//   5  1  key mode (3: keyring)    38+n  . ciphertext of the JSON map
//   6  4  n, identifier length (signed; at most 4096)
//   10 n  identifier naming the key's keyring item
constexpr std::uint8_t kMagie[4] = {'Q', 'X', 'S', 'B'};
constexpr std::uint8_t kFassung = 1;
constexpr std::size_t kKopf = 10;
constexpr std::size_t kNonce = 12;
constexpr std::size_t kTag = 16;
constexpr std::int32_t kHoechsteKennung = 4096;
// Length of newly drawn identifiers; LiesKopf accepts other lengths up to kHoechsteKennung.
constexpr std::size_t kKennung = 16;
// Bound to every ciphertext, the same for writing and reading.
constexpr std::uint8_t kZusatzdaten[1] = {kFassung};

constexpr const char* kBeschaedigtFassung = "Der Kennwortspeicher ist beschädigt oder hat eine unbekannte Fassung.";
constexpr const char* kBeschaedigt = "Der Kennwortspeicher ist beschädigt.";
// Used both for a key of the wrong length and for a failed tag check, since GCM cannot tell a
// wrong key from changed data.
constexpr const char* kFalscherSchluessel = "Das Hauptkennwort ist falsch.";

// Frees the context on every way out, including the throw in WirfKrypto. The allocation may fail,
// so users test ctx before the first call.
struct CipherKontext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherKontext() { EVP_CIPHER_CTX_free(ctx); }
};

// Wipes a buffer of secrets when it goes out of scope, also on failure.
template <typename Puffer>
struct Wischer {
    // A reference, so the Wischer must be declared after its buffer: it is then destroyed first
    // and finds the buffer still alive.
    Puffer& puffer;
    ~Wischer()
    {
        if (!puffer.empty())
            OPENSSL_cleanse(puffer.data(), puffer.size());
    }
};

[[noreturn]] void WirfKrypto()
{
    throw KennwortspeicherException("Die Verschlüsselung ist fehlgeschlagen.");
}

// Anything but 1 from RAND_bytes means the bytes must not be used. Going on would give a
// predictable key or a repeated nonce, and a repeated nonce under one key breaks GCM.
void Zufall(std::span<std::uint8_t> ziel)
{
    if (RAND_bytes(ziel.data(), static_cast<int>(ziel.size())) != 1)
        throw KennwortspeicherException("Die sichere Zufallsquelle ist nicht verfügbar.");
}

bool IstLeer(std::string_view text)
{
    return Trimme(text).empty();
}

// Storing and fetching both build their attributes here. A changed name or value would leave
// existing keyring items unfound, and their files could no longer be opened.
Attribute AttributeFuer(const std::string& dienst, const std::string& konto)
{
    Attribute attribute;
    attribute.Set("application", dienst);
    attribute.Set("konto", konto);
    return attribute;
}

// How a keyring call ended: an answer, no session bus, or no answer in time.
enum class Erreicht { Ja, KeinBus, Zeitlimit };

// Runs keyring work as one task on the thread pool while the caller waits,
// at most for the time limit; then the task is cancelled and left to end on
// its own, so it must own everything it touches.
template <typename T, typename Arbeit>
std::pair<Erreicht, std::optional<T>> MitSchluesselbund(Arbeit arbeit, std::chrono::milliseconds zeitlimit)
{
    auto abbruch = std::make_shared<std::stop_source>();
    // Holds the work and the stop source by value. A lambda coroutine reads its captures from the
    // closure, which co_spawn keeps alive until the coroutine ends, even if the caller has stopped
    // waiting.
    auto aufgabe = [arbeit = std::move(arbeit), abbruch]() -> asio::awaitable<std::optional<T>> {
        const auto token = abbruch->get_token();
        auto dienst = co_await SecretService::VerbindeAsync(std::nullopt, token);
        if (!dienst)
            co_return std::nullopt;
        // The error is parked because co_await is not allowed in a catch block; this way the
        // connection is disposed after success and failure alike, before the error goes on.
        std::exception_ptr fehler;
        std::optional<T> ergebnis;
        try {
            ergebnis = co_await arbeit(*dienst, token);
        } catch (const std::exception&) {
            fehler = std::current_exception();
        }
        co_await dienst->DisposeAsync(token);
        if (fehler)
            std::rethrow_exception(fehler);
        co_return ergebnis;
    };
    // The future comes from a promise, not from std::async, so dropping it after a time-out does
    // not block until the task ends.
    auto zukunft = asio::co_spawn(Pool(), std::move(aufgabe), asio::use_future);
    if (zukunft.wait_for(zeitlimit) == std::future_status::timeout) {
        abbruch->request_stop();
        return {Erreicht::Zeitlimit, std::nullopt};
    }
    // Rethrows here, on the caller's thread, what the task threw. An empty result means that no
    // session bus was found, as finished work returns a value.
    auto ergebnis = zukunft.get();
    if (!ergebnis)
        return {Erreicht::KeinBus, std::nullopt};
    return {Erreicht::Ja, std::move(ergebnis)};
}

}

// The file split for use: Rest runs from the nonce to the end, so it holds nonce, tag and
// ciphertext in that order.
struct Kennwortspeicher::Kopf {
    std::vector<std::uint8_t> Kennung;
    std::vector<std::uint8_t> Rest;
    std::uint8_t Modus = 0;
};

Kennwortspeicher::Kennwortspeicher(const std::filesystem::path& ordner, std::string dienst)
    : m_dienst(std::move(dienst))
{
    // Both arguments are checked before the folder is made, so a refused call leaves nothing on
    // disk.
    if (IstLeer(ordner.string()))
        throw ArgumentException("Der Wert darf nicht leer sein.", "ordner");
    if (IstLeer(m_dienst))
        throw ArgumentException("Der Wert darf nicht leer sein.", "dienst");
    std::filesystem::create_directories(ordner);
    m_datei = ordner / "kennwoerter.bin";
}

Kennwortspeicher::~Kennwortspeicher()
{
    Dispose();
}

// Two lowercase hex digits for each byte, high half first: 0x3F becomes "3f", and a 16-byte
// identifier gives 32 digits after the prefix. The keyring item is found by this exact text.
std::string Kennwortspeicher::Konto(std::span<const std::uint8_t> kennung) const
{
    constexpr char kHex[] = "0123456789abcdef";
    std::string konto = "kennwortspeicher-";
    for (const std::uint8_t b : kennung) {
        konto.push_back(kHex[b >> 4]);
        konto.push_back(kHex[b & 0xF]);
    }
    return konto;
}

// True means unlocked. False means that the file uses another key mode, the keyring did not answer
// in time, or a new store found no session bus; a missing or unfit key for an existing file throws
// instead.
bool Kennwortspeicher::EntsperreMitBetriebssystem()
{
    if (std::filesystem::exists(m_datei)) {
        Kopf kopf = LiesKopf();
        if (kopf.Modus != kSchluesselImSchluesselbund)
            return false;
        auto attribute = AttributeFuer(m_dienst, Konto(kopf.Kennung));
        using Geholt = std::optional<std::vector<std::uint8_t>>;
        auto [erreicht, geholt] = MitSchluesselbund<Geholt>(
            [attribute](SecretService& dienst, std::stop_token token) -> asio::awaitable<Geholt> {
                co_return co_await dienst.HoleAsync(attribute, token);
            },
            m_zeitlimit);
        if (erreicht == Erreicht::Zeitlimit)
            return false;
        // Two levels of optional: the outer one is empty without a session bus, the inner one when
        // the keyring holds no such item. Both mean that the key for an existing file cannot be
        // had.
        if (!geholt || !*geholt)
            throw KennwortspeicherException("Der Schlüssel fehlt im Secret Service (Schlüsselbund).");
        std::vector<std::uint8_t>& bytes = **geholt;
        Wischer<std::vector<std::uint8_t>> wischer{bytes};
        // AES-256 needs exactly 32 bytes; any other secret is not this file's key.
        if (bytes.size() != Schluessel().size())
            throw KennwortspeicherException(kFalscherSchluessel);
        Schluessel schluessel;
        std::copy(bytes.begin(), bytes.end(), schluessel.begin());
        Wischer<Schluessel> schluesselWischer{schluessel};
        // Decrypted before anything is kept: a store that cannot be read must
        // not look unlocked, or the next save would replace it with an empty map.
        auto kennwoerter = Entschluessele(schluessel, kopf.Rest);
        m_schluessel = schluessel;
        m_kennung = std::move(kopf.Kennung);
        m_modus = kSchluesselImSchluesselbund;
        m_kennwoerter = std::move(kennwoerter);
        return true;
    }

    // Shared with the keyring task, which may outlive this call after a time-out.
    struct GeteilterSchluessel {
        Schluessel bytes{};
        ~GeteilterSchluessel() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    };
    auto schluessel = std::make_shared<GeteilterSchluessel>();
    Zufall(schluessel->bytes);
    std::vector<std::uint8_t> kennung(kKennung);
    Zufall(kennung);
    auto attribute = AttributeFuer(m_dienst, Konto(kennung));
    const std::string bezeichnung = m_dienst + " – Kennwortspeicher";
    // The keyring must confirm the key before a file is written with it; otherwise the file could
    // name a key that nobody can fetch again.
    auto [erreicht, gespeichert] = MitSchluesselbund<bool>(
        [attribute, bezeichnung, schluessel](SecretService& dienst, std::stop_token token) -> asio::awaitable<bool> {
            co_await dienst.SetzeAsync(bezeichnung, attribute, schluessel->bytes, token);
            co_return true;
        },
        m_zeitlimit);
    if (erreicht != Erreicht::Ja) {
        m_modus = 0;
        return false;
    }
    // Key, identifier and mode have to be set before Speichere, which writes all three into the
    // new file's header or cipher.
    m_schluessel = schluessel->bytes;
    m_kennung = std::move(kennung);
    m_modus = kSchluesselImSchluesselbund;
    m_kennwoerter.Clear();
    Speichere();
    return true;
}

void Kennwortspeicher::PruefeOffen() const
{
    if (!m_schluessel)
        throw InvalidOperationException("Der Kennwortspeicher ist gesperrt.");
}

// Answers from memory without reading the file again; entries written by another program show up
// only after the next Setze or unlocking.
std::optional<std::string> Kennwortspeicher::Hole(const std::string& konto) const
{
    PruefeOffen();
    if (const auto* kennwort = m_kennwoerter.Find(konto))
        return *kennwort;
    return std::nullopt;
}

void Kennwortspeicher::Setze(const std::string& konto, std::optional<std::string> kennwort)
{
    PruefeOffen();
    // Another program (a second window, the account test) may write the same
    // file: its entries are taken over under the lock, so neither side loses
    // what the other wrote.
    const OffeneDatei sperre = Sperre();
    Uebernimm();
    // No value means delete: the entry is removed rather than stored as an empty password.
    if (kennwort)
        m_kennwoerter.Set(konto, std::move(*kennwort));
    else
        m_kennwoerter.Remove(konto);
    Speichere();
}

// Tries every 10 milliseconds and blocks the calling thread meanwhile. After ten seconds the last
// IOException goes to the caller, so Setze fails before it has changed anything.
OffeneDatei Kennwortspeicher::Sperre() const
{
    // A file of its own: the store itself is replaced by a rename, and a lock
    // on the old file would not hold against a writer that opens the new one.
    std::filesystem::path pfad = m_datei;
    pfad += ".sperre";
    constexpr auto kPause = std::chrono::milliseconds(10);
    const auto frist = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        try {
            return OffeneDatei(pfad, OffeneDatei::Modus::Erzeugen, DateiFreigabe::Keine, 0600);
        } catch (const IOException&) {
            if (std::chrono::steady_clock::now() >= frist)
                throw;
        }
        std::this_thread::sleep_for(kPause);
    }
}

void Kennwortspeicher::Uebernimm()
{
    if (!std::filesystem::exists(m_datei))
        return;
    try {
        Kopf kopf = LiesKopf();
        // A file under another key was made anew elsewhere and cannot be read.
        if (kopf.Modus != m_modus || kopf.Kennung != m_kennung)
            return;
        // Decrypted into a local first: if this throws, the current entries are still whole. Only
        // then are the old passwords wiped and replaced.
        auto neu = Entschluessele(*m_schluessel, kopf.Rest);
        VergissKennwoerter();
        m_kennwoerter = std::move(neu);
    } catch (const KennwortspeicherException&) {
        // A damaged file is replaced by what this store holds, as before.
    } catch (const nlohmann::json::exception&) {
    }
}

// Needs an open store, since it dereferences m_schluessel. The whole image is built in memory
// first, so a failure in encryption leaves the file on disk as it was.
void Kennwortspeicher::Speichere()
{
    nlohmann::ordered_json objekt = nlohmann::ordered_json::object();
    for (const auto& [konto, kennwort] : m_kennwoerter)
        objekt[konto] = kennwort;
    std::string klartext = objekt.dump();
    Wischer<std::string> klartextWischer{klartext};
    // OpenSSL takes lengths as int; a larger size would be cut by the cast below.
    if (klartext.size() > static_cast<std::size_t>(INT_MAX))
        WirfKrypto();

    std::vector<std::uint8_t> bild(kKopf);
    std::copy(std::begin(kMagie), std::end(kMagie), bild.begin());
    bild[4] = kFassung;
    bild[5] = m_modus;
    // Written byte by byte, lowest first, whatever the machine's own order: a length of 16 becomes
    // 10 00 00 00 in hex.
    const auto n = static_cast<std::uint32_t>(m_kennung.size());
    for (int i = 0; i < 4; ++i)
        bild[6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    bild.insert(bild.end(), m_kennung.begin(), m_kennung.end());
    // With a 16-byte identifier the nonce starts at 26, the tag at 38 and the ciphertext at 54.
    // The pointers are taken after the resize, which may move the buffer.
    const std::size_t nonceAn = bild.size();
    bild.resize(nonceAn + kNonce + kTag + klartext.size());
    std::uint8_t* nonce = bild.data() + nonceAn;
    std::uint8_t* tag = nonce + kNonce;
    std::uint8_t* geheim = tag + kTag;
    Zufall({nonce, kNonce});

    CipherKontext k;
    int laenge = 0;
    int schluss = 0;
    // The order matters: the nonce length comes before key and nonce, the additional data (null
    // output) before the text, and the tag can be read only after the final step.
    if (!k.ctx || EVP_EncryptInit_ex(k.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1
        || EVP_EncryptInit_ex(k.ctx, nullptr, nullptr, m_schluessel->data(), nonce) != 1
        || EVP_EncryptUpdate(k.ctx, nullptr, &laenge, kZusatzdaten, sizeof kZusatzdaten) != 1
        || EVP_EncryptUpdate(k.ctx, geheim, &laenge, reinterpret_cast<const unsigned char*>(klartext.data()),
               static_cast<int>(klartext.size()))
            != 1
        || EVP_EncryptFinal_ex(k.ctx, geheim + laenge, &schluss) != 1
        || EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag) != 1)
        WirfKrypto();

    ErsetzeAtomar(m_datei, std::span<const std::uint8_t>(bild), 0600);
}

// Checks the layout only; whether the content is genuine shows in Entschluessele. Header fields
// are read only once the size is known to cover them.
Kennwortspeicher::Kopf Kennwortspeicher::LiesKopf() const
{
    const std::string inhalt = LiesDatei(m_datei);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(inhalt.data()), inhalt.size());
    if (bytes.size() < kKopf || !std::equal(std::begin(kMagie), std::end(kMagie), bytes.begin()) || bytes[4] != kFassung)
        throw KennwortspeicherException(kBeschaedigtFassung);
    const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[6]) | static_cast<std::uint32_t>(bytes[7]) << 8
        | static_cast<std::uint32_t>(bytes[8]) << 16 | static_cast<std::uint32_t>(bytes[9]) << 24);
    // A set top bit makes n negative, and it is refused before the cast to size_t could turn it
    // into a huge number. For n = 16 the file needs at least 54 bytes, which also guarantees
    // Entschluessele its nonce and tag.
    if (n < 0 || n > kHoechsteKennung || bytes.size() < kKopf + kNonce + kTag + static_cast<std::size_t>(n))
        throw KennwortspeicherException(kBeschaedigt);
    Kopf kopf;
    kopf.Modus = bytes[5];
    kopf.Kennung.assign(bytes.begin() + kKopf, bytes.begin() + kKopf + n);
    kopf.Rest.assign(bytes.begin() + kKopf + n, bytes.end());
    return kopf;
}

// Expects at least 28 bytes in rest, as LiesKopf ensures. Bad content throws either
// KennwortspeicherException or a JSON exception, which is why Uebernimm catches both.
InsertionOrderedMap<std::string, std::string> Kennwortspeicher::Entschluessele(const Schluessel& schluessel,
    std::span<const std::uint8_t> rest) const
{
    const auto nonce = rest.first(kNonce);
    const auto tag = rest.subspan(kNonce, kTag);
    const auto geheim = rest.subspan(kNonce + kTag);
    if (geheim.size() > static_cast<std::size_t>(INT_MAX))
        throw KennwortspeicherException(kBeschaedigt);
    std::string klartext(geheim.size(), '\0');
    Wischer<std::string> klartextWischer{klartext};
    auto* ziel = reinterpret_cast<unsigned char*>(klartext.data());

    CipherKontext k;
    int laenge = 0;
    int schluss = 0;
    if (!k.ctx || EVP_DecryptInit_ex(k.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) != 1
        || EVP_DecryptInit_ex(k.ctx, nullptr, nullptr, schluessel.data(), nonce.data()) != 1
        || EVP_DecryptUpdate(k.ctx, nullptr, &laenge, kZusatzdaten, sizeof kZusatzdaten) != 1
        || EVP_DecryptUpdate(k.ctx, ziel, &laenge, geheim.data(), static_cast<int>(geheim.size())) != 1
        || EVP_CIPHER_CTX_ctrl(k.ctx, EVP_CTRL_GCM_SET_TAG, kTag, const_cast<std::uint8_t*>(tag.data())) != 1)
        WirfKrypto();
    // Only this step compares the tag. Until it succeeds the plaintext is unverified, so it must
    // not be parsed any earlier.
    if (EVP_DecryptFinal_ex(k.ctx, ziel + laenge, &schluss) != 1) {
        const auto ursache = std::make_exception_ptr(
            InvalidDataException("Die Authentifizierung der verschlüsselten Daten ist fehlgeschlagen."));
        throw KennwortspeicherException(kFalscherSchluessel, ursache);
    }

    InsertionOrderedMap<std::string, std::string> kennwoerter;
    const auto json = nlohmann::ordered_json::parse(klartext);
    // JSON null counts as an empty map; another value that is not an object, or an entry that is
    // not a string, throws.
    if (json.is_null())
        return kennwoerter;
    for (const auto& [konto, kennwort] : json.get_ref<const nlohmann::ordered_json::object_t&>())
        kennwoerter.Set(konto, kennwort.get<std::string>());
    return kennwoerter;
}

void Kennwortspeicher::VergissSchluessel() noexcept
{
    if (m_schluessel) {
        OPENSSL_cleanse(m_schluessel->data(), m_schluessel->size());
        m_schluessel.reset();
    }
}

// Overwrites the password values before Clear gives their memory back, because freeing alone would
// leave them readable there.
void Kennwortspeicher::VergissKennwoerter() noexcept
{
    for (auto& [konto, kennwort] : m_kennwoerter) {
        if (!kennwort.empty())
            OPENSSL_cleanse(kennwort.data(), kennwort.size());
    }
    m_kennwoerter.Clear();
}

// Locks the store: afterwards PruefeOffen throws in Hole and Setze. It may run twice, as the
// destructor calls it again.
void Kennwortspeicher::Dispose() noexcept
{
    VergissSchluessel();
    VergissKennwoerter();
}

}
