#pragma once
// Test and benchmark side: the settings the test peers export, environment
// variables changed for the length of a test, and temporary folders.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace Zerant::Test {

// The variable's value; null when it is unset or empty.
inline const char* Umgebung(const char* name)
{
    const char* wert = std::getenv(name);
    return wert && *wert ? wert : nullptr;
}

// Sets variables (a null value unsets one) and puts back what was there,
// or unsets what was not, when it goes out of scope.
class GesetzteUmgebung {
public:
    GesetzteUmgebung() = default;
    GesetzteUmgebung(const std::string& name, const char* wert) { Setze(name, wert); }
    GesetzteUmgebung(const std::string& name, const std::string& wert) { Setze(name, wert.c_str()); }
    explicit GesetzteUmgebung(std::initializer_list<std::pair<const char*, const char*>> werte)
    {
        for (const auto& [name, wert] : werte)
            Setze(name, wert);
    }
    GesetzteUmgebung(const GesetzteUmgebung&) = delete;
    GesetzteUmgebung& operator=(const GesetzteUmgebung&) = delete;
    ~GesetzteUmgebung()
    {
        // Backwards, so a variable set twice ends as it was before the first.
        for (auto it = m_vorher.rbegin(); it != m_vorher.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

    void Setze(const std::string& name, const char* wert)
    {
        const char* alt = std::getenv(name.c_str());
        m_vorher.emplace_back(name, alt ? std::optional<std::string>(alt) : std::nullopt);
        if (wert)
            ::setenv(name.c_str(), wert, 1);
        else
            ::unsetenv(name.c_str());
    }
    void Setze(const std::string& name, const std::string& wert) { Setze(name, wert.c_str()); }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_vorher;
};

// A fresh folder of its own under the temporary directory, removed with all
// it holds when it goes out of scope.
class TempOrdner {
public:
    explicit TempOrdner(const std::string& praefix = "zerant")
    {
        std::string muster = (std::filesystem::temp_directory_path() / (praefix + "-XXXXXX")).string();
        if (!::mkdtemp(muster.data()))
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + muster);
        m_pfad = muster;
    }
    TempOrdner(TempOrdner&& anderer) noexcept
        : m_pfad(std::exchange(anderer.m_pfad, {}))
    {
    }
    TempOrdner& operator=(TempOrdner&&) = delete;
    TempOrdner(const TempOrdner&) = delete;
    ~TempOrdner() { Loesche(); }

    // Removes the folder now; Pfad() is empty afterwards.
    void Loesche() noexcept
    {
        std::error_code egal;
        if (!m_pfad.empty())
            std::filesystem::remove_all(m_pfad, egal);
        m_pfad.clear();
    }

    const std::filesystem::path& Pfad() const noexcept { return m_pfad; }
    std::filesystem::path operator/(const std::filesystem::path& teil) const { return m_pfad / teil; }

private:
    std::filesystem::path m_pfad;
};

}
