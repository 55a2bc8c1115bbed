// The command line's layers, each through the header it uses.
#include "check/check.h"
#include "platform/file_kinds.h"
#include "ply/header_reader.h"
#include "stream/stream.h"
#include "values/thousands.h"
