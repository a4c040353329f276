#pragma once
// The synchronisation state file as Python's json module reads it, written
// back compactly in the same member order.

#include "ModellPeer.h"

#include "mailmodel/ImapAblage.h"
#include "mailmodel/ImapZustand.h"
#include "mailmodel/Mailordner.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace Zerant::Mail::Modell {

inline void PrintTo(const ImapAenderung& aenderung, std::ostream* out)
{
    *out << aenderung.ToString();
}

class ImapAblageTestzugang {
public:
    // Runs tue at the n-th passing of the point, once.
    static void TueBei(const char* wo, int n, std::function<void()> tue)
    {
        s_wo = wo;
        s_rest = n;
        s_tue = std::move(tue);
        ImapAblage::s_haltepunkt = [](const char* hier) {
            if (std::strcmp(hier, s_wo) == 0 && --s_rest == 0)
                s_tue();
        };
    }
    // Kills the process with SIGKILL at the n-th passing of the point.
    static void StirbBei(const char* wo, int n)
    {
        TueBei(wo, n, [] { std::raise(SIGKILL); });
    }
    static void Nirgends() { ImapAblage::s_haltepunkt = nullptr; }

private:
    static inline const char* s_wo = "";
    static inline int s_rest = 0;
    static inline std::function<void()> s_tue;
};

}

namespace Zerant::Mail::Modell::ModellTest {

inline std::string PythonSicht(const std::filesystem::path& pfad)
{
    return Ausgabe("/usr/bin/python3 -c 'import json,sys; sys.stdout.write(json.dumps(json.load(open(sys.argv[1], "
                   "encoding=\"utf-8\")), ensure_ascii=False, separators=(\",\", \":\")))' "
        + Global::Office::PstTest::Quote(pfad));
}

}

namespace Zerant::Mail::Modell::ModellTest {

inline ImapAblage& Ablage(const Konto& konto)
{
    return dynamic_cast<ImapAblage&>(*konto.Ablage());
}

inline std::shared_ptr<Mailordner> OrdnerNamens(const Konto& konto, const std::string& name)
{
    for (const auto& o : konto.AlleOrdner())
        if (o->Name() == name)
            return o;
    return nullptr;
}

// Runs the work in a forked child and gives its exit status, or minus the
// signal that ended it; a failure in the work ends it with status 255. The
// child has only the forking thread, so the parent must not have started
// others (the network's I/O thread starts with the first connection):
// tests that fork keep their own runs in children too.
inline int ImKind(const std::function<int()>& arbeit)
{
    std::error_code fehler;
    const auto faeden = std::distance(std::filesystem::directory_iterator("/proc/self/task", fehler),
        std::filesystem::directory_iterator());
    if (faeden != 1)
        throw std::logic_error("fork nach dem Start weiterer Threads");
    const pid_t kind = ::fork();
    if (kind == 0) {
        int status = 255;
        try {
            status = arbeit();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Kind: %s\n", e.what());
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(kind, &status, 0);
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
}

inline bool GetoetetImKind(const std::function<void()>& arbeit)
{
    return ImKind([&] {
        arbeit();
        return 0;
    }) == -SIGKILL;
}

}
