#include "Runtime/Textures/Textures.h"

#include "Runtime/Textures/Texture2D.h"

void RegisterTextureClasses()
{
    RegisterObjectClass<Texture>("Texture", Texture::kClassID, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<Texture2D>("Texture2D", Texture2D::kClassID);
}
