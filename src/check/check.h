// What the command line takes of the checker, in one place: a whole file
// checked in one pass, with what it holds, every finding, and the figures
// of its values with the kind of file they show.
#pragma once

#include "check/causes.h"
#include "check/file_check.h"
#include "check/file_kind.h"
#include "check/header_mends.h"
