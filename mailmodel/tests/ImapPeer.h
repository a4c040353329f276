#pragma once
// The synchronisation state file as Python's json module reads it, written
// back compactly in the same member order.

#include "ModellPeer.h"

#include "mailmodel/ImapZustand.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace Zerant::Mail::Modell {

inline void PrintTo(const ImapAenderung& aenderung, std::ostream* out)
{
    *out << aenderung.ToString();
}

}

namespace Zerant::Mail::Modell::ModellTest {

inline std::string PythonSicht(const std::filesystem::path& pfad)
{
    return Ausgabe("/usr/bin/python3 -c 'import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                   "encoding=\"utf-8\")), ensure_ascii=False, separators=(\",\", \":\")))' "
        + Global::Office::PstTest::Quote(pfad));
}

}
