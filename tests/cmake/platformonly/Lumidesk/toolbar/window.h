#pragma once

#include <QtX11Extras/QX11Info>
