// The window tool's layers, each through a header it uses.
#include "codec/record_conversion.h"
#include "console/console.h"
#include "files/channels.h"
#include "ply/layout_reader.h"
