#include "Platform/VRViewer/VRViewer.h"
#include "Platform/EAGL/EAGL.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <string>

namespace vrviewer_tests
{
// Echoes its first box, so a result shows both that the method ran and that the argument reached
// it.
VRViewerValue Answer(const VRViewerValue& first, const VRViewerValue&) { return first; }

TEST(VRViewerClasses, LookupSelectorTestAndCallWithBoxedValues)
{
    EXPECT_EQ(VRViewerClassFromName("Missing"), nullptr);
    EXPECT_FALSE(VRViewerRespondsToSelector(nullptr, "echo:"));
    EXPECT_EQ(VRViewerPerformSelector(nullptr, "echo:").kind, VRViewerValue::kNone) << "a missing class answers with an empty box";

    // Static storage keeps the classes alive while registered; the lookups below compare
    // addresses, not contents.
    static const VRViewerSelector selectors[] = { { "echo:", &Answer } };
    static const VRViewerClass first = { "TestClass", selectors, 1 };
    // Shares the name and the selector array but has a count of 0, so only its address tells which
    // class the lookup found.
    static const VRViewerClass second = { "TestClass", selectors, 0 };
    VRViewerRegisterClass(&first);
    ASSERT_EQ(VRViewerClassFromName("TestClass"), &first);
    EXPECT_TRUE(VRViewerRespondsToSelector(&first, "echo:"));
    EXPECT_FALSE(VRViewerRespondsToSelector(&first, "other:"));
    EXPECT_TRUE(VRViewerPerformSelector(&first, "echo:", VRViewerValue::Bool(true)).BoolValue());
    EXPECT_EQ(VRViewerPerformSelector(&first, "other:", VRViewerValue::Bool(true)).kind, VRViewerValue::kNone);
    VRViewerRegisterClass(&second);
    EXPECT_EQ(VRViewerClassFromName("TestClass"), &second) << "a class of the same name replaces the first";
    VRViewerUnregisterClass("TestClass");
    EXPECT_EQ(VRViewerClassFromName("TestClass"), nullptr);

    struct Case
    {
        VRViewerValue value;
        bool expected;
    };
    int x = 0;
    const Case cases[] = { { VRViewerValue(), false },           { VRViewerValue::Bool(false), false }, { VRViewerValue::Bool(true), true },
                           { VRViewerValue::Pointer(&x), true }, { VRViewerValue::Pointer(nullptr), false }, { VRViewerValue::Text(""), false },
                           { VRViewerValue::Text("gvr"), true } };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.BoolValue(), c.expected) << c.value.kind;
}

TEST(VRViewerClasses, OurIntegrationFillsTheTableOnlyForItsLibrary)
{
    VRViewerRegisterIntegration();
    const VRViewerClass* cls = VRViewerClassFromName(kVRViewerIntegrationClassName);
    ASSERT_NE(cls, nullptr);
    // Zeroed so that the loaded byte starts at 0, and aligned to 8 because the entries are 8-byte
    // pointers.
    alignas(8) unsigned char table[kVRViewerTableSize] = {};
    // The refused name goes first: after a successful load the byte would already be 1 and could
    // not show that a refusal leaves it alone.
    EXPECT_FALSE(VRViewerPerformSelector(cls, "loadPlugin:withName:", VRViewerValue::Pointer(table), VRViewerValue::Text("other")).BoolValue());
    EXPECT_EQ(table[kVRViewerLoadedByte], 0);
    EXPECT_TRUE(VRViewerPerformSelector(cls, "loadPlugin:withName:", VRViewerValue::Pointer(table), VRViewerValue::Text("gvr")).BoolValue());
    EXPECT_EQ(table[kVRViewerLoadedByte], 1);
    EXPECT_NE(VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerCreateContext), nullptr);
    // The matrix takes head space to eye space, hence the positive sign: with the eye at x =
    // -0.032, the head's origin lies at x = +0.032 as seen from that eye. Column 3 of row 0 holds
    // this x translation.
    const VRViewerMat4 left = VRViewerEntryAt<VRViewerMat4 (*)(void*, int32_t)>(table, kVRViewerGetEyeFromHead)(nullptr, 0);
    EXPECT_FLOAT_EQ(left.m[0][3], 0.032f) << "the left eye sits 0.032 to the left of the head";
    VRViewerUnregisterIntegration();
}

// The swap chain on Mesa: two eye buffers cleared red and green, submitted side by side into a
// display framebuffer.
TEST(VRViewerRendering, SubmitDrawsTheEyesSideBySide)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    EAGLContext* context = EAGLCreateContext(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(context, nullptr);
    EAGLContext* previous = EAGLGetCurrentContext();
    // The context must be current before the swap chain is made, else the framebuffer names are 0
    // and the eye loop stops at its assertion.
    ASSERT_TRUE(EAGLSetCurrentContext(context));
    EAGLSystemFramebuffer display;
    ASSERT_TRUE(EAGLCreateSystemFramebuffer(8, 4, false, &display));
    // A copy, not a reference, so the changes below do not reach it.
    const VRViewerSettings saved = GetVRViewerSettings();
    GetVRViewerSettings().displayFramebuffer = display.framebuffer;
    // Two 4x4 eye buffers fill 8x4 exactly: columns 0 to 3 for the left eye, 4 to 7 for the right.
    GetVRViewerSettings().displayWidth = 8;
    GetVRViewerSettings().displayHeight = 4;

    alignas(8) unsigned char table[kVRViewerTableSize] = {};
    ASSERT_TRUE(VRViewerFillTable(table));
    void* viewer = VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerCreateContext)(nullptr);
    void* bufferDescs[2];
    for (void*& bufferDesc : bufferDescs)
    {
        bufferDesc = VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerBufferDescCreate)(viewer);
        VRViewerEntryAt<void (*)(void*, VRViewerSize)>(table, kVRViewerBufferDescSetSize)(bufferDesc, VRViewerSize{ 4, 4 });
    }
    // The order of the descriptions gives the buffer indices, 0 and 1, which the loop below uses
    // as eye numbers.
    void* chain = VRViewerEntryAt<void* (*)(void*, const void**, int32_t)>(table, kVRViewerSwapChainCreate)(viewer, const_cast<const void**>(bufferDescs), 2);
    void* frame = VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerSwapChainAcquire)(chain);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerSwapChainAcquire)(chain), nullptr) << "one frame, held until submitted";
    const float colours[2][4] = { { 1.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, 1.0f, 0.0f, 1.0f } };
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        const GLuint framebuffer = static_cast<GLuint>(VRViewerEntryAt<int32_t (*)(void*, int32_t)>(table, kVRViewerFrameGetFramebuffer)(frame, eye));
        ASSERT_NE(framebuffer, 0u);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Starts at 0, so a failed query cannot pass for GL_TEXTURE.
        GLint type = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        EXPECT_EQ(type, GL_TEXTURE) << "the engine renders into the buffer's texture";
        glClearColor(colours[eye][0], colours[eye][1], colours[eye][2], colours[eye][3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void* list = VRViewerEntryAt<void* (*)(void*)>(table, kVRViewerListCreate)(viewer);
    VRViewerEntryAt<void (*)(void*, void*)>(table, kVRViewerGetRecommendedViewports)(viewer, list);
    // Takes the address of the frame pointer because submitting gives the frame up and nulls the
    // caller's pointer.
    VRViewerEntryAt<void (*)(void**, const void*, VRViewerMat4)>(table, kVRViewerFrameSubmit)(&frame, list, VRViewerMat4{});
    EXPECT_EQ(frame, nullptr);

    unsigned char pixels[4 * 8 * 4] = {};
    // The eye loop left an eye buffer bound, and glReadPixels reads from the bound framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, display.framebuffer);
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Samples row 2, columns 1 and 6, clear of the seam between columns 3 and 4: byte offsets (16
    // + 1) * 4 = 68 and (16 + 6) * 4 = 88.
    const unsigned char* left = pixels + (2 * 8 + 1) * 4;
    const unsigned char* right = pixels + (2 * 8 + 6) * 4;
    EXPECT_EQ(left[0], 255);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(right[0], 0);
    EXPECT_EQ(right[1], 255);

    // Teardown runs while the GL context is still current, and the viewer context goes after the
    // objects created from it.
    VRViewerEntryAt<void (*)(void**)>(table, kVRViewerListDestroy)(&list);
    VRViewerEntryAt<void (*)(void**)>(table, kVRViewerSwapChainDestroy)(&chain);
    for (void*& bufferDesc : bufferDescs)
        VRViewerEntryAt<void (*)(void**)>(table, kVRViewerBufferDescDestroy)(&bufferDesc);
    VRViewerEntryAt<void (*)(void**)>(table, kVRViewerDestroyContext)(&viewer);
    GetVRViewerSettings() = saved;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EAGLDestroySystemFramebuffer(&display);
    // The earlier context is made current again first, so the one destroyed next is no longer in
    // use on this thread.
    EAGLSetCurrentContext(previous);
    EAGLDestroyContext(context);
}
} // namespace vrviewer_tests
