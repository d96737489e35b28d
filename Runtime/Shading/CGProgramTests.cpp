/*
 * Writes a TextAsset to bytes, reads those bytes into a freshly produced CGProgram, then writes
 * the program out again and compares the two byte streams and type trees. One test carries the
 * whole round trip, and its ASSERT checks stop it early where later lines would use a null pointer
 * or data that was not read.
 */
#include "Runtime/Shading/CGProgram.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

// A program source stored under class 109 reads back as a CGProgram by the text asset's stored
// form: the same fields, the text kept, the second text empty.
TEST(CGProgram, AStoredProgramSourceLoadsAsATextAssetOfItsOwnClass)
{
    shadertest::EnsureShading();
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByClassID(CGProgram::kClassID);
    ASSERT_NE(nullptr, type);
    EXPECT_STREQ("CGProgram", type->className);
    EXPECT_TRUE(type->IsDerivedFrom(TextAsset::GetTypeStatic()));

    TextAsset* source = Object::Produce<TextAsset>();
    source->SetName("Lighting.cginc");
    source->SetText(core::string("half4 Lit(half3 n) { return 1; }\n"));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, bytes, 0));

    Object* object = Object::Produce(type);
    CGProgram* program = dynamic_pptr_cast<CGProgram>(object);
    ASSERT_NE(nullptr, program);
    // Both texts are empty before the read, so the matching text below can only have come from the
    // stored bytes.
    EXPECT_TRUE(program->GetScriptText().empty());
    EXPECT_TRUE(program->GetScriptClassName().empty());
    ASSERT_TRUE(ReadObjectFromVector(*program, bytes, 0, false));
    EXPECT_STREQ("Lighting.cginc", program->GetName());
    EXPECT_EQ(source->GetScriptText(), program->GetScriptText());
    EXPECT_TRUE(program->GetScriptClassName().empty());

    TypeTree programTree, textTree;
    GenerateTypeTree(*program, programTree, 0);
    GenerateTypeTree(*source, textTree, 0);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*program, again, 0));
    // The four-iterator std::equal also compares lengths, so a program that wrote one extra field
    // would fail here even with an identical start.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(textTree.Nodes().size(), programTree.Nodes().size());
    Object::DestroyAndFree(program);
    Object::DestroyAndFree(source);
}
