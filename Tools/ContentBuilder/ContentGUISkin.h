// The built-in GUI skin of the engine's resource file, "GameSkin/GameSkin.guiskin": a script
// object of the engine's GUISkin behind a MonoBehaviour with no game object, its font the
// built-in "Arial.ttf" and its twenty styles under their fixed names, with the sizes the controls
// need to work without textures (docs/imgui-controls.md lists them). Main thread, while the
// content builder's engine runs.
#pragma once

#include <cstdint>
#include <string>

class Font;
class MonoBehaviour;

inline constexpr const char* kContentGameSkinName = "GameSkin/GameSkin.guiskin";
// Its object in "orvex default resources" (the built-in resource table's entry).
inline constexpr int64_t kContentGameSkinLocal = 11000;
// The script asset it is bound through.
inline constexpr const char* kContentGUISkinScriptNamespace = "OrvexEngine";
inline constexpr const char* kContentGUISkinScriptClass = "GUISkin";
inline constexpr const char* kContentGUISkinScriptAssembly = "OrvexEngine.dll";

// Binds the behaviour to the GUISkin class (its script asset must be the script manager's) and
// fills the skin. False with the reason when the class or its instance is missing.
bool FillContentGameSkin(MonoBehaviour& skin, Font* font, std::string* error);
