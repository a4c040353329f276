#pragma once
// Test and benchmark side: where Debian's font packages put the fonts that
// tests and benchmarks read (fonts-dejavu-core, fonts-dejavu-web,
// fonts-noto-*, fonts-liberation2, fonts-freefont-ttf, fonts-karla,
// fonts-inter). A test skips when its font is missing.

namespace Zerant::Test::Schriften {

inline constexpr const char* kDejaVuOrdner = "/usr/share/fonts/truetype/dejavu";
inline constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* kDejaVuSansFett = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
inline constexpr const char* kDejaVuSansSchraeg = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
inline constexpr const char* kDejaVuSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline constexpr const char* kDejaVuWoff2Ordner = "/usr/share/fonts/woff2/dejavu";

inline constexpr const char* kNotoOrdner = "/usr/share/fonts/truetype/noto";
inline constexpr const char* kNotoSans = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
inline constexpr const char* kNotoSansKursiv = "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf";
inline constexpr const char* kNotoSerif = "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf";
inline constexpr const char* kNotoHebrew = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";
inline constexpr const char* kNotoArabic = "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf";
inline constexpr const char* kNotoDevanagari = "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf";
inline constexpr const char* kNotoEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline constexpr const char* kNotoThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
// A collection of several faces (OpenType font collection).
inline constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

inline constexpr const char* kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline constexpr const char* kLiberationSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline constexpr const char* kFreeSans = "/usr/share/fonts/truetype/freefont/FreeSans.ttf";
inline constexpr const char* kFreeSerif = "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";

// Variable fonts; Karla's static faces lie in a folder of their own.
inline constexpr const char* kKarlaVariabelOrdner = "/usr/share/fonts/truetype/karla-variable";
inline constexpr const char* kKarlaVariabel = "/usr/share/fonts/truetype/karla-variable/Karla[wght].ttf";
inline constexpr const char* kKarlaOrdner = "/usr/share/fonts/truetype/karla";
inline constexpr const char* kInterOrdner = "/usr/share/fonts/truetype/inter-vf";
inline constexpr const char* kInterVariabel = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";

}
