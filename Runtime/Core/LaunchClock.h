// The launch clock: seconds since the device booted, and seconds since the program's launch
// (its first call, which the shell makes at launch), with microsecond resolution. Any thread.
#pragma once

double GetSecondsSinceBoot();
double GetElapsedSecondsSinceLaunch();
