// OrvexEngine.Sprite: sprites made by scripts from a texture region, and what a sprite tells
// about itself. A region must lie inside the texture: Sprite::Initialize reads the texture's
// pixels there.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace sprite_bindings
{
// Creates sprites from a texture region and reads their properties for scripts. Creation checks
// its input first, then produces the native object, initializes it and hands back its managed
// side; the getters go through Self and the sprite's render data. Structures are returned through
// out pointers, the rest as plain results.
constexpr int32_t kAwakeFromScript = 4;
// Low two bits of the packing settings: packed, but not into a rectangle.
constexpr uint32_t kPackingBits = 3u;
constexpr uint32_t kPackedTight = 1u;

Sprite& Self(const ScriptObject* self) { return *RequireNative<Sprite>(self); }

// Written so that a NaN in any value refuses the region too.
bool RegionInside(const Rectf& rect, int32_t width, int32_t height)
{
    // Both far edges may touch the texture's border. In a 64 wide texture x = 32 with width 32
    // reaches 64 and is accepted, while width 33 reaches 65 and is refused. A region of zero size
    // passes.
    return rect.x >= 0.0f && rect.y >= 0.0f && rect.width >= 0.0f && rect.height >= 0.0f && rect.x + rect.width <= float(width) &&
           rect.y + rect.height <= float(height);
}

ScriptObject* INTERNAL_CALL_Create(ScriptObject* textureObject, const Rectf* rect, const Vector2f* pivot, float pixelsPerUnit, uint32_t extrude,
                                   int32_t meshType, const Vector4f* border)
{
    Texture2D* texture = OptionalNative<Texture2D>(textureObject);
    // A missing or destroyed texture gives a null sprite and no exception, unlike the bad values
    // below.
    if (texture == nullptr)
        return nullptr;
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    // Region and scale are checked before the sprite is produced, so a refusal leaves no half-made
    // object behind.
    if (!RegionInside(*rect, width, height))
        RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", double(rect->x), double(rect->y), double(rect->width),
                               double(rect->height), int(width), int(height));
    // The negated comparison refuses NaN along with zero and negative values; a test for <= 0
    // would let NaN through.
    if (!(pixelsPerUnit > 0.0f))
        RaiseArgumentException("PixelToUnits must be set to a positive non-zero value.");
    Sprite* sprite = Object::Produce<Sprite>(0, kMemBaseObject);
    sprite->ResetToDefaults();
    sprite->AwakeAfterLoad(kAwakeFromScript);
    sprite->Initialize(texture, *rect, *pivot, extrude, uint32_t(meshType), *border, false, pixelsPerUnit, -1.0f, nullptr);
    // The awake before Initialize saw default values; this one sees the texture, region and border
    // in place.
    sprite->AwakeAfterLoad(kAwakeFromScript);
    return ReturnObject(sprite);
}

void INTERNAL_get_rect(ScriptObject* self, Rectf* out) { *out = Self(self).GetRect(); }
float get_pixelsPerUnit(ScriptObject* self) { return Self(self).GetPixelsToUnits(); }
ScriptObject* get_texture(ScriptObject* self) { return ReturnObject(Self(self).GetRenderData().texture); }
ScriptObject* get_associatedAlphaSplitTexture(ScriptObject* self) { return ReturnObject(Self(self).GetRenderData().alphaTexture); }

void INTERNAL_get_textureRect(ScriptObject* self, Rectf* out)
{
    const SpriteRenderData& data = Self(self).GetRenderData();
    // The low two bits are compared as a whole, so other settings do not matter: 5 (binary 101)
    // masks to 1 and raises, while 3 (binary 11) and 0 pass and give the rectangle. A sprite that
    // is not packed can therefore be asked too.
    if ((data.settingsRaw & kPackingBits) == kPackedTight)
        RaiseOrvexException("Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = data.textureRect;
}

int32_t get_packed(ScriptObject* self) { return ReturnBool(Self(self).GetRenderData().IsPacked()); }
void INTERNAL_get_border(ScriptObject* self, Vector4f* out) { *out = Self(self).GetBorder(); }
} // namespace sprite_bindings

void RegisterSpriteBindings()
{
    using namespace sprite_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Sprite::INTERNAL_CALL_Create", INTERNAL_CALL_Create),
        BINDING("OrvexEngine.Sprite::INTERNAL_get_rect", INTERNAL_get_rect),
        BINDING("OrvexEngine.Sprite::get_pixelsPerUnit", get_pixelsPerUnit),
        BINDING("OrvexEngine.Sprite::get_texture", get_texture),
        BINDING("OrvexEngine.Sprite::get_associatedAlphaSplitTexture", get_associatedAlphaSplitTexture),
        BINDING("OrvexEngine.Sprite::INTERNAL_get_textureRect", INTERNAL_get_textureRect),
        BINDING("OrvexEngine.Sprite::get_packed", get_packed),
        BINDING("OrvexEngine.Sprite::INTERNAL_get_border", INTERNAL_get_border),
    };
    RegisterBindingTable(entries);
}
