#pragma once

#include "device/devicelink.h"

class QWidget;

// Asks, over `parent`, whether the edits made while no processor answered go
// to the processor that now answers ("Send my changes") or give way to its
// settings ("Use the processor's settings").
DeviceLink::OfflineEditsQuestion offlineEditsQuestion(QWidget *parent);
