/*
 * Constant initialization sets the pointer before any static constructor runs, so an override made
 * there survives.
 */
#include "Classes/Orvex/AppControllerName.h"

const char* g_AppControllerClassName = "OrvexAppController";
