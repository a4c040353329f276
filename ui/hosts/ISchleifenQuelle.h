#pragma once
// The poll loop's source lives in ui/core/, below the hosts and the desktop
// services that both serve the loop; this name stays for the Linux host's
// includes until they name that file.

#include "ui/core/ISchleifenQuelle.h"
