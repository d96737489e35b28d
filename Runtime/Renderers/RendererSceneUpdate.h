// The renderer scene's per-frame update of world data (player-loop slot 20, before the cameras
// cull): a renderer takes its world matrix and bounds from its transform when it joins the
// scene, and here again once per rendered frame, so that renderers on moving objects (bodies
// the physics writes back, animated or scripted transforms) are culled and drawn where their
// objects are. Every renderer in the scene is refreshed: the transform-change jobs that would
// refresh only the moved ones are not built. Main thread.
#pragma once

// Refreshes the world data of every renderer component in the renderer scene; the matrix it
// had becomes its previous-frame matrix.
void UpdateRendererSceneTransforms();
