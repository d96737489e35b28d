/*
 * Gets a stage's canvas from the kit's PrepareCanvas and, when that returns null, logs an error
 * naming stage and canvas; callers must test the result.
 */
#include "Content/Scripts/ContentStageSupport.h"

#include "Game/UIFramework/Kit/ArtKit.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

ScriptRef<OrvexEngine::GameObject> PrepareStageCanvas(const char* canvasName, const char* stageName)
{
    ScriptRef<OrvexEngine::GameObject> canvas = Game::Kit::PrepareCanvas(canvasName, false); // a stage is measured in its window's pixels
    if (!canvas)
        ErrorString(FormatString("%s: no canvas named \"%s\"", stageName, canvasName).c_str());
    return canvas;
}
