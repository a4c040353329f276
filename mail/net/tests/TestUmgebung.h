#pragma once
// What the net tests share: the peers' variables and trust in the test CA.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace NetzTest {

inline std::optional<std::string> Umgebung(const char* name)
{
    const char* wert = std::getenv(name);
    if (wert == nullptr || *wert == '\0')
        return std::nullopt;
    return std::string(wert);
}

// Clients trust the test authority through OpenSSL's own variable.
inline bool VertraueTestCa()
{
    const auto ca = Umgebung("ZERANT_TEST_TLS_CA");
    if (!ca)
        return false;
    setenv("SSL_CERT_FILE", ca->c_str(), 1);
    return true;
}

inline std::string Ausgabe(const std::string& befehl)
{
    std::string text;
    if (FILE* f = popen(befehl.c_str(), "r")) {
        char puffer[4096];
        std::size_t n;
        while ((n = fread(puffer, 1, sizeof puffer, f)) > 0)
            text.append(puffer, n);
        pclose(f);
    }
    return text;
}

}
