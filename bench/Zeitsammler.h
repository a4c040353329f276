#pragma once
// The console report, plus each benchmark's wall and CPU time per
// iteration, so a benchmark can end with the "ratio" lines its script reads.
// On a loaded machine the wall time counts the other programs' work too.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zerant::Bench {

class Zeitsammler : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so logs stay readable.
    Zeitsammler() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median stands for the benchmark.
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                m_zeiten[run.run_name.str()] = run.GetAdjustedRealTime();
                m_cpu[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::optional<double> Zeit(const std::string& name) const { return Finde(m_zeiten, name); }
    std::optional<double> CpuZeit(const std::string& name) const { return Finde(m_cpu, name); }

    // Our time over theirs; nothing when either did not run.
    std::optional<double> Verhaeltnis(const std::string& unser, const std::string& ihr) const
    {
        const auto a = Zeit(unser);
        const auto b = Zeit(ihr);
        if (!a || !b || *b <= 0)
            return std::nullopt;
        return *a / *b;
    }

private:
    static std::optional<double> Finde(const std::map<std::string, double>& zeiten, const std::string& name)
    {
        const auto it = zeiten.find(name);
        return it == zeiten.end() ? std::nullopt : std::optional(it->second);
    }

    std::map<std::string, double> m_zeiten;
    std::map<std::string, double> m_cpu;
};

// The geometric mean of several ratios, printed as the closing "ratio" line.
class Gesamtverhaeltnis {
public:
    void Dazu(double verhaeltnis)
    {
        m_logSumme += std::log(verhaeltnis);
        ++m_anzahl;
    }

    void Drucke() const
    {
        if (m_anzahl > 0)
            std::printf("ratio %.3f\n", std::exp(m_logSumme / m_anzahl));
    }

private:
    double m_logSumme = 0;
    int m_anzahl = 0;
};

}
