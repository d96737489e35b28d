// Small services the engine reaches the platform through: the application's standard folders
// (copies kept for the run), the order of the fallback fonts for Chinese, Japanese and Korean
// text, and the camera-capture interface behind the web-camera texture, which this player
// provides without a camera. The backup-exclusion mark is the core's SetExcludedFromBackup
// (Runtime/Core/LocalFileSystem.h).
#pragma once

// The bundle the application launched from (its "Data" folder holds the content and the
// streaming assets); the program's folder until the launch names one.
const char* BundlePathCString();
// Named once by the launch, on the main thread, before the engine reads any folder.
void SetLaunchBundlePath(const char* path);
const char* DocumentsPathCString();
const char* LibraryPathCString();
const char* CachesPathCString();

// Four font names, most wanted first, chosen once from the preferred language.
const char* const* CJKFallbackFontNames();
// The order for a given preferred language (null: none known).
void ChooseCJKFallbackFontOrder(const char* language, const char* names[4]);

// Camera capture: no device is ever listed and no session ever opens.
struct CameraDeviceInfo;
typedef void (*CameraDeviceCallback)(void* list, const CameraDeviceInfo* device);
void CameraEnumerateDevices(void* list, CameraDeviceCallback callback);
void* CameraStartCapture(void* device, int width, int height, int frameRate, void* captureRecord);
void CameraPlay(void* session);
void CameraPause(void* session);
void CameraStop(void* session);
void CameraFrameSize(void* session, int* width, int* height);
void CameraReadPixels(void* session, void* buffer);
int CameraRotationAngle(void* session);
bool CameraIsMirrored(void* session);
