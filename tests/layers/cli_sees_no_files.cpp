// The command line must never see files/.
#include "files/channels.h"
