// The standard user defaults: a persistent key-value store of numbers (with their kind) and
// strings, kept in one file readable by the user alone ("PlayerPrefs.json" in the defaults
// folder: "<path>/Preferences" with "-user-folder <path>", else $XDG_CONFIG_HOME/orvex3d or
// ~/.config/orvex3d, unless a folder is set first).
// Writes stay in memory until `Synchronize`, which replaces the file atomically (temporary
// file, fsync, rename), so a crash mid-write leaves the previous file whole. Stored values are
// never logged. Safe to use from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace foundation
{
// One stored value. Numbers keep the type code of the number object that holds them:
// 'q' 64-bit integer, 'i' 32-bit integer, 'c' boolean, 'f' float, 'd' double.
struct DefaultsValue
{
    enum Kind { kNone, kNumber, kString };
    Kind kind = kNone;
    char typeCode = 0;
    int64_t integer = 0;
    double real = 0.0;
    std::string text;

    // The number's conversion to a 32-bit signed integer (wider values are cut to 32 bits).
    int32_t IntValue() const;
};

class UserDefaults
{
public:
    static UserDefaults& Standard();

    // The folder of the defaults file; takes effect for the next load (tests, command line).
    // Unsaved changes are dropped.
    void SetFolder(const std::string& folder);
    std::string FilePath();

    // False when nothing is stored under the key.
    bool ValueForKey(const std::string& key, DefaultsValue& value);
    void SetInteger(const std::string& key, int64_t value); // type code 'q'
    void SetNumber(const std::string& key, char typeCode, double value); // 'c', 'f', 'd'
    void SetString(const std::string& key, const std::string& value);
    void RemoveObject(const std::string& key);

    // Writes pending changes to the file; false (and an error in the log naming the file and
    // the system's reason) when it could not be written.
    bool Synchronize();

    // Test hook: the next Synchronize stops after writing this many bytes of the temporary
    // file, as a crash would (-1: off).
    void SimulateCrashAfterBytesForTesting(long bytes);

private:
    UserDefaults() = default;
public:
    struct State;

private:
    static State& GetState();
};
} // namespace foundation
