/*
 * Fetches one HTTPS resource per call by running libcurl's blocking transfer on a pool thread
 * while the awaiting coroutine stays suspended. GetAsync hands its inputs to HoleAsync, which
 * calls Hole; Hole sets up a fresh curl handle, and libcurl calls back into Schreibe for body
 * bytes, Fortschritt for cancellation and TlsKontext for the trust store. Hole shares one Transfer
 * object with Schreibe and Fortschritt, then turns the curl result into an answer, a cancellation
 * or an HttpAnfrageFehler.
 */
#include "mail/net/HttpClient.h"

#include "base/Async.h"
#include "base/Bereinigung.h"

#include <asio/co_spawn.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <memory>
#include <mutex>

namespace Zerant::Global::Mail {

namespace {

// Reached by the callbacks through a void pointer; it sits on Hole's stack and so outlives
// curl_easy_perform, during which they run.
struct Transfer {
    std::size_t grenze = 0;
    std::stop_token token;
    HttpAntwort antwort;
    CURL* curl = nullptr;
};

// A block that would pass the limit is dropped whole: with a limit of 100 and 90 bytes stored, a
// block of 20 leaves 90. ZuGross lets Hole tell this stop from any other write error.
std::size_t Schreibe(char* daten, std::size_t, std::size_t anzahl, void* argument)
{
    auto& transfer = *static_cast<Transfer*>(argument);
    auto& koerper = transfer.antwort.Koerper;
    if (koerper.size() + anzahl > transfer.grenze) {
        transfer.antwort.ZuGross = true;
        return CURL_WRITEFUNC_ERROR;
    }
    koerper.insert(koerper.end(), daten, daten + anzahl);
    return anzahl;
}

// A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which Hole turns into
// OperationCanceledException.
int Fortschritt(void* argument, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(argument)->token.stop_requested() ? 1 : 0;
}

CURLcode TlsKontext(CURL*, void* kontext, void*)
{
    const bool geladen = SSL_CTX_set_default_verify_paths(static_cast<SSL_CTX*>(kontext)) == 1;
    // A missing default folder leaves entries in the thread's error queue.
    ERR_clear_error();
    return geladen ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
}

struct CurlFrei {
    void operator()(CURL* c) const noexcept { curl_easy_cleanup(c); }
};
struct ListeFrei {
    void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};

void InitialisiereCurl()
{
    // Several pool threads may start their first transfer at once; call_once makes the others wait
    // until the global set-up is done.
    static std::once_flag einmal;
    std::call_once(einmal, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One blocking transfer; runs on the thread pool.
HttpAntwort Hole(const std::string& url, std::size_t grenze, std::stop_token token,
    const std::vector<std::string>& verbindeZu)
{
    InitialisiereCurl();
    const std::unique_ptr<CURL, CurlFrei> curl(curl_easy_init());
    if (!curl)
        throw HttpAnfrageFehler("Die HTTP-Anfrage lässt sich nicht anlegen.");
    Transfer transfer;
    transfer.grenze = grenze;
    transfer.token = std::move(token);
    std::unique_ptr<curl_slist, ListeFrei> umleitungen;
    for (const auto& eintrag : verbindeZu)
        umleitungen.reset(curl_slist_append(umleitungen.release(), eintrag.c_str()));

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Stops on an announced length above the limit; Schreibe still counts the bytes, since a
    // server may announce no length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(grenze));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Schreibe);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    // libcurl calls the progress function only with this switched off; otherwise a stop could not
    // interrupt a running transfer.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Fortschritt);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    // The platform's trust store, as for the mail connections, instead of a
    // bundle compiled into libcurl.
    curl_easy_setopt(c, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, TlsKontext);
    curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    if (umleitungen)
        curl_easy_setopt(c, CURLOPT_CONNECT_TO, umleitungen.get());

    const CURLcode rc = curl_easy_perform(c);
    // Pool threads live on; nothing of this transfer may stay in their error queue.
    ERR_clear_error();
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &transfer.antwort.Status);
    curl_off_t laenge = -1;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &laenge) == CURLE_OK && laenge >= 0)
        transfer.antwort.Laenge = static_cast<std::uint64_t>(laenge);
    // Tested before the other outcomes, so a stop wins even over a transfer that has just
    // finished.
    if (rc == CURLE_ABORTED_BY_CALLBACK || transfer.token.stop_requested())
        throw OperationCanceledException();
    if (rc == CURLE_FILESIZE_EXCEEDED || (rc == CURLE_WRITE_ERROR && transfer.antwort.ZuGross)) {
        transfer.antwort.ZuGross = true;
        return std::move(transfer.antwort);
    }
    // An HTTP error such as 404 does not throw: the transfer itself succeeded, and the caller
    // finds the code in Status.
    if (rc != CURLE_OK)
        throw HttpAnfrageFehler(std::string("Die HTTP-Anfrage ist gescheitert: ") + curl_easy_strerror(rc) + ".");
    return std::move(transfer.antwort);
}

// Takes everything by value because the coroutine runs later on another thread, when the caller's
// references could be gone.
asio::awaitable<HttpAntwort> HoleAsync(std::string url, std::size_t grenze, std::stop_token token,
    std::vector<std::string> verbindeZu)
{
    // OpenSSL keeps state per thread that it frees only when the thread ends;
    // pool threads end after OpenSSL's own clean-up at exit, so the transfer
    // releases it here.
    const auto freigabe = BeimVerlassen([] { OPENSSL_thread_stop(); });
    co_return Hole(url, grenze, std::move(token), verbindeZu);
}

}

HttpClient::HttpClient(std::vector<std::string> verbindeZu)
    : m_verbindeZu(std::move(verbindeZu))
{
}

asio::awaitable<HttpAntwort> HttpClient::GetAsync(std::string url, std::size_t grenze, std::stop_token token)
{
    // libcurl blocks; the transfer looks at the token in its progress callback.
    co_return co_await asio::co_spawn(Pool(), HoleAsync(std::move(url), grenze, std::move(token), m_verbindeZu),
        asio::use_awaitable);
}

}
