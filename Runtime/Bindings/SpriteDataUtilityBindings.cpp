// OrvexEngine.Sprites.DataUtility: a sprite's texture coordinates, padding and least size, as
// the canvas images read them.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Renderers/Sprites/Sprite.h"

namespace spritedatautility_bindings
{
// Gives scripts read access to four values that the native sprite works out itself. Each call
// resolves its receiver through Require, copies one vector to the caller's out pointer and keeps
// no state.
const Sprite& Require(const ScriptObject* sprite) { return *RequireNative<Sprite>(sprite); }

// The result travels through the pointer, which must name storage of the caller. When Require
// raises, nothing has been written there, so the caller's old value must not be taken for a
// result.
void INTERNAL_CALL_GetInnerUV(ScriptObject* sprite, Vector4f* out) { *out = Require(sprite).GetInnerUV(); }
void INTERNAL_CALL_GetOuterUV(ScriptObject* sprite, Vector4f* out) { *out = Require(sprite).GetOuterUV(); }
void INTERNAL_CALL_GetPadding(ScriptObject* sprite, Vector4f* out) { *out = Require(sprite).GetPadding(); }
// (left + right, bottom + top) of the border.
void Internal_GetMinSize(ScriptObject* sprite, Vector2f* out) { *out = Require(sprite).GetMinSize(); }
} // namespace spritedatautility_bindings

void RegisterSpriteDataUtilityBindings()
{
    using namespace spritedatautility_bindings;
    // The strings name the managed methods, so a renamed method needs its entry changed with it.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", INTERNAL_CALL_GetInnerUV),
        BINDING("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV", INTERNAL_CALL_GetOuterUV),
        BINDING("OrvexEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding", INTERNAL_CALL_GetPadding),
        BINDING("OrvexEngine.Sprites.DataUtility::Internal_GetMinSize", Internal_GetMinSize),
    };
    RegisterBindingTable(entries);
}
