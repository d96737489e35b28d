#include "Runtime/PlatformLayer/iOS/GameCenter.h"

#include "Platform/GameKit/GameKit.h"
#include "Runtime/PlatformLayer/iOS/Testing/GameCenterTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Bindings/BindingsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace gamecentertest;

// Signing in loads the local player's photo; once the sign-in is reported (on the main thread)
// the user image is a texture of the photo's size in points holding its pixels, or the 76 x 76
// blank image when the player has no photo.
TEST(GameCenterImages, TheUserImageIsThePlayersPhotoOrTheBlankImage)
{
    struct Case
    {
        const char* name;
        bool hasPhoto;
        int32_t width, height;
    };
    const Case cases[] = { { "a photo of 2.7 x 2.2 points", true, 2, 2 }, { "no photo", false, 76, 76 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bindingstest::BindingsScope scope;
        LogCapture quiet;
        gamekit::ResetStandIn();
        ResetGameCenterBridge();
        gamekit::SetLocalPlayer({ "P1", "Ann", false, false });
        if (c.hasPhoto)
            gamekit::SetPlayerPhoto("P1", { 2.7, 2.2, PhotoPNG() });
        GameCenterAuthenticate();
        gamekit::WaitUntilIdle();
        ASSERT_EQ(GameCenterQueuedCallbackCount(), 1u);
        DeliverNextGameCenterCallback();
        const ScriptRef<ScriptObject> image = GameCenterUserImage();
        Texture2D* texture = TextureOf(image.Get());
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        if (c.hasPhoto)
        {
            Color32 pixels[4];
            ASSERT_TRUE(texture->GetPixels32(0, pixels, 4));
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(pixels[i].r, kPhotoPixels[i].r) << i;
                EXPECT_EQ(pixels[i].g, kPhotoPixels[i].g) << i;
                EXPECT_EQ(pixels[i].b, kPhotoPixels[i].b) << i;
            }
        }
        EXPECT_EQ(GameCenterUserImage().Get(), image.Get()) << "kept while signed in";
        ResetGameCenterBridge();
        gamekit::ResetStandIn();
        Object::DestroyAndFree(texture);
    }
}

// Before signing in the user image is a new blank image each time it is asked for.
TEST(GameCenterImages, WithoutSignInTheUserImageIsBlank)
{
    bindingstest::BindingsScope scope;
    gamekit::ResetStandIn();
    ResetGameCenterBridge();
    const ScriptRef<ScriptObject> image = GameCenterUserImage();
    Texture2D* texture = TextureOf(image.Get());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 76);
    EXPECT_EQ(texture->GetDataHeight(), 76);
    ResetGameCenterBridge();
    Object::DestroyAndFree(texture);
}
