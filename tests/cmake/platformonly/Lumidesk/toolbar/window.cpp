#include "toolbar/window.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <linux/videodev2.h>
#include <libavcodec/avcodec.h>
#include <QDBusConnection>
#include <vector>
#include <xcbtools.h>
