#pragma once
// The kind of a folder. The numbers matter: a data file's top folders are
// sorted by them.

#include <cstdint>

namespace Zerant::Mail::Modell {

enum class Ordnerart : std::int32_t {
    Normal = 0,
    Posteingang = 1,
    Entwuerfe = 2,
    Gesendet = 3,
    Geloescht = 4,
    Postausgang = 5,
    Spam = 6,
    Archiv = 7,
    RssFeeds = 8,
    Suchordner = 9,
};

}
