// The PNG and JPEG libraries' error and warning messages routed into the engine log (errors as
// errors, warnings as warnings) instead of the libraries' own printing to standard error. The
// error hooks never return: they leave through each library's long-jump error return. Private to
// the images library's decoders and encoders; any thread.
#pragma once

struct png_struct_def;
struct jpeg_common_struct;
struct jpeg_error_mgr;

// For png_create_read_struct / png_create_write_struct. The error hook logs, then jumps to the
// png_jmpbuf the caller set up.
[[noreturn]] void PngErrorToLog(png_struct_def* png, const char* message);
void PngWarningToLog(png_struct_def* png, const char* message);

// The library's standard error manager, with warnings logged; errorExit must log (through
// LogJpegError) and long-jump back to the caller.
jpeg_error_mgr* InitJpegErrorManager(jpeg_error_mgr* manager, void (*errorExit)(jpeg_common_struct*));
// The message the library holds for its current error, logged as an error.
void LogJpegError(jpeg_common_struct* info);
