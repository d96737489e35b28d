// ContentBuilder <description> <data folder>: writes the player's data folder from the text
// description of its first scene. Exit code 0 on success, 1 with the reason otherwise.
#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Memory/MemoryManager.h"

int main(int argc, char** argv)
{
    InitializeMemoryManager();
    if (argc != 3)
    {
        PrintToConsole("usage: ContentBuilder <description> <data folder>\n");
        return 1;
    }
    core::string text;
    if (!ReadStringFromFile(&text, core::string(argv[1])))
    {
        PrintToConsole("ContentBuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    ContentDescription description;
    std::string error;
    if (!ParseContentDescription(std::string(text.c_str(), text.size()), description, &error))
    {
        PrintToConsole("ContentBuilder: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    description.sourceFolder = DeleteLastPathComponent(argv[1]).c_str();
    if (!BuildPlayerData(description, argv[2], &error))
    {
        PrintToConsole("ContentBuilder: %s\n", error.c_str());
        return 1;
    }
    PrintToConsole("ContentBuilder: wrote %s\n", argv[2]);
    return 0;
}
