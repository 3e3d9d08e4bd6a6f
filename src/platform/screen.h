// Core-internal: the one text screen that the screen, keyboard and line-input
// services share.
#pragma once
#include "platform/text.h"

TextScreen& platformScreen();
