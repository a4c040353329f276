#include "pst/PstPlatz.h"
