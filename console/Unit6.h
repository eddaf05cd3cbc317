#pragma once
// The FTP window lives in its own unit.
#include "console/RedFTP.h"
