// What the Ping bindings use of the legacy networking module: the ping record behind a Ping
// script object and the service that runs the echo. The module installs its service at
// start-up; without it a ping is never answered. Main thread, except the record's time and
// flag (its mutex). (The WWW bindings call the web request module directly, WWW.h.)
#pragma once

#include "Runtime/LegacyNetworking/Ping.h" // PingRecord, PingService, SetPingService
