#pragma once

// Moved to the parameter model, where every front end finds it.
#include "params/parampath.h"
