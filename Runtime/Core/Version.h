// Engine version numbers such as 5.6.6f2: the parser and the ordering. Stateless apart from
// the engine's own version; callable from any thread.
#pragma once

#include <cstdint>

#define ORVEX_VERSION_TEXT "5.6.6f2"

enum VersionReleaseType : int32_t
{
    kVersionAlpha = 0,        // a
    kVersionBeta = 1,         // b
    kVersionFinal = 2,        // f, also when the letter is missing
    kVersionPatch = 3,        // p
    kVersionExperimental = 4, // x: parsing stops after the letter
};

struct Version
{
    int32_t major = 0;
    int32_t minor = 0;
    int32_t revision = 0;
    int32_t releaseType = 0;
    int32_t releaseNumber = 0;

    Version() = default;
    Version(int32_t major_, int32_t minor_, int32_t revision_, int32_t releaseType_, int32_t releaseNumber_)
        : major(major_), minor(minor_), revision(revision_), releaseType(releaseType_), releaseNumber(releaseNumber_)
    {
    }
    // Parses major.minor.revision, a release letter and a release number. Missing parts are 0
    // (a missing letter is final). Bad text logs "Invalid version provided - ... expected,
    // got c" and keeps the fields parsed so far; the rest stay 0. Characters after the
    // release number are ignored.
    explicit Version(const char* text);

    bool operator<(const Version& other) const;
    bool operator==(const Version& other) const;
    bool operator!=(const Version& other) const { return !(*this == other); }
};

// The engine's own version, parsed from ORVEX_VERSION_TEXT on first use.
const Version& GetOrvexVersion();
