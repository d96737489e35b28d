// What the Player program installs before the shell's launch runs: the engine's shell services
// (graphics device creation, quit and stop), the device's creation hooks and GL glue, the frame
// count limit, and the window that presents what the engine renders.
#pragma once

#include "Platform/UIKit/Window.h"

#include <functional>
#include <memory>
#include <string>

struct PlayerWiringOptions
{
    std::string dataFolder;
    bool windowed = false;
    long frames = 0; // 0: until the window closes or the engine quits
    // > 0: the game clock advances this many seconds each frame, however long the frame took,
    // so that a run shows the same frames on any machine.
    double frameTime = 0.0;
    std::string screenshotPath;
    // > 0: after that frame the application loses its activity, as when its window loses the
    // focus (the engine pauses), and regains it pauseSeconds later.
    long pauseAfterFrame = 0;
    double pauseSeconds = 0.0;
};

// The engine derives its data folder as <bundle>/Data; a folder given under another name is
// reached through a private bundle folder holding a "Data" link to it.
struct PlayerBundle
{
    std::string path;
    std::string linkToRemove;
    std::string folderToRemove;
    ~PlayerBundle();
};
bool MakePlayerBundle(const std::string& dataFolder, PlayerBundle& bundle);

void WirePlayer(const PlayerWiringOptions& options);
// Whether the Player's start-up can still run in this process: the engine's classes join the
// object model when it starts, which happens once a process, so once anything has started it
// (an earlier run, or a test that needed objects) the Player cannot start here.
bool PlayerCanStartInThisProcess();
struct ShellMainOptions;
// The window, the controller's quit handler (stop the run loop) and the screenshot taken when
// the run loop ends.
void FillPlayerShellOptions(ShellMainOptions& shellOptions);
// The exit status: the shell's, or 1 when the screenshot asked for could not be written.
int FinishPlayer(int status);
