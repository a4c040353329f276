#pragma once
// A file a dialog or a drag delivered. The path is UTF-8 text compared
// ordinally, because the clipboard formats carry paths as strings.

#include <optional>
#include <string>
#include <string_view>

namespace Zerant::UI {

class Datei {
public:
    virtual ~Datei() = default;

    // The full local path.
    const std::string& Pfad() const noexcept { return m_pfad; }
    // The file name shown.
    virtual std::string Name() const = 0;
    std::string ToString() const { return Name(); }

protected:
    explicit Datei(std::string pfad)
        : m_pfad(std::move(pfad))
    {
    }

private:
    std::string m_pfad;
};

class Pfaddatei final : public Datei {
public:
    // ArgumentException "pfad" for a blank or not fully qualified path.
    explicit Pfaddatei(std::string_view pfad);

    // The last component of the path.
    std::string Name() const override;
};

// The normalised full form of an absolute path ("." and ".." resolved,
// doubled separators collapsed); none for a relative path or one holding NUL.
std::optional<std::string> VollerPfad(std::string_view pfad);

}
