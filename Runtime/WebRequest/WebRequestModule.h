// The web request module as the engine wires it: its initialise and cleanup hooks in the engine
// callbacks, the script host's wait for a WWW that a coroutine yields, and the script helper
// WebRequestUtils.RedirectTo. Stands on the script host, the platform layer (the transport's
// clock, the asset-bundle stream) and the core services; the shell fills the connection table
// (TransportiPhone.h). Main thread, at start-up.
#pragma once

// Once, before engine initialisation (its registration goes to the engine's module table); later
// calls do nothing.
void InstallWebRequestModule();
// The module's three engine hooks: its (empty) type registration, its initialise and its cleanup.
void RegisterWebRequestModule();
// The legacy request object's three engine hooks: an empty type registration, its initialise
// (its entry in the spare module list, once however often it runs) and its cleanup.
void RegisterWWWModule();

// The managed class OrvexEngineInternal.WebRequestUtils of the engine assembly with its static
// RedirectTo(current URL, location) over the connection's RFC 3986 resolver. Idempotent; after
// the engine's script classes are registered.
void RegisterWebRequestScriptClasses();
