// What the content's UI stages share: the overlay canvas made ready for touches. Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"

// Finds the canvas by name, gives it its graphic raycaster and, unless the scene has one already
// (another stage's), makes the event system with its standalone input module; null (with an
// error naming the stage) when there is no such canvas.
ScriptRef<OrvexEngine::GameObject> PrepareStageCanvas(const char* canvasName, const char* stageName);
