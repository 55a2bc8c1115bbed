// The command line must never see window_tool/.
#include "window_tool/main_routine.h"
