// Improved gradient noise in the plane (the third coordinate held at 0), with the reference
// permutation and the inputs folded to their absolute values: the noise the detail objects tint
// by, the legacy trees sway by and the script API's Mathf.PerlinNoise maps to 0..1. Stateless;
// any thread.
#pragma once

// About -1..1; 0 at every integer lattice point; PerlinNoise2D(-x, y) = PerlinNoise2D(x, -y) =
// PerlinNoise2D(x, y); repeats every 256 along each axis. A non-finite input reads as 0.
float PerlinNoise2D(float x, float y);
