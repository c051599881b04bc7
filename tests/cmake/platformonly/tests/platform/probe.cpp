#include <X11/Xlib.h>
#include "x11/x11atoms.h"
