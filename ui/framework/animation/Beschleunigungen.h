#pragma once
// The easing curves of transitions: progress 0..1 in, eased progress out.

namespace Zerant::UI {

using Beschleunigung = double (*)(double);

class Beschleunigungen {
public:
    Beschleunigungen() = delete;

    static double Linear(double t) noexcept { return t; }
    static double KubischAus(double t) noexcept
    {
        const double r = 1 - t;
        return 1 - r * r * r;
    }
};

}
