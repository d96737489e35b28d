// The content builder: reads the text description of the first scene (Content/PlayerContent.txt)
// and writes, with the engine's own object writer, the player's data folder: "globalgamemanagers"
// (the global managers at their slot + 1), "globalgamemanagers.assets" (the preload data and the
// script assets), "level0" (the scene's game objects) and "sharedassets0.assets". Needs the
// engine's classes registered and the script runtime running (StartContentBuilderEngine).
// Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Color.h"

#include <string>
#include <vector>

struct SceneObjectDescription
{
    enum Kind
    {
        kCamera,
        kScript,
    };
    Kind kind = kCamera;
    std::string name;
    // Camera.
    uint32_t clearFlags = 2;
    ColorRGBA background{ 0.0f, 0.0f, 0.0f, 1.0f };
    float depth = 0.0f;
    // Script.
    std::string scriptClass;
};

struct ContentDescription
{
    std::vector<SceneObjectDescription> objects;
};

// Parses the description; false with "line <n>: <why>" in *error on the first bad line.
bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error);

// Registers the engine's classes and starts the object model and the script runtime with the
// content's script classes, as the player does (idempotent).
void StartContentBuilderEngine();

// Writes the data folder (created when missing); false with the reason in *error. The
// objects made for writing are destroyed again.
bool BuildPlayerData(const ContentDescription& description, const std::string& folder, std::string* error);
