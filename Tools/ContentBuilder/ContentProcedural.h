// The content's procedural quads (a "procedural" line): the built-in quad drawn with a procedural
// material of the sprites' shader, whose one RAW output, generated at load from a package of the
// procedural-texture kit's format (one graph "Colour": a uniform colour read from its "colour"
// input), is its main texture. What the builder writes for one line: the package
// (SubstanceArchive), the output's ProceduralTexture and the ProceduralMaterial (loading
// behaviour 1) with that colour as its input's value.
#pragma once

#include "Tools/ContentBuilder/ContentBuilder.h"

#include <vector>

class Material;
class Object;
class Shader;

// A property of a procedural line: position=<x>,<y>,<z>, size=<w>,<h> (the quad's), colour=.
bool ParseContentProceduralProperty(SceneObjectDescription& object, const std::string& key, const std::string& value);

// The line's material over the shader; the package and the texture it names join `assets`
// (written with the material into the shared assets, and preloaded).
Material* MakeContentProceduralMaterial(const SceneObjectDescription& object, Shader* shader, std::vector<Object*>& assets);
