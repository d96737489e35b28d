// What the web request and handler bindings share: the handler behind a managed handler object
// and the managed object behind a native handler, with their "already destroyed" texts. Main
// thread.
#pragma once

#include "Runtime/Bindings/BindingsCommon.h"

class DownloadHandler;
class UploadHandler;

namespace webrequestbindings
{
// The native handler in the managed object's first field; null for null or an emptied handle.
DownloadHandler* DownloadHandlerOf(const ScriptObject* managed);
UploadHandler* UploadHandlerOf(const ScriptObject* managed);
// The managed object a native handler holds (with a reference for the caller); null for no
// handler; System.NullReferenceException "<Class> has already been destroyed" when the handler
// lost its managed object.
ScriptObject* ReturnDownloadHandler(DownloadHandler* handler);
ScriptObject* ReturnUploadHandler(UploadHandler* handler);
} // namespace webrequestbindings
