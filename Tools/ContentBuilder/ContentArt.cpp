/*
 * Turns a text manifest of SVG drawings into the game's images. ReadContentArtKit loads the
 * manifest and the SVG text into a kit, PackContentArtKit gives the atlas sprites their places,
 * and RenderContentArtKit rasterises the sprites and copies them there, so they must run in that
 * order. Sprites point to their atlas by index, with -1 for a texture of its own. Plain files skip
 * packing and go straight to PNG through WriteContentArtFile. Both drawing routes share DrawSvg,
 * and failures come back as false with a reason.
 */
#include "Tools/ContentBuilder/ContentArt.h"

#include "Tools/ContentBuilder/ContentText.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <sstream>

namespace contentart_detail
{
using contenttext::Fail;


// Numbers of a size or a border: none below zero.
bool ParseUnsignedNumbers(const std::string& text, float* out, size_t count)
{
    // The numbers are parsed into out before their signs are checked, so after a false return out
    // may already hold the refused values.
    if (!contenttext::ParseNumberList(text, out, count))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (out[i] < 0.0f)
            return false;
    return true;
}

// Accepts whole sizes from 1 to 4096 on both sides: 64.5 is refused because it turns into 64 as an
// int. The range is tested before the conversion, since converting a float too large for an int is
// undefined. On failure width and height keep their values, which the manifest reader relies on to
// notice a missing size.
bool ParseSize(const std::string& text, int& width, int& height)
{
    float size[2] = { 0, 0 };
    if (!ParseUnsignedNumbers(text, size, 2) || size[0] < 1 || size[1] < 1 || size[0] > 4096 || size[1] > 4096 || size[0] != float(int(size[0])) ||
        size[1] != float(int(size[1])))
        return false;
    width = int(size[0]);
    height = int(size[1]);
    return true;
}

// The value of the first `name="..."` attribute at or after `from`; empty when there is none.
std::string Attribute(const std::string& svg, const char* name, size_t from)
{
    // The leading space keeps a short name from matching the end of a longer one: looking for d
    // must not stop at id="...". An attribute is therefore found only after a space and with
    // double quotes.
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = svg.find(key, from);
    if (at == std::string::npos)
        return std::string();
    const size_t start = at + key.size();
    const size_t end = svg.find('"', start);
    // A value whose closing quote is missing counts as absent.
    return end == std::string::npos ? std::string() : svg.substr(start, end - start);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again and the loop ends. The searched text must not be empty, because an empty
// string is found at every position.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with)
{
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The suits in the card records' order, with their files beside the face template.
constexpr const char* kSuitFiles[4] = { "Clubs.svg", "Diamonds.svg", "Hearts.svg", "Spades.svg" };
// Indexed by rank - 1: rank 1 is the two, rank 10 the jack and rank 13 the ace.
constexpr const char* kRankTexts[13] = { "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A" };

// Keeps the trailing slash so that a file name can be appended directly: "Cards/Face.svg" gives
// "Cards/", and a bare "Face.svg" gives an empty string, meaning the same folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Fills the deck's entries: 52 faces from the template (rank text, suit outline and colour, and
// which of the pip or court groups shows), then the back, all in the current atlas.
bool AddDeck(ContentArtKit& kit, const std::string& folder, const std::string& face, const std::string& back, int width, int height, int atlas,
             std::string& why)
{
    std::string faceTemplate;
    if (!contenttext::ReadWholeFile(kit.folder + face, faceTemplate))
    {
        why = "cannot read the face template " + face;
        return false;
    }
    for (int suit = 1; suit <= 4; ++suit)
    {
        // The suit files have fixed names and are looked for in the face template's folder, so a
        // deck line does not list them.
        const std::string suitFile = FolderOf(face) + kSuitFiles[suit - 1];
        std::string suitSvg;
        if (!contenttext::ReadWholeFile(kit.folder + suitFile, suitSvg))
        {
            why = "cannot read the suit " + suitFile;
            return false;
        }
        // Only the first path of a suit drawing is used. Its outline and colour are pasted into
        // the template, so a suit made of several shapes would lose the others.
        const size_t path = suitSvg.find("<path");
        const std::string outline = path == std::string::npos ? std::string() : Attribute(suitSvg, "d", path);
        const std::string fill = path == std::string::npos ? std::string() : Attribute(suitSvg, "fill", path);
        if (outline.empty() || fill.empty())
        {
            why = "the suit " + suitFile + " has no <path> with a d and a fill";
            return false;
        }
        for (int rank = 1; rank <= 13; ++rank)
        {
            ContentArtSprite card;
            card.path = ContentArtCardPath(folder, suit, rank);
            // The template counts as the card's source, so its relative references resolve from
            // the template's folder and drawing errors name that file.
            card.source = face;
            card.svg = faceTemplate;
            // Jack, queen and king are court cards, while the ace at rank 13 is drawn as a pip
            // card. For rank 11 the text is Q, the court group gets "inline" and the pip group
            // "none", so one template serves both layouts.
            const bool court = rank >= 10 && rank <= 12;
            ReplaceAll(card.svg, "{{RANK}}", kRankTexts[rank - 1]);
            ReplaceAll(card.svg, "{{SUIT}}", outline);
            ReplaceAll(card.svg, "{{FILL}}", fill);
            ReplaceAll(card.svg, "{{COURT}}", court ? "inline" : "none");
            ReplaceAll(card.svg, "{{PIP}}", court ? "none" : "inline");
            card.width = width;
            card.height = height;
            card.atlas = atlas;
            // Cards are added as they are made. If a later suit cannot be read, the earlier ones
            // stay in the kit, which is acceptable because the caller then fails the whole read.
            kit.sprites.push_back(card);
        }
    }
    ContentArtSprite backSprite;
    backSprite.path = folder + "/Back";
    backSprite.source = back;
    backSprite.width = width;
    backSprite.height = height;
    backSprite.atlas = atlas;
    // Pushed last and without its SVG text: the caller reads the back's file and stores it in the
    // last sprite of the kit. Adding anything after this would put that text in the wrong sprite.
    kit.sprites.push_back(backSprite);
    return true;
}

// Gives the transparent pixels next to drawn ones the average colour of those neighbours, a few
// rings out, keeping their alpha at 0: bilinear filtering at a sprite's edge then mixes in its own
// colour rather than black.
void BleedEdges(ContentArtImage& image, int rings)
{
    const int w = image.width, h = image.height;
    // One flag per pixel telling whether it has a colour to pass on. It starts with the pixels
    // that are not fully transparent and grows by one ring per pass.
    std::vector<uint8_t> known(size_t(w) * size_t(h));
    for (size_t i = 0; i < known.size(); ++i)
        known[i] = image.rgba[i * 4 + 3] != 0;
    for (int ring = 0; ring < rings; ++ring)
    {
        // New pixels are marked in a copy, so a pass reads only colours known before it began.
        // Marking them in place would let a colour run right and down across the image in a single
        // pass.
        std::vector<uint8_t> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                if (known[i])
                    continue;
                // Averages the known pixels among the eight neighbours, leaving out those beyond
                // the image. Two neighbours with red 200 and 100 give 150, and fractions are
                // dropped.
                int sum[3] = { 0, 0, 0 }, count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !known[size_t(ny) * size_t(w) + size_t(nx)])
                            continue;
                        const uint8_t* p = &image.rgba[(size_t(ny) * size_t(w) + size_t(nx)) * 4];
                        for (int c = 0; c < 3; ++c)
                            sum[c] += p[c];
                        ++count;
                    }
                // Nothing known next to it yet. A later ring may reach this pixel, otherwise it
                // stays as it was.
                if (count == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    image.rgba[i * 4 + size_t(c)] = uint8_t(sum[c] / count);
                next[i] = 1;
            }
        known.swap(next);
    }
}
} // namespace contentart_detail

using namespace contentart_detail;

// Compares full paths one by one. The pointer refers into the sprites vector, so adding a sprite
// may invalidate it. Null means that no sprite has that path.
const ContentArtSprite* ContentArtKit::Find(const std::string& path) const
{
    for (const ContentArtSprite& sprite : sprites)
        if (sprite.path == path)
            return &sprite;
    return nullptr;
}

// The one place that forms a card's sprite path, with suit and rank counted from 1: folder
// "Cards", suit 4 and rank 13 give "Cards/Card_4_13".
std::string ContentArtCardPath(const std::string& folder, int suit, int rank)
{
    return folder + "/Card_" + std::to_string(suit) + "_" + std::to_string(rank);
}

bool ReadContentArtKit(const std::string& manifestPath, ContentArtKit& kit, std::string* error)
{
    // Starts from an empty kit, so nothing of an earlier read survives. After a failure the kit
    // holds whatever came before the bad line and should not be used.
    kit = ContentArtKit();
    // Absolute: the rasteriser resolves an SVG's own references from a file address.
    std::error_code ignored;
    // The error code overload keeps a path problem from throwing here; an unreadable manifest is
    // reported by the read that follows.
    kit.folder = FolderOf(std::filesystem::absolute(manifestPath, ignored).lexically_normal().string());
    std::string text;
    if (!contenttext::ReadWholeFile(manifestPath, text))
        return Fail(error, "cannot read " + manifestPath);
    std::stringstream lines(text);
    int number = 0;
    // Index of the latest atlas line, or -1 before the first. Sprites and decks go into the atlas
    // most recently declared, so the order of manifest lines matters.
    int atlas = -1;
    for (std::string raw; std::getline(lines, raw);)
    {
        // Counted before blank lines are skipped, so that the number in an error matches the line
        // in the file.
        ++number;
        const std::string line = contenttext::ContentLine(raw);
        if (line.empty())
            continue;
        std::vector<std::string> words;
        std::string why;
        if (!contenttext::SplitWords(line, words, why) || words.size() < 2)
            return Fail(error, manifestPath + " line " + std::to_string(number) + ": " + (why.empty() ? "a kind and a name" : why));
        const std::string& kind = words[0];
        std::string source, face, back;
        int width = 0, height = 0;
        float border[4] = { 0, 0, 0, 0 };
        for (size_t i = 2; i < words.size() && why.empty(); ++i)
        {
            const size_t equals = words[i].find('=');
            // For a word without '=' the key is the whole word and the value is empty, so a bare
            // "source" ends up as a bad property below.
            const std::string key = words[i].substr(0, equals), value = equals == std::string::npos ? std::string() : words[i].substr(equals + 1);
            // A size that does not parse falls through the remaining tests to the bad property
            // message. The same happens to a border on anything but a sprite.
            if (key == "size" && ParseSize(value, width, height))
                continue;
            if (key == "border" && kind == "sprite" && ParseUnsignedNumbers(value, border, 4))
                continue;
            if (key == "source" && (kind == "sprite" || kind == "texture" || kind == "file") && !value.empty())
                source = value;
            else if (key == "face" && kind == "deck" && !value.empty())
                face = value;
            else if (key == "back" && kind == "deck" && !value.empty())
                back = value;
            else
                why = "bad property \"" + words[i] + "\"";
        }
        // A parsed width is at least 1, so 0 can only mean that no size was given. This is tested
        // before the kind, so an unknown kind without a size is reported as missing its size.
        if (why.empty() && width == 0)
            why = "no size=";
        if (why.empty() && kind == "atlas")
        {
            kit.atlases.push_back({ words[1], width, height });
            atlas = int(kit.atlases.size()) - 1;
        }
        else if (why.empty() && (kind == "sprite" || kind == "texture"))
        {
            ContentArtSprite sprite;
            sprite.path = words[1];
            sprite.source = source;
            sprite.width = width;
            sprite.height = height;
            std::copy(border, border + 4, sprite.border);
            // A texture keeps -1 even after an atlas line, which makes the packer pass over it and
            // the renderer give it an image of its own.
            sprite.atlas = kind == "sprite" ? atlas : -1;
            // The first failing test sets the reason and the sprite is added only when none does.
            // Border values 0 and 2 share the width and 1 and 3 the height: on a sprite 20 wide,
            // 12 and 12 are refused and 10 and 10 just fit. The duplicate test also sees the cards
            // of decks listed earlier.
            if (source.empty())
                why = "no source=";
            else if (kind == "sprite" && atlas < 0)
                why = "a sprite before any atlas line";
            else if (border[0] + border[2] > float(width) || border[1] + border[3] > float(height))
                why = "the border is wider than the sprite";
            else if (kit.Find(sprite.path) != nullptr)
                why = "a second " + sprite.path;
            else if (!contenttext::ReadWholeFile(kit.folder + source, sprite.svg))
                why = "cannot read " + source;
            else
                kit.sprites.push_back(sprite);
        }
        else if (why.empty() && kind == "file")
        {
            ContentArtFile file;
            file.path = words[1];
            file.source = source;
            file.width = width;
            file.height = height;
            // The path is joined to the data folder when the file is written, so an absolute one
            // or one that steps upward is refused. The test looks for two dots anywhere, so a name
            // such as "a..b.png" is refused as well.
            const bool outside = file.path.empty() || file.path[0] == '/' || file.path.find("..") != std::string::npos;
            if (source.empty())
                why = "no source=";
            else if (outside)
                why = "a file path must lie inside the data folder";
            else if (!contenttext::ReadWholeFile(kit.folder + source, file.svg))
                why = "cannot read " + source;
            else
                kit.files.push_back(file);
        }
        else if (why.empty() && kind == "deck")
        {
            if (face.empty() || back.empty())
                why = "a deck needs face= and back=";
            else if (atlas < 0)
                why = "a deck before any atlas line";
            else
                AddDeck(kit, words[1], face, back, width, height, atlas, why);
            // The last sprite is the deck's back only if AddDeck ran to its end. AddDeck reports
            // through why, so testing why first keeps the text out of some other sprite, or out of
            // an empty list.
            if (why.empty() && !contenttext::ReadWholeFile(kit.folder + back, kit.sprites.back().svg))
                why = "cannot read " + back;
        }
        else if (why.empty())
            why = "unknown kind \"" + kind + "\"";
        if (!why.empty())
            return Fail(error, manifestPath + " line " + std::to_string(number) + ": " + why);
    }
    return true;
}

// Places sprites in rows, from left to right and top to bottom, and writes their x and y into the
// kit. It must run before rendering. If a sprite does not fit, those before it already have their
// places, but the kit is not complete.
bool PackContentArtKit(ContentArtKit& kit, std::string* error)
{
    constexpr int kGap = 2; // transparent pixels between sprites: room for the edge bleed
    for (size_t a = 0; a < kit.atlases.size(); ++a)
    {
        // Indices are sorted instead of the sprites, so the kit keeps the manifest's order.
        std::vector<size_t> order;
        for (size_t i = 0; i < kit.sprites.size(); ++i)
            if (kit.sprites[i].atlas == int(a))
                order.push_back(i);
        // Tallest first; equal heights keep the manifest's order, so a deck stays in card order.
        std::stable_sort(order.begin(), order.end(), [&](size_t l, size_t r) { return kit.sprites[l].height > kit.sprites[r].height; });
        // x and y are the next free corner, and shelf is the height of the tallest sprite in the
        // current row. The gap is kept along the atlas border too.
        int x = kGap, y = kGap, shelf = 0;
        for (size_t i : order)
        {
            ContentArtSprite& sprite = kit.sprites[i];
            // With an atlas 100 wide and sprites 30 wide, the row holds x = 2, 34 and 66, since 66
            // + 30 + 2 = 98. The fourth would need 98 + 30 + 2 = 130, so it starts a new row below
            // the tallest sprite plus the gap.
            if (x + sprite.width + kGap > kit.atlases[a].width)
            {
                x = kGap;
                y += shelf + kGap;
                shelf = 0;
            }
            // Tested again after the row change: a sprite wider than the atlas does not fit even
            // at the start of a row, and a new row may run past the bottom.
            if (x + sprite.width + kGap > kit.atlases[a].width || y + sprite.height + kGap > kit.atlases[a].height)
                return Fail(error, sprite.path + " does not fit into the atlas " + kit.atlases[a].path);
            sprite.x = x;
            sprite.y = y;
            x += sprite.width + kGap;
            shelf = std::max(shelf, sprite.height);
        }
    }
    return true;
}

namespace
{
// The SVG drawn into a new cairo image of that size (the caller destroys it); null with the reason.
cairo_surface_t* DrawSvg(const std::string& svg, const std::string& baseFolder, int width, int height, std::string* error)
{
    GError* failure = nullptr;
    // The stream reads the string's memory without copying it, so svg has to stay alive until the
    // document is loaded. The load below is synchronous, so it has finished with the stream before
    // that is released.
    GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), gssize(svg.size()), nullptr);
    // The document's own address, from which its relative references resolve.
    GFile* base = baseFolder.empty() ? nullptr : g_file_new_for_path((baseFolder + "document.svg").c_str());
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &failure);
    g_object_unref(stream);
    if (base != nullptr)
        g_object_unref(base);
    if (handle == nullptr)
    {
        // The message belongs to the GError, so it is copied before the error is freed.
        const std::string why = failure != nullptr ? failure->message : "not an SVG document";
        if (failure != nullptr)
            g_error_free(failure);
        Fail(error, why);
        return nullptr;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* context = cairo_create(surface);
    // The document is scaled to fit this box, so the requested size sets the resolution whatever
    // size the SVG itself declares.
    const RsvgRectangle viewport{ 0.0, 0.0, double(width), double(height) };
    const bool drawn = rsvg_handle_render_document(handle, context, &viewport, &failure);
    cairo_destroy(context);
    g_object_unref(handle);
    if (!drawn)
    {
        const std::string why = failure != nullptr ? failure->message : "cannot draw the document";
        if (failure != nullptr)
            g_error_free(failure);
        // The caller gets no surface on failure, so it has to be released here.
        cairo_surface_destroy(surface);
        Fail(error, why);
        return nullptr;
    }
    // Cairo requires a flush before the pixels are read directly, as RasteriseSvgText does.
    cairo_surface_flush(surface);
    return surface;
}
} // namespace

bool RasteriseSvgText(const std::string& svg, const std::string& baseFolder, int width, int height, ContentArtImage& out, std::string* error)
{
    cairo_surface_t* surface = DrawSvg(svg, baseFolder, width, height, error);
    if (surface == nullptr)
        return false;
    // Cairo's pixels are premultiplied, one native-endian word each (alpha in the top byte).
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // Rows in cairo's image may be padded, so they are stepped through by the stride and not by
    // width x 4. The output has no padding.
    const int stride = cairo_image_surface_get_stride(surface);
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint32_t word = *reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride) + size_t(x) * 4);
            const uint32_t a = word >> 24;
            uint8_t* p = &out.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[3] = uint8_t(a);
            // A fully transparent pixel stays at zero, which also avoids dividing by its alpha
            // below.
            if (a == 0)
                continue;
            for (int c = 0; c < 3; ++c)
            {
                // The shift is 16, 8 and 0 for red, green and blue, which turns cairo's word into
                // bytes in RGBA order.
                const uint32_t premultiplied = (word >> (16 - 8 * c)) & 0xffu;
                // Undoes the premultiplication, rounding to nearest: alpha 128 with a stored red
                // of 64 gives (64 x 255 + 64) / 128 = 128. The cap keeps a result above 255 from
                // wrapping when cut to a byte.
                p[c] = uint8_t(std::min<uint32_t>(255u, (premultiplied * 255u + a / 2) / a));
            }
        }
    cairo_surface_destroy(surface);
    return true;
}

bool WriteContentArtFile(const ContentArtKit& kit, const ContentArtFile& file, const std::string& dataFolder, std::string* error)
{
    std::string why;
    // The base is the folder of the file's own source, so images it refers to are looked for
    // beside it.
    cairo_surface_t* surface = DrawSvg(file.svg, kit.folder + FolderOf(file.source), file.width, file.height, &why);
    if (surface == nullptr)
        return Fail(error, file.path + " (" + file.source + "): " + why);
    const std::filesystem::path target = std::filesystem::path(dataFolder) / file.path;
    std::error_code made;
    // The result is not tested here. If the folder could not be made, writing the PNG fails and
    // that error is reported.
    std::filesystem::create_directories(target.parent_path(), made);
    const cairo_status_t written = cairo_surface_write_to_png(surface, target.string().c_str());
    // Released before the status is examined, so that the failing path does not leak it.
    cairo_surface_destroy(surface);
    if (written != CAIRO_STATUS_SUCCESS)
        return Fail(error, "cannot write " + target.string() + ": " + cairo_status_to_string(written));
    return true;
}

// Draws one sprite at its own size and adds its path and source to the reason on failure, since a
// deck's 52 faces share one source file.
bool RasteriseContentArt(const ContentArtKit& kit, const ContentArtSprite& sprite, ContentArtImage& out, std::string* error)
{
    std::string why;
    if (!RasteriseSvgText(sprite.svg, kit.folder + FolderOf(sprite.source), sprite.width, sprite.height, out, &why))
        return Fail(error, sprite.path + " (" + sprite.source + "): " + why);
    return true;
}

bool RenderContentArtKit(const ContentArtKit& kit, std::vector<ContentArtImage>& atlases, std::vector<ContentArtImage>& ownTextures, std::string* error)
{
    // Atlas images keep the kit's indices, because sprite.atlas is used to pick one below. They
    // start fully transparent, which the edge bleed needs to tell gaps from drawn pixels.
    atlases.assign(kit.atlases.size(), ContentArtImage());
    for (size_t a = 0; a < kit.atlases.size(); ++a)
    {
        atlases[a].width = kit.atlases[a].width;
        atlases[a].height = kit.atlases[a].height;
        atlases[a].rgba.assign(size_t(atlases[a].width) * size_t(atlases[a].height) * 4, 0);
    }
    // Images are added here in the order of the kit's sprites without an atlas, and nothing else
    // links the two. A caller has to walk the sprites in the same order to match them.
    ownTextures.clear();
    for (const ContentArtSprite& sprite : kit.sprites)
    {
        ContentArtImage image;
        if (!RasteriseContentArt(kit, sprite, image, error))
            return false;
        if (sprite.atlas < 0)
        {
            BleedEdges(image, 2);
            ownTextures.push_back(std::move(image));
            continue;
        }
        ContentArtImage& atlas = atlases[size_t(sprite.atlas)];
        // Copies row by row, because a row of the sprite is shorter than one of the atlas. For x =
        // 2 and y = 2 in an atlas 100 wide, the first row lands at byte (2 x 100 + 2) x 4 = 808.
        // The bounds were checked by the packer and are not checked again here.
        for (int y = 0; y < sprite.height; ++y)
            std::copy(image.rgba.begin() + ptrdiff_t(size_t(y) * size_t(sprite.width) * 4), image.rgba.begin() + ptrdiff_t(size_t(y + 1) * size_t(sprite.width) * 4),
                      atlas.rgba.begin() + ptrdiff_t((size_t(sprite.y + y) * size_t(atlas.width) + size_t(sprite.x)) * 4));
    }
    // Done once all the sprites are in place, since the colour has to spread into the gaps outside
    // their rectangles. With a gap of two pixels between sprites drawn to their edges, each gap
    // pixel takes the colour of the sprite it touches.
    for (ContentArtImage& atlas : atlases)
        BleedEdges(atlas, 2);
    return true;
}
