// The shading library: shader property keywords and tags, the serialized shader and its program
// blobs, programs, passes and runtime shaders, shader assets, the global shader state, materials,
// compute shaders and the shader name map. Stands on the graphics device (names, sheets,
// capabilities, programs) and the textures. Registration and start-up on the main thread.
#pragma once

// The library's classes (Shader, Material, ScriptMapper, ShaderVariantCollection, CGProgram,
// ComputeShader) and its hooks into the device layer.
void RegisterShadingClasses();
// Engine graphics start-up: the global shader context, the error shader and the time values.
void InitializeShadingGraphics();
// Engine graphics clean-up: the default runtime shader, the materials' built properties, the
// global context.
void CleanupShadingGraphics();
// Once per frame (player-loop slot 100) and after each camera: shaders found unsupported while
// drawing are repaired or reset.
void ProcessShadersAfterRendering();
