// WebForm: the fields and attachments of a form post and the body made of them, URL-encoded
// while it holds text fields only and multipart/form-data once an attachment was added, with
// the matching Content-Type header. The four lists grow together, in call order. The multipart
// boundary is 40 letters and digits drawn at construction; when a part's bytes hold it, a new
// one is drawn before a header or body is made, so the receiver never finds it inside a part.
// Main thread.
#pragma once

#include "ScriptApi/Core/StringDictionary.h"
#include "ScriptApi/Web/TextEncoding.h"

#include <cstdint>
#include <vector>

namespace OrvexEngine
{
struct WebForm : ScriptObject
{
    static constexpr size_t kBoundaryLength = 40;

    std::vector<ScriptRef<ScriptArray>> fieldData;
    std::vector<ScriptRef<ScriptString>> fieldNames;
    std::vector<ScriptRef<ScriptString>> fileNames; // null for text fields
    std::vector<ScriptRef<ScriptString>> contentTypes;
    uint8_t boundary[kBoundaryLength];
    bool hasBinary;

    static ScriptRef<WebForm> New();

    void AddField(ScriptString* fieldName, ScriptString* value);
    void AddField(ScriptString* fieldName, ScriptString* value, const TextEncoding* encoding);
    void AddField(ScriptString* fieldName, int32_t value);
    // Null file name and media type are chosen from the contents (PNG or plain data).
    void AddBinary(ScriptString* fieldName, ScriptArray* contents, ScriptString* fileName = nullptr, ScriptString* mimeType = nullptr);

    ScriptRef<StringDictionary> get_headers();
    ScriptRef<ScriptArray> get_data();
    std::vector<uint8_t> GetBody();

    // Draws a fresh boundary.
    void DrawBoundary();
    // Draws again while any part's bytes hold the boundary.
    void EnsureBoundaryAbsentFromParts();
};

void RegisterWebFormClass(ScriptImage* engineImage);
} // namespace OrvexEngine
