// What the command line takes of the checker, in one place: a whole file
// checked in one pass, with what it holds and every finding.
#pragma once

#include "check/causes.h"
#include "check/file_check.h"
#include "check/header_mends.h"
