/*
 * Gives the ribbon and its groups distinct peer types that add nothing to ElementPeerVon beyond
 * inheriting its constructors.
 */
#pragma once
// Stand-ins until the ribbon's own peers come.

#include "ui/accessibility/ElementPeerVon.h"

namespace Zerant::UI {

class Ribbon;
class RibbonGroup;

class RibbonAutomationPeer final : public ElementPeerVon<Ribbon> {
    using ElementPeerVon::ElementPeerVon;
};
class RibbonGroupAutomationPeer final : public ElementPeerVon<RibbonGroup> {
    using ElementPeerVon::ElementPeerVon;
};

}
