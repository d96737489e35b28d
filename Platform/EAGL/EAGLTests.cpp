/*
 * Exercises the EAGL layer against a real EGL driver: context creation and sharing, the system
 * framebuffer, presenting, entry-point lookup and the refusals without a context. The tests that
 * need a driver skip themselves when no display opens. Current context and present count outlive a
 * single test, so each test sets the context it needs and the count is compared with an earlier
 * reading.
 */
#include "Platform/EAGL/EAGL.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

namespace
{
// GTEST_SKIP returns from the function it stands in, so this has to be expanded in the test body
// itself; inside a helper it would leave only the helper.
#define REQUIRE_EGL()                                                   \
    do                                                                  \
    {                                                                   \
        std::string reason;                                             \
        if (!EAGLIsAvailable(&reason))                                  \
            GTEST_SKIP() << "no working EGL on this machine: " << reason; \
    } while (0)

TEST(EAGL, ContextsOfBothAPIsShareTexturesAndDrawIntoTheSystemFramebuffer)
{
    REQUIRE_EGL();
    struct Case
    {
        EAGLRenderingAPI api;
        const char* versionPrefix;
    };
    // The ES 2 row accepts any ES version, since a driver may answer an ES 2 request with a
    // compatible later context.
    const Case cases[] = { { kEAGLRenderingAPIOpenGLES3, "OpenGL ES 3" }, { kEAGLRenderingAPIOpenGLES2, "OpenGL ES " } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.api);
        EAGLContext* main = EAGLCreateContext(c.api);
        ASSERT_NE(main, nullptr);
        EAGLContext* shared = EAGLCreateContext(c.api, main);
        ASSERT_NE(shared, nullptr);
        ASSERT_TRUE(EAGLSetCurrentContext(main));
        EXPECT_EQ(EAGLGetCurrentContext(), main);
        EXPECT_EQ(EAGLGetContextAPI(main), c.api);
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(std::string(version).rfind(c.versionPrefix, 0), 0u) << version;

        GLuint texture = 0;
        glGenTextures(1, &texture);
        // glGenTextures only reserves the name; the first bind creates the object, and glIsTexture
        // is false until then.
        glBindTexture(GL_TEXTURE_2D, texture);
        ASSERT_TRUE(EAGLSetCurrentContext(shared));
        EXPECT_TRUE(glIsTexture(texture)) << "a shared context sees the texture";

        EAGLSystemFramebuffer fb;
        ASSERT_TRUE(EAGLCreateSystemFramebuffer(8, 4, true, &fb));
        glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
        glViewport(0, 0, 8, 4);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        uint8_t pixel[4] = {};
        // Pixel (3, 2) lies inside the 8 by 4 surface, so it must hold the clear colour.
        glReadPixels(3, 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 0);
        EXPECT_EQ(pixel[1], 255);
        EXPECT_EQ(pixel[3], 255);
        // The depth-stencil renderbuffer is the depth and the stencil attachment: stencil
        // masks need the stencil bits.
        for (GLenum attachment : { GLenum(GL_DEPTH_ATTACHMENT), GLenum(GL_STENCIL_ATTACHMENT) })
        {
            GLint name = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            EXPECT_EQ(static_cast<uint32_t>(name), fb.depthRenderbuffer) << "attachment " << attachment;
        }
        GLint stencilBits = 0;
        glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
        EXPECT_EQ(stencilBits, 8);
        const uint64_t before = EAGLGetPresentCount();
        EXPECT_TRUE(EAGLPresentRenderbuffer(shared, &fb));
        EXPECT_EQ(EAGLGetPresentCount(), before + 1);
        // Runs while the context that made the framebuffer is still current, since GL deletes
        // names in the current context.
        EAGLDestroySystemFramebuffer(&fb);
        EXPECT_EQ(fb.framebuffer, 0u);

        EAGLSetCurrentContext(nullptr);
        EXPECT_EQ(EAGLGetCurrentContext(), nullptr);
        EAGLDestroyContext(shared);
        EAGLDestroyContext(main);
    }
}

TEST(EAGL, EntryPointsResolveCoreAndExtensionFunctions)
{
    REQUIRE_EGL();
    EXPECT_NE(EAGLGetProcAddress("glClear"), nullptr);
    EXPECT_NE(EAGLGetProcAddress("glDrawElementsBaseVertex"), nullptr);
}

// Needs no driver: both calls must fail whether or not EGL could be opened.
TEST(EAGL, NoContextMeansNoSystemFramebufferAndNoPresent)
{
    EAGLSetCurrentContext(nullptr);
    EAGLSystemFramebuffer fb;
    EXPECT_FALSE(EAGLCreateSystemFramebuffer(4, 4, false, &fb));
    EXPECT_FALSE(EAGLPresentRenderbuffer(nullptr, &fb));
}
} // namespace
