#include "Runtime/Textures/Textures.h"

#include "Runtime/Textures/Texture2D.h"

#include "Runtime/Core/DynamicArray.h"

void RegisterTextureClasses()
{
    RegisterObjectClass<Texture>("Texture", Texture::kClassID, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<Texture2D>("Texture2D", Texture2D::kClassID);
}

void ReloadAllTextures(int unload, int reload, int /*flags*/)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(Texture2D::GetTypeStatic(), textures, true);
    if (unload)
        for (Object* object : textures)
            static_cast<Texture2D*>(object)->UnloadFromGfxDevice();
    if (reload)
        for (Object* object : textures)
        {
            Texture2D* texture = static_cast<Texture2D*>(object);
            if (texture->HasPixelData())
                texture->UploadTexture(false);
        }
}
