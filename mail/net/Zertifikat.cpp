/*
 * Parses the DER bytes of a certificate once, in the constructor, and keeps the results as strings
 * and a date, so later queries need no OpenSSL object. The fingerprint is taken over the stored
 * bytes themselves. Subject and issuer both go through EinfacherName.
 */
#include "mail/net/Zertifikat.h"

#include "base/Exception.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <memory>

namespace Zerant::Global::Mail {

namespace {

struct X509Frei {
    void operator()(X509* x) const noexcept { X509_free(x); }
};

std::string EinfacherName(const X509_NAME* name)
{
    // -1 starts the search before the first entry, so the first common name wins.
    const int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index >= 0) {
        const ASN1_STRING* wert = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char* utf8 = nullptr;
        const int laenge = ASN1_STRING_to_UTF8(&utf8, wert);
        if (laenge >= 0) {
            std::string text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(laenge));
            OPENSSL_free(utf8);
            return text;
        }
    }
    char* zeile = X509_NAME_oneline(name, nullptr, 0);
    if (zeile == nullptr)
        return {};
    std::string text(zeile);
    OPENSSL_free(zeile);
    return text;
}

}

Zertifikat::Zertifikat(std::vector<std::uint8_t> der)
    : m_der(std::move(der))
{
    // d2i_X509 moves the pointer it is given past the bytes it has read, hence a copy of the
    // address.
    const unsigned char* p = m_der.data();
    const std::unique_ptr<X509, X509Frei> x509(d2i_X509(nullptr, &p, static_cast<long>(m_der.size())));
    if (!x509 || m_der.empty())
        throw InvalidDataException("Das Zertifikat des Servers lässt sich nicht lesen.");

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int laenge = 0;
    EVP_Digest(m_der.data(), m_der.size(), digest, &laenge, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned int i = 0; i < laenge; ++i) {
        // The high half goes first: the byte 0xAF becomes "AF".
        m_fingerabdruck += kHex[digest[i] >> 4];
        m_fingerabdruck += kHex[digest[i] & 15];
    }
    m_inhaber = EinfacherName(X509_get_subject_name(x509.get()));
    m_aussteller = EinfacherName(X509_get_issuer_name(x509.get()));

    std::tm ende {};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(x509.get()), &ende) == 1) {
        // timegm takes the fields as UTC, where mktime would shift them by the local zone.
        const std::int64_t sekunden = timegm(&ende);
        const std::int64_t ticks = DateTime::UnixEpochTicks + sekunden * TimeSpan::TicksPerSecond;
        // A date that DateTime cannot hold leaves m_gueltigBis at its default.
        if (ticks >= 0 && ticks <= DateTime::MaxTicks)
            m_gueltigBis = DateTime(ticks, DateTimeKind::Utc).ToLocalTime();
    }
}

}
