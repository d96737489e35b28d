// The script-side engine API (library OrvexScriptApi): the classes script code uses the engine
// through (engine objects, components, game objects, transforms, behaviours and coroutines,
// events with saved listeners, logging and stack traces, value types and math, rect transforms,
// input, time and the screen, mouse messages, canvases, cameras, textures and renderers, particle
// systems, web requests and forms, preferences, pings, notifications, the player connection, the
// video player's callbacks and Game Center, physics queries and collision records, JSON, audio
// clips and sources, animators and playables, the engine's navigation and render-pipeline hooks,
// editing-tool marks), written over the script runtime and the script host; every native function
// is found by its signature text at run time. Main thread.
#pragma once

// Registers the API's managed classes in the engine image ("OrvexEngine.dll") with their
// members, before the script host's and the bindings' own registration (RegisterEngineBindings),
// whose look-ups then find them. Idempotent.
void RegisterScriptApiClasses();
