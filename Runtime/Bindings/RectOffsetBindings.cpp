// OrvexEngine.RectOffset: a script object that owns four native integer margins in its first field.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"

namespace rectoffset_bindings
{
// Keeps four margins in a native block that a script object owns through its native pointer field.
// Init allocates the block and Cleanup frees it; the accessors and Remove in between reach it
// through one helper that requires the pointer. Init therefore has to come before them, and
// Cleanup last.
struct RectOffset
{
    // The setters store negative margins as given, and Remove then enlarges the rect.
    int32_t left, right, top, bottom;
};

// The reference points into the block and dies when Init or Cleanup runs on the same object, as
// both delete it.
RectOffset& Offsets(ScriptObject* self) { return *RequireNativePointer<RectOffset>(self); }

void Init(ScriptObject* self)
{
    // Has to come first, because the next line already reads a field of self.
    CheckNullReference(self);
    // A repeated Init frees the earlier block before replacing it; deleting null has no effect.
    delete static_cast<RectOffset*>(GetNativePointerField(self));
    SetNativePointerField(self, new RectOffset{ 0, 0, 0, 0 });
}

// Clears the field too: a second Cleanup, or a call after it, must not reach freed memory.
void Cleanup(ScriptObject* self)
{
    // Unlike Init, a null receiver is ignored here.
    if (self == nullptr)
        return;
    delete static_cast<RectOffset*>(GetNativePointerField(self));
    SetNativePointerField(self, nullptr);
}

int32_t get_left(ScriptObject* self) { return Offsets(self).left; }
void set_left(ScriptObject* self, int32_t v) { Offsets(self).left = v; }
int32_t get_right(ScriptObject* self) { return Offsets(self).right; }
void set_right(ScriptObject* self, int32_t v) { Offsets(self).right = v; }
int32_t get_top(ScriptObject* self) { return Offsets(self).top; }
void set_top(ScriptObject* self, int32_t v) { Offsets(self).top = v; }
int32_t get_bottom(ScriptObject* self) { return Offsets(self).bottom; }
void set_bottom(ScriptObject* self, int32_t v) { Offsets(self).bottom = v; }
// Summed on each call, not stored: left 3 and right 5 give 8.
int32_t get_horizontal(ScriptObject* self) { return Offsets(self).left + Offsets(self).right; }
int32_t get_vertical(ScriptObject* self) { return Offsets(self).top + Offsets(self).bottom; }

void Remove(ScriptObject* self, const ScriptRect* rect, ScriptRect* out)
{
    // With left 1, right 2, top 3, bottom 4, the rect (10, 20, 100, 50) becomes (11, 23, 97, 43).
    // The result is complete before it is assigned, so out may point at rect.
    const RectOffset& o = Offsets(self);
    *out = ScriptRect{ rect->x + float(o.left), rect->y + float(o.top), rect->width - float(o.left) - float(o.right),
                       rect->height - float(o.top) - float(o.bottom) };
}
} // namespace rectoffset_bindings

void RegisterRectOffsetBindings()
{
    using namespace rectoffset_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.RectOffset::Init", Init),
        BINDING("OrvexEngine.RectOffset::Cleanup", Cleanup),
        BINDING("OrvexEngine.RectOffset::get_left", get_left),
        BINDING("OrvexEngine.RectOffset::set_left", set_left),
        BINDING("OrvexEngine.RectOffset::get_right", get_right),
        BINDING("OrvexEngine.RectOffset::set_right", set_right),
        BINDING("OrvexEngine.RectOffset::get_top", get_top),
        BINDING("OrvexEngine.RectOffset::set_top", set_top),
        BINDING("OrvexEngine.RectOffset::get_bottom", get_bottom),
        BINDING("OrvexEngine.RectOffset::set_bottom", set_bottom),
        BINDING("OrvexEngine.RectOffset::get_horizontal", get_horizontal),
        BINDING("OrvexEngine.RectOffset::get_vertical", get_vertical),
        BINDING("OrvexEngine.RectOffset::INTERNAL_CALL_Remove", Remove),
    };
    RegisterBindingTable(entries);
}
