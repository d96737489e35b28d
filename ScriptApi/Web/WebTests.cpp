// The web classes from the script side: the URL and Q transcoder, the form bodies, the
// response-header parser and the text encoding of a body, against the engine's request over the
// shell's connection to the local HTTP server.
#include "ScriptApi/Web/UrlTranscoder.h"
#include "ScriptApi/Web/WWW.h"
#include "ScriptApi/Web/WebForm.h"

#include "Classes/OrvexAppController.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <string>
#include <vector>

namespace webtests
{
using namespace scriptapitest;
namespace api = OrvexEngine;

std::string Str(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Str(const ScriptArray* bytes)
{
    const uint8_t* data = api::ByteArrayData(bytes);
    // Built from pointer and length, so zero bytes in the array are kept.
    return std::string(data, data + api::ByteArrayLength(bytes));
}

ScriptRef<ScriptArray> ByteArray(const std::string& bytes)
{
    return api::NewByteArray(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The host with the web request module and the shell's connection to real servers.
class WebScope : public ApiScope
{
public:
    // Unlike the scope of the request tests, this one does not install the module for the script
    // host: no coroutine waits on a WWW here, the tests pump the request themselves.
    WebScope() { InstallWebConnectionCalls(); }
    // Clears the connection functions while m_Module still exists, so that no later test picks
    // them up.
    ~WebScope() { SetWebConnectionFunctions(WebConnectionFunctions()); }

private:
    webrequesttest::WebRequestModuleScope m_Module;
};

ScriptRef<api::WWW> Finished(const std::string& url)
{
    ScriptRef<api::WWW> www = api::WWW::New(Text(url.c_str()).Get());
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function returning void. The
    // WWW is therefore returned even when the pump gave up, and the caller has to check it.
    EXPECT_TRUE(webrequesttest::PumpUntil([&] { return www->get_isDone(); }));
    return www;
}

// The parts of a multipart body between the delimiters of its boundary; empty when it is not
// closed by the final delimiter.
std::vector<std::string> MultipartParts(const std::string& body, const std::string& boundary)
{
    // The leading CR LF belongs to the delimiter, and a form body starts with it even before its
    // first part.
    const std::string delimiter = "\r\n--" + boundary;
    std::vector<std::string> parts;
    size_t at = body.find(delimiter);
    while (at != std::string::npos)
    {
        const size_t start = at + delimiter.size();
        // Two dashes right after the boundary mark the final delimiter; this is the only way out
        // that returns the parts.
        if (body.compare(start, 2, "--") == 0)
            return parts;
        const size_t next = body.find(delimiter, start);
        if (next == std::string::npos)
            break;
        // With a 40-letter boundary the delimiter is 44 bytes long, so the first part begins at
        // 46. If the next delimiter is at 100, the part has 100 - 44 - 2 = 54 bytes.
        parts.push_back(body.substr(start + 2, next - start - 2)); // after the delimiter's CR LF
        at = next;
    }
    // Also drops the parts gathered so far, so a truncated body fails a count check instead of
    // passing with fewer parts.
    return {};
}

std::string BoundaryOf(const std::string& contentType)
{
    const size_t at = contentType.find("boundary=\"");
    if (at == std::string::npos)
        return "";
    // Ten is the length of the searched text, boundary=" with its opening quote; the value runs to
    // the closing quote.
    const size_t start = at + 10;
    return contentType.substr(start, contentType.find('"', start) - start);
}
} // namespace webtests

using namespace webtests;

TEST(ScriptApiWeb, TheTranscoderDecodesEscapesAndSubstitutesAndEncodesWithItsOwnDigits)
{
    struct Case
    {
        const char* input;
        const char* decoded;
    };
    // An escape cut off by the end of the input stays as it is, and one with a bad digit becomes a
    // question mark. In "%%41" the first percent sign takes "%4" as its digits, which gives "?",
    // and the "1" is left over. The control codes 1 and 2 give 1 * 16 + 2 = 0x12.
    const Case decodes[] = {
        { "%41", "A" },         { "a%4", "a%4" }, { "a%", "a%" }, { "%4G", "?" },  { "+", " " },
        { "%2b%2B", "++" },     { "%%41", "?1" }, { "%\x01\x02", "\x12" }, // a code below 16 counts as that digit
        { "x%41%", "xA%" },
    };
    for (const Case& c : decodes)
    {
        SCOPED_TRACE(c.input);
        const std::vector<uint8_t> in = Bytes(c.input);
        EXPECT_EQ(c.decoded, Str(api::UrlTranscoder::Decode(in.data(), in.size(), '%', '+')));
    }

    const std::string raw = "a b\x7F\xC3\xA9%+=_?~";
    const std::vector<uint8_t> in = Bytes(raw);
    // URL form: a space becomes "+", digits are lower case, and "_" and "~" pass unchanged.
    EXPECT_EQ("a+b%7f%c3%a9%25%2b%3d_%3f~", Str(api::UrlTranscoder::UrlEncode(in)));
    // In the Q form "_" stands for a space, so a real underscore has to go as =5F, while "%" and
    // "+" have no special meaning and pass. The last argument gives upper-case digits.
    EXPECT_EQ("a_b=7F=C3=A9%+=3D=5F=3F~",
              Str(api::UrlTranscoder::Encode(in.data(), in.size(), '=', '_', api::UrlTranscoder::qForbidden, true)));
    // Decoding gives back what encoding took, for every byte value.
    std::vector<uint8_t> all(256);
    // Counts in an int, since a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b)
        all[size_t(b)] = uint8_t(b);
    const std::vector<uint8_t> encoded = api::UrlTranscoder::UrlEncode(all);
    EXPECT_EQ(all, api::UrlTranscoder::Decode(encoded.data(), encoded.size(), '%', '+'));
    const std::vector<uint8_t> q = api::UrlTranscoder::Encode(all.data(), all.size(), '=', '_', api::UrlTranscoder::qForbidden, true);
    EXPECT_EQ(all, api::UrlTranscoder::Decode(q.data(), q.size(), '=', '_'));

    // Empty input counts as clean and its pointer may be null. A tab does not, although its code
    // fits in seven bits.
    EXPECT_TRUE(api::UrlTranscoder::IsSevenBitClean(static_cast<const uint8_t*>(nullptr), 0));
    const std::vector<uint8_t> tab = Bytes("a\tb");
    EXPECT_FALSE(api::UrlTranscoder::IsSevenBitClean(tab.data(), tab.size()));
}

TEST(ScriptApiWeb, EscapeAndUnescapeKeepTheirShortCuts)
{
    ApiScope host;
    ScriptRef<ScriptString> plain = Text("no-escapes");
    // Compares addresses, not contents: a text with nothing to decode comes back as the same
    // object.
    EXPECT_EQ(plain.Get(), api::WWW::UnescapeUrl(plain.Get()).Get()) << "the very text";
    EXPECT_EQ(nullptr, api::WWW::UnescapeUrl(nullptr).Get());
    EXPECT_EQ("caf\xC3\xA9 au lait", Utf8(api::WWW::UnescapeUrl(Text("caf%C3%A9+au+lait").Get())));
    const api::TextEncoding* latin1 = api::TextEncoding::GetEncoding("ISO-8859-1");
    ASSERT_NE(nullptr, latin1);
    // In Latin-1 the single byte E9 is the accented letter, which UTF-8 writes as C3 A9; the
    // encoding argument decides how the decoded bytes are read.
    EXPECT_EQ("caf\xC3\xA9", Utf8(api::WWW::UnescapeUrl(Text("caf%e9").Get(), latin1)));
    EXPECT_EQ("caf%e9", Utf8(api::WWW::EscapeUrl(Text("caf\xC3\xA9").Get(), latin1)));
    EXPECT_EQ("a%26b%3dc+d", Utf8(api::WWW::EscapeUrl(Text("a&b=c d").Get())));
    // The empty text is answered before the encoding is looked at, so it gives "" even without
    // one, while "x" without an encoding gives null.
    EXPECT_EQ("", Utf8(api::WWW::EscapeUrl(Text("").Get(), nullptr)));
    EXPECT_EQ(nullptr, api::WWW::EscapeUrl(Text("x").Get(), nullptr).Get());
    EXPECT_EQ(nullptr, api::WWW::EscapeUrl(nullptr).Get());
}

TEST(ScriptApiWeb, ResponseHeadersBecomeUpperCaseKeysWithRepeatsJoinedInOrder)
{
    ApiScope host;
    // Mixes CR LF, LF and a lone CR as line ends; all three have to split lines.
    ScriptRef<api::StringDictionary> headers = api::WWW::ParseResponseHeaders(
        Text("HTTP/1.1 200 OK\r\nSet-Cookie: a\nset-cookie: b\r\nContent-Type: text/plain\rX-Empty: \nbroken line\nX-Colon:no-space\nLast: end").Get());
    struct Row
    {
        const char* key;
        const char* value; // null: absent
    };
    // Lookup ignores case, and the two cookie lines are joined with a comma. "X-Colon:no-space" is
    // absent because a name only ends at a colon followed by a space.
    const Row rows[] = {
        { "STATUS", "HTTP/1.1 200 OK" }, { "SET-COOKIE", "a, b" }, { "set-cookie", "a, b" }, { "CONTENT-TYPE", "text/plain" },
        { "X-EMPTY", "" },               { "X-COLON", nullptr },   { "LAST", "end" },
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.key);
        const ScriptString* value = headers->Find(r.key);
        // Utf8 turns a null string into "<null>", so a missing key is compared as text as well.
        EXPECT_EQ(r.value != nullptr ? r.value : "<null>", Utf8(value));
    }
    // STATUS, SET-COOKIE, CONTENT-TYPE, X-EMPTY and LAST; the line without a colon and the one
    // without a space add nothing.
    EXPECT_EQ(5, headers->get_Count());
    // The dictionary keeps insertion order, and a repeated header stays at the place of its first
    // line.
    EXPECT_EQ("SET-COOKIE", Utf8(headers->KeyAt(1)));
    // The status line counts only as the first line; the engine's block names it itself.
    ScriptRef<api::StringDictionary> late = api::WWW::ParseResponseHeaders(Text("Status: HTTP/1.1 404 not found\nHTTP/1.1 200 OK\n").Get());
    // The HTTP line comes second here and has no colon followed by a space, so it is skipped and
    // the explicit status remains.
    EXPECT_EQ("HTTP/1.1 404 not found", Utf8(late->Find("STATUS")));
    EXPECT_EQ(1, late->get_Count());
    EXPECT_EQ("System.ArgumentException", Catch([] { api::WWW::ParseResponseHeaders(nullptr); }).className);
}

TEST(ScriptApiWeb, TextFormsAreUrlEncodedAndAttachmentsMakeThemMultipart)
{
    ApiScope host;
    ScriptRef<api::WebForm> form = api::WebForm::New();
    EXPECT_EQ("", Str(form->get_data().Get())) << "an empty form has no body";
    form->AddField(Text("a").Get(), 1);
    form->AddField(Text("b").Get(), Text("x y").Get());
    EXPECT_EQ("a=1&b=x+y", Str(form->get_data().Get()));
    EXPECT_EQ("application/x-www-form-urlencoded", Utf8(form->get_headers()->Find("Content-Type")));
    // Index 1 is field "b", since the form's lists run in parallel.
    EXPECT_EQ("text/plain; charset=\"utf-8\"", Utf8(form->contentTypes[1]));

    // The boundary is a plain byte array without a terminating zero, so its length has to be
    // given.
    const std::string boundary(reinterpret_cast<const char*>(form->boundary), api::WebForm::kBoundaryLength);
    for (char c : boundary)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) << boundary;

    struct Attachment
    {
        const char* what;
        std::string bytes;
        const char* fileName;
        const char* type;
        const char* expectedFile;
        const char* expectedType;
    };
    const std::string signature("\x89PNG\r\n\x1A\n", 8);
    // The eight signature bytes alone are not taken for a PNG; one byte more is enough. Without a
    // file name the field name is used with an extension to match, so "sig" becomes "sig.dat" and
    // "img" becomes "img.png".
    const Attachment attachments[] = {
        { "the bare signature is no PNG", signature, nullptr, nullptr, "sig.dat", "application/octet-stream" },
        { "a PNG", signature + "x", nullptr, nullptr, "img.png", "image/png" },
        { "given names", "data", "given.bin", "text/csv", "given.bin", "text/csv" },
    };
    const char* names[] = { "sig", "img", "csv" };
    for (size_t i = 0; i < 3; ++i)
    {
        const Attachment& a = attachments[i];
        SCOPED_TRACE(a.what);
        form->AddBinary(Text(names[i]).Get(), ByteArray(a.bytes).Get(), a.fileName ? Text(a.fileName).Get() : nullptr,
                        a.type ? Text(a.type).Get() : nullptr);
        EXPECT_EQ(a.expectedFile, Utf8(form->fileNames.back()));
        EXPECT_EQ(a.expectedType, Utf8(form->contentTypes.back()));
    }
    const std::string type = Utf8(form->get_headers()->Find("Content-Type"));
    // None of the attachments holds the boundary, so the one read before they were added is still
    // in use.
    EXPECT_EQ("multipart/form-data; boundary=\"" + boundary + "\"", type);
    const std::string body = Str(form->get_data().Get());
    // Fields added while the form was still URL-encoded now go out as parts too, in front of the
    // attachments.
    EXPECT_EQ(0u, body.find("\r\n--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1"));
    const std::vector<std::string> parts = MultipartParts(body, boundary);
    // Two text fields and three attachments in call order, which puts the PNG at index 3.
    ASSERT_EQ(5u, parts.size());
    EXPECT_EQ("Content-Type: image/png\r\nContent-Disposition: form-data; name=\"img\"; filename=\"img.png\"\r\n\r\n" + signature + "x", parts[3]);
    // The closing line is CR LF and two dashes, the boundary, then two dashes and CR LF: eight
    // bytes besides the boundary. Finding it at that distance from the end proves that nothing
    // follows it.
    EXPECT_EQ(body.size() - boundary.size() - 8, body.rfind("\r\n--" + boundary + "--\r\n"));

    // Names outside printable ASCII, or holding an encoded-word opener, go as encoded words.
    ScriptRef<api::WebForm> named = api::WebForm::New();
    named->AddBinary(Text("caf\xC3\xA9 bar").Get(), ByteArray("1").Get(), Text("a=?b").Get(), nullptr);
    const std::string namedBody = Str(named->get_data().Get());
    // The space turns into "_", the accented letter into its two UTF-8 bytes, and "=?" into =3D=3F
    // so that it cannot open an encoded word of its own.
    EXPECT_NE(std::string::npos, namedBody.find("name=\"=?utf-8?Q?caf=C3=A9_bar?=\"; filename=\"=?utf-8?Q?a=3D=3Fb?=\""));

    // Null contents: the form is multipart from then on, and nothing was added.
    ScriptRef<api::WebForm> broken = api::WebForm::New();
    broken->AddField(Text("k").Get(), Text("v").Get());
    EXPECT_EQ("System.NullReferenceException", Catch([&] { broken->AddBinary(Text("f").Get(), nullptr); }).className);
    EXPECT_TRUE(broken->hasBinary);
    EXPECT_EQ(1u, broken->fieldData.size());
    // Only the start is compared, because the boundary after it is random.
    EXPECT_EQ(0u, Utf8(broken->get_headers()->Find("Content-Type")).find("multipart/form-data"));
}

TEST(ScriptApiWeb, AnAttachmentHoldingTheBoundaryGetsAFreshOneAndTheServerReadsEveryPart)
{
    WebScope host;
    testing_http::HttpFixture server;
    std::vector<std::string> received;
    server.Handle("/form", [&received](const testing_http::HttpRequest& request) {
        // Splits the body by the boundary named in the request's own header, as a real receiver
        // would, so header and body have to agree.
        received = MultipartParts(request.body, BoundaryOf(request.Header("Content-Type")));
        testing_http::HttpResponse response;
        response.body = std::to_string(received.size());
        return response;
    });
    ScriptRef<api::WebForm> form = api::WebForm::New();
    // Copied now, because drawing a new boundary overwrites these bytes in place.
    const std::string first(reinterpret_cast<const char*>(form->boundary), api::WebForm::kBoundaryLength);
    form->AddField(Text("player").Get(), Text("ann").Get());
    // A body taken from an earlier post of this very form: it holds the boundary text.
    const std::string echoed = "before\r\n--" + first + "\r\nafter";
    // With the old boundary the receiver would cut this attachment at the embedded delimiter and
    // count three parts instead of two.
    form->AddBinary(Text("upload").Get(), ByteArray(echoed).Get(), Text("saved.txt").Get(), Text("text/plain").Get());

    // Making the WWW reads the form's headers and body, and that is when the clash is found and a
    // new boundary drawn.
    ScriptRef<api::WWW> www = api::WWW::New(Text(server.Url("/form").c_str()).Get(), form.Get());
    ASSERT_TRUE(webrequesttest::PumpUntil([&] { return www->get_isDone(); }));
    const std::string now(reinterpret_cast<const char*>(form->boundary), api::WebForm::kBoundaryLength);
    EXPECT_NE(first, now);
    EXPECT_EQ("2", Utf8(www->get_text()));
    ASSERT_EQ(2u, received.size());
    // The blank line before it ends the part's headers, so the match covers the attachment from
    // its first byte.
    EXPECT_NE(std::string::npos, received[1].find("\r\n\r\n" + echoed)) << "the attachment arrived whole";
    ASSERT_EQ(1u, server.Requests().size());
    EXPECT_EQ("POST", server.Requests()[0].method);
}

TEST(ScriptApiWeb, TheBodyIsReadInTheDeclaredCharsetOrAsUtf8WithOneLogLine)
{
    WebScope host;
    testing_http::HttpFixture server;
    struct Case
    {
        const char* path;
        const char* contentType; // null: none
        std::string body;
        const char* text;
        const char* logged; // null: nothing logged
    };
    // The explicit length 6 keeps the zero bytes of the UTF-16 body behind its byte order mark. A
    // name in single quotes is not recognised: the body is read as UTF-8 and one line is logged. A
    // missing charset also means UTF-8, but without a log line.
    const Case cases[] = {
        { "/latin1", "text/html; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9", nullptr },
        { "/utf16", "text/html; charset=\"utf-16\"", std::string("\xFF\xFE" "h\0i\0", 6), "hi", nullptr },
        { "/quoted", "text/html; charset='iso-8859-1'; x", "caf\xC3\xA9", "caf\xC3\xA9", "Unsupported encoding: 'iso-8859-1''" },
        { "/none", nullptr, "caf\xC3\xA9", "caf\xC3\xA9", nullptr },
        { "/nocharset", "text/html; level=1", "a", "a", nullptr },
    };
    for (const Case& c : cases)
    {
        // Captures a copy of the case, so each path answers with its own row.
        server.Handle(c.path, [c](const testing_http::HttpRequest&) {
            testing_http::HttpResponse response;
            if (c.contentType != nullptr)
                response.headers = std::string("Content-Type: ") + c.contentType + "\r\n";
            // The two spellings of the cookie header go out with every answer, so the joining of
            // repeats is checked on real responses too.
            response.headers += "Set-Cookie: a\r\nset-cookie: b\r\n";
            response.body = c.body;
            return response;
        });
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        ScriptRef<api::WWW> www = Finished(server.Url(c.path));
        ASSERT_EQ(nullptr, www->get_error().Get()) << Utf8(www->get_error());
        // Starts after the transfer has ended, so only what get_text logs is counted.
        LogCapture log;
        EXPECT_EQ(c.text, Utf8(www->get_text()));
        EXPECT_EQ(c.logged != nullptr ? 1u : 0u, log.Entries().size());
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        ScriptRef<api::StringDictionary> headers = www->get_responseHeaders();
        EXPECT_EQ("a, b", Utf8(headers->Find("SET-COOKIE")));
        EXPECT_EQ(0u, Utf8(headers->Find("STATUS")).find("HTTP/1.1 200"));
    }
}

TEST(ScriptApiWeb, HeadersAndTextWaitForTheEndOfTheRequest)
{
    WebScope host;
    testing_http::HttpFixture server;
    // Nothing pumps this request, so it is still unfinished when both getters are called.
    ScriptRef<api::WWW> www = api::WWW::New(Text(server.Url("/silent").c_str()).Get());
    const Raised headers = Catch([&] { www->get_responseHeaders(); });
    const Raised text = Catch([&] { www->get_text(); });
    EXPECT_EQ("OrvexEngine.OrvexException", headers.className);
    EXPECT_EQ("OrvexEngine.OrvexException", text.className);
    // The messages have to differ, so that a script can tell which of the two was read too early.
    EXPECT_NE(headers.message, text.message);
    www->Dispose();
    // Once disposed, even the done flag raises instead of answering false.
    EXPECT_EQ("System.NullReferenceException", Catch([&] { www->get_isDone(); }).className);
}

TEST(ScriptApiWeb, AFormWithoutFieldsIsSentAsAGetWithItsContentType)
{
    WebScope host;
    testing_http::HttpFixture server;
    ScriptRef<api::WebForm> form = api::WebForm::New();
    ScriptRef<api::StringDictionary> extra = api::StringDictionary::New();
    ScriptRef<api::WWW> www = api::WWW::New(Text(server.Url("/echo").c_str()).Get(), form.Get());
    ASSERT_TRUE(webrequesttest::PumpUntil([&] { return www->get_isDone(); }));
    ASSERT_EQ(1u, server.Requests().size());
    // With no fields there is no body to post, so the method falls back to GET, but the form's
    // headers are still sent.
    EXPECT_EQ("GET", server.Requests()[0].method);
    EXPECT_EQ("application/x-www-form-urlencoded", server.Requests()[0].Header("Content-Type"));
    EXPECT_TRUE(server.Requests()[0].HasHeader("X-Orvex-Version"));
    EXPECT_EQ(nullptr, api::WWW::FlattenHeaders(nullptr).Get());
    extra->set_Item(Text("A").Get(), Text("1").Get());
    extra->set_Item(Text("B").Get(), Text("2").Get());
    ScriptRef<ScriptArray> flat = api::WWW::FlattenHeaders(extra.Get());
    // Names and values alternate in insertion order: A, 1, B, 2. The second name is therefore at
    // index 2 and its value at 3.
    ASSERT_EQ(4u, ScriptArrayLength(flat.Get()));
    EXPECT_EQ("B", Utf8(flat->At<ScriptString*>(2)));
    EXPECT_EQ("2", Utf8(flat->At<ScriptString*>(3)));
}
