#include "pst/PstBaum.h"

namespace Zerant::Global::Office {

PstBaum::~PstBaum() = default;

}
