// Opens a web address in the user's browser. Only http and https addresses are accepted; the
// address is handed to the desktop's opener program as one argument of its argument vector,
// never through a shell, so nothing in it is interpreted. Main thread.
#pragma once

#include <string>

// Whether the text is an address this opener hands on: "http://" or "https://" (any case), a
// host, no control characters or white space, at most 8 KiB.
bool IsOpenableWebUrl(const char* url);

// Starts the opener with the address; false when the address is refused or the program could
// not be started. The opener's exit is collected in the background.
bool OpenSystemURL(const char* url);

// The opener program ("xdg-open" by default, found on the PATH).
void SetSystemUrlOpenerProgram(std::string program);
// Waits until every opener started so far has exited (for tests and shutdown).
void WaitForSystemUrlOpeners();
