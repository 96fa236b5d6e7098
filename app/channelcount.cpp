#include "channelcount.h"

int channelCount = 8;
