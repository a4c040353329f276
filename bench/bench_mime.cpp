// The MIME parser against GMime on the same generated corpus (10,000
// messages, a fifth with attachments), and Base64 and quoted-printable
// decoding against OpenSSL's EVP decoder. Prints "ratio <ours/GMime>" last.
#include "mail/mime/Kodierung.h"
#include "mail/mime/Kopfzeilen.h"
#include "mail/mime/MimeLeser.h"

#include <benchmark/benchmark.h>
#include <gmime/gmime.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Zerant::Global::Mail;

namespace {

constexpr int kNachrichten = 10'000;

// Many of the words hold letters outside ASCII, which take two bytes each in UTF-8, so the
// quoted-printable writer and the decoders get escapes to work on.
const char* const kWoerter[] = {"Grüße", "aus", "Köln", "und", "die", "Besprechung", "am", "Montag", "über",
    "das", "Angebot", "für", "Straße", "Änderung", "bitte", "bis", "Freitag", "zurück", "Rechnung", "Projekt"};

// Adds whole words until the size is reached, so the result may run past bytes by less than a word
// and its separator. The column counts bytes, not letters: "Grüße" and its space add 8. A line
// breaks after the word that takes it beyond 70.
std::string Absatz(std::mt19937& zufall, std::size_t bytes)
{
    std::string text;
    std::size_t spalte = 0;
    while (text.size() < bytes) {
        const char* wort = kWoerter[zufall() % std::size(kWoerter)];
        text += wort;
        spalte += std::char_traits<char>::length(wort) + 1;
        if (spalte > 70) {
            text += "\n";
            spalte = 0;
        } else {
            text += " ";
        }
    }
    return text;
}

// Ends without the blank line that closes a header block. The caller must append a Content-Type
// line next, as Korpus does in each of its branches, or the body would be read as headers.
std::string Kopf(std::mt19937& zufall, int i)
{
    std::string k;
    for (int r = 0; r < 4; ++r)
        k += "Received: from mx" + std::to_string(r) + ".example.org (mx.example.org [192.0.2." + std::to_string(r)
            + "])\r\n\tby mail.example.net with ESMTPS id " + std::to_string(zufall()) + "\r\n\tfor <anna@example.net>;"
            " Tue, 1 Jul 2003 10:52:37 +0200\r\n";
    k += "From: =?utf-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@example.org>\r\n";
    k += "To: \"Muster, Anna\" <anna@example.net>, bernd@example.net, Carla <carla@example.net>\r\n";
    // The fixed text is 24 bytes in UTF-8 and i has at most four digits, so at most 28 bytes are
    // encoded. They give at most 40 Base64 characters, and the cut drops none of them.
    k += "Subject: =?utf-8?B?" + Kodierung::Base64Schreiben(AlsBytes("Grüße zum Projekt Nr. " + std::to_string(i)))
             .substr(0, 40)
        + "?=\r\n";
    k += "Date: Tue, 1 Jul 2003 10:52:37 +0200\r\nMessage-ID: <" + std::to_string(i) + "@example.org>\r\n";
    k += "MIME-Version: 1.0\r\n";
    return k;
}

// Starts with header lines, so it serves both as the end of a message's own header and as a part
// behind a boundary line.
std::string TextTeil(std::mt19937& zufall, const char* typ, std::size_t bytes)
{
    std::string text = Absatz(zufall, bytes);
    // The string_view makes this a comparison of the characters; two plain pointers would be
    // compared by address.
    if (std::string_view(typ) == "text/html")
        text = "<html><body><p>" + text + "</p></body></html>";
    return std::string("Content-Type: ") + typ + "; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        + Kodierung::QuotedPrintableSchreiben(text) + "\r\n";
}

std::vector<std::string> Korpus()
{
    // The fixed seed gives the same corpus on every run of a build. Adding, dropping or moving a
    // draw changes all messages after it.
    std::mt19937 zufall(20261215);
    std::vector<std::string> korpus;
    for (int i = 0; i < kNachrichten; ++i) {
        std::string m = Kopf(zufall, i);
        const std::size_t textBytes = 1000 + zufall() % 12000;
        // Of the ten values, 0 to 4 make a plain text, 5 to 7 a text with an HTML alternative and
        // 8 and 9 a mixed message with attachments: 50, 30 and 20 percent on average.
        const int art = static_cast<int>(zufall() % 10);
        // Draws its random text only when called, so a plain message uses up none for it. Its
        // "alt" boundary differs from the "mix" one around it, which keeps the nested parts apart.
        const auto alternative = [&] {
            return "Content-Type: multipart/alternative; boundary=\"alt" + std::to_string(i) + "\"\r\n\r\n--alt"
                + std::to_string(i) + "\r\n" + TextTeil(zufall, "text/plain", textBytes) + "--alt" + std::to_string(i)
                + "\r\n" + TextTeil(zufall, "text/html", textBytes) + "--alt" + std::to_string(i) + "--\r\n";
        };
        if (art < 5) {
            m += TextTeil(zufall, "text/plain", textBytes);
        } else if (art < 8) {
            m += alternative();
        } else {
            m += "Content-Type: multipart/mixed; boundary=\"mix" + std::to_string(i) + "\"\r\n\r\n--mix"
                + std::to_string(i) + "\r\n" + alternative();
            const int anhaenge = 1 + static_cast<int>(zufall() % 2);
            for (int a = 0; a < anhaenge; ++a) {
                // Sizes run from 8,000 to 79,999 bytes before encoding.
                std::vector<std::uint8_t> daten(8000 + zufall() % 72000);
                for (auto& b : daten)
                    b = static_cast<std::uint8_t>(zufall());
                m += "--mix" + std::to_string(i) + "\r\nContent-Type: application/pdf; name=\"Bericht " + std::to_string(a)
                    + ".pdf\"\r\nContent-Disposition: attachment; filename=\"Bericht " + std::to_string(a)
                    + ".pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Kodierung::Base64Schreiben(daten);
            }
            m += "--mix" + std::to_string(i) + "--\r\n";
        }
        korpus.push_back(std::move(m));
    }
    return korpus;
}

// Built at the first call and kept until the program ends. main goes through it once before the
// timing, so generating the messages is not measured.
const std::vector<std::string>& DasKorpus()
{
    static const std::vector<std::string> korpus = Korpus();
    return korpus;
}

// Adds up the data sizes of the whole tree, and for text leaves the length of the text as well, so
// those count twice. Using every result keeps the work from being optimised away.
std::size_t Besuche(const MimeTeil& teil)
{
    std::size_t n = teil.Daten().size();
    for (const auto& kind : teil.Teile())
        n += Besuche(kind);
    if (teil.Teile().empty() && (teil.Medientyp() == "text/plain" || teil.Medientyp() == "text/html"))
        n += teil.Text().size();
    return n;
}

// A missing Subject or From counts as an empty string. The sum takes in other amounts than that of
// Gmime, so the two checksums are comparable between runs, not with each other.
std::size_t Unsere(const std::string& m)
{
    const MimeTeil wurzel = MimeLeser::Teil(AlsBytes(m));
    std::size_t n = Kopfzeilen::Dekodiere(wurzel.Kopfwert("Subject").value_or("")).size();
    n += Kopfzeilen::Adressen(wurzel.Kopfwert("From").value_or("")).size();
    return n + Besuche(wurzel);
}

void GmimeBesuche(GMimeObject* parent, GMimeObject* teil, gpointer summe)
{
    (void)parent;
    // A text part is also a GMimePart, so this test has to come first; otherwise the text would
    // never be fetched as a string.
    if (GMIME_IS_TEXT_PART(teil)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(teil));
        *static_cast<std::size_t*>(summe) += text ? std::strlen(text) : 0;
        // The returned string belongs to the caller. g_free accepts null, so the case without text
        // needs no branch.
        g_free(text);
    } else if (GMIME_IS_PART(teil)) {
        // The content still belongs to the part and is not released here. Writing it out decodes
        // it, and the null stream merely counts the bytes it is given.
        GMimeDataWrapper* inhalt = g_mime_part_get_content(GMIME_PART(teil));
        if (inhalt) {
            GMimeStream* ziel = g_mime_stream_null_new();
            g_mime_data_wrapper_write_to_stream(inhalt, ziel);
            *static_cast<std::size_t*>(summe) += static_cast<std::size_t>(g_mime_stream_length(ziel));
            g_object_unref(ziel);
        }
    }
}

std::size_t Gmime(const std::string& m)
{
    GMimeStream* strom = g_mime_stream_mem_new_with_buffer(m.data(), m.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(strom);
    GMimeMessage* nachricht = g_mime_parser_construct_message(parser, nullptr);
    std::size_t summe = 0;
    if (nachricht) {
        // The subject and the address list belong to the message, so both are read before it is
        // released.
        const char* betreff = g_mime_message_get_subject(nachricht);
        summe += betreff ? std::strlen(betreff) : 0;
        summe += static_cast<std::size_t>(internet_address_list_length(g_mime_message_get_from(nachricht)));
        g_mime_message_foreach(nachricht, GmimeBesuche, &summe);
        g_object_unref(nachricht);
    }
    // The parser holds its own reference to the stream, so both have to be released.
    g_object_unref(parser);
    g_object_unref(strom);
    return summe;
}

// The same seed at each call, so both Base64 benchmarks decode the same text: 1,048,576 bytes,
// which make 1,398,104 characters before any line breaks.
std::vector<std::uint8_t> Base64Text()
{
    std::vector<std::uint8_t> daten(1 << 20);
    std::mt19937 zufall(7);
    for (auto& b : daten)
        b = static_cast<std::uint8_t>(zufall());
    const std::string text = Kodierung::Base64Schreiben(daten);
    return {text.begin(), text.end()};
}

void Base64_Kodierung(benchmark::State& state)
{
    const auto text = Base64Text();
    for (auto _ : state)
        benchmark::DoNotOptimize(Kodierung::Base64(text));
    // Counts the encoded input, as the OpenSSL benchmark does, so that the two rates can be
    // compared.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Base64_Kodierung);

void Base64_OpenSSL(benchmark::State& state)
{
    const auto text = Base64Text();
    // Four characters decode to at most three bytes, so a buffer as long as the text is large
    // enough.
    std::vector<std::uint8_t> aus(text.size());
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    for (auto _ : state) {
        int laenge = 0, rest = 0;
        // The context carries state from one call to the next, so each pass has to start it
        // afresh.
        EVP_DecodeInit(ctx);
        EVP_DecodeUpdate(ctx, aus.data(), &laenge, text.data(), static_cast<int>(text.size()));
        EVP_DecodeFinal(ctx, aus.data() + laenge, &rest);
        benchmark::DoNotOptimize(aus.data());
    }
    EVP_ENCODE_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(Base64_OpenSSL);

void QuotedPrintable_Kodierung(benchmark::State& state)
{
    std::mt19937 zufall(3);
    const std::string qp = Kodierung::QuotedPrintableSchreiben(Absatz(zufall, 1 << 20));
    for (auto _ : state)
        benchmark::DoNotOptimize(Kodierung::QuotedPrintable(AlsBytes(qp), Kodierung::Unterstrich::Bleibt));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * qp.size()));
}
BENCHMARK(QuotedPrintable_Kodierung);

// Seconds for one pass over the corpus, the best of three.
template <typename F>
double Sekunden(F parse, std::size_t& pruefsumme)
{
    // Far above any real pass, so the first one replaces it.
    double beste = 1e9;
    for (int lauf = 0; lauf < 3; ++lauf) {
        const auto anfang = std::chrono::steady_clock::now();
        std::size_t summe = 0;
        for (const auto& m : DasKorpus())
            summe += parse(m);
        beste = std::min(beste, std::chrono::duration<double>(std::chrono::steady_clock::now() - anfang).count());
        // Overwritten, not added up: the checksum is that of one pass, however many are run.
        pruefsumme = summe;
    }
    return beste;
}

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // GMime has to be initialised before its first use, and is shut down after the last.
    g_mime_init();
    std::size_t bytes = 0, mitAnhang = 0;
    for (const auto& m : DasKorpus()) {
        bytes += m.size();
        mitAnhang += m.find("multipart/mixed") != std::string::npos;
    }
    std::size_t unsereSumme = 0, gmimeSumme = 0;
    const double unsere = Sekunden(Unsere, unsereSumme);
    const double gmime = Sekunden(Gmime, gmimeSumme);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("corpus %zu messages, %zu with attachments, %.1f MB\n", DasKorpus().size(), mitAnhang, mb);
    std::printf("parse ours   %.3f s  %.1f MB/s  (checksum %zu)\n", unsere, mb / unsere, unsereSumme);
    std::printf("parse gmime  %.3f s  %.1f MB/s  (checksum %zu)\n", gmime, mb / gmime, gmimeSumme);
    // Below 1 our parser is the faster: 0.5 means half of GMime's time.
    std::printf("ratio %.3f\n", unsere / gmime);
    g_mime_shutdown();
    return 0;
}
