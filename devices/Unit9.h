#pragma once
// The Дилок7т2 window lives in its own unit.
#include "devices/Dilok7t2.h"
