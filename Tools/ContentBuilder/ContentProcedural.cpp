/*
 * Turns one procedural line into a package, a texture and a material that refer to one another.
 * The parser fills the line's description key by key, and the material is then made from it: the
 * package bytes are built in memory, the texture is told which output it shows, and the material
 * carries the colour as its input's value. The output and input constants are written both into
 * the package and into the objects that refer to it, so the two sides have to change together.
 */
#include "Tools/ContentBuilder/ContentProcedural.h"

#include "Tools/ContentBuilder/ContentText.h"

#include "Platform/SubstanceKit/SubstanceKitFormat.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Runtime/Shading/Shader.h"

namespace contentprocedural_detail
{
// The graph's names: its output, its input and the input's identifier.
constexpr uint32_t kOutputUID = 1;
// Written into the package's input and again into the material's input; the two must stay equal
// for the material's colour to name the graph's input.
constexpr uint32_t kColourIdentifier = 1;
// 16 x 16 pixels: a uniform colour needs no more.
constexpr uint8_t kLog2Size = 4;

// One input feeds one uniform node, whose result is the output. The node's parameter names its
// input by position, so an input pushed ahead of the colour would shift it. White is just the
// package's own value; the line's colour is set on the material.
std::vector<uint8_t> ColourPackage()
{
    substancekit::Graph graph;
    graph.name = "Colour";
    graph.log2Width = graph.log2Height = kLog2Size;
    substancekit::Input colour;
    colour.identifier = kColourIdentifier;
    colour.type = kSubstanceInputFloat4;
    colour.name = "colour";
    colour.value[0] = colour.value[1] = colour.value[2] = colour.value[3] = 1.0f;
    graph.inputs.push_back(colour);
    substancekit::Node uniform;
    uniform.kind = substancekit::kNodeUniform;
    uniform.params[0].input = 0;
    graph.nodes.push_back(uniform);
    graph.outputs.push_back({ kOutputUID, 0, 0 });
    substancekit::Package package;
    package.graphs.push_back(graph);
    return substancekit::WritePackage(package);
}

template<class T>
T* MakeAsset(std::vector<Object*>& assets)
{
    T* object = Object::Produce<T>();
    object->ResetToDefaults();
    assets.push_back(object);
    return object;
}
} // namespace contentprocedural_detail

using namespace contentprocedural_detail;

// False stands both for an unknown key and for a bad value, so the caller cannot tell them apart.
// Both sides of the size must be above zero: 2,2 passes, 0,1 does not.
bool ParseContentProceduralProperty(SceneObjectDescription& object, const std::string& key, const std::string& value)
{
    if (key == "position")
        return contenttext::ParseNumberList(value, object.position, 3);
    if (key == "size")
        return contenttext::ParseNumberList(value, object.giQuadSize, 2) && object.giQuadSize[0] > 0.0f && object.giQuadSize[1] > 0.0f;
    if (key == "colour")
    {
        float c[4];
        if (!contenttext::ParseNumberList(value, c, 4))
            return false;
        object.colour = ColorRGBA(c[0], c[1], c[2], c[3]);
        return true;
    }
    return false;
}

Material* MakeContentProceduralMaterial(const SceneObjectDescription& object, Shader* shader, std::vector<Object*>& assets)
{
    SubstanceArchive* archive = MakeAsset<SubstanceArchive>(assets);
    archive->SetName((object.name + " Package").c_str());
    const std::vector<uint8_t> package = ColourPackage();
    archive->GetData()->packageBytes.assign(package.begin(), package.end());

    ProceduralTexture* texture = MakeAsset<ProceduralTexture>(assets);
    texture->SetName((object.name + " Colour").c_str());
    SubstanceTextureOutput& output = texture->GetDescriptor();
    // The id goes into the upper 32 bits: 1 becomes 0x100000000. The cast has to come before the
    // shift, since shifting a 32-bit value by 32 is undefined. AddAlteredTexture below takes the
    // id unshifted.
    output.substanceTextureUID = uint64_t(kOutputUID) << 32;
    output.format = 1; // RAW
    output.mipmaps = 1;

    ProceduralMaterial* material = MakeAsset<ProceduralMaterial>(assets);
    // Removes the material because it was the last object pushed; nothing may join the list
    // between these two lines.
    assets.pop_back(); // the caller keeps the material with the other materials
    material->SetName((object.name + " Material").c_str());
    material->SetShader(shader);
    material->SetSubstancePackage(PPtr<SubstanceArchive>(archive));
    material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    material->GetSavedProperties().m_TexEnvs[FastPropertyName::IndexOf("_MainTex")].m_Texture = PPtr<Texture>(texture);
    texture->SetSubstanceMaterial(PPtr<ProceduralMaterial>(material));
    ProceduralMaterialData& data = material->GetData();
    data.m_PrototypeName = "Colour";
    data.m_LoadingBehavior = AtLoad;
    SubstanceInput colour;
    colour.name = "colour";
    colour.type = 3;
    colour.internalType = kSubstanceInputFloat4;
    colour.internalIndex = 0;
    colour.internalIdentifier = kColourIdentifier;
    colour.value.scalar[0] = object.colour.r;
    colour.value.scalar[1] = object.colour.g;
    colour.value.scalar[2] = object.colour.b;
    colour.value.scalar[3] = object.colour.a;
    colour.minimum = 0.0f;
    colour.maximum = 1.0f;
    colour.flags = InputClamped;
    colour.AddAlteredTexture(kOutputUID);
    data.m_Inputs.push_back(colour);
    // The content identity names a cache folder only for the cached behaviours; set all the same.
    data.m_Hash = Hash128(0x4F52564558505143ull, std::hash<std::string>()(object.name));
    return material;
}
