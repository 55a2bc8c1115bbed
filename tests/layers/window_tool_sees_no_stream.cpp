// The window tool must never see stream/.
#include "stream/stream.h"
