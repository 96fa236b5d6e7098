#include "app/channelcount.h"

int channelCount = 8;
