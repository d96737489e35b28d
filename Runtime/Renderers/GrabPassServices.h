// The grab passes' view of the cameras and the temporary render textures (GrabPassServices of
// the shading library), installed at start-up. Main thread.
#pragma once

void InstallGrabPassServices();
