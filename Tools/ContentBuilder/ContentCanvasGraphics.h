// The canvas UI library's graphics on the content's overlay canvas: "image" lines, a sliced
// Image showing a sprite the builder makes (a frame of one colour around a centre of another),
// or with fill= a radial fill of it; "text" lines, a Text in the built-in font; "rawimage" lines,
// a RawImage of its colour that with mask= also cuts its children to its rect with a Mask; and
// "layout" lines, a VerticalLayoutGroup stacking its children from its top at its padding,
// spacing apart, each as wide as the layout less its padding (the group controls and expands the
// widths) and as high as its own rect (the heights stay the children's). Their lines, the
// sprite's assets and the objects' components; ContentBuilder.cpp places them in the scene.
// Main thread.
#pragma once

#include "Tools/ContentBuilder/ContentBuilder.h"

#include <string>
#include <vector>

class Component;
class Font;
class GameObject;
class Object;
class Sprite;

// The image sprite's texture: a square of this many pixels whose frame, this many wide, is the
// sprite's border on every side (at 100 pixels per unit, the canvas's reference: one texel a
// canvas pixel).
inline constexpr int kContentCanvasImageTexels = 32;
inline constexpr int kContentCanvasImageBorder = 8;

// A text's outline (outline=<colour>): an Outline effect of this many pixels on each axis.
inline constexpr float kContentCanvasTextOutline = 2.0f;

bool IsContentCanvasGraphicKind(SceneObjectDescription::Kind kind);
// The kind a line's first word names ("image", "text", "rawimage", "layout"); false for any
// other word.
bool ParseContentCanvasGraphicKind(const std::string& word, SceneObjectDescription::Kind& kind);
// The line's own properties (parent=, rect= and colour= are every canvas line's, but a layout
// has no colour): an image's centre= colour and fill= amount (0..1: a Radial360 fill, clockwise
// from the bottom), a text's text= (printable ASCII without blanks), size= and outline= colour,
// a raw image's mask=<shown|hidden> (a Mask, showing its own graphic or not) and a layout's
// spacing= and padding= (canvas pixels, 0 or more).
bool ParseContentCanvasGraphicProperty(SceneObjectDescription& object, const std::string& key, const std::string& value,
                                       bool (*parseColour)(const std::string&, ColorRGBA&));
// What a complete line of the kind lacks; empty when it has everything.
std::string CheckContentCanvasGraphic(const SceneObjectDescription& object);
// Whether lines of the kind may name a line of this kind as their parent: the canvas UI
// library's layouts and raw images hold children (a masking raw image cuts them).
bool ContentCanvasGraphicHoldsChildren(SceneObjectDescription::Kind kind);
// The canvas UI library's script class of the kind ("OrvexEngine.UI.Image"), empty for others.
std::string ContentCanvasGraphicScriptClass(SceneObjectDescription::Kind kind);
// The library's class of the line's second behaviour, a mesh effect or a mask
// ("OrvexEngine.UI.Outline" for an outlined text, "OrvexEngine.UI.Mask" for a masking raw
// image), empty when it has none; its behaviour needs a script asset of its own.
std::string ContentCanvasGraphicCompanionScriptClass(const SceneObjectDescription& object);
// An image line's sprite and its texture, both new assets appended to out (texture first);
// null for other lines.
Sprite* MakeContentCanvasImageSprite(const SceneObjectDescription& object, std::vector<Object*>& out);
// On a rect object under the canvas: sizes and places the rect as a quad line's, then adds a
// CanvasRenderer and the graphic (an image of the sprite, a text in the font, a raw image) and
// its companion, or a layout's group alone, appended to components in that order. False with
// the reason when a class is missing.
bool AddContentCanvasGraphic(GameObject& go, const SceneObjectDescription& object, Sprite* sprite, Font* font, std::vector<Component*>& components,
                             std::string* error);
