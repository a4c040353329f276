#pragma once
// Forward declarations of the property system's types; the untyped forms are
// the void instantiations (ZerantProperty<> is the base of every
// ZerantProperty<T>, Wertspeicher<> of every Wertspeicher<T>).

namespace Zerant::UI {

class ZerantObject;
class Abmeldung;
struct KinderStand;
template <typename T = void>
class ZerantProperty;
template <typename T>
class ZerantPropertyKey;
template <typename T = void>
class Wertspeicher;

}
