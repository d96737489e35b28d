// The localisation keys the game's code looks up, read from its sources, and the content
// builder's check of the localisation table against them: every key a row. Main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ContentTextKeys
{
    std::map<std::string, std::string> keys; // key -> where the code names it
    std::vector<std::string> unresolved;     // lookups naming a constant no source declares
};

// The keys the sources under sourceRoot (its Game/ and Content/Scripts/ folders) look up.
ContentTextKeys ContentTextKeysTheCodeNames(const std::string& sourceRoot);
// True when the table (the text of a localisation table) has a row for every key the sources
// under sourceRoot look up, or when sourceRoot holds no game sources; otherwise an error line for
// each missing key on the standard error and false, with the keys in error.
bool CheckContentTextKeys(const std::string& sourceRoot, const std::string& tableText, std::string* error);
