#include "x11/x11atoms.h"

#include <X11/Xlib.h>
