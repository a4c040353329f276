#pragma once
// Absolute URIs as other programs hand them over (drags, clipboards, the
// desktop's dialogs): cut into parts, percent escapes decoded, and the check
// that a path taken from them is safe to open.

#include <optional>
#include <string>
#include <string_view>

namespace Zerant {

// An absolute URI cut into its parts; host and path point into the text.
struct FremdUri {
    // Lower case.
    std::string schema;
    bool autoritaet = false;
    std::string_view host;
    std::string_view pfad;
};

// None for a text without a scheme of two or more characters, with a space,
// a control character or a broken percent escape.
std::optional<FremdUri> LiesUri(std::string_view text);
// Decodes %XX escapes; a broken escape stays as it is.
std::string Entschluessele(std::string_view text);
// Escapes every byte except letters, digits, "-._~" and those in erlaubt.
std::string Verschluessele(std::string_view text, std::string_view erlaubt);
// A local path another program sent: absolute, without NUL or control
// characters, so that it cannot smuggle a second path or a terminal escape.
bool IstSichererPfad(std::string_view pfad) noexcept;
// The local path of a file URI of this machine (host empty or "localhost" in
// any case), decoded and checked by IstSichererPfad; none for anything else.
std::optional<std::string> LokalerDateipfad(std::string_view uri);

}
