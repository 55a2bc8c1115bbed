// The window tool must never see check/.
#include "check/check.h"
