// The script classes and methods the 2D physics finds by name in "OrvexEngine.dll", namespace
// "OrvexEngine": the collision and hit records it fills (Collision2D, ContactPoint2D,
// RaycastHit2D) and Physics2D's "Raycast" and "GetRayIntersectionAll". Looked up once per script
// domain, dropped when the domain unloads (the class tables' build and clear lists). Main thread.
#pragma once

struct ScriptClass;
struct ScriptMethod;

struct Physics2DScriptingClasses
{
    ScriptClass* collision2D;
    ScriptClass* contactPoint2D;
    ScriptClass* raycastHit2D;
    ScriptMethod* raycast;
    ScriptMethod* getRayIntersectionAll;
};

// Built on first use; each entry is null when the script side lacks it.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
