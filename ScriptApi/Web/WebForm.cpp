/*
 * Collects form entries and writes them out as a request body with a matching Content-Type. Each
 * entry is one index across four parallel arrays (field name, file name, data, content type), so
 * they must always grow together. The hasBinary flag, set by AddBinary, switches the whole form
 * from URL-encoded pairs to multipart. The boundary is drawn at creation, and both get_headers and
 * GetBody first make sure that no part contains it, drawing a new one if needed.
 */
#include "ScriptApi/Web/WebForm.h"

#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Web/UrlTranscoder.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace OrvexEngine
{
namespace webform_detail
{
const char kTextPlainPrefix[] = "text/plain; charset=\"";
const char kContentTypeName[] = "Content-Type";
const char kContentTypeHeader[] = "Content-Type: ";
const char kDispositionPrefix[] = "Content-Disposition: form-data; name=\"";
const char kFileNamePrefix[] = "; filename=\"";
const char kPngSuffix[] = ".png";
const char kDataSuffix[] = ".dat";
const char kUrlEncodedType[] = "application/x-www-form-urlencoded";
const char kMultipartPrefix[] = "multipart/form-data; boundary=\"";
const uint8_t kPngSignature[8] = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };

void Append(std::vector<uint8_t>& out, const char* ascii)
{
    out.insert(out.end(), ascii, ascii + std::strlen(ascii));
}

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> Utf8Bytes(const ScriptString* text)
{
    return TextEncoding::UTF8()->Encode(text);
}

// A field or file name as a header parameter: its UTF-8 bytes when they are printable ASCII and
// hold no encoded-word opener, otherwise one encoded word of its Q encoding.
std::vector<uint8_t> HeaderName(const ScriptString* name)
{
    std::vector<uint8_t> bytes = Utf8Bytes(name);
    static const uint8_t kOpener[2] = { '=', '?' };
    const bool opener = std::search(bytes.begin(), bytes.end(), kOpener, kOpener + 2) != bytes.end();
    if (UrlTranscoder::IsSevenBitClean(bytes.data(), bytes.size()) && !opener)
        return bytes;
    // A plain name holding "=?" could be mistaken for an encoded word, so it is encoded as well.
    // The name n, U+00E4, m, e has the UTF-8 bytes 6E C3 A4 6D 65 and becomes
    // =?utf-8?Q?n=C3=A4me?=.
    std::vector<uint8_t> word;
    Append(word, "=?");
    Append(word, TextEncoding::UTF8()->get_WebName().c_str());
    Append(word, "?Q?");
    Append(word, UrlTranscoder::Encode(bytes.data(), bytes.size(), UrlTranscoder::qEscapeChar, UrlTranscoder::qSpaceChar,
                                       UrlTranscoder::qForbidden, true));
    Append(word, "?=");
    return word;
}

// The header lines of entry i, from the Content-Type line to the blank line.
std::vector<uint8_t> PartHeader(const WebForm& form, size_t i)
{
    std::vector<uint8_t> out;
    Append(out, kContentTypeHeader);
    Append(out, Utf8Bytes(form.contentTypes[i].Get()));
    Append(out, "\r\n");
    Append(out, kDispositionPrefix);
    Append(out, HeaderName(form.fieldNames[i].Get()));
    Append(out, "\"");
    // AddField stores a null file name, so text entries get no filename parameter.
    if (form.fileNames[i])
    {
        Append(out, kFileNamePrefix);
        Append(out, HeaderName(form.fileNames[i].Get()));
        Append(out, "\"");
    }
    Append(out, "\r\n\r\n");
    return out;
}

// Looks for the bare boundary, without its leading dashes, at any position. A range shorter than
// the boundary never matches.
bool Holds(const uint8_t* bytes, size_t length, const uint8_t* boundary)
{
    return std::search(bytes, bytes + length, boundary, boundary + WebForm::kBoundaryLength) != bytes + length;
}

ScriptRef<ScriptString> Concat(const char* prefix, const ScriptString* middle, const char* suffix)
{
    std::string text = prefix;
    if (middle != nullptr)
        text += ScriptStringToUtf8(middle);
    text += suffix;
    return ScriptStringNew(text.c_str());
}
} // namespace webform_detail

using namespace webform_detail;

ScriptRef<WebForm> WebForm::New()
{
    ScriptRef<WebForm> form = NewScriptObject<WebForm>();
    form->DrawBoundary();
    return form;
}

void WebForm::DrawBoundary()
{
    // 62 draws onto '0'-'9', 'A'-'Z', 'a'-'z'.
    for (uint8_t& b : boundary)
    {
        // This relies on 110 being excluded. Draws 48..57 stay digits; 58..83 gain 7 and become
        // 65..90 ('A'-'Z'); 84..109 gain 7 and then 6 and become 97..122 ('a'-'z'). The two steps
        // jump the punctuation between the three ranges.
        int32_t v = Random::Range(48, 110);
        if (v >= 58)
        {
            v += 7;
            if (v >= 91)
                v += 6;
        }
        b = uint8_t(v);
    }
}

void WebForm::EnsureBoundaryAbsentFromParts()
{
    if (!hasBinary)
        return;
    // A new boundary has to be tested against every part again, including those the old one had
    // passed, so a clash restarts the scan from the first entry. The header is searched as well
    // because names and content types come from the caller.
    for (bool clash = true; clash;)
    {
        clash = false;
        for (size_t i = 0; i < fieldData.size() && !clash; ++i)
        {
            const std::vector<uint8_t> header = PartHeader(*this, i);
            clash = Holds(header.data(), header.size(), boundary) ||
                    Holds(ByteArrayData(fieldData[i].Get()), ByteArrayLength(fieldData[i].Get()), boundary);
        }
        if (clash)
            DrawBoundary();
    }
}

void WebForm::AddField(ScriptString* fieldName, ScriptString* value)
{
    AddField(fieldName, value, TextEncoding::UTF8());
}

void WebForm::AddField(ScriptString* fieldName, ScriptString* value, const TextEncoding* encoding)
{
    if (encoding == nullptr)
        ScriptRaiseNullReference();
    // Both values are built before the first push, so a null text, which raises in GetBytes,
    // leaves the four arrays equally long.
    ScriptRef<ScriptArray> bytes = encoding->GetBytes(value);
    ScriptRef<ScriptString> type = Concat(kTextPlainPrefix, ScriptStringNew(encoding->get_WebName().c_str()).Get(), "\"");
    fieldNames.emplace_back(fieldName);
    fileNames.emplace_back(nullptr);
    fieldData.push_back(std::move(bytes));
    contentTypes.push_back(std::move(type));
}

void WebForm::AddField(ScriptString* fieldName, int32_t value)
{
    ScriptRef<ScriptString> text = ScriptStringNew(std::to_string(value).c_str());
    AddField(fieldName, text.Get());
}

void WebForm::AddBinary(ScriptString* fieldName, ScriptArray* contents, ScriptString* fileName, ScriptString* mimeType)
{
    hasBinary = true;
    if (contents == nullptr)
        ScriptRaiseNullReference();
    const size_t length = ByteArrayLength(contents);
    // The test needs more than the signature: an array of exactly 8 bytes is never taken for a
    // PNG.
    const bool png = length > 8 && std::memcmp(ByteArrayData(contents), kPngSignature, 8) == 0;
    // Only missing values are filled in. Field "shot" with PNG contents gets "shot.png" and
    // image/png, with other contents "shot.dat" and application/octet-stream; a name or type that
    // was passed in is kept whatever the contents are.
    ScriptRef<ScriptString> file(fileName);
    if (!file)
        file = Concat("", fieldName, png ? kPngSuffix : kDataSuffix);
    ScriptRef<ScriptString> type(mimeType);
    if (!type)
        type = ScriptStringNew(png ? "image/png" : "application/octet-stream");
    fieldNames.emplace_back(fieldName);
    fileNames.push_back(std::move(file));
    fieldData.emplace_back(contents);
    contentTypes.push_back(std::move(type));
}

ScriptRef<StringDictionary> WebForm::get_headers()
{
    ScriptRef<StringDictionary> headers = StringDictionary::New(false);
    ScriptRef<ScriptString> value;
    if (hasBinary)
    {
        // This has to run before the boundary is copied into the header value, as it may replace
        // the boundary.
        EnsureBoundaryAbsentFromParts();
        const std::u16string text = TextEncoding::UTF8()->Decode(boundary, kBoundaryLength);
        ScriptRef<ScriptString> b = ScriptStringNewUtf16(text.data(), text.size());
        value = Concat(kMultipartPrefix, b.Get(), "\"");
    }
    else
        value = ScriptStringNew(kUrlEncodedType);
    headers->set_Item(ScriptStringNew(kContentTypeName).Get(), value.Get());
    return headers;
}

std::vector<uint8_t> WebForm::GetBody()
{
    std::vector<uint8_t> out;
    out.reserve(1024);
    if (!hasBinary)
    {
        // Names are written in UTF-8 whatever encoding the value was added with; the value's
        // stored bytes are escaped directly. Name "a b" with value "1&2" gives a+b=1%262, so an
        // unescaped '&' or '=' is always a separator. Content types are not used in this form.
        for (size_t i = 0; i < fieldData.size(); ++i)
        {
            if (i > 0)
                out.push_back('&');
            Append(out, UrlTranscoder::UrlEncode(Utf8Bytes(fieldNames[i].Get())));
            out.push_back('=');
            Append(out, UrlTranscoder::UrlEncode(ByteArrayData(fieldData[i].Get()), ByteArrayLength(fieldData[i].Get())));
        }
        return out;
    }
    EnsureBoundaryAbsentFromParts();
    for (size_t i = 0; i < fieldData.size(); ++i)
    {
        // The CR LF before the dashes belongs to the delimiter, not to the data before it, so a
        // part may end in any byte. With boundary B, one part gives CR LF, --B, CR LF, header,
        // data, CR LF, --B--, CR LF.
        Append(out, "\r\n--");
        out.insert(out.end(), boundary, boundary + kBoundaryLength);
        Append(out, "\r\n");
        Append(out, PartHeader(*this, i));
        const uint8_t* data = ByteArrayData(fieldData[i].Get());
        out.insert(out.end(), data, data + ByteArrayLength(fieldData[i].Get()));
    }
    Append(out, "\r\n--");
    out.insert(out.end(), boundary, boundary + kBoundaryLength);
    Append(out, "--\r\n");
    return out;
}

ScriptRef<ScriptArray> WebForm::get_data()
{
    return NewByteArray(GetBody());
}

void RegisterWebFormClass(ScriptImage* image)
{
    RegisterScriptClassOf<WebForm>(image, "OrvexEngine", "WebForm", nullptr);
}
} // namespace OrvexEngine
