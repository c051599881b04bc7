#include "x11/x11name.h"
#include "x11/x11atoms.h"
