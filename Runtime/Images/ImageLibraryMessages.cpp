#include "Runtime/Images/ImageLibraryMessages.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"

#include <png.h>

#include <cstdio>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

void PngErrorToLog(png_struct_def* png, const char* message)
{
    ErrorString(FormatString("PNG error: %s", message != nullptr ? message : "").c_str());
    png_longjmp(png, 1);
}

void PngWarningToLog(png_struct_def*, const char* message)
{
    WarningString(FormatString("PNG warning: %s", message != nullptr ? message : "").c_str());
}

namespace imagelibrarymessages_detail
{
// The library's output-message routine: every message that reaches it without an error exit is a
// warning (the first corrupt-data warning of each image; trace messages stay off by default).
void JpegWarningToLog(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    WarningString(FormatString("JPEG warning: %s", text).c_str());
}
} // namespace imagelibrarymessages_detail

jpeg_error_mgr* InitJpegErrorManager(jpeg_error_mgr* manager, void (*errorExit)(jpeg_common_struct*))
{
    jpeg_error_mgr* standard = jpeg_std_error(manager);
    standard->error_exit = errorExit;
    standard->output_message = &imagelibrarymessages_detail::JpegWarningToLog;
    return standard;
}

void LogJpegError(jpeg_common_struct* info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ErrorString(FormatString("JPEG error: %s", text).c_str());
}
