#pragma once

#include "x11/x11display.h"
