// Built-in shader parameters: the block of values every device keeps for them (114 vectors,
// 19 matrices, 23 texture entries at fixed indices) and the name tables that give each name its
// index (per-draw matrices, vectors, matrices, textures; aliases and array names included).
// The tables are built once (InitBuiltinParamNames, or on first lookup) and only read after
// that, from any thread.
#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

enum
{
    kBuiltinVectorCount = 114,
    kBuiltinMatrixCount = 19,
    kBuiltinTextureCount = 23,
    kBuiltinPerDrawMatrixCount = 6,
};

enum BuiltinMatrixIndex
{
    kBuiltinMatrixProj = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInvView = 2,
    kBuiltinMatrixViewProj = 3,
};
enum BuiltinPerDrawMatrixIndex
{
    kPerDrawObjectToWorld = 0,
    kPerDrawWorldToObject = 1,
    kPerDrawMatrixV = 2,
    kPerDrawMatrixInvV = 3,
    kPerDrawMatrixP = 4,
    kPerDrawMatrixVP = 5,
};
enum BuiltinVectorIndex
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorLightModelAmbient = 33,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorShadowColor = 62,
    kBuiltinVectorTime = 73,
    kBuiltinVectorSinTime = 74,
    kBuiltinVectorCosTime = 75,
    kBuiltinVectorPiTime = 76,
    kBuiltinVectorDeltaTime = 77,
    kBuiltinVectorFogStart = 82,
    kBuiltinVectorFogEnd = 83,
    kBuiltinVectorFogDensity = 84,
    kBuiltinVectorFogColor = 85,
    kBuiltinVectorFogParams = 86,
    kBuiltinVectorAmbientSky = 93,
    kBuiltinVectorAmbientEquator = 94,
    kBuiltinVectorAmbientGround = 95,
    kBuiltinVectorIndirectSpecColor = 96,
    kBuiltinVectorStereoEyeIndex = 111,
    kBuiltinVectorStereoScaleOffset = 112,
};

// A texture bound to a property: the device's built-in texture entries are these, and a property
// sheet's texture value starts with one. The declared dimension 1 accepts any texture; the last
// field is the sheet's default texture name (-1 in the built-in entries).
struct TextureBinding
{
    int32_t textureID;
    int32_t dimension;
    int32_t declaredDimension;
    uint32_t samplerWord;
    int32_t extra;
};
static_assert(sizeof(TextureBinding) == 20, "a texture binding is five 32-bit words");
typedef TextureBinding BuiltinTextureEntry;

struct BuiltinShaderParamValues
{
    float vectors[kBuiltinVectorCount][4];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureEntry textures[kBuiltinTextureCount];

    BuiltinShaderParamValues();
    float* GetVector(int index) { return vectors[index]; }
    const float* GetVector(int index) const { return vectors[index]; }
    Matrix4x4f& GetMatrix(int index) { return matrices[index]; }
    const Matrix4x4f& GetMatrix(int index) const { return matrices[index]; }
};

void InitBuiltinParamNames();
void CleanupBuiltinParamNames();
// Whether the name tables are built (between InitBuiltinParamNames or a first lookup and
// CleanupBuiltinParamNames).
bool BuiltinParamNamesBuilt();
bool FindBuiltinVectorParam(const char* name, int* index);
bool FindBuiltinMatrixParam(const char* name, int* index);
bool FindBuiltinTextureParam(const char* name, int* index);
bool FindBuiltinPerDrawMatrix(const char* name, int* index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);
int GetBuiltinVectorArraySize(int index);
int GetBuiltinMatrixArraySize(int index);
