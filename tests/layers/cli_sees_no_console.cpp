// The command line must never see console/.
#include "console/console.h"
