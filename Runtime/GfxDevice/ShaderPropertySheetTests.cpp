#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/GfxDevice/DefaultTexture.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ShaderPropertySheetValueSource, AParameterTakesTheSheetValueOfItsNameAndKindUpToItsArraySize)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemTempJobAlloc);
    const int scale = GetPropertyNameID("_SheetScale"), tint = GetPropertyNameID("_SheetTint"), colours = GetPropertyNameID("_SheetColours");
    const int mvp = GetPropertyNameID("_SheetMatrix"), tex = GetPropertyNameID("_SheetTex");
    sheet->SetFloat(scale, 2.5f);
    const float v[4] = { 1, 2, 3, 4 };
    sheet->SetVector(tint, v);
    float* three = sheet->AddArray(colours, kShaderPropVector, 3);
    for (int i = 0; i < 12; ++i)
        three[i] = static_cast<float>(10 + i);
    Matrix4x4f m;
    m.SetIdentity();
    sheet->SetMatrix(mvp, m);
    sheet->SetTexture(tex, 42);

    struct Case
    {
        const char* what;
        int nameID;
        uint8_t columns, flags;
        int arraySize;
        int expectedCount;
        float firstValue;
    };
    const Case cases[] = {
        { "scalar", scale, 1, 0, 0, 1, 2.5f },
        { "vector", tint, 4, 0, 0, 1, 1.0f },
        { "a float2 parameter reads the vector section", tint, 2, 0, 0, 1, 1.0f },
        { "a scalar parameter does not read a vector of its name", tint, 1, 0, 0, 0, 0.0f },
        { "array longer than the parameter is cut", colours, 4, 0, 2, 2, 10.0f },
        { "array shorter than the parameter gives what it holds", colours, 4, 0, 5, 3, 10.0f },
        { "matrix", mvp, 4, 1, 0, 1, 1.0f },
        { "a vector parameter does not read a matrix of its name", mvp, 4, 0, 0, 0, 0.0f },
        { "a name the sheet lacks", GetPropertyNameID("_SheetMissing"), 4, 0, 0, 0, 0.0f },
    };
    ShaderPropertySheetValueSource source(*sheet);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ValueParameter p{ c.nameID, 0, c.arraySize, kShaderParamFloat, static_cast<uint8_t>((c.flags & 1) ? 4 : 1), c.columns, c.flags };
        const uint8_t* data = nullptr;
        EXPECT_EQ(source.GetValue(c.nameID, p, &data), c.expectedCount);
        if (c.expectedCount > 0)
        {
            ASSERT_NE(data, nullptr);
            float first = 0;
            std::memcpy(&first, data, 4);
            EXPECT_EQ(first, c.firstValue);
        }
    }
    EXPECT_EQ(source.GetTexture(tex), 42);
    EXPECT_EQ(source.GetTexture(scale), 0) << "a float is not a texture";
    const int empty = GetPropertyNameID("_SheetEmptyTex");
    sheet->SetTexture(empty, 0);
    const TextureID savedDefault = GetDefaultTextureId();
    SetDefaultTextureId(77);
    EXPECT_EQ(source.GetTexture(empty), 77) << "a texture property holding none gives the default texture";
    EXPECT_EQ(source.GetTexture(GetPropertyNameID("_SheetMissing")), 0) << "a texture the sheet lacks is not written";
    SetDefaultTextureId(savedDefault);
    sheet->Release(kMemTempJobAlloc);
}
