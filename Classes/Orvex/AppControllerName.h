// The name of the application-delegate class that main hands to the system. A plugin that
// subclasses the application controller replaces it before main runs.
#pragma once

extern const char* g_AppControllerClassName;
