#include "params/paramhub.h"

ParamHub::ParamHub(QObject *parent)
    : QObject(parent)
{ }
