// Improved gradient noise in the plane (the third coordinate held at 0), with the reference
// permutation: the noise the terrain tools sample and the script API's Mathf.PerlinNoise maps to
// 0..1. Stateless; any thread.
#pragma once

// About -1..1; 0 at every integer lattice point.
float ImprovedNoise2D(float x, float y);
