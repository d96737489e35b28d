// SpriteState: the sprites a selectable's sprite-swap transition shows while highlighted, pressed
// or disabled (the normal state shows the image's own sprite). A value record compared by
// engine equality of its sprites. Main thread.
#pragma once

#include "ScriptApi/Rendering/Texture.h"

namespace OrvexEngine::UI
{
struct SpriteState
{
    ScriptRef<Sprite> m_HighlightedSprite;
    ScriptRef<Sprite> m_PressedSprite;
    ScriptRef<Sprite> m_DisabledSprite;

    ScriptRef<Sprite> get_highlightedSprite() const { return m_HighlightedSprite; }
    void set_highlightedSprite(Sprite* value) { m_HighlightedSprite = ScriptRef<Sprite>(value); }
    ScriptRef<Sprite> get_pressedSprite() const { return m_PressedSprite; }
    void set_pressedSprite(Sprite* value) { m_PressedSprite = ScriptRef<Sprite>(value); }
    ScriptRef<Sprite> get_disabledSprite() const { return m_DisabledSprite; }
    void set_disabledSprite(Sprite* value) { m_DisabledSprite = ScriptRef<Sprite>(value); }

    // Engine equality, pair by pair: a destroyed sprite equals null, so a state whose sprite died
    // equals one that never had it.
    bool operator==(const SpriteState& other) const
    {
        return Object::CompareObjects(m_HighlightedSprite.Get(), other.m_HighlightedSprite.Get()) &&
               Object::CompareObjects(m_PressedSprite.Get(), other.m_PressedSprite.Get()) &&
               Object::CompareObjects(m_DisabledSprite.Get(), other.m_DisabledSprite.Get());
    }
};
} // namespace OrvexEngine::UI
